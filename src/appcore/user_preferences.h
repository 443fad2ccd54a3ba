#pragma once

#include "db/library_fetch.h"
#include "model/parameter_type.h"

#include <functional>
#include <string>
#include <vector>

namespace brevanti {

inline constexpr const char* kPreferencesFileName = "BrevantiPreferences.txt";
inline constexpr int kRecentProjectsMax = 10;
inline constexpr const char* kDefaultHelpAddress = "https://brevanti.example.org/help/";
inline constexpr const char* kDefaultControllerUnlockCodeText = "00000007";

// The user's choices that outlive a run: settings level, theme, unit system and the recent projects.
struct TBrevantiUserPreferences {
    TDbUserLevel UserLevel = TDbUserLevel::ulvBasic;
    bool UseDarkMode = false;
    bool UseMetric = false;
    // Full paths, most recent first; never more than kRecentProjectsMax.
    std::vector<std::string> RecentProjects;
    // Site-specific values with no place in the menus, kept at the end of the file so that older files still read:
    // where "Update Database" fetches from, the online help, and the code that unlocks the maker's controllers
    // (eight hexadecimal digits, as the radio commands take it).
    std::string LibraryHost = kDefaultLibraryHost;
    int LibraryPort = kDefaultLibraryPort;
    std::string HelpAddress = kDefaultHelpAddress;
    std::string ControllerUnlockCode = kDefaultControllerUnlockCodeText;
};

// Reads "UserLevel" (0, 3, 6 or 10 only), "UseDarkMode", then the optional "UseMetric" and "RecentProjects" (cut to
// the first ten), then the optional "LibraryHost", "LibraryPort" (1 to 65535), "HelpAddress" and
// "ControllerUnlockCode" (eight hexadecimal digits). A missing required member or a wrong type stops there with false:
// what was read before keeps its new value, the rest its default. A missing or unreadable file leaves every default.
bool ReadUserPreferencesFromFile(TBrevantiUserPreferences& preferences, const std::string& fileName);
// One JSON object: "UseDarkMode", "UseMetric", "UserLevel", "RecentProjects", "LibraryHost", "LibraryPort",
// "HelpAddress", "ControllerUnlockCode".
bool WriteUserPreferencesToFile(const TBrevantiUserPreferences& preferences, const std::string& fileName);
// The working folder followed by "BrevantiPreferences.txt".
std::string WorkingPreferencesPath();

using TFileExists = std::function<bool(const std::string& path)>;
// The plain file-system check; false when the check itself fails.
bool PathExists(const std::string& path);

// Makes an existing file the most recent: moved to the front when listed (exact path), else inserted there with the
// eleventh entry dropped. A file that does not exist changes nothing. True when the list changed.
bool RecentFilesAddAsMostRecent(std::vector<std::string>& recent, const std::string& fileName,
                                const TFileExists& exists = PathExists);

// What the "Open Recent" submenu shows after a refresh.
struct TRecentMenuState {
    bool Visible = false;             // the submenu itself
    std::vector<std::string> Entries; // the visible entries, in order; at most ten
};
// Drops every entry whose file no longer exists (the submenu stays visible when the list was not empty before).
TRecentMenuState RecentFilesUpdateMenuOptions(std::vector<std::string>& recent, const TFileExists& exists = PathExists);

} // namespace brevanti

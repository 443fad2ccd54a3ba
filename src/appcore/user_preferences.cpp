/*
 * Reads and writes the user's preferences as one JSON object and maintains the recent-projects
 * list. Reading fills the struct in place, member by member, and stops at the first failure, so
 * members read earlier keep their new values. Writing emits every member. The recent-list
 * functions take the existence check as a parameter, so they can run without the file system;
 * PathExists is the default.
 */
#include "appcore/user_preferences.h"

#include "db/working_folder.h"
#include "model/json_fields.h"
#include "model/json_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brevanti {

namespace {

// Only 0, 3, 6 and 10 map to a level, and the cast happens only after the switch has matched one
// of them. For example, 5 passes the 0..10 range read earlier but fails here.
bool UserLevelFromNumber(int64_t value, TDbUserLevel& level) {
    switch (value) {
    case 0:
    case 3:
    case 6:
    case 10:
        level = static_cast<TDbUserLevel>(value);
        return true;
    default:
        return false;
    }
}

bool IsUnlockCodeText(const std::string& text) {
    // Exactly eight hex digits, in either case; passing each char as unsigned char gives
    // std::isxdigit the non-negative value it requires.
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// An absent member keeps the value; a present one must be a string that passes the test.
bool ReadOptionalText(const json& object, const char* name, std::string& value,
                      bool (*valid)(const std::string&) = nullptr) {
    const json* member = jsonfields::Member(object, name);
    if (member == nullptr)
        return true;
    // The test sees the text before it is stored, so a rejected value leaves the old one
    // untouched.
    if (!member->is_string() || (valid != nullptr && !valid(member->get<std::string>())))
        return false;
    value = member->get<std::string>();
    return true;
}

bool NotEmpty(const std::string& text) {
    return !text.empty();
}

} // namespace

bool ReadUserPreferencesFromFile(TBrevantiUserPreferences& preferences, const std::string& fileName) {
    json object;
    if (!ReadJSONFromFile(fileName, object))
        return false;
    // A level outside the four known values would tick no level and filter settings oddly: it counts as a wrong
    // type, and since the level is read first every default stays.
    int64_t level = 0;
    if (!jsonfields::ReadInteger(object, "UserLevel", 0, 10, level) ||
        !UserLevelFromNumber(level, preferences.UserLevel))
        return false;
    const json* dark = jsonfields::Member(object, "UseDarkMode");
    // UseDarkMode is required: if it is absent or not a boolean, the read fails after the level
    // has already been set.
    if (dark == nullptr || !dark->is_boolean())
        return false;
    preferences.UseDarkMode = dark->get<bool>();
    // Reset before the optional read, so a file without UseMetric turns metric off instead of
    // keeping the caller's value.
    preferences.UseMetric = false;
    if (const json* metric = jsonfields::Member(object, "UseMetric")) {
        if (!metric->is_boolean())
            return false;
        preferences.UseMetric = metric->get<bool>();
    }
    if (const json* recent = jsonfields::Member(object, "RecentProjects")) {
        if (!recent->is_array())
            return false;
        // Strings are appended to whatever the list already holds. For example, an empty list and
        // twelve strings in the file keep the first ten. A non-string entry fails the read after
        // earlier entries were added.
        for (const auto& entry : *recent) {
            if (!entry.is_string())
                return false;
            // The menu shows ten: a longer list would never shrink again.
            if (static_cast<int>(preferences.RecentProjects.size()) < kRecentProjectsMax)
                preferences.RecentProjects.push_back(entry.get<std::string>());
        }
    }
    if (!ReadOptionalText(object, "LibraryHost", preferences.LibraryHost, NotEmpty))
        return false;
    // Presence is tested first, so an absent port keeps its default; a present port outside
    // 1..65535 fails the read.
    if (jsonfields::Member(object, "LibraryPort") != nullptr) {
        int64_t port = 0;
        if (!jsonfields::ReadInteger(object, "LibraryPort", 1, 65535, port))
            return false;
        preferences.LibraryPort = static_cast<int>(port);
    }
    // The && stops at the help address when it is invalid, leaving the unlock code at its previous
    // value.
    return ReadOptionalText(object, "HelpAddress", preferences.HelpAddress, NotEmpty) &&
           ReadOptionalText(object, "ControllerUnlockCode", preferences.ControllerUnlockCode, IsUnlockCodeText);
}

bool WriteUserPreferencesToFile(const TBrevantiUserPreferences& preferences, const std::string& fileName) {
    // The reader looks members up by name, so the order written here does not have to match the
    // order read.
    json object = json::object();
    object["UseDarkMode"] = preferences.UseDarkMode;
    object["UseMetric"] = preferences.UseMetric;
    object["UserLevel"] = static_cast<int>(preferences.UserLevel);
    object["RecentProjects"] = preferences.RecentProjects;
    object["LibraryHost"] = preferences.LibraryHost;
    object["LibraryPort"] = preferences.LibraryPort;
    object["HelpAddress"] = preferences.HelpAddress;
    object["ControllerUnlockCode"] = preferences.ControllerUnlockCode;
    return WriteJSONToFile(object, fileName);
}

std::string WorkingPreferencesPath() {
    return PathToBrevantiWorkingFolder() + kPreferencesFileName;
}

bool PathExists(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; a failed check counts as
    // absent.
    return std::filesystem::exists(path, error) && !error;
}

bool RecentFilesAddAsMostRecent(std::vector<std::string>& recent, const std::string& fileName,
                                const TFileExists& exists) {
    if (!exists(fileName))
        return false;
    const auto it = std::find(recent.begin(), recent.end(), fileName);
    // A file already at the front changes nothing and returns false. For example, adding "b" to
    // ["a","b"] erases it at index 1 and reinserts it first, giving ["b","a"] and true.
    if (it == recent.begin() && it != recent.end())
        return false;
    if (it != recent.end())
        recent.erase(it);
    recent.insert(recent.begin(), fileName);
    // Inserting at the front of a full list of ten makes eleven; the resize drops the last entry,
    // which is the oldest.
    if (static_cast<int>(recent.size()) > kRecentProjectsMax)
        recent.resize(kRecentProjectsMax);
    return true;
}

TRecentMenuState RecentFilesUpdateMenuOptions(std::vector<std::string>& recent, const TFileExists& exists) {
    TRecentMenuState state;
    if (recent.empty())
        return state;
    // Set before the cleanup, so a list whose files have all vanished still gives a visible
    // submenu with no entries.
    state.Visible = true;
    // Missing files are removed from the caller's own list, not just hidden from the menu.
    std::erase_if(recent, [&](const std::string& path) { return !exists(path); });
    for (int k = 0; k < kRecentProjectsMax && k < static_cast<int>(recent.size()); ++k)
        state.Entries.push_back(recent[static_cast<size_t>(k)]);
    return state;
}

} // namespace brevanti

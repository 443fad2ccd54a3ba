#pragma once

#include <string>

namespace brevanti {

inline constexpr const char* kLibraryFileName = "NorvaleData.sdb";

// The per-user working folder ($XDG_DATA_HOME/Brevanti/Working/, else, or when that cannot be created,
// ~/.local/share/Brevanti/Working/), ending with a path separator; created when missing. Empty when neither can be
// created.
std::string PathToBrevantiWorkingFolder();

// The working folder followed by "NorvaleData.sdb"; empty without a working folder.
std::string WorkingLibraryPath();

// What to tell the user when there is no working folder.
inline constexpr const char* kNoWorkingFolderText =
    "No working folder for the device library: neither $XDG_DATA_HOME nor ~/.local/share can hold "
    "Brevanti/Working";

} // namespace brevanti

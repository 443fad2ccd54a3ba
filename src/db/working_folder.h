#pragma once

#include <string>

namespace brevanti {

inline constexpr const char* kLibraryFileName = "NorvaleData.sdb";

// The per-user working folder ($XDG_DATA_HOME/Brevanti/Working/, else ~/.local/share/Brevanti/Working/), ending with
// a path separator; created when missing. When it cannot be created the result is empty, so file names are used on
// their own.
std::string PathToBrevantiWorkingFolder();

// The working folder followed by "NorvaleData.sdb".
std::string WorkingLibraryPath();

} // namespace brevanti

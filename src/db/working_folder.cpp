#include "db/working_folder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace brevanti {

namespace {

std::filesystem::path DataHome() {
    // Relative values are to be ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;
    if (home.empty())
        return {};
    return home / ".local" / "share";
}

} // namespace

std::string PathToBrevantiWorkingFolder() {
    const std::filesystem::path base = DataHome();
    if (base.empty())
        return {};
    const std::filesystem::path folder = base / "Brevanti" / "Working";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return {};
    std::string result = folder.string();
    if (result.back() != '/')
        result += '/';
    return result;
}

std::string WorkingLibraryPath() {
    return PathToBrevantiWorkingFolder() + kLibraryFileName;
}

} // namespace brevanti

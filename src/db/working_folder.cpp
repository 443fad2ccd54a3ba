#include "db/working_folder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace brevanti {

namespace {

// The data homes to try in turn: $XDG_DATA_HOME, then ~/.local/share, the default the base-directory rules give
// when the variable is unset, empty or relative. A data home that cannot hold the folder (a file, say) falls back
// to the default as well, rather than leaving the library to wherever the program was started.
std::vector<std::filesystem::path> DataHomes() {
    std::vector<std::filesystem::path> homes;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        homes.emplace_back(xdg);
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;
    if (!home.empty())
        homes.push_back(home / ".local" / "share");
    return homes;
}

} // namespace

std::string PathToBrevantiWorkingFolder() {
    for (const std::filesystem::path& base : DataHomes()) {
        const std::filesystem::path folder = base / "Brevanti" / "Working";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec))
            continue;
        std::string result = folder.string();
        if (result.back() != '/')
            result += '/';
        return result;
    }
    return {};
}

std::string WorkingLibraryPath() {
    const std::string folder = PathToBrevantiWorkingFolder();
    return folder.empty() ? std::string() : folder + kLibraryFileName;
}

} // namespace brevanti

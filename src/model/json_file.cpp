#include "model/json_file.h"

#include "model/brevanti_project.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevanti {

namespace {

namespace fs = std::filesystem;

// The process umask, read without changing it (umask() would, for a moment, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    try {
        if (fileName.empty())
            return false;
        fs::path target(fileName);
        std::error_code ec;
        // Replace what a symbolic link points at, not the link itself.
        if (fs::is_symlink(target, ec)) {
            const fs::path resolved = fs::weakly_canonical(target, ec);
            if (!ec)
                target = resolved;
        }
        fs::path folder = target.parent_path();
        if (folder.empty())
            folder = ".";
        struct stat existing {};
        const bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
        // Renaming over a file does not need write access to it; a file the user made read-only must still refuse
        // the save, as writing into it would (without a write bit it counts as read-only even for the superuser).
        if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
            return false;
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        std::vector<char> temp(pattern.begin(), pattern.end());
        temp.push_back('\0');
        const int fd = ::mkstemp(temp.data());
        if (fd < 0)
            return false;
        const std::string tempName(temp.data());
        const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
        bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (ok)
            ok = ::rename(tempName.c_str(), target.c_str()) == 0;
        if (!ok) {
            ::unlink(tempName.c_str());
            return false;
        }
        SyncFolder(folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteJSONToFile(const json& object, const std::string& fileName) {
    std::string text;
    try {
        // Text that is not valid UTF-8 is written with replacement characters rather than failing every save.
        text = object.dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
        return false;
    }
    return WriteFileAtomically(fileName, text);
}

bool ReadJSONFromFile(const std::string& fileName, json& object) {
    try {
        std::FILE* file = std::fopen(fileName.c_str(), "rb");
        if (file == nullptr)
            return false;
        std::string data;
        std::vector<char> chunk(1 << 16);
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
            data.append(chunk.data(), got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed)
            return false;
        json parsed;
        nlohmann::detail::json_sax_dom_parser<json> builder(parsed, false);
        // Not strict: parsing stops after the first complete value, so trailing bytes (NULs, for one) are ignored.
        if (!json::sax_parse(data.begin(), data.end(), &builder, json::input_format_t::json, false) ||
            builder.is_errored() || !parsed.is_object())
            return false;
        object = std::move(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteProjectToFile(const TBrevantiProject& project, const std::string& fileName) {
    try {
        // Straight from the model to the text: the same bytes as dumping ToJSON(), without building it first.
        return WriteFileAtomically(fileName, project.ToJSONText());
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadProjectFromFile(TBrevantiProject& project, const std::string& fileName) {
    try {
        json object;
        if (!ReadJSONFromFile(fileName, object))
            return false;
        TBrevantiProject scratch;
        if (!scratch.FromJSON(object))
            return false;
        project.Swap(scratch);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace brevanti

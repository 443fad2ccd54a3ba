#include "model/json_file.h"

#include "model/brevanti_project.h"
#include "model/json_fields.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

namespace {

// Line and column (from 1) of a byte offset, as editors count them.
std::string Where(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Finds the first bracket that opens a level beyond the limit, outside strings; npos when there is none. Stops after
// the first complete value when the rest is to be ignored.
size_t TooDeepAt(std::string_view text, bool firstValueOnly) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJSONDepth)
                return i;
        } else if (c == ']' || c == '}') {
            if (--depth <= 0 && firstValueOnly)
                return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

} // namespace

bool ParseJSONText(std::string_view text, json& value, std::string& error, bool ignoreTrailing) {
    try {
        const size_t tooDeep = TooDeepAt(text, ignoreTrailing);
        if (tooDeep != std::string_view::npos) {
            error = "nested deeper than " + std::to_string(kMaxJSONDepth) + " levels at " + Where(text, tooDeep);
            return false;
        }
        json parsed;
        // Not strict when the rest is ignored: parsing stops after the first complete value.
        nlohmann::detail::json_sax_dom_parser<json> builder(parsed, true);
        json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, !ignoreTrailing);
        value = std::move(parsed);
        return true;
    } catch (const json::parse_error& e) {
        // The library's text is "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error
        // while parsing value - ..."; the bracketed id means nothing to a user.
        std::string what = e.what();
        const size_t at = what.find("] ");
        error = at == std::string::npos ? what : what.substr(at + 2);
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool ReadJSONFromFile(const std::string& fileName, json& object) {
    std::string error;
    return ReadJSONFromFile(fileName, object, error);
}

bool ReadJSONFromFile(const std::string& fileName, json& object, std::string& error) {
    try {
        std::FILE* file = std::fopen(fileName.c_str(), "rb");
        if (file == nullptr) {
            error = std::strerror(errno);
            return false;
        }
        std::string data;
        std::vector<char> chunk(1 << 16);
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
            data.append(chunk.data(), got);
        const int readError = std::ferror(file) != 0 ? errno : 0;
        std::fclose(file);
        if (readError != 0) {
            error = std::strerror(readError);
            return false;
        }
        json parsed;
        // Trailing bytes after the object (NULs, for one) are ignored.
        if (!ParseJSONText(data, parsed, error, true))
            return false;
        if (!parsed.is_object()) {
            error = "the file does not hold a JSON object";
            return false;
        }
        object = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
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
    std::string error;
    return ReadProjectFromFile(project, fileName, error);
}

bool ReadProjectFromFile(TBrevantiProject& project, const std::string& fileName, std::string& error) {
    try {
        json object;
        if (!ReadJSONFromFile(fileName, object, error))
            return false;
        TBrevantiProject scratch;
        jsonfields::ClearLastFailure();
        if (!scratch.FromJSON(object)) {
            error = jsonfields::LastFailure();
            if (error.empty())
                error = "the contents do not form a valid project";
            return false;
        }
        project.Swap(scratch);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

} // namespace brevanti

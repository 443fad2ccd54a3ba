/*
 * Test helpers shared by the model tests: a scope object that replaces the process-wide GUID
 * random source with a seeded 64-bit Mersenne Twister, a scope object owning a temporary folder,
 * byte-exact file read and write, and a GUID shortcut that throws on bad text.
 */
#pragma once

#include "model/guid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

namespace brevanti::test {

// Repeatable GUIDs for the lifetime of the object.
class SeededGuids {
public:
    // The installed lambda captures this, so the engine must outlive the source; the destructor
    // removes the source before the engine is destroyed.
    explicit SeededGuids(uint64_t seed = 42) : fEngine(seed) {
        SetGuidRandomSource([this] { return fEngine(); });
    }
    ~SeededGuids() { SetGuidRandomSource({}); }

private:
    std::mt19937_64 fEngine;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    // The folder name joins the current test's name and the process id, so separate tests and
    // processes get separate folders. Anything left from an earlier run under the same name is
    // removed first.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fPath = std::filesystem::temp_directory_path() /
                ("brevanti-model-" + std::string(info ? info->name() : "test") + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(fPath);
        std::filesystem::create_directories(fPath);
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner permissions are added back first, so a folder left unwritable by a test can still
        // be removed. Errors are reported through ec rather than thrown.
        std::filesystem::permissions(fPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(fPath, ec);
    }
    const std::filesystem::path& Path() const { return fPath; }
    std::string File(const std::string& name) const { return (fPath / name).string(); }

private:
    std::filesystem::path fPath;
};

// Reads the whole file unchanged in binary mode; a file that cannot be opened gives an empty
// string.
inline std::string ReadBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates any existing file, so afterwards it holds exactly the given bytes.
inline void WriteBytes(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline TGuid G(const char* text) {
    return TGuid::Parse(text);
}

} // namespace brevanti::test

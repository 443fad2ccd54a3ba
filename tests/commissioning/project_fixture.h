/*
 * Helpers shared by the commissioning tests. SaveProject writes a ProjectBuilder's devices through
 * a TBrevantiProject. ScratchFolder gives each test its own temporary folder, and CliRun holds
 * what one command-line run printed. ReadFileBytes returns a whole file so outputs can be compared
 * byte for byte.
 */
#pragma once

#include "project_builder.h"

#include "model/brevanti_project.h"
#include "model/json_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace brevanti::test {

// Saves the builder's devices as a project file; the builder is left empty.
inline void SaveProject(ProjectBuilder& builder, const std::string& fileName) {
    TBrevantiProject project;
    // The devices are swapped into the project only for the write and swapped back after it, so
    // after a successful save the builder still holds them and can build configurations; a failed
    // write throws before the second Swap.
    project.Devices().Swap(builder.Devices);
    if (!WriteProjectToFile(project, fileName))
        throw std::runtime_error("cannot write " + fileName);
    project.Devices().Swap(builder.Devices);
}

// A fresh folder for one test's files, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process ID keep folders of separate test processes apart; remove_all
        // first clears whatever an earlier run with the same name and ID left behind.
        fPath =
            std::filesystem::temp_directory_path() /
            ("brevanti-commissioning-" + std::string(info ? info->name() : "test") + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(fPath);
        std::filesystem::create_directories(fPath);
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    std::string File(const std::string& name) const { return (fPath / name).string(); }

private:
    std::filesystem::path fPath;
};

struct CliRun {
    int ExitCode = -1;
    std::vector<nlohmann::ordered_json> Lines;
    std::string Stderr;
    // Lines.back() needs at least one element; the Cli helper adds an empty object when a run
    // printed no JSON line.
    const nlohmann::ordered_json& Result() const { return Lines.back(); }
};

} // namespace brevanti::test

namespace brevanti::test {
inline std::string ReadFileBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace brevanti::test

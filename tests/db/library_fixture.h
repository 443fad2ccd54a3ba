#pragma once

#include "db/dm_migrate.h"
#include "db/shipped_library.h"
#include "db/sqlite_database.h"
#include "radio/conversion_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace brevanti::testing {

// A private XDG_DATA_HOME for each test, so the working folder and its library are the test's own.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brevanti-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            fOldDataHome = old;
        setenv("XDG_DATA_HOME", fRoot.c_str(), 1);
    }
    void TearDown() override {
        if (fOldDataHome)
            setenv("XDG_DATA_HOME", fOldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(fRoot, ec);
    }

    std::filesystem::path WorkingFolder() const { return fRoot / "Brevanti" / "Working"; }
    std::string LibraryPath() const { return (WorkingFolder() / "NorvaleData.sdb").string(); }

    std::filesystem::path fRoot;
    std::optional<std::string> fOldDataHome;
};

inline json SampleDocument() {
    return json::parse(ShippedLibraryDocument());
}

// Builds a library file from a document; fails the test when the build fails.
inline void BuildLibrary(const json& document, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TdmMigrate migrate;
    const TDbOperationResult result = migrate.InstallLibraryFromDocument(document, path);
    ASSERT_TRUE(result.NoError) << result.ErrorMessage;
}

// Runs SQL on a library file, for tests that damage rows on purpose.
inline void ExecuteOn(const std::string& path, const std::string& sql) {
    TSqliteConnection connection;
    connection.Open(path, TSqliteConnection::TOpenMode::omReadWrite);
    connection.Execute(sql);
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The rows of one table of a document, by its name.
inline json& DocumentTable(json& document, const std::string& name) {
    for (json& table : document["FDBS"]["Manager"]["TableList"])
        if (table["Name"] == name)
            return table;
    throw std::runtime_error("no table " + name);
}

} // namespace brevanti::testing

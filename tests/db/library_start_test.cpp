/*
 * Checks how the program finds its working folder from XDG_DATA_HOME and HOME. It also checks that
 * a first start builds the device library from the shipped document and that a later start keeps
 * it byte for byte. An unusable library file must be reported with its path and left unchanged,
 * and a read of a missing library must fail without creating it.
 */
#include "library_fixture.h"

#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "db/working_folder.h"
#include "model/device_type.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brevanti::testing {
namespace {

class LibraryStartTest : public WorkingFolderTest {};

TEST_F(LibraryStartTest, WorkingFolderFollowsTheDataHome) {
    struct Case {
        const char* Name;
        std::optional<std::string> DataHome; // relative to the test folder when it does not start with "/"
        std::string Home;
        std::string Expected; // relative to the test folder; empty: no folder
    };
    // A regular file at the test root, so cases can point the data home or the home at something
    // that cannot hold a folder.
    std::ofstream(fRoot / "file") << "x";
    const std::vector<Case> cases = {
        {"data home set", "/data", "/home", "/data/Brevanti/Working/"},
        {"data home unset", std::nullopt, "/home", "/home/.local/share/Brevanti/Working/"},
        {"relative data home is ignored", "relative", "/home", "/home/.local/share/Brevanti/Working/"},
        {"data home is a file: the default instead", "/file", "/home", "/home/.local/share/Brevanti/Working/"},
        {"neither can hold the folder", "/file", "/file", ""},
    };
    // HOME is saved and set back after the loop; an unset HOME comes back as an empty value.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An absolute data home is placed under the test root. A relative one is passed on
        // unchanged, so the code sees a path that is not absolute.
        if (!c.DataHome)
            unsetenv("XDG_DATA_HOME");
        else if ((*c.DataHome)[0] == '/')
            setenv("XDG_DATA_HOME", (fRoot.string() + *c.DataHome).c_str(), 1);
        else
            setenv("XDG_DATA_HOME", c.DataHome->c_str(), 1);
        setenv("HOME", (fRoot.string() + c.Home).c_str(), 1);
        // For example, Home "/home" with no usable data home expects the test root plus
        // "/home/.local/share/Brevanti/Working/".
        const std::string expected = c.Expected.empty() ? "" : fRoot.string() + c.Expected;
        EXPECT_EQ(PathToBrevantiWorkingFolder(), expected);
        if (!expected.empty()) {
            // The lookup itself must leave the folder in place, as this check requires.
            EXPECT_TRUE(std::filesystem::is_directory(expected));
        }
        EXPECT_EQ(WorkingLibraryPath(), expected.empty() ? "" : expected + "NorvaleData.sdb");
    }
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(LibraryStartTest, FirstStartBuildsTheLibraryFromTheShippedDocument) {
    TdmBrevanti app;
    EXPECT_EQ(app.DatabasePath(), LibraryPath());
    ASSERT_FALSE(std::filesystem::exists(LibraryPath()));
    const TDbOperationResult result = PrepareDeviceLibrary(app);
    ASSERT_TRUE(result.NoError) << result.ErrorMessage;
    EXPECT_TRUE(app.IsConnected());
    // Only the library is left in the folder: the build leaves no other file behind.
    EXPECT_EQ(FolderEntries(WorkingFolder()), std::set<std::string>{"NorvaleData.sdb"});
    TDbDeviceTypes types;
    ASSERT_TRUE(app.DeviceTypesByActiveLevelRead(types, true).NoError);
    EXPECT_EQ(types.Count(), 22);

    // A second start finds the library and leaves it as it is.
    const std::string bytes = FileBytes(LibraryPath());
    TdmBrevanti again;
    EXPECT_TRUE(PrepareDeviceLibrary(again).NoError);
    EXPECT_EQ(FileBytes(LibraryPath()), bytes);
}

TEST_F(LibraryStartTest, UnusableLibraryIsReportedAndLeftAlone) {
    // Plain text gives SQLite's "file is not a database". An empty file opens as an empty
    // database, so it fails on the missing DeviceType table instead.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not a database at all, just some text", "file is not a database"},
        {"", "lacks table DeviceType"},
    };
    std::filesystem::create_directories(WorkingFolder());
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(expected);
        std::ofstream(LibraryPath(), std::ios::binary | std::ios::trunc) << content;
        TdmBrevanti app;
        const TDbOperationResult result = PrepareDeviceLibrary(app);
        EXPECT_FALSE(result.NoError);
        EXPECT_NE(result.ErrorMessage.find(expected), std::string::npos) << result.ErrorMessage;
        EXPECT_NE(result.ErrorMessage.find(LibraryPath()), std::string::npos) << result.ErrorMessage;
        EXPECT_EQ(FileBytes(LibraryPath()), content);
        // The program goes on without device types: reads fail and say why.
        TDbDeviceTypes types;
        EXPECT_FALSE(app.DeviceTypesByActiveLevelRead(types, true).NoError);
        // The failed read leaves the list empty.
        EXPECT_EQ(types.Count(), 0);
    }
}

TEST_F(LibraryStartTest, MissingLibraryIsNeverCreatedByAReader) {
    TdmBrevanti app;
    TDbDeviceTypes types;
    const TDbOperationResult result = app.DeviceTypesByActiveLevelRead(types, true);
    EXPECT_FALSE(result.NoError);
    EXPECT_NE(result.ErrorMessage.find("does not exist"), std::string::npos) << result.ErrorMessage;
    EXPECT_FALSE(std::filesystem::exists(LibraryPath()));
}

} // namespace
} // namespace brevanti::testing

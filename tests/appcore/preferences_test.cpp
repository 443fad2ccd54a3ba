/*
 * Checks reading and writing of the user preferences file and the recent-project list kept with
 * it. The reading tests write each case's text to a temporary file, read it into fresh
 * preferences, and compare the return value and every member. They show that a failed read keeps
 * what was read before the fault and leaves the rest at defaults. The writing test pins the exact
 * bytes, including member order, and reads them back. The recent-files tests pass an existence
 * check backed by a std::set, so no project file has to exist on disk.
 */
#include "appcore/user_preferences.h"
#include "model/model_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace brevanti {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// One row of the reading table: the file text, the expected return value, and what UserLevel,
// UseDarkMode, UseMetric and the size of RecentProjects must hold afterwards, whether the read
// succeeded or not.
struct PreferencesCase {
    const char* Name;
    const char* File;
    bool Result;
    TDbUserLevel Level;
    bool Dark;
    bool Metric;
    size_t Recent;
};

TEST(Preferences, ReadingKeepsWhatWasReadBeforeAFaultAndAcceptsOnlyKnownLevels) {
    // Builds thirty quoted paths, "/p/0.bpf" to "/p/29.bpf", with a comma before every entry but
    // the first, ready to go inside a JSON array.
    const std::string thirty = [] {
        std::string list;
        for (int i = 0; i < 30; ++i)
            list += std::string(i ? "," : "") + "\"/p/" + std::to_string(i) + ".bpf\"";
        return list;
    }();
    // The read of this file is expected to succeed with all thirty entries present, yet the case
    // expects only 10 recent projects, so reading keeps at most ten.
    const std::string withThirty = R"({"UserLevel":6,"UseDarkMode":false,"RecentProjects":[)" + thirty + "]}";
    // Traced failures: "metric wrong type" has read level 6 and dark mode before UseMetric fails,
    // so Advanced and true remain; "dark not boolean" keeps level 10 as Factory; "recent not
    // strings" keeps only the path before the number. A missing level, or level 7, 1e300 or 2.5,
    // fails before anything else is taken, so dark and metric stay false although the file sets
    // them true.
    const PreferencesCase cases[] = {
        {"dark intermediate", R"({"UserLevel":3,"UseDarkMode":true})", true, TDbUserLevel::ulvIntermediate, true, false,
         0},
        {"no level", R"({"UseDarkMode":true,"UseMetric":true})", false, TDbUserLevel::ulvBasic, false, false, 0},
        {"level 7", R"({"UserLevel":7,"UseDarkMode":true})", false, TDbUserLevel::ulvBasic, false, false, 0},
        {"level 1e300", R"({"UserLevel":1e300,"UseDarkMode":true})", false, TDbUserLevel::ulvBasic, false, false, 0},
        {"level 2.5", R"({"UserLevel":2.5,"UseDarkMode":true})", false, TDbUserLevel::ulvBasic, false, false, 0},
        {"dark not boolean", R"({"UserLevel":10,"UseDarkMode":1})", false, TDbUserLevel::ulvFactory, false, false, 0},
        {"metric wrong type", R"({"UserLevel":6,"UseDarkMode":true,"UseMetric":"yes"})", false,
         TDbUserLevel::ulvAdvanced, true, false, 0},
        {"all members", R"({"UseDarkMode":true,"UseMetric":true,"UserLevel":0,"RecentProjects":["/a.bpf","/b.bpf"]})",
         true, TDbUserLevel::ulvBasic, true, true, 2},
        {"recent not strings", R"({"UserLevel":3,"UseDarkMode":false,"RecentProjects":["/a.bpf",5,"/c.bpf"]})", false,
         TDbUserLevel::ulvIntermediate, false, false, 1},
        {"thirty recent", withThirty.c_str(), true, TDbUserLevel::ulvAdvanced, false, false, 10},
        {"not json", "UserLevel=3", false, TDbUserLevel::ulvBasic, false, false, 0},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case reuses one file name; writing replaces the previous case's content.
        const std::string file = folder.File("prefs.txt");
        WriteBytes(file, c.File);
        // A new object per case, so members a failed read leaves alone are compared against
        // defaults, not against the previous case's values.
        TBrevantiUserPreferences preferences;
        EXPECT_EQ(ReadUserPreferencesFromFile(preferences, file), c.Result);
        EXPECT_EQ(preferences.UserLevel, c.Level);
        EXPECT_EQ(preferences.UseDarkMode, c.Dark);
        EXPECT_EQ(preferences.UseMetric, c.Metric);
        EXPECT_EQ(preferences.RecentProjects.size(), c.Recent);
    }
    // A file that does not exist makes the read fail and leaves the level at Basic.
    TBrevantiUserPreferences missing;
    EXPECT_FALSE(ReadUserPreferencesFromFile(missing, folder.File("absent.txt")));
    EXPECT_EQ(missing.UserLevel, TDbUserLevel::ulvBasic);
}

TEST(Preferences, TheFileHasItsMembersInOrderAndReadsBack) {
    test::TempFolder folder;
    TBrevantiUserPreferences preferences;
    // UseDarkMode is left at its default and is written as false; it still comes first in the
    // file, ahead of the metric and level set here.
    preferences.UserLevel = TDbUserLevel::ulvAdvanced;
    preferences.UseMetric = true;
    // The path with a non-ASCII letter must appear unescaped in the expected bytes and read back
    // equal.
    preferences.RecentProjects = {"/home/u/Süd.bpf", "/b.bpf"};
    const std::string file = folder.File(kPreferencesFileName);
    ASSERT_TRUE(WriteUserPreferencesToFile(preferences, file));
    // Expected order: dark mode, metric, level, recent projects, then the four site values at
    // their defaults, with no spaces or line breaks.
    EXPECT_EQ(ReadBytes(file),
              R"({"UseDarkMode":false,"UseMetric":true,"UserLevel":6,"RecentProjects":["/home/u/Süd.bpf","/b.bpf"],)"
              R"("LibraryHost":"localhost","LibraryPort":80,"HelpAddress":"https://brevanti.example.org/help/",)"
              R"("ControllerUnlockCode":"00000007"})");
    TBrevantiUserPreferences reread;
    ASSERT_TRUE(ReadUserPreferencesFromFile(reread, file));
    EXPECT_EQ(reread.UserLevel, TDbUserLevel::ulvAdvanced);
    EXPECT_EQ(reread.RecentProjects, preferences.RecentProjects);
}

// The site values at the end of the file: optional (older files read), and refused when they could not be used.
TEST(Preferences, SiteValuesAreOptionalAndCheckedWhenPresent) {
    // Every case shares this valid head, so success depends on the tail alone; a bare "}" with no
    // site values must still succeed and give the defaults.
    const std::string head = R"({"UserLevel":3,"UseDarkMode":false)";
    // A refused value leaves the defaults: an empty host fails, as do port 0, port 65536, a
    // seven-character code, a code with a G and a number instead of a string. Mixed-case letters
    // in the code are accepted. In the "h" case the host is taken before the code fails, so it
    // stays "h".
    struct Case {
        const char* Tail;
        bool Result;
        const char* Host;
        int Port;
        const char* Code;
    } const cases[] = {
        {"}", true, "localhost", 80, "00000007"},
        {R"(,"LibraryHost":"lib.site","LibraryPort":8080,"HelpAddress":"file:///h","ControllerUnlockCode":"0A1b2C3d"})",
         true, "lib.site", 8080, "0A1b2C3d"},
        {R"(,"LibraryHost":""})", false, "localhost", 80, "00000007"},
        {R"(,"LibraryPort":0})", false, "localhost", 80, "00000007"},
        {R"(,"LibraryPort":65536})", false, "localhost", 80, "00000007"},
        {R"(,"LibraryHost":"h","ControllerUnlockCode":"1234567"})", false, "h", 80, "00000007"},
        {R"(,"ControllerUnlockCode":"1234567G"})", false, "localhost", 80, "00000007"},
        {R"(,"ControllerUnlockCode":7})", false, "localhost", 80, "00000007"},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        // Tracing by the tail names the failing input in the test output.
        SCOPED_TRACE(c.Tail);
        const std::string file = folder.File("prefs.txt");
        WriteBytes(file, head + c.Tail);
        TBrevantiUserPreferences preferences;
        EXPECT_EQ(ReadUserPreferencesFromFile(preferences, file), c.Result);
        EXPECT_EQ(preferences.LibraryHost, c.Host);
        EXPECT_EQ(preferences.LibraryPort, c.Port);
        EXPECT_EQ(preferences.ControllerUnlockCode, c.Code);
    }
}

TEST(RecentFiles, TheListKeepsTenMovesReopenedFilesUpAndIgnoresMissingOnes) {
    std::set<std::string> existing;
    // A path counts as existing only once inserted into the set, so the test decides which files
    // exist.
    auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
    std::vector<std::string> recent;
    // Eleven adds, each reported as success, into a list that is capped at ten and puts the newest
    // first.
    for (int i = 0; i < 11; ++i) {
        const std::string path = "/p/" + std::to_string(i) + ".bpf";
        existing.insert(path);
        EXPECT_TRUE(RecentFilesAddAsMostRecent(recent, path, exists));
    }
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/p/10.bpf");
    EXPECT_EQ(recent.back(), "/p/1.bpf"); // the first one opened is gone

    // Re-adding "/p/5.bpf" moves it from the middle to the front; it appears once and the size
    // stays 10.
    EXPECT_TRUE(RecentFilesAddAsMostRecent(recent, "/p/5.bpf", exists));
    EXPECT_EQ(recent.front(), "/p/5.bpf");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.bpf"), 1);
    EXPECT_EQ(recent.size(), 10u);

    // A path the check reports missing returns false and does not enter the list.
    EXPECT_FALSE(RecentFilesAddAsMostRecent(recent, "/p/never.bpf", exists));
    EXPECT_EQ(recent.front(), "/p/5.bpf");
}

TEST(RecentFiles, TheMenuDropsDeletedFilesAndStaysVisibleWhenAllAreGone) {
    std::set<std::string> existing{"/a.bpf", "/c.bpf"};
    auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
    std::vector<std::string> recent{"/a.bpf", "/b.bpf", "/c.bpf"};
    // The update prunes the stored list itself: "/b.bpf" is gone from recent, which afterwards
    // equals the entries shown.
    TRecentMenuState state = RecentFilesUpdateMenuOptions(recent, exists);
    EXPECT_TRUE(state.Visible);
    EXPECT_EQ(state.Entries, (std::vector<std::string>{"/a.bpf", "/c.bpf"}));
    EXPECT_EQ(recent, state.Entries);

    existing.clear();
    // With two stored paths but none existing, the state is still Visible with no entries, so
    // visibility follows the list as it stood before pruning.
    state = RecentFilesUpdateMenuOptions(recent, exists);
    EXPECT_TRUE(state.Visible);
    EXPECT_TRUE(state.Entries.empty());
    // Once the list is empty the submenu is hidden.
    EXPECT_FALSE(RecentFilesUpdateMenuOptions(recent, exists).Visible);
}

} // namespace
} // namespace brevanti

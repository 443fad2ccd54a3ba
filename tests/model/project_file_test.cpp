/*
 * Checks that a project saved to a file, opened again and saved again keeps every byte, and that
 * the writer's text equals the JSON library's own compact dump. It also checks that bad input or a
 * failed write leaves both the open project and the file on disk as they were. Each test works on
 * the fixture's synthetic project and a temporary folder, writing with WriteProjectToFile or
 * WriteJSONToFile and reading back with ReadProjectFromFile, ReadJSONFromFile or raw bytes. Folder
 * listings taken afterwards show that neither a save nor a failed save leaves extra files behind.
 */
#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/project_invariants.h"
#include "model/synthetic_project.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>

#include <sys/resource.h>

namespace brevanti {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Gives each test a freshly built synthetic project in the default shape and a temporary folder to
// write into.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override { BuildSyntheticProject(fProject, TSyntheticProjectShape{}); }

    // Directory iteration order is unspecified, hence the sort, so tests can compare the whole
    // listing and catch a leftover temporary file.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are constructed in declaration order, so this exists before SetUp builds fProject
    // and is destroyed after it.
    test::SeededGuids fGuids;
    test::TempFolder fFolder;
    TBrevantiProject fProject;
};

// Saves, opens into a fresh project and saves again; both files and both JSON values must match,
// and the read project must still satisfy the invariants.
TEST_F(ProjectFile, SaveOpenSaveIsByteIdentical) {
    ASSERT_TRUE(CheckProjectInvariants(fProject).empty());
    const std::string first = fFolder.File("first.bpf"), second = fFolder.File("second.bpf");
    ASSERT_TRUE(WriteProjectToFile(fProject, first));
    TBrevantiProject read;
    ASSERT_TRUE(ReadProjectFromFile(read, first));
    ASSERT_TRUE(WriteProjectToFile(read, second));
    const std::string bytes = ReadBytes(first);
    EXPECT_EQ(ReadBytes(second), bytes);
    EXPECT_TRUE(read.ToJSON() == fProject.ToJSON());
    EXPECT_TRUE(CheckProjectInvariants(read).empty());

    // Compact UTF-8, no byte-order mark, the three members in order, nothing after the closing brace.
    EXPECT_EQ(bytes.rfind("{\"Site\":{", 0), 0u);
    // ChannelLinks must be the first member of ProjectDevices, and ProjectDevices must come before
    // DefaultDevices.
    EXPECT_LT(bytes.find("\"ProjectDevices\":{\"ChannelLinks\":["), bytes.find("\"DefaultDevices\":{"));
    EXPECT_EQ(bytes.back(), '}');
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_NE(bytes.find("Gebäude 1"), std::string::npos);
    EXPECT_NE(bytes.find("Raum 0.0\u22C5Zone 1\u22C5a"), std::string::npos);
    // Whole real numbers carry no fraction part, as people write them.
    EXPECT_NE(bytes.find("\"ParameterMin\":0,\"ParameterMax\":100,\"ParameterDefault\":50,"), std::string::npos);
    // Fractional values keep their shortest decimal form, 33.3 rather than a longer expansion of
    // the same double.
    EXPECT_NE(bytes.find("\"Value\":33.3}"), std::string::npos);
    EXPECT_NE(bytes.find("\"Value\":-2.5}"), std::string::npos);
    // Only the two saved files are there, so writing leaves no temporary file.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"first.bpf", "second.bpf"}));
}

// The file's text is written straight from the model; it must be exactly what dumping the JSON value gives, also
// for strings that need escapes or are not valid UTF-8, numbers that are not finite, and plain channels.
TEST_F(ProjectFile, TheFileTextIsTheDumpOfTheJsonValue) {
    // Each value set below needs special handling in the dump; any difference in escaping, in
    // replacing bad UTF-8 or in number format makes the final comparison fail.
    TDbDevice& device = fProject.Devices().Items(0);
    // The NUL is appended as a character because a string literal would end at it.
    device.SetDeviceDescription(std::string("tab\t \"quoted\" back\\slash \x01 \x7F nul") + '\0' + " end");
    device.SetLabeling("bad \xC3\x28 utf8 \xF0\x9F\x92 cut \xED\xA0\x80 surrogate \xE2\x82\xAC \U0001F600");
    device.Channels().Items(1).SetTagString("\xC0\xAF overlong");
    // The JSON library dumps a NaN as null, so the writer must produce null here too.
    device.Channels().Items(0).Settings().Items(0).SetValue(std::nan(""));
    device.Channels().Items(0).Settings().Items(1).SetValue(-0.0);
    device.Channels().Items(0).Settings().Items(2).SetValue(1e300);
    device.Channels().Items(0).Settings().Items(3).SetValue(-1.5e-7);
    device.Channels().Items(0).Settings().Items(4).SetValue(9007199254740992.0); // 2^53: past exact integers
    auto plain = std::make_unique<TProjectDeviceChannel>(false);
    plain->Channel().SetMSCFunctionsTxMask(0xFFFFFF);
    device.Channels().Add(std::move(plain));
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int and negating
    // it would give a wider type; this is the smallest 32-bit tag.
    fProject.Site().SetTag(-2147483647 - 1);
    // dump(-1, ' ', false, replace) gives compact text, keeps non-ASCII characters unescaped and
    // replaces invalid UTF-8 with U+FFFD instead of throwing.
    EXPECT_EQ(fProject.ToJSONText(), fProject.ToJSON().dump(-1, ' ', false, json::error_handler_t::replace));
}

// Each case writes its bytes to one file and reads them into a project that already has content; a
// failed read must return false and leave that project's JSON as it was, a successful one must
// replace it with fProject's.
TEST_F(ProjectFile, MalformedFilesFailWithoutTouchingTheOpenProject) {
    const std::string good = fProject.ToJSON().dump();
    json withoutDefaults = fProject.ToJSON();
    withoutDefaults.erase("DefaultDevices");
    json withoutSite = fProject.ToJSON();
    withoutSite.erase("Site");
    json siteArray = fProject.ToJSON();
    siteArray["Site"] = json::array();
    json badDevice = fProject.ToJSON();
    // The Settings of the first device's second channel become a string instead of a list.
    badDevice["ProjectDevices"]["Devices"][0]["Channels"][1]["Settings"] = "none";
    struct Case {
        const char* name;
        std::string bytes;
        bool reads;
    };
    // Text after a complete top-level object, even NUL bytes, is ignored and the read succeeds;
    // bytes before it, an unterminated value or a top-level array fail. The two nestings of 200000
    // levels must be refused like any other malformed file.
    const Case cases[] = {
        {"empty file", "", false},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"trailing text", good + "garbage", true},
        {"trailing NUL bytes", good + std::string(64, '\0'), true},
        {"NUL bytes first", std::string(4, '\0') + good, false},
        {"an array, not an object", "[" + good + "]", false},
        {"no Site", withoutSite.dump(), false},
        {"Site is an array", siteArray.dump(), false},
        {"no DefaultDevices", withoutDefaults.dump(), false},
        {"mistyped settings", badDevice.dump(), false},
        {"not UTF-8", "{\"Site\":\"\xC3\x28\"}", false},
        {"deep nesting", std::string(200000, '['), false},
        {"deep nesting in a member", "{\"Site\":" + std::string(200000, '{'), false},
    };
    const std::string file = fFolder.File("case.bpf");
    const json expected = fProject.ToJSON();
    for (const Case& c : cases) {
        WriteBytes(file, c.bytes);
        TBrevantiProject open;
        // Built anew for each case so that one case's result cannot carry into the next.
        BuildSyntheticProject(open, TSyntheticProjectShape{.Buildings = 1, .Devices = 4});
        const json before = open.ToJSON();
        EXPECT_EQ(ReadProjectFromFile(open, file), c.reads) << c.name;
        EXPECT_TRUE(open.ToJSON() == (c.reads ? expected : before)) << c.name;
    }
    TBrevantiProject untouched;
    // A missing file and a path naming a folder both fail.
    EXPECT_FALSE(ReadProjectFromFile(untouched, fFolder.File("missing.bpf")));
    EXPECT_FALSE(ReadProjectFromFile(untouched, fFolder.Path().string()));
}

// A file spelled by hand, not by this writer, so that a member name, member order, escape or number form that the
// writer and reader get wrong in the same way still shows: every setting kind, the three maps, MSC channels, escapes,
// characters beyond the BMP, a lower-case address and empty child lists.
TEST_F(ProjectFile, AFileWrittenByHandResavesByteForByte) {
    // The hand-written file is read from the test data folder; the copy saved from it must equal
    // it byte for byte.
    const std::string source =
        (std::filesystem::path(BREVANTI_TESTS_DIR) / "model" / "data" / "hand_written.bpf").string();
    const std::string bytes = ReadBytes(source);
    ASSERT_FALSE(bytes.empty()) << source;
    TBrevantiProject read;
    ASSERT_TRUE(ReadProjectFromFile(read, source));
    EXPECT_TRUE(CheckProjectInvariants(read).empty());
    const std::string resaved = fFolder.File("resaved.bpf");
    ASSERT_TRUE(WriteProjectToFile(read, resaved));
    EXPECT_EQ(ReadBytes(resaved), bytes);

    // Members that would round-trip even when read into each other's fields: the encoded bytes and the maps.
    const TDbDevice& controller = read.Devices().Items(0);
    // Hex of each setting's device bytes, channel 0 then channel 1 in setting order, eight
    // settings in all.
    std::vector<std::string> encoded;
    for (int c = 0; c < 2; ++c) {
        for (const auto& setting : controller.Channels().Items(c).Settings()) {
            TDynamicByteArray setBytes;
            EXPECT_TRUE(setting->ValueToEngineeringByteArray(setBytes));
            encoded.push_back(BytesToHex(setBytes));
        }
    }
    EXPECT_EQ(encoded, (std::vector<std::string>{"37", "FF", "01", "1FFF", "A005", "0003", "1EB851EB", "00"}));
    const TProjectDeviceSetting& fade = controller.Channels().Items(0).Settings().Items(1);
    EXPECT_EQ(fade.ParameterInstance().EnumerationMap(),
              (std::map<uint32_t, int32_t>{{0, 0}, {1, 16}, {2, 255}, {3, -1}}));
    EXPECT_EQ(fade.ParameterDefn().Enumerations().at(1), "Langsam \u2013 2 s");
    EXPECT_EQ(fade.PhysicalSetting().DIPSwitchEnumerationMap(),
              (std::map<uint8_t, uint8_t>{{0, 0}, {1, 4}, {2, 8}, {3, 12}}));
    const TDbDeviceChannel& output = controller.Channels().Items(1).Channel();
    EXPECT_EQ(output.GetMSCFunctionsRxMask(), 1u);
    EXPECT_EQ(output.GetMSCFunctionsTxMask(), 0u);
    // The third device's radio ids for channels 1 and 2 are compared through their text form.
    const TDbDevice& sensor = read.Devices().Items(2);
    EXPECT_EQ(RadioIdToString(sensor.RadioIdForChannel(1)), "FF800000");
    EXPECT_EQ(RadioIdToString(sensor.RadioIdForChannel(2)), "FFFF8002");
}

// FromJSON reads Site, then the devices, then DefaultDevices, stopping at the first part that
// fails and keeping the parts already read.
TEST_F(ProjectFile, ReadingStopsAfterTheSiteOrTheDevicesFail) {
    json object = fProject.ToJSON();
    object.erase("DefaultDevices");
    TBrevantiProject read;
    EXPECT_FALSE(read.FromJSON(object));
    EXPECT_TRUE(read.Site().ToJSON() == fProject.Site().ToJSON()); // what was read stays
    EXPECT_EQ(read.Devices().Count(), fProject.Devices().Count());
    object = fProject.ToJSON();
    object["Site"]["Buildings"][0].erase("Tag");
    // The same project object is reused, so the zero count also shows that the devices read by the
    // first call are gone.
    EXPECT_FALSE(read.FromJSON(object));
    EXPECT_EQ(read.Devices().Count(), 0); // devices are not read after a failed site
}

TEST_F(ProjectFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const std::string target = fFolder.File("project.bpf");
    TBrevantiProject small;
    BuildSyntheticProject(small, TSyntheticProjectShape{.Buildings = 1, .Devices = 0});
    ASSERT_TRUE(WriteProjectToFile(small, target));
    const std::string old = ReadBytes(target);

    // No room on the "disk": the file size limit stops the write half way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would otherwise end the process once the limit is passed; ignoring it turns the
    // oversized write into an error the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // The old file's size plus 100 bytes; the full synthetic project needs more than that, so its
    // write must stop part way.
    tight.rlim_cur = old.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = WriteProjectToFile(fProject, target);
    // The limit and the handler are restored before any expectation, so a failure cannot leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(target), old);

    // A file made read-only keeps its bytes, although renaming over it would be allowed.
    std::filesystem::permissions(target, std::filesystem::perms(0444));
    // The folder stays writable, yet a write-protected target is refused and not replaced.
    EXPECT_FALSE(WriteProjectToFile(fProject, target));
    EXPECT_EQ(ReadBytes(target), old);
    std::filesystem::permissions(target, std::filesystem::perms(0644));

    // A folder where the file should be, and a file where its folder should be.
    std::filesystem::create_directory(fFolder.File("folder.bpf"));
    EXPECT_FALSE(WriteProjectToFile(fProject, fFolder.File("folder.bpf")));
    // A path below an existing file and an empty path both fail without touching anything.
    EXPECT_FALSE(WriteProjectToFile(fProject, target + "/inner.bpf"));
    EXPECT_FALSE(WriteProjectToFile(fProject, ""));
    EXPECT_EQ(ReadBytes(target), old);
    // No temporary file is left by any of the failed writes.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"folder.bpf", "project.bpf"}));
}

// Saving through a symbolic link writes the file it points to, keeps that file's 0640 permissions
// and leaves the link a link.
TEST_F(ProjectFile, ReplacingKeepsPermissionsAndSymbolicLinks) {
    const std::string real = fFolder.File("real.bpf"), link = fFolder.File("link.bpf");
    // WriteJSONToFile takes the value first, ReadJSONFromFile takes the path first.
    ASSERT_TRUE(WriteJSONToFile(json{{"a", 1}}, real));
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(WriteJSONToFile(json{{"b", "ü"}}, link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "{\"b\":\"ü\"}");
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    json read;
    ASSERT_TRUE(ReadJSONFromFile(link, read));
    EXPECT_EQ(read["b"], "ü");
}

} // namespace
} // namespace brevanti

/*
 * Runs the command-line tool as a child process against simulator processes. It checks the JSON
 * lines the tool prints and its exit code, the simulator's event log, and the 64 KiB memory dumps
 * the simulator writes as it ends. Site builds one receiving controller with settings and links,
 * and it derives from BuildDeviceConfiguration the memory an upload should leave, so upload tests
 * can compare the dump byte by byte. The cases cover clean uploads for each link table format,
 * faults that must not give exit 0, a refusal before any telegram, downloads with round trips, and
 * a ten-controller commission.
 */
#include "commissioning/device_configuration.h"
#include "commissioning/link_table_codec.h"
#include "gateway/mem_table.h"
#include "project_fixture.h"
#include "support/child_process.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Uploads and downloads through brevanti-cli against brevanti-sim controllers with memory, checked against the
// simulator's memory dumps and log.
namespace brevanti {
namespace {

using test::CliRun;
using test::ProjectBuilder;

// The controller under test and a second controller that must stay untouched; kTarget is kTargetId
// written as the eight hex digits the tool and the simulator use.
constexpr uint32_t kTargetId = 0x01A0B0C0;
constexpr uint32_t kBystanderId = 0x01A0B0C9;
const char* const kTarget = "01A0B0C0";

// Prepends the tool's path and runs it with a timeout. Only stdout lines starting with '{' are
// parsed, in order, and other output is dropped. When no JSON line was printed, an empty object is
// added, so Result() always has a last line to read.
CliRun Cli(const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(240)) {
    std::vector<std::string> argv{BREVANTI_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::TProcessResult run = test::RunProcess(argv, timeout);
    CliRun result;
    result.ExitCode = run.ExitCode;
    result.Stderr = run.Stderr;
    std::istringstream lines(run.Stdout);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '{')
            result.Lines.push_back(nlohmann::ordered_json::parse(line));
    if (result.Lines.empty())
        result.Lines.push_back(nlohmann::ordered_json::object());
    return result;
}

// Reads the dump <folder>/<id>.bin that the simulator writes for each controller; a missing file
// gives an empty array.
TDynamicByteArray ReadDump(const std::string& folder, const std::string& id) {
    std::ifstream in(folder + "/" + id + ".bin", std::ios::binary);
    return TDynamicByteArray((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A receiver of the type with settings and links from a rocker, a sensor pair and (branded) an MSC sender.
struct Site {
    test::ScratchFolder Folder;
    ProjectBuilder Project;
    const TDbDevice* Receiver = nullptr;
    std::string File;

    // Level (1 byte at 0010, value 200) goes on the device channel and Delay (2 bytes at 0012,
    // value 0x0506) on output 1; VZA adds Zone on output 2 at B2B4. Rocker paddles A and B link to
    // outputs 1 and 2 and the occupancy channel to output 2. Except for VZA, the light-level
    // channel also links to output 3.
    explicit Site(TLinkTableType type, int outputs = 4) {
        std::vector<test::SettingRecipe> settings{{0, "Level", "0010", 1, 200}, {1, "Delay", "0012", 2, 0x0506}};
        if (type == TLinkTableType::lttVZA)
            settings.push_back({2, "Zone", "B2B4", 1, 3});
        Receiver = &Project.Add("Office controller", type, kTargetId, test::Outputs(outputs), settings);
        const TDbDevice& rocker = Project.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
        const TDbDevice& sensor =
            Project.Add("Ceiling sensor", TLinkTableType::lttNone, 0x0180A2C5, test::MultiSensor());
        Project.Link(rocker, 1, *Receiver, 1);
        Project.Link(rocker, 2, *Receiver, 2);
        Project.Link(sensor, 1, *Receiver, 2);
        if (type != TLinkTableType::lttVZA)
            Project.Link(sensor, 2, *Receiver, 3);
        File = Folder.File("site.bpf");
        Save();
    }
    void Save() { test::SaveProject(Project, File); }

    // Builds, from the same devices, the configuration the tool should produce for the receiver,
    // and throws when none can be built.
    TDeviceConfiguration Expected() const {
        auto built = BuildDeviceConfiguration(Receiver->GetDeviceUID(), Project.Devices);
        if (!built.Configuration)
            throw std::runtime_error("no configuration");
        return std::move(*built.Configuration);
    }

    // The memory a clean upload leaves: only the bytes the format writes change.
    TDynamicByteArray ExpectedMemory(TLinkTableType type) const {
        const TDeviceConfiguration config = Expected();
        // Starts from 64 KiB of 0xFF, the same size as the dumps and the content the tests expect
        // for an untouched controller.
        TDynamicByteArray memory(0x10000, 0xFF);
        // Copies count bytes from offset from in the image to the same offset past the image's
        // start address.
        const auto put = [&](const TMemoryImage& image, size_t from, size_t count) {
            std::copy(image.Bytes.begin() + long(from), image.Bytes.begin() + long(from + count),
                      memory.begin() + long(image.StartAddress + from));
        };
        if (type == TLinkTableType::lttLegacySubprocessor) {
            // The subprocessor legacy table is compared in 12-byte slots across 240 bytes. A slot
            // whose bytes 4 and 5 are F6 02 has its first 8 bytes written, and any other slot its
            // first 7; the rest of each slot keeps the 0xFF fill. For example, the slot at offset
            // 12 compares bytes 12 to 19 or 12 to 18.
            for (size_t slot = 0; slot < 240; slot += 12) {
                const bool rocker =
                    config.LinkTableImage.Bytes[slot + 4] == 0xF6 && config.LinkTableImage.Bytes[slot + 5] == 0x02;
                put(config.LinkTableImage, slot, rocker ? 8 : 7);
            }
        } else {
            put(config.LinkTableImage, 0, config.LinkTableImage.Count());
        }
        // Operating settings and VZA zone assignments are placed whole at their own start
        // addresses.
        put(config.OperatingSettings, 0, config.OperatingSettings.Count());
        put(config.ChannelZoneAssignmentsVZA, 0, config.ChannelZoneAssignmentsVZA.Count());
        return memory;
    }
};

// Returns all log lines with the given event and ID, in log order.
std::vector<json> Events(const std::vector<json>& log, const std::string& event, const std::string& id) {
    std::vector<json> found;
    for (const json& line : log)
        if (line.value("event", "") == event && line.value("id", "") == id)
            found.push_back(line);
    return found;
}

// Returns npos when nothing matches, so callers can assert that an event happened before they
// compare positions.
size_t LastIndex(const std::vector<json>& log, const std::string& event, const std::string& id) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].value("event", "") == event && log[i].value("id", "") == id)
            last = i;
    return last;
}

class CleanUpload : public ::testing::TestWithParam<TLinkTableType> {};

TEST_P(CleanUpload, WritesOnlyTheFormatsBytesVerifiesAndResetsLast) {
    const TLinkTableType type = GetParam();
    Site site(type);
    // memoryDump makes the simulator write one dump per controller into that folder; the second
    // controller must come out with no writes.
    std::unique_ptr<test::TSimProcess> sim = std::make_unique<test::TSimProcess>(
        json{{"memoryDump", site.Folder.File("dump")},
             {"controllers", {test::SimController(kTarget), test::SimController("01A0B0C9")}}});
    // Options after the positional arguments work as well as before them.
    const CliRun run = Cli({"upload", site.File, kTarget, "--port", sim->GetGatewayPort(), "--unlock-code",
                            RadioIdToString(kDefaultControllerUnlockCode)});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr << run.Result().dump();
    const auto& result = run.Result();
    EXPECT_EQ(result["result"], "verified");
    EXPECT_EQ(result["reset"], "sent (not confirmed)");
    // The first two regions must verify for every format; the third verifies only for VZA and is
    // skipped for the others.
    const std::string expectedOutcome[] = {"verified", "verified",
                                           type == TLinkTableType::lttVZA ? "verified" : "skipped"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(result["regions"][i]["outcome"], expectedOutcome[i]) << result["regions"][i].dump();
    // The lock after the reset may still be on its way through the pty when the command has ended.
    const auto reset = sim->WaitForLog(test::IsEvent("reset"), std::chrono::seconds(5));
    ASSERT_TRUE(reset);
    // The lock must carry a time stamp t at or after the reset's, so a lock logged before the
    // reset does not count.
    EXPECT_TRUE(sim->WaitForLog(
        [&](const json& line) { return line.value("event", "") == "locked" && line["t"] >= (*reset)["t"]; },
        std::chrono::seconds(5)));
    const std::vector<json> log = sim->GetLog();
    sim.reset(); // the simulator writes its dumps as it ends

    const TDynamicByteArray memory = ReadDump(site.Folder.File("dump"), kTarget);
    ASSERT_EQ(memory.size(), 0x10000u);
    const TDynamicByteArray expected = site.ExpectedMemory(type);
    // Only the first differing byte is reported, so a wholly wrong image gives one message instead
    // of thousands.
    for (size_t at = 0; at < memory.size(); ++at)
        if (memory[at] != expected[at]) {
            ADD_FAILURE() << "first difference at " << at << ": " << int(memory[at]) << " instead of "
                          << int(expected[at]);
            break;
        }
    EXPECT_EQ(ReadDump(site.Folder.File("dump"), "01A0B0C9"), TDynamicByteArray(0x10000, 0xFF));
    // The reset follows the last validation read, and a lock follows the reset.
    const size_t lastRead = LastIndex(log, "read", kTarget);
    const size_t resetAt = LastIndex(log, "reset", kTarget);
    const size_t lastLock = LastIndex(log, "locked", kTarget);
    // If no read had been logged, lastRead would be npos and the next EXPECT_LT would fail.
    ASSERT_NE(resetAt, std::string::npos);
    EXPECT_LT(lastRead, resetAt);
    EXPECT_LT(resetAt, lastLock);
    EXPECT_TRUE(Events(log, "write", "01A0B0C9").empty());
}

// The test name suffix is the format's name with hyphens removed, because gtest parameter names
// may only hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryFormat, CleanUpload,
                         ::testing::Values(TLinkTableType::lttTessaro0, TLinkTableType::lttLegacySubprocessor,
                                           TLinkTableType::lttLegacyNoSubprocessor, TLinkTableType::lttVZA),
                         [](const auto& info) {
                             std::string name = LinkTableTypeName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// A byte that does not take stops the upload at its validation: nothing later is written and no reset is sent.
TEST(UploadFaults, StuckByteStopsBeforeTheNextStage) {
    // The stuck byte at 7E05 makes link table validation fail. The loop below requires every
    // logged write to the target to start with 7E, so no later region was written, and neither
    // reset nor learn may appear.
    Site site(TLinkTableType::lttLegacyNoSubprocessor);
    test::TSimProcess sim(
        json{{"controllers",
              {test::SimController(kTarget, {{"faults", {{"stuck", {{{"address", "7E05"}, {"value", "55"}}}}}}})}}});
    const CliRun run = Cli({"upload", "--port", sim.GetGatewayPort(), site.File, kTarget});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Result()["failedStage"], "validate link table");
    EXPECT_NE(run.Result()["error"].get<std::string>().find("Link table validation failed..."), std::string::npos);
    EXPECT_EQ(run.Result()["reset"], "not sent");
    const std::vector<json> log = sim.GetLog();
    for (const json& write : Events(log, "write", kTarget))
        EXPECT_EQ(write["address"].get<std::string>().substr(0, 2), "7E") << write.dump();
    EXPECT_TRUE(Events(log, "reset", kTarget).empty());
    EXPECT_TRUE(Events(log, "learn", kTarget).empty());
}

// Never exit 0 without the memory verified: a silent device, a wrong unlock code on a device whose images are all
// zero (a failed read leaves zeros), a weak signal.
TEST(UploadFaults, NoFalseSuccess) {
    // Each case holds the simulator's controller settings, extra arguments for the tool, whether
    // to build a blank device, and text the error message must contain.
    struct Case {
        const char* Name;
        json Controller;
        std::vector<std::string> Extra;
        bool ZeroImages;
        const char* Error;
    };
    const Case cases[] = {
        {"silent device", test::SimController(kTarget, {{"faults", {{"mute", true}}}}), {}, false, "off line"},
        {"wrong unlock code, zero images", test::SimController(kTarget), {"--unlock-code", "0000BEEF"}, true, "failed"},
        {"RSSI 86", test::SimController(kTarget, {{"rssi", 86}}), {}, false, "off line"},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        // The blank device is a legacy controller with one Level setting of 0 and no links.
        ProjectBuilder project;
        if (c.ZeroImages)
            project.Add("Blank controller", TLinkTableType::lttLegacyNoSubprocessor, kTargetId, test::Outputs(1),
                        {{0, "Level", "0010", 1, 0}});
        else
            project.Add("Office controller", TLinkTableType::lttTessaro0, kTargetId, test::Outputs(2),
                        {{0, "Level", "0010", 1, 9}});
        test::SaveProject(project, folder.File("site.bpf"));
        // A fresh simulator for each case, destroyed before reading so the dump exists. The
        // target's memory must still be all 0xFF, and in the two off-line cases no write may even
        // have been sent.
        auto sim = std::make_unique<test::TSimProcess>(
            json{{"memoryDump", folder.File("dump")}, {"controllers", {c.Controller}}});
        std::vector<std::string> args{"upload", folder.File("site.bpf"), kTarget, "--port", sim->GetGatewayPort()};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        // A wrong unlock code must fail even when the expected images match what a failed read
        // returns.
        const CliRun run = Cli(args);
        EXPECT_EQ(run.ExitCode, 1) << c.Name << ": " << run.Result().dump();
        EXPECT_EQ(run.Result()["result"], "failed") << c.Name;
        EXPECT_NE(run.Result().value("error", "").find(c.Error), std::string::npos) << c.Name << run.Result().dump();
        const std::vector<json> log = sim->GetLog();
        sim.reset();
        EXPECT_EQ(ReadDump(folder.File("dump"), kTarget), TDynamicByteArray(0x10000, 0xFF)) << c.Name;
        if (std::string(c.Error) == "off line") {
            EXPECT_TRUE(Events(log, "write", kTarget).empty()) << c.Name;
        }
    }
}

// RSSI 85 is still usable.
TEST(UploadFaults, WeakestUsableSignalUploads) {
    Site site(TLinkTableType::lttLegacyNoSubprocessor);
    test::TSimProcess sim(json{{"controllers", {test::SimController(kTarget, {{"rssi", 85}})}}});
    const CliRun run = Cli({"upload", "--port", sim.GetGatewayPort(), site.File, kTarget});
    EXPECT_EQ(run.ExitCode, 0) << run.Result().dump();
    // RSSI 85 uploads and is reported as pingRssi, while 86 in NoFalseSuccess ends as off line,
    // which pins the boundary between the two.
    EXPECT_EQ(run.Result()["pingRssi"], 85);
}

// Lost and late answers: exit 0 only with the memory as expected.
TEST(UploadFaults, LossyAirNeverGivesAFalseSuccess) {
    Site site(TLinkTableType::lttTessaro0);
    auto sim = std::make_unique<test::TSimProcess>(
        json{{"memoryDump", site.Folder.File("dump")},
             {"controllers",
              {test::SimController(kTarget, {{"faults", {{"dropAnswerPercent", 30}, {"lateAnswerMs", 300}}}})}}});
    const CliRun run = Cli({"upload", "--port", sim->GetGatewayPort(), site.File, kTarget});
    sim.reset();
    const bool memoryRight =
        ReadDump(site.Folder.File("dump"), kTarget) == site.ExpectedMemory(TLinkTableType::lttTessaro0);
    // With lost and late answers either result is allowed; the only rules checked are that exit 0
    // comes with exactly the expected memory and that any other exit is 1.
    if (run.ExitCode == 0)
        EXPECT_TRUE(memoryRight) << "exit 0 without the memory verified";
    else
        EXPECT_EQ(run.ExitCode, 1) << run.Result().dump();
    // The exit code is recorded as a test property, so the report shows which way the run went.
    RecordProperty("exit", run.ExitCode);
}

TEST(UploadRefusals, SenderWithoutRadioIdRefusesBeforeAnyTelegram) {
    test::ScratchFolder folder;
    ProjectBuilder project;
    const TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttTessaro0, kTargetId, test::Outputs(2));
    // Radio ID 0 leaves the rocker without one. The tool must exit 4 with an error naming the
    // rocker before any request reaches the controller.
    const TDbDevice& rocker = project.Add("Unassigned rocker", TLinkTableType::lttNone, 0, test::Rocker());
    project.Link(rocker, 1, receiver, 1);
    test::SaveProject(project, folder.File("site.bpf"));
    test::TSimProcess sim(json{{"controllers", {test::SimController(kTarget)}}});
    const CliRun run = Cli({"upload", "--port", sim.GetGatewayPort(), folder.File("site.bpf"), kTarget});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_NE(run.Result().value("error", "").find("Unassigned rocker"), std::string::npos) << run.Result().dump();
    EXPECT_TRUE(Events(sim.GetLog(), "request", kTarget).empty());
}

// Known memory read back into the project; then an upload followed by a download leaves the file as it was.
TEST(Downloads, SettingsAndLinksFromKnownMemoryAndRoundTrip) {
    Site site(TLinkTableType::lttLegacySubprocessor);
    // The device holds other values and, besides the door rocker's paddle A, a sender outside the project.
    const json patches = {{{"address", "0010"}, {"hex", "64FF0A0B"}},
                          {{"address", "B100"}, {"hex", "0180A2C4F6020103000000000BADCAFEF6020103"}},
                          {{"address", "B114"}, {"hex", "00000000"}}};
    {
        test::TSimProcess sim(json{
            {"controllers", {test::SimController(kTarget, {{"memory", {{"fill", "00"}, {"patches", patches}}}})}}});
        const CliRun settings = Cli({"download-settings", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out",
                                     site.Folder.File("settings.bpf")});
        ASSERT_EQ(settings.ExitCode, 0) << settings.Stderr << settings.Result().dump();
        // Both settings in the project, Level and Delay, are read, and both differ from the
        // project's values.
        EXPECT_EQ(settings.Result()["settingsRead"], 2);
        EXPECT_EQ(settings.Result()["changed"].size(), 2u) << settings.Result().dump();
        const CliRun links = Cli({"download-links", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out",
                                  site.Folder.File("links.bpf")});
        ASSERT_EQ(links.ExitCode, 0) << links.Stderr << links.Result().dump();
        EXPECT_EQ(links.Result()["unknownSenders"].size(), 1u);
        EXPECT_EQ(links.Result()["unknownSenders"][0]["radioId"], "0BADCAFE");
        // Legacy entries name no output: paddle A stands for a link to every output that takes its profile.
        EXPECT_EQ(links.Result()["identified"].size(), 4u) << links.Result().dump();
        // Compared with the project's links, three are removed and three added.
        EXPECT_EQ(links.Result()["removed"].size(), 3u) << links.Result().dump();
        EXPECT_EQ(links.Result()["added"].size(), 3u) << links.Result().dump();
        // Downloads only read, so no write may reach the device.
        EXPECT_TRUE(Events(sim.GetLog(), "write", kTarget).empty());
    }
    {
        test::TSimProcess sim(json{{"controllers", {test::SimController(kTarget)}}});
        // After an upload, a download into new files must find nothing to add, remove or change,
        // and both output files must be byte-identical to the saved project.
        ASSERT_EQ(Cli({"upload", "--port", sim.GetGatewayPort(), site.File, kTarget}).ExitCode, 0);
        const CliRun links = Cli({"download-links", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out",
                                  site.Folder.File("links2.bpf")});
        ASSERT_EQ(links.ExitCode, 0) << links.Result().dump();
        EXPECT_TRUE(links.Result()["removed"].empty());
        EXPECT_TRUE(links.Result()["added"].empty());
        const CliRun settings = Cli({"download-settings", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out",
                                     site.Folder.File("settings2.bpf")});
        ASSERT_EQ(settings.ExitCode, 0) << settings.Result().dump();
        EXPECT_TRUE(settings.Result()["changed"].empty()) << settings.Result().dump();
        EXPECT_EQ(test::ReadFileBytes(site.Folder.File("links2.bpf")), test::ReadFileBytes(site.File));
        EXPECT_EQ(test::ReadFileBytes(site.Folder.File("settings2.bpf")), test::ReadFileBytes(site.File));
    }
}

// VZA channel/zone settings come back from their own region: upload, then download, nothing changes.
TEST(Downloads, ZoneControllerSettingsRoundTrip) {
    Site site(TLinkTableType::lttVZA);
    test::TSimProcess sim(json{{"controllers", {test::SimController(kTarget)}}});
    ASSERT_EQ(Cli({"upload", "--port", sim.GetGatewayPort(), site.File, kTarget}).ExitCode, 0);
    const CliRun settings = Cli({"download-settings", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out",
                                 site.Folder.File("settings.bpf")});
    ASSERT_EQ(settings.ExitCode, 0) << settings.Result().dump();
    // Three settings come back: Level, Delay and the VZA Zone setting read from the zone region.
    EXPECT_EQ(settings.Result()["settingsRead"], 3);
    EXPECT_TRUE(settings.Result()["changed"].empty()) << settings.Result().dump();
    EXPECT_EQ(test::ReadFileBytes(site.Folder.File("settings.bpf")), test::ReadFileBytes(site.File));
}

// A table that does not decode changes nothing: no output file, exit 1.
TEST(Downloads, UndecodableTableLeavesTheProjectAlone) {
    Site site(TLinkTableType::lttTessaro0);
    // This patch gives a link table that does not decode, so the download must exit 1 with its
    // error and write no output file.
    const json patches = {{{"address", "4004"}, {"hex", "02000000000199AABB40000000000000000000"}}};
    test::TSimProcess sim(
        json{{"controllers", {test::SimController(kTarget, {{"memory", {{"fill", "00"}, {"patches", patches}}}})}}});
    const std::string out = site.Folder.File("links.bpf");
    const CliRun run = Cli({"download-links", "--port", sim.GetGatewayPort(), site.File, kTarget, "--out", out});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Result().value("error", "").find("Error Downloading Links"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Ten controllers on one connection, one of them with a stuck byte: every other device verified, one report line
// per device, exit 1.
TEST(Commission, TenControllersWithOneFaulty) {
    test::ScratchFolder folder;
    ProjectBuilder project;
    json controllers = json::array();
    const TDbDevice& rocker = project.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
    for (int i = 0; i < 10; ++i) {
        // Radio IDs run from 01A0B000 to 01A0B009. The simulator names controllers by eight
        // upper-case hex digits, hence %08X into a 9-byte buffer that includes the terminator.
        const uint32_t id = 0x01A0B000 + uint32_t(i);
        const TDbDevice& controller =
            project.Add("Controller " + std::to_string(i), TLinkTableType::lttLegacyNoSubprocessor, id,
                        test::Outputs(2), {{0, "Level", "0010", 1, double(10 + i)}});
        project.Link(rocker, 1, controller, 1);
        char text[9];
        std::snprintf(text, sizeof text, "%08X", id);
        // Controller 6 (01A0B006) has a stuck byte at its Level address 0010, so only that
        // controller's operating settings validation should fail.
        controllers.push_back(
            i == 6 ? test::SimController(text, {{"faults", {{"stuck", {{{"address", "0010"}, {"value", "00"}}}}}}})
                   : test::SimController(text));
    }
    test::SaveProject(project, folder.File("site.bpf"));
    test::TSimProcess sim(json{{"controllers", controllers}});
    const CliRun run =
        Cli({"commission", "--port", sim.GetGatewayPort(), folder.File("site.bpf")}, std::chrono::seconds(290));
    EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
    int reports = 0;
    // Each device line carries report "device", and the last line holds the totals read by
    // Result().
    for (const auto& line : run.Lines)
        if (line.value("report", "") == "device") {
            ++reports;
            const bool faulty = line["radioId"] == "01A0B006";
            EXPECT_EQ(line["result"], faulty ? "failed" : "verified") << line.dump();
            if (faulty) {
                EXPECT_EQ(line["failedStage"], "validate operating settings");
            }
        }
    EXPECT_EQ(reports, 10);
    EXPECT_EQ(run.Result()["verified"], 9);
    EXPECT_EQ(run.Result()["failed"], 1);
}

} // namespace
} // namespace brevanti

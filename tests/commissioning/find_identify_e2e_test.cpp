/*
 * End-to-end tests that run the CLI binary as a child process against a simulated gateway process.
 * The CLI's JSON output lines are checked, and so is the simulator's event log, for the order and
 * spacing of controller commands. Cli collects the parsed stdout lines, and Controller builds one
 * controller entry of the simulator's configuration.
 */
#include "gateway/mem_table.h"
#include "project_fixture.h"
#include "support/child_process.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace brevanti {
namespace {

using test::CliRun;

// Runs the binary with a 120 second limit. Only stdout lines that start with '{' are parsed as
// JSON, so other output is skipped. If no such line exists, one empty object is pushed, so Lines
// is never empty for callers.
CliRun Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BREVANTI_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::TProcessResult run = test::RunProcess(argv, std::chrono::seconds(120));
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

// Every controller answers to the default unlock code. Its memory defaults to an FF fill, and
// queryIdDelayMaxMs 300 is passed through to the simulator.
json Controller(const char* id, json memory = {{"fill", "FF"}}) {
    return {{"id", id},
            {"code", RadioIdToString(kDefaultControllerUnlockCode)},
            {"memory", memory},
            {"queryIdDelayMaxMs", 300}};
}

// Two new controllers, one without a readable firmware block, and one that is a project device already.
TEST(FindControllers, ReadsFirmwareOneAfterAnotherAndMatchesTheLibrary) {
    test::ScratchFolder folder;
    ::setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1); // the shipped library is built there
    test::ProjectBuilder project;
    // This radio ID matches the simulator's third controller, so that controller must show up
    // under projectDevicesHeard rather than among the found devices.
    project.Add("Known controller", TLinkTableType::lttTessaro0, 0x01A0B0C3, test::Outputs(2));
    test::SaveProject(project, folder.File("site.bpf"));
    test::TSimProcess sim(
        json{{"controllers",
              {Controller("01A0B0C1", {{"fill", "FF"}, {"firmware", {{"version", "1.0.0.5"}, {"name", "TSR-TP8"}}}}),
               Controller("01A0B0C2"), Controller("01A0B0C3")}}});
    const CliRun run = Cli({"find", folder.File("site.bpf"), "--port", sim.GetGatewayPort()});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    std::map<std::string, json> found;
    // Only lines that carry both radioId and firmwareRead count as found controllers, which is why
    // exactly the two new controllers are expected.
    for (const auto& line : run.Lines)
        if (line.contains("radioId") && line.contains("firmwareRead"))
            found[line["radioId"]] = line;
    ASSERT_EQ(found.size(), 2u) << run.Result().dump();
    EXPECT_TRUE(found["01A0B0C1"]["firmwareRead"].get<bool>());
    EXPECT_EQ(found["01A0B0C1"]["firmware"], "TSR-TP8");
    EXPECT_EQ(found["01A0B0C1"]["deviceType"], "Tessaro TP8 Panel Controller");
    EXPECT_EQ(found["01A0B0C1"]["libraryVersion"], "1.0.0.2");
    EXPECT_FALSE(found["01A0B0C2"]["firmwareRead"].get<bool>());
    EXPECT_EQ(found["01A0B0C2"]["deviceType"], "");
    EXPECT_EQ(run.Result()["projectDevicesHeard"], json::array({"01A0B0C3"}));
    // Strictly one read after another: the second controller is unlocked only after the first was locked.
    const auto log = sim.GetLog();
    // Zero doubles as "not seen", so an event at log index 0 would not be recorded; the ASSERT_GT
    // below catches a missing lock.
    size_t firstLocked = 0, secondUnlocked = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].value("id", "") == "01A0B0C1" && log[i].value("event", "") == "locked" && !firstLocked)
            firstLocked = i;
        if (log[i].value("id", "") == "01A0B0C2" && log[i].value("event", "") == "read" && !secondUnlocked)
            secondUnlocked = i;
    }
    ASSERT_GT(firstLocked, 0u);
    EXPECT_LT(firstLocked, secondUnlocked);
}

// Identify: unlock, a pause, the action, lock. Learn: unlock, a pause, learn start, and no lock.
TEST(RemanCommands, IdentifyAndLearnSendTheirSequences) {
    test::TSimProcess sim(json{{"controllers", {Controller("01A0B0C1")}}});
    struct Case {
        const char* Command;
        std::vector<std::string> Events;
    };
    // Both cases share one simulator, so before marks the log size and only events logged after it
    // are examined.
    for (const Case& c : {Case{"identify", {"unlocked", "action", "locked"}}, Case{"learn", {"unlocked", "learn"}}}) {
        const size_t before = sim.GetLog().size();
        const CliRun run = Cli({c.Command, "01A0B0C1", "--port", sim.GetGatewayPort()});
        ASSERT_EQ(run.ExitCode, 0) << c.Command << run.Stderr;
        EXPECT_EQ(run.Result()["result"], "ok");
        std::vector<std::string> seen;
        std::vector<int64_t> times;
        // The last request may still be on its way through the pty when the command has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The log is polled every 20 ms for at most 3 seconds, until at least as many matching
        // events as expected have arrived.
        do {
            seen.clear();
            times.clear();
            const auto log = sim.GetLog();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i].value("id", "") == "01A0B0C1" &&
                    (log[i]["event"] == "unlocked" || log[i]["event"] == "action" || log[i]["event"] == "learn" ||
                     log[i]["event"] == "locked")) {
                    seen.push_back(log[i]["event"]);
                    times.push_back(log[i]["t"]);
                }
            if (seen.size() >= c.Events.size())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(seen, c.Events) << c.Command;
        if (times.size() >= 2) {
            // The first two events' "t" stamps must lie at least 150 apart, so the command after
            // the unlock was not sent straight away.
            EXPECT_GE(times[1] - times[0], 150) << c.Command << ": the request must wait for the unlock";
        }
    }
    // A malformed radio ID and a missing --port both give exit code 2.
    EXPECT_EQ(Cli({"identify", "0000", "--port", sim.GetGatewayPort()}).ExitCode, 2);
    EXPECT_EQ(Cli({"identify", "01A0B0C1"}).ExitCode, 2);
}

TEST(RemanCommands, NoGatewayIsExit3) {
    test::TSimProcess sim(json{{"silentPorts", 1}});
    // The simulator provides a port that never answers; /dev/null is the fallback if it reports
    // none, and either way the CLI must exit with 3.
    const std::string port = sim.GetSilentPorts().empty() ? "/dev/null" : sim.GetSilentPorts()[0];
    EXPECT_EQ(Cli({"identify", "01A0B0C1", "--port", port}).ExitCode, 3);
}

} // namespace
} // namespace brevanti

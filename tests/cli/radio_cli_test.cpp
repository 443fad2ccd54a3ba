// The radio commands of brevanti-cli against brevanti-sim's controllers: what they print, how they exit, and what
// the controllers' memory holds afterwards (the simulator's dump on exit).
#include "support/child_process.h"
#include "support/sim_process.h"

#include "radio/conversion_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

const char* const kId = "05A0B0C0";

// Objects holds one parsed JSON value per newline-terminated stdout line; Errors holds stderr.
struct CliRun {
    int ExitCode = -1;
    std::vector<json> Objects;
    std::string Errors;
};

// Puts the program path first and "--port <port>" right after the subcommand, so {"ping", "X"}
// runs as {path, "ping", "--port", port, "X"}.
CliRun Cli(const std::string& port, std::vector<std::string> args) {
    args.insert(args.begin(), {BREVANTI_CLI_PATH});
    args.insert(args.begin() + 2, {"--port", port});
    const auto result = test::RunProcess(args, 120s);
    CliRun run{result.ExitCode, {}, result.Stderr};
    size_t start = 0;
    // Only text ended by a newline is parsed; anything after the last newline is skipped.
    for (size_t end; (end = result.Stdout.find('\n', start)) != std::string::npos; start = end + 1)
        run.Objects.push_back(json::parse(result.Stdout.substr(start, end - start)));
    return run;
}

// A folder of its own for the simulator's memory dump.
struct DumpFolder {
    std::filesystem::path Path;
    DumpFolder() {
        // The process ID and a counter that goes up per folder keep folders of one run apart, and
        // any leftover folder of the same name is removed first.
        Path = std::filesystem::temp_directory_path() /
               ("brevanti-radio-cli-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
        std::filesystem::remove_all(Path);
    }
    ~DumpFolder() { std::filesystem::remove_all(Path); }
    static int& Counter() {
        static int counter = 0;
        return counter;
    }
    // Reads the dump file "<id>.bin" whole; a missing file gives an empty array.
    TDynamicByteArray Memory(const std::string& id) const {
        std::ifstream in(Path / (id + ".bin"), std::ios::binary);
        return TDynamicByteArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// update replaces top-level members of a with those of b, so a "faults" member in b overwrites one
// in a as a whole instead of merging into it.
json Merge(json a, const json& b) {
    a.update(b);
    return a;
}

json Controller(const std::string& id, json extra = json::object()) {
    // Defaults for every simulated controller: the unlock code "00000007" and a 5 ms answer delay;
    // members in extra override them.
    return Merge({{"id", id}, {"code", "00000007"}, {"answerDelayMs", 5}}, extra);
}

json Scenario(std::vector<json> controllers, const DumpFolder* dump = nullptr) {
    // No frames are scheduled for sending, and memoryDump is set only when a folder is given, so
    // the simulator writes memory only then.
    json scenario = {{"send", json::array()}, {"controllers", json(controllers)}};
    if (dump)
        scenario["memoryDump"] = dump->Path.string();
    return scenario;
}

// 400 bytes that differ from block to block, so a block taken for another shows.
TDynamicByteArray Pattern(size_t count, uint8_t seed) {
    // The i / 128 term adds one more per 128-byte block; with seed 0x11, byte 0 is 0x11 and byte
    // 128 is (17 + 896 + 1) mod 256 = 0x92.
    TDynamicByteArray bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 128);
    return bytes;
}

// One memory patch of the given bytes, written as hex, starting at address 4000 unless another is
// given.
json WithMemory(const TDynamicByteArray& bytes, const char* address = "4000") {
    return {{"memory", {{"patches", {{{"address", address}, {"hex", BytesToHex(bytes)}}}}}}};
}

TEST(RadioCli, DiscoveryListsEveryAnsweringControllerOnceAndPingsThem) {
    test::TSimProcess sim(Scenario({
        Controller("05A0B0C0", {{"answer604", true}, {"answer704", true}, {"answerRmcc", true}}),
        Controller("05A0B0C1", {{"rssi", 71}, {"eep", "A5-38-08"}, {"queryIdDelayMaxMs", 1500}}),
        Controller("05A0B0C2", {{"faults", {{"mute", true}}}}),
    }));
    // 05A0B0C2 is muted, so only two controllers may be listed; the IDs are sorted because their
    // order is not asserted.
    const auto plain = Cli(sim.GetGatewayPort(), {"discover"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Errors;
    std::vector<std::string> ids;
    for (const auto& object : plain.Objects)
        ids.push_back(object["radioId"]);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"05A0B0C0", "05A0B0C1"}));

    const auto pinged = Cli(sim.GetGatewayPort(), {"discover", "--ping"});
    ASSERT_EQ(pinged.ExitCode, 0) << pinged.Errors;
    ASSERT_EQ(pinged.Objects.size(), 2u);
    for (const auto& object : pinged.Objects) {
        if (object["radioId"] == "05A0B0C1") {
            EXPECT_EQ(object["eep"], "A5-38-08");
            EXPECT_EQ(object["rssi"], 71);
        } else {
            // Controllers given no "eep" are expected to report "D2-01-12".
            EXPECT_EQ(object["eep"], "D2-01-12");
        }
    }
}

TEST(RadioCli, PingReportsEachIdInTheOrderGiven) {
    test::TSimProcess sim(Scenario({Controller("05A0B0C1", {{"rssi", 44}})}));
    const auto run = Cli(sim.GetGatewayPort(), {"ping", "05A0B0C0", "05A0B0C1", "05A0B0C2"});
    // Any ID that does not answer makes the exit code 1, yet all three still get a line in the
    // order given.
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_EQ(run.Objects.size(), 3u);
    EXPECT_EQ(run.Objects[0], json({{"radioId", "05A0B0C0"}, {"answered", false}}));
    EXPECT_EQ(run.Objects[1], json({{"radioId", "05A0B0C1"}, {"answered", true}, {"eep", "D2-01-12"}, {"rssi", 44}}));
    EXPECT_EQ(run.Objects[2], json({{"radioId", "05A0B0C2"}, {"answered", false}}));

    const auto answered = Cli(sim.GetGatewayPort(), {"ping", "05A0B0C1"});
    EXPECT_EQ(answered.ExitCode, 0);
}

TEST(RadioCli, ReadAndWriteMatchTheControllersMemoryByteForByte) {
    DumpFolder dump;
    const TDynamicByteArray before = Pattern(400, 0x11);
    const TDynamicByteArray written = Pattern(300, 0x5A);
    {
        test::TSimProcess sim(Scenario({Controller(kId, WithMemory(before))}, &dump));
        const auto read = Cli(sim.GetGatewayPort(), {"read-memory", kId, "4000", "400"});
        ASSERT_EQ(read.ExitCode, 0) << read.Errors;
        ASSERT_EQ(read.Objects.size(), 1u);
        EXPECT_EQ(read.Objects[0]["address"], "4000");
        EXPECT_EQ(read.Objects[0]["count"], 400);
        EXPECT_EQ(read.Objects[0]["data"], BytesToHex(before));

        // --block 64 makes the write go out in 64-byte blocks.
        const auto write =
            Cli(sim.GetGatewayPort(), {"write-memory", "--block", "64", kId, "4010", BytesToHex(written)});
        ASSERT_EQ(write.ExitCode, 0) << write.Errors;
        EXPECT_EQ(write.Objects.at(0),
                  json({{"radioId", kId}, {"address", "4010"}, {"count", 300}, {"verified", true}}));
    }
    // Untouched memory reads 0xFF; the write overlays 300 bytes from 0x4010 to 0x413B, so bytes
    // 0x4000 to 0x400F and 0x413C to 0x418F keep the original pattern.
    TDynamicByteArray expected(0x10000, 0xFF);
    std::copy(before.begin(), before.end(), expected.begin() + 0x4000);
    std::copy(written.begin(), written.end(), expected.begin() + 0x4010);
    EXPECT_EQ(dump.Memory(kId), expected);
}

TEST(RadioCli, FailuresNeverReportSuccessAndLeaveMemoryAsItWas) {
    const TDynamicByteArray memory = Pattern(400, 0x23);
    struct Case {
        const char* name;
        json controller;
        std::vector<std::string> args;
        const char* stderrPart; // what the error names
    } const cases[] = {
        {"wrong unlock code",
         Controller(kId, WithMemory(memory)),
         {"read-memory", "--unlock-code", "00000008", kId, "4000", "400"},
         "block 1 of 4"},
        {"answers from another radio ID",
         Controller(kId, Merge(WithMemory(memory), {{"faults", {{"answerFrom", "05A0B0C9"}}}})),
         {"read-memory", kId, "4000", "400"},
         "block 1 of 4"},
        {"a block that is never answered",
         Controller(kId, Merge(WithMemory(memory),
                               {{"faults", {{"unansweredRanges", {{{"from", "4100"}, {"to", "4100"}}}}}}})),
         {"read-memory", kId, "4000", "400"},
         "block 3 of 4 (128 bytes at 4100)"},
        {"a write with a wrong unlock code",
         Controller(kId, WithMemory(memory)),
         {"write-memory", "--unlock-code", "00000008", kId, "4000", "00112233"},
         ""},
    };
    for (const auto& c : cases) {
        DumpFolder dump;
        {
            test::TSimProcess sim(Scenario({c.controller}, &dump));
            const auto run = Cli(sim.GetGatewayPort(), c.args);
            EXPECT_EQ(run.ExitCode, 1) << c.name;
            EXPECT_NE(run.Errors.find(c.stderrPart), std::string::npos) << c.name << ": " << run.Errors;
            for (const auto& object : run.Objects) {
                EXPECT_FALSE(object.contains("data")) << c.name;
                // A missing "verified" counts as false.
                EXPECT_EQ(object.value("verified", false), false) << c.name;
            }
        }
        const auto stored = dump.Memory(kId);
        ASSERT_EQ(stored.size(), 0x10000u) << c.name;
        // The dump must still be the full 0x10000 bytes with the pattern untouched at 0x4000.
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), stored.begin() + 0x4000)) << c.name;
    }
}

TEST(RadioCli, AStuckByteFailsTheWriteAtItsAddress) {
    // The byte at 4123 keeps reading 00 whatever is written there.
    test::TSimProcess sim(
        Scenario({Controller(kId, {{"faults", {{"stuck", {{{"address", "4123"}, {"value", "00"}}}}}}})}));
    // 0x123 = 291 lies within the 300 bytes written, and pattern byte 291 is (1 + 2037 + 2) mod
    // 256 = 0xF8, not 00, so the mismatch shows.
    const auto run = Cli(sim.GetGatewayPort(), {"write-memory", kId, "4000", BytesToHex(Pattern(300, 1))});
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_EQ(run.Objects.size(), 1u);
    EXPECT_EQ(run.Objects[0]["verified"], false);
    EXPECT_EQ(run.Objects[0]["firstMismatch"], "4123");
}

TEST(RadioCli, LostLateOrRepeatedAnswersNeverGiveWrongData) {
    const TDynamicByteArray memory = Pattern(400, 0x37);
    struct Case {
        json fault;
        // Cases with a percentage run once per seed from 1 to seeds; the seed goes into the
        // scenario-level "faults" member.
        int seeds; // random faults run with more than one seed
    } const cases[] = {
        {{{"lateAnswerMs", 2600}}, 1},
        {{{"dropAnswerPercent", 10}}, 2},
        {{{"duplicateAnswers", true}}, 2},
        {{{"dropRequestPercent", 20}}, 2},
    };
    for (const auto& [fault, seeds] : cases) {
        for (int seed = 1; seed <= seeds; ++seed) {
            json scenario = Scenario({Controller(kId, Merge(WithMemory(memory), {{"faults", fault}}))});
            scenario["faults"] = {{"seed", seed}};
            test::TSimProcess sim(scenario);
            const auto run = Cli(sim.GetGatewayPort(), {"read-memory", kId, "4000", "400"});
            // Either the read succeeds with exactly the stored bytes or it exits 1; wrong data or
            // any other exit code fails the test.
            if (run.ExitCode == 0)
                EXPECT_EQ(run.Objects.at(0)["data"], BytesToHex(memory)) << fault.dump();
            else
                EXPECT_EQ(run.ExitCode, 1) << fault.dump() << run.Errors;
        }
    }
}

json Firmware(const std::string& id, json block) {
    // The firmware block is a member of "memory", beside any patches.
    return Controller(id, {{"memory", {{"firmware", std::move(block)}}}});
}

TEST(RadioCli, FirmwareIsReadFromEitherPlaceAsUnicodeText) {
    test::TSimProcess sim(Scenario({
        Firmware("05A0B0C0", {{"version", "2.1.0.10"}, {"name", "LC-4 Dimmer"}}),
        Firmware("05A0B0C1", {{"version", "1.4.0.12"}, {"name", "LC-1"}, {"at", "9F08"}}),
        Firmware("05A0B0C2", {{"version", "3.0.0.1"}, {"nameHex", "4CE9C4"}}),
        Firmware("05A0B0C3", {{"version", "3.0.0.1"}, {"name", ""}}),
    }));
    const auto run =
        Cli(sim.GetGatewayPort(), {"firmware", "05A0B0C0", "05A0B0C1", "05A0B0C2", "05A0B0C3", "05A0B0C4"});
    // Two of the five IDs give errors, which makes the exit code 1 while all five still get a
    // line.
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_EQ(run.Objects.size(), 5u);
    EXPECT_EQ(run.Objects[0]["name"], "LC-4 Dimmer");
    EXPECT_EQ(run.Objects[0]["version"], "2.1.0.10");
    EXPECT_EQ(run.Objects[1]["name"], "LC-1");
    EXPECT_EQ(run.Objects[1]["version"], "1.4.0.12");
    // Each of the three stored bytes is expected back as one character of the same code value.
    EXPECT_EQ(run.Objects[2]["name"], "L\u00E9\u00C4");
    // An empty name identifies nothing; a controller that is not there answers neither place.
    EXPECT_TRUE(run.Objects[3].contains("error"));
    EXPECT_TRUE(run.Objects[4].contains("error"));
}

TEST(RadioCli, UsageErrorsExitTwoBeforeConnecting) {
    const std::vector<std::vector<std::string>> cases = {
        {"read-memory", kId, "FFF0", "32"},
        {"read-memory", kId, "40", "32"},
        {"read-memory", "--block", "0", kId, "4000", "32"},
        {"write-memory", kId, "4000", "XYZ"},
        {"ping"},
        {"firmware", "123"},
        {"discover", "--unlock-code", "7"},
    };
    for (const auto& args : cases) {
        // The port does not exist, so an exit code of 2 with a usage text shows each case was
        // rejected before any connection.
        const auto run = Cli("/nonexistent", args);
        EXPECT_EQ(run.ExitCode, 2) << args[0] << " " << args.back();
        EXPECT_NE(run.Errors.find("usage:"), std::string::npos);
    }
    // Asking for help exits 0 and prints the usage text on stdout instead of stderr.
    const auto help = test::RunProcess({BREVANTI_CLI_PATH, "read-memory", "-h"}, 10s);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Stdout.find("usage: brevanti-cli read-memory"), std::string::npos);
}

} // namespace
} // namespace brevanti

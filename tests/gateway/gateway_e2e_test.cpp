// The gateway code against brevanti-sim on real pseudo-terminals, through the core and through brevanti-cli.
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "support/child_process.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace brevanti;
using namespace brevanti::test;
using namespace std::chrono_literals;

namespace {

// Every line of the text goes through json::parse, so the CLI's output must hold exactly one
// complete JSON value per line, with no blank or plain-text lines.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// The gateway as the desktop application runs it, with shorter windows where the test does not measure them.
struct LiveGateway {
    TUiLoop loop;
    // The list that ListPorts hands to each search; tests rewrite it between steps to make ports
    // appear and vanish.
    std::vector<std::string> ports;
    std::unique_ptr<TEnOceanSerialInterface> gateway;
    std::unique_ptr<TGatewayConnectionController> controller;

    explicit LiveGateway(TGatewayTiming timing) {
        TGatewayOptions options;
        options.Timing = timing;
        // Capturing this means each search reads ports as it is at that moment, not as it was at
        // construction.
        options.ListPorts = [this] { return ports; }; // runs on the UI thread, like the test
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::make_unique<TSerialPort>(loop), options);
        controller = std::make_unique<TGatewayConnectionController>(*gateway);
        // Exceptions that escape loop callbacks reach the controller, which decides whether they
        // mean the gateway is lost, as in the desktop application.
        loop.SetUnhandledExceptionHandler([this](std::exception_ptr e) { controller->ProcessUnhandledException(e); });
    }
    // The controller holds a reference to *gateway, so it goes first; both are gone before loop is
    // destroyed.
    ~LiveGateway() {
        controller.reset();
        gateway.reset();
    }
    // Pumps the loop until the controller's connection state equals connected; returns the PumpFor
    // result, false when timeout passes first.
    bool WaitConnected(bool connected, std::chrono::milliseconds timeout) {
        return loop.PumpFor([&] { return controller->IsConnected() == connected; }, timeout);
    }
};

} // namespace

TEST(GatewayEndToEnd, ConnectFindsTheGatewayOnTheThirdPortAndSetsItsMode) {
    // Two silent ports plus the gateway port, passed to the CLI in that order, so the search must
    // work through both silent ports before it reaches the gateway.
    TSimProcess sim(json{{"silentPorts", 2}});
    auto start = std::chrono::steady_clock::now();
    auto result = RunProcess({BREVANTI_CLI_PATH, "connect", "--port", sim.GetSilentPorts()[0], "--port",
                              sim.GetSilentPorts()[1], "--port", sim.GetGatewayPort()},
                             20s);
    // Measured around the whole CLI process, start-up included.
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(JsonLines(result.Stdout), (std::vector<json>{{{"port", sim.GetGatewayPort()},
                                                            {"deviceName", "BREVANTI SIM GW 2.11.1.0"},
                                                            {"chipId", "0181A2B3"}}}));
    // One answer window per silent port, then the gateway answers at once.
    EXPECT_GE(elapsed, 2 * timing::kSearchAnswerWindow);
    // The 2 s margin above the two answer windows covers process start-up and the sim, but is too
    // short for a third window.
    EXPECT_LT(elapsed, 2 * timing::kSearchAnswerWindow + 2s);
    // The sim's log shows that traffic reached each silent port, so both were really tried.
    EXPECT_TRUE(sim.WaitForLog(IsRx("silent1", 3), 2s));
    EXPECT_TRUE(sim.WaitForLog(IsRx("silent2", 3), 2s));
    // After connecting, the CLI sets the gateway's mode; the sim records it as a "mode" event
    // whose value must be 0.
    auto mode = sim.WaitForLog(IsEvent("mode"), 2s);
    ASSERT_TRUE(mode);
    EXPECT_EQ((*mode)["mode"], 0);
}

TEST(GatewayEndToEnd, MonitorPrintsReceivedPacketsAsDecodeDoes) {
    // Five copies of one telegram, 100 ms apart from 300 ms on, each reported with rssi 71.
    TSimProcess sim(json{{"send", json::array({{{"atMs", 300},
                                                {"everyMs", 100},
                                                {"times", 5},
                                                {"telegram", "A5 00 00 6E 08 01 83 4C 11 00"},
                                                {"rssi", 71}}})}});
    // --count 3 ends the monitor after three telegrams, although the sim sends five.
    auto result = RunProcess({BREVANTI_CLI_PATH, "monitor", "--port", sim.GetGatewayPort(), "--count", "3"}, 20s);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    auto lines = JsonLines(result.Stdout);
    // Four lines: the mode answer plus the three counted telegrams.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["packetType"], 2); // the answer to the mode command: printed, but not one of the three
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["packetType"], 1);
        EXPECT_EQ(lines[i]["senderId"], "01834C11");
        EXPECT_EQ(lines[i]["rssi"], 71);
    }
}

TEST(GatewayEndToEnd, MonitorEndsWithAnErrorWhenTheGatewayHangsUp) {
    // The sim drops the line half a second after it starts.
    TSimProcess sim(json{{"faults", {{"hangUpAfterSeconds", 0.5}}}});
    auto start = std::chrono::steady_clock::now();
    // --seconds 20 would run far past the hang-up, so the exit must come from the loss of the
    // line, not from the deadline.
    auto result = RunProcess({BREVANTI_CLI_PATH, "monitor", "--port", sim.GetGatewayPort(), "--seconds", "20"}, 30s);
    EXPECT_EQ(result.ExitCode, 1);
    // Exact text: the progress line, the frame statistics and then the loss message; any change in
    // the CLI's wording fails this.
    EXPECT_EQ(result.Stderr, "searching " + sim.GetGatewayPort() +
                                 " ...\nmonitor: 0 frame(s) dropped by the line (0 failed the data checksum, 0 timed "
                                 "out)\nNo serial interface connected\n");
    // Under 5 s, against the 20 s asked for: the hang-up ends monitoring at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(GatewayEndToEnd, CommandsFailWithAMessageThatSaysWhy) {
    TSimProcess sim(json{{"silentPorts", 1}});
    // A port another program holds: a monitor of the gateway that runs while the others try it.
    TChildProcess holder({BREVANTI_CLI_PATH, "monitor", "--port", sim.GetGatewayPort(), "--seconds", "8"});
    // The first stdout line shows that the holder has opened and locked the port before any case
    // tries it.
    ASSERT_TRUE(holder.ReadStdoutLine(5s)); // connected: the answer to its mode command
    const std::string gateway = sim.GetGatewayPort(), silent = sim.GetSilentPorts()[0];
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stderrText; // exactly, after the progress lines ("searching ...")
    };
    // The connect case hits four different failures in list order: a missing path, a device that
    // is no serial line, a silent port and a locked port; each port gets its own indented line.
    const Case cases[] = {
        {{"connect", "--port", "/nonexistent/ttyUSB0", "--port", "/dev/null", "--port", silent, "--port", gateway},
         1,
         "No serial interface connected\n"
         "  /nonexistent/ttyUSB0: /nonexistent/ttyUSB0: No such file or directory\n"
         "  /dev/null: /dev/null is not a usable serial line: Inappropriate ioctl for device\n"
         "  " +
             silent +
             ": no answer to the read-version command within 1000 ms\n"
             "  " +
             gateway + ": " + gateway + ": in use by another program (it holds the port's lock)\n"},
        {{"monitor", "--port", "/nonexistent/ttyUSB0", "--seconds", "1"},
         1,
         "No serial interface connected\n  /nonexistent/ttyUSB0: /nonexistent/ttyUSB0: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // argv[0] is the CLI binary; the case's arguments follow it.
        std::vector<std::string> argv = {BREVANTI_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto result = RunProcess(argv, 20s);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        EXPECT_EQ(result.Stdout, "");
        std::string errors;
        std::istringstream lines(result.Stderr);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("searching ", 0) != 0)
                errors += line + "\n";
        EXPECT_EQ(errors, c.stderrText);
    }
}

// Usage errors exit 2 with the message on stderr and nothing on stdout; help and version exit 0
// with text on stdout and nothing on stderr.
TEST(GatewayEndToEnd, UsageFollowsOneConventionForEveryCommand) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* out; // the start of stdout
        const char* err; // the start of stderr
    };
    const Case cases[] = {
        {{"monitor", "--count", "0"},
         2,
         "",
         "monitor: --count needs a positive whole number\nusage: brevanti-cli monitor"},
        {{"connect", "--bogus"}, 2, "", "connect: unknown option: --bogus\nusage: brevanti-cli connect"},
        {{"ports", "extra"}, 2, "", "ports: unexpected argument: extra\nusage: brevanti-cli ports"},
        {{"decode", "--frobnicate"}, 2, "", "decode: unknown option: --frobnicate\nusage: brevanti-cli decode"},
        {{"project", "info"}, 2, "", "project info: wrong number of arguments\nusage: brevanti-cli project"},
        {{"library", "show"}, 2, "", "library show: wrong number of arguments\nusage: brevanti-cli library"},
        {{"frobnicate"}, 2, "", "unknown command: frobnicate"},
        {{}, 2, "", "usage: brevanti-cli COMMAND"},
        {{"--help"}, 0, "usage: brevanti-cli COMMAND", ""},
        {{"-h"}, 0, "usage: brevanti-cli COMMAND", ""},
        {{"--version"}, 0, "brevanti-cli ", ""},
        {{"ports", "-h"}, 0, "usage: brevanti-cli ports", ""},
        {{"connect", "--help"}, 0, "usage: brevanti-cli connect", ""},
        {{"monitor", "-h"}, 0, "usage: brevanti-cli monitor", ""},
        {{"decode", "--help"}, 0, "usage: brevanti-cli decode", ""},
        {{"project", "check", "--help"}, 0, "usage: brevanti-cli project", ""},
        {{"library", "-h"}, 0, "usage: brevanti-cli library", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {BREVANTI_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The trace label is the first argument plus the second when there is one, or "(none)" for
        // no arguments.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto result = RunProcess(argv, 20s);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        // rfind(prefix, 0) == 0 checks the start; an empty prefix always passes, which is why the
        // two checks below demand a wholly empty stream in that case.
        EXPECT_EQ(result.Stdout.rfind(c.out, 0), 0u) << result.Stdout;
        EXPECT_EQ(result.Stderr.rfind(c.err, 0), 0u) << result.Stderr;
        if (*c.out == 0) {
            EXPECT_EQ(result.Stdout, "");
        }
        if (*c.err == 0) {
            EXPECT_EQ(result.Stderr, "");
        }
    }
}

TEST(GatewayEndToEnd, AHungUpGatewayIsLostAndFoundAgainWhenItReturns) {
    // Short windows, so that the loss and the re-search both fit within the waits below.
    TGatewayTiming timing;
    timing.SearchAnswerWindow = 300ms;
    timing.ReSearchInterval = 200ms;
    LiveGateway live(timing);
    std::string lostStatus;
    {
        TSimProcess first(json{{"faults", {{"hangUpAfterSeconds", 1.0}}}});
        live.ports = {first.GetGatewayPort()};
        live.controller->Start();
        ASSERT_TRUE(live.WaitConnected(true, 5s));
        EXPECT_EQ(live.controller->GetStatusText(), "Serial interface active on " + first.GetGatewayPort());
        // The sim hangs up after 1 s, so the connection is seen first and then lost.
        ASSERT_TRUE(live.WaitConnected(false, 5s));
        lostStatus = live.controller->GetStatusText();
        // The loss clears the interface's connection name.
        EXPECT_EQ(live.gateway->GetConnectionName(), "");
        EXPECT_TRUE(first.WaitForExit(5s));
    }
    EXPECT_EQ(lostStatus, "No serial interface connected");
    // The check keeps searching the vanished port until a gateway appears on a new one.
    TSimProcess second;
    // Only the list changes; the controller's own periodic check finds the new port without
    // another Start.
    live.ports = {second.GetGatewayPort()};
    ASSERT_TRUE(live.WaitConnected(true, 5s));
    EXPECT_EQ(live.gateway->GetConnectionName(), second.GetGatewayPort());
    // The reconnect sends the mode command again.
    EXPECT_TRUE(second.WaitForLog(IsEvent("mode"), 2s));
}

TEST(GatewayEndToEnd, ChunkedAndNoisyDeliveryStillYieldsEveryFrame) {
    struct Case {
        const char* name;
        json faults;
    };
    const Case cases[] = {
        {"byte by byte", {{"chunking", "bytes"}, {"chunkGapMs", 1}}},
        {"random chunks with noise", {{"chunking", "random"}, {"maxChunk", 6}, {"noiseBytes", 11}, {"seed", 7}}},
    };
    constexpr int kTelegrams = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json send = json::array();
        for (int i = 0; i < kTelegrams; ++i) {
            char telegram[64];
            // Only the fourth byte varies, from 0x00 to 0x13, so packets can be told apart and
            // their order checked against the list 0..19.
            std::snprintf(telegram, sizeof telegram, "A5 00 00 %02X 08 01 83 4C 11 00", i);
            // Spaced 30 ms apart from 600 ms on: 600, 630, … 1170 ms.
            send.push_back({{"atMs", 600 + 30 * i}, {"telegram", telegram}});
        }
        TSimProcess sim(json{{"faults", c.faults}, {"send", send}});
        TGatewayTiming timing;
        timing.SearchAnswerWindow = 500ms;
        LiveGateway live(timing);
        live.ports = {sim.GetGatewayPort()};
        std::vector<int> seen;
        live.gateway->OnPacketReceived = [&](const TPacketESP3& packet) {
            // Counts only valid radio packets, so noise bytes that do not form a good frame add
            // nothing to seen.
            if (packet.GetPacketType() == TPacketTypeESP3::ptRadioERP1 && packet.GetValid())
                seen.push_back(packet.GetBytes(9));
        };
        live.controller->Start();
        ASSERT_TRUE(live.WaitConnected(true, 5s));
        // Waits for twenty packets; the equality below then rules out losses, duplicates and
        // reordering.
        EXPECT_TRUE(live.loop.PumpFor([&] { return seen.size() >= kTelegrams; }, 10s));
        std::vector<int> expected(kTelegrams);
        for (int i = 0; i < kTelegrams; ++i)
            expected[static_cast<size_t>(i)] = i;
        EXPECT_EQ(seen, expected);
    }
}

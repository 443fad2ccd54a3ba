/*
 * Tests of the gateway search and of the connection controller over a fake serial port whose named
 * devices each behave differently. The devices are silent ones, a gateway, a gateway that answers
 * after the window, one that cannot open, one whose writes fail, and one that answers everything
 * with a plain OK. The Search fixture uses a 150 ms answer window and a ports list that the tests
 * rewrite before each AutoConnect. RunSearch pumps the UI loop until OnConnection fires and counts
 * the search as a success only if a device name was set. The Controller fixture adds a
 * TGatewayConnectionController, counts finished searches through OnSearchFinished and reads back
 * each device's writes to check which commands went where.
 */
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/ui_loop.h"
#include "radio/enocean_errors.h"
#include "support/esp3_frames.h"
#include "support/fake_serial_port.h"

#include <gtest/gtest.h>

using namespace brevanti;
using namespace brevanti::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kWindow = 150ms;
const TDynamicByteArray kAnswer = ReadVersionAnswer("GW TEST", {2, 11, 1, 0}, 0x0181A2B3);
const TDynamicByteArray kOk = Esp3Frame(TPacketTypeESP3::ptResponse, {0});

// A gateway: answers read-version with its identity and everything else with RET_OK, after `delay`.
TFakeSerialPort::TDevice Gateway(std::chrono::milliseconds delay = 10ms, bool lateSurvivesClose = false) {
    TFakeSerialPort::TDevice device;
    device.LateRepliesSurviveClose = lateSurvivesClose;
    device.Responder = [delay](const TDynamicByteArray& written) {
        // Only an exact match with the read-version command bytes gets the identity answer.
        bool readVersion = written == ReadVersionCommand();
        return std::vector<TFakeSerialPort::TReply>{{delay, readVersion ? kAnswer : kOk}};
    };
    return device;
}

// Answers every command with RET_OK only: a device that speaks ESP3 but is no gateway of ours.
TFakeSerialPort::TDevice OtherDevice() {
    TFakeSerialPort::TDevice device;
    device.Responder = [](const TDynamicByteArray&) { return std::vector<TFakeSerialPort::TReply>{{5ms, kOk}}; };
    return device;
}

struct Search : ::testing::Test {
    TUiLoop loop;
    TFakeSerialPort* port = nullptr;
    std::vector<std::string> ports;
    std::unique_ptr<TEnOceanSerialInterface> gateway;
    int connections = 0;

    void SetUp() override {
        auto fake = std::make_unique<TFakeSerialPort>(loop);
        port = fake.get();
        port->AddDevice("silent1", {});
        port->AddDevice("silent2", {});
        port->AddDevice("gw", Gateway());
        // Answers after 210 ms, past the 150 ms window, so its own search times out, while its
        // reply survives the close.
        port->AddDevice("late", Gateway(kWindow + 60ms, true));
        port->AddDevice("no-open", {.OpenFails = true});
        port->AddDevice("bad-write", {.WriteFails = true});
        port->AddDevice("other", OtherDevice());
        TGatewayOptions options;
        options.Timing.SearchAnswerWindow = kWindow;
        options.Timing.ReSearchInterval = 50ms;
        options.ListPorts = [this] { return ports; };
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::move(fake), options);
        // OnConnection fires when a search ends, whether it found a gateway or not; RunSearch
        // waits on it in both cases.
        gateway->OnConnection = [this](TEnOceanSerialInterface&) { ++connections; };
    }

    bool RunSearch() {
        int before = connections;
        gateway->AutoConnect();
        EXPECT_TRUE(loop.PumpFor([&] { return connections > before; }, 5s));
        // A search counts as a success only if a device name was set.
        return !gateway->GetConnectionDeviceName().empty();
    }
};

} // namespace

TEST_F(Search, FindsTheFirstPortThatAnswersTheReadVersionCommand) {
    struct Case {
        std::vector<std::string> ports;
        std::string expectedPort; // empty: no gateway
    };
    const Case cases[] = {
        {{"silent1", "silent2", "gw"}, "gw"},
        {{"no-open", "bad-write", "gw", "silent1"}, "gw"},
        {{"other"}, ""}, // a response that is not a read-version answer does not count
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports.empty() ? "no ports" : c.ports.front());
        // The ports list changes between cases, but the fake's write log keeps growing and is
        // checked after the loop.
        ports = c.ports;
        EXPECT_EQ(RunSearch(), !c.expectedPort.empty());
        if (!c.expectedPort.empty()) {
            EXPECT_EQ(gateway->GetConnectionName(), c.expectedPort);
            EXPECT_TRUE(gateway->GetComPort().IsOpen());
            EXPECT_EQ(gateway->GetComPort().GetSerialDeviceName(), c.expectedPort);
        }
    }
    // Every port up to the gateway was tried with the command, in list order, and the gateway's answer was taken.
    auto writes = port->Writes();
    std::vector<std::string> tried;
    for (auto& w : writes)
        if (w.Bytes == ReadVersionCommand())
            tried.push_back(w.Device);
    // silent1, silent2 and gw come from the first case; gw again from the second, where the other
    // ports never got a write on record; other from the third; the empty case adds nothing.
    EXPECT_EQ(tried, (std::vector<std::string>{"silent1", "silent2", "gw", "gw", "other"}));
    // The last case had no ports, so nothing is connected.
    EXPECT_EQ(gateway->GetConnectionName(), "");
    // The response of "other" is left in the queue for whoever waits for it.
    EXPECT_EQ(gateway->GetUnProcessedPacketCount(), 1);
}

TEST_F(Search, TakesTheIdentityFromTheAnswer) {
    ports = {"gw"};
    ASSERT_TRUE(RunSearch());
    TGatewayIdentity id = gateway->GetConnectionIdentity();
    EXPECT_EQ(id.Port, "gw");
    EXPECT_EQ(id.DeviceName, "GW TEST 2.11.1.0");
    EXPECT_EQ(id.DeviceId, "0181A2B3");
    EXPECT_EQ(id.ApiVersion, "2.6.3.0");
    EXPECT_EQ(gateway->GetRadioId(), Uint32ToRadioId(0x0181A2B3));
    EXPECT_EQ(gateway->GetUnProcessedPacketCount(), 0); // the answer is consumed
}

// Only an answer to this port's command counts: neither one already waiting in the inbound queue nor the late
// answer of the port tried before.
TEST_F(Search, AnAnswerThatDoesNotFollowThisPortsCommandIsNotCredited) {
    struct Case {
        const char* name;
        bool staleAnswerQueued;
        std::vector<std::string> ports;
    };
    const Case cases[] = {
        {"answer already queued", true, {"silent1"}},
        {"late answer of the previous port", false, {"late", "silent1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.staleAnswerQueued) {
            // Queued before the search starts, so it precedes this port's command and must be
            // ignored.
            auto stale = std::make_unique<TPacketResponse>();
            stale->LoadFromBytes(kAnswer);
            gateway->GetPacketQueue().Lock().Add(std::move(stale));
        }
        ports = c.ports;
        // "late" times out, and its answer then arrives during silent1's window, which must not
        // count it either.
        EXPECT_FALSE(RunSearch());
        EXPECT_EQ(gateway->GetConnectionIdentity().DeviceId, "");
    }
}

TEST_F(Search, TheNextSearchCanStartFromTheCompletionOfTheLastOne) {
    ports = {"gw"};
    gateway->OnConnection = [this](TEnOceanSerialInterface& sender) {
        // AutoConnect called from inside the completion handler must start a fresh search.
        if (++connections == 1)
            sender.AutoConnect();
    };
    gateway->AutoConnect();
    EXPECT_TRUE(loop.PumpFor([&] { return connections == 2; }, 5s));
    // Each of the two searches opened gw once.
    EXPECT_EQ(port->OpenCount("gw"), 2);
}

namespace {

struct Controller : Search {
    std::unique_ptr<TGatewayConnectionController> controller;
    int finished = 0;

    void SetUp() override {
        Search::SetUp();
        controller = std::make_unique<TGatewayConnectionController>(*gateway);
        controller->OnSearchFinished = [this] { ++finished; };
    }

    void WaitForSearches(int count) {
        EXPECT_TRUE(loop.PumpFor([&] { return finished >= count; }, 5s));
    }

    std::vector<TDynamicByteArray> WritesTo(const std::string& device) {
        std::vector<TDynamicByteArray> bytes;
        for (auto& w : port->WritesTo(device))
            bytes.push_back(w.Bytes);
        return bytes;
    }
};

} // namespace

TEST_F(Controller, ShowsTheOutcomeOfEverySearchAndSetsTheModeEitherWay) {
    // Before any search: no status text and the lamp off.
    EXPECT_EQ(controller->GetStatusText(), "");
    EXPECT_EQ(controller->GetLamp(), TGatewayLamp::glOff);

    ports = {"silent1"};
    gateway->AutoConnect();
    WaitForSearches(1);
    EXPECT_FALSE(controller->IsConnected());
    EXPECT_EQ(controller->GetStatusText(), "No serial interface connected");
    EXPECT_EQ(controller->GetLamp(), TGatewayLamp::glOff);
    // The last port tried stays open and gets the mode command too.
    EXPECT_EQ(WritesTo("silent1"), (std::vector<TDynamicByteArray>{ReadVersionCommand(), SetModeCommand(0)}));

    ports = {"silent1", "silent2", "gw"};
    gateway->AutoConnect();
    WaitForSearches(2);
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_EQ(controller->GetStatusText(), "Serial interface active on gw");
    EXPECT_EQ(controller->GetLamp(), TGatewayLamp::glOn);
    EXPECT_EQ(WritesTo("gw"), (std::vector<TDynamicByteArray>{ReadVersionCommand(), SetModeCommand(0)}));

    // No port at all and the port closed: the mode command has nowhere to go, which is no error of its own.
    gateway->GetComPort().CloseAndDisconnect();
    ports = {};
    // No port is open and none is listed; the mode command is skipped without throwing.
    EXPECT_NO_THROW({
        gateway->AutoConnect();
        WaitForSearches(3);
    });
    EXPECT_EQ(controller->GetStatusText(), "No serial interface connected");
}

TEST_F(Controller, SerialErrorsAndAccessDeniedMarkTheGatewayLostOtherErrorsDoNot) {
    struct Case {
        std::exception_ptr error;
        bool lost;
    };
    // Access denied is recognised only as "Access is denied" in any letter case; a trailing period
    // is enough to miss. Non-standard exceptions such as the int do not count as a loss.
    const Case cases[] = {
        {std::make_exception_ptr(EComError(TComErrorKind::cekIo, "anything")), true},
        {std::make_exception_ptr(std::runtime_error("Access is denied")), true},
        {std::make_exception_ptr(std::runtime_error("ACCESS IS DENIED")), true},
        {std::make_exception_ptr(std::runtime_error("access is denied.")), false},
        {std::make_exception_ptr(EInvalidEnOceanData("Invalid telegram length")), false},
        {std::make_exception_ptr(42), false},
    };
    ports = {"gw"};
    int searches = 0;
    for (const auto& c : cases) {
        // A new search runs only after a case has lost the gateway.
        if (!controller->IsConnected()) {
            gateway->AutoConnect();
            WaitForSearches(++searches);
        }
        ASSERT_TRUE(controller->IsConnected());
        EXPECT_EQ(controller->ProcessUnhandledException(c.error), c.lost);
        EXPECT_EQ(controller->IsConnected(), !c.lost);
        if (c.lost) {
            EXPECT_EQ(controller->GetStatusText(), "No serial interface connected");
            EXPECT_EQ(gateway->GetConnectionName(), "");
            EXPECT_EQ(gateway->GetConnectionDeviceName(), "");
        }
    }
}

TEST_F(Controller, AHangUpLosesTheGatewayAndTheCheckFindsItAgain) {
    ports = {"gw"};
    controller->Start();
    WaitForSearches(1);
    ASSERT_TRUE(controller->IsConnected());
    // The fake drops the line as a disconnected device would.
    port->HangUp();
    EXPECT_TRUE(loop.PumpFor([&] { return !controller->IsConnected(); }, 2s));
    EXPECT_EQ(controller->GetLamp(), TGatewayLamp::glOff);
    // The controller's periodic check, every 50 ms here, searches again and reopens gw.
    EXPECT_TRUE(loop.PumpFor([&] { return controller->IsConnected(); }, 5s));
    EXPECT_EQ(port->OpenCount("gw"), 2);
    // Connected: the check searches no more.
    int searches = finished;
    // Pumps for 200 ms, four check intervals, with no exit condition.
    loop.PumpFor([] { return false; }, 200ms);
    EXPECT_EQ(finished, searches);
}

TEST_F(Controller, ATickWhileASearchRunsStartsNoSecondSearch) {
    // The search takes three answer windows; the check ticks every 50 ms meanwhile.
    ports = {"silent1", "silent2", "gw"};
    controller->Start();
    WaitForSearches(1);
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_EQ(finished, 1);
    // silent1 got the read-version command only once, so no tick started a second search while the
    // first one was running.
    EXPECT_EQ(port->WritesTo("silent1").size(), 1u);
}

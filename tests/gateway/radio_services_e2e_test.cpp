// The radio services over a real pty against brevanti-sim: the requests the controllers see, in order and size,
// and the runs' lifetime and bounds.
#include "gateway/device_discovery.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/mem_table.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// Same ID as the controller that Scenario writes into every simulator run.
const TEnOceanRadioId kController = Uint32ToRadioId(0x05A0B0C0);

// Builds an interface over a real serial port. ListPorts returns only the simulator's port, so
// AutoConnect can only pick that one. It waits up to 10 s for the connection controller to report
// a connection.
struct LiveGateway {
    TUiLoop loop;
    std::unique_ptr<TEnOceanSerialInterface> gateway;
    std::unique_ptr<TGatewayConnectionController> controller;

    explicit LiveGateway(const std::string& port, TGatewayTiming timing = {}) {
        TGatewayOptions options;
        options.Timing = timing;
        // The port name is captured by value because the lambda outlives the constructor's
        // argument.
        options.ListPorts = [port] { return std::vector<std::string>{port}; };
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::make_unique<TSerialPort>(loop), options);
        controller = std::make_unique<TGatewayConnectionController>(*gateway);
        gateway->AutoConnect();
        // EXPECT rather than ASSERT, because a fatal assertion cannot stop a test from inside a
        // constructor.
        EXPECT_TRUE(loop.PumpFor([&] { return controller->IsConnected(); }, 10s));
    }
    ~LiveGateway() {
        // The controller is destroyed first because it was built on a reference to the gateway.
        controller.reset();
        gateway.reset();
    }
};

// Adds the fixed id and code to the given controller object, keeping any other fields such as
// faults or rssi, and starts with an empty send list.
json Scenario(json controller) {
    controller["id"] = "05A0B0C0";
    controller["code"] = "00000007";
    return {{"send", json::array()}, {"controllers", {controller}}};
}

// The controller's log events of one kind, in order, as (address, count) or as the event itself.
std::vector<json> Events(test::TSimProcess& sim, const std::string& event) {
    std::vector<json> found;
    for (const auto& line : sim.GetLog()) {
        // value with a default treats log lines that have no event field as non-matching instead
        // of throwing.
        if (line.value("event", "") == event)
            found.push_back(line);
    }
    return found;
}

// Every event passed in must have a string address and an integer count.
std::vector<std::pair<std::string, int>> Regions(const std::vector<json>& events) {
    std::vector<std::pair<std::string, int>> regions;
    for (const auto& event : events)
        regions.emplace_back(event["address"], event["count"]);
    return regions;
}

// The region is set before SetBytes because SetBytes throws outside the region. An empty image
// skips SetBytes. The interface is attached last.
void PrepareTable(TEnOceanMemTable& table, LiveGateway& live, uint16_t start, const TDynamicByteArray& bytes) {
    table.SetRadioId(kController);
    table.SetUnlockCode(kDefaultControllerUnlockCode);
    table.SetStartAddress(start);
    table.SetCount(static_cast<int>(bytes.size()));
    if (!bytes.empty())
        table.SetBytes(start, bytes);
    table.SetEnOceanSerialInterface(live.gateway.get());
}

TEST(RadioServicesEndToEnd, ReadsAndWritesReachTheControllerBlockByBlock) {
    test::TSimProcess sim(Scenario(json::object()));
    LiveGateway live(sim.GetGatewayPort());

    TEnOceanMemTable read;
    // 240 bytes at 0x4000 with 128-byte reads are expected to arrive as blocks of 128 and 112.
    PrepareTable(read, live, 0x4000, TDynamicByteArray(240, 0));
    bool done = false;
    read.OnAfterLoadFromSource = [&done](TEnOceanMemTable&) { done = true; };
    read.LoadFromDevice();
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 20s));
    EXPECT_TRUE(read.LastReadSuccessful());
    EXPECT_EQ(Regions(Events(sim, "read")), (std::vector<std::pair<std::string, int>>{{"4000", 128}, {"4080", 112}}));

    TEnOceanMemTable write;
    PrepareTable(write, live, 0x0100, {1, 2, 3, 4, 5});
    // With at most 4 bytes per write, the 5 bytes go as 0x0100/4 and then 0x0104/1.
    write.SetMaxWriteByteCount(4);
    done = false;
    write.OnAfterSaveToSource = [&done](TEnOceanMemTable&) { done = true; };
    write.SaveToDevice(true);
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 20s));
    EXPECT_TRUE(write.LastWriteSuccessful());
    // With the legacy delay a single 00 goes first, then the blocks overwrite it.
    EXPECT_EQ(Regions(Events(sim, "write")),
              (std::vector<std::pair<std::string, int>>{{"0100", 1}, {"0100", 4}, {"0104", 1}}));
    // Every run unlocked first and locked at the end (the write's lock is the last thing it sends).
    live.loop.PumpFor([] { return false; }, 300ms);
    // Two runs took place, the read and the write, and each unlocked and locked once.
    EXPECT_EQ(Events(sim, "unlocked").size(), 2u);
    EXPECT_EQ(Events(sim, "locked").size(), 2u);
}

TEST(RadioServicesEndToEnd, LegacyLinkTableWritesTheMarkerThenSevenOrEightBytesPerEntry) {
    test::TSimProcess sim(Scenario(json::object()));
    LiveGateway live(sim.GetGatewayPort());
    // Twenty 12-byte entries filled with 0x11. The bytes at offsets 4 and 5 of each entry
    // alternate between F6-02 and A5-38.
    TDynamicByteArray table(240, 0x11);
    for (int entry = 0; entry < 20; ++entry) {
        table[size_t(entry * 12 + 4)] = entry % 2 == 0 ? 0xF6 : 0xA5;
        table[size_t(entry * 12 + 5)] = entry % 2 == 0 ? 0x02 : 0x38;
    }
    TEnOceanMemTable legacy;
    PrepareTable(legacy, live, 0x2000, table);
    bool done = false;
    legacy.OnAfterSaveToSource = [&done](TEnOceanMemTable&) { done = true; };
    TGatewayTiming quick;
    // Shortened delays let the 21 writes finish within the 60 s pump.
    quick.LegacyControllerDelay = 100ms;
    quick.FlashWritePause = 20ms;
    legacy.SetTiming(quick);
    legacy.SaveAsLegacyControllerWithSubprocessorLinkTable();
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 60s));
    EXPECT_TRUE(legacy.LastWriteSuccessful());
    // First comes a one-byte write at the table's start, then one write per entry at a 12-byte
    // stride. For example, entry 1 goes to 0x200C with 7 bytes and entry 2 to 0x2018 with 8.
    std::vector<std::pair<std::string, int>> expected{{"2000", 1}};
    for (int entry = 0; entry < 20; ++entry) {
        char address[8];
        // Four upper-case hex digits, the same format as the addresses in the simulator's log.
        std::snprintf(address, sizeof address, "%04X", 0x2000 + entry * 12);
        expected.emplace_back(address, entry % 2 == 0 ? 8 : 7);
    }
    EXPECT_EQ(Regions(Events(sim, "write")), expected);

    // An image that is not a legacy table sends nothing and fails.
    const auto before = sim.GetLog().size();
    TEnOceanMemTable wrong;
    // 200 zero bytes, which this writer does not accept as a legacy link table.
    PrepareTable(wrong, live, 0x2000, TDynamicByteArray(200, 0));
    done = false;
    wrong.OnAfterSaveToSource = [&done](TEnOceanMemTable&) { done = true; };
    wrong.SaveAsLegacyControllerWithSubprocessorLinkTable();
    // No pumping has happened yet, so the failure callback ran inside the Save call itself.
    EXPECT_TRUE(done);
    EXPECT_FALSE(wrong.LastWriteSuccessful());
    live.loop.PumpFor([] { return false; }, 300ms);
    // After the pump, the log has not grown: nothing was sent.
    EXPECT_EQ(sim.GetLog().size(), before);
}

TEST(RadioServicesEndToEnd, AMissingBlockIsAskedOnceMoreAndTheReadStopsThere) {
    // The simulator never answers reads at 0x4080, which is the second block.
    test::TSimProcess sim(Scenario({{"faults", {{"unansweredRanges", {{{"from", "4080"}, {"to", "4080"}}}}}}}));
    TGatewayTiming quick;
    // A short answer window keeps the retry and the failure quick.
    quick.FlashReadAnswerWindow = 300ms;
    LiveGateway live(sim.GetGatewayPort(), quick);
    TEnOceanMemTable table;
    // Prefilled with 0x55, so the zero image checked below shows that the failed read cleared it.
    PrepareTable(table, live, 0x4000, TDynamicByteArray(400, 0x55));
    bool done = false;
    table.OnAfterLoadFromSource = [&done](TEnOceanMemTable&) { done = true; };
    table.LoadFromDevice();
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 20s));
    EXPECT_FALSE(table.LastReadSuccessful());
    ASSERT_TRUE(table.GetLastReadResult().FailedBlock);
    EXPECT_EQ(table.GetLastReadResult().FailedBlock->Address, 0x4080);
    // A failed read leaves no device bytes in the image.
    EXPECT_EQ(table.GetImage(), TDynamicByteArray(400, 0));
    std::vector<std::string> asked;
    for (const auto& event : Events(sim, "ignored")) {
        if (event.value("reason", "") == "unanswered range")
            asked.push_back(event["address"]);
    }
    // The missing block was asked for twice: the first request and one retry.
    EXPECT_EQ(asked, (std::vector<std::string>{"4080", "4080"}));
    EXPECT_EQ(Events(sim, "read").size(), 1u); // block 1 only: nothing after the missing block
    // The failed read still ends with a lock.
    EXPECT_EQ(Events(sim, "locked").size(), 1u);
}

TEST(RadioServicesEndToEnd, DestroyingATableMidRunStopsItWithoutACallback) {
    // The simulator never answers, so the read could only end through its time-outs. The table is
    // destroyed after 500 ms.
    test::TSimProcess sim(Scenario({{"faults", {{"mute", true}}}}));
    LiveGateway live(sim.GetGatewayPort());
    bool called = false;
    const auto start = std::chrono::steady_clock::now();
    {
        TEnOceanMemTable table;
        PrepareTable(table, live, 0x4000, TDynamicByteArray(400, 0));
        table.OnAfterLoadFromSource = [&called](TEnOceanMemTable&) { called = true; };
        table.LoadFromDevice();
        live.loop.PumpFor([] { return false; }, 500ms);
    }
    // The time includes the 500 ms pump, so destroying the table cannot have waited out the run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Extra pumping shows that no callback fires late.
    live.loop.PumpFor([] { return false; }, 300ms);
    EXPECT_FALSE(called);
}

TEST(RadioServicesEndToEnd, ForeignAnswersNeitherCountNorHoldDiscoveryOpen) {
    // Another tool's controller answers its own gateway every 300 ms; a controller of ours answers us once.
    json scenario = Scenario(json::object());
    // Two sources on air. The first answers a different destination every 300 ms. The second uses
    // ID 0181A2B3 as both sender and destination every 700 ms.
    scenario["air"] = {{{"kind", "sysExChain"},
                        {"id", "05A0B0D1"},
                        {"function", "704"},
                        {"payloadLength", 4},
                        {"destination", "01020304"},
                        {"everyMs", 300}},
                       {{"kind", "sysExChain"},
                        {"id", "0181A2B3"},
                        {"function", "604"},
                        {"payloadLength", 4},
                        {"destination", "0181A2B3"},
                        {"everyMs", 700}}};
    test::TSimProcess sim(scenario);
    TGatewayTiming quick;
    // The maximum run is 4 s, but the limit checked below is 3.5 s. The run must therefore end by
    // inactivity, so the foreign answers every 300 ms did not keep it open.
    quick.DiscoveryMaxRun = 4000ms;
    LiveGateway live(sim.GetGatewayPort(), quick);
    TEnOceanDeviceIdRequester requester;
    requester.SetUnlockCode(kDefaultControllerUnlockCode);
    requester.SetEnOceanSerialInterface(live.gateway.get());
    bool done = false;
    requester.OnAfterRequestIdsComplete = [&done](TEnOceanDeviceIdRequester&) { done = true; };
    const auto start = std::chrono::steady_clock::now();
    requester.RequestIds();
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 10s));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(requester.LastRunSuccessful());
    // Our gateway's own ID answering itself is no device, and the neighbour's answers went to another gateway.
    ASSERT_EQ(requester.GetDiscoveredIdCount(), 1);
    EXPECT_EQ(requester.GetDiscoveredRadioIds(0), kController);
    EXPECT_LT(took, 3500ms);
}

TEST(RadioServicesEndToEnd, EndlessAnswersEndDiscoveryAtItsMaximumRun) {
    json scenario = Scenario(json::object());
    // One answer every 400 ms, addressed to 0181A2B3, so the run never falls quiet and can only
    // end at DiscoveryMaxRun.
    scenario["air"] = {{{"kind", "sysExChain"},
                        {"id", "05A0B0D1"},
                        {"function", "704"},
                        {"payloadLength", 4},
                        {"destination", "0181A2B3"},
                        {"everyMs", 400}}};
    test::TSimProcess sim(scenario);
    TGatewayTiming quick;
    quick.DiscoveryMaxRun = 3000ms;
    LiveGateway live(sim.GetGatewayPort(), quick);
    TEnOceanDeviceIdRequester requester;
    requester.SetUnlockCode(kDefaultControllerUnlockCode);
    requester.SetEnOceanSerialInterface(live.gateway.get());
    bool done = false;
    requester.OnAfterRequestIdsComplete = [&done](TEnOceanDeviceIdRequester&) { done = true; };
    const auto start = std::chrono::steady_clock::now();
    requester.RequestIds();
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 10s));
    const auto took = std::chrono::steady_clock::now() - start;
    // The run ends between the 3 s maximum and one further second.
    EXPECT_GE(took, 3000ms);
    EXPECT_LT(took, 4000ms);
    // IndexOfRadioId returns a non-negative index for an ID it recorded. Both the endless sender
    // and our controller are expected to be there.
    EXPECT_GE(requester.IndexOfRadioId(Uint32ToRadioId(0x05A0B0D1)), 0);
    EXPECT_GE(requester.IndexOfRadioId(kController), 0);
}

TEST(RadioServicesEndToEnd, APingRunEndsWhenEveryListedIdHasAnswered) {
    // Each simulated controller reports its own RSSI, and the second one also reports an EEP.
    json scenario = Scenario({{"rssi", 40}});
    scenario["controllers"].push_back({{"id", "05A0B0C1"}, {"rssi", 70}, {"eep", "A5-38-08"}});
    test::TSimProcess sim(scenario);
    LiveGateway live(sim.GetGatewayPort());
    TEnOceanDevicePinger pinger;
    pinger.SetEnOceanSerialInterface(live.gateway.get());
    const auto other = Uint32ToRadioId(0x05A0B0C1);
    // Resets the pinger, fills the ping list under its lock, runs the pinger and returns how long
    // the run took. Because EXPECT is used inside, a time-out is recorded without aborting the
    // test.
    const auto ping = [&](std::vector<TEnOceanRadioId> ids) {
        pinger.Clear();
        for (const auto& id : ids)
            pinger.PingList.Lock()->Add(id);
        bool done = false;
        pinger.OnAfterDevicePingingCompleted = [&done](TEnOceanDevicePinger&) { done = true; };
        const auto start = std::chrono::steady_clock::now();
        pinger.PingDevices();
        EXPECT_TRUE(live.loop.PumpFor([&] { return done; }, 10s));
        return std::chrono::steady_clock::now() - start;
    };
    // Both answer: no inactivity wait at the end.
    EXPECT_LT(ping({kController, other}), 800ms);
    EXPECT_EQ(pinger.LastPingRSSI(kController), 40);
    EXPECT_EQ(pinger.LastPingRSSI(other), 70);
    EXPECT_EQ(pinger.LastPingEEP(other).AsString(), "A5-38-08");
    // One that does not answer keeps the run open for the inactivity time-out after the last answer.
    const auto silent = Uint32ToRadioId(0x05A0B0CF);
    // At least 1000 ms, the inactivity wait after kController's answer.
    EXPECT_GE(ping({silent, kController}), 1000ms);
    EXPECT_FALSE(pinger.LastPingAnswered(silent));
    // An ID that never answered reports the EEP 00-00-00.
    EXPECT_EQ(pinger.LastPingEEP(silent).AsString(), "00-00-00");
    EXPECT_TRUE(pinger.LastPingAnswered(kController));
}

TEST(RadioServicesEndToEnd, ALostGatewayEndsAWriteAtOnceAsAFailure) {
    json scenario = Scenario(json::object());
    // The simulator hangs up after 1.5 s, well before a 400-byte write could finish.
    scenario["faults"] = {{"hangUpAfterSeconds", 1.5}};
    test::TSimProcess sim(scenario);
    LiveGateway live(sim.GetGatewayPort());
    TEnOceanMemTable table;
    PrepareTable(table, live, 0x4000, TDynamicByteArray(400, 0x42));
    bool done = false;
    table.OnAfterSaveToSource = [&done](TEnOceanMemTable&) { done = true; };
    const auto start = std::chrono::steady_clock::now();
    table.SaveToDevice(false);
    ASSERT_TRUE(live.loop.PumpFor([&] { return done; }, 20s));
    // The whole write takes over 6 s; it ends at the first request after the gateway went away.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
    EXPECT_FALSE(table.LastWriteSuccessful());
    // The failure is reported as msSerialError, not as a missing answer.
    EXPECT_EQ(table.GetLastWriteResult().Status, TMemRunStatus::msSerialError);
}

} // namespace
} // namespace brevanti

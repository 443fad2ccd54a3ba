// Radio messaging against brevanti-sim: simulated controllers answer remote management, simulated transmitters fill
// the air, and the line cuts every frame into small reads.
#include "gateway/dispatch_fixture.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/radio_messaging.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;
using testing::TCountingClient;

// Matches the "id" of the simulated controller in the first scenario. The client filter and every
// addressed remote-management call use it.
const TEnOceanRadioId kController = Uint32ToRadioId(0x05A0B0C0);

// A real serial interface and connection controller on the simulator's port. The constructor pumps
// the UI loop for up to 10 s until the controller reports connected.
struct LiveGateway {
    TUiLoop loop;
    std::unique_ptr<TEnOceanSerialInterface> gateway;
    std::unique_ptr<TGatewayConnectionController> controller;

    explicit LiveGateway(const std::string& port) {
        TGatewayOptions options;
        // Listing only the simulator's port leaves AutoConnect no other port to choose.
        options.ListPorts = [port] { return std::vector<std::string>{port}; };
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::make_unique<TSerialPort>(loop), options);
        controller = std::make_unique<TGatewayConnectionController>(*gateway);
        gateway->AutoConnect();
        EXPECT_TRUE(loop.PumpFor([&] { return controller->IsConnected(); }, 10s));
    }
    // Releases the controller, which was built on *gateway, before the gateway itself, and both
    // before the loop member is destroyed.
    ~LiveGateway() {
        controller.reset();
        gateway.reset();
    }
    // Messages of the client that satisfy the predicate, waited for on the UI loop.
    std::vector<std::unique_ptr<TEnOceanMessage>> WaitFor(TCountingClient& client, size_t count,
                                                          const std::function<bool(const TEnOceanMessage&)>& wanted,
                                                          std::chrono::milliseconds timeout) {
        std::vector<std::unique_ptr<TEnOceanMessage>> found;
        // Each pump tick drains the client's whole queue under its lock. Unwanted messages are
        // extracted and dropped, so a later WaitFor never sees them.
        loop.PumpFor(
            [&] {
                auto queue = client.GetMessages().Lock();
                while (!queue.IsEmpty()) {
                    auto message = queue.Extract(0);
                    if (wanted(*message))
                        found.push_back(std::move(message));
                }
                // The drain runs to empty before the count is compared, so the result can hold
                // more than count messages. On timeout it holds whatever was found, possibly
                // fewer.
                return found.size() >= count;
            },
            timeout);
        return found;
    }
};

// The code is captured by value, so the predicate stays valid after this call returns. Non-SysEx
// messages never match.
std::function<bool(const TEnOceanMessage&)> SysExFunction(TRemoteMgmtCommandCode code) {
    return [code](const TEnOceanMessage& message) {
        return message.GetSysExMessage() != nullptr && message.GetSysExMessage()->GetFunctionCode() == code;
    };
}

// The scenario sends nothing itself, cuts every frame into random reads of at most 5 bytes with no
// gap between them, and puts the given transmitters on the air.
json Air(const json& transmitters) {
    return json{{"send", json::array()},
                {"faults", {{"chunking", "random"}, {"maxChunk", 5}, {"chunkGapMs", 0}}},
                {"air", transmitters}};
}

TEST(DispatchEndToEnd, ControllerAnswersArriveWhileOtherTrafficFlows) {
    json functions = json::array();
    for (int i = 0; i < 32; ++i) {
        // Four hex digits plus the terminator fill the 5-byte buffer. For i = 31 it holds "021F",
        // the last of the 32 codes from 0x200.
        char text[5];
        std::snprintf(text, sizeof text, "%04X", 0x200 + i);
        functions.push_back(text);
    }
    // Background traffic: a rocker every 40 ms, releasing after 20 ms, and a 1BS sender every 30
    // ms. It keeps the line busy while answers arrive.
    json scenario = Air({{{"kind", "rocker"}, {"id", "FEF001A1"}, {"everyMs", 40}, {"releaseAfterMs", 20}},
                         {{"kind", "1bs"}, {"id", "01000001"}, {"everyMs", 30}}});
    // The controller's unlock code is 00000007. Its RSSI of 55 is checked on the ping answer, and
    // its function list is the 32 codes built above.
    scenario["controllers"] = {{{"id", "05A0B0C0"},
                                {"code", "00000007"},
                                {"rssi", 55},
                                {"answer604", true},
                                {"queryIdDelayMaxMs", 200},
                                {"functions", functions}}};
    test::TSimProcess sim(scenario);
    LiveGateway live(sim.GetGatewayPort());
    TCountingClient client;
    // With only the controller's id in the filter, background telegrams are not queued for this
    // client.
    client.GetMessageFilter().AddSender(kController);
    client.SetEnOceanSerialInterface(live.gateway.get());
    const TEnOceanSecurityLevelFormat level;
    auto& gateway = *live.gateway;

    // Locked: the controller ignores the query; a wrong code does not unlock it.
    SysExUnlock(gateway, StringToUnlockCode("$00000008"), kController, level);
    // Sent while the controller is still locked. It must go unanswered, and the simulator's
    // "locked" log line confirms that at the end.
    SysExQueryFunction(gateway, kController, level);
    SysExPing(gateway, kController, level); // answered locked or not
    // Only the ping answer is awaited. The unanswered query leaves nothing in the queue to match.
    auto pings = live.WaitFor(client, 1, SysExFunction(TRemoteMgmtCommandCode::rmccPingAnswer), 3s);
    ASSERT_EQ(pings.size(), 1u);
    // A reference dynamic_cast throws std::bad_cast if the SysEx has another type, which fails the
    // test instead of reading a wrong object.
    const auto& ping = dynamic_cast<const TSysEx_PingAnswer&>(*pings[0]->GetSysExMessage());
    // The RSSI reported inside the answer and the RSSI of the telegram carrying it must both equal
    // the scenario's 55.
    EXPECT_EQ(ping.ReadReceivedRSSI(), 55);
    EXPECT_EQ(pings[0]->GetRSSI(), 55);
    // The answer must be addressed to the gateway's own radio id.
    EXPECT_EQ(pings[0]->GetDestinationId(), gateway.GetRadioId());
    EXPECT_EQ(ping.GetTargetEEP().AsString(), "D2-01-12");

    // Unlocked: the 128-byte function list comes back as one chain of 17 telegrams, cut into reads of 1 to 5 bytes
    // and mixed with the other transmitters' telegrams.
    SysExUnlock(gateway, StringToUnlockCode("$00000007"), kController, level);
    SysExQueryFunction(gateway, kController, level);
    auto lists = live.WaitFor(client, 1, SysExFunction(TRemoteMgmtCommandCode::rmccQueryFunctionAnswer), 5s);
    ASSERT_EQ(lists.size(), 1u);
    const auto& list = dynamic_cast<const TSysEx_QueryFunctionAnswer&>(*lists[0]->GetSysExMessage());
    // 128 bytes for 32 functions is 4 bytes per entry.
    EXPECT_EQ(list.GetPayloadLength(), 128);
    ASSERT_EQ(list.GetFunctionCount(), 32);
    // The last entry must carry the last code pushed, 0x200 + 31.
    EXPECT_EQ(static_cast<int>(list.GetRPC(31)), 0x21F);
    EXPECT_EQ(list.GetRPCManufacturer(31), 4);

    // Sent without a target id. Two answers are awaited, each with either query-id answer function
    // code.
    SysExQueryId(gateway, level);
    auto ids = live.WaitFor(
        client, 2,
        [](const TEnOceanMessage& message) {
            return SysExFunction(TRemoteMgmtCommandCode::rmccQueryIdAnswer)(message) ||
                   SysExFunction(TRemoteMgmtCommandCode::rmccQueryIdAnswerExt)(message);
        },
        3s);
    EXPECT_EQ(ids.size(), 2u);
    // The simulator's log must record the rejected unlock with the wrong code and the query
    // ignored while locked.
    EXPECT_TRUE(sim.WaitForLog([](const json& line) { return line.value("reason", "") == "wrong code"; }, 1s));
    EXPECT_TRUE(sim.WaitForLog([](const json& line) { return line.value("reason", "") == "locked"; }, 1s));
}

TEST(DispatchEndToEnd, BrokenChainsDeliverNothingAndInterleavedChainsBothArrive) {
    // Two 60-byte chains are broken, one by a dropped telegram and one by a wrong SEQ. Two
    // 100-byte chains are reordered and interleaved with each other. A chained generic-profile
    // teach-in sends its payload telegram first, and a rocker adds traffic from 1000 ms on.
    test::TSimProcess sim(Air({
        {{"kind", "sysExChain"}, {"id", "0B000001"}, {"atMs", 1500}, {"payloadLength", 60}, {"chainFault", "drop"}},
        {{"kind", "sysExChain"}, {"id", "0B000002"}, {"atMs", 1500}, {"payloadLength", 60}, {"chainFault", "wrongSeq"}},
        {{"kind", "sysExChain"},
         {"id", "0D000001"},
         {"atMs", 1600},
         {"payloadLength", 100},
         {"chainFault", "reorder"},
         {"interleaveWith", "0D000002"}},
        {{"kind", "gpTeachIn"},
         {"id", "0C000001"},
         {"atMs", 1700},
         {"chained", true},
         {"telegramLength", 11},
         {"chainFault", "payloadFirst"},
         {"channels", json::array({{{"type", "data"}}, {{"type", "flag"}}})}},
        {{"kind", "rocker"}, {"id", "FEF001A1"}, {"atMs", 1000}, {"everyMs", 50}},
    }));
    LiveGateway live(sim.GetGatewayPort());
    TCountingClient client;
    // This client has no sender filter, so every sender's messages are queued.
    client.SetEnOceanSerialInterface(live.gateway.get());
    auto multiPart = live.WaitFor(
        client, 3,
        [](const TEnOceanMessage& message) {
            // Only multi-part results are collected: SysEx or chained-data messages. Rocker
            // messages are drained and dropped.
            return message.GetSysExMessage() != nullptr || message.GetCdmMessage() != nullptr;
        },
        6s);
    // Exactly three: the two interleaved chains and the teach-in. The broken chains deliver
    // nothing.
    ASSERT_EQ(multiPart.size(), 3u);
    std::vector<std::string> senders;
    for (const auto& message : multiPart)
        senders.push_back(RadioIdToString(message->GetSenderId()));
    // Sorted because the order in which interleaved chains complete is not fixed.
    std::sort(senders.begin(), senders.end());
    EXPECT_EQ(senders, (std::vector<std::string>{"0C000001", "0D000001", "0D000002"}));
    for (const auto& message : multiPart) {
        if (const auto* sysEx = message->GetSysExMessage()) {
            EXPECT_EQ(sysEx->GetPayloadLength(), 100);
            // Byte 99 must equal 99, which checks that the end of the reassembled payload sits at
            // the right index.
            EXPECT_EQ(sysEx->GetPayload(99), 99);
        } else {
            // The teach-in must carry the two channels the scenario declares.
            EXPECT_EQ(dynamic_cast<const TCdm_GpTeachInRequest&>(*message->GetCdmMessage()).SuppliedChannelCount(), 2);
        }
    }

    // The two broken chains wait for their time-out and are then gone without a trace.
    auto& router = *live.gateway->GetMessageRouter();
    // Pumps for up to 5 s until the router holds no unfinished reassembly.
    live.loop.PumpFor([&] { return router.GetPendingMessageCount() == 0; }, 5s);
    EXPECT_EQ(router.GetPendingMessageCount(), 0);
    // Exactly the two broken chains must have been counted as timed out.
    EXPECT_EQ(router.GetStatistics().TimedOut, 2u);
    // A zero timeout drains what is queued now. No message with the flash-read answer function
    // code may be among it.
    EXPECT_TRUE(live.WaitFor(client, 1, SysExFunction(TRemoteMgmtCommandCode::rpcRemoteFlashReadAnswer), 0ms).empty());
}

} // namespace
} // namespace brevanti

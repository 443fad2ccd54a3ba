/*
 * Unit tests of the serial interface's send and receive paths over a fake serial port and a manual
 * clock, plus tests of the packet queue on its own. The fixture puts one device, "dev", in the
 * fake, opens it, and removes the packet router so that inbound packets stay in the queue where
 * the tests can read them. Receive hands bytes to the fake and then runs the UI loop so the
 * interface processes them. Outbound tests fill the out queue under its lock, call the send
 * methods directly and read back the fake's recorded writes with their times. Ageing is driven by
 * advancing the manual clock.
 */
#include "gateway/enocean_serial_interface.h"
#include "gateway/ui_loop.h"
#include "support/esp3_frames.h"
#include "support/fake_serial_port.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brevanti;
using namespace brevanti::test;
using namespace std::chrono_literals;

namespace {

// Builds a packet straight from raw frame bytes, valid or not, for queueing and sending.
std::unique_ptr<TPacketESP3> PacketOf(const TDynamicByteArray& frame) {
    auto packet = std::make_unique<TPacketESP3>();
    packet->LoadFromBytes(frame);
    return packet;
}

const TDynamicByteArray kRps = RadioFrame({0xF6, 0x30, 0xFE, 0xF0, 0x01, 0xA1, 0x30});
const TDynamicByteArray kOk = Esp3Frame(TPacketTypeESP3::ptResponse, {0});

struct GatewayInterface : ::testing::Test {
    TUiLoop loop;
    // The interface gets this clock through its options, so Advance moves the time it stamps and
    // ages packets by.
    std::shared_ptr<TManualClock> clock = std::make_shared<TManualClock>();
    // Points into the fake that the interface owns; it stays valid only while gateway lives.
    TFakeSerialPort* port = nullptr;
    std::unique_ptr<TEnOceanSerialInterface> gateway;

    void SetUp() override {
        auto fake = std::make_unique<TFakeSerialPort>(loop);
        port = fake.get();
        port->AddDevice("dev", {});
        TGatewayOptions options;
        options.Clock = clock;
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::move(fake), options);
        // The interface's own queueing, without turning packets into messages.
        gateway->SetPacketRouter(nullptr);
        port->SetSerialDeviceName("dev");
        ASSERT_TRUE(port->ConnectAndOpen());
    }

    void QueueOutbound(const std::vector<TDynamicByteArray>& frames) {
        // The accessor holds the queue's lock until it goes out of scope at the end of the method.
        auto out = gateway->GetPacketQueueOut().Lock();
        for (auto& frame : frames)
            out.Add(PacketOf(frame));
    }

    // Feeds bytes as the port delivers them and runs the receive path.
    void Receive(const TDynamicByteArray& bytes) {
        port->Receive(bytes);
        loop.ProcessEvents();
    }
};

} // namespace

TEST_F(GatewayInterface, OutboundPacketsAreSpacedButASinglePacketGoesAtOnce) {
    struct Case {
        int packets;
    };
    // One packet checks that no pause follows the last write; three check the spacing between
    // writes.
    for (Case c : {Case{1}, Case{3}}) {
        SCOPED_TRACE(c.packets);
        // Writes accumulate on the same fake across cases, so counts and gaps are taken from
        // before onwards.
        size_t before = port->Writes().size();
        std::vector<TDynamicByteArray> frames(static_cast<size_t>(c.packets), kRps);
        auto start = std::chrono::steady_clock::now();
        QueueOutbound(frames);
        gateway->SendPacketsInOutboundQueue();
        auto elapsed = std::chrono::steady_clock::now() - start;
        auto writes = port->Writes();
        ASSERT_EQ(writes.size() - before, frames.size());
        // Starting at before + 1 compares only writes of this run, never the last write of the
        // previous case.
        for (size_t i = before + 1; i < writes.size(); ++i)
            EXPECT_GE(writes[i].Time - writes[i - 1].Time, timing::kOutboundTimeDelay);
        if (c.packets == 1) {
            EXPECT_LT(elapsed, timing::kOutboundTimeDelay); // no pause after the last packet
        }
        EXPECT_EQ(writes.back().Bytes, kRps);
    }
}

TEST_F(GatewayInterface, AnInvalidOutboundPacketIsDroppedAndTheNextOneSent) {
    TDynamicByteArray broken = kOk;
    // Inverting the last byte corrupts the frame, so it fails validation.
    broken.back() ^= 0xFF;
    QueueOutbound({broken, kOk});
    // A short delay keeps the test quick; only the drop is measured here.
    gateway->SetOutboundTimeDelay(1ms);
    gateway->SendPacketsInOutboundQueue();
    auto writes = port->Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Bytes, kOk);
    // Both packets leave the queue: the broken one dropped, the good one written.
    EXPECT_EQ(gateway->GetPacketQueueOut().Count(), 0);
}

TEST_F(GatewayInterface, AWriteErrorDropsTheRestOfTheRunSoNothingStaleFollowsAReconnect) {
    port->AddDevice("broken", {.WriteFails = true});
    port->SetSerialDeviceName("broken");
    ASSERT_TRUE(port->ConnectAndOpen());
    // Two packets are queued before the failing send.
    QueueOutbound({kRps, kRps});
    EXPECT_THROW(gateway->SendPacket(*PacketOf(kOk)), EComError);
    EXPECT_EQ(gateway->GetPacketQueueOut().Count(), 0);

    // After reopening on "dev", only the new packet is written, and neither of the two queued
    // before the error.
    port->SetSerialDeviceName("dev");
    ASSERT_TRUE(port->ConnectAndOpen());
    gateway->SendPacket(*PacketOf(kOk));
    auto writes = port->Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Bytes, kOk);
}

TEST_F(GatewayInterface, AFrameSplitOverDeliveriesBecomesOnePacketOfItsClass) {
    TDynamicByteArray frame = ReadVersionAnswer("GW", {2, 11, 1, 0}, 0x0181A2B3);
    // Five-byte pieces, with a shorter last piece, so the parser must join the frame across
    // several deliveries.
    for (size_t i = 0; i < frame.size(); i += 5)
        Receive(TDynamicByteArray(frame.begin() + static_cast<long>(i),
                                  frame.begin() + static_cast<long>(std::min(frame.size(), i + 5))));
    auto inbound = gateway->GetPacketQueue().Lock();
    ASSERT_EQ(inbound.Count(), 1);
    // The class is chosen from the frame's packet type.
    EXPECT_NE(dynamic_cast<TPacketResponse*>(&inbound.GetPackets(0)), nullptr);
    EXPECT_EQ(inbound.GetPackets(0).GetByteArray(), frame);
}

TEST_F(GatewayInterface, APartFrameOfAnEarlierConnectionDoesNotSwallowTheNextConnectionsFrame) {
    // The first 9 bytes of kRps are a partial frame; if the close did not discard them, kOk would
    // be read as their continuation.
    Receive(TDynamicByteArray(kRps.begin(), kRps.begin() + 9));
    port->CloseAndDisconnect();
    ASSERT_TRUE(port->ConnectAndOpen());
    Receive(kOk);
    auto inbound = gateway->GetPacketQueue().Lock();
    ASSERT_EQ(inbound.Count(), 1);
    EXPECT_EQ(inbound.GetPackets(0).GetByteArray(), kOk);
}

TEST_F(GatewayInterface, TheRouterDecidesWhatStaysInTheInboundQueueExceptResponsesWhichAlwaysStay) {
    struct Case {
        const char* name;
        bool hasRouter;
        bool routerTakes;
        TDynamicByteArray frame;
        bool kept;
    };
    const Case cases[] = {
        {"no router", false, false, kRps, true},
        {"router declines", true, false, kRps, true},
        {"router takes a telegram", true, true, kRps, false},
        {"router takes a response", true, true, kOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so the queue is cleared first.
        gateway->GetPacketQueue().Lock().Clear();
        int routed = 0, tapped = 0;
        gateway->SetPacketRouter(c.hasRouter ? TEnOceanSerialInterface::TPacketRouter([&](const TPacketESP3&) {
            ++routed;
            return c.routerTakes;
        })
                                             : nullptr);
        gateway->OnPacketReceived = [&](const TPacketESP3&) { ++tapped; };
        Receive(c.frame);
        EXPECT_EQ(tapped, 1);
        EXPECT_EQ(routed, c.hasRouter ? 1 : 0);
        // A response stays even when the router takes it; a telegram the router takes is removed.
        EXPECT_EQ(gateway->GetUnProcessedPacketCount(), c.kept ? 1 : 0);
    }
}

TEST_F(GatewayInterface, AnOldPacketStaysUntilTheNextPacketArrives) {
    Receive(kRps);
    // Advancing by exactly the maximum age puts kRps at the limit.
    clock->Advance(timing::kInboundPacketMaxAge);
    Receive(kOk); // exactly 10 s old is not older than 10 s
    EXPECT_EQ(gateway->GetUnProcessedPacketCount(), 2);
    clock->Advance(1ms);
    EXPECT_EQ(gateway->GetUnProcessedPacketCount(), 2); // ageing happens on arrival, not by a timer
    // On this arrival kRps is 1 ms past the maximum age and is removed; the two kOk packets
    // remain, the older one first.
    Receive(kOk);
    auto inbound = gateway->GetPacketQueue().Lock();
    ASSERT_EQ(inbound.Count(), 2);
    EXPECT_EQ(inbound.GetPackets(0).GetByteArray(), kOk);
}

TEST_F(GatewayInterface, RadioIdIsTheChipIdOrBroadcastWhileUnknown) {
    struct Case {
        const char* deviceId;
        TEnOceanRadioId expected;
    };
    for (Case c : {Case{"", kBroadcastRadioId}, Case{"0181A2B3", Uint32ToRadioId(0x0181A2B3)},
                   Case{"not hex", kBroadcastRadioId}}) {
        SCOPED_TRACE(c.deviceId);
        gateway->SetConnectionDeviceId(c.deviceId);
        EXPECT_EQ(gateway->GetRadioId(), c.expected);
    }
}

TEST(PacketQueue, WaitForSeesPacketsAddedByAnotherThreadAndGivesUpOnStop) {
    TPacketQueue queue;
    // jthread joins on destruction, so the adder finishes before queue goes away.
    std::jthread adder([&] {
        std::this_thread::sleep_for(20ms);
        queue.Lock().Add(PacketOf(kOk));
    });
    // WaitFor must see a packet added from another thread before the deadline and return true.
    bool found = queue.WaitFor([](TPacketQueue::TAccess& access) { return access.Count() == 1; },
                               std::chrono::steady_clock::now() + 5s);
    EXPECT_TRUE(found);

    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    auto start = std::chrono::steady_clock::now();
    // The predicate is never true; the stop request ends the wait after about 20 ms, well before
    // the 5 s deadline.
    EXPECT_FALSE(queue.WaitFor([](TPacketQueue::TAccess&) { return false; }, start + 5s, stop.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(PacketQueue, AgeingAndTheCapacityDropTheOldestWhateverTheOrderOfArrival) {
    // Packets stamped 0..5 s, added in time order and shuffled: ageing at 3 s keeps 3, 4 and 5 either way.
    const auto base = TPacketClock::time_point{} + 1h;
    for (const std::vector<int>& seconds : {std::vector<int>{0, 1, 2, 3, 4, 5}, std::vector<int>{4, 0, 5, 2, 3, 1}}) {
        TPacketQueue queue;
        auto access = queue.Lock();
        for (int s : seconds) {
            auto packet = PacketOf(kOk);
            packet->SetTimeStamp(base + std::chrono::seconds(s));
            access.Add(std::move(packet));
        }
        // Stamps 0, 1 and 2 s are older than 3 s and go; 3 s itself is not older and stays, which
        // gives 3 deleted.
        EXPECT_EQ(access.DeletePacketsOlderThan(base + 3s), 3);
        ASSERT_EQ(access.Count(), 3);
        for (int i = 0; i < access.Count(); ++i)
            EXPECT_GE(access.GetPackets(i).GetTimeStamp(), base + 3s);
    }

    // A flood nobody reads keeps only the newest packets.
    TPacketQueue queue;
    auto access = queue.Lock();
    // With 1000 adds and room for 100, the oldest are dropped as new ones arrive; sequences start
    // at 1, so 901..1000 remain.
    access.SetCapacity(100);
    for (int i = 0; i < 1000; ++i)
        access.Add(PacketOf(i % 2 ? kOk : kRps));
    EXPECT_EQ(access.Count(), 100);
    EXPECT_EQ(access.GetSequence(0), 901u);
    EXPECT_EQ(access.GetLastSequence(), 1000u);
}

/*
 * Router test helpers. TManualClock is a steady clock the test moves by hand. TRouterFixture wires
 * a router to an inbound packet queue and a UI loop, and its Receive feeds packets the way the
 * interface's receive path does. TCountingClient is a listening client that counts its
 * notifications, and the two builders produce remote-management answer telegrams. Unless realClock
 * is requested, the router reads the fixture's Clock, so tests control reassembly timing with
 * Advance.
 */
#pragma once

#include "radio/radio_test_packets.h"

#include "gateway/enocean_serial_interface_client.h"
#include "gateway/message_router.h"
#include "gateway/packet_queue.h"
#include "gateway/steady_clock.h"
#include "gateway/ui_loop.h"
#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <atomic>
#include <memory>
#include <vector>

namespace brevanti::testing {

// The time is an atomic count of nanoseconds, so a router worker thread can read it while the test
// advances it. It starts one hour past the epoch, so Now() minus a timeout of a few seconds stays
// after the epoch.
class TManualClock final : public ISteadyClock {
public:
    time_point Now() const override { return time_point(std::chrono::nanoseconds(fNow.load())); }
    void Advance(std::chrono::milliseconds by) { fNow += std::chrono::nanoseconds(by).count(); }

private:
    std::atomic<int64_t> fNow{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

// A router on its own inbound queue, fed the way the gateway interface feeds it.
struct TRouterFixture {
    explicit TRouterFixture(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                            bool realClock = false) {
        TEnOceanMessageRouter::TOptions options;
        options.MultiPartMessageTimeout = timeout;
        // With realClock the option keeps its default, and only real waiting can expire
        // reassemblies.
        if (!realClock)
            options.Clock = Clock;
        // Clock, Ui and Inbound are declared before Router, so they are built before this call and
        // destroyed after the router.
        Router = TEnOceanMessageRouter::Create(Inbound, Ui, options);
    }

    // What the interface's receive path does with a packet.
    void Receive(const TPacketESP3& packet) {
        const bool handled = Router->ProcessPacketForMessages(packet);
        // A packet goes to the inbound queue when the router did not take it. A response goes
        // there even when the router also handled it.
        if (!handled || dynamic_cast<const TPacketResponse*>(&packet)) {
            auto copy = packet.CreateCopy();
            // The copy is stamped with the fixture clock's time, not wall time.
            copy->SetTimeStamp(Clock->Now());
            Inbound.Lock().Add(std::move(copy));
        }
    }
    // Feeds a whole chain in vector order.
    void Receive(const std::vector<std::unique_ptr<TPacketRadioERP1>>& packets) {
        for (const auto& packet : packets)
            Receive(*packet);
    }

    int InboundCount() { return Inbound.Count(); }

    // Initialized in the class body, so it already exists when the constructor body hands it to
    // the router options.
    std::shared_ptr<TManualClock> Clock = std::make_shared<TManualClock>();
    TUiLoop Ui;
    TPacketQueue Inbound;
    std::shared_ptr<TEnOceanMessageRouter> Router;
};

// A listening client that counts its notifications.
struct TCountingClient : TEnOceanSerialInterfaceClient {
    TCountingClient() {
        OnMessageReceived = [this](TEnOceanSerialInterfaceClient&) { ++Notifications; };
        // Without listening switched on the client gets neither messages nor notifications, as the
        // quiet client in the tests shows.
        SetListening(true);
    }
    // Detaching here takes the client off its router before its members are destroyed.
    ~TCountingClient() override { Detach(); }
    int Count() { return GetMessages().Count(); }
    std::unique_ptr<TEnOceanMessage> Take(int index = 0) { return GetMessages().Lock().Extract(index); }
    int Notifications = 0;
};

// The telegrams of a remote-management answer from `sender`, SEQ given, as packets in telegram order.
inline std::vector<std::unique_ptr<TPacketRadioERP1>>
AnswerTelegrams(TSysExMessage& answer, const TEnOceanRadioId& sender, int seq, uint8_t rssi = 0x40) {
    answer.SetSeq(seq);
    // Splits the answer into telegram packets addressed to broadcast, in telegram order.
    auto packets = SysExMessageToPackets(answer, kBroadcastRadioId, 0, sender);
    for (auto& packet : packets)
        packet = RadioPacket(packet->GetData(), kBroadcastRadioId, rssi);
    return packets;
}

// A flash-read answer of `length` bytes counting up from `first`.
inline std::unique_ptr<TSysEx_RemoteFlashReadAnswer> FlashReadAnswer(int length, uint8_t first = 0) {
    auto answer = std::make_unique<TSysEx_RemoteFlashReadAnswer>();
    answer->SetManufacturerId(0x004);
    answer->SetPayloadLength(length);
    // Byte i is first + i, wrapping as uint8_t. With first 0x40, byte 3 is 0x43.
    for (int i = 0; i < length; ++i)
        answer->SetPayload(i, static_cast<uint8_t>(first + i));
    return answer;
}

} // namespace brevanti::testing

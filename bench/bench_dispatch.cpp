// Received packets through the message router, the multi-part reassembly and the delivery to ten listening clients,
// as the gateway interface's receive path runs them on the UI thread. Goal: at least 20,000 telegrams per second.
// The second benchmark measures the CPU an idle router with listening clients and a reassembly waiting for its
// time-out takes: it should be about nothing.
#include "gateway/enocean_serial_interface_client.h"
#include "gateway/message_router.h"
#include "gateway/packet_queue.h"
#include "gateway/ui_loop.h"
#include "radio/cdm_message.h"
#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace brevanti;

std::unique_ptr<TPacketRadioERP1> Radio(const TDynamicByteArray& telegram) {
    auto packet = std::make_unique<TPacketRadioERP1>();
    packet->LoadTelegram(telegram, kBroadcastRadioId, 0);
    return packet;
}

TDynamicByteArray Telegram(std::initializer_list<uint8_t> head, uint32_t sender, uint8_t status) {
    TDynamicByteArray telegram(head);
    for (int shift = 24; shift >= 0; shift -= 8)
        telegram.push_back(static_cast<uint8_t>(sender >> shift));
    telegram.push_back(status);
    return telegram;
}

// One round of air traffic: single telegrams of every enveloped kind, a 1BS telegram (it stays in the inbound
// queue), a 28-byte remote-management answer in four telegrams and a generic-profile teach-in chain of two.
std::vector<std::unique_ptr<TPacketESP3>> TrafficRound(uint32_t round) {
    std::vector<std::unique_ptr<TPacketESP3>> packets;
    const uint32_t sender = 0x01800000 + round % 64;
    packets.push_back(Radio(Telegram({0xF6, 0x30}, sender, 0x30)));
    packets.push_back(Radio(Telegram({0xF6, 0x00}, sender, 0x20)));
    packets.push_back(Radio(Telegram({0xA5, 0x00, 0x00, 0x6E, 0x08}, sender + 1, 0)));
    packets.push_back(Radio(Telegram({0xD2, 0x01, 0x64}, sender + 2, 0)));
    packets.push_back(Radio(Telegram({0xD4, 0xA0, 0x01, 0x0B, 0x00, 0x05, 0x02, 0xA5}, sender + 3, 0)));
    packets.push_back(Radio(Telegram({0xD5, 0x09}, sender + 4, 0)));

    TSysEx_RemoteFlashReadAnswer answer;
    answer.SetManufacturerId(4);
    answer.SetPayloadLength(28);
    answer.SetSeq(int(round % 2) + 1);
    for (auto& packet : SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(sender + 5)))
        packets.push_back(std::move(packet));

    TCdm_GpTeachInRequest request;
    request.SetManufacturerId(11);
    for (int i = 0; i < 3; ++i)
        request.AddSuppliedChannel(TGenericProfileDataChannelDefn(TGenericProfileDataSignalType::gpdsTemperature));
    request.SetSeq(int(round % 3) + 1);
    request.SetSenderId(Uint32ToRadioId(sender + 6));
    for (int i = 0; i < request.Count(); ++i)
        packets.push_back(Radio(request.GetTelegrams(i).GetTelegramBytes()));
    return packets;
}

struct TListeners {
    explicit TListeners(const std::shared_ptr<TEnOceanMessageRouter>& router) {
        for (int i = 0; i < 10; ++i) {
            auto client = std::make_unique<TEnOceanSerialInterfaceClient>();
            client->OnMessageReceived = [this](TEnOceanSerialInterfaceClient&) { ++Notifications; };
            // Some clients wait for one device only, as the memory and ping operations do.
            if (i % 3 == 2)
                client->GetMessageFilter().AddSender(Uint32ToRadioId(0x01800005));
            client->SetListening(true);
            client->SetMessageRouter(router);
            Clients.push_back(std::move(client));
        }
    }
    // What the clients' owners do with their queues.
    size_t Drain() {
        size_t messages = 0;
        for (auto& client : Clients) {
            auto queue = client->GetMessages().Lock();
            messages += static_cast<size_t>(queue.Count());
            queue.Clear();
        }
        return messages;
    }
    std::vector<std::unique_ptr<TEnOceanSerialInterfaceClient>> Clients;
    uint64_t Notifications = 0;
};

void BM_DispatchToTenListeningClients(benchmark::State& state) {
    TUiLoop ui;
    TPacketQueue inbound;
    auto router = TEnOceanMessageRouter::Create(inbound, ui, {});
    TListeners listeners(router);

    std::vector<std::vector<std::unique_ptr<TPacketESP3>>> rounds;
    for (uint32_t round = 0; round < 128; ++round)
        rounds.push_back(TrafficRound(round));

    uint64_t telegrams = 0, delivered = 0, round = 0;
    for (auto _ : state) {
        for (const auto& packet : rounds[round++ % rounds.size()]) {
            // The interface's receive path: what the router does not take waits in the inbound queue.
            if (!router->ProcessPacketForMessages(*packet))
                inbound.Lock().Add(packet->CreateCopy());
            ++telegrams;
        }
        ui.ProcessEvents();
        delivered += listeners.Drain();
        // Stands in for the ten-second ageing of the inbound queue.
        if (round % 4096 == 0)
            inbound.Lock().Clear();
    }
    const auto statistics = router->GetStatistics();
    state.SetItemsProcessed(static_cast<int64_t>(telegrams));
    state.counters["telegrams/s"] = benchmark::Counter(double(telegrams), benchmark::Counter::kIsRate);
    state.counters["messagesDelivered"] = double(delivered);
    state.counters["reassembled"] = double(statistics.Completed);
    state.counters["notifications"] = double(listeners.Notifications);
    router->Shutdown();
}
BENCHMARK(BM_DispatchToTenListeningClients)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_IdleRouterCpu(benchmark::State& state) {
    TUiLoop ui;
    TPacketQueue inbound;
    TEnOceanMessageRouter::TOptions options;
    options.MultiPartMessageTimeout = std::chrono::milliseconds(1500);
    auto router = TEnOceanMessageRouter::Create(inbound, ui, options);
    TListeners listeners(router);
    // A reassembly that never completes keeps the worker waiting for its time-out during the measurement.
    TSysEx_RemoteFlashReadAnswer answer;
    answer.SetPayloadLength(40);
    router->ProcessPacketForMessages(*SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(9))[0]);

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        ui.PumpFor([] { return false; }, std::chrono::seconds(2));
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["cpuPercent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["timedOut"] = double(router->GetStatistics().TimedOut);
    router->Shutdown();
}
BENCHMARK(BM_IdleRouterCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Throughput of the ESP3 packet broker over a recorded-like stream: mixed radio telegrams, responses and events with
// noise (a few stray 0x55 bytes included) between some of them. "delivered" counts the packets handed out; it
// falls short of "frames" only where a stray sync byte happened to pass the header checksum.
#include "radio/esp3_broker.h"

#include <benchmark/benchmark.h>

#include <random>

namespace brevanti {
namespace {

constexpr size_t kStreamSize = 10 * 1024 * 1024;

void AppendFrame(TDynamicByteArray& stream, uint8_t type, const TDynamicByteArray& data,
                 const TDynamicByteArray& optional) {
    const size_t start = stream.size();
    stream.push_back(kEsp3SyncByte);
    stream.push_back(static_cast<uint8_t>(data.size() >> 8));
    stream.push_back(static_cast<uint8_t>(data.size()));
    stream.push_back(static_cast<uint8_t>(optional.size()));
    stream.push_back(type);
    stream.push_back(CRC8(&stream[start + 1], 4));
    stream.insert(stream.end(), data.begin(), data.end());
    stream.insert(stream.end(), optional.begin(), optional.end());
    stream.push_back(CRC8(&stream[start + 6], data.size() + optional.size()));
}

struct TStream {
    TDynamicByteArray bytes;
    size_t frames = 0;
};

const TStream& MixedStream() {
    static const TStream stream = [] {
        TStream s;
        s.bytes.reserve(kStreamSize + 64);
        std::mt19937 random(20240611);
        auto byte = [&random] { return static_cast<uint8_t>(random() & 0xFF); };
        const uint8_t rorgs[] = {0xF6, 0xA5, 0xD2, 0xD1, 0xC5, 0xD4};
        const size_t telegramLengths[] = {7, 10, 9, 15, 15, 13};
        while (s.bytes.size() < kStreamSize) {
            const unsigned kind = random() % 10;
            if (kind < 7) {
                const unsigned r = random() % 6;
                TDynamicByteArray telegram(telegramLengths[r] + (r == 2 ? random() % 12 : 0));
                telegram[0] = rorgs[r];
                for (size_t i = 1; i < telegram.size(); ++i)
                    telegram[i] = byte();
                AppendFrame(s.bytes, 1, telegram, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, byte(), 0x00});
            } else if (kind == 7) {
                AppendFrame(s.bytes, 2, {0x00}, {});
            } else if (kind == 8) {
                TDynamicByteArray version(33);
                for (auto& b : version)
                    b = byte();
                version[0] = 0;
                AppendFrame(s.bytes, 2, version, {});
            } else {
                AppendFrame(s.bytes, 4, {0x02, byte()}, {});
            }
            ++s.frames;
            if (random() % 8 == 0) {
                // Line noise; now and then a stray sync byte that the header checksum has to unmask.
                const bool straySync = random() % 32 == 0;
                const unsigned noise = 1 + random() % 6;
                for (unsigned i = 0; i < noise; ++i) {
                    uint8_t b = byte();
                    s.bytes.push_back(straySync && i == 0 ? kEsp3SyncByte : b == kEsp3SyncByte ? 0 : b);
                }
            }
        }
        return s;
    }();
    return stream;
}

void CountDelivered(benchmark::State& state, size_t delivered) {
    state.counters["frames"] = static_cast<double>(MixedStream().frames);
    state.counters["delivered"] = static_cast<double>(delivered);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedStream().bytes.size()));
}

// Reads of a serial port return a few kilobytes at a time.
void BM_BrokerChunks(benchmark::State& state) {
    const TStream& stream = MixedStream();
    const size_t chunk = static_cast<size_t>(state.range(0));
    size_t delivered = 0;
    for (auto _ : state) {
        TEnOceanPacketBroker broker;
        delivered = 0;
        broker.OnPacketReceived = [&delivered](TEnOceanPacketBroker&, const TPacketESP3& packet) {
            delivered += packet.GetCount() > 0 ? 1 : 0;
        };
        const auto now = TPacketClock::now();
        for (size_t i = 0; i < stream.bytes.size(); i += chunk)
            broker.AddBytes(stream.bytes.data() + i, std::min(chunk, stream.bytes.size() - i), now);
    }
    CountDelivered(state, delivered);
}
BENCHMARK(BM_BrokerChunks)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

// The slowest way in: one call per byte.
void BM_BrokerByteByByte(benchmark::State& state) {
    const TStream& stream = MixedStream();
    size_t delivered = 0;
    for (auto _ : state) {
        TEnOceanPacketBroker broker;
        delivered = 0;
        broker.OnPacketReceived = [&delivered](TEnOceanPacketBroker&, const TPacketESP3& packet) {
            delivered += packet.GetCount() > 0 ? 1 : 0;
        };
        const auto now = TPacketClock::now();
        for (uint8_t b : stream.bytes)
            broker.AddByte(b, now);
    }
    CountDelivered(state, delivered);
}
BENCHMARK(BM_BrokerByteByByte)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brevanti

BENCHMARK_MAIN();

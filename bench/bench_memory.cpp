// A 400-byte read and write of a controller's memory over a pty against brevanti-sim (answers 15 ms after each
// request), in blocks of 128. Each is reported beside two figures:
//   formula_ms: what the request/pause scheme of the original design costs for the same run (a read sleeps 250 ms
//               after each request before it looks for the answer);
//   floor_ms:   the pauses kept (after unlock and lock; for writes the 100 ms spacing of the telegrams of one
//               request and the pause after each block) plus the simulator's answer time (its delay and the
//               telegrams of each answer chain).
// Goal: a read within 10 % of its floor, with the process using well under 5 % of a core while it waits
// (cpu_percent: process CPU time over wall time).
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/mem_table.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/timing.h"
#include "gateway/ui_loop.h"
#include "radio/conversion_utils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace brevanti;
using namespace std::chrono_literals;

constexpr int kAnswerDelayMs = 15;
constexpr int kGapMs = 2; // the simulator's spacing of answer telegrams
constexpr int kCount = 400;
constexpr int kBlock = 128;

// brevanti-sim on its own pty, for the life of the benchmark.
class TSimChild {
public:
    explicit TSimChild(const std::string& scenario) {
        int out[2];
        int in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0)
            throw std::runtime_error("pipe");
        fPid = ::fork();
        if (fPid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(BREVANTI_SIM_PATH, BREVANTI_SIM_PATH, scenario.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        fStdin = in[1];
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            fPort.push_back(c);
        ::close(out[0]);
        if (fPort.empty())
            throw std::runtime_error("brevanti-sim did not start");
    }
    ~TSimChild() {
        ::close(fStdin);
        ::waitpid(fPid, nullptr, 0);
    }
    const std::string& Port() const { return fPort; }

private:
    pid_t fPid = -1;
    int fStdin = -1;
    std::string fPort;
};

struct TLive {
    TUiLoop Loop;
    std::unique_ptr<TEnOceanSerialInterface> Gateway;
    std::unique_ptr<TGatewayConnectionController> Controller;
    explicit TLive(const std::string& port) {
        TGatewayOptions options;
        options.ListPorts = [port] { return std::vector<std::string>{port}; };
        Gateway = std::make_unique<TEnOceanSerialInterface>(Loop, std::make_unique<TSerialPort>(Loop), options);
        Controller = std::make_unique<TGatewayConnectionController>(*Gateway);
        Gateway->AutoConnect();
        if (!Loop.PumpFor([&] { return Controller->IsConnected(); }, 10s))
            throw std::runtime_error("no gateway");
    }
};

// Memory whose blocks differ (a filled link table): an erased region, whose blocks repeat each other, costs one
// confirming request per block more (see the read's stray-answer rule).
std::string Scenario(bool erased) {
    TDynamicByteArray content(kCount);
    for (int i = 0; i < kCount; ++i)
        content[size_t(i)] = static_cast<uint8_t>(i * 7 + i / 128);
    const std::string memory =
        erased ? "" : R"(, "memory": {"patches": [{"address": "4000", "hex": ")" + BytesToHex(content) + R"("}]})";
    return R"({"send": [], "controllers": [{"id": "05A0B0C0", "code": "00000007", "answerDelayMs": )" +
           std::to_string(kAnswerDelayMs) + R"(, "gapMs": )" + std::to_string(kGapMs) + memory + "}]}";
}

double CpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Telegrams of a chain carrying `payload` bytes: the prefix holds 4, each further telegram 8.
int Telegrams(int payload) {
    return payload <= 4 ? 1 : 1 + (payload - 4 + 7) / 8;
}

double AnswerMs(int block) {
    return kAnswerDelayMs + (Telegrams(block) - 1) * kGapMs;
}

void Run(benchmark::State& state, bool write, bool erased = false) {
    TSimChild sim(Scenario(erased));
    TLive live(sim.Port());
    TEnOceanMemTable table;
    table.SetRadioId(Uint32ToRadioId(0x05A0B0C0));
    table.SetUnlockCode(kDefaultControllerUnlockCode);
    table.SetStartAddress(0x4000);
    table.SetCount(kCount);
    table.SetEnOceanSerialInterface(live.Gateway.get());
    bool done = false;
    table.OnAfterLoadFromSource = [&done](TEnOceanMemTable&) { done = true; };
    table.OnAfterSaveToSource = [&done](TEnOceanMemTable&) { done = true; };
    double cpu = 0, wall = 0;
    bool ok = true;
    for (auto _ : state) {
        done = false;
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        write ? table.SaveToDevice(false) : table.LoadFromDevice();
        live.Loop.PumpFor([&done] { return done; }, 60s);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        cpu += CpuSeconds() - cpu0;
        ok = ok && (write ? table.LastWriteSuccessful() : table.LastReadSuccessful());
    }
    const auto blocks = SplitIntoBlocks(0x4000, kCount, kBlock);
    const double pause = timing::kRemanUnlockPause.count();
    double floor = 0, formula = 0;
    if (write) {
        // Nothing of a write is host-side waiting: the formula and the floor are the same.
        floor = pause;
        for (const auto& block : blocks)
            floor += (Telegrams(block.Count + 4) - 1) * double(timing::kOutboundTimeDelay.count()) +
                     double(timing::kFlashWritePause.count());
        formula = floor;
    } else {
        floor = pause + double(timing::kRemanLockPause.count());
        formula = floor;
        for (const auto& block : blocks) {
            floor += AnswerMs(block.Count);
            formula += 250 + AnswerMs(block.Count);
        }
    }
    state.counters["ms"] = 1000 * wall / double(state.iterations());
    state.counters["floor_ms"] = floor;
    state.counters["formula_ms"] = formula;
    state.counters["over_floor_percent"] = 100 * (1000 * wall / double(state.iterations()) - floor) / floor;
    state.counters["cpu_percent"] = 100 * cpu / wall;
    state.counters["ok"] = ok ? 1 : 0;
}

void BM_Read400Bytes(benchmark::State& state) {
    Run(state, false);
}
void BM_Write400Bytes(benchmark::State& state) {
    Run(state, true);
}
void BM_Read400ErasedBytes(benchmark::State& state) {
    Run(state, false, true);
}

BENCHMARK(BM_Read400Bytes)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read400ErasedBytes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write400Bytes)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

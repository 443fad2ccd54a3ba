// Uploads against brevanti-sim controllers, one per link-table family, and a ten-controller site: wall time of the
// whole workflow (ping, write and read back of every region, reset) beside the time the transfer rules prescribe
// and the floor left once the host-side waits are cut (the device-facing pauses stay).
//
// Run by hand: build/default/bench/bench_commissioning (it starts build/default/brevanti-sim itself).

#include "../tests/commissioning/project_builder.h"

#include "commissioning/transfer_workflows.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/mem_table.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace brevanti {
namespace {

using Clock = std::chrono::steady_clock;

// brevanti-sim beside this program's folder, with a scenario, until destroyed.
class Simulator {
public:
    explicit Simulator(const json& scenario) {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        const std::string sim = (exe.parent_path().parent_path() / "brevanti-sim").string();
        fScenario = std::filesystem::temp_directory_path() / ("bench-commissioning-" + std::to_string(::getpid()));
        std::ofstream(fScenario) << scenario.dump();
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        fPid = ::fork();
        if (fPid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(sim.c_str(), sim.c_str(), "--ignore-stdin", fScenario.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        fOut = out[0];
        fPort = line;
        if (fPort.empty())
            throw std::runtime_error("brevanti-sim did not start: " + sim);
    }
    ~Simulator() {
        ::kill(fPid, SIGTERM);
        ::waitpid(fPid, nullptr, 0);
        ::close(fOut);
        std::filesystem::remove(fScenario);
    }
    const std::string& Port() const { return fPort; }

private:
    pid_t fPid = -1;
    int fOut = -1;
    std::string fPort;
    std::filesystem::path fScenario;
};

json Controller(uint32_t id) {
    return {{"id", RadioIdToString(Uint32ToRadioId(id))},
            {"code", RadioIdToString(kDefaultControllerUnlockCode)},
            {"memory", {{"fill", "FF"}}}};
}

// A receiver with a 64-byte operating region (what the prescribed figures assume) and links filling a few entries.
const TDbDevice& AddReceiver(test::ProjectBuilder& project, TLinkTableType type, uint32_t id, const TDbDevice& rocker) {
    std::vector<test::SettingRecipe> settings{{0, "First", "0010", 1, 7}, {0, "Last", "004F", 1, 9}};
    if (type == TLinkTableType::lttVZA)
        settings.push_back({1, "Zone", "B2B4", 16, 1});
    const TDbDevice& receiver = project.Add("Controller", type, id, test::Outputs(4), settings);
    project.Link(rocker, 1, receiver, 1);
    project.Link(rocker, 2, receiver, 2);
    return receiver;
}

// Runs uploads of the listed devices, one after another over one connection; the wall time of all of them.
double Upload(const std::string& port, const TDbDevices& devices, const std::vector<TGuid>& uids, int& verified) {
    TUiLoop loop;
    TGatewayOptions options;
    options.ListPorts = [port] { return std::vector<std::string>{port}; };
    TEnOceanSerialInterface gateway(loop, std::make_unique<TSerialPort>(loop), options);
    TGatewayConnectionController controller(gateway);
    bool searched = false;
    controller.OnSearchFinished = [&] { searched = true; };
    gateway.AutoConnect();
    loop.PumpFor([&] { return searched; }, std::chrono::seconds(30));
    if (!controller.IsConnected())
        throw std::runtime_error("no gateway");
    verified = 0;
    const auto start = Clock::now();
    for (const TGuid& uid : uids) {
        TUploadWorkflow upload(&gateway, devices, uid);
        upload.Start();
        loop.PumpFor([&] { return !upload.IsRunning(); }, std::chrono::minutes(5));
        verified += upload.Succeeded();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prescribed figures and the floor with the host-side cuts, seconds, per family (64-byte operating region).
struct Figures {
    double Prescribed;
    double Floor;
};
Figures FiguresFor(TLinkTableType type) {
    switch (type) {
    case TLinkTableType::lttTessaro0:
        return {13.6, 11.0};
    case TLinkTableType::lttLegacySubprocessor:
        return {16.5, 14.3};
    case TLinkTableType::lttLegacyNoSubprocessor:
        return {10.4, 8.3};
    default:
        return {28.2, 20.9};
    }
}

void BM_Upload(benchmark::State& state) {
    const auto type = static_cast<TLinkTableType>(state.range(0));
    test::ProjectBuilder project;
    const TDbDevice& rocker = project.Add("Rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
    const TDbDevice& receiver = AddReceiver(project, type, 0x01A0B0C0, rocker);
    Simulator sim(json{{"controllers", {Controller(0x01A0B0C0)}}});
    int verified = 0;
    double seconds = 0;
    for (auto _ : state) {
        seconds = Upload(sim.Port(), project.Devices, {receiver.GetDeviceUID()}, verified);
        state.SetIterationTime(seconds);
    }
    const Figures figures = FiguresFor(type);
    state.SetLabel(LinkTableTypeName(type));
    state.counters["seconds"] = seconds;
    state.counters["prescribed_s"] = figures.Prescribed;
    state.counters["floor_s"] = figures.Floor;
    state.counters["vs_floor_pct"] = 100.0 * (seconds - figures.Floor) / figures.Floor;
    state.counters["verified"] = verified;
}
BENCHMARK(BM_Upload)
    ->Arg(int(TLinkTableType::lttTessaro0))
    ->Arg(int(TLinkTableType::lttLegacySubprocessor))
    ->Arg(int(TLinkTableType::lttLegacyNoSubprocessor))
    ->Arg(int(TLinkTableType::lttVZA))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Ten legacy controllers over one connection, beside ten single uploads each on a connection of its own.
void BM_CommissionTenControllers(benchmark::State& state) {
    test::ProjectBuilder project;
    const TDbDevice& rocker = project.Add("Rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
    std::vector<TGuid> uids;
    json controllers = json::array();
    for (uint32_t i = 0; i < 10; ++i) {
        uids.push_back(
            AddReceiver(project, TLinkTableType::lttLegacyNoSubprocessor, 0x01A0B000 + i, rocker).GetDeviceUID());
        controllers.push_back(Controller(0x01A0B000 + i));
    }
    Simulator sim(json{{"controllers", controllers}});
    int verified = 0;
    double site = 0, singles = 0;
    for (auto _ : state) {
        site = Upload(sim.Port(), project.Devices, uids, verified);
        int one = 0;
        singles = 0;
        for (const TGuid& uid : uids)
            singles += Upload(sim.Port(), project.Devices, {uid}, one);
        state.SetIterationTime(site);
    }
    state.counters["site_s"] = site;
    state.counters["sum_of_singles_s"] = singles;
    state.counters["verified"] = verified;
}
BENCHMARK(BM_CommissionTenControllers)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace brevanti

BENCHMARK_MAIN();

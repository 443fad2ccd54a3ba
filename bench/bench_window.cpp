// The desktop window on the synthetic 2,000-device site: the tree rebuild after a command and the open of the
// project into the window; before the benchmarks, the cold start to a shown window and the idle CPU of a window
// with a connected (simulated) gateway are printed. Runs on Qt's offscreen platform.
#include "appcore/device_links.h"
#include "appcore/project_tree.h"
#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/synthetic_project.h"
#include "ui/channel_tree_tab.h"
#include "ui/guarded.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui/project_tree_widget.h"
#include "ui/settings_tab.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brevanti;

namespace {

std::string gProjectFile;
std::filesystem::path gFolder;

TSyntheticProjectShape SiteOf2000Devices() {
    TSyntheticProjectShape shape;
    shape.Buildings = 5;
    shape.FloorsPerBuilding = 5;
    shape.SpacesPerFloor = 20;
    shape.ZonesPerSpace = 2;
    shape.ControlPointsPerZone = 3;
    shape.Devices = 2000;
    return shape;
}

TMainWindowOptions WindowOptions() {
    TMainWindowOptions options;
    options.StartGateway = false;
    options.ListMachinePorts = false;
    options.PreferencesPath = (gFolder / "prefs.txt").string();
    options.LibraryPath = (gFolder / "NorvaleData.sdb").string();
    return options;
}

// The window's own event loop for that long: sleeps while nothing happens, like the application's.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_TreeModelBuild(benchmark::State& state) {
    TBrevantiProject project;
    BuildSyntheticProject(project, SiteOf2000Devices());
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildProjectTree(project, gProjectFile));
}
BENCHMARK(BM_TreeModelBuild)->Unit(benchmark::kMillisecond);

// What every command ends with: collect the expanded nodes, build the tree from the model, fill the widget,
// select, update the tabs. Half of the spaces are open.
void BM_TreeRebuildAfterCommand(benchmark::State& state) {
    TfrmBrevantiMain window(WindowOptions());
    window.show();
    window.Document().OpenRecentProject(gProjectFile);
    std::vector<std::string> expand;
    const auto& site = window.Document().Project().Site();
    bool odd = false;
    for (const auto& building : site.Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces()) {
                expand.push_back(building->GetUID().ToString());
                expand.push_back(floor->GetUID().ToString());
                if ((odd = !odd))
                    expand.push_back(space->GetUID().ToString() + kDevicesGroupSuffix),
                        expand.push_back(space->GetUID().ToString());
            }
    window.RebuildTree(expand);
    const std::string select = window.Document().Project().Devices().Items(1000).GetDeviceUID().ToString();
    for (auto _ : state) {
        window.RebuildTree({}, select);
        QCoreApplication::processEvents();
    }
    state.counters["nodes"] = static_cast<double>(window.Tree()->topLevelItem(0)->childCount());
    window.Document().SetModified(false);
}
BENCHMARK(BM_TreeRebuildAfterCommand)->Unit(benchmark::kMillisecond);

// Filling the "Settings" tab for the device with the most settings, at the highest level (every setting listed).
void BM_SettingsTabFill(benchmark::State& state) {
    TfrmBrevantiMain window(WindowOptions());
    window.show();
    window.Document().OpenRecentProject(gProjectFile);
    window.SetUserLevel(TDbUserLevel::ulvAdvanced);
    const TDbDevices& devices = window.Document().Project().Devices();
    const TDbDevice* largest = nullptr;
    int most = -1;
    for (int i = 0; i < devices.Count(); ++i) {
        int count = 0;
        for (int c = 0; c < devices.Items(i).Channels().Count(); ++c)
            count += devices.Items(i).Channels().Items(c).Settings().Count();
        if (count > most)
            most = count, largest = &devices.Items(i);
    }
    const std::string uid = largest->GetDeviceUID().ToString();
    for (auto _ : state) {
        window.SettingsTab()->ShowDevice(uid);
        QCoreApplication::processEvents();
    }
    state.counters["settings"] = most;
    window.Document().SetModified(false);
}
BENCHMARK(BM_SettingsTabFill)->Unit(benchmark::kMillisecond);

// The linkable tree's model alone (no widget) for a controller output: every sender channel of the site is offered.
void BM_LinkableTreeModelBuild(benchmark::State& state) {
    TBrevantiProject project;
    BuildSyntheticProject(project, SiteOf2000Devices());
    const TGuid output = project.Devices().Items(0).Channels().Items(1).GetUID();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildLinkableChannelsTree(project, output));
}
BENCHMARK(BM_LinkableTreeModelBuild)->Unit(benchmark::kMillisecond);

// Filling the "Device Links" tab for the channel with the most links of the device with the most links: the
// linkable tree over the whole site (every sender channel a controller output can take), opened on its links.
void BM_DeviceLinksTabFill(benchmark::State& state) {
    TfrmBrevantiMain window(WindowOptions());
    window.show();
    window.Document().OpenRecentProject(gProjectFile);
    const TDbDevices& devices = window.Document().Project().Devices();
    const TProjectChannelLinks& links = devices.ChannelLinks();
    auto linksOf = [&](const TProjectDeviceChannel& channel) {
        return links.SendersToChannelRef(channel.GetUID()).size() +
               links.ReceiversOfChannelRef(channel.GetUID()).size();
    };
    const TDbDevice* most = nullptr;
    size_t mostLinks = 0;
    for (int i = 0; i < devices.Count(); ++i) {
        size_t count = 0;
        for (const auto& channel : devices.Items(i).Channels())
            count += linksOf(*channel);
        if (count > mostLinks)
            mostLinks = count, most = &devices.Items(i);
    }
    const TProjectDeviceChannel* channel = nullptr;
    for (const auto& candidate : most->Channels())
        if (channel == nullptr || linksOf(*candidate) > linksOf(*channel))
            channel = candidate.get();
    const std::string tag = channel->GetUID().ToString();
    for (auto _ : state) {
        window.LinksTab()->ShowChannel(tag);
        QCoreApplication::processEvents();
    }
    state.counters["device links"] = static_cast<double>(mostLinks);
    state.counters["channel links"] = static_cast<double>(linksOf(*channel));
    window.Document().SetModified(false);
}
BENCHMARK(BM_DeviceLinksTabFill)->Unit(benchmark::kMillisecond);

// Filling the "Control Points" tab for a free control point: every free controller output of the site.
void BM_ControlPointsTabFill(benchmark::State& state) {
    TfrmBrevantiMain window(WindowOptions());
    window.show();
    window.Document().OpenRecentProject(gProjectFile);
    const TSite& site = window.Document().Project().Site();
    std::string tag;
    for (const auto& building : site.Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                for (const auto& zone : space->LightingZones())
                    for (const auto& point : zone->LightingConnections())
                        if (tag.empty() && point->GetChannelUID().IsEmpty())
                            tag = point->GetUID().ToString();
    for (auto _ : state) {
        window.ControlPointsTab()->ShowControlPoint(tag);
        QCoreApplication::processEvents();
    }
    window.Document().SetModified(false);
}
BENCHMARK(BM_ControlPointsTabFill)->Unit(benchmark::kMillisecond);

void BM_OpenProjectIntoWindow(benchmark::State& state) {
    TfrmBrevantiMain window(WindowOptions());
    window.show();
    for (auto _ : state) {
        window.Document().OpenRecentProject(gProjectFile);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenProjectIntoWindow)->Unit(benchmark::kMillisecond);

// A simulated gateway without traffic: the window connects and then waits; its CPU share is measured.
void ReportIdleCpu() {
    int out[2];
    if (pipe(out) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(BREVANTI_SIM_PATH, "brevanti-sim", "--ignore-stdin", "{}", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[256] = {};
    if (in == nullptr || fgets(line, sizeof line, in) == nullptr) {
        std::cerr << "brevanti-sim did not start\n";
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    std::string port(line);
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
        port.pop_back();
    {
        TMainWindowOptions options = WindowOptions();
        options.StartGateway = true;
        options.Ports = {port};
        TfrmBrevantiMain window(std::move(options));
        window.show();
        QElapsedTimer wait;
        wait.start();
        while (!window.Lamp()->IsLit() && wait.elapsed() < 5000)
            Pump(50);
        Pump(1000);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer wall;
        wall.start();
        Pump(10000);
        getrusage(RUSAGE_SELF, &after);
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double cpu =
            seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
        std::printf("idle window, gateway %s: %.3f %% of a core over %.1f s\n",
                    window.Lamp()->IsLit() ? "connected" : "NOT connected", 100.0 * cpu / (wall.elapsed() / 1000.0),
                    wall.elapsed() / 1000.0);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fclose(in);
}

} // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gFolder = std::filesystem::temp_directory_path() / ("brevanti-bench-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(gFolder);
    setenv("XDG_DATA_HOME", gFolder.c_str(), 1);
    TBrevantiApplication app(argc, argv);
    {
        // Cold start: application object, library built from the shipped document, window shown (empty project).
        TfrmBrevantiMain window(WindowOptions());
        window.show();
        QCoreApplication::processEvents();
        const auto shown = std::chrono::steady_clock::now();
        std::printf("cold start to a shown window (empty project, first library build): %.1f ms\n",
                    std::chrono::duration<double, std::milli>(shown - start).count());
    }
    {
        const auto again = std::chrono::steady_clock::now();
        TfrmBrevantiMain window(WindowOptions());
        window.show();
        QCoreApplication::processEvents();
        std::printf("start of a second window (library present): %.1f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count());
    }
    TBrevantiProject project;
    BuildSyntheticProject(project, SiteOf2000Devices());
    gProjectFile = (gFolder / "site2000.bpf").string();
    if (!WriteProjectToFile(project, gProjectFile))
        return 1;
    ReportIdleCpu();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gFolder);
    return 0;
}

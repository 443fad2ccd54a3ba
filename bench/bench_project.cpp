// Project model measurements: open and save of a large project against nlohmann alone on the same file, the
// queries the project tree runs after every command, and the memory an open project takes.
#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/name_compare.h"
#include "model/synthetic_project.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>

#include <malloc.h>
#include <unistd.h>

// ---- counting allocator: current and peak heap bytes handed out through operator new ----

namespace {

// gHeapNow holds the bytes currently handed out. gHeapPeak holds the highest value gHeapNow has
// reached since a benchmark last reset it.
std::atomic<int64_t> gHeapNow{0};
std::atomic<int64_t> gHeapPeak{0};

// Counts malloc_usable_size rather than the requested size, so Release can subtract exactly the
// same amount. If compare_exchange_weak fails, it reloads peak, so the loop ends once the peak is
// at least now or the store succeeds.
void Counted(void* p) {
    const int64_t now =
        gHeapNow.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) + static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gHeapPeak.load();
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
}

void* Allocate(size_t size) {
    // malloc(0) may return null, which would look like an allocation failure, so a zero-byte
    // request asks for one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    Counted(p);
    return p;
}

void Release(void* p) noexcept {
    if (p == nullptr)
        return;
    gHeapNow.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

// These replacements send every allocation in the program through the counter, including those
// made by the standard containers and by nlohmann.
void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
// The nothrow forms turn the bad_alloc thrown by Allocate into a null return.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The sized deletes ignore the size, because Release subtracts the usable size that Counted added.
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace brevanti {
namespace {

using Shape = TSyntheticProjectShape;

// 20 buildings x 5 floors x 20 spaces, 2 zones of 2 control points each; the device count is the argument.
Shape SiteShape(int devices) {
    return Shape{.Buildings = 20,
                 .FloorsPerBuilding = 5,
                 .SpacesPerFloor = 20,
                 .ZonesPerSpace = 2,
                 .ControlPointsPerZone = 2,
                 .Devices = devices};
}

// One fixture per device count: the project model, the path of its written file, that file's
// bytes, and the total number of channels over all devices.
struct Fixture {
    std::string File;
    std::string Bytes;
    std::unique_ptr<TBrevantiProject> Project;
    int Channels = 0;
};

Fixture& FixtureFor(int devices) {
    // Entries in a std::map keep their addresses when other entries are inserted, so returned
    // references stay valid. A fixture whose Project is already set has been built, and later
    // calls return it unchanged.
    static std::map<int, Fixture> fixtures;
    Fixture& fixture = fixtures[devices];
    if (fixture.Project)
        return fixture;
    fixture.Project = std::make_unique<TBrevantiProject>();
    BuildSyntheticProject(*fixture.Project, SiteShape(devices));
    // The process id in the name keeps parallel runs apart. main deletes files that carry this
    // process's id.
    fixture.File = (std::filesystem::temp_directory_path() /
                    ("brevanti-bench-" + std::to_string(devices) + "-" + std::to_string(getpid()) + ".bpf"))
                       .string();
    // Every benchmark depends on this file, so a failed write stops the whole program.
    if (!WriteProjectToFile(*fixture.Project, fixture.File))
        std::abort();
    std::ifstream in(fixture.File, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    fixture.Bytes = bytes.str();
    for (const auto& device : fixture.Project->Devices())
        fixture.Channels += device->Channels().Count();
    return fixture;
}

void Describe(benchmark::State& state, const Fixture& fixture) {
    state.counters["file_MB"] = double(fixture.Bytes.size()) / 1e6;
    state.counters["devices"] = fixture.Project->Devices().Count();
    state.counters["channels"] = fixture.Channels;
    state.counters["links"] = fixture.Project->Devices().ChannelLinks().Count();
}

// ---- baselines: nlohmann alone on the same bytes ----

void BM_NlohmannParse(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    for (auto _ : state) {
        // Parses the same bytes that ReadProjectFromFile reads, which gives the baseline for
        // BM_OpenProject.
        json parsed = json::parse(fixture.Bytes);
        benchmark::DoNotOptimize(parsed);
    }
    Describe(state, fixture);
}

void BM_NlohmannDump(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    // The parse happens outside the loop, so only dump is timed.
    const json parsed = json::parse(fixture.Bytes);
    for (auto _ : state) {
        std::string text = parsed.dump();
        benchmark::DoNotOptimize(text);
    }
    Describe(state, fixture);
}

// ---- the project file ----

void BM_OpenProject(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    int64_t peak = 0, retained = 0;
    for (auto _ : state) {
        // Resetting the peak to the current usage makes peak measure only the growth during the
        // open. retained is read while the project is still in scope. For example: before = 10 MB,
        // peak reaches 80 MB, now reads 50 MB; that reports peak 70 MB and project 40 MB. Only the
        // last iteration's values are reported.
        const int64_t before = gHeapNow.load();
        gHeapPeak.store(before);
        TBrevantiProject project;
        if (!ReadProjectFromFile(project, fixture.File))
            state.SkipWithError("open failed");
        peak = gHeapPeak.load() - before;
        retained = gHeapNow.load() - before;
    }
    Describe(state, fixture);
    state.counters["peak_heap_MB"] = double(peak) / 1e6;
    state.counters["project_heap_MB"] = double(retained) / 1e6;
}

// The file's text as a save writes it (straight from the model), without the file system.
void BM_SaveToText(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = gHeapNow.load();
        gHeapPeak.store(before);
        std::string text = fixture.Project->ToJSONText();
        benchmark::DoNotOptimize(text);
        peak = gHeapPeak.load() - before;
    }
    Describe(state, fixture);
    state.counters["peak_heap_MB"] = double(peak) / 1e6;
}

// The same text by way of the JSON value, for comparison.
void BM_SaveViaJsonValue(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    for (auto _ : state) {
        std::string text = fixture.Project->ToJSON().dump();
        benchmark::DoNotOptimize(text);
    }
    Describe(state, fixture);
}

// The whole save: ToJSON, text, temporary file, fsync, rename.
void BM_SaveProject(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    // Saving to a separate target leaves the fixture file untouched for the open benchmarks. The
    // target is deleted afterwards.
    const std::string target = fixture.File + ".saved";
    for (auto _ : state)
        if (!WriteProjectToFile(*fixture.Project, target))
            state.SkipWithError("save failed");
    std::filesystem::remove(target);
    Describe(state, fixture);
}

// ---- the project tree ----

// Every query one rebuild of the project tree makes, with the command-state queries of every device node:
// per space its devices (sorted by their text), per control point its assignment, per device its kind and
// command states, per channel node its kind and linked state.
int64_t TreePass(const TBrevantiProject& project) {
    const TDbDevices& devices = project.Devices();
    // Starts at 1 for the root node. Each space adds 3 nodes, each zone 1, and each control point
    // 2 if a channel is assigned, otherwise 1. The count is returned so that DoNotOptimize keeps
    // all the queries.
    int64_t nodes = 1;
    for (const auto& building : project.Site().Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces()) {
                nodes += 3;
                for (const auto& zone : space->LightingZones()) {
                    ++nodes;
                    for (const auto& point : zone->LightingConnections())
                        nodes += point->GetChannelUID().IsEmpty() ? 1 : 2;
                }
                std::vector<std::pair<std::string, const TDbDevice*>> shown;
                for (const TDbDevice* device : devices.DevicesInSpace(space->GetUID())) {
                    std::string text = device->GetDeviceDescription();
                    if (!device->GetLabeling().empty())
                        text += " (" + device->GetLabeling() + ")";
                    shown.emplace_back(NameSortKey(text), device);
                }
                // Pairs compare by key first and by pointer only when keys tie, so devices whose
                // texts are equal still sort in a fixed order.
                std::sort(shown.begin(), shown.end());
                for (const auto& [key, device] : shown) {
                    const TGuid& uid = device->GetDeviceUID();
                    // Looks the device up by uid through the collection, rather than using the
                    // pointer at hand, so the uid index is queried once per device.
                    nodes += devices.DeviceByUID(uid)->HasSettings() ? 1 : 2;
                    nodes += devices.DeviceIsLinked(uid) ? 1 : 0;
                    nodes += devices.SendersToDeviceHaveRadioIds(uid) ? 1 : 0;
                    nodes += device->IsLightingController() ? 1 : 0;
                    // The loop starts at index 1, so the first channel of each device is not
                    // queried.
                    for (int i = 1; i < device->Channels().Count(); ++i) {
                        const TGuid& channel = device->Channels().Items(i).GetUID();
                        nodes += devices.ChannelByUID(channel) != nullptr ? 1 : 0;
                        nodes += devices.ChannelLinks().ChannelIsLinked(channel) ? 1 : 0;
                    }
                }
            }
    return nodes;
}

void BM_TreePass(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TreePass(*fixture.Project));
    Describe(state, fixture);
}

// The same after a command that moved a device: the device indexes are rebuilt once, inside the pass.
void BM_TreePassAfterChange(benchmark::State& state) {
    Fixture& fixture = FixtureFor(int(state.range(0)));
    TDbDevice& device = fixture.Project->Devices().Items(0);
    for (auto _ : state) {
        // Setting the device's own space again leaves the project the same from one iteration to
        // the next. Each pass still rebuilds the indexes, which is what the comment above
        // describes.
        device.SetSpaceUID(device.GetSpaceUID());
        benchmark::DoNotOptimize(TreePass(*fixture.Project));
    }
    Describe(state, fixture);
}

// The two device counts every benchmark runs with. Each count gets its own fixture, built the
// first time it is used.
constexpr int kSmall = 2000;
constexpr int kLarge = 10000;

BENCHMARK(BM_NlohmannParse)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToText)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveViaJsonValue)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreePass)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreePassAfterChange)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brevanti

// A custom main replaces BENCHMARK_MAIN so that the fixture files can be deleted after all
// benchmarks have run. The static fixtures do not delete them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Matches both the prefix and "-<pid>.bpf", so only this process's project files are removed
    // and files from other runs stay.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (entry.path().filename().string().rfind("brevanti-bench-", 0) == 0 &&
            entry.path().filename().string().find("-" + std::to_string(getpid()) + ".bpf") != std::string::npos)
            std::filesystem::remove(entry.path());
    return 0;
}

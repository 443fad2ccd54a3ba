// Reading the whole sample library the way a new project does: every device type with its channels, parameters
// and enumeration texts, each turned into a default device. "types" counts the device types per pass.
#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "db/shipped_library.h"
#include "model/device_type.h"
#include "model/project_device.h"
#include "model/project_devices.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

namespace brevanti {
namespace {

// Builds a library database once, in a fresh temporary folder, from the shipped document, and
// collects the id of every device type it holds. The destructor deletes the folder and everything
// in it, including the file that BM_BuildLibraryFromTheShippedDocument writes there.
struct TSampleLibrary {
    std::string Folder;
    std::string Path;
    std::vector<TGuid> TypeIds;

    TSampleLibrary() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/brevanti-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        Folder = pattern;
        Path = Folder + "/NorvaleData.sdb";
        TdmMigrate migrate;
        // Any install failure throws here, so no benchmark runs against a half-built library.
        const auto result = migrate.InstallLibraryFromDocument(json::parse(ShippedLibraryDocument()), Path);
        if (!result.NoError)
            throw std::runtime_error(result.ErrorMessage);
        TSqliteConnection connection;
        connection.Open(Path, TSqliteConnection::TOpenMode::omReadOnly);
        auto query = connection.Prepare("SELECT DeviceTypeId FROM DeviceType");
        while (query.Step())
            TypeIds.push_back(TGuid::Parse("{" + query.AsText("DeviceTypeId") + "}"));
    }
    ~TSampleLibrary() {
        std::error_code ec;
        // Uses the error_code overload so that a failed removal during static destruction at exit
        // reports nothing instead of throwing.
        std::filesystem::remove_all(Folder, ec);
    }
};

const TSampleLibrary& Sample() {
    // A function-local static: the first benchmark to call this builds the library, and every
    // later benchmark shares it until the program exits.
    static const TSampleLibrary sample;
    return sample;
}

void BM_DefaultDevicesOfEveryType(benchmark::State& state) {
    const TSampleLibrary& sample = Sample();
    TdmBrevanti app(sample.Path);
    size_t settings = 0;
    for (auto _ : state) {
        TDbDevices devices;
        for (const TGuid& uid : sample.TypeIds) {
            auto device = std::make_unique<TDbDevice>();
            const auto result = app.SqliteProjectDeviceReadAsDefault(uid, *device);
            if (!result.NoError)
                state.SkipWithError(result.ErrorMessage.c_str());
            for (const auto& channel : device->Channels())
                settings += channel->Settings().Count();
            devices.Add(std::move(device));
        }
        benchmark::DoNotOptimize(devices);
    }
    state.counters["types"] = static_cast<double>(sample.TypeIds.size());
    // kAvgIterations divides the running total by the number of iterations. For example, three
    // passes of 500 settings add up to 1500, which is reported as 500 per pass.
    state.counters["settings"] = benchmark::Counter(static_cast<double>(settings), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DefaultDevicesOfEveryType)->Unit(benchmark::kMillisecond);

void BM_OfferedTypesAndTheirDefaultDevices(benchmark::State& state) {
    TdmBrevanti app(Sample().Path);
    for (auto _ : state) {
        TDbDeviceTypes types;
        app.DeviceTypesByActiveLevelRead(types, true);
        TDbDevices devices;
        const auto result = app.AddDefaultDevicesOfDeviceType(types, devices);
        if (!result.NoError)
            state.SkipWithError(result.ErrorMessage.c_str());
        benchmark::DoNotOptimize(devices);
    }
}
BENCHMARK(BM_OfferedTypesAndTheirDefaultDevices)->Unit(benchmark::kMillisecond);

void BM_BuildLibraryFromTheShippedDocument(benchmark::State& state) {
    const TSampleLibrary& sample = Sample();
    const json document = json::parse(ShippedLibraryDocument());
    // Each iteration installs over this same path in the sample's folder, and the sample's
    // destructor deletes the file.
    const std::string path = sample.Folder + "/built.sdb";
    for (auto _ : state) {
        TdmMigrate migrate;
        const auto result = migrate.InstallLibraryFromDocument(document, path);
        if (!result.NoError)
            state.SkipWithError(result.ErrorMessage.c_str());
    }
}
BENCHMARK(BM_BuildLibraryFromTheShippedDocument)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brevanti

BENCHMARK_MAIN();

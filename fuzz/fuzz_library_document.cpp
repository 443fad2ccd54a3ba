// A library document's bytes (as `library build` and the library update receive them): parsed and built into a
// library file, which is then checked as every built library is.
#include "db/dm_migrate.h"
#include "model/json_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brevanti;
    json document;
    std::string error;
    if (!ParseJSONText(std::string_view(reinterpret_cast<const char*>(data), size), document, error))
        return 0;
    // Memory-backed where there is such a folder: the builder syncs its file to disk.
    static const std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    static const std::string path = folder + "/brevanti-fuzz-library-" + std::to_string(::getpid()) + ".sdb";
    TdmMigrate migrate;
    migrate.InstallLibraryFromDocument(document, path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}

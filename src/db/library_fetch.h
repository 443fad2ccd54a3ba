#pragma once

#include "model/db_operation_result.h"
#include "radio/conversion_utils.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace brevanti {

// Where the library document is served: plain HTTP, base path "radserver", API version "2", resource
// "NorvaleTables". Host and port come from the preferences.
inline constexpr const char* kLibraryBasePath = "radserver";
inline constexpr const char* kLibraryApiVersion = "2";
inline constexpr const char* kLibraryResource = "NorvaleTables";
inline constexpr const char* kDefaultLibraryHost = "localhost";
inline constexpr int kDefaultLibraryPort = 80;

struct TLibraryEndpoint {
    std::string Host = kDefaultLibraryHost;
    int Port = kDefaultLibraryPort;
    std::chrono::milliseconds ConnectTimeout{10000};
    // Longest silence while the reply is read, and longest time for the whole download.
    std::chrono::milliseconds ReadTimeout{30000};
    std::chrono::milliseconds TotalTimeout{300000};
    // The document is held in memory whole; a larger reply is refused rather than exhausting memory.
    size_t MaxDocumentBytes = size_t{64} * 1024 * 1024;
    // Called while the document arrives, with the bytes received so far (every 256 KiB), for a user watching.
    std::function<void(size_t received)> OnProgress;
};

// "/radserver/v2/NorvaleTables"
std::string LibraryResourcePath();

// One GET of the resource; the reply must be status 200 with a JSON object. Never raises.
TDbOperationResult FetchLibraryDocument(const TLibraryEndpoint& endpoint, json& document);

} // namespace brevanti

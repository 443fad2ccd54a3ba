#pragma once

#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace brevanti::sim {

using TVersion = std::array<uint8_t, 4>;

struct TSimGatewayIdentity {
    std::string AppDescription = "BREVANTI SIM GW"; // at most 16 characters are sent
    TVersion AppVersion{2, 11, 1, 0};
    TVersion ApiVersion{2, 6, 3, 0};
    TEnOceanRadioId ChipId = Uint32ToRadioId(0x0181A2B3);
    TVersion ChipVersion{69, 79, 4, 0};
};

enum class TSimChunking { scNone, scBytes, scRandom };

struct TSimFaults {
    TSimChunking Chunking = TSimChunking::scNone;
    std::chrono::milliseconds ChunkGap{1}; // between two chunks of the output
    int MaxChunk = 8;                      // largest random chunk
    int NoiseBytes = 0;                    // random bytes before every frame to the host
    int BadChecksumEvery = 0;              // every n-th frame to the host gets a wrong data checksum
    double HangUpAfterSeconds = 0;         // 0: never
    uint32_t Seed = 1;
};

struct TSimScenario {
    TSimGatewayIdentity Gateway;
    int SilentPorts = 0;
    std::chrono::milliseconds AnswerDelay{0};
    TSimFaults Faults;
    std::string LogPath; // empty: stderr
    json Raw;            // the whole document; extensions read their own members from it
};

// Raises std::runtime_error naming the member that is wrong. Members not known here are left to the extensions.
TSimScenario LoadScenario(const json& document);
// The scenario without a file: a gateway that answers, a little air traffic.
json DefaultScenario();

} // namespace brevanti::sim

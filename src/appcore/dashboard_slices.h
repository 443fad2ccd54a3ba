#pragma once

#include "radio/packet_esp3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brevanti {

class TEnOceanTransmitterList;
class TEnOceanMessage;

// One slice of a dashboard pie: its label, its value, and its colour as 32-bit ARGB (0 = the chart's palette).
struct TChartSlice {
    std::string Label;
    double Value = 0;
    uint32_t Color = 0;
    friend bool operator==(const TChartSlice&, const TChartSlice&) = default;
};

inline constexpr const char* kRorgChartTitle = "Received Message by Type";
inline constexpr const char* kSignalChartTitle = "Signal Strength by Category";
inline constexpr const char* kNoDataLabel = "No Data";
inline constexpr uint32_t kNoDataColor = 0xFF909090;
inline constexpr uint32_t kGoodColor = 0xFF8FBC8F;
inline constexpr uint32_t kFairColor = 0xFFFFD700;
inline constexpr uint32_t kPoorColor = 0xFFFF0000;
inline constexpr uint32_t kUnknownColor = 0xFF808080;
// A transmitter not heard for longer than this counts as "Unknown" whatever its last signal was.
inline constexpr auto kSignalFreshness = std::chrono::minutes(5);

// Transmitters per RORG, in RORG order, labelled with the RORG's short text; one grey "No Data" slice without any.
std::vector<TChartSlice> ComputeRorgSlices(const TEnOceanTransmitterList& transmitters);
// Always "Good", "Fair", "Poor", "Unknown", counted at the time given.
std::vector<TChartSlice> ComputeSignalSlices(const TEnOceanTransmitterList& transmitters, TPacketTimeStamp now);

// The message event's update: radio telegrams from a sender other than 00000000 update the list. True when the
// list changed.
bool UpdateTransmittersFromMessage(TEnOceanTransmitterList& transmitters, const TEnOceanMessage& message);

// Chart colours of the two themes (32-bit ARGB).
struct TChartTheme {
    uint32_t Background;
    uint32_t Text;
    uint32_t Axis;
};
inline constexpr TChartTheme kLightChartTheme{0xFFEDF2F7, 0xFF33639B, 0xFF000000};
inline constexpr TChartTheme kDarkChartTheme{0xFF131315, 0xFF94DBC2, 0xFFFFFFFF};

} // namespace brevanti

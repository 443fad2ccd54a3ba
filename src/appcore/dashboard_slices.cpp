/*
 * Turns the transmitter list into the slices of the two dashboard pies and folds incoming messages
 * into that list. ComputeRorgSlices counts transmitters per RORG byte. ComputeSignalSlices sorts
 * them into four signal classes by last RSSI and by age at a given time.
 * UpdateTransmittersFromMessage is the feed that keeps the list current between redraws.
 */
#include "appcore/dashboard_slices.h"

#include "gateway/transmitter_list.h"
#include "radio/enocean_message.h"
#include "radio/enocean_rorg.h"
#include "radio/telegram.h"

#include <array>

namespace brevanti {

std::vector<TChartSlice> ComputeRorgSlices(const TEnOceanTransmitterList& transmitters) {
    // An empty list still yields one slice, with value 0, so the chart has something to draw.
    if (transmitters.Count() == 0)
        return {{kNoDataLabel, 0, kNoDataColor}};
    // There is one counter for each byte value, so walking the indices in order gives the slices
    // in RORG order without sorting.
    std::array<int, 256> counts{};
    for (int i = 0; i < transmitters.Count(); ++i)
        ++counts[transmitters.GetItems(i).GetRORG()];
    std::vector<TChartSlice> slices;
    for (int rorg = 0; rorg < 256; ++rorg)
        if (counts[static_cast<size_t>(rorg)] > 0)
            slices.push_back({TEnOceanRORGHelper::ShortDescription(static_cast<TEnOceanRORG>(rorg)),
                              static_cast<double>(counts[static_cast<size_t>(rorg)]), 0});
    return slices;
}

std::vector<TChartSlice> ComputeSignalSlices(const TEnOceanTransmitterList& transmitters, TPacketTimeStamp now) {
    int good = 0, fair = 0, poor = 0, unknown = 0;
    for (int i = 0; i < transmitters.Count(); ++i) {
        const auto& t = transmitters.GetItems(i);
        // "At most five whole minutes old": the age is truncated to minutes before the comparison.
        const auto age = std::chrono::duration_cast<std::chrono::minutes>(now - t.GetLastMessageReceived());
        // RSSI is in -dBm, so a smaller number is a stronger signal; 255 is counted as "Unknown".
        const uint8_t rssi = t.GetLastRSSI();
        // Age 5 min 59 s truncates to 5 and is still fresh, while 6 min is Unknown. Then RSSI 70
        // is Good, 71 to 85 is Fair, and 86 to 254 is Poor.
        if (age > kSignalFreshness || rssi == 255)
            ++unknown;
        else if (rssi <= 70)
            ++good;
        else if (rssi <= 85)
            ++fair;
        else
            ++poor;
    }
    // All four slices come back even when their count is 0, so the order and colours stay fixed.
    return {{"Good", static_cast<double>(good), kGoodColor},
            {"Fair", static_cast<double>(fair), kFairColor},
            {"Poor", static_cast<double>(poor), kPoorColor},
            {"Unknown", static_cast<double>(unknown), kUnknownColor}};
}

bool UpdateTransmittersFromMessage(TEnOceanTransmitterList& transmitters, const TEnOceanMessage& message) {
    if (message.GetMessageType() != TEnOceanMessageType::emtRadioTelegram || message.GetSenderId() == kNoRadioId)
        return false;
    const TRadioTelegram* telegram = message.GetTelegram();
    // A message without a parsed telegram is still recorded, with RORG 0.
    const uint8_t rorg = telegram ? static_cast<uint8_t>(telegram->GetRORG()) : 0;
    // The result is true for every accepted message, whether or not UpdateTransmitter changed the
    // entry.
    transmitters.UpdateTransmitter(message.GetSenderId(), message.GetTimeStamp(), message.GetRSSI(), rorg);
    return true;
}

} // namespace brevanti

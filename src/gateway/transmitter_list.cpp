/*
 * Keeps one entry per radio ID in arrival order, found by linear search; sorting and reversing
 * reorder entries in place, so indexes returned earlier become stale.
 */
#include "gateway/transmitter_list.h"

#include <algorithm>

namespace brevanti {

int TEnOceanTransmitterList::UpdateTransmitter(const TEnOceanRadioId& radioId, TPacketTimeStamp time, uint8_t rssi,
                                               uint8_t rorg) {
    int index = IndexOfTransmitter(radioId);
    if (index < 0) {
        fItems.push_back(std::make_unique<TEnOceanTransmitter>(radioId));
        // The new entry is last: with three entries listed, a new ID gets index 3.
        index = Count() - 1;
    }
    auto& transmitter = *fItems[size_t(index)];
    transmitter.SetLastMessageReceived(time);
    transmitter.SetLastRSSI(rssi);
    transmitter.SetRORG(rorg);
    return index;
}

int TEnOceanTransmitterList::IndexOfTransmitter(const TEnOceanRadioId& radioId) const {
    const auto it =
        std::find_if(fItems.begin(), fItems.end(), [&](const auto& item) { return item->GetRadioId() == radioId; });
    // First match only, or -1 when absent.
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TEnOceanTransmitterList::DeleteTransmitter(const TEnOceanRadioId& radioId) {
    const int index = IndexOfTransmitter(radioId);
    // Entries after the removed one shift down by one index.
    if (index >= 0)
        fItems.erase(fItems.begin() + index);
}

void TEnOceanTransmitterList::SortByRadioId() {
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        return RadioIdToUint32(a->GetRadioId()) < RadioIdToUint32(b->GetRadioId());
    });
}

void TEnOceanTransmitterList::SortByRSSI() {
    // Stable, so equal RSSI keeps prior order: 40, 90, 60 become 90, 60, 40.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a->GetLastRSSI() > b->GetLastRSSI(); });
}

void TEnOceanTransmitterList::ReverseList() {
    std::reverse(fItems.begin(), fItems.end());
}

} // namespace brevanti

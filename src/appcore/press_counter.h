#pragma once

#include "radio/enocean_ids.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brevanti {

// Recognises a switch station by three presses of one sender within the press window. Two presses are remembered
// per sender; presses further apart slide that window, and other senders' records that have gone stale are dropped
// as later presses walk past them.
class TPressCounter {
public:
    static constexpr int64_t kPressWindowMs = 5000;

    // Counts a press of the sender at nowMs (a steady clock); true when it is the third press within the window.
    bool AddPress(const TEnOceanRadioId& sender, int64_t nowMs);
    void Clear() { fPresses.clear(); }
    size_t RecordCount() const { return fPresses.size(); }

private:
    struct TPressRecord {
        TEnOceanRadioId RadioId;
        int64_t FirstPress = 0;
        std::optional<int64_t> SecondPress;
        int PressCount = 1;
    };
    std::vector<TPressRecord> fPresses;
};

} // namespace brevanti

/*
 * Counts presses per sender and reports the third one that falls within kPressWindowMs. Each
 * AddPress walks the records from newest to oldest and stops once the sender is identified, so
 * stale records of other senders are pruned only up to that point.
 */
#include "appcore/press_counter.h"

#include <cstdlib>
#include <limits>

namespace brevanti {

bool TPressCounter::AddPress(const TEnOceanRadioId& sender, int64_t nowMs) {
    constexpr int64_t W = kPressWindowMs;
    bool identified = false;
    bool known = false;
    for (size_t i = fPresses.size(); i-- > 0 && !identified;) {
        TPressRecord& record = fPresses[i];
        // The absolute difference measures a press the same whichever side of the record it falls
        // on.
        const int64_t d1 = std::llabs(nowMs - record.FirstPress);
        const int64_t d2 =
            record.SecondPress ? std::llabs(nowMs - *record.SecondPress) : std::numeric_limits<int64_t>::max();
        if (!(record.RadioId == sender)) {
            if (d1 > W && d2 > W)
                fPresses.erase(fPresses.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        known = true;
        if (record.PressCount == 2) {
            // Take presses at 0, 2000 and 4000 ms. At the third, d1 is 4000 and d2 is 2000, so it
            // identifies. The window then slides to 2000/4000, so a press at 6000 identifies
            // again.
            if (d1 <= W && d2 <= W) {
                identified = true;
                record.FirstPress = *record.SecondPress;
                record.SecondPress = nowMs;
            } else if (d2 <= W) {
                record.FirstPress = *record.SecondPress;
                record.SecondPress = nowMs;
            } else {
                // Both presses are stale, so the count restarts with this press.
                record.PressCount = 1;
                record.FirstPress = nowMs;
                record.SecondPress.reset();
            }
        } else if (d1 > W) {
            record.FirstPress = nowMs;
            record.SecondPress.reset();
        } else {
            record.PressCount = 2;
            record.SecondPress = nowMs;
        }
    }
    // A sender without a record starts at one press.
    if (!known)
        fPresses.push_back({sender, nowMs, std::nullopt, 1});
    return identified;
}

} // namespace brevanti

#pragma once

#include "gateway/steady_clock.h"

#include <atomic>

namespace brevanti::test {

// A steady clock that moves only when told, to age packets without waiting.
class TManualClock final : public ISteadyClock {
public:
    time_point Now() const override { return fNow.load(); }
    void Advance(std::chrono::steady_clock::duration by) { fNow = fNow.load() + by; }

private:
    std::atomic<time_point> fNow{std::chrono::steady_clock::now()};
};

} // namespace brevanti::test

#pragma once

#include <chrono>
#include <memory>

namespace brevanti {

// Source of "now" for ageing and time-outs. Wall-clock jumps must never age packets or stretch a wait, so the
// gateway layer only ever reads a steady clock; tests inject a manual one to age packets without sleeping.
class ISteadyClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~ISteadyClock() = default;
    virtual time_point Now() const = 0;
};

class TSteadyClock final : public ISteadyClock {
public:
    time_point Now() const override { return std::chrono::steady_clock::now(); }

    // The process-wide real clock; never freed.
    static std::shared_ptr<ISteadyClock> Default() {
        static const std::shared_ptr<ISteadyClock> clock = std::make_shared<TSteadyClock>();
        return clock;
    }
};

} // namespace brevanti

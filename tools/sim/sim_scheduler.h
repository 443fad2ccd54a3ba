#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace brevanti::sim {

// Timed actions of the simulator's single thread (answers after a delay, air traffic, faults). Actions due at the
// same time run in the order they were scheduled.
class TSimScheduler {
public:
    using clock = std::chrono::steady_clock;
    using TAction = std::function<void()>;

    void At(clock::time_point when, TAction action);
    void After(std::chrono::milliseconds delay, TAction action) { At(clock::now() + delay, std::move(action)); }

    // Milliseconds until the next action (0 when one is due), -1 when nothing is scheduled: a poll() time-out.
    int MillisecondsUntilNext() const;
    // Runs every action that is due now, including ones that become due while running.
    void RunDue();

private:
    struct TItem {
        clock::time_point When;
        uint64_t Order;
        TAction Action;
        bool operator>(const TItem& other) const {
            return When != other.When ? When > other.When : Order > other.Order;
        }
    };
    std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> fItems;
    uint64_t fNextOrder = 0;
};

} // namespace brevanti::sim

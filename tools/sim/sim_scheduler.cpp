/*
 * Keeps timed actions in a min-heap ordered by time, then by scheduling order, and runs the ones
 * that are due.
 */
#include "sim_scheduler.h"

namespace brevanti::sim {

void TSimScheduler::At(clock::time_point when, TAction action) {
    fItems.push({when, fNextOrder++, std::move(action)});
}

int TSimScheduler::MillisecondsUntilNext() const {
    if (fItems.empty())
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(fItems.top().When - clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

void TSimScheduler::RunDue() {
    while (!fItems.empty() && fItems.top().When <= clock::now()) {
        // Copied and popped before running, since the action may schedule more and change the
        // heap's top.
        TAction action = fItems.top().Action;
        fItems.pop();
        action();
    }
}

} // namespace brevanti::sim

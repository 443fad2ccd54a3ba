#include "gateway/interval_timer.h"
#include "gateway/ui_loop.h"
#include "support/ui_dispatcher_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace brevanti;
using namespace brevanti::test;
using namespace std::chrono_literals;

namespace {

struct UiLoopHarness {
    TUiLoop Loop;
    IUiDispatcher& Dispatcher() { return Loop; }
    bool PumpFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
        return Loop.PumpFor(predicate, timeout);
    }
    void Shutdown() { Loop.Shutdown(); }
    void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler) {
        Loop.SetUnhandledExceptionHandler(std::move(handler));
    }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(UiLoop, UiDispatcherContract, UiLoopHarness);

TEST(UiLoop, PumpUntilReturnsFalseAtTheDeadlineAndExceptionsGoToTheHandler) {
    TUiLoop loop;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.PumpFor([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);

    std::string seen;
    loop.SetUnhandledExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen = e.what();
        }
    });
    bool after = false;
    loop.Post([] { throw std::runtime_error("escaped"); });
    loop.Post([&] { after = true; });
    loop.ProcessEvents();
    EXPECT_EQ(seen, "escaped");
    EXPECT_TRUE(after);
}

TEST(UiLoop, TheDeadlineHoldsUnderABacklogThatNeverDrains) {
    // Each task queues the next before it ends, and a second thread keeps a backlog of its own: the queue is never
    // empty when the pump looks at it. The flood stops by itself after a few seconds, so a pump that waits for an
    // empty queue fails the timing check instead of hanging the test.
    TUiLoop loop;
    const auto floodEnds = std::chrono::steady_clock::now() + 3s;
    std::function<void()> flood = [&] {
        std::this_thread::sleep_for(200us);
        if (std::chrono::steady_clock::now() < floodEnds)
            loop.Post(flood);
    };
    loop.Post(flood);
    std::jthread poster([&](std::stop_token stop) {
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < floodEnds) {
            loop.Post([] { std::this_thread::sleep_for(50us); });
            std::this_thread::sleep_for(20us);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.PumpFor([] { return false; }, 100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    poster.request_stop();
    poster.join();
    loop.Shutdown();
}

TEST(IntervalTimer, TicksOnTheUiThreadUntilStoppedAndDropsQueuedTicksOnStop) {
    TUiLoop loop;
    TIntervalTimer timer(loop);
    int ticks = 0;
    timer.Start(10ms, [&] { ++ticks; });
    EXPECT_TRUE(loop.PumpFor([&] { return ticks >= 3; }, 2s));
    // A tick that is queued but not yet run when the timer stops never runs.
    std::this_thread::sleep_for(30ms);
    timer.Stop();
    int atStop = ticks;
    loop.PumpFor([] { return false; }, 40ms);
    EXPECT_EQ(ticks, atStop);
}

#include "gateway/interval_timer.h"
#include "gateway/ui_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace brevanti;
using namespace std::chrono_literals;

TEST(UiLoop, PostedTasksRunInOrderOnTheUiThreadOnlyWhenPumped) {
    TUiLoop loop;
    std::vector<int> order;
    std::thread::id ranOn;
    std::jthread worker([&] {
        for (int i = 0; i < 3; ++i)
            loop.Post([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(loop.PumpFor([&] { return order.size() == 3; }, 2s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiLoop, InvokeRunsOnTheUiThreadAndWaitsOrRunsInlineThere) {
    TUiLoop loop;
    int value = 0;
    EXPECT_TRUE(loop.Invoke([&] { value = 1; })); // inline on the UI thread
    EXPECT_EQ(value, 1);

    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::jthread worker([&] {
        loop.Invoke([&] {
            ranOn = std::this_thread::get_id();
            value = 2;
        });
        returned = true;
    });
    EXPECT_TRUE(loop.PumpFor([&] { return returned.load(); }, 2s));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiLoop, InvokeRethrowsInTheCallerWhatTheTaskThrew) {
    TUiLoop loop;
    std::atomic<bool> caught{false};
    std::jthread worker([&] {
        try {
            loop.Invoke([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "boom";
        }
    });
    EXPECT_TRUE(loop.PumpFor([&] { return caught.load(); }, 2s));
}

// An owner that joins its worker from the UI thread must not deadlock on the worker's pending Invoke.
TEST(UiLoop, AWaitingInvokeGivesUpOnStopOrShutdownWithoutRunningTheTask) {
    for (bool byShutdown : {false, true}) {
        SCOPED_TRACE(byShutdown ? "shutdown" : "stop requested");
        TUiLoop loop;
        bool ran = false;
        std::atomic<int> result{-1};
        std::jthread worker([&](std::stop_token stop) { result = loop.Invoke([&] { ran = true; }, stop) ? 1 : 0; });
        // Not pumped: the task stays queued until the caller gives up.
        std::this_thread::sleep_for(20ms);
        if (byShutdown)
            loop.Shutdown();
        else
            worker.request_stop();
        worker.join();
        loop.ProcessEvents();
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(ran);
        if (byShutdown) {
            EXPECT_FALSE(loop.Invoke([&] { ran = true; }));
            loop.Post([&] { ran = true; });
            loop.ProcessEvents();
            EXPECT_FALSE(ran);
        }
    }
}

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

#include "gateway/interval_timer.h"
#include "gateway/ui_loop.h"
#include "support/ui_dispatcher_contract.h"

#include <gtest/gtest.h>

#include <atomic>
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

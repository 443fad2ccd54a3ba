#pragma once

// What every UI dispatcher promises, run against each implementation (the loop of the command-line tool and the
// tests, and the desktop event loop). A harness type H supplies:
//   IUiDispatcher& Dispatcher();
//   bool PumpFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
//   void Shutdown();
//   void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler);

#include "gateway/ui_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brevanti::test {

template <typename H> class UiDispatcherContract : public ::testing::Test {
protected:
    H fHarness;
};

TYPED_TEST_SUITE_P(UiDispatcherContract);

TYPED_TEST_P(UiDispatcherContract, PostedTasksRunInOrderOnTheUiThreadOnlyWhenPumped) {
    using namespace std::chrono_literals;
    auto& ui = this->fHarness.Dispatcher();
    std::vector<int> order;
    std::thread::id ranOn;
    std::jthread worker([&] {
        for (int i = 0; i < 3; ++i)
            ui.Post([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(this->fHarness.PumpFor([&] { return order.size() == 3; }, 2000ms));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(ui.IsUiThread());
}

TYPED_TEST_P(UiDispatcherContract, InvokeRunsOnTheUiThreadAndWaitsOrRunsInlineThere) {
    using namespace std::chrono_literals;
    auto& ui = this->fHarness.Dispatcher();
    int value = 0;
    EXPECT_TRUE(ui.Invoke([&] { value = 1; })); // inline on the UI thread
    EXPECT_EQ(value, 1);

    std::atomic<bool> returned{false};
    std::atomic<bool> workerIsUi{true};
    std::thread::id ranOn;
    std::jthread worker([&] {
        workerIsUi = ui.IsUiThread();
        ui.Invoke([&] {
            ranOn = std::this_thread::get_id();
            value = 2;
        });
        returned = true;
    });
    EXPECT_TRUE(this->fHarness.PumpFor([&] { return returned.load(); }, 2000ms));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(workerIsUi);
}

TYPED_TEST_P(UiDispatcherContract, InvokeRethrowsInTheCallerWhatTheTaskThrew) {
    using namespace std::chrono_literals;
    auto& ui = this->fHarness.Dispatcher();
    std::atomic<bool> caught{false};
    std::jthread worker([&] {
        try {
            ui.Invoke([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "boom";
        }
    });
    EXPECT_TRUE(this->fHarness.PumpFor([&] { return caught.load(); }, 2000ms));
}

// An owner that joins its worker from the UI thread must not deadlock on the worker's pending Invoke.
TYPED_TEST_P(UiDispatcherContract, AWaitingInvokeGivesUpOnStopOrShutdownWithoutRunningTheTask) {
    using namespace std::chrono_literals;
    for (bool byShutdown : {false, true}) {
        SCOPED_TRACE(byShutdown ? "shutdown" : "stop requested");
        TypeParam harness;
        auto& ui = harness.Dispatcher();
        bool ran = false;
        std::atomic<int> result{-1};
        std::jthread worker([&](std::stop_token stop) { result = ui.Invoke([&] { ran = true; }, stop) ? 1 : 0; });
        // Not pumped: the task stays queued until the caller gives up.
        std::this_thread::sleep_for(20ms);
        if (byShutdown)
            harness.Shutdown();
        else
            worker.request_stop();
        worker.join();
        ui.ProcessEvents();
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(ran);
        if (byShutdown) {
            EXPECT_FALSE(ui.Invoke([&] { ran = true; }));
            ui.Post([&] { ran = true; });
            ui.ProcessEvents();
            harness.PumpFor([] { return false; }, 20ms);
            EXPECT_FALSE(ran);
        }
    }
}

// An exception that escapes a posted task reaches the handler and the tasks behind it still run.
TYPED_TEST_P(UiDispatcherContract, AnEscapedExceptionGoesToTheHandlerAndTheQueueGoesOn) {
    using namespace std::chrono_literals;
    auto& ui = this->fHarness.Dispatcher();
    std::string seen;
    this->fHarness.SetUnhandledExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen = e.what();
        }
    });
    bool after = false;
    ui.Post([] { throw std::runtime_error("escaped"); });
    ui.Post([&] { after = true; });
    EXPECT_TRUE(this->fHarness.PumpFor([&] { return after; }, 2000ms));
    EXPECT_EQ(seen, "escaped");
}

REGISTER_TYPED_TEST_SUITE_P(UiDispatcherContract, PostedTasksRunInOrderOnTheUiThreadOnlyWhenPumped,
                            InvokeRunsOnTheUiThreadAndWaitsOrRunsInlineThere, InvokeRethrowsInTheCallerWhatTheTaskThrew,
                            AWaitingInvokeGivesUpOnStopOrShutdownWithoutRunningTheTask,
                            AnEscapedExceptionGoesToTheHandlerAndTheQueueGoesOn);

} // namespace brevanti::test

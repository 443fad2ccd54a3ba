#include "support/ui_dispatcher_contract.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui_test_app.h"

#include <gtest/gtest.h>

namespace brevanti::test {
namespace {

struct QtDispatcherHarness {
    // The application object must exist before the dispatcher: its wake-up notifier belongs to the event loop.
    bool AppReady = (UiApplication(), true);
    TQtUiDispatcher Ui;
    IUiDispatcher& Dispatcher() { return Ui; }
    bool PumpFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
        return PumpUntil(predicate, timeout);
    }
    void Shutdown() { Ui.Shutdown(); }
    void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler) {
        Ui.SetUnhandledExceptionHandler(std::move(handler));
    }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(QtEventLoop, UiDispatcherContract, QtDispatcherHarness);

// Many posts from many threads arrive complete and in each thread's order, with one wake-up per batch.
TEST(QtEventLoop, PostsFromManyThreadsAllRunInTheirOrder) {
    UiApplication();
    TQtUiDispatcher ui;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    ui.Post([&, t, i] { seen[static_cast<size_t>(t)].push_back(i); });
            });
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const auto& s : seen)
                if (static_cast<int>(s.size()) < kEach)
                    return false;
            return true;
        },
        std::chrono::seconds(5)));
    for (const auto& s : seen)
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
}

} // namespace brevanti::test

#pragma once

#include "gateway/ui_dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace brevanti {

// A UI thread without a windowing toolkit, for the command-line tool and the tests: the thread that creates the
// loop is its UI thread, and it runs the posted tasks whenever it pumps. Waiting for a predicate sleeps on a
// condition variable until a task arrives, so an idle loop costs no CPU.
class TUiLoop final : public IUiDispatcher {
public:
    using clock = std::chrono::steady_clock;

    TUiLoop();
    ~TUiLoop() override;

    void Post(TTask task) override;
    bool Invoke(const TTask& task, std::stop_token stop) override;
    using IUiDispatcher::Invoke;
    void ProcessEvents() override;
    bool IsUiThread() const override { return std::this_thread::get_id() == fUiThread; }

    // Runs tasks until the predicate holds (checked before the first wait and after every batch of tasks) or the
    // deadline passes, however many tasks are still queued then. Returns the predicate's last value.
    bool PumpUntil(const std::function<bool()>& predicate, clock::time_point deadline);
    bool PumpFor(const std::function<bool()>& predicate, clock::duration timeout) {
        return PumpUntil(predicate, clock::now() + timeout);
    }

    // Runs tasks until Quit is called (from any thread or from a task).
    void Run();
    void Quit();

    // After this, Post drops its task and Invoke refuses; waiting Invoke calls return false. Queued tasks are dropped.
    void Shutdown();
    bool ShutdownBegan() const;

    // Receives exceptions that escape a posted task; without a handler they are dropped, as the event loop of the
    // desktop application drops them.
    void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler);

private:
    struct TInvocation;
    bool RunQueued(std::optional<clock::time_point> deadline = std::nullopt);
    void RunOne(TTask& task);

    std::thread::id fUiThread;
    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable_any fInvocationChanged; // Invoke callers wait here
    std::deque<TTask> fTasks;
    bool fQuit = false;
    bool fShutdown = false;
    std::function<void(std::exception_ptr)> fUnhandled;
};

} // namespace brevanti

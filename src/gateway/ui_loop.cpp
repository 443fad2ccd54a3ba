#include "gateway/ui_loop.h"

#include <memory>

namespace brevanti {

namespace {

enum class TInvocationState { isPending, isRunning, isDone, isCancelled };

} // namespace

struct TUiLoop::TInvocation {
    TInvocationState State = TInvocationState::isPending;
    std::exception_ptr Error;
};

TUiLoop::TUiLoop() : fUiThread(std::this_thread::get_id()) {}

TUiLoop::~TUiLoop() {
    Shutdown();
}

void TUiLoop::Post(TTask task) {
    {
        std::lock_guard lock(fMutex);
        if (fShutdown)
            return;
        fTasks.push_back(std::move(task));
    }
    fWake.notify_all();
}

bool TUiLoop::Invoke(const TTask& task, std::stop_token stop) {
    if (IsUiThread()) {
        if (ShutdownBegan())
            return false;
        task();
        return true;
    }
    auto invocation = std::make_shared<TInvocation>();
    std::unique_lock lock(fMutex);
    if (fShutdown || stop.stop_requested())
        return false;
    // The wrapper may outlive this call (when the caller gives up), so it holds the state, never the caller's frame,
    // unless the state says the caller is still waiting.
    fTasks.push_back([this, invocation, &task] {
        {
            std::lock_guard guard(fMutex);
            if (invocation->State != TInvocationState::isPending)
                return;
            invocation->State = TInvocationState::isRunning;
        }
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard guard(fMutex);
            invocation->Error = error;
            invocation->State = TInvocationState::isDone;
        }
        fInvocationChanged.notify_all();
    });
    fWake.notify_all();
    auto& changed = fInvocationChanged;
    while (invocation->State != TInvocationState::isDone) {
        if (invocation->State == TInvocationState::isPending && (fShutdown || stop.stop_requested())) {
            invocation->State = TInvocationState::isCancelled;
            return false;
        }
        if (invocation->State == TInvocationState::isRunning)
            changed.wait(lock, [&] { return invocation->State == TInvocationState::isDone; });
        else
            changed.wait(lock, stop, [&] { return invocation->State != TInvocationState::isPending || fShutdown; });
    }
    if (invocation->Error)
        std::rethrow_exception(invocation->Error);
    return true;
}

void TUiLoop::RunOne(TTask& task) {
    try {
        task();
    } catch (...) {
        std::function<void(std::exception_ptr)> handler;
        {
            std::lock_guard lock(fMutex);
            handler = fUnhandled;
        }
        if (handler)
            handler(std::current_exception());
    }
}

bool TUiLoop::RunQueued(std::optional<clock::time_point> deadline) {
    // Only the tasks queued now: a steady stream of new posts must not keep the caller from checking its predicate.
    // A backlog that outlasts the caller's deadline is left for later: the deadline holds under any traffic.
    size_t budget;
    {
        std::lock_guard lock(fMutex);
        budget = fTasks.size();
    }
    bool ranAny = false;
    while (budget-- > 0) {
        TTask task;
        {
            std::lock_guard lock(fMutex);
            if (fShutdown || fTasks.empty())
                break;
            task = std::move(fTasks.front());
            fTasks.pop_front();
        }
        RunOne(task);
        ranAny = true;
        if (deadline && clock::now() >= *deadline)
            break;
    }
    return ranAny;
}

void TUiLoop::ProcessEvents() {
    RunQueued();
}

bool TUiLoop::PumpUntil(const std::function<bool()>& predicate, clock::time_point deadline) {
    for (;;) {
        RunQueued(deadline);
        if (predicate())
            return true;
        // Checked whether or not tasks are waiting: a queue that never drains must not keep the pump going.
        if (clock::now() >= deadline)
            return false;
        std::unique_lock lock(fMutex);
        if (fTasks.empty() || fShutdown) {
            if (!fWake.wait_until(lock, deadline, [&] { return !fTasks.empty() && !fShutdown; })) {
                lock.unlock();
                return predicate();
            }
        }
    }
}

void TUiLoop::Run() {
    for (;;) {
        {
            std::unique_lock lock(fMutex);
            fWake.wait(lock, [&] { return fQuit || (!fTasks.empty() && !fShutdown); });
            if (fQuit) {
                fQuit = false;
                return;
            }
        }
        RunQueued();
    }
}

void TUiLoop::Quit() {
    {
        std::lock_guard lock(fMutex);
        fQuit = true;
    }
    fWake.notify_all();
}

void TUiLoop::Shutdown() {
    std::deque<TTask> dropped;
    {
        std::lock_guard lock(fMutex);
        fShutdown = true;
        dropped.swap(fTasks);
    }
    fWake.notify_all();
    fInvocationChanged.notify_all();
    // Destroyed outside the lock: a task's captures may post or invoke while they die.
    dropped.clear();
}

bool TUiLoop::ShutdownBegan() const {
    std::lock_guard lock(fMutex);
    return fShutdown;
}

void TUiLoop::SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(fMutex);
    fUnhandled = std::move(handler);
}

} // namespace brevanti

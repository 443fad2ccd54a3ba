#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace brevanti {

// The one road from worker threads to the UI thread. The UI thread runs commands, the whole receive path and every
// completion; workers never touch UI-thread state directly.
class IUiDispatcher {
public:
    using TTask = std::function<void()>;

    virtual ~IUiDispatcher() = default;

    // Queues the task for the UI thread and returns at once. Tasks run in the order posted. Once shutdown began the
    // task is dropped.
    virtual void Post(TTask task) = 0;

    // Runs the task on the UI thread and waits for it; runs it inline when called on the UI thread. Returns false,
    // without running the task, once shutdown began or when stop is requested before the task started (so an owner
    // that joins its worker from the UI thread can never deadlock on it). An exception thrown by the task is
    // rethrown here.
    virtual bool Invoke(const TTask& task, std::stop_token stop) = 0;
    bool Invoke(const TTask& task) { return Invoke(task, std::stop_token{}); }

    // Runs the tasks that are queued now (the modal-wait loops of dialogs use it). Only on the UI thread.
    virtual void ProcessEvents() = 0;

    virtual bool IsUiThread() const = 0;
};

// An owner's liveness token for completions posted from its workers: the owner keeps a TLifetime member, and a
// posted completion runs only while the owner still exists. Owners are destroyed on the UI thread, which is also
// where the completion checks the token, so the check cannot race the destruction.
class TLifetime {
public:
    TLifetime() = default;
    TLifetime(const TLifetime&) = delete;
    TLifetime& operator=(const TLifetime&) = delete;

    std::weak_ptr<void> Watch() const { return fToken; }

private:
    std::shared_ptr<void> fToken = std::make_shared<char>(0);
};

inline void PostIfAlive(IUiDispatcher& ui, std::weak_ptr<void> alive, std::function<void()> task) {
    ui.Post([alive = std::move(alive), task = std::move(task)] {
        if (auto keep = alive.lock())
            task();
    });
}

} // namespace brevanti

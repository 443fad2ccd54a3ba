#pragma once

#include "gateway/ui_dispatcher.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace brevanti {

// The core's road to the UI thread on Qt's event loop. Tasks sit in a queue of our own (so that shutdown can drop
// them and Invoke can be cancelled); one write to an event descriptor per batch wakes the loop to run them, so no
// Qt object ever crosses threads and everything handed over goes through our own lock. The thread that creates
// the dispatcher is the UI thread.
class TQtUiDispatcher final : public QObject, public IUiDispatcher {
    Q_OBJECT
public:
    explicit TQtUiDispatcher(QObject* parent = nullptr);
    ~TQtUiDispatcher() override;

    void Post(TTask task) override;
    bool Invoke(const TTask& task, std::stop_token stop) override;
    using IUiDispatcher::Invoke;
    void ProcessEvents() override;
    bool IsUiThread() const override { return std::this_thread::get_id() == fUiThread; }

    // After this, Post drops its task and Invoke refuses; waiting Invoke calls return false. Queued tasks are dropped.
    void Shutdown();
    bool ShutdownBegan() const;

    // Receives exceptions that escape a task (the guarded runner's rule); without one they are dropped.
    void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler);

private:
    struct TInvocation;
    void Wake();
    void RunQueued();
    void RunOne(TTask& task);

    std::thread::id fUiThread;
    int fWakeFd = -1;
    mutable std::mutex fMutex;
    std::condition_variable_any fInvocationChanged;
    std::deque<TTask> fTasks;
    bool fWakePosted = false;
    bool fShutdown = false;
    std::function<void(std::exception_ptr)> fUnhandled;
};

} // namespace brevanti

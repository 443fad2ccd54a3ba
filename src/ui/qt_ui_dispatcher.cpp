/*
 * Hands tasks from any thread to the thread that built the dispatcher. Post queues a task and
 * returns; Invoke queues a wrapper and blocks until it has run, been refused or been cancelled.
 * Both share fTasks, fWakePosted and fShutdown under fMutex. A write of 1 to the eventfd wakes the
 * Qt loop, whose notifier drains the counter and calls RunQueued. RunQueued runs at most the tasks
 * queued when it started, and fWakePosted keeps the wakes to one per batch. Shutdown empties the
 * queue and wakes waiting Invoke callers so they can give up.
 */
#include "ui/qt_ui_dispatcher.h"

#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace brevanti {

namespace {

// Only a waiting caller sets isCancelled, and only while the state is still isPending; a wrapper
// that runs later sees a non-pending state and returns without touching the caller's task.
enum class TInvocationState { isPending, isRunning, isDone, isCancelled };

} // namespace

struct TQtUiDispatcher::TInvocation {
    TInvocationState State = TInvocationState::isPending;
    std::exception_ptr Error;
};

TQtUiDispatcher::TQtUiDispatcher(QObject* parent) : QObject(parent), fUiThread(std::this_thread::get_id()) {
    // Nonblocking, so the notifier's read never stalls the UI thread; the counter sums every
    // write, so one read clears all wakes since the last.
    fWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fWakeFd < 0)
        throw std::runtime_error("TQtUiDispatcher: no event descriptor");
    auto* notifier = new QSocketNotifier(fWakeFd, QSocketNotifier::Read, this);
    // The read resets the counter to zero, so the descriptor stops reading as ready until the next
    // Wake.
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        uint64_t count = 0;
        (void)::read(fWakeFd, &count, sizeof count);
        RunQueued();
    });
}

TQtUiDispatcher::~TQtUiDispatcher() {
    // Shutdown comes first, so Invoke callers still waiting return false before the queue and
    // condition variable go away.
    Shutdown();
    // The notifier (a child) must not watch a closed descriptor.
    qDeleteAll(findChildren<QSocketNotifier*>());
    ::close(fWakeFd);
}

void TQtUiDispatcher::Wake() {
    const uint64_t one = 1;
    (void)::write(fWakeFd, &one, sizeof one);
}

void TQtUiDispatcher::Post(TTask task) {
    // Only the poster that turns fWakePosted from false to true writes the wake, and it does so
    // after releasing the lock; five posts before the next RunQueued cost one write. After
    // Shutdown the task is dropped without a word.
    bool wake = false;
    {
        std::lock_guard lock(fMutex);
        if (fShutdown)
            return;
        fTasks.push_back(std::move(task));
        wake = !fWakePosted;
        fWakePosted = true;
    }
    if (wake)
        Wake();
}

bool TQtUiDispatcher::Invoke(const TTask& task, std::stop_token stop) {
    // On the UI thread the task runs inline: queueing it and then waiting would never end, since
    // only this thread drains the queue.
    if (IsUiThread()) {
        if (ShutdownBegan())
            return false;
        task();
        return true;
    }
    // Shared, so the wrapper left in the queue and the caller each keep the state alive, whichever
    // lets go first.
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
    if (!fWakePosted) {
        fWakePosted = true;
        Wake();
    }
    // A pending wrapper can be cancelled by shutdown or a stop request. Once it is running, stop
    // is ignored and the caller waits until it is done, because the wrapper holds task by
    // reference and the caller's frame must outlive that call.
    while (invocation->State != TInvocationState::isDone) {
        if (invocation->State == TInvocationState::isPending && (fShutdown || stop.stop_requested())) {
            invocation->State = TInvocationState::isCancelled;
            return false;
        }
        if (invocation->State == TInvocationState::isRunning)
            fInvocationChanged.wait(lock, [&] { return invocation->State == TInvocationState::isDone; });
        else
            fInvocationChanged.wait(lock, stop,
                                    [&] { return invocation->State != TInvocationState::isPending || fShutdown; });
    }
    // Exceptions from an invoked task go back to the Invoke caller, never to the unhandled
    // handler.
    if (invocation->Error)
        std::rethrow_exception(invocation->Error);
    return true;
}

void TQtUiDispatcher::RunOne(TTask& task) {
    try {
        task();
    } catch (...) {
        // The handler is copied under the lock and called outside it, so it can post or replace
        // the handler itself.
        std::function<void(std::exception_ptr)> handler;
        {
            std::lock_guard lock(fMutex);
            handler = fUnhandled;
        }
        if (handler) {
            try {
                handler(std::current_exception());
            } catch (...) {
                // A handler that fails itself must not take the event loop down.
            }
        }
    }
}

void TQtUiDispatcher::RunQueued() {
    // Only the tasks queued now: a steady stream of new posts must not starve painting and input.
    size_t budget;
    {
        std::lock_guard lock(fMutex);
        budget = fTasks.size();
        fWakePosted = false;
    }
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
    }
    std::lock_guard lock(fMutex);
    if (!fTasks.empty() && !fShutdown && !fWakePosted) {
        fWakePosted = true;
        Wake();
    }
}

// Runs one batch directly, without waiting for the notifier; a wake still in the eventfd later
// finds a shorter or empty queue.
void TQtUiDispatcher::ProcessEvents() {
    RunQueued();
}

void TQtUiDispatcher::Shutdown() {
    // Wrappers of waiting Invoke calls are dropped with the rest; their callers are woken by the
    // notify below, see fShutdown and return false.
    std::deque<TTask> dropped;
    {
        std::lock_guard lock(fMutex);
        fShutdown = true;
        dropped.swap(fTasks);
    }
    fInvocationChanged.notify_all();
    // Destroyed outside the lock: a task's captures may post or invoke while they die.
    dropped.clear();
}

bool TQtUiDispatcher::ShutdownBegan() const {
    std::lock_guard lock(fMutex);
    return fShutdown;
}

void TQtUiDispatcher::SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(fMutex);
    fUnhandled = std::move(handler);
}

} // namespace brevanti

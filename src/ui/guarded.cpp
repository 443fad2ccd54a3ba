/*
 * Keeps one process-wide handler for exceptions that escape event handling, swapped under a mutex,
 * and routes the application's notify through it.
 */
#include "ui/guarded.h"

#include <mutex>

namespace brevanti {

namespace {

std::mutex gHandlerMutex;
TEscapedErrorHandler gHandler;

} // namespace

void SetEscapedErrorHandler(TEscapedErrorHandler handler) {
    std::lock_guard lock(gHandlerMutex);
    gHandler = std::move(handler);
}

void HandleEscapedError(std::exception_ptr error) noexcept {
    TEscapedErrorHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        // The handler is copied out and called outside the lock, so it may itself replace the
        // handler without deadlock.
        handler = gHandler;
    }
    if (!handler)
        return;
    try {
        handler(error);
    } catch (...) {
        // The handler's own failure is dropped too: nothing may leave the event loop.
    }
}

bool TBrevantiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleEscapedError(std::current_exception());
        return false;
    }
}

} // namespace brevanti

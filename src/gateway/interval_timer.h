#pragma once

#include "gateway/ui_dispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace brevanti {

// A repeating timer whose ticks run on the UI thread, like a window's timer component. A tick that has not run yet
// is not queued a second time, so a busy UI thread sees one late tick rather than a burst. Start, Stop and the
// destructor belong to the UI thread; after Stop returns no tick of the old run is delivered.
class TIntervalTimer {
public:
    explicit TIntervalTimer(IUiDispatcher& ui) : fUi(ui) {}
    ~TIntervalTimer() { Stop(); }
    TIntervalTimer(const TIntervalTimer&) = delete;
    TIntervalTimer& operator=(const TIntervalTimer&) = delete;

    void Start(std::chrono::milliseconds interval, std::function<void()> onTick);
    void Stop();
    bool IsActive() const { return fWorker.joinable(); }

private:
    struct TRun {
        std::function<void()> OnTick;
        std::atomic<bool> TickQueued{false};
    };

    IUiDispatcher& fUi;
    std::shared_ptr<TRun> fRun; // replaced by every Start; posted ticks hold it weakly
    std::mutex fMutex;
    std::condition_variable_any fWake;
    std::jthread fWorker;
};

} // namespace brevanti

#include "gateway/interval_timer.h"

namespace brevanti {

void TIntervalTimer::Start(std::chrono::milliseconds interval, std::function<void()> onTick) {
    Stop();
    fRun = std::make_shared<TRun>();
    fRun->OnTick = std::move(onTick);
    std::weak_ptr<TRun> run = fRun;
    fWorker = std::jthread([this, interval, run](std::stop_token stop) {
        auto next = std::chrono::steady_clock::now() + interval;
        std::unique_lock lock(fMutex);
        for (;;) {
            // Returns early only when stop is requested; the predicate never becomes true otherwise.
            if (fWake.wait_until(lock, stop, next, [] { return false; }) || stop.stop_requested())
                return;
            next = std::chrono::steady_clock::now() + interval;
            auto alive = run.lock();
            if (!alive)
                return;
            if (alive->TickQueued.exchange(true))
                continue;
            fUi.Post([run] {
                if (auto current = run.lock()) {
                    current->TickQueued = false;
                    if (current->OnTick)
                        current->OnTick();
                }
            });
        }
    });
}

void TIntervalTimer::Stop() {
    if (fWorker.joinable()) {
        fWorker.request_stop();
        fWorker.join();
    }
    // Dropping the run turns ticks that are still queued into no-ops.
    fRun.reset();
}

} // namespace brevanti

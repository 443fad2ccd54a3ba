/*
 * Runs remote-management steps on a worker thread and fires one-shot deadlines, handing each
 * completion back to the UI dispatcher. Both classes guard their posted callbacks with a shared
 * generation counter. Each Start and Stop bumps it, and a callback runs only if its weak pointer
 * still locks and the captured generation is still current. So a stopped or superseded run, or one
 * whose owner was destroyed, never reports. Stop requests the jthread's stop token and joins, so a
 * pause ends early instead of running to its end.
 */
#include "commissioning/reman_sequence.h"

#include "gateway/reman_run.h"

#include <condition_variable>
#include <mutex>

namespace brevanti {

void TRemanSequence::Start(std::vector<TRemanStep> steps, std::function<void(bool, const std::string&)> onDone) {
    Stop();
    fDone = false;
    // This run's own number; any later Start or Stop bumps the counter, which silences this run's
    // completion when it reaches the UI thread.
    const int generation = ++*fGeneration;
    std::weak_ptr<int> current = fGeneration;
    IUiDispatcher& ui = fInterface.GetUiDispatcher();
    fWorker = std::jthread(
        [this, steps = std::move(steps), onDone = std::move(onDone), generation, current, &ui](std::stop_token stop) {
            bool ok = true;
            std::string error;
            for (const TRemanStep& step : steps) {
                // A send the gateway does not take ends the run with that step's name, and no
                // later step is sent.
                if (!reman::Send(fInterface, [&] { step.Send(fInterface); })) {
                    ok = false;
                    error = std::string("the gateway did not take the ") + step.Name;
                    break;
                }
                // A false pause means a stop was requested; the "stopped" result is posted but is
                // dropped, because Stop already bumped the generation.
                if (!reman::Pause(stop, step.PauseAfter)) {
                    ok = false;
                    error = "stopped";
                    break;
                }
            }
            ui.Post([this, ok, error, onDone, generation, current] {
                const auto alive = current.lock();
                if (!alive || *alive != generation)
                    return;
                // fDone is set only here on the UI thread, just before onDone, so IsRunning stays
                // true until the completion is delivered.
                fDone = true;
                if (onDone)
                    onDone(ok, error);
            });
        });
}

void TRemanSequence::Stop() {
    ++*fGeneration;
    if (fWorker.joinable()) {
        fWorker.request_stop();
        fWorker.join();
    }
    // Replacing the joined thread leaves fWorker non-joinable, so IsRunning reads false until the
    // next Start.
    fWorker = std::jthread();
    fDone = true;
}

std::chrono::milliseconds TRemanSequence::WorstCase(const std::vector<TRemanStep>& steps,
                                                    const TGatewayTiming& timing) {
    std::chrono::milliseconds total{0};
    for (const TRemanStep& step : steps)
        total += step.PauseAfter + timing.OutboundTimeDelay + timing.SerialWriteTimeout;
    return total;
}

void TDeadlineTimer::Start(std::chrono::milliseconds after, std::function<void()> onExpired) {
    Stop();
    const int generation = ++*fGeneration;
    std::weak_ptr<int> current = fGeneration;
    fWorker = std::jthread([this, after, onExpired = std::move(onExpired), generation, current](std::stop_token stop) {
        // A stopped timer returns without posting; an expiry already posted is still filtered by
        // the generation check below.
        if (!reman::Pause(stop, after))
            return;
        fUi.Post([onExpired, generation, current] {
            const auto alive = current.lock();
            if (alive && *alive == generation)
                onExpired();
        });
    });
}

void TDeadlineTimer::Stop() {
    ++*fGeneration;
    if (fWorker.joinable()) {
        fWorker.request_stop();
        fWorker.join();
    }
    fWorker = std::jthread();
}

} // namespace brevanti

#pragma once

#include "gateway/enocean_serial_interface.h"
#include "gateway/ui_dispatcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Short remote-management sequences a device needs no answer for (reset, identify, learn): each step is a send
// and the pause after it. They run on a worker so that the pauses never hold the UI thread, and complete there.
namespace brevanti {

struct TRemanStep {
    const char* Name;
    std::function<void(TEnOceanSerialInterface&)> Send;
    std::chrono::milliseconds PauseAfter{0};
};

class TRemanSequence {
public:
    explicit TRemanSequence(TEnOceanSerialInterface& serialInterface) : fInterface(serialInterface) {}
    ~TRemanSequence() { Stop(); }
    TRemanSequence(const TRemanSequence&) = delete;
    TRemanSequence& operator=(const TRemanSequence&) = delete;

    // Runs the steps in order; onDone(ok, error) runs on the UI thread once all were handed to the gateway, or at
    // the first send the gateway did not take. A sequence already running is stopped first.
    void Start(std::vector<TRemanStep> steps, std::function<void(bool ok, const std::string& error)> onDone);
    // Ends the run at its next pause and waits for it; its completion is dropped.
    void Stop();
    bool IsRunning() const { return fWorker.joinable() && !fDone; }
    // The worst case of a run of these steps: their pauses plus one outbound slot and a serial time-out per send.
    static std::chrono::milliseconds WorstCase(const std::vector<TRemanStep>& steps, const TGatewayTiming& timing);

private:
    TEnOceanSerialInterface& fInterface;
    std::jthread fWorker;
    std::shared_ptr<int> fGeneration = std::make_shared<int>(0);
    bool fDone = true;
};

// A one-shot timer whose expiry runs on the UI thread; Stop (or a new Start) guarantees the old expiry never runs.
class TDeadlineTimer {
public:
    explicit TDeadlineTimer(IUiDispatcher& ui) : fUi(ui) {}
    ~TDeadlineTimer() { Stop(); }
    TDeadlineTimer(const TDeadlineTimer&) = delete;
    TDeadlineTimer& operator=(const TDeadlineTimer&) = delete;

    void Start(std::chrono::milliseconds after, std::function<void()> onExpired);
    void Stop();

private:
    IUiDispatcher& fUi;
    std::jthread fWorker;
    std::shared_ptr<int> fGeneration = std::make_shared<int>(0);
};

} // namespace brevanti

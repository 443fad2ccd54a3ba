#pragma once

#include "gateway/packet_queue.h"
#include "gateway/ui_dispatcher.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace brevanti {

// Base of the background runs that wait on the inbound packet queue (the connection search, memory reads and
// writes, discovery, ...). The run is a thread owned by this object: destroying the object requests stop and joins,
// and OnSynchronize, the completion, runs on the UI thread only while the object still exists.
//
// A derived class must call Terminate() first in its own destructor, so that Execute never runs on a half-destroyed
// object.
class TEnOceanPacketQueueThread {
public:
    TEnOceanPacketQueueThread(IUiDispatcher& ui, TPacketQueue* packetQueue) : fUi(ui), fPacketQueue(packetQueue) {}
    virtual ~TEnOceanPacketQueueThread() { Terminate(); }
    TEnOceanPacketQueueThread(const TEnOceanPacketQueueThread&) = delete;
    TEnOceanPacketQueueThread& operator=(const TEnOceanPacketQueueThread&) = delete;

    void Start() {
        fWorker = std::jthread([this](std::stop_token stop) { Execute(stop); });
    }
    // Requests stop and waits for the run to end. Safe to call more than once and when never started.
    void Terminate() {
        if (fWorker.joinable()) {
            fWorker.request_stop();
            fWorker.join();
        }
    }
    bool IsRunning() const { return fWorker.joinable(); }

    TPacketQueue* GetPacketQueue() const { return fPacketQueue; }
    IUiDispatcher& GetUiDispatcher() const { return fUi; }

    // Runs on the UI thread when the run calls DoSynchronize.
    std::function<void(TEnOceanPacketQueueThread& sender)> OnSynchronize;

protected:
    virtual void Execute(std::stop_token stop) = 0;

    // Queues OnSynchronize for the UI thread and returns at once; dropped when this object is gone by then.
    void DoSynchronize() {
        PostIfAlive(fUi, fLifetime.Watch(), [this] {
            // A copy: the handler may destroy this object (a completion that starts the next run does).
            auto handler = OnSynchronize;
            if (handler)
                handler(*this);
        });
    }

private:
    IUiDispatcher& fUi;
    TPacketQueue* fPacketQueue; // not owned
    TLifetime fLifetime;
    std::jthread fWorker;
};

} // namespace brevanti

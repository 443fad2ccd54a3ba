#pragma once

#include "gateway/com_error.h"
#include "gateway/enocean_collections.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/mem_table.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

// Pieces every remote-management run shares: pauses that a stop request cuts short, sends that turn a serial error
// into a result, and the client queue helpers.
namespace brevanti::reman {

// Sleeps for the duration; false when stop was requested first.
inline bool Pause(std::stop_token stop, std::chrono::milliseconds duration) {
    if (duration.count() <= 0)
        return !stop.stop_requested();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

// Runs the send; false when the gateway could not take it. A port error is also handed to the UI thread, where
// escaped serial errors mark the gateway as lost, as they do for sends made there.
inline bool Send(TEnOceanSerialInterface& serialInterface, const std::function<void()>& send) {
    try {
        send();
        return true;
    } catch (const EComError&) {
        serialInterface.GetUiDispatcher().Post([error = std::current_exception()] { std::rethrow_exception(error); });
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

inline void EmptyQueue(TEnOceanMessageQueue& queue) {
    queue.Lock().Clear();
}

// The gateway's own ID, FFFFFFFF while not known.
inline TEnOceanRadioId GatewayIdOf(TEnOceanSerialInterface* serialInterface) {
    return serialInterface ? serialInterface->GetRadioId() : kBroadcastRadioId;
}

// Lets through only messages addressed to our gateway (and, when asked, broadcasts). While the gateway's ID is not
// known the filter stays open.
inline void FilterToGateway(TEnOceanMessageFilter& filter, const TEnOceanRadioId& gatewayId, bool withBroadcast) {
    filter.ClearDestinations();
    if (gatewayId == kBroadcastRadioId)
        return;
    filter.AddDestination(gatewayId);
    if (withBroadcast)
        filter.AddDestination(kBroadcastRadioId);
}

// Empties the queue, then sends the block's remote flash read; false when the gateway did not take it.
bool SendBlockRead(const TMemRunSetup& setup, const TMemBlock& block);
// Waits until the deadline for the block's answer (FlashReadAnswerPayload); messages that are not it are discarded.
std::optional<TDynamicByteArray> WaitForBlockAnswer(const TMemRunSetup& setup, const TMemBlock& block,
                                                    std::chrono::steady_clock::time_point deadline,
                                                    std::stop_token stop, uint8_t& rssi);

// One remote flash read of the block: empties the queue, sends the request, then waits `window` from the moment
// the gateway took it for an answer (FlashReadAnswerPayload). Messages that are not the answer are discarded.
TBlockReadOutcome ReadBlock(const TMemRunSetup& setup, const TMemBlock& block, std::chrono::milliseconds window,
                            std::stop_token stop, TDynamicByteArray& payload, uint8_t& rssi);

} // namespace brevanti::reman

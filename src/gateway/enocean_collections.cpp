/*
 * Implements the radio-ID list lookups, the message queue's locked add, extract and wait, and the
 * filter's copy, reset and pass test. Every Add bumps a counter and wakes waiters, so WaitFor
 * re-runs its predicate once per new message. The filter tests RSSI, then senders, then
 * destinations, each under its own lock.
 */
#include "gateway/enocean_collections.h"

#include <algorithm>

namespace brevanti {

void TRadioIdList::Delete(const TEnOceanRadioId& id) {
    const auto it = std::find(fIds.begin(), fIds.end(), id);
    if (it != fIds.end())
        fIds.erase(it);
}

int TRadioIdList::IndexOf(const TEnOceanRadioId& id) const {
    const auto it = std::find(fIds.begin(), fIds.end(), id);
    // Position of the first match, or -1; for [A, B, A], IndexOf(A) is 0.
    return it == fIds.end() ? -1 : static_cast<int>(it - fIds.begin());
}

void TEnOceanMessageQueue::TAccess::Add(std::unique_ptr<TEnOceanMessage> message) {
    if (!message)
        return;
    fQueue->fMessages.push_back(std::move(message));
    // The counter lets WaitFor tell a real Add from a spurious wake-up.
    ++fQueue->fAddCount;
    fQueue->fAdded.notify_all();
}

std::unique_ptr<TEnOceanMessage> TEnOceanMessageQueue::TAccess::Extract(int index) {
    auto& messages = fQueue->fMessages;
    if (index < 0 || static_cast<size_t>(index) >= messages.size())
        throw std::out_of_range("TEnOceanMessageQueue: index out of range");
    // The message is moved out before the erase, so the caller receives it.
    auto message = std::move(messages[static_cast<size_t>(index)]);
    messages.erase(messages.begin() + index);
    return message;
}

bool TEnOceanMessageQueue::WaitFor(const std::function<bool(TAccess&)>& accept,
                                   std::chrono::steady_clock::time_point deadline, std::stop_token stop) {
    TAccess access = Lock();
    for (;;) {
        if (accept(access))
            return true;
        // Snapshot taken under the lock; the wait releases it while sleeping and returns false on
        // deadline or stop if nothing was added.
        const uint64_t seen = fAddCount;
        if (!fAdded.wait_until(access.fLock, stop, deadline, [&] { return fAddCount != seen; }))
            return false;
    }
}

TEnOceanMessageFilter::TEnOceanMessageFilter(const TEnOceanMessageFilter& source)
    : fSenders(source.fSenders), fDestinations(source.fDestinations), fRSSI(source.GetRSSI()) {}

TEnOceanMessageFilter& TEnOceanMessageFilter::operator=(const TEnOceanMessageFilter& source) {
    if (this != &source) {
        fSenders = source.fSenders;
        fDestinations = source.fDestinations;
        SetRSSI(source.GetRSSI());
    }
    return *this;
}

void TEnOceanMessageFilter::Clear() {
    ClearSenders();
    ClearDestinations();
    // 255 lets every RSSI byte through.
    SetRSSI(255);
}

uint8_t TEnOceanMessageFilter::GetRSSI() const {
    std::lock_guard lock(fRSSILock);
    return fRSSI;
}

void TEnOceanMessageFilter::SetRSSI(uint8_t value) {
    std::lock_guard lock(fRSSILock);
    fRSSI = value;
}

bool TEnOceanMessageFilter::PassesFilter(const TEnOceanMessage& message) const {
    // Limit 80 rejects a message carrying 90 and passes one carrying 80.
    if (message.GetRSSI() > GetRSSI())
        return false;
    {
        // The senders lock is released before the destinations lock is taken, so the two are never
        // held together.
        auto senders = fSenders.Lock();
        if (senders->Count() > 0 && senders->IndexOf(message.GetSenderId()) < 0)
            return false;
    }
    auto destinations = fDestinations.Lock();
    return destinations->Count() == 0 || destinations->IndexOf(message.GetDestinationId()) >= 0;
}

} // namespace brevanti

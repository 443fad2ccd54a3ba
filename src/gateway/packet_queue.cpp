/*
 * Each TAccess method works on the queue through fQueue while its lock is held. Add keeps the
 * order flag and the newest time stamp current, so DeletePacketsOlderThan can trim from the front.
 * Add also wakes WaitFor, which tests again only after the sequence number has moved.
 */
#include "gateway/packet_queue.h"

#include <algorithm>
#include <stdexcept>

namespace brevanti {

void TPacketQueue::TAccess::Add(std::unique_ptr<TPacketESP3> packet) {
    // A null packet is ignored: it gets no sequence number and wakes no waiter.
    if (!packet)
        return;
    auto& queue = *fQueue;
    const TPacketTimeStamp stamp = packet->GetTimeStamp();
    // An empty queue starts a fresh ordered run; one packet older than the newest breaks the order
    // until the queue is next found empty.
    if (queue.fEntries.empty())
        queue.fInTimeOrder = true;
    else if (stamp < queue.fNewestTimeStamp)
        queue.fInTimeOrder = false;
    if (queue.fEntries.empty() || stamp > queue.fNewestTimeStamp)
        queue.fNewestTimeStamp = stamp;
    // Pre-increment: the first packet gets 1, so a last sequence of 0 means nothing has been added
    // yet.
    queue.fEntries.push_back({std::move(packet), ++queue.fLastSequence});
    // Packets nobody takes must not pile up without end under a flood.
    while (queue.fCapacity != 0 && queue.fEntries.size() > queue.fCapacity)
        queue.fEntries.pop_front();
    fQueue->fAdded.notify_all();
}

void TPacketQueue::TAccess::Delete(int index) {
    Extract(index);
}

std::unique_ptr<TPacketESP3> TPacketQueue::TAccess::Extract(int index) {
    auto& entries = fQueue->fEntries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        throw std::out_of_range("TPacketQueue: index out of range");
    auto packet = std::move(entries[static_cast<size_t>(index)].Packet);
    entries.erase(entries.begin() + index);
    return packet;
}

void TPacketQueue::TAccess::Clear() {
    fQueue->fEntries.clear();
}

int TPacketQueue::TAccess::DeletePacketsOlderThan(TPacketTimeStamp time) {
    auto& entries = fQueue->fEntries;
    int removed = 0;
    // Called for every received packet: it must not walk the whole queue each time.
    if (fQueue->fInTimeOrder) {
        while (!entries.empty() && entries.front().Packet->GetTimeStamp() < time) {
            entries.pop_front();
            ++removed;
        }
        return removed;
    }
    const auto end = std::remove_if(entries.begin(), entries.end(),
                                    [&](const TEntry& entry) { return entry.Packet->GetTimeStamp() < time; });
    // remove_if packs the kept entries first, so everything from end onward is what was removed.
    removed = static_cast<int>(entries.end() - end);
    entries.erase(end, entries.end());
    if (entries.empty())
        fQueue->fInTimeOrder = true;
    return removed;
}

void TPacketQueue::TAccess::SetCapacity(size_t capacity) {
    fQueue->fCapacity = capacity;
    while (capacity != 0 && fQueue->fEntries.size() > capacity)
        fQueue->fEntries.pop_front();
}

bool TPacketQueue::WaitFor(const std::function<bool(TAccess&)>& accept, std::chrono::steady_clock::time_point deadline,
                           std::stop_token stop) {
    TAccess access = Lock();
    for (;;) {
        if (accept(access))
            return true;
        uint64_t seen = fLastSequence;
        // seen is read under the lock, so an Add that lands just after the failed test still
        // counts. wait_until releases the lock while it is blocked.
        if (!fAdded.wait_until(access.fLock, stop, deadline, [&] { return fLastSequence != seen; }))
            return false;
    }
}

} // namespace brevanti

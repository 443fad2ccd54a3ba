#include "gateway/packet_queue.h"

#include <stdexcept>

namespace brevanti {

void TPacketQueue::TAccess::Add(std::unique_ptr<TPacketESP3> packet) {
    if (!packet)
        return;
    fQueue->fEntries.push_back({std::move(packet), ++fQueue->fLastSequence});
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
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].Packet->GetTimeStamp() < time) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    }
    return removed;
}

bool TPacketQueue::WaitFor(const std::function<bool(TAccess&)>& accept, std::chrono::steady_clock::time_point deadline,
                           std::stop_token stop) {
    TAccess access = Lock();
    for (;;) {
        if (accept(access))
            return true;
        uint64_t seen = fLastSequence;
        if (!fAdded.wait_until(access.fLock, stop, deadline, [&] { return fLastSequence != seen; }))
            return false;
    }
}

} // namespace brevanti

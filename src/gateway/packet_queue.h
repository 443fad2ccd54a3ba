#pragma once

#include "radio/packet_esp3.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace brevanti {

// An owning queue of packets behind a re-entrant lock. The packets can only be reached through a TAccess, which
// holds the lock for as long as it lives, so no caller can forget it. Every added packet gets a sequence number
// that grows by one per Add; waiters use it to tell packets that arrived after a given moment from older ones.
class TPacketQueue {
    struct TEntry {
        std::unique_ptr<TPacketESP3> Packet;
        uint64_t Sequence = 0;
    };

public:
    class TAccess {
    public:
        int Count() const { return static_cast<int>(fQueue->fEntries.size()); }
        bool IsEmpty() const { return fQueue->fEntries.empty(); }
        // Raise std::out_of_range outside 0 .. Count-1.
        TPacketESP3& GetPackets(int index) const { return *Entry(index).Packet; }
        uint64_t GetSequence(int index) const { return Entry(index).Sequence; }
        // Sequence number of the most recently added packet (0 before the first); a later packet has a larger one.
        uint64_t GetLastSequence() const { return fQueue->fLastSequence; }

        void Add(std::unique_ptr<TPacketESP3> packet);
        void Delete(int index);
        std::unique_ptr<TPacketESP3> Extract(int index);
        void Clear();
        // Removes every packet whose time stamp is earlier than `time`; returns how many. Costs only the packets
        // removed while packets were added in time order (as the receive path adds them).
        int DeletePacketsOlderThan(TPacketTimeStamp time);
        // At most this many packets are kept; Add drops the oldest beyond it (0: no limit, the default).
        void SetCapacity(size_t capacity);

    private:
        friend class TPacketQueue;
        explicit TAccess(TPacketQueue& queue) : fQueue(&queue), fLock(queue.fMutex) {}
        const TEntry& Entry(int index) const { return fQueue->fEntries.at(static_cast<size_t>(index)); }

        TPacketQueue* fQueue;
        std::unique_lock<std::recursive_mutex> fLock;
    };

    TPacketQueue() = default;
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Takes the lock (again, if this thread holds it already).
    TAccess Lock() { return TAccess(*this); }
    int Count() { return Lock().Count(); }

    // Runs `accept` under the lock at once and again after every Add, until it returns true (then true), the deadline
    // passes or stop is requested (then false). The lock is released between the runs, so the receive path can add.
    // Must not be called while this thread holds the lock.
    bool WaitFor(const std::function<bool(TAccess&)>& accept, std::chrono::steady_clock::time_point deadline,
                 std::stop_token stop = {});

private:
    std::recursive_mutex fMutex;
    std::condition_variable_any fAdded;
    std::deque<TEntry> fEntries;
    uint64_t fLastSequence = 0;
    size_t fCapacity = 0;
    // Whether the time stamps grow from front to back, so the old packets are all at the front.
    bool fInTimeOrder = true;
    TPacketTimeStamp fNewestTimeStamp{};
};

} // namespace brevanti

#pragma once

#include "radio/enocean_ids.h"
#include "radio/enocean_message.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace brevanti {

// A collection behind a re-entrant lock that can only be reached through a TAccess, which holds the lock for as
// long as it lives: no caller can forget the lock, and a thread that holds it may take it again.
template <typename TItems> class TCriticalCollection {
public:
    class TAccess {
    public:
        TItems* operator->() const { return &fOwner->fItems; }
        TItems& operator*() const { return fOwner->fItems; }

    private:
        friend class TCriticalCollection;
        explicit TAccess(TCriticalCollection& owner) : fOwner(&owner), fLock(owner.fCollectionLock) {}
        TCriticalCollection* fOwner;
        std::unique_lock<std::recursive_mutex> fLock;
    };

    TCriticalCollection() = default;
    TCriticalCollection(const TCriticalCollection& source) : fItems(*const_cast<TCriticalCollection&>(source).Lock()) {}
    TCriticalCollection& operator=(const TCriticalCollection& source) {
        if (this != &source) {
            TItems items = *const_cast<TCriticalCollection&>(source).Lock();
            *Lock() = std::move(items);
        }
        return *this;
    }

    TAccess Lock() { return TAccess(*this); }

private:
    std::recursive_mutex fCollectionLock;
    TItems fItems;
};

// Radio IDs in insertion order; duplicates are allowed.
class TRadioIdList {
public:
    void Add(const TEnOceanRadioId& id) { fIds.push_back(id); }
    // Removes the first matching entry, if any.
    void Delete(const TEnOceanRadioId& id);
    void Clear() { fIds.clear(); }
    int IndexOf(const TEnOceanRadioId& id) const;
    // Raises std::out_of_range outside 0 .. Count-1.
    const TEnOceanRadioId& GetRadioIds(int index) const { return fIds.at(static_cast<size_t>(index)); }
    int Count() const { return static_cast<int>(fIds.size()); }

private:
    std::vector<TEnOceanRadioId> fIds;
};

class TByteList {
public:
    void Add(uint8_t value) { fBytes.push_back(value); }
    void Clear() { fBytes.clear(); }
    // Every byte 0, the length kept.
    void ClearEntries() { std::fill(fBytes.begin(), fBytes.end(), uint8_t(0)); }
    uint8_t GetBytes(int index) const { return fBytes.at(static_cast<size_t>(index)); }
    void SetBytes(int index, uint8_t value) { fBytes.at(static_cast<size_t>(index)) = value; }
    int Count() const { return static_cast<int>(fBytes.size()); }
    // New bytes are 0.
    void SetCount(int count) { fBytes.resize(static_cast<size_t>(count < 0 ? 0 : count), 0); }

private:
    TDynamicByteArray fBytes;
};

class TEEPList {
public:
    // Every entry 00-00-00, the length kept.
    void ClearEntries() { std::fill(fEEPs.begin(), fEEPs.end(), TEnOceanEEP{}); }
    const TEnOceanEEP& GetEEPs(int index) const { return fEEPs.at(static_cast<size_t>(index)); }
    void SetEEPs(int index, const TEnOceanEEP& eep) { fEEPs.at(static_cast<size_t>(index)) = eep; }
    int Count() const { return static_cast<int>(fEEPs.size()); }
    // New entries are 00-00-00.
    void SetCount(int count) { fEEPs.resize(static_cast<size_t>(count < 0 ? 0 : count)); }

private:
    std::vector<TEnOceanEEP> fEEPs;
};

using TCriticalRadioIdList = TCriticalCollection<TRadioIdList>;
using TCriticalByteArray = TCriticalCollection<TByteList>;
using TCriticalEEPList = TCriticalCollection<TEEPList>;

// An owning queue of message envelopes behind a re-entrant lock (QueueLock), reached only through TAccess.
// Waiters sleep on a condition variable that every Add notifies.
class TEnOceanMessageQueue {
public:
    class TAccess {
    public:
        int Count() const { return static_cast<int>(fQueue->fMessages.size()); }
        bool IsEmpty() const { return fQueue->fMessages.empty(); }
        // Raise std::out_of_range outside 0 .. Count-1.
        TEnOceanMessage& GetMessages(int index) const { return *fQueue->fMessages.at(static_cast<size_t>(index)); }
        void Add(std::unique_ptr<TEnOceanMessage> message);
        void Delete(int index) { Extract(index); }
        std::unique_ptr<TEnOceanMessage> Extract(int index);
        void Clear() { fQueue->fMessages.clear(); }

    private:
        friend class TEnOceanMessageQueue;
        explicit TAccess(TEnOceanMessageQueue& queue) : fQueue(&queue), fLock(queue.fQueueLock) {}
        TEnOceanMessageQueue* fQueue;
        std::unique_lock<std::recursive_mutex> fLock;
    };

    TEnOceanMessageQueue() = default;
    TEnOceanMessageQueue(const TEnOceanMessageQueue&) = delete;
    TEnOceanMessageQueue& operator=(const TEnOceanMessageQueue&) = delete;

    TAccess Lock() { return TAccess(*this); }
    int Count() { return Lock().Count(); }

    // Runs `accept` under the lock at once and after every Add until it returns true (then true), the deadline
    // passes or stop is requested (then false). Must not be called while this thread holds the lock.
    bool WaitFor(const std::function<bool(TAccess&)>& accept, std::chrono::steady_clock::time_point deadline,
                 std::stop_token stop = {});

private:
    std::recursive_mutex fQueueLock;
    std::condition_variable_any fAdded;
    std::deque<std::unique_ptr<TEnOceanMessage>> fMessages;
    uint64_t fAddCount = 0;
};

// Which messages a client accepts: by signal strength (an RSSI byte above the limit fails; 255 passes all), and,
// when the lists are not empty, by sender and by destination.
class TEnOceanMessageFilter {
public:
    TEnOceanMessageFilter() = default;
    TEnOceanMessageFilter(const TEnOceanMessageFilter& source);
    TEnOceanMessageFilter& operator=(const TEnOceanMessageFilter& source);

    void Clear();
    void ClearSenders() { fSenders.Lock()->Clear(); }
    void ClearDestinations() { fDestinations.Lock()->Clear(); }
    void AddSender(const TEnOceanRadioId& id) { fSenders.Lock()->Add(id); }
    void AddDestination(const TEnOceanRadioId& id) { fDestinations.Lock()->Add(id); }
    void DeleteSender(const TEnOceanRadioId& id) { fSenders.Lock()->Delete(id); }
    void DeleteDestination(const TEnOceanRadioId& id) { fDestinations.Lock()->Delete(id); }
    uint8_t GetRSSI() const;
    void SetRSSI(uint8_t value);
    TCriticalRadioIdList& GetSenders() { return fSenders; }
    TCriticalRadioIdList& GetDestinations() { return fDestinations; }
    std::unique_ptr<TEnOceanMessageFilter> CreateCopy() const { return std::make_unique<TEnOceanMessageFilter>(*this); }

    bool PassesFilter(const TEnOceanMessage& message) const;

private:
    mutable TCriticalRadioIdList fSenders;
    mutable TCriticalRadioIdList fDestinations;
    mutable std::mutex fRSSILock;
    uint8_t fRSSI = 255;
};

} // namespace brevanti

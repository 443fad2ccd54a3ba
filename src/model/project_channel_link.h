#pragma once

#include "model/guid.h"
#include "radio/conversion_utils.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brevanti {

// The sender channel controls the receiver channel. Both ends are project channel UIDs. A link never changes;
// the list replaces links instead, so its indexes stay true.
class TProjectChannelLink {
public:
    TProjectChannelLink(const TGuid& senderChannelId, const TGuid& receiverChannelId)
        : fSenderChannelId(senderChannelId), fReceiverChannelId(receiverChannelId) {}

    const TGuid& GetSenderChannelId() const { return fSenderChannelId; }
    const TGuid& GetReceiverChannelId() const { return fReceiverChannelId; }
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;

private:
    TGuid fSenderChannelId;
    TGuid fReceiverChannelId;
};

// Links without duplicates, in the order they were added, with indexes by pair and by channel so that every query
// costs time in proportion to its answer, not to the list.
class TProjectChannelLinks {
public:
    TProjectChannelLinks() = default;
    TProjectChannelLinks(const TProjectChannelLinks&) = delete;
    TProjectChannelLinks& operator=(const TProjectChannelLinks&) = delete;

    int Count() const { return static_cast<int>(fLinks.size()); }
    const TProjectChannelLink& Items(int index) const;
    auto begin() const { return fLinks.begin(); }
    auto end() const { return fLinks.end(); }

    // Appends the link unless the pair is present; true when it was added.
    bool AddLink(const TGuid& senderChannelId, const TGuid& receiverChannelId);
    void AddLinks(const TProjectChannelLinks& source);
    void RemoveLink(const TGuid& senderChannelId, const TGuid& receiverChannelId);
    void RemoveAllLinksTo(const TGuid& channelId);
    // Removes every link with an end in the set, in one pass.
    void RemoveAllLinksToAny(const std::unordered_set<TGuid>& channelIds);
    void Clear();
    void Swap(TProjectChannelLinks& other) noexcept;

    bool ChannelIsLinked(const TGuid& channelId) const;
    int IndexOfLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const;
    bool HasLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const;
    // In list order.
    std::vector<TGuid> SendersToChannel(const TGuid& receiverChannelId) const;
    std::vector<TGuid> ReceiversOfChannel(const TGuid& senderChannelId) const;
    // The same answers without copying; empty when the channel has none.
    const std::vector<TGuid>& SendersToChannelRef(const TGuid& receiverChannelId) const;
    const std::vector<TGuid>& ReceiversOfChannelRef(const TGuid& senderChannelId) const;

    json ToJSON() const;
    template <typename Out> void WriteElements(Out& out) const;
    bool FromJSON(const json& source);

private:
    struct PairHash {
        size_t operator()(const std::pair<TGuid, TGuid>& pair) const noexcept {
            return pair.first.Hash() * 31 + pair.second.Hash();
        }
    };
    void Unindex(const TProjectChannelLink& link);

    std::vector<TProjectChannelLink> fLinks;
    std::unordered_set<std::pair<TGuid, TGuid>, PairHash> fPairs;
    // Per channel, the other ends of its links in list order; a channel without links has no entry.
    struct ChannelEnds {
        std::vector<TGuid> Senders;   // links into the channel
        std::vector<TGuid> Receivers; // links out of the channel
    };
    std::unordered_map<TGuid, ChannelEnds> fEnds;
};

} // namespace brevanti

/*
 * Keeps the project's sender-to-receiver channel links in three structures that must always agree:
 * fLinks holds them in insertion order, fPairs answers duplicate and membership checks, and fEnds
 * gives each linked channel its senders and receivers. AddLink writes all three, and every removal
 * goes through Unindex before the vector entry is dropped. Unindex erases the pair and one entry
 * from each end's list, and drops a channel's entry once both of its lists are empty. Because of
 * that, ChannelIsLinked is a plain map lookup. JSON is written element by element through
 * WriteElements and read back through FromJSON, which rejects a repeated pair.
 */
#include "model/project_channel_link.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/model_errors.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

namespace {

// A shared empty list, so the Ref queries can return a reference that stays valid when the channel
// is unknown.
const std::vector<TGuid> kNoChannels;

// Removes only the first match. fPairs forbids duplicate pairs, so each other end appears at most
// once in a list. The member pointer selects whether Senders or Receivers is edited.
template <typename Ends>
void EraseOne(std::unordered_map<TGuid, Ends>& index, const TGuid& key, std::vector<TGuid> Ends::*list,
              const TGuid& value) {
    const auto it = index.find(key);
    if (it == index.end())
        return;
    auto& values = it->second.*list;
    const auto pos = std::find(values.begin(), values.end(), value);
    if (pos != values.end())
        values.erase(pos);
    // For a self-link (sender equals receiver) both lists sit in one entry. The first EraseOne
    // leaves it because Receivers still holds the channel, and the second call erases it.
    if (it->second.Senders.empty() && it->second.Receivers.empty())
        index.erase(it);
}

} // namespace

template <typename Out> void TProjectChannelLink::WriteMembers(Out& out) const {
    out.Field("SenderChannelId", fSenderChannelId);
    out.Field("ReceiverChannelId", fReceiverChannelId);
}
BREVANTI_JSON_WRITERS(TProjectChannelLink)

json TProjectChannelLink::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

const TProjectChannelLink& TProjectChannelLinks::Items(int index) const {
    // Negative or too-large positions raise EModelError, quoting the index.
    if (index < 0 || index >= Count())
        throw EModelError("List index out of bounds (" + std::to_string(index) + ")");
    return fLinks[static_cast<size_t>(index)];
}

bool TProjectChannelLinks::AddLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) {
    // fPairs is checked first, so a duplicate returns false before fLinks or fEnds are touched and
    // the three stay in step.
    if (!fPairs.emplace(senderChannelId, receiverChannelId).second)
        return false;
    fLinks.emplace_back(senderChannelId, receiverChannelId);
    // operator[] creates a channel's entry on its first link.
    fEnds[receiverChannelId].Senders.push_back(senderChannelId);
    fEnds[senderChannelId].Receivers.push_back(receiverChannelId);
    return true;
}

void TProjectChannelLinks::AddLinks(const TProjectChannelLinks& source) {
    // Adding a list to itself is skipped. Appending to fLinks while iterating it would invalidate
    // the iterators, and every pair would be a duplicate anyway.
    if (&source == this)
        return;
    for (const auto& link : source.fLinks)
        AddLink(link.GetSenderChannelId(), link.GetReceiverChannelId());
}

// Only the indexes are updated here; callers remove the link from fLinks themselves.
void TProjectChannelLinks::Unindex(const TProjectChannelLink& link) {
    fPairs.erase({link.GetSenderChannelId(), link.GetReceiverChannelId()});
    EraseOne(fEnds, link.GetReceiverChannelId(), &ChannelEnds::Senders, link.GetSenderChannelId());
    EraseOne(fEnds, link.GetSenderChannelId(), &ChannelEnds::Receivers, link.GetReceiverChannelId());
}

void TProjectChannelLinks::RemoveLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) {
    // IndexOfLink checks fPairs first, so an absent link costs one hash lookup instead of a scan.
    const int index = IndexOfLink(senderChannelId, receiverChannelId);
    if (index < 0)
        return;
    // Unindex must run before erase, because the reference into fLinks is invalid once the element
    // is erased.
    Unindex(fLinks[static_cast<size_t>(index)]);
    fLinks.erase(fLinks.begin() + index);
}

void TProjectChannelLinks::RemoveAllLinksTo(const TGuid& channelId) {
    // The map lookup avoids a full pass over fLinks for a channel that has no links.
    if (ChannelIsLinked(channelId))
        RemoveAllLinksToAny({channelId});
}

void TProjectChannelLinks::RemoveAllLinksToAny(const std::unordered_set<TGuid>& channelIds) {
    if (channelIds.empty() || fLinks.empty())
        return;
    // std::remove_if tests each link exactly once and keeps the survivors in their order, so
    // Unindex runs once for every link removed.
    const auto removed = std::remove_if(fLinks.begin(), fLinks.end(), [&](const TProjectChannelLink& link) {
        if (!channelIds.contains(link.GetSenderChannelId()) && !channelIds.contains(link.GetReceiverChannelId()))
            return false;
        Unindex(link);
        return true;
    });
    fLinks.erase(removed, fLinks.end());
}

void TProjectChannelLinks::Clear() {
    fLinks.clear();
    fPairs.clear();
    fEnds.clear();
}

// All three containers swap together, so each list keeps indexes that match its own links.
void TProjectChannelLinks::Swap(TProjectChannelLinks& other) noexcept {
    fLinks.swap(other.fLinks);
    fPairs.swap(other.fPairs);
    fEnds.swap(other.fEnds);
}

bool TProjectChannelLinks::ChannelIsLinked(const TGuid& channelId) const {
    return fEnds.contains(channelId);
}

bool TProjectChannelLinks::HasLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const {
    return fPairs.contains({senderChannelId, receiverChannelId});
}

int TProjectChannelLinks::IndexOfLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const {
    if (!HasLink(senderChannelId, receiverChannelId))
        return -1;
    for (size_t i = 0; i < fLinks.size(); ++i)
        if (fLinks[i].GetSenderChannelId() == senderChannelId && fLinks[i].GetReceiverChannelId() == receiverChannelId)
            return static_cast<int>(i);
    return -1;
}

const std::vector<TGuid>& TProjectChannelLinks::SendersToChannelRef(const TGuid& receiverChannelId) const {
    const auto it = fEnds.find(receiverChannelId);
    // The returned reference is valid only until the links change. Adding a link can grow the
    // vector, and removing one can erase the entry.
    return it == fEnds.end() ? kNoChannels : it->second.Senders;
}

const std::vector<TGuid>& TProjectChannelLinks::ReceiversOfChannelRef(const TGuid& senderChannelId) const {
    const auto it = fEnds.find(senderChannelId);
    return it == fEnds.end() ? kNoChannels : it->second.Receivers;
}

std::vector<TGuid> TProjectChannelLinks::SendersToChannel(const TGuid& receiverChannelId) const {
    // Returns a copy that stays usable after later changes to the list.
    return SendersToChannelRef(receiverChannelId);
}

std::vector<TGuid> TProjectChannelLinks::ReceiversOfChannel(const TGuid& senderChannelId) const {
    return ReceiversOfChannelRef(senderChannelId);
}

template <typename Out> void TProjectChannelLinks::WriteElements(Out& out) const {
    for (const auto& link : fLinks)
        out.ElementObject([&](auto& element) { link.WriteMembers(element); });
}
// Explicit instantiations for both writers, so the template defined in this file links from other
// files.
template void TProjectChannelLinks::WriteElements<TJsonDomOut>(TJsonDomOut&) const;
template void TProjectChannelLinks::WriteElements<TJsonTextOut>(TJsonTextOut&) const;

json TProjectChannelLinks::ToJSON() const {
    return TJsonDomOut::BuildArray([&](auto& out) { WriteElements(out); });
}

bool TProjectChannelLinks::FromJSON(const json& source) {
    // An empty array gives an empty list and true. On a false return, the list keeps the links
    // read before the bad element.
    Clear();
    if (!source.is_array())
        return false;
    for (const json& element : source) {
        TGuid sender, receiver;
        if (!element.is_object() || !ReadGuid(element, "SenderChannelId", sender) ||
            !ReadGuid(element, "ReceiverChannelId", receiver))
            return false;
        // Taking a second copy as the one link would save a file without it: the file is damaged, not merely odd.
        if (!AddLink(sender, receiver)) {
            // The failure text names both ends for the caller to report.
            LastFailureText() = "the link " + sender.ToString() + " -> " + receiver.ToString() + " is given twice";
            return false;
        }
    }
    return true;
}

} // namespace brevanti

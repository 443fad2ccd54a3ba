#include "model/project_channel_link.h"

#include "model/json_fields.h"
#include "model/model_errors.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

namespace {

const std::vector<TGuid> kNoChannels;

void EraseOne(std::unordered_map<TGuid, std::vector<TGuid>>& index, const TGuid& key, const TGuid& value) {
    const auto it = index.find(key);
    if (it == index.end())
        return;
    auto& list = it->second;
    const auto pos = std::find(list.begin(), list.end(), value);
    if (pos != list.end())
        list.erase(pos);
    if (list.empty())
        index.erase(it);
}

} // namespace

json TProjectChannelLink::ToJSON() const {
    json result = json::object();
    result["SenderChannelId"] = fSenderChannelId.ToString();
    result["ReceiverChannelId"] = fReceiverChannelId.ToString();
    return result;
}

const TProjectChannelLink& TProjectChannelLinks::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EModelError("List index out of bounds (" + std::to_string(index) + ")");
    return fLinks[static_cast<size_t>(index)];
}

bool TProjectChannelLinks::AddLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) {
    if (!fPairs.emplace(senderChannelId, receiverChannelId).second)
        return false;
    fLinks.emplace_back(senderChannelId, receiverChannelId);
    fSendersOf[receiverChannelId].push_back(senderChannelId);
    fReceiversOf[senderChannelId].push_back(receiverChannelId);
    return true;
}

void TProjectChannelLinks::AddLinks(const TProjectChannelLinks& source) {
    if (&source == this)
        return;
    for (const auto& link : source.fLinks)
        AddLink(link.GetSenderChannelId(), link.GetReceiverChannelId());
}

void TProjectChannelLinks::Unindex(const TProjectChannelLink& link) {
    fPairs.erase({link.GetSenderChannelId(), link.GetReceiverChannelId()});
    EraseOne(fSendersOf, link.GetReceiverChannelId(), link.GetSenderChannelId());
    EraseOne(fReceiversOf, link.GetSenderChannelId(), link.GetReceiverChannelId());
}

void TProjectChannelLinks::RemoveLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) {
    const int index = IndexOfLink(senderChannelId, receiverChannelId);
    if (index < 0)
        return;
    Unindex(fLinks[static_cast<size_t>(index)]);
    fLinks.erase(fLinks.begin() + index);
}

void TProjectChannelLinks::RemoveAllLinksTo(const TGuid& channelId) {
    if (ChannelIsLinked(channelId))
        RemoveAllLinksToAny({channelId});
}

void TProjectChannelLinks::RemoveAllLinksToAny(const std::unordered_set<TGuid>& channelIds) {
    if (channelIds.empty() || fLinks.empty())
        return;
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
    fSendersOf.clear();
    fReceiversOf.clear();
}

void TProjectChannelLinks::Swap(TProjectChannelLinks& other) noexcept {
    fLinks.swap(other.fLinks);
    fPairs.swap(other.fPairs);
    fSendersOf.swap(other.fSendersOf);
    fReceiversOf.swap(other.fReceiversOf);
}

bool TProjectChannelLinks::ChannelIsLinked(const TGuid& channelId) const {
    return fSendersOf.contains(channelId) || fReceiversOf.contains(channelId);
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
    const auto it = fSendersOf.find(receiverChannelId);
    return it == fSendersOf.end() ? kNoChannels : it->second;
}

const std::vector<TGuid>& TProjectChannelLinks::ReceiversOfChannelRef(const TGuid& senderChannelId) const {
    const auto it = fReceiversOf.find(senderChannelId);
    return it == fReceiversOf.end() ? kNoChannels : it->second;
}

std::vector<TGuid> TProjectChannelLinks::SendersToChannel(const TGuid& receiverChannelId) const {
    return SendersToChannelRef(receiverChannelId);
}

std::vector<TGuid> TProjectChannelLinks::ReceiversOfChannel(const TGuid& senderChannelId) const {
    return ReceiversOfChannelRef(senderChannelId);
}

json TProjectChannelLinks::ToJSON() const {
    json result = json::array();
    for (const auto& link : fLinks)
        result.push_back(link.ToJSON());
    return result;
}

bool TProjectChannelLinks::FromJSON(const json& source) {
    Clear();
    if (!source.is_array())
        return false;
    for (const json& element : source) {
        TGuid sender, receiver;
        if (!element.is_object() || !ReadGuid(element, "SenderChannelId", sender) ||
            !ReadGuid(element, "ReceiverChannelId", receiver))
            return false;
        AddLink(sender, receiver);
    }
    return true;
}

} // namespace brevanti

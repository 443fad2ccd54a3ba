#include "commissioning/link_capacity.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace brevanti {

namespace {

// Whether a channel's radio ID follows its device's base ID (and so is not known before the device is identified).
bool RadioIdFollowsBase(const TProjectDeviceChannel& channel) {
    const TDbDeviceChannel& library = channel.Channel();
    return ChannelRadioId(kNoRadioId, library.GetRadioIdType(), library.GetDeviceChannelIndex()) !=
           ChannelRadioId(Uint32ToRadioId(1), library.GetRadioIdType(), library.GetDeviceChannelIndex());
}

} // namespace

TLinkTableFill LinkTableFillFor(const TDbDevice& receiver, const TDbDevices& devices,
                                const std::vector<TProjectLinkRef>& extra) {
    TLinkTableFill fill;
    const TLinkTableType type = receiver.DeviceType().GetLinkTableType();
    if (type == TLinkTableType::lttNone)
        return fill;
    auto table = CreateLinkTable(type);
    fill.Capacity = table->GetMaxEntries();
    // Counted past the capacity, so the answer says by how much a table overflows.
    table->SetMaxEntries(std::numeric_limits<int>::max());

    // Every link into the receiver once: the project's, then the extra ones not already made.
    std::vector<TProjectLinkRef> links;
    std::set<TProjectLinkRef> seen;
    for (const auto& channel : receiver.Channels())
        for (const TGuid& sender : devices.ChannelLinks().SendersToChannelRef(channel->GetUID()))
            if (seen.emplace(sender, channel->GetUID()).second)
                links.emplace_back(sender, channel->GetUID());
    for (const auto& link : extra)
        if (receiver.Channels().IndexOfProjectDeviceChannel(link.second) >= 0 && seen.insert(link).second)
            links.push_back(link);

    struct TPending {
        std::unique_ptr<TEnOceanLinkEntry> Entry;
        const TDbDevice* Sender;
        bool StandIn;
    };
    std::vector<TPending> pending;
    std::set<uint32_t> usedIds;
    for (const auto& [senderUID, receiverUID] : links) {
        const TDbDevice* sender = devices.DeviceByChannelUID(senderUID);
        const TProjectDeviceChannel* senderChannel = devices.ChannelByUID(senderUID);
        const TProjectDeviceChannel* receiverChannel = devices.ChannelByUID(receiverUID);
        if (sender == nullptr || senderChannel == nullptr || receiverChannel == nullptr)
            continue;
        auto entry = LinkTableEntryForReceiver(receiver, *sender, *receiverChannel, *senderChannel);
        if (!entry)
            continue;
        const bool standIn = sender->GetBaseRadioId() == kNoRadioId && RadioIdFollowsBase(*senderChannel);
        if (!standIn)
            usedIds.insert(RadioIdToUint32(entry->GetRadioId()));
        pending.push_back({std::move(entry), sender, standIn});
    }
    // A sender without an ID gets stand-in IDs no real entry uses: one per radio ID it will have, so its own
    // channels merge as they will, and never with another sender's.
    std::map<std::pair<const TDbDevice*, uint32_t>, uint32_t> standIns;
    uint32_t next = 0xFF7FFFFFu;
    for (auto& item : pending) {
        if (item.StandIn) {
            const auto key = std::make_pair(item.Sender, RadioIdToUint32(item.Entry->GetRadioId()));
            auto found = standIns.find(key);
            if (found == standIns.end()) {
                while (usedIds.count(next) > 0)
                    --next;
                found = standIns.emplace(key, next--).first;
            }
            item.Entry->SetRadioId(Uint32ToRadioId(found->second));
        }
        table->AddEntry(std::move(item.Entry));
    }
    fill.Entries = table->EntryCount();
    return fill;
}

std::optional<TLinkTableOverflow> LinkTableOverflowFor(const TDbDevices& devices,
                                                       const std::vector<TProjectLinkRef>& links) {
    std::vector<const TDbDevice*> receivers;
    for (const auto& link : links) {
        const TDbDevice* receiver = devices.DeviceByChannelUID(link.second);
        if (receiver != nullptr && std::find(receivers.begin(), receivers.end(), receiver) == receivers.end())
            receivers.push_back(receiver);
    }
    for (const TDbDevice* receiver : receivers) {
        const TLinkTableFill after = LinkTableFillFor(*receiver, devices, links);
        if (!after.Overflows())
            continue;
        if (after.Entries > LinkTableFillFor(*receiver, devices).Entries)
            return TLinkTableOverflow{receiver, after};
    }
    return std::nullopt;
}

} // namespace brevanti

/*
 * Pastes a copied space onto a floor in three passes. First it clones the space's structure. Then
 * it copies each device of the source space, remapping control points onto the clone. Last, it
 * recreates the originals' channel links for the copies. A map from each original device to its
 * added copy ties the passes together, and the counterpart lambda uses it to turn an original
 * channel into the copy's channel of the same index. Links are added one at a time after a
 * capacity check, so a link that does not fit is counted per receiver instead of made.
 */
#include "appcore/space_paste.h"

#include "commissioning/link_capacity.h"
#include "model/brevanti_project.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

namespace brevanti {

TPhysicalSpace* PasteSpace(TBrevantiProject& project, const TGuid& floorUID, const TGuid& copiedSpaceUID,
                           bool& failed, std::vector<TLinksLeftOut>& leftOut) {
    // Outputs are reset first, so a return for a missing floor or space leaves failed false and
    // leftOut empty; only a refused clone sets failed.
    failed = false;
    leftOut.clear();
    TSite& site = project.Site();
    TFloor* floor = site.FloorByUID(floorUID);
    const TPhysicalSpace* source = site.PhysicalSpaceByUID(copiedSpaceUID);
    if (floor == nullptr || source == nullptr)
        return nullptr;
    TPhysicalSpace* clone = floor->AddCloneOfPhysicalSpace(*source);
    if (clone == nullptr) {
        failed = true;
        return nullptr;
    }
    auto& devices = project.Devices();
    // Snapshots first: appending copies and links below must not disturb what is being walked.
    const std::vector<TDbDevice*> sources = devices.DevicesInSpace(copiedSpaceUID);
    std::unordered_map<const TDbDevice*, TDbDevice*> copyOf;
    for (TDbDevice* original : sources) {
        auto copy = original->CreateCopy();
        // The copy gets a new UID, sits in the clone and has no radio ID. Its channels lose the
        // original's control points and tags, so they claim none of the source space's points.
        copy->SetDeviceUID(TGuid::NewGuid());
        copy->SetSpaceUID(clone->GetUID());
        copy->SetBaseRadioId(kNoRadioId);
        for (auto& channel : copy->Channels()) {
            channel->SetControlPointUID(TGuid{});
            channel->SetTagString({});
        }
        // The original records the UID of its copy.
        original->SetTagClone(copy->GetDeviceUID());
        TDbDevice* added = devices.Add(std::move(copy));
        copyOf[original] = added;
        // Channels are paired by index, up to the shorter of the two channel lists.
        for (int k = 0; k < original->Channels().Count() && k < added->Channels().Count(); ++k) {
            const TGuid& pointUID = original->Channels().Items(k).GetControlPointUID();
            // Only control points inside the copied space are carried over; a channel assigned to
            // a point elsewhere stays unassigned on the copy.
            if (pointUID.IsEmpty() || !source->ContainsLightingConnection(pointUID))
                continue;
            const TLightingZone* zone = site.LightingZoneForConnection(pointUID);
            const TLightingConnection* point = site.LightingConnectionByUID(pointUID);
            if (zone == nullptr || point == nullptr)
                continue;
            // The clone's point is found by zone name and then by connection name; a name not
            // found in the clone leaves the channel unassigned.
            TLightingZone* cloneZone = clone->LightingZoneByName(zone->GetZoneName());
            if (cloneZone == nullptr)
                continue;
            const int at = cloneZone->IndexOfLightingConnection(point->GetConnectionName());
            if (at < 0)
                continue;
            TLightingConnection& clonePoint = cloneZone->LightingConnections().Items(at);
            auto& channel = added->Channels().Items(k);
            channel.SetControlPointUID(clonePoint.GetUID());
            clonePoint.SetChannelUID(channel.GetUID());
            // The tag joins the space, zone and control point names with kChannelTagSeparator.
            channel.SetTagString(clone->GetSpaceName() + kChannelTagSeparator + cloneZone->GetZoneName() +
                                 kChannelTagSeparator + clonePoint.GetConnectionName());
        }
    }

    // The copy's channel of the same index for a channel of a copied device, else the channel itself.
    auto counterpart = [&](const TGuid& channelUID) -> TGuid {
        TDbDevice* owner = devices.DeviceByChannelUID(channelUID);
        const auto it = owner ? copyOf.find(owner) : copyOf.end();
        // A channel of a device outside the space is its own counterpart, so a link to the outside
        // is duplicated to the same outside channel. An index beyond the copy's channels gives an
        // empty UID, which makes the loop below drop that link.
        if (it == copyOf.end())
            return channelUID;
        const int index = owner->Channels().IndexOfProjectDeviceChannel(channelUID);
        if (index < 0 || index >= it->second->Channels().Count())
            return TGuid{};
        return it->second->Channels().Items(index).GetUID();
    };
    struct TLinkToAdd {
        TGuid Sender, Receiver;
    };
    std::vector<TLinkToAdd> toAdd;
    const auto& links = devices.ChannelLinks();
    for (TDbDevice* original : sources) {
        TDbDevice* copy = copyOf[original];
        for (int k = 0; k < original->Channels().Count() && k < copy->Channels().Count(); ++k) {
            const TGuid& channel = original->Channels().Items(k).GetUID();
            const TGuid& copied = copy->Channels().Items(k).GetUID();
            // Both directions are collected: links into this channel and links out of it.
            for (const TGuid& sender : links.SendersToChannel(channel))
                toAdd.push_back({counterpart(sender), copied});
            for (const TGuid& receiver : links.ReceiversOfChannel(channel))
                toAdd.push_back({copied, counterpart(receiver)});
        }
    }
    // Links stay unique: the pair produced from both of its ends is added (or left out) once. Each is checked
    // against the tables as they fill, so the links that fit are kept in the order met.
    std::set<TProjectLinkRef> seen;
    for (const auto& link : toAdd) {
        // A link between two copied devices is produced once from each end, and the set keeps the
        // second one out. Links with an empty end are dropped.
        if (link.Sender.IsEmpty() || link.Receiver.IsEmpty() || !seen.emplace(link.Sender, link.Receiver).second)
            continue;
        // Each link is checked alone, against tables that already hold the links added before it.
        // When two links each fit but not together, the first one is kept.
        if (const auto overflow = LinkTableOverflowFor(devices, {{link.Sender, link.Receiver}})) {
            const TGuid& receiver = overflow->Receiver->GetDeviceUID();
            auto it = std::find_if(leftOut.begin(), leftOut.end(),
                                   [&](const TLinksLeftOut& item) { return item.DeviceUID == receiver; });
            if (it == leftOut.end())
                it = leftOut.insert(leftOut.end(), TLinksLeftOut{receiver, 0, overflow->Fill.Capacity});
            ++it->Links;
            continue;
        }
        devices.ChannelLinks().AddLink(link.Sender, link.Receiver);
    }
    return clone;
}

} // namespace brevanti

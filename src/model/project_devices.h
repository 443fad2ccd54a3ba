#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "model/project_channel_link.h"
#include "model/project_device.h"
#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brevanti {

// A list of project devices and the channel links between their channels.
//
// Beside the list it keeps hash indexes (device by UID, channel by UID, devices by space) so that the queries the
// project tree and the command states run after every command stay linear in the project's size. Adding and
// removing devices updates the indexes in place; changes made through a device or a channel (new UIDs, a new
// space, a new channel list) mark them stale, and the next query rebuilds them once. Look-ups keep the
// first-match-in-list-order answers of a plain scan, also when a file carries duplicate UIDs.
class TDbDevices : public TOwningList<TDbDevice> {
public:
    TDbDevices() = default;
    ~TDbDevices() override;

    TProjectChannelLinks& ChannelLinks() { return fChannelLinks; }
    const TProjectChannelLinks& ChannelLinks() const { return fChannelLinks; }

    // Destroys every device and every link.
    void ClearDevices();
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);
    // Exchanges the contents of two lists (devices, links and indexes); the list objects keep their identity.
    void Swap(TDbDevices& other) noexcept;

    TDbDevice* DeviceByUID(const TGuid& deviceUID) const;
    TDbDevice* DeviceByBaseRadioId(const TEnOceanRadioId& radioId) const;
    TDbDevice* DeviceByChannelUID(const TGuid& projectChannelUID) const;
    TProjectDeviceChannel* ChannelByUID(const TGuid& projectChannelUID) const;
    TProjectDeviceSetting* SettingByUID(const TGuid& settingUID) const;
    int IndexOfDevice(const TGuid& deviceUID) const;
    int IndexOfDevice(const TEnOceanRadioId& baseRadioId) const;
    int IndexOfDeviceType(const TGuid& deviceTypeUID) const;
    // The devices placed in that space, in list order.
    const std::vector<TDbDevice*>& DevicesInSpace(const TGuid& spaceUID) const;

    // The first channel, over all devices, assigned to that control point.
    bool ChannelAssignedToControlPoint(const TGuid& controlPointUID, TProjectDeviceChannel*& channel) const;

    // Each removes every link touching the device's channels, then destroys the device; an absent device does
    // nothing.
    void RemoveDevice(int index);
    void RemoveDevice(const TGuid& deviceUID);
    void RemoveDevice(const TEnOceanRadioId& baseRadioId);
    // Removes every device the predicate selects, and every link touching their channels, in one pass; returns
    // the UIDs of the removed devices' channels.
    std::unordered_set<TGuid> RemoveDevicesWhere(const std::function<bool(const TDbDevice&)>& predicate);
    void RemoveDeviceChannelLinks(const TGuid& deviceUID);
    // Empties the control-point UID of every channel assigned to that control point.
    void RemoveControlPoint(const TGuid& controlPointUID);
    void RemoveControlPoints(const std::unordered_set<TGuid>& controlPointUIDs);

    bool DeviceIsLinked(const TGuid& deviceUID) const;
    // False for an absent device, or when a link into one of its channels comes from a device without a radio ID.
    // Links from channels that are not in the list are passed over.
    bool SendersToDeviceHaveRadioIds(const TGuid& deviceUID) const;
    // Description + " (" + labeling + ")", case-insensitive, stable.
    void SortByDescriptionAndLabeling();

    // The link rule: may the sender channel control the receiver channel?
    bool ChannelsCanLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const;

    // Called by devices and channels of this list when an identity, a space or a channel list changed.
    void InvalidateIndexes() const { fIndexValid = false; }

protected:
    void DoItemAdded(TDbDevice& device) override;
    void DoItemRemoving(TDbDevice& device) override;
    void DoClearing() override;

private:
    struct ChannelEntry {
        TDbDevice* Device;
        TProjectDeviceChannel* Channel;
    };
    void EnsureIndexes() const;
    void IndexDevice(TDbDevice& device) const;
    void UnindexDevice(TDbDevice& device) const;

    TProjectChannelLinks fChannelLinks;

    mutable bool fIndexValid = true;
    mutable bool fHasDuplicates = false;
    mutable std::unordered_map<TGuid, TDbDevice*> fDeviceByUID;
    mutable std::unordered_map<TGuid, ChannelEntry> fChannelByUID;
    mutable std::unordered_map<TGuid, std::vector<TDbDevice*>> fDevicesBySpace;
};

} // namespace brevanti

#pragma once

#include "model/device_channel.h"
#include "model/guid.h"
#include "model/owning_list.h"
#include "model/project_device_setting.h"
#include "radio/conversion_utils.h"

#include <memory>
#include <string>

namespace brevanti {

class TDbDevice;
class TProjectDeviceChannels;

inline constexpr const char* kNoCommonEep = "00-00-00";

// A channel of a project device: a copy of a library channel with the project's own identity, settings and
// control-point assignment.
class TProjectDeviceChannel {
public:
    // asEep: the library channel lists received and transmitted EEPs. Copies and channels read from files always
    // have EEP lists.
    explicit TProjectDeviceChannel(bool asEep = true);
    TProjectDeviceChannel(const TProjectDeviceChannel&) = delete;
    TProjectDeviceChannel& operator=(const TProjectDeviceChannel&) = delete;

    void Clear();
    // Copies the library channel, the settings (new setting UIDs), the control point and the tag; the UID stays.
    void Assign(const TProjectDeviceChannel& source);
    // A copy with EEP lists and a new UID.
    std::unique_ptr<TProjectDeviceChannel> CreateCopy() const;
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    bool ReceivesEep(const std::string& eepText) const;
    bool TransmitsEep(const std::string& eepText) const;
    // The first of the sender's transmitted EEPs that this channel receives, or "00-00-00".
    std::string ReceivesSenderViaEEP(const TProjectDeviceChannel& sender) const;

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value);
    TDbDeviceChannel& Channel() { return *fChannel; }
    const TDbDeviceChannel& Channel() const { return *fChannel; }
    TProjectDeviceSettings& Settings() { return fSettings; }
    const TProjectDeviceSettings& Settings() const { return fSettings; }
    const TGuid& GetControlPointUID() const { return fControlPointUID; }
    void SetControlPointUID(const TGuid& value) { fControlPointUID = value; }
    const std::string& GetTagString() const { return fTagString; }
    void SetTagString(const std::string& value) { fTagString = value; }

    // The device whose channel list holds this channel, or none.
    TDbDevice* OwnerDevice() const;

private:
    friend class TProjectDeviceChannels;
    void IdentityChanged() const;

    TGuid fUID;
    std::unique_ptr<TDbDeviceChannel> fChannel;
    TProjectDeviceSettings fSettings;
    TGuid fControlPointUID;
    std::string fTagString;
    TProjectDeviceChannels* fOwner = nullptr;
};

// A device's channels, in ascending library channel index; index 0 is the device's own channel.
class TProjectDeviceChannels : public TOwningList<TProjectDeviceChannel> {
public:
    explicit TProjectDeviceChannels(TDbDevice* owner = nullptr) : fOwner(owner) {}

    // Empties the list and appends a copy (new channel UIDs) of each source channel.
    void Assign(const TProjectDeviceChannels& source);
    int IndexOfProjectDeviceChannel(const TGuid& projectChannelUID) const;
    int IndexOfDeviceTypeChannel(const TGuid& libraryChannelUID) const;
    TProjectDeviceChannel* ChannelAssignedToControlPoint(const TGuid& controlPointUID) const;
    // Some lighting-controller channel is not yet assigned to a control point.
    bool HasControlPointAssignableChannel() const;
    json ToJSON() const;
    template <typename Out> void WriteElements(Out& out) const;
    bool FromJSON(const json& source);

    TDbDevice* OwnerDevice() const { return fOwner; }

protected:
    void DoItemAdded(TProjectDeviceChannel& channel) override;
    void DoItemRemoving(TProjectDeviceChannel& channel) override;

private:
    friend class TProjectDeviceChannel;
    void Changed() const;

    TDbDevice* fOwner;
};

} // namespace brevanti

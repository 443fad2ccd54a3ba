#pragma once

#include "model/device_type.h"
#include "model/guid.h"
#include "model/project_device_channel.h"
#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"

#include <cstdint>
#include <memory>
#include <string>

namespace brevanti {

class TDbDevices;

// One physical device of the site: its own copy of the library type, its place, radio ID and channels.
class TDbDevice {
public:
    TDbDevice();
    TDbDevice(const TDbDevice&) = delete;
    TDbDevice& operator=(const TDbDevice&) = delete;

    // Clears the type, the texts, SpaceUID, DeviceUID, the flags and the radio ID; the channels stay.
    void Clear();
    // Every persistent field, then the configuration; the copy keeps the DeviceUID.
    void Assign(const TDbDevice& source);
    // The type and the channels (channel copies get new UIDs).
    void AssignDeviceConfiguration(const TDbDevice& source);
    std::unique_ptr<TDbDevice> CreateCopy() const;
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    int IndexOfChannel(const TProjectDeviceChannel& channel) const;
    // The radio ID the channel at that position transmits with; raises EModelError for a position out of range.
    TEnOceanRadioId RadioIdForChannel(int index) const;
    // Raises EModelError "TDbDevice.RadioIdForChannel:  Channel does not belong to the device".
    TEnOceanRadioId RadioIdForChannel(const TProjectDeviceChannel& channel) const;
    bool TransmitsRadioId(const TEnOceanRadioId& radioId) const;
    bool TransmitsEep(const std::string& eepText) const;
    bool IsLightingController() const;
    bool IsRockerSwitch() const;
    bool IsKeycardSwitch() const;
    bool HasMscChannels() const;
    bool HasSettings() const;
    bool IsAssociatedWithControlPoint(const TGuid& controlPointUID) const;

    // 16-bit device addresses over the settings' operating (or pre-commissioning) addresses. Settings without a
    // readable address are not part of the image and are passed over.
    uint16_t SettingsStartAddress() const;
    uint16_t SettingsEndAddress() const;
    uint16_t SettingsGreatestAddressLessThan(uint16_t upperAddr) const;
    uint16_t PrecommissionedSettingsStartAddress() const;
    uint16_t PrecommissionedSettingsEndAddress() const;

    // Copies the setting values of a device of the same type; raises EModelError for another type.
    void SettingsCopyFrom(const TDbDevice& source);
    void SettingsReturnAllToDefaults();

    const TGuid& GetDeviceUID() const { return fDeviceUID; }
    void SetDeviceUID(const TGuid& value);
    TDbDeviceType& DeviceType() { return fDeviceType; }
    const TDbDeviceType& DeviceType() const { return fDeviceType; }
    const std::string& GetDeviceDescription() const { return fDeviceDescription; }
    void SetDeviceDescription(const std::string& value) { fDeviceDescription = value; }
    const std::string& GetPartNumberTemplate() const { return fPartNumberTemplate; }
    void SetPartNumberTemplate(const std::string& value) { fPartNumberTemplate = value; }
    const std::string& GetPartNumber() const { return fPartNumber; }
    void SetPartNumber(const std::string& value) { fPartNumber = value; }
    const std::string& GetLabeling() const { return fLabeling; }
    void SetLabeling(const std::string& value) { fLabeling = value; }
    const TGuid& GetSpaceUID() const { return fSpaceUid; }
    void SetSpaceUID(const TGuid& value);
    bool GetInSalesOrder() const { return fInSalesOrder; }
    void SetInSalesOrder(bool value) { fInSalesOrder = value; }
    TProjectDeviceChannels& Channels() { return fChannels; }
    const TProjectDeviceChannels& Channels() const { return fChannels; }
    const TEnOceanRadioId& GetBaseRadioId() const { return fBaseRadioId; }
    void SetBaseRadioId(const TEnOceanRadioId& radioId) { fBaseRadioId = radioId; }
    bool GetPrecommissioned() const { return fPrecommissioned; }
    void SetPrecommissioned(bool value) { fPrecommissioned = value; }
    // Scratch values of the user interface: never saved, never copied.
    uint8_t GetTagByte() const { return fTagByte; }
    void SetTagByte(uint8_t value) { fTagByte = value; }
    const TGuid& GetTagClone() const { return fTagClone; }
    void SetTagClone(const TGuid& value) { fTagClone = value; }

    // The list that holds this device, or none.
    TDbDevices* Owner() const { return fOwner; }

private:
    friend class TDbDevices;
    friend class TProjectDeviceChannels;
    void IdentityChanged() const;

    TGuid fDeviceUID;
    TDbDeviceType fDeviceType;
    std::string fDeviceDescription;
    std::string fPartNumberTemplate;
    std::string fPartNumber;
    std::string fLabeling;
    TGuid fSpaceUid;
    bool fInSalesOrder = false;
    TProjectDeviceChannels fChannels;
    TEnOceanRadioId fBaseRadioId = kNoRadioId;
    bool fPrecommissioned = false;
    uint8_t fTagByte = 0;
    TGuid fTagClone;
    TDbDevices* fOwner = nullptr;
};

// The radio ID a channel of library radio-ID type `radioIdType` and channel index `channelIndex` transmits with,
// for a device with base radio ID `baseRadioId`.
TEnOceanRadioId ChannelRadioId(const TEnOceanRadioId& baseRadioId, TDbRadioIdType radioIdType, int32_t channelIndex);

} // namespace brevanti

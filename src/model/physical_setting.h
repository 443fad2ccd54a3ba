/*
 * Declares the record that ties a parameter instance of a device type to a physical control on the
 * device: three GUIDs, the kind of control, a bank number, a one-byte mask and a byte-to-byte map
 * from option value to switch pattern. The class cannot be copied directly, so Assign is the only
 * way to copy one. It is saved through ToJSON or WriteMembers and read back with FromJSON. The map
 * also has a separate text form for editing.
 */
#pragma once

#include "model/guid.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace brevanti {

// Stored as one byte. kPhysicalControlTypeMax repeats the highest value here, 3, and has to move
// with any value added.
enum class TDbPhysicalControlType : uint8_t {
    pctDIPSwitchBank = 0,
    pctRotaryFader = 1,
    pctSlideSwitch = 2,
    pctMultiPositionSwitch = 3,
};
inline constexpr int kPhysicalControlTypeMax = 3;

// A parameter that the device also exposes on a physical control.
class TDbPhysicalSetting {
public:
    TDbPhysicalSetting() = default;
    // Copy construction and copy assignment are deleted, so copies go through Assign.
    TDbPhysicalSetting(const TDbPhysicalSetting&) = delete;
    TDbPhysicalSetting& operator=(const TDbPhysicalSetting&) = delete;

    void Clear();
    void Assign(const TDbPhysicalSetting& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    // Same text form as the enumeration map, with byte keys and values; raises the same error text.
    std::string DIPSwitchMapToString() const;
    void DIPSwitchMapFromString(std::string_view dipSwitchMapStr);

    const TGuid& GetPhysicalSettingUID() const { return fPhysicalSettingUID; }
    void SetPhysicalSettingUID(const TGuid& value) { fPhysicalSettingUID = value; }
    const TGuid& GetDeviceTypeUID() const { return fDeviceTypeUID; }
    void SetDeviceTypeUID(const TGuid& value) { fDeviceTypeUID = value; }
    const TGuid& GetParamInstanceUID() const { return fParamInstanceUID; }
    void SetParamInstanceUID(const TGuid& value) { fParamInstanceUID = value; }
    TDbPhysicalControlType GetPhysicalControlType() const { return fPhysicalControlType; }
    void SetPhysicalControlType(TDbPhysicalControlType value) { fPhysicalControlType = value; }
    int32_t GetSwitchBankNumber() const { return fSwitchBankNumber; }
    void SetSwitchBankNumber(int32_t value) { fSwitchBankNumber = value; }
    uint8_t GetDIPSwitchesUsedMask() const { return fDIPSwitchesUsedMask; }
    void SetDIPSwitchesUsedMask(uint8_t value) { fDIPSwitchesUsedMask = value; }
    // Option value to switch pattern.
    std::map<uint8_t, uint8_t>& DIPSwitchEnumerationMap() { return fDIPSwitchEnumerationMap; }
    const std::map<uint8_t, uint8_t>& DIPSwitchEnumerationMap() const { return fDIPSwitchEnumerationMap; }

private:
    TGuid fPhysicalSettingUID;
    TGuid fDeviceTypeUID;
    TGuid fParamInstanceUID;
    // A fresh setting counts as a DIP switch bank until told otherwise.
    TDbPhysicalControlType fPhysicalControlType = TDbPhysicalControlType::pctDIPSwitchBank;
    // Bank numbering starts at 1 for a freshly built setting, not at 0.
    int32_t fSwitchBankNumber = 1;
    // One byte, so at most eight bits can be set; it starts with none set.
    uint8_t fDIPSwitchesUsedMask = 0;
    // std::map keeps the option values unique and in ascending order, so iteration runs from the
    // lowest option value.
    std::map<uint8_t, uint8_t> fDIPSwitchEnumerationMap;
};

} // namespace brevanti

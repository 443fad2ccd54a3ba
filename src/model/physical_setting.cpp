/*
 * Links a parameter instance on a device type to a physical control, a DIP-switch bank after
 * Clear, recording which switches of the bank are used and which switch pattern stands for each
 * option. The option-to-pattern map converts to text through the shared maptext helpers, bounded
 * to 0..255 on both sides. It reaches JSON through WriteMembers, and FromJSON reads the same keys
 * back. FromJSON clears first and returns false at the first missing, out-of-range or repeated
 * entry.
 */
#include "model/physical_setting.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/map_text.h"

namespace brevanti {

using namespace jsonfields;

void TDbPhysicalSetting::Clear() {
    fPhysicalSettingUID = TGuid{};
    fDeviceTypeUID = TGuid{};
    fParamInstanceUID = TGuid{};
    fPhysicalControlType = TDbPhysicalControlType::pctDIPSwitchBank;
    // A cleared setting points at bank 1, with no switches marked as used.
    fSwitchBankNumber = 1;
    fDIPSwitchesUsedMask = 0;
    fDIPSwitchEnumerationMap.clear();
}

void TDbPhysicalSetting::Assign(const TDbPhysicalSetting& source) {
    if (&source == this)
        return;
    fPhysicalSettingUID = source.fPhysicalSettingUID;
    fDeviceTypeUID = source.fDeviceTypeUID;
    fParamInstanceUID = source.fParamInstanceUID;
    fPhysicalControlType = source.fPhysicalControlType;
    fSwitchBankNumber = source.fSwitchBankNumber;
    fDIPSwitchesUsedMask = source.fDIPSwitchesUsedMask;
    fDIPSwitchEnumerationMap = source.fDIPSwitchEnumerationMap;
}

std::string TDbPhysicalSetting::DIPSwitchMapToString() const {
    return maptext::ToText(fDIPSwitchEnumerationMap);
}

void TDbPhysicalSetting::DIPSwitchMapFromString(std::string_view dipSwitchMapStr) {
    // Option numbers and switch patterns must both fit in a byte, matching the uint8_t entries
    // FromJSON reads.
    maptext::FromText(dipSwitchMapStr, fDIPSwitchEnumerationMap, 0, 255, 0, 255);
}

template <typename Out> void TDbPhysicalSetting::WriteMembers(Out& out) const {
    out.Field("PhysicalSettingUID", fPhysicalSettingUID);
    out.Field("DeviceTypeUID", fDeviceTypeUID);
    out.Field("ParamInstanceUID", fParamInstanceUID);
    out.Field("PhysicalControlType", static_cast<int>(fPhysicalControlType));
    out.Field("SwitchBankNumber", fSwitchBankNumber);
    out.Field("DIPSwitchesUsedMask", fDIPSwitchesUsedMask);
    out.Array("DIPSwitchEnumerationMap", [&](auto& map) {
        for (const auto& pair : fDIPSwitchEnumerationMap) // no structured binding: captured below (clang 14)
            map.ElementObject([&](auto& entry) {
                entry.Field("EnumVal", pair.first);
                entry.Field("DIPSwitchVal", pair.second);
            });
    });
}
BREVANTI_JSON_WRITERS(TDbPhysicalSetting)

json TDbPhysicalSetting::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbPhysicalSetting::FromJSON(const json& source) {
    Clear();
    int64_t controlType = 0;
    // The control type is range-checked to 0..kPhysicalControlTypeMax before the cast that
    // follows.
    if (!ReadGuid(source, "PhysicalSettingUID", fPhysicalSettingUID) ||
        !ReadGuid(source, "DeviceTypeUID", fDeviceTypeUID) ||
        !ReadGuid(source, "ParamInstanceUID", fParamInstanceUID) ||
        !ReadInteger(source, "PhysicalControlType", 0, kPhysicalControlTypeMax, controlType))
        return false;
    fPhysicalControlType = static_cast<TDbPhysicalControlType>(controlType);
    if (!ReadInt32(source, "SwitchBankNumber", fSwitchBankNumber) ||
        !ReadByte(source, "DIPSwitchesUsedMask", fDIPSwitchesUsedMask))
        return false;
    const json* map = Member(source, "DIPSwitchEnumerationMap");
    if (map == nullptr || !map->is_array())
        return false;
    // Each option and pattern must fit in a byte, and a repeated option fails the load because
    // emplace reports no insertion.
    for (const json& entry : *map) {
        uint8_t option, pattern;
        if (!ReadByte(entry, "EnumVal", option) || !ReadByte(entry, "DIPSwitchVal", pattern) ||
            !fDIPSwitchEnumerationMap.emplace(option, pattern).second)
            return false;
    }
    return true;
}

} // namespace brevanti

#include "model/physical_setting.h"

#include "model/json_fields.h"
#include "model/map_text.h"

namespace brevanti {

using namespace jsonfields;

void TDbPhysicalSetting::Clear() {
    fPhysicalSettingUID = TGuid{};
    fDeviceTypeUID = TGuid{};
    fParamInstanceUID = TGuid{};
    fPhysicalControlType = TDbPhysicalControlType::pctDIPSwitchBank;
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

std::string TDbPhysicalSetting::DIPSwitchMapToString() const { return maptext::ToText(fDIPSwitchEnumerationMap); }

void TDbPhysicalSetting::DIPSwitchMapFromString(std::string_view dipSwitchMapStr) {
    maptext::FromText(dipSwitchMapStr, fDIPSwitchEnumerationMap, 0, 255, 0, 255);
}

json TDbPhysicalSetting::ToJSON() const {
    json result = json::object();
    result["PhysicalSettingUID"] = fPhysicalSettingUID.ToString();
    result["DeviceTypeUID"] = fDeviceTypeUID.ToString();
    result["ParamInstanceUID"] = fParamInstanceUID.ToString();
    result["PhysicalControlType"] = static_cast<int>(fPhysicalControlType);
    result["SwitchBankNumber"] = fSwitchBankNumber;
    result["DIPSwitchesUsedMask"] = fDIPSwitchesUsedMask;
    json map = json::array();
    for (const auto& [option, pattern] : fDIPSwitchEnumerationMap) {
        json entry = json::object();
        entry["EnumVal"] = option;
        entry["DIPSwitchVal"] = pattern;
        map.push_back(std::move(entry));
    }
    result["DIPSwitchEnumerationMap"] = std::move(map);
    return result;
}

bool TDbPhysicalSetting::FromJSON(const json& source) {
    Clear();
    int64_t controlType;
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
    for (const json& entry : *map) {
        uint8_t option, pattern;
        if (!ReadByte(entry, "EnumVal", option) || !ReadByte(entry, "DIPSwitchVal", pattern) ||
            !fDIPSwitchEnumerationMap.emplace(option, pattern).second)
            return false;
    }
    return true;
}

} // namespace brevanti

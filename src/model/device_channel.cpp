#include "model/device_channel.h"

#include "model/json_fields.h"
#include "model/model_errors.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

json TDbDeviceChannelType::ToJSON() const {
    json result = json::object();
    result["DeviceChannelTypeId"] = DeviceChannelTypeId;
    result["DeviceChannelTypeName"] = DeviceChannelTypeName;
    result["IsMsc"] = IsMSC;
    return result;
}

bool TDbDeviceChannelType::FromJSON(const json& source) {
    return ReadInt32(source, "DeviceChannelTypeId", DeviceChannelTypeId) &&
           ReadString(source, "DeviceChannelTypeName", DeviceChannelTypeName) && ReadBool(source, "IsMsc", IsMSC);
}

void TDbDeviceChannel::ClearBase() {
    fUID = TGuid{};
    fDeviceChannelName.clear();
    fDeviceChannelIndex = -1;
    fDeviceChannelType.Clear();
    fDeviceTypeUID = TGuid{};
    fRadioIdType = TDbRadioIdType::ritBase;
    fMscFunctionsTxMask = 0;
    fMscFunctionsRxMask = 0;
    fRxChannelTypesProcessed.clear();
}

void TDbDeviceChannel::Clear() { ClearBase(); }

void TDbDeviceChannel::AssignBase(const TDbDeviceChannel& source) {
    if (&source == this)
        return;
    fUID = source.fUID;
    fDeviceChannelName = source.fDeviceChannelName;
    fDeviceChannelIndex = source.fDeviceChannelIndex;
    fDeviceChannelType = source.fDeviceChannelType;
    fDeviceTypeUID = source.fDeviceTypeUID;
    fRadioIdType = source.fRadioIdType;
    SetMSCFunctionsTxMask(source.fMscFunctionsTxMask);
    SetMSCFunctionsRxMask(source.fMscFunctionsRxMask);
    fRxChannelTypesProcessed = source.fRxChannelTypesProcessed;
}

void TDbDeviceChannel::Assign(const TDbDeviceChannel& source) { AssignBase(source); }

std::unique_ptr<TDbDeviceChannel> TDbDeviceChannel::CreateCopy() const {
    auto copy = std::make_unique<TDbDeviceChannel>();
    copy->Assign(*this);
    return copy;
}

void TDbDeviceChannel::SetMSCFunctionsTxMask(uint32_t value) {
    if (value > kMscMaskMax)
        throw EModelError("TDbDeviceChannel.SetMscFunctionsTxMask:  Mask value out of range");
    fMscFunctionsTxMask = value;
}

void TDbDeviceChannel::SetMSCFunctionsRxMask(uint32_t value) {
    if (value > kMscMaskMax)
        throw EModelError("TDbDeviceChannel.SetMscFunctionsRxMask:  Mask value out of range");
    fMscFunctionsRxMask = value;
}

void TDbDeviceChannel::AddRxChannelTypeProcessed(const TDbDeviceChannelType& channelType) {
    if (!ProcessesRxChannelType(channelType.DeviceChannelTypeId))
        fRxChannelTypesProcessed.push_back(channelType);
}

bool TDbDeviceChannel::ProcessesRxChannelType(int32_t id) const {
    return std::any_of(fRxChannelTypesProcessed.begin(), fRxChannelTypesProcessed.end(),
                       [id](const TDbDeviceChannelType& t) { return t.DeviceChannelTypeId == id; });
}

json TDbDeviceChannel::ToJSONBase() const {
    json result = json::object();
    result["UID"] = fUID.ToString();
    result["DeviceChannelName"] = fDeviceChannelName;
    result["DeviceChannelIndex"] = fDeviceChannelIndex;
    result["DeviceChannelType"] = fDeviceChannelType.ToJSON();
    result["DeviceTypeUID"] = fDeviceTypeUID.ToString();
    result["RadioIdType"] = static_cast<int>(fRadioIdType);
    result["MSCFunctionsRxMask"] = fMscFunctionsRxMask;
    result["MSCFunctionsTxMask"] = fMscFunctionsTxMask;
    json types = json::array();
    for (const auto& type : fRxChannelTypesProcessed)
        types.push_back(type.ToJSON());
    result["RxChannelTypesProcessed"] = std::move(types);
    return result;
}

json TDbDeviceChannel::ToJSON() const { return ToJSONBase(); }

bool TDbDeviceChannel::FromJSONBase(const json& source) {
    try {
        if (!ReadGuid(source, "UID", fUID) || !ReadString(source, "DeviceChannelName", fDeviceChannelName) ||
            !ReadInt32(source, "DeviceChannelIndex", fDeviceChannelIndex))
            return false;
        bool result = true;
        const json* type = Member(source, "DeviceChannelType");
        if (type == nullptr || !fDeviceChannelType.FromJSON(*type))
            result = false;
        uint8_t radioIdType;
        if (!ReadGuid(source, "DeviceTypeUID", fDeviceTypeUID) || !ReadByte(source, "RadioIdType", radioIdType))
            return false;
        fRadioIdType = static_cast<TDbRadioIdType>(radioIdType);
        uint32_t mask;
        if (!ReadUInt32(source, "MSCFunctionsRxMask", mask))
            return false;
        SetMSCFunctionsRxMask(mask);
        if (!ReadUInt32(source, "MSCFunctionsTxMask", mask))
            return false;
        SetMSCFunctionsTxMask(mask);
        const json* types = Member(source, "RxChannelTypesProcessed");
        if (types == nullptr || !types->is_array())
            return false;
        for (const json& element : *types) {
            TDbDeviceChannelType channelType;
            if (channelType.FromJSON(element))
                AddRxChannelTypeProcessed(channelType);
            else
                result = false;
        }
        return result;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDbDeviceChannel::FromJSON(const json& source) {
    Clear();
    return FromJSONBase(source);
}

void TDbDeviceChannelEep::Clear() {
    ClearBase();
    fRxEEPs.clear();
    fTxEEPs.clear();
}

void TDbDeviceChannelEep::Assign(const TDbDeviceChannel& source) {
    if (&source == this)
        return;
    AssignBase(source);
    if (const TDbDeviceChannelEep* eep = source.AsEepChannel()) {
        fRxEEPs = eep->fRxEEPs;
        fTxEEPs = eep->fTxEEPs;
    }
}

std::unique_ptr<TDbDeviceChannel> TDbDeviceChannelEep::CreateCopy() const {
    auto copy = std::make_unique<TDbDeviceChannelEep>();
    copy->Assign(*this);
    return copy;
}

json TDbDeviceChannelEep::ToJSON() const {
    json result = ToJSONBase();
    result["RxEEPs"] = fRxEEPs;
    result["TxEEPs"] = fTxEEPs;
    return result;
}

namespace {

// An absent list is an empty list; a list that is not an array, or holds a non-string, fails.
bool ReadEepList(const json& source, const char* key, std::vector<std::string>& list) {
    const json* member = Member(source, key);
    if (member == nullptr)
        return true;
    if (!member->is_array())
        return false;
    for (const json& element : *member) {
        if (!element.is_string())
            return false;
        list.push_back(element.get<std::string>());
    }
    return true;
}

} // namespace

bool TDbDeviceChannelEep::FromJSON(const json& source) {
    Clear();
    bool result = FromJSONBase(source);
    if (!ReadEepList(source, "RxEEPs", fRxEEPs))
        result = false;
    if (!ReadEepList(source, "TxEEPs", fTxEEPs))
        result = false;
    return result;
}

} // namespace brevanti

/*
 * Implements device-channel types and channels: their reset, copy and JSON round trip.
 * TDbDeviceChannel keeps its fields in the Base methods (ClearBase, AssignBase, WriteBaseMembers,
 * FromJSONBase). TDbDeviceChannelEep calls those and then handles its Rx and Tx EEP string lists.
 * The Rx and Tx mask setters throw EModelError above kMscMaskMax, and copying and reading both go
 * through them. The processed Rx channel types hold at most one entry per type id.
 */
#include "model/device_channel.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/model_errors.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

template <typename Out> void TDbDeviceChannelType::WriteMembers(Out& out) const {
    out.Field("DeviceChannelTypeId", DeviceChannelTypeId);
    out.Field("DeviceChannelTypeName", DeviceChannelTypeName);
    // The key is "IsMsc" in the JSON, and FromJSON reads the same spelling.
    out.Field("IsMsc", IsMSC);
}
BREVANTI_JSON_WRITERS(TDbDeviceChannelType)

json TDbDeviceChannelType::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

// Short-circuit: reading stops at the first failing field, and later fields keep their previous
// values.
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

void TDbDeviceChannel::Clear() {
    ClearBase();
}

// Returns early on self-assignment. The masks go through the range-checked setters rather than
// being copied directly.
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

void TDbDeviceChannel::Assign(const TDbDeviceChannel& source) {
    AssignBase(source);
}

// Produces the base type; TDbDeviceChannelEep overrides this to keep the EEP lists and its own
// type.
std::unique_ptr<TDbDeviceChannel> TDbDeviceChannel::CreateCopy() const {
    auto copy = std::make_unique<TDbDeviceChannel>();
    copy->Assign(*this);
    return copy;
}

// kMscMaskMax itself is accepted; on a throw the stored mask is unchanged.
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

// Duplicates are judged by id alone: a later type with the same id but another name is ignored and
// the first entry kept.
void TDbDeviceChannel::AddRxChannelTypeProcessed(const TDbDeviceChannelType& channelType) {
    if (!ProcessesRxChannelType(channelType.DeviceChannelTypeId))
        fRxChannelTypesProcessed.push_back(channelType);
}

bool TDbDeviceChannel::ProcessesRxChannelType(int32_t id) const {
    return std::any_of(fRxChannelTypesProcessed.begin(), fRxChannelTypesProcessed.end(),
                       [id](const TDbDeviceChannelType& t) { return t.DeviceChannelTypeId == id; });
}

// RadioIdType is written as an int. The processed types array is always written, even when empty.
template <typename Out> void TDbDeviceChannel::WriteBaseMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("DeviceChannelName", fDeviceChannelName);
    out.Field("DeviceChannelIndex", fDeviceChannelIndex);
    out.Object("DeviceChannelType", [&](auto& type) { fDeviceChannelType.WriteMembers(type); });
    out.Field("DeviceTypeUID", fDeviceTypeUID);
    out.Field("RadioIdType", static_cast<int>(fRadioIdType));
    out.Field("MSCFunctionsRxMask", fMscFunctionsRxMask);
    out.Field("MSCFunctionsTxMask", fMscFunctionsTxMask);
    out.Array("RxChannelTypesProcessed", [&](auto& types) {
        for (const auto& type : fRxChannelTypesProcessed)
            types.ElementObject([&](auto& element) { type.WriteMembers(element); });
    });
}

// One overload per writer type, both forwarding to the shared template.
void TDbDeviceChannel::WriteMembers(TJsonDomOut& out) const {
    WriteBaseMembers(out);
}

void TDbDeviceChannel::WriteMembers(TJsonTextOut& out) const {
    WriteBaseMembers(out);
}

json TDbDeviceChannel::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

// Does not clear; both FromJSON forms call Clear before this. UID, name, index, DeviceTypeUID,
// RadioIdType, the masks or a non-array type list end the read at once with false. A bad
// DeviceChannelType or a bad type element only sets result false, and reading goes on. An
// exception derived from std::exception becomes false.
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
            // A failing element is skipped, and AddRxChannelTypeProcessed drops an element whose
            // id is already present.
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

// Accepts any channel. The EEP lists are copied only when the source is an EEP channel; otherwise
// this channel's lists keep their current contents.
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

namespace {

// Both arrays are always written, empty ones included, in the stored order.
template <typename Out> void WriteEepMembers(const TDbDeviceChannelEep& channel, Out& out) {
    out.Array("RxEEPs", [&](auto& list) {
        for (const std::string& eep : channel.RxEEPs())
            list.Element(eep);
    });
    out.Array("TxEEPs", [&](auto& list) {
        for (const std::string& eep : channel.TxEEPs())
            list.Element(eep);
    });
}

} // namespace

void TDbDeviceChannelEep::WriteMembers(TJsonDomOut& out) const {
    WriteBaseMembers(out);
    WriteEepMembers(*this, out);
}

void TDbDeviceChannelEep::WriteMembers(TJsonTextOut& out) const {
    WriteBaseMembers(out);
    WriteEepMembers(*this, out);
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

// The EEP lists are read even when the base read failed, so whatever parses is kept. ReadEepList
// appends, and the Clear above makes each list hold only this source's strings. A non-string
// element stops its list partway, keeping the strings before it.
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

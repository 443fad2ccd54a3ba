/*
 * Implements the device-type record and its product group: reset, copy, validated setters, and
 * JSON writing and reading. WriteMembers is a template written once for both JSON writers, and
 * ToJSON builds a DOM object through it. Assign and FromJSON pass the numeric fields through the
 * same setters that reject bad values, so a copied or read type keeps block sizes positive and
 * power figures and link entries non-negative. FromJSON starts from a cleared record and reads
 * members in a fixed order, stopping at the first missing or invalid one.
 */
#include "model/device_type.h"

#include "model/json_fields.h"
#include "model/json_out.h"

namespace brevanti {

using namespace jsonfields;

template <typename Out> void TDbProductGroup::WriteMembers(Out& out) const {
    // These keys are the ones FromJSON reads back; renaming one on only one side breaks the round
    // trip.
    out.Field("GroupId", GroupId);
    out.Field("GroupName", GroupName);
}
BREVANTI_JSON_WRITERS(TDbProductGroup)

json TDbProductGroup::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbProductGroup::FromJSON(const json& source) {
    // Short-circuits: a missing GroupId leaves GroupName untouched, while a GroupId already read
    // stays set even if GroupName then fails.
    return ReadInt32(source, "GroupId", GroupId) && ReadString(source, "GroupName", GroupName);
}

void TDbDeviceType::Clear() {
    fUID = TGuid{};
    fDeviceTypeName.clear();
    fVersion.clear();
    fDescription.clear();
    fProductGroup.Clear();
    // Block sizes reset to 128 rather than zero because their setters reject zero; a cleared type
    // still meets that rule.
    fMaxBlockSizeTx = 128;
    fMaxBlockSizeRx = 128;
    fLabelAbbr.clear();
    fControlPowerSupplied = fControlPowerConsumed = 0;
    fOutputPowerSupplied = fOutputPowerConsumed = 0;
    fAuxPowerSupplied = fAuxPowerConsumed = 0;
    fLinkTableType = TLinkTableType::lttNone;
    fHasAddressWheel = fHasSpaceWheel = fHasZoneWheel = false;
    fDeviceImageUID = TGuid{};
    fFirmwareName.clear();
    fMaxLinkEntries = 0;
}

void TDbDeviceType::Assign(const TDbDeviceType& source) {
    // Self-assignment returns at once, with nothing copied.
    if (&source == this)
        return;
    fUID = source.fUID;
    fDeviceTypeName = source.fDeviceTypeName;
    fVersion = source.fVersion;
    fDescription = source.fDescription;
    fProductGroup = source.fProductGroup;
    // The setters re-check each value; a source whose values already passed them never throws
    // here.
    SetMaxBlockSizeTx(source.fMaxBlockSizeTx);
    SetMaxBlockSizeRx(source.fMaxBlockSizeRx);
    fLabelAbbr = source.fLabelAbbr;
    SetControlPowerSupplied(source.fControlPowerSupplied);
    SetControlPowerConsumed(source.fControlPowerConsumed);
    SetOutputPowerSupplied(source.fOutputPowerSupplied);
    SetOutputPowerConsumed(source.fOutputPowerConsumed);
    SetAuxPowerSupplied(source.fAuxPowerSupplied);
    SetAuxPowerConsumed(source.fAuxPowerConsumed);
    fLinkTableType = source.fLinkTableType;
    // A copy is the same type: the selector flags travel with it like every other field.
    fHasAddressWheel = source.fHasAddressWheel;
    fHasSpaceWheel = source.fHasSpaceWheel;
    fHasZoneWheel = source.fHasZoneWheel;
    fDeviceImageUID = source.fDeviceImageUID;
    fFirmwareName = source.fFirmwareName;
    SetMaxLinkEntries(source.fMaxLinkEntries);
}

std::unique_ptr<TDbDeviceType> TDbDeviceType::CreateCopy() const {
    auto copy = std::make_unique<TDbDeviceType>();
    copy->Assign(*this);
    return copy;
}

void TDbDeviceType::SetMaxBlockSizeTx(int32_t value) {
    if (value <= 0)
        throw EModelError("BlockSizeTx must be greater than zero");
    fMaxBlockSizeTx = value;
}

void TDbDeviceType::SetMaxBlockSizeRx(int32_t value) {
    if (value <= 0)
        throw EModelError("BlockSizeRx must be greater than zero");
    fMaxBlockSizeRx = value;
}

namespace {

// Shared check for the six power setters; a negative value raises EModelError naming the setter,
// for example "TDbDeviceType.SetAuxPowerSupplied: Value must be greater than or equal to 0.".
void CheckNotNegative(int32_t value, const char* setter) {
    if (value < 0)
        throw EModelError(std::string("TDbDeviceType.") + setter + ": Value must be greater than or equal to 0.");
}

} // namespace

void TDbDeviceType::SetControlPowerSupplied(int32_t value) {
    CheckNotNegative(value, "SetControlPowerSupplied");
    fControlPowerSupplied = value;
}

void TDbDeviceType::SetControlPowerConsumed(int32_t value) {
    CheckNotNegative(value, "SetControlPowerConsumed");
    fControlPowerConsumed = value;
}

void TDbDeviceType::SetOutputPowerSupplied(int32_t value) {
    CheckNotNegative(value, "SetOutputPowerSupplied");
    fOutputPowerSupplied = value;
}

void TDbDeviceType::SetOutputPowerConsumed(int32_t value) {
    CheckNotNegative(value, "SetOutputPowerConsumed");
    fOutputPowerConsumed = value;
}

void TDbDeviceType::SetAuxPowerSupplied(int32_t value) {
    CheckNotNegative(value, "SetAuxPowerSupplied");
    fAuxPowerSupplied = value;
}

void TDbDeviceType::SetAuxPowerConsumed(int32_t value) {
    CheckNotNegative(value, "SetAuxPowerConsumed");
    fAuxPowerConsumed = value;
}

void TDbDeviceType::SetMaxLinkEntries(int32_t value) {
    if (value < 0)
        throw EModelError("TDbDeviceType.SetMaxLinkEntries:  Value must be greater than or equal to 0.");
    fMaxLinkEntries = value;
}

template <typename Out> void TDbDeviceType::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("DeviceTypeName", fDeviceTypeName);
    out.Field("Version", fVersion);
    out.Field("Description", fDescription);
    // The product group is nested as its own object, written by the same template through the
    // inner writer.
    out.Object("ProductGroup", [&](auto& group) { fProductGroup.WriteMembers(group); });
    out.Field("LabelAbbreviation", fLabelAbbr);
    out.Field("MaxBlockSizeTx", fMaxBlockSizeTx);
    out.Field("MaxBlockSizeRx", fMaxBlockSizeRx);
    out.Field("ControlPowerSupplied", fControlPowerSupplied);
    out.Field("ControlPowerConsumed", fControlPowerConsumed);
    out.Field("OutputPowerSupplied", fOutputPowerSupplied);
    out.Field("OutputPowerConsumed", fOutputPowerConsumed);
    out.Field("AuxPowerSupplied", fAuxPowerSupplied);
    out.Field("AuxPowerConsumed", fAuxPowerConsumed);
    // Written as its ordinal, which FromJSON reads back only within 0 to kLinkTableTypeMax.
    out.Field("LinkTableType", static_cast<int>(fLinkTableType));
    out.Field("HasAddressWheel", fHasAddressWheel);
    out.Field("HasSpaceWheel", fHasSpaceWheel);
    out.Field("HasZoneWheel", fHasZoneWheel);
    out.Field("DeviceImageUID", fDeviceImageUID);
    out.Field("FirmwareName", fFirmwareName);
    out.Field("MaxLinkEntries", fMaxLinkEntries);
}
BREVANTI_JSON_WRITERS(TDbDeviceType)

json TDbDeviceType::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbDeviceType::FromJSON(const json& source) {
    // Clearing first means members not reached before an early false keep their defaults, while
    // those already read keep their new values.
    Clear();
    try {
        if (!ReadGuid(source, "UID", fUID) || !ReadString(source, "DeviceTypeName", fDeviceTypeName) ||
            !ReadString(source, "Version", fVersion) || !ReadString(source, "Description", fDescription))
            return false;
        bool result = true;
        // A faulty product group spoils the result but not the members after it.
        const json* group = Member(source, "ProductGroup");
        if (group == nullptr || !fProductGroup.FromJSON(*group))
            result = false;
        if (!ReadString(source, "LabelAbbreviation", fLabelAbbr))
            return false;
        int32_t v;
        using Setter = void (TDbDeviceType::*)(int32_t);
        // The setters validate each number; one that throws, such as MaxBlockSizeTx 0, lands in
        // the catch below and the whole read returns false.
        static const std::pair<const char*, Setter> kNumbers[] = {
            {"MaxBlockSizeTx", &TDbDeviceType::SetMaxBlockSizeTx},
            {"MaxBlockSizeRx", &TDbDeviceType::SetMaxBlockSizeRx},
            {"ControlPowerSupplied", &TDbDeviceType::SetControlPowerSupplied},
            {"ControlPowerConsumed", &TDbDeviceType::SetControlPowerConsumed},
            {"OutputPowerSupplied", &TDbDeviceType::SetOutputPowerSupplied},
            {"OutputPowerConsumed", &TDbDeviceType::SetOutputPowerConsumed},
            {"AuxPowerSupplied", &TDbDeviceType::SetAuxPowerSupplied},
            {"AuxPowerConsumed", &TDbDeviceType::SetAuxPowerConsumed},
        };
        for (const auto& [key, setter] : kNumbers) {
            if (!ReadInt32(source, key, v))
                return false;
            (this->*setter)(v);
        }
        int64_t linkTableType = 0;
        // The range check limits the cast below to the ordinals 0 through 4 that the enumerators
        // use.
        if (!ReadInteger(source, "LinkTableType", 0, kLinkTableTypeMax, linkTableType))
            return false;
        fLinkTableType = static_cast<TLinkTableType>(linkTableType);
        if (!ReadBool(source, "HasAddressWheel", fHasAddressWheel) ||
            !ReadBool(source, "HasSpaceWheel", fHasSpaceWheel) || !ReadBool(source, "HasZoneWheel", fHasZoneWheel) ||
            !ReadGuid(source, "DeviceImageUID", fDeviceImageUID) ||
            !ReadString(source, "FirmwareName", fFirmwareName) || !ReadInt32(source, "MaxLinkEntries", v))
            return false;
        // Goes through the setter, so a negative count throws and is reported as false.
        SetMaxLinkEntries(v);
        return result;
    } catch (const std::exception&) {
        return false;
    }
}

// A linear scan in list order; the first type with a matching UID wins, and nullptr means no
// match.
TDbDeviceType* TDbDeviceTypes::DeviceTypeByUID(const TGuid& uid) const {
    for (const auto& type : fItems)
        if (type->GetUID() == uid)
            return type.get();
    return nullptr;
}

} // namespace brevanti

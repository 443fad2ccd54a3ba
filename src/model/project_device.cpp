/*
 * Implements the project device: identity changes, radio IDs, queries over its channels, and work
 * on its settings. Each change to a device's UID, space, or whole contents (Clear, Assign,
 * FromJSON) calls IdentityChanged, which asks the owning TDbDevices, if any, to invalidate its
 * indexes. Each channel's transmit ID comes from the device's base radio ID through
 * ChannelRadioId. The settings helpers scan every channel's settings for the lowest start or
 * highest last byte address. SettingsCopyFrom pairs settings by library channel UID and
 * parameter-instance UID before copying any value.
 */
#include "model/project_device.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/project_devices.h"

#include <algorithm>
#include <optional>

namespace brevanti {

using namespace jsonfields;

// Works on the numeric value of the type, so any value outside the handled ranges falls through to
// kNoRadioId.
TEnOceanRadioId ChannelRadioId(const TEnOceanRadioId& baseRadioId, TDbRadioIdType radioIdType, int32_t channelIndex) {
    const auto type = static_cast<uint8_t>(radioIdType);
    if (type == static_cast<uint8_t>(TDbRadioIdType::ritBase))
        return baseRadioId;
    if (type >= static_cast<uint8_t>(TDbRadioIdType::ritDerivedId1) &&
        type <= static_cast<uint8_t>(TDbRadioIdType::ritDerivedId8)) {
        // 64-bit arithmetic: four times a 32-bit ID does not fit 32 bits; the result is reduced afterwards.
        const uint64_t base = RadioIdToUint64(baseRadioId);
        // The offset is the enumeration value minus one. For example, base 0x40000000 times 4
        // gives 0x100000000; OR 0xFF800000 gives 0x1FF800000; masking leaves 0xFF800000, and the
        // offset is added to that.
        const uint64_t derived = ((base * 4) | 0xFF800000ull) + (type - 1u);
        return Uint32ToRadioId(static_cast<uint32_t>(derived & 0xFFFFFFFFull));
    }
    if (type == static_cast<uint8_t>(TDbRadioIdType::ritMPM)) {
        // The result is 0xFFFF8000 plus the channel index, kept to 32 bits. Index 3 gives
        // 0xFFFF8003, and a negative index such as -1 gives 0xFFFF7FFF.
        const int64_t id = int64_t(0xFFFF8000) + channelIndex;
        return Uint32ToRadioId(static_cast<uint32_t>(static_cast<uint64_t>(id) & 0xFFFFFFFFull));
    }
    return kNoRadioId;
}

// Each device starts with a new GUID. The channel list receives this device as its owner so
// channel changes can reach IdentityChanged.
TDbDevice::TDbDevice() : fDeviceUID(TGuid::NewGuid()), fChannels(this) {}

void TDbDevice::IdentityChanged() const {
    // A device not held by a list has nothing to notify.
    if (fOwner != nullptr)
        fOwner->InvalidateIndexes();
}

void TDbDevice::SetDeviceUID(const TGuid& value) {
    fDeviceUID = value;
    IdentityChanged();
}

void TDbDevice::SetSpaceUID(const TGuid& value) {
    fSpaceUid = value;
    IdentityChanged();
}

void TDbDevice::Clear() {
    fDeviceType.Clear();
    fDeviceDescription.clear();
    fPartNumberTemplate.clear();
    fPartNumber.clear();
    fLabeling.clear();
    fSpaceUid = TGuid{};
    fDeviceUID = TGuid{};
    fInSalesOrder = false;
    fPrecommissioned = false;
    fBaseRadioId = kNoRadioId;
    fTagByte = 0;
    // The owner is notified last, so it sees the emptied UID and space.
    IdentityChanged();
}

void TDbDevice::Assign(const TDbDevice& source) {
    if (&source == this)
        return;
    fPartNumber = source.fPartNumber;
    fPartNumberTemplate = source.fPartNumberTemplate;
    fSpaceUid = source.fSpaceUid;
    fDeviceUID = source.fDeviceUID;
    fDeviceDescription = source.fDeviceDescription;
    fInSalesOrder = source.fInSalesOrder;
    fLabeling = source.fLabeling;
    fPrecommissioned = source.fPrecommissioned;
    fBaseRadioId = source.fBaseRadioId;
    // The owner is notified after the UID and space are copied. fTagByte, fTagClone and fOwner are
    // not copied.
    IdentityChanged();
    AssignDeviceConfiguration(source);
}

void TDbDevice::AssignDeviceConfiguration(const TDbDevice& source) {
    if (&source == this)
        return;
    fDeviceType.Assign(source.fDeviceType);
    fChannels.Assign(source.fChannels);
}

std::unique_ptr<TDbDevice> TDbDevice::CreateCopy() const {
    auto copy = std::make_unique<TDbDevice>();
    // The copy carries the same DeviceUID and has no owner until a list takes it.
    copy->Assign(*this);
    return copy;
}

template <typename Out> void TDbDevice::WriteMembers(Out& out) const {
    out.Field("DeviceUID", fDeviceUID);
    out.Field("SpaceUID", fSpaceUid);
    out.Field("DeviceDescription", fDeviceDescription);
    out.Field("PartNumber", fPartNumber);
    out.Field("PartNumberTemplate", fPartNumberTemplate);
    // FromJSON puts "$" in front of this text before parsing it, so the written form has to parse
    // with that prefix added.
    out.Field("BaseRadioId", RadioIdToString(fBaseRadioId));
    out.Field("Labeling", fLabeling);
    out.Field("InSalesOrder", fInSalesOrder);
    out.Field("Precommissioned", fPrecommissioned);
    out.Object("DeviceType", [&](auto& o) { fDeviceType.WriteMembers(o); });
    out.Array("Channels", [&](auto& o) { fChannels.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TDbDevice)

json TDbDevice::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbDevice::FromJSON(const json& source) {
    Clear();
    // Reading runs in a lambda so that IdentityChanged runs after every exit, whether it succeeds
    // or fails.
    const bool result = [&] {
        std::string radioId;
        if (!ReadGuid(source, "DeviceUID", fDeviceUID) || !ReadGuid(source, "SpaceUID", fSpaceUid) ||
            !ReadString(source, "DeviceDescription", fDeviceDescription) ||
            !ReadString(source, "PartNumber", fPartNumber) ||
            !ReadString(source, "PartNumberTemplate", fPartNumberTemplate) ||
            !ReadString(source, "BaseRadioId", radioId))
            return false;
        try {
            // A radio ID that does not parse turns into a false result instead of an exception.
            fBaseRadioId = StringToRadioId("$" + radioId);
        } catch (const std::exception&) {
            return false;
        }
        if (!ReadString(source, "Labeling", fLabeling) || !ReadBool(source, "InSalesOrder", fInSalesOrder) ||
            !ReadBool(source, "Precommissioned", fPrecommissioned))
            return false;
        const json* type = Member(source, "DeviceType");
        if (type == nullptr || !fDeviceType.FromJSON(*type))
            return false;
        const json* channels = Member(source, "Channels");
        // A missing Channels member empties the channel list before failing.
        if (channels == nullptr) {
            fChannels.Clear();
            return false;
        }
        return fChannels.FromJSON(*channels);
    }();
    IdentityChanged();
    return result;
}

int TDbDevice::IndexOfChannel(const TProjectDeviceChannel& channel) const {
    // Matches by project channel UID and returns -1 when the channel is not in this device.
    return fChannels.IndexOfProjectDeviceChannel(channel.GetUID());
}

TEnOceanRadioId TDbDevice::RadioIdForChannel(int index) const {
    // Items raises EModelError for a position out of range.
    const TDbDeviceChannel& channel = fChannels.Items(index).Channel();
    return ChannelRadioId(fBaseRadioId, channel.GetRadioIdType(), channel.GetDeviceChannelIndex());
}

TEnOceanRadioId TDbDevice::RadioIdForChannel(const TProjectDeviceChannel& channel) const {
    const int index = IndexOfChannel(channel);
    if (index < 0)
        throw EModelError("TDbDevice.RadioIdForChannel:  Channel does not belong to the device");
    return RadioIdForChannel(index);
}

bool TDbDevice::TransmitsRadioId(const TEnOceanRadioId& radioId) const {
    // The base ID is checked first; each channel's derived ID is then computed in turn, so the
    // cost grows with the channel count.
    if (radioId == fBaseRadioId)
        return true;
    for (int i = 0; i < fChannels.Count(); ++i)
        if (RadioIdForChannel(i) == radioId)
            return true;
    return false;
}

bool TDbDevice::TransmitsEep(const std::string& eepText) const {
    return std::any_of(fChannels.begin(), fChannels.end(),
                       [&](const auto& channel) { return channel->TransmitsEep(eepText); });
}

bool TDbDevice::IsLightingController() const {
    return std::any_of(fChannels.begin(), fChannels.end(), [](const auto& channel) {
        return channel->Channel().GetDeviceChannelType().DeviceChannelTypeId == kChannelTypeLightingController;
    });
}

bool TDbDevice::IsRockerSwitch() const {
    // The device counts as a rocker switch if any channel transmits any one of these six EEP
    // texts.
    static const char* const kRockerEeps[] = {"F6-02-01", "F6-02-02", "F6-02-03", "F6-02-04", "F6-03-01", "F6-03-02"};
    return std::any_of(std::begin(kRockerEeps), std::end(kRockerEeps),
                       [this](const char* eep) { return TransmitsEep(eep); });
}

bool TDbDevice::IsKeycardSwitch() const {
    return TransmitsEep("F6-04-01");
}

bool TDbDevice::HasMscChannels() const {
    return std::any_of(fChannels.begin(), fChannels.end(),
                       [](const auto& channel) { return channel->Channel().GetDeviceChannelType().IsMSC; });
}

bool TDbDevice::HasSettings() const {
    return std::any_of(fChannels.begin(), fChannels.end(),
                       [](const auto& channel) { return channel->Settings().Count() > 0; });
}

bool TDbDevice::IsAssociatedWithControlPoint(const TGuid& controlPointUID) const {
    return fChannels.ChannelAssignedToControlPoint(controlPointUID) != nullptr;
}

namespace {

enum class AddressKind { Operating, PreCommission };

std::optional<uint16_t> StartAddress(const TDbParameterInstance& instance, AddressKind kind) {
    const std::string& text =
        kind == AddressKind::Operating ? instance.GetStartAddrOperating() : instance.GetStartAddrPreCommission();
    // Unreadable text yields no address. A readable value keeps only its low 16 bits, so 0x12345
    // becomes 0x2345.
    const auto value = ParseStartAddressText(text);
    if (!value)
        return std::nullopt;
    return static_cast<uint16_t>(*value & 0xFFFF);
}

uint16_t LastByteAddress(const TDbParameterInstance& instance, uint16_t start) {
    // The last byte is the start plus the byte count minus one, wrapped to 16 bits. Start 0x0010
    // with 4 bytes gives 0x0013.
    return static_cast<uint16_t>(start + instance.GetStorageByteCount() - 1);
}

template <typename Visit> void ForEachSetting(const TProjectDeviceChannels& channels, Visit visit) {
    for (const auto& channel : channels)
        for (const auto& setting : channel->Settings())
            visit(setting->ParameterInstance());
}

uint16_t ScanStart(const TProjectDeviceChannels& channels, AddressKind kind) {
    // With no readable setting the result stays 0xFFFF.
    uint16_t result = 0xFFFF;
    // A setting without a readable address has no place in the image; it does not reset what was found.
    ForEachSetting(channels, [&](const TDbParameterInstance& instance) {
        if (const auto start = StartAddress(instance, kind))
            result = std::min(result, *start);
    });
    return result;
}

uint16_t ScanEnd(const TProjectDeviceChannels& channels, AddressKind kind, std::optional<uint16_t> below) {
    // With no readable setting the result stays 0.
    uint16_t result = 0;
    ForEachSetting(channels, [&](const TDbParameterInstance& instance) {
        if (const auto start = StartAddress(instance, kind)) {
            const uint16_t last = LastByteAddress(instance, *start);
            // Settings whose last byte is at or above the limit are skipped. With last bytes
            // 0x0013 and 0x0023 and a limit of 0x0020, the result is 0x0013.
            if (!below || last < *below)
                result = std::max(result, last);
        }
    });
    return result;
}

} // namespace

uint16_t TDbDevice::SettingsStartAddress() const {
    return ScanStart(fChannels, AddressKind::Operating);
}

uint16_t TDbDevice::SettingsEndAddress() const {
    return ScanEnd(fChannels, AddressKind::Operating, std::nullopt);
}

uint16_t TDbDevice::SettingsGreatestAddressLessThan(uint16_t upperAddr) const {
    // Uses the same operating-address scan as SettingsEndAddress, but only counts last bytes below
    // upperAddr.
    return ScanEnd(fChannels, AddressKind::Operating, upperAddr);
}

uint16_t TDbDevice::PrecommissionedSettingsStartAddress() const {
    return ScanStart(fChannels, AddressKind::PreCommission);
}

uint16_t TDbDevice::PrecommissionedSettingsEndAddress() const {
    return ScanEnd(fChannels, AddressKind::PreCommission, std::nullopt);
}

void TDbDevice::SettingsCopyFrom(const TDbDevice& source) {
    // The device types are compared by UID.
    if (source.fDeviceType.GetUID() != fDeviceType.GetUID())
        throw EModelError("TDbDevice.SettingsCopyFrom:  Source device type does not match the current device type");
    // Every counterpart is found before anything is copied, so a mismatch leaves the values as they were.
    std::vector<std::pair<TProjectDeviceSetting*, const TProjectDeviceSetting*>> pairs;
    for (const auto& channel : fChannels) {
        // Source channels are matched by library channel UID and settings by parameter-instance
        // UID, so channel order may differ between the two devices.
        const TProjectDeviceChannel& sourceChannel =
            source.fChannels.Items(source.fChannels.IndexOfDeviceTypeChannel(channel->Channel().GetUID()));
        for (const auto& setting : channel->Settings()) {
            const int index = sourceChannel.Settings().IndexOfParamInstance(setting->ParameterInstance().GetUID());
            pairs.emplace_back(setting.get(), &sourceChannel.Settings().Items(index));
        }
    }
    for (const auto& [target, from] : pairs)
        target->SetValue(from->GetValue());
}

void TDbDevice::SettingsReturnAllToDefaults() {
    // Each setting takes the default of its own parameter instance.
    for (const auto& channel : fChannels)
        for (const auto& setting : channel->Settings())
            setting->SetValue(setting->ParameterInstance().GetParameterDefault());
}

} // namespace brevanti

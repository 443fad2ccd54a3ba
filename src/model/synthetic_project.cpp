/*
 * Fills a project with generated data sized by a TSyntheticProjectShape: a site tree of numbered
 * buildings, floors, spaces, zones and control points, then devices copied from one library
 * template per kind, channel links between them and channel assignments to control points. Devices
 * repeat in groups of four in kKinds order, so each index divisible by four is a controller, and
 * the other three devices of its group link to it. MakeDefaultDevice builds each template with
 * eight channels from SpecFor and settings from AddSetting. BuildSyntheticProject clears the
 * project first and hands the templates to the project's default devices last.
 */
#include "model/synthetic_project.h"

#include "model/brevanti_project.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevanti {

namespace {

// Device kinds in the fixed order that device indices cycle through: device i has kind kKinds[i %
// 4].
enum class Kind { Controller, WallStation, OccupancySensor, Photosensor };
constexpr std::array<Kind, 4> kKinds = {Kind::Controller, Kind::WallStation, Kind::OccupancySensor, Kind::Photosensor};
// Index 0 gets the common spec with type id 0 and index 7 the MSC spec for controllers and wall
// stations; every other index uses the kind's own spec.
constexpr int kChannelsPerDevice = 8;

// Writes the low 16 bits as four upper-case hex digits, zero-padded: 0x10 gives "0010" and 0x410
// gives "0410"; higher bits are dropped.
std::string Hex4(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[size_t(i)] = kDigits[value & 0xF];
    return text;
}

// One setting's type, name, storage size and byte order, limits, engineering range and the value
// stored in the project.
struct SettingRecipe {
    TDbParamTypeOptions Type;
    const char* Name;
    int Bytes;
    bool BigEndian;
    double Min, Max, Default, EngMin, EngMax;
    double Value;
};

// Builds one setting on the channel: an instance, a definition and a type linked by ids, plus a
// DIP-switch physical setting for enumerations only. The pre-commission address sits 0x400 above
// the operating one and, for percentages only, a factory-default address 0x800 above, so 0x10
// yields "0010", "0410" and "0810".
void AddSetting(TProjectDeviceChannel& channel, const SettingRecipe& recipe, int address) {
    auto setting = std::make_unique<TProjectDeviceSetting>();
    TDbParameterInstance& instance = setting->ParameterInstance();
    instance.SetUID(TGuid::NewGuid());
    instance.SetParameterDefnId(TGuid::NewGuid());
    instance.SetDeviceChannelId(channel.Channel().GetUID());
    instance.SetStorageByteCount(recipe.Bytes);
    instance.SetBigEndian(recipe.BigEndian);
    instance.SetStartAddrOperating(Hex4(address));
    instance.SetStartAddrPreCommission(Hex4(address + 0x400));
    instance.SetStartAddrFactoryDefault(recipe.Type == TDbParamTypeOptions::ptoPercentage ? Hex4(address + 0x800) : "");
    instance.SetParameterMin(recipe.Min);
    instance.SetParameterMax(recipe.Max);
    instance.SetParameterDefault(recipe.Default);
    // Only temperatures get one decimal place; every other type shows whole numbers.
    instance.SetParamDecimalPlaces(recipe.Type == TDbParamTypeOptions::ptoTemperature ? 1 : 0);
    instance.SetEngineeringMin(recipe.EngMin);
    instance.SetEngineeringMax(recipe.EngMax);
    instance.SetEngineeringMappingFunction("Linear");
    TDbParameterDefn& defn = setting->ParameterDefn();
    // The definition takes the instance's definition id as its UID, which is what links the two.
    defn.SetUID(instance.GetParameterDefnId());
    defn.SetParameterName(recipe.Name);
    defn.SetParameterTypeId(static_cast<int32_t>(recipe.Type));
    defn.SetDescription(std::string(recipe.Name) + " — réglage");
    // Group masks are the only type placed at the advanced user level.
    defn.SetUserLevel(recipe.Type == TDbParamTypeOptions::ptoNvxGroupMask ? TDbUserLevel::ulvAdvanced
                                                                          : TDbUserLevel::ulvBasic);
    // Enumerations get three labelled values and a value map, read by the instance's own string
    // parser.
    if (recipe.Type == TDbParamTypeOptions::ptoEnumeration) {
        defn.Enumerations() = {{0, "Aus"}, {1, "Ein"}, {2, "Automatik"}};
        instance.EnumerationMapFromString("0:0;1:255;2:-2");
    }
    TDbParameterType& type = setting->ParameterType();
    type.SetId(static_cast<int32_t>(recipe.Type));
    type.SetParameterTypeName(recipe.Name);
    // Type id and order both reuse the enum's numeric value.
    type.SetOrder(static_cast<int32_t>(recipe.Type));
    type.SetUnits(recipe.Type == TDbParamTypeOptions::ptoTemperature ? "degrees Celsius" : "");
    type.SetUnitsAbbreviation(recipe.Type == TDbParamTypeOptions::ptoTemperature ? "°C" : "");
    // The DIP-switch bank refers back to the instance through the instance's UID.
    if (recipe.Type == TDbParamTypeOptions::ptoEnumeration) {
        TDbPhysicalSetting& physical = setting->PhysicalSetting();
        physical.SetPhysicalSettingUID(TGuid::NewGuid());
        physical.SetParamInstanceUID(instance.GetUID());
        physical.SetPhysicalControlType(TDbPhysicalControlType::pctDIPSwitchBank);
        physical.SetSwitchBankNumber(2);
        physical.SetDIPSwitchesUsedMask(0x03);
        physical.DIPSwitchMapFromString("0:0;1:1;2:3");
    }
    setting->SetValue(recipe.Value);
    channel.Settings().Add(std::move(setting));
}

// Shared recipes; Bytes sets the address spacing in MakeDefaultDevice, so kGroupMask and kTime
// each take two addresses.
const SettingRecipe kPercentage{TDbParamTypeOptions::ptoPercentage, "Level", 1, true, 0, 100, 50, 0, 255, 33.3};
const SettingRecipe kEnumeration{TDbParamTypeOptions::ptoEnumeration, "Mode", 1, true, 0, 2, 0, 0, 2, 1};
const SettingRecipe kGroupMask{TDbParamTypeOptions::ptoNvxGroupMask, "Groups", 2, true, 0, 65535, 0, 0, 65535, 3855};
const SettingRecipe kTemperature{TDbParamTypeOptions::ptoTemperature, "Offset", 1, true, -10, 10, 0, -100, 100, -2.5};
const SettingRecipe kTime{TDbParamTypeOptions::ptoTime, "Delay", 2, true, 0, 3600, 900, 0, 3600, 1200};

// Everything SpecFor decides about one channel: type, MSC flag, receive and transmit EEP lists,
// the channel types processed on receive, MSC function masks and radio id type.
struct ChannelSpec {
    int32_t TypeId;
    const char* TypeName;
    bool IsMsc;
    std::vector<std::string> Rx, Tx;
    std::vector<int32_t> Processes;
    uint32_t RxMask, TxMask;
    TDbRadioIdType RadioIdType;
};

// Checks the index first and the kind second, so index 7 of a controller or wall station always
// gets the MSC spec, while occupancy sensors and photosensors keep their own spec there.
ChannelSpec SpecFor(Kind kind, int index) {
    if (index == 0)
        return {0, "Gerät", false, {}, {}, {}, 0, 0, TDbRadioIdType::ritBase};
    // Only controllers and wall stations return here; the other kinds fall through to the switch.
    if (index == kChannelsPerDevice - 1) {
        // The MSC channel: controllers talk to each other, wall stations to controllers.
        if (kind == Kind::Controller)
            return {kChannelTypeMscBit0, "MSC", true, {}, {}, {}, 0x3, 0x2, TDbRadioIdType::ritMPM};
        if (kind == Kind::WallStation)
            return {kChannelTypeMscBit1, "MSC", true, {}, {}, {}, 0, 0x1, TDbRadioIdType::ritBase};
    }
    switch (kind) {
    case Kind::Controller:
        return {kChannelTypeLightingController,
                "Ausgang",
                false,
                {"A5-06-01", "A5-07-01", "F6-02-01"},
                {},
                {kChannelTypeOccupancySensor, kChannelTypeHmi, kChannelTypePhotosensor},
                0,
                0,
                TDbRadioIdType::ritBase};
    // The radio id type cycles with the index: index 3 gives 1 + (3 - 1) % 8 = 3, and indices 1 to
    // 6 give 1 to 6.
    case Kind::WallStation:
        return {kChannelTypeHmi,
                "Wippe",
                false,
                {},
                {"F6-02-01"},
                {},
                0,
                0,
                static_cast<TDbRadioIdType>(1 + (index - 1) % 8)};
    case Kind::OccupancySensor:
        return {kChannelTypeOccupancySensor, "Präsenz", false, {}, {"A5-07-01"}, {}, 0, 0, TDbRadioIdType::ritBase};
    case Kind::Photosensor:
        return {kChannelTypePhotosensor, "Licht", false, {}, {"A5-06-01"}, {}, 0, 0, TDbRadioIdType::ritBase};
    }
    // Reached only for a value outside the enumerators; returns an empty spec.
    return {};
}

const char* TypeName(Kind kind) {
    switch (kind) {
    case Kind::Controller:
        return "Lichtsteuerung LC-6";
    case Kind::WallStation:
        return "Wandtaster WT-6";
    case Kind::OccupancySensor:
        return "Präsenzmelder PM-1";
    case Kind::Photosensor:
        return "Lichtsensor LS-1";
    }
    return "";
}

// The library's default device of one kind: every project device of that kind is a copy of it.
std::unique_ptr<TDbDevice> MakeDefaultDevice(Kind kind) {
    auto device = std::make_unique<TDbDevice>();
    TDbDeviceType& type = device->DeviceType();
    type.SetUID(TGuid::NewGuid());
    type.SetDeviceTypeName(TypeName(kind));
    type.SetVersion("1.2.0.0");
    type.SetDescription(std::string(TypeName(kind)) + " – Beschreibung");
    // Every non-controller kind shares the sensor values chosen by these conditions.
    type.SetProductGroup({kind == Kind::Controller ? 2 : 3, kind == Kind::Controller ? "Steuerungen" : "Sensoren"});
    type.SetLabelAbbreviation(kind == Kind::Controller ? "LC" : "S");
    type.SetMaxBlockSizeTx(kind == Kind::Controller ? 64 : 128);
    type.SetControlPowerConsumed(kind == Kind::Controller ? 2 : 0);
    type.SetOutputPowerSupplied(kind == Kind::Controller ? 600 : 0);
    type.SetLinkTableType(kind == Kind::Controller ? TLinkTableType::lttTessaro0 : TLinkTableType::lttNone);
    type.SetHasAddressWheel(kind == Kind::Controller);
    type.SetHasZoneWheel(kind == Kind::Controller);
    type.SetDeviceImageUID(TGuid::NewGuid());
    type.SetFirmwareName(kind == Kind::Controller ? "LCFW" : "");
    type.SetMaxLinkEntries(kind == Kind::Controller ? 64 : 0);
    device->SetDeviceDescription(TypeName(kind));
    device->SetPartNumberTemplate(kind == Kind::Controller ? "LC-6-###" : "S-#");
    // Creates all eight channels in index order, so Items(k) later is the channel with index k.
    for (int index = 0; index < kChannelsPerDevice; ++index) {
        const ChannelSpec recipe = SpecFor(kind, index);
        auto channel = std::make_unique<TProjectDeviceChannel>(true);
        TDbDeviceChannelEep& library = *channel->Channel().AsEepChannel();
        library.SetUID(TGuid::NewGuid());
        library.SetDeviceChannelName(std::string(recipe.TypeName) + " " + std::to_string(index));
        library.SetDeviceChannelIndex(index);
        library.SetDeviceChannelType({recipe.TypeId, recipe.TypeName, recipe.IsMsc});
        // Each channel refers back to the template's device type UID.
        library.SetDeviceTypeUID(type.GetUID());
        library.SetRadioIdType(recipe.RadioIdType);
        library.SetMSCFunctionsRxMask(recipe.RxMask);
        library.SetMSCFunctionsTxMask(recipe.TxMask);
        for (int32_t processed : recipe.Processes)
            library.AddRxChannelTypeProcessed({processed, "Typ " + std::to_string(processed), false});
        library.RxEEPs() = recipe.Rx;
        library.TxEEPs() = recipe.Tx;
        // Device-level settings go on channel 0, packed from 0x10 by each recipe's byte count: a
        // controller uses 0x10, 0x11, 0x12, 0x14 and 0x15, and other kinds use 0x10 and 0x11.
        if (index == 0) {
            int address = 0x10;
            const std::vector<SettingRecipe> deviceSettings =
                kind == Kind::Controller
                    ? std::vector<SettingRecipe>{kPercentage, kEnumeration, kGroupMask, kTemperature, kTime}
                    : std::vector<SettingRecipe>{kEnumeration, kTime};
            for (const SettingRecipe& setting : deviceSettings) {
                AddSetting(*channel, setting, address);
                address += setting.Bytes;
            }
        } else if (kind == Kind::Controller && index < kChannelsPerDevice - 1) {
            AddSetting(*channel, kPercentage, 0x100 + 4 * index);
            AddSetting(*channel, kEnumeration, 0x101 + 4 * index);
        }
        device->Channels().Add(std::move(channel));
    }
    return device;
}

// Letters a to z for the first 26 points, then "cp 27" and up, so names stay distinct within a
// zone: index 25 gives "z" and index 26 gives "cp 27".
std::string ControlPointName(int index) {
    return index < 26 ? std::string(1, static_cast<char>('a' + index)) : "cp " + std::to_string(index + 1);
}

} // namespace

// Clears the project first, so the result depends only on the shape; the UIDs set here come from
// TGuid::NewGuid on each call.
void BuildSyntheticProject(TBrevantiProject& project, const TSyntheticProjectShape& shape) {
    project.Clear();
    TSite& site = project.Site();
    site.SetUID(TGuid::NewGuid());
    site.SetSiteName("Campus Nord — Bâtiments");
    site.SetTag(7);
    // Collects every space in creation order so devices can be spread over them round robin.
    std::vector<TPhysicalSpace*> spaces;
    // Numbering keeps names distinct among siblings at each level, and a count of zero just leaves
    // that level empty.
    for (int b = 0; b < shape.Buildings; ++b) {
        TBuilding* building = site.AddBuilding("Gebäude " + std::to_string(b + 1));
        building->SetTag(b);
        for (int f = 0; f < shape.FloorsPerBuilding; ++f) {
            TFloor* floor = building->AddFloor("Étage " + std::to_string(f));
            for (int s = 0; s < shape.SpacesPerFloor; ++s) {
                TPhysicalSpace* space = floor->AddPhysicalSpace("Raum " + std::to_string(f) + "." + std::to_string(s));
                spaces.push_back(space);
                for (int z = 0; z < shape.ZonesPerSpace; ++z) {
                    TLightingZone* zone = space->AddLightingZone("Zone " + std::to_string(z + 1));
                    // Only the first zone of each space is marked primary; the rest keep dzNon.
                    zone->SetDaylightType(z == 0 ? TDaylightZoneType::dzPrimary : TDaylightZoneType::dzNon);
                    for (int c = 0; c < shape.ControlPointsPerZone; ++c)
                        zone->AddLightingConnection(ControlPointName(c));
                }
            }
        }
    }

    // One template per kind in kKinds order, so templates[i % 4] matches kKinds[i % 4].
    std::vector<std::unique_ptr<TDbDevice>> templates;
    for (Kind kind : kKinds)
        templates.push_back(MakeDefaultDevice(kind));

    TDbDevices& devices = project.Devices();
    std::vector<TDbDevice*> placed;
    for (int i = 0; i < shape.Devices; ++i) {
        const Kind kind = kKinds[size_t(i % 4)];
        auto device = templates[size_t(i % 4)]->CreateCopy();
        device->SetDeviceUID(TGuid::NewGuid());
        device->SetDeviceDescription(std::string(kind == Kind::Controller ? "Contrôleur " : "Capteur ") +
                                     std::to_string(i + 1));
        // For device 5: label "L-6", not in the sales order, precommissioned (5 % 5 == 0) and a
        // radio id built from 0x01800005.
        device->SetLabeling(i % 3 == 0 ? "" : "L-" + std::to_string(i + 1));
        device->SetPartNumber(kind == Kind::Controller ? "LC-6-100" : "S-1");
        device->SetInSalesOrder(i % 2 == 0);
        device->SetPrecommissioned(i % 5 == 0);
        // Round robin over spaces: with 3 spaces, devices 0, 3 and 6 share the first one.
        if (!spaces.empty())
            device->SetSpaceUID(spaces[size_t(i) % spaces.size()]->GetUID());
        // Every tenth device has not been identified yet.
        device->SetBaseRadioId(i % 10 == 9 ? kNoRadioId : Uint32ToRadioId(0x01800000u + uint32_t(i)));
        // Keeps the pointer returned by Add, so links and assignments can reach devices by
        // creation index.
        placed.push_back(devices.Add(std::move(device)));
    }

    TProjectChannelLinks& links = devices.ChannelLinks();
    for (size_t i = 0; i < placed.size(); ++i) {
        // The start of this device's group of four, always a controller: for i = 6 it is 4.
        const size_t controllerIndex = i - i % 4;
        TDbDevice& controller = *placed[controllerIndex];
        if (i == controllerIndex) {
            // Controllers of neighbouring groups exchange MSC messages.
            if (controllerIndex + 4 < placed.size())
                links.AddLink(controller.Channels().Items(kChannelsPerDevice - 1).GetUID(),
                              placed[controllerIndex + 4]->Channels().Items(kChannelsPerDevice - 1).GetUID());
            continue;
        }
        TDbDevice& sender = *placed[i];
        // Channels 1 to 6 of every sender link to the same-index channels of its group's
        // controller.
        for (int k = 1; k < kChannelsPerDevice - 1; ++k)
            links.AddLink(sender.Channels().Items(k).GetUID(), controller.Channels().Items(k).GetUID());
        // Only wall stations (i % 4 == 1) also link their MSC channel to the controller's MSC
        // channel.
        if (i % 4 == 1)
            links.AddLink(sender.Channels().Items(kChannelsPerDevice - 1).GetUID(),
                          controller.Channels().Items(kChannelsPerDevice - 1).GetUID());
    }

    // Controller outputs serve the control points of their own space, both sides named, tags as the tree shows them.
    std::unordered_map<TGuid, const TPhysicalSpace*> spaceByUID;
    // Lets each controller find its space from the UID it was given.
    for (const TPhysicalSpace* space : spaces)
        spaceByUID.emplace(space->GetUID(), space);
    for (TDbDevice* device : placed) {
        if (!device->IsLightingController())
            continue;
        const auto found = spaceByUID.find(device->GetSpaceUID());
        // Skips controllers with no space, which happens when the shape yields no spaces.
        if (found == spaceByUID.end())
            continue;
        const TPhysicalSpace& space = *found->second;
        // Hands out channels 1 to 6 in tree order; once next reaches 7 the loop keeps scanning but
        // assigns nothing more.
        int next = 1;
        for (const auto& zone : space.LightingZones())
            for (const auto& connection : zone->LightingConnections()) {
                // Points that already have a channel are skipped, so a second controller in a
                // space takes what the first left: with 3 spaces, controllers 0 and 12 both land
                // in space 0.
                if (next >= kChannelsPerDevice - 1 || !connection->GetChannelUID().IsEmpty())
                    continue;
                TProjectDeviceChannel& channel = device->Channels().Items(next++);
                // Sets both sides of the link, control point to channel and channel to control
                // point.
                connection->SetChannelUID(channel.GetUID());
                channel.SetControlPointUID(connection->GetUID());
                // The tag joins space, zone and control point names with kChannelTagSeparator,
                // e.g. "Raum 0.0", "Zone 1" and "a".
                channel.SetTagString(space.GetSpaceName() + kChannelTagSeparator + zone->GetZoneName() +
                                     kChannelTagSeparator + connection->GetConnectionName());
            }
    }

    // Runs only after every copy is made, because moving empties the template pointers that
    // CreateCopy was called on.
    for (auto& device : templates)
        project.DefaultDevices().Add(std::move(device));
}

} // namespace brevanti

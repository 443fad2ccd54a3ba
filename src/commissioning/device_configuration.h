#pragma once

#include "commissioning/link_tables.h"
#include "model/project_devices.h"
#include "radio/enocean_ids.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevanti {

// One region of a device's memory as the project says it should be, with the request sizes used to move it.
struct TMemoryImage {
    uint16_t StartAddress = 0;
    TDynamicByteArray Bytes;
    uint8_t ReadByteCount = 128;
    uint8_t WriteByteCount = 128;

    size_t Count() const { return Bytes.size(); }
    bool Empty() const { return Bytes.empty(); }
    // One past the last byte, in 32 bits so that a region reaching FFFF shows as 10000.
    uint32_t EndAddress() const { return uint32_t(StartAddress) + uint32_t(Bytes.size()); }
};

// A project link, sender channel first.
using TProjectLinkRef = std::pair<TGuid, TGuid>;

// Everything an upload writes to one device, built from the project, and what each link-table entry stands for.
struct TDeviceConfiguration {
    TGuid DeviceUID;
    std::string DeviceName;
    TLinkTableType LinkTableType = TLinkTableType::lttNone;
    TEnOceanRadioId RadioId = kNoRadioId;
    std::unique_ptr<TEnOceanLinkTable> LinkTable;
    // Per entry of LinkTable, the project links that produced it (several when entries merged).
    std::vector<std::vector<TProjectLinkRef>> EntryLinks;
    TMemoryImage LinkTableImage;
    TMemoryImage OperatingSettings;
    TMemoryImage PrecommissionedSettings;
    TMemoryImage ChannelZoneAssignmentsVZA;
    // Settings that could not be encoded (their bytes stay 00) or that have no readable address.
    std::vector<std::string> Warnings;
};

struct TDeviceConfigurationResult {
    std::unique_ptr<TDeviceConfiguration> Configuration;
    // Why the configuration could not be built; a configuration is present only when this is empty.
    std::vector<std::string> Errors;
};

// Builds what an upload would write to the device. Refused (errors, no configuration) for: a device not in the
// list, a sender without a radio ID, a link whose channels share no EEP or whose receiver channel has no code in
// the table, more entries than the table holds, a setting value out of its range or not fitting its image, and an
// image that would pass FFFF.
// Without links (includeLinks false) only the images are built: what a download of settings needs.
TDeviceConfigurationResult BuildDeviceConfiguration(const TGuid& deviceUID, const TDbDevices& devices,
                                                    bool includeLinks = true);

// Where the channel/zone assignments of a VZA device begin.
inline constexpr uint16_t kVzaChannelZoneStart = 0xB2B4;

// A setting's operating (or pre-commissioning) start address: 1 to 8 hexadecimal digits whose value fits 16 bits.
std::optional<uint16_t> SettingAddress(const TDbParameterInstance& instance, bool preCommission);

// Code tables between project channels and entry fields.
uint8_t TessaroDeviceSubtypeForTxChannel(const TProjectDeviceChannel& channel);
bool TxChannelMapsToTessaroDeviceSubtype(const TProjectDeviceChannel& channel, uint8_t subtype);
uint8_t LegacyLinkTableSwitchMaskForTxChannel(const TProjectDeviceChannel& channel);
uint8_t TessaroChannelEntryForDeviceChannel(uint8_t outputChannelCount, uint8_t deviceChannelIndex);
int DeviceChannelForTessaroChannelEntry(uint8_t code);

// The entry a link adds to the receiver's table, or none (no table, or the link cannot be expressed: `problem`
// says why).
std::unique_ptr<TEnOceanLinkEntry> LinkTableEntryForReceiver(const TDbDevice& receiver, const TDbDevice& sender,
                                                             const TProjectDeviceChannel& receiverChannel,
                                                             const TProjectDeviceChannel& senderChannel,
                                                             std::string* problem = nullptr);

// The links one entry read from the receiver stands for, by the matching tests alone. `sender` is the device that
// transmits the entry's radio ID.
std::vector<TProjectLinkRef> ChannelLinksForLinkTableEntry(const TDbDevice& receiver, const TDbDevice& sender,
                                                           const TEnOceanLinkEntry& entry);

// What a link table read from a device means for the project.
struct TLinkTableInterpretation {
    // Every project link the table stands for.
    std::vector<TProjectLinkRef> IdentifiedLinks;
    // Senders not in the project, with the EEPs their entries name, by radio ID.
    std::map<uint32_t, std::vector<TEnOceanEEP>> UnknownSenders;
    // Radio IDs transmitted by several project devices, none of them already linked to the receiver: their links
    // are left as they are.
    std::vector<TEnOceanRadioId> AmbiguousSenders;
    // Reconciling: project links into the receiver the table no longer holds, and links it holds that are new.
    std::vector<TProjectLinkRef> LinksRemoved;
    std::vector<TProjectLinkRef> LinksAdded;
};

// Interprets a completely decoded table of the receiver. An entry equal to one the project's current links encode
// stands for exactly those links, so an upload followed by a download changes nothing; other entries go through
// the matching tests.
TLinkTableInterpretation InterpretLinkTable(const TDbDevice& receiver, const TDbDevices& devices,
                                            const TEnOceanLinkTable& table);
// Applies LinksRemoved and LinksAdded to the project's links.
void ApplyLinkTableInterpretation(TDbDevices& devices, const TLinkTableInterpretation& interpretation);

} // namespace brevanti

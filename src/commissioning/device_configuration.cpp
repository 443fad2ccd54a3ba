/*
 * Turns a project device into a TDeviceConfiguration ready for download, and turns a link table
 * read back from a device into link changes for the project. BuildDeviceConfiguration builds the
 * link table from the project's links into the receiver and encodes it. It then lays out the
 * setting values in up to three memory images; any error withholds the configuration. The
 * receiver's link table family decides, in LinkTableEntryForReceiver, which entry class and which
 * channel codes describe a link. InterpretLinkTable runs the reverse path: it rebuilds the
 * expected table and matches read slots byte for byte, otherwise mapping each entry back to
 * channels through SenderMatches and ReceiverMatches; ApplyLinkTableInterpretation writes the
 * result into the project.
 */
#include "commissioning/device_configuration.h"

#include "commissioning/link_table_codec.h"
#include "model/model_errors.h"

#include <algorithm>
#include <set>

namespace brevanti {

namespace {

// Profile strings compared against channel EEP lists; an A5-30-02 sender's second channel is
// written into legacy tables under the A5-30-82 profile and recognised by it again on read-back.
constexpr const char* kEepA53002 = "A5-30-02";
constexpr const char* kEepA53082 = "A5-30-82";
// Channel type ID that marks that second A5-30-02 channel; the A5-30-82 substitution applies only
// with this type.
constexpr int32_t kChannelTypeA53002Second = 10;
// Upper bound on read and write request sizes for the setting images of a VZA device.
constexpr uint8_t kVzaSettingsBlock = 4;

// Null when the channel carries no EEP lists, so callers check the pointer before reaching the
// transmit list.
const TDbDeviceChannelEep* EepLists(const TProjectDeviceChannel& channel) {
    return channel.Channel().AsEepChannel();
}

int ChannelIndex(const TProjectDeviceChannel& channel) {
    return channel.Channel().GetDeviceChannelIndex();
}

int ChannelTypeId(const TProjectDeviceChannel& channel) {
    return channel.Channel().GetDeviceChannelType().DeviceChannelTypeId;
}

// Matches on RORG and FUNC only, so every type under F6-02 counts; the string overload below
// applies the same rule to the "F6-02-" prefix of a profile text.
bool IsRockerEep(const TEnOceanEEP& eep) {
    return eep.RORG == 0xF6 && eep.Func == 0x02;
}

bool IsRockerEep(const std::string& eep) {
    return eep.rfind("F6-02-", 0) == 0;
}

// Four upper-case digits with leading zeros, e.g. 0x1A gives "001A"; larger values print with more
// digits.
std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Uses the description, or the type name when the description is empty, and appends the labeling
// in parentheses when there is one.
std::string DeviceLabel(const TDbDevice& device) {
    std::string label =
        device.GetDeviceDescription().empty() ? device.DeviceType().GetDeviceTypeName() : device.GetDeviceDescription();
    if (!device.GetLabeling().empty())
        label += " (" + device.GetLabeling() + ")";
    return label;
}

// Gives e.g. 'channel 3 "Left"', or just "channel 3" for an unnamed channel.
std::string ChannelLabel(const TProjectDeviceChannel& channel) {
    return "channel " + std::to_string(ChannelIndex(channel)) +
           (channel.Channel().GetDeviceChannelName().empty() ? ""
                                                             : " \"" + channel.Channel().GetDeviceChannelName() + "\"");
}

// Prefix for every link error, naming both ends with their devices and channels.
std::string LinkLabel(const TDbDevice& sender, const TProjectDeviceChannel& senderChannel, const TDbDevice& receiver,
                      const TProjectDeviceChannel& receiverChannel) {
    return "Link from " + DeviceLabel(sender) + " " + ChannelLabel(senderChannel) + " to " + DeviceLabel(receiver) +
           " " + ChannelLabel(receiverChannel);
}

// Prefix for the setting warnings and errors raised in BuildImages.
std::string SettingLabel(const TProjectDeviceChannel& channel, const TProjectDeviceSetting& setting) {
    return "Setting \"" + setting.ParameterDefn().GetParameterName() + "\" of " + ChannelLabel(channel);
}

// Turns a device type's block size into a request size: 0x140 keeps its low byte 0x40 = 64, while
// 0x100 yields 128 instead of 0.
uint8_t BlockSizeFromType(int32_t size) {
    // Only the low byte is a request size; a size that is a multiple of 256 would be a request of 0 bytes.
    const auto low = static_cast<uint8_t>(size & 0xFF);
    return low == 0 ? 128 : low;
}

// Builds the receiver's table from the project links into it; every link that cannot be expressed is an error.
void BuildLinkTable(const TDbDevice& receiver, const TDbDevices& devices, TEnOceanLinkTable& table,
                    std::vector<std::vector<TProjectLinkRef>>& entryLinks, std::vector<std::string>& errors) {
    // Walks each receiver channel and, for each, every sender channel the project links into it.
    for (const auto& receiverChannel : receiver.Channels()) {
        for (const TGuid& senderChannelUID : devices.ChannelLinks().SendersToChannelRef(receiverChannel->GetUID())) {
            const TDbDevice* sender = devices.DeviceByChannelUID(senderChannelUID);
            const TProjectDeviceChannel* senderChannel = devices.ChannelByUID(senderChannelUID);
            // Sender UIDs that resolve to no device or channel in this list are skipped without an
            // error.
            if (!sender || !senderChannel)
                continue; // a link from outside the list
            const std::string link = LinkLabel(*sender, *senderChannel, receiver, *receiverChannel);
            // Without a base radio ID no entry could name the sender, so the link is reported
            // rather than encoded.
            if (sender->GetBaseRadioId() == kNoRadioId) {
                errors.push_back(link + ": the sender has no radio ID");
                continue;
            }
            std::string problem;
            // A null entry with an empty problem comes from an lttNone receiver and is dropped
            // silently; any other null entry has its problem text recorded as the error.
            auto entry = LinkTableEntryForReceiver(receiver, *sender, *receiverChannel, *senderChannel, &problem);
            if (!entry) {
                if (!problem.empty())
                    errors.push_back(link + ": " + problem);
                continue;
            }
            try {
                // entryLinks is indexed like the table: the link is appended to the list of the
                // slot AddEntry returns, and the vector grows when that index lies past its end,
                // so one slot can carry several links.
                const int index = table.AddEntry(std::move(entry));
                if (index >= static_cast<int>(entryLinks.size()))
                    entryLinks.resize(size_t(index) + 1);
                entryLinks[size_t(index)].emplace_back(senderChannelUID, receiverChannel->GetUID());
            } catch (const std::exception& e) {
                errors.push_back(link + ": " + e.what());
                return;
            }
        }
    }
}

// One setting of the device with both parsed addresses and its storage size; after the second pass
// of BuildImages it also holds its encoded bytes.
struct SettingRef {
    const TProjectDeviceChannel* Channel;
    const TProjectDeviceSetting* Setting;
    // Empty when the address text is missing, unparseable or above FFFF (see SettingAddress).
    std::optional<uint16_t> Operating;
    std::optional<uint16_t> PreCommission;
    // Storage byte count, at least 1, so the last byte first + Size - 1 is never below first.
    uint32_t Size;
    // False until ValueToEngineeringByteArray succeeds; Bytes is filled by that call.
    bool Converted = false;
    TDynamicByteArray Bytes;
};

// True only when the whole run [address, address + count) lies inside a non-empty image,
// EndAddress being one past its last byte; e.g. an image at 0x20 with 4 bytes takes address 0x22
// with 2 bytes but not with 3.
bool Fits(const TMemoryImage& image, uint32_t address, size_t count) {
    return !image.Empty() && address >= image.StartAddress && address + count <= image.EndAddress();
}

// Callers check Fits first; the bytes overwrite the image at their offset from StartAddress.
void Place(TMemoryImage& image, uint32_t address, const TDynamicByteArray& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.Bytes.begin() + (address - image.StartAddress));
}

// The image spanning [first, last]; empty when nothing lies in it.
TMemoryImage Span(uint32_t first, uint32_t last, bool any) {
    // With any false the image stays empty, so a sentinel first of 0x10000 never reaches the
    // uint16 cast; otherwise e.g. first 0x20 and last 0x23 give four zero bytes starting at 0x20.
    TMemoryImage image;
    if (any) {
        image.StartAddress = static_cast<uint16_t>(first);
        image.Bytes.assign(last - first + 1, 0);
    }
    return image;
}

void BuildImages(const TDbDevice& device, TDeviceConfiguration& config, std::vector<std::string>& errors) {
    // Two passes are needed: the first sizes the three images from every setting's address range,
    // and the second encodes values and copies them in, since Place can only write into an image
    // that already spans the address.
    std::vector<SettingRef> settings;
    // Set when any setting has a pre-commissioning address; only then does a setting without one
    // earn a warning.
    bool anyPreCommission = false;
    for (const auto& channel : device.Channels())
        for (const auto& setting : channel->Settings()) {
            SettingRef ref{channel.get(), setting.get(), SettingAddress(setting->ParameterInstance(), false),
                           SettingAddress(setting->ParameterInstance(), true),
                           uint32_t(std::max(1, setting->ParameterInstance().GetStorageByteCount()))};
            anyPreCommission = anyPreCommission || ref.PreCommission.has_value();
            settings.push_back(std::move(ref));
        }
    // Only VZA devices split their operating settings into a separate channel/zone image starting
    // at kVzaChannelZoneStart.
    const bool vza = config.LinkTableType == TLinkTableType::lttVZA;

    // Spans: operating below B2B4 (all of them when not VZA), channel/zone from B2B4, pre-commissioning.
    uint32_t opFirst = 0x10000, opLast = 0, czLast = 0, pcFirst = 0x10000, pcLast = 0;
    bool anyOp = false, anyCz = false, anyPc = false;
    for (SettingRef& ref : settings) {
        const std::string label = SettingLabel(*ref.Channel, *ref.Setting);
        // A setting without an operating address is left out of the operating images but still
        // takes part in the pre-commissioning span below.
        if (!ref.Operating) {
            config.Warnings.push_back(label + " has no readable operating address (\"" +
                                      ref.Setting->ParameterInstance().GetStartAddrOperating() +
                                      "\"); it is not written");
        } else {
            // E.g. an address of 0xFFFE with Size 4 gives last 0x10001, which passes FFFF and is
            // reported instead of widening a span.
            const uint32_t first = *ref.Operating, last = first + ref.Size - 1;
            if (last > 0xFFFF) {
                errors.push_back(label + " at " + Hex4(first) + " with " + std::to_string(ref.Size) +
                                 " bytes passes FFFF");
            } else if (vza && first < kVzaChannelZoneStart && last >= kVzaChannelZoneStart) {
                errors.push_back(label + " at " + Hex4(first) + " with " + std::to_string(ref.Size) +
                                 " bytes crosses the channel/zone region at " + Hex4(kVzaChannelZoneStart));
            } else if (vza && first >= kVzaChannelZoneStart) {
                anyCz = true;
                czLast = std::max(czLast, last);
            } else {
                anyOp = true;
                opFirst = std::min(opFirst, first);
                opLast = std::max(opLast, last);
            }
        }
        // Pre-commissioning ranges get the same FFFF check but no VZA split; they all fall in one
        // span.
        if (ref.PreCommission) {
            const uint32_t first = *ref.PreCommission, last = first + ref.Size - 1;
            if (last > 0xFFFF) {
                errors.push_back(label + " at pre-commissioning address " + Hex4(first) + " with " +
                                 std::to_string(ref.Size) + " bytes passes FFFF");
            } else {
                anyPc = true;
                pcFirst = std::min(pcFirst, first);
                pcLast = std::max(pcLast, last);
            }
        } else if (anyPreCommission) {
            config.Warnings.push_back(label + " has no readable pre-commissioning address");
        }
    }
    // Each image covers from the lowest first to the highest last address of its settings, with
    // zero bytes in the gaps.
    config.OperatingSettings = Span(opFirst, opLast, anyOp);
    config.ChannelZoneAssignmentsVZA = Span(kVzaChannelZoneStart, czLast, anyCz);
    config.PrecommissionedSettings = Span(pcFirst, pcLast, anyPc);

    for (SettingRef& ref : settings) {
        const std::string label = SettingLabel(*ref.Channel, *ref.Setting);
        try {
            // Exceptions from encoding become errors for that setting only; the loop goes on with
            // the next one.
            ref.Converted = ref.Setting->ValueToEngineeringByteArray(ref.Bytes);
        } catch (const std::exception& e) {
            errors.push_back(label + ": " + e.what());
            continue;
        }
        // The setting's place was already zero-filled by Span, so an unencodable value leaves 00
        // there and only warns.
        if (!ref.Converted) {
            config.Warnings.push_back(label + " value " + std::to_string(ref.Setting->GetValue()) +
                                      " cannot be encoded; its bytes stay 00");
            continue;
        }
        if (ref.Operating) {
            // The same test as the first pass picks the image, so a setting sized into the
            // channel/zone span is placed there.
            TMemoryImage& image = vza && *ref.Operating >= kVzaChannelZoneStart ? config.ChannelZoneAssignmentsVZA
                                                                                : config.OperatingSettings;
            // Fits uses the encoded length rather than Size, so an encoding longer than the
            // storage count can fail here and be reported; the FFFF condition keeps a range
            // already reported in the first pass from being reported twice.
            if (Fits(image, *ref.Operating, ref.Bytes.size()))
                Place(image, *ref.Operating, ref.Bytes);
            else if (uint32_t(*ref.Operating) + ref.Size - 1 <= 0xFFFF)
                errors.push_back(label + " encodes to " + std::to_string(ref.Bytes.size()) +
                                 " bytes, which do not fit its place at " + Hex4(*ref.Operating));
        }
        // Pre-commissioning bytes that do not fit are dropped without a message.
        if (ref.PreCommission && Fits(config.PrecommissionedSettings, *ref.PreCommission, ref.Bytes.size()))
            Place(config.PrecommissionedSettings, *ref.PreCommission, ref.Bytes);
    }
}

} // namespace

// Reads the operating or pre-commissioning address text of a parameter instance; text that does
// not parse or names a value above FFFF gives no address.
std::optional<uint16_t> SettingAddress(const TDbParameterInstance& instance, bool preCommission) {
    const std::string& text = preCommission ? instance.GetStartAddrPreCommission() : instance.GetStartAddrOperating();
    const auto value = ParseStartAddressText(text);
    if (!value || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

// Gives the device subtype code of a sending channel from its channel type ID, its index and its
// sole transmit profile; a channel with no EEP lists or not exactly one transmit profile gives 0.
// Checks run in order, so A5-07-02 gives 1 on type 2 but 8 on type 4. Rocker channels of type 3
// give 3 for index 1, 12 for index 2, 15 for index 5 and up, and 0 for indexes 3 and 4.
uint8_t TessaroDeviceSubtypeForTxChannel(const TProjectDeviceChannel& channel) {
    const TDbDeviceChannelEep* lists = EepLists(channel);
    if (!lists || lists->TxEEPs().size() != 1)
        return 0;
    const std::string& eep = lists->TxEEPs().front();
    const int type = ChannelTypeId(channel);
    const int index = ChannelIndex(channel);
    const auto is = [&](std::initializer_list<const char*> eeps) {
        return std::any_of(eeps.begin(), eeps.end(), [&](const char* e) { return eep == e; });
    };
    if (type == 2 && is({"A5-07-01", "A5-07-02"}))
        return 1;
    if (type == 2 && is({"A5-11-01"}))
        return 2;
    if (type == 4 && is({"A5-06-01", "A5-06-04", "A5-06-05"}))
        return 4;
    if (type == 4 && is({"A5-06-02", "A5-06-03", "A5-07-02"}))
        return 8;
    if (type == 6 && is({"A5-37-01"}))
        return 16;
    if (type == 7 && is({"A5-38-08"}))
        return 32;
    if (type == 9 && is({"A5-30-02"}))
        return 64;
    if (type == 10 && is({"A5-30-02"}))
        return 128;
    if (type == 3 && IsRockerEep(eep)) {
        if (index == 1)
            return 3;
        if (index == 2)
            return 12;
        if (index >= 5)
            return 15;
    }
    // D2-14-25 codes depend on type and index together; e.g. type 8 index 3 gives 8, and any other
    // combination falls through to 0.
    if (is({"D2-14-25"})) {
        if (type == 4 && index == 1)
            return 2;
        if (type == 8 && index == 2)
            return 4;
        if (type == 8 && index == 3)
            return 8;
    }
    // 0 means no subtype, and SenderMatches never matches such a channel to a TTessaroEntryEEP.
    return 0;
}

// Besides an exact match, the combined rocker code 15 is accepted for a rocker channel of index 1
// or 2, whose own codes 3 and 12 are its parts.
bool TxChannelMapsToTessaroDeviceSubtype(const TProjectDeviceChannel& channel, uint8_t subtype) {
    const uint8_t own = TessaroDeviceSubtypeForTxChannel(channel);
    if (own == subtype)
        return true;
    const TDbDeviceChannelEep* lists = EepLists(channel);
    // own != 0 already implies EEP lists with exactly one transmit profile, so front() is reached
    // only on a one-element list.
    return subtype == 15 && own != 0 && ChannelTypeId(channel) == 3 && lists && IsRockerEep(lists->TxEEPs().front()) &&
           (ChannelIndex(channel) == 1 || ChannelIndex(channel) == 2);
}

// Maps type 3 channels with a single F6-02 transmit profile to their paddle mask: index 1 to
// paddle A, index 2 to paddle B, 5 and up to both; anything else has no paddle.
uint8_t LegacyLinkTableSwitchMaskForTxChannel(const TProjectDeviceChannel& channel) {
    const TDbDeviceChannelEep* lists = EepLists(channel);
    if (!lists || lists->TxEEPs().size() != 1 || !IsRockerEep(lists->TxEEPs().front()) || ChannelTypeId(channel) != 3)
        return ptmNoPaddle;
    const int index = ChannelIndex(channel);
    if (index == 1)
        return ptmPaddleA;
    if (index == 2)
        return ptmPaddleB;
    if (index >= 5)
        return ptmPaddleBoth;
    return ptmNoPaddle;
}

// One-hot code for an output: device channel n in 1..8 gives bit n-1, e.g. channel 3 gives 4; an
// output count or an index outside 1..8 gives 0.
uint8_t TessaroChannelEntryForDeviceChannel(uint8_t outputChannelCount, uint8_t deviceChannelIndex) {
    if (outputChannelCount == 0 || outputChannelCount >= 9)
        return 0;
    if (deviceChannelIndex < 1 || deviceChannelIndex > 8)
        return 0;
    return static_cast<uint8_t>(1u << (deviceChannelIndex - 1));
}

// Inverse of TessaroChannelEntryForDeviceChannel for single-bit codes; 0 reads as channel 1, and
// codes with several bits, such as 3, give 0.
int DeviceChannelForTessaroChannelEntry(uint8_t code) {
    switch (code) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    case 16:
        return 5;
    case 32:
        return 6;
    case 64:
        return 7;
    case 128:
        return 8;
    default:
        return 0;
    }
}

// Builds the inbound entry describing one link in the receiver's table family, or returns null
// with problem set when the link cannot be expressed; an lttNone receiver gives null with problem
// untouched.
std::unique_ptr<TEnOceanLinkEntry> LinkTableEntryForReceiver(const TDbDevice& receiver, const TDbDevice& sender,
                                                             const TProjectDeviceChannel& receiverChannel,
                                                             const TProjectDeviceChannel& senderChannel,
                                                             std::string* problem) {
    // problem may be null; the reason is then dropped and only the null entry signals failure.
    const auto fail = [&](const std::string& why) -> std::unique_ptr<TEnOceanLinkEntry> {
        if (problem)
            *problem = why;
        return nullptr;
    };
    const TLinkTableType type = receiver.DeviceType().GetLinkTableType();
    const int receiverIndex = ChannelIndex(receiverChannel);
    const int senderIndex = ChannelIndex(senderChannel);
    const TDbDeviceChannelEep* senderLists = EepLists(senderChannel);
    // via holds the profile the entry will carry; the legacy branch can preset it to A5-30-82,
    // otherwise it is looked up after the switch.
    std::string via = kNoCommonEep;
    std::unique_ptr<TEnOceanLinkEntry> entry;
    bool msc = false;
    switch (type) {
    case TLinkTableType::lttTessaro0: {
        // The output count passed on is the receiver's channel count minus one, replaced by 0 when
        // it does not fit a byte, which makes the code 0 and fails the link.
        const int following = receiver.Channels().Count() - 1;
        const uint8_t code = TessaroChannelEntryForDeviceChannel(
            static_cast<uint8_t>(following >= 0 && following <= 255 ? following : 0),
            static_cast<uint8_t>(receiverIndex >= 0 && receiverIndex <= 255 ? receiverIndex : 0));
        // Code 0 would read back as the first output: the link would move on a download.
        if (code == 0)
            return fail("the receiver channel has no output code in the link table");
        // MSC senders of the two bit types set bit 1 or bit 2 of the functionality mask together
        // with the matching event type; other MSC types keep the defaults.
        if (senderChannel.Channel().GetDeviceChannelType().IsMSC) {
            auto m = std::make_unique<TTessaroEntryMSC>();
            m->SetOutputChannel(code);
            if (ChannelTypeId(senderChannel) == kChannelTypeMscBit0) {
                m->SetFunctionalityMask(m->GetFunctionalityMask() | 1);
                m->SetEventTypes(m->GetEventTypes() | MscEvent(TNorvaleMscEventType::nvxEventManual));
            } else if (ChannelTypeId(senderChannel) == kChannelTypeMscBit1) {
                m->SetFunctionalityMask(m->GetFunctionalityMask() | 2);
                m->SetEventTypes(m->GetEventTypes() | MscEvent(TNorvaleMscEventType::nvxEventScheduled));
            }
            entry = std::move(m);
            msc = true;
        } else {
            auto e = std::make_unique<TTessaroEntryEEP>();
            e->SetOutputChannel(code);
            e->SetDeviceSubtypeMask(TessaroDeviceSubtypeForTxChannel(senderChannel));
            entry = std::move(e);
        }
        break;
    }
    case TLinkTableType::lttLegacySubprocessor:
    case TLinkTableType::lttLegacyNoSubprocessor: {
        auto e = std::make_unique<TNorvaleLegacyControllerLinkTableEntry>();
        e->SetPtmMask(LegacyLinkTableSwitchMaskForTxChannel(senderChannel));
        // The second channel of an A5-30-02 sender is written under A5-30-82; SenderMatches and
        // ReceiverMatches accept that substitution on read-back.
        if (senderLists && ChannelTypeId(senderChannel) == kChannelTypeA53002Second &&
            std::find(senderLists->TxEEPs().begin(), senderLists->TxEEPs().end(), kEepA53002) !=
                senderLists->TxEEPs().end())
            via = kEepA53082;
        entry = std::move(e);
        break;
    }
    case TLinkTableType::lttVZA: {
        auto e = std::make_unique<TNorvaleVZALinkTableEntry>();
        // Only sender channels 1 and 2 linked to receiver outputs 1 to 8 set a link channel; an
        // F6-02-02 sender's channel 2 uses the second slot, every other case the first.
        if ((senderIndex == 1 || senderIndex == 2) && receiverIndex >= 1 && receiverIndex <= 8 && senderLists) {
            const uint8_t code = TVZALinkTableEntryIOChannelHelper::FromDeviceChannel(receiverIndex);
            if (senderChannel.TransmitsEep("F6-02-02") && senderIndex == 2)
                e->SetLinkChannel2(code);
            else
                e->SetLinkChannel1(code);
        }
        // Any other combination leaves both slots unused, and such an entry would match no
        // receiver channel when read back.
        if (e->GetLinkChannel1() == vzioUnused && e->GetLinkChannel2() == vzioUnused)
            return fail("the entry would name no channel of the receiver");
        entry = std::move(e);
        break;
    }
    case TLinkTableType::lttNone:
        return nullptr;
    }
    // The radio ID is looked up for the sending channel rather than taken from the device's base
    // ID.
    entry->SetRadioId(sender.RadioIdForChannel(senderChannel));
    entry->SetEntryDirection(TLinkTableEntryDirection::ledInbound);
    if (msc)
        return entry; // MSC entries carry no profile; they keep D1-00-00
    // A preset A5-30-82 skips the lookup; otherwise the receiver channel picks the profile through
    // which it hears this sender channel.
    if (via != kEepA53082)
        via = receiverChannel.ReceivesSenderViaEEP(senderChannel);
    if (via == kNoCommonEep)
        return fail("the two channels share no equipment profile");
    TEnOceanEEP eep;
    eep.FromString(via);
    entry->SetEEP(eep);
    return entry;
}

namespace {

// Tells whether a sender channel could have produced an entry read from a table; the entry's
// dynamic class decides which rule applies.
bool SenderMatches(const TProjectDeviceChannel& channel, const TEnOceanLinkEntry& entry) {
    const std::string eep = entry.GetEEP().AsString();
    // Legacy entries accept the A5-30-82 substitution for the second A5-30-02 channel, and rocker
    // entries also need the paddle mask.
    if (const auto* legacy = dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry*>(&entry)) {
        const bool transmits = channel.TransmitsEep(eep) || (eep == kEepA53082 && channel.TransmitsEep(kEepA53002) &&
                                                             ChannelTypeId(channel) == kChannelTypeA53002Second);
        if (!transmits)
            return false;
        if (!IsRockerEep(entry.GetEEP()))
            return true;
        // The entry's mask must cover the paddles of the channel (merged entries cover several).
        const int index = ChannelIndex(channel);
        // E.g. a merged mask of A and B matches channel 1 (needs A) and channel 2 (needs B), but a
        // mask of A alone does not match channel 5, which needs both.
        const uint8_t needed = index == 1 ? ptmPaddleA : index == 2 ? ptmPaddleB : index >= 5 ? ptmPaddleBoth : 0;
        return needed != 0 && (legacy->GetPtmMask() & needed) == needed;
    }
    if (const auto* vza = dynamic_cast<const TNorvaleVZALinkTableEntry*>(&entry)) {
        if (!channel.TransmitsEep(eep))
            return false;
        // A rocker entry may name its receiver in either slot, while other profiles use only the
        // first, as LinkTableEntryForReceiver fills them.
        if (IsRockerEep(entry.GetEEP()))
            return vza->GetLinkChannel1() != vzioUnused || vza->GetLinkChannel2() != vzioUnused;
        return vza->GetLinkChannel1() != vzioUnused;
    }
    if (const auto* e = dynamic_cast<const TTessaroEntryEEP*>(&entry)) {
        const uint8_t subtype = TessaroDeviceSubtypeForTxChannel(channel);
        // The channel's code must lie wholly inside the mask; e.g. mask 15 matches codes 3 and 12,
        // mask 3 does not match 12, and a code of 0 never matches.
        return subtype != 0 && (e->GetDeviceSubtypeMask() & subtype) == subtype;
    }
    if (const auto* m = dynamic_cast<const TTessaroEntryMSC*>(&entry)) {
        if (!channel.Channel().GetDeviceChannelType().IsMSC)
            return false;
        // MSC types other than the two bit types match any MSC entry.
        if (ChannelTypeId(channel) == kChannelTypeMscBit0)
            return (m->GetFunctionalityMask() & 1) != 0;
        if (ChannelTypeId(channel) == kChannelTypeMscBit1)
            return (m->GetFunctionalityMask() & 2) != 0;
        return true;
    }
    return false;
}

// Tells whether an entry, read as coming from sendingChannel, targets this receiver channel; each
// entry class also requires the receiver's table family to match.
bool ReceiverMatches(const TDbDevice& receiver, const TProjectDeviceChannel& sendingChannel,
                     const TProjectDeviceChannel& channel, const TEnOceanLinkEntry& entry) {
    const TLinkTableType type = receiver.DeviceType().GetLinkTableType();
    const std::string eep = entry.GetEEP().AsString();
    const int index = ChannelIndex(channel);
    if (dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry*>(&entry)) {
        // A legacy entry names no output, so it matches every channel of the receiver that
        // receives its profile.
        return (type == TLinkTableType::lttLegacySubprocessor || type == TLinkTableType::lttLegacyNoSubprocessor) &&
               (channel.ReceivesEep(eep) || (eep == kEepA53082 && channel.ReceivesEep(kEepA53002)));
    }
    if (const auto* vza = dynamic_cast<const TNorvaleVZALinkTableEntry*>(&entry)) {
        if (type != TLinkTableType::lttVZA || !channel.ReceivesEep(eep))
            return false;
        // For rockers the sending channel picks the slot: channel 1 reads the first, channel 2 the
        // second, any other channel nothing.
        if (IsRockerEep(entry.GetEEP())) {
            const int sending = ChannelIndex(sendingChannel);
            if (sending == 1)
                return index == TVZALinkTableEntryIOChannelHelper::AsDeviceChannel(vza->GetLinkChannel1());
            if (sending == 2)
                return index == TVZALinkTableEntryIOChannelHelper::AsDeviceChannel(vza->GetLinkChannel2());
            return false;
        }
        return index == TVZALinkTableEntryIOChannelHelper::AsDeviceChannel(vza->GetLinkChannel1());
    }
    if (type != TLinkTableType::lttTessaro0)
        return false;
    // The output code is decoded back to a channel index; since 0 decodes to channel 1, such
    // entries land on channel 1.
    if (const auto* e = dynamic_cast<const TTessaroEntryEEP*>(&entry))
        return e->GetOutputChannel() >= 0 && e->GetOutputChannel() <= 255 &&
               DeviceChannelForTessaroChannelEntry(static_cast<uint8_t>(e->GetOutputChannel())) == index;
    if (const auto* m = dynamic_cast<const TTessaroEntryMSC*>(&entry)) {
        // The expected code is recomputed as when writing, and the MSC functions sent and received
        // must share at least one bit.
        const int following = receiver.Channels().Count() - 1;
        const uint8_t code = TessaroChannelEntryForDeviceChannel(static_cast<uint8_t>(std::clamp(following, 0, 255)),
                                                                 static_cast<uint8_t>(std::clamp(index, 0, 255)));
        return code != 0 && m->GetOutputChannel() == code &&
               (sendingChannel.Channel().GetMSCFunctionsTxMask() & channel.Channel().GetMSCFunctionsRxMask()) != 0;
    }
    return false;
}

// The legacy writer of tables with a subprocessor sends only the first 7 bytes of a slot (8 for rocker slots); the
// rest of the slot keeps whatever the device's memory held, so only those bytes say what was written.
bool SameAsWritten(TLinkTableType type, const TDynamicByteArray& read, const TDynamicByteArray& expected) {
    if (type != TLinkTableType::lttLegacySubprocessor || read.size() != expected.size() || read.size() < 8)
        return read == expected;
    // Bytes 4 and 5 are compared against F6 and 02 to spot rocker slots; e.g. two 16-byte slots
    // match when their first 7 bytes agree, or 8 for a rocker slot. Slots of different lengths or
    // under 8 bytes are compared in full.
    const size_t count = read[4] == 0xF6 && read[5] == 0x02 ? 8 : 7;
    return std::equal(read.begin(), read.begin() + long(count), expected.begin());
}

} // namespace

// Expands one table entry into every project link it could stand for: each sender channel with the
// entry's radio ID that passes SenderMatches, paired with each receiver channel that passes
// ReceiverMatches.
std::vector<TProjectLinkRef> ChannelLinksForLinkTableEntry(const TDbDevice& receiver, const TDbDevice& sender,
                                                           const TEnOceanLinkEntry& entry) {
    std::vector<TProjectLinkRef> links;
    // Both loops start at index 1, so channel 0 of either device never takes part.
    for (int i = 1; i < sender.Channels().Count(); ++i) {
        const TProjectDeviceChannel& senderChannel = sender.Channels().Items(i);
        if (sender.RadioIdForChannel(i) != entry.GetRadioId() || !SenderMatches(senderChannel, entry))
            continue;
        for (int j = 1; j < receiver.Channels().Count(); ++j) {
            const TProjectDeviceChannel& receiverChannel = receiver.Channels().Items(j);
            if (ReceiverMatches(receiver, senderChannel, receiverChannel, entry))
                links.emplace_back(senderChannel.GetUID(), receiverChannel.GetUID());
        }
    }
    return links;
}

TDeviceConfigurationResult BuildDeviceConfiguration(const TGuid& deviceUID, const TDbDevices& devices,
                                                    bool includeLinks) {
    // Errors collect in the result; Configuration is set only when none were found.
    TDeviceConfigurationResult result;
    const TDbDevice* device = devices.DeviceByUID(deviceUID);
    if (!device) {
        result.Errors.push_back("Device " + deviceUID.ToString() + " is not in the project");
        return result;
    }
    auto config = std::make_unique<TDeviceConfiguration>();
    config->DeviceUID = deviceUID;
    config->DeviceName = DeviceLabel(*device);
    config->LinkTableType = device->DeviceType().GetLinkTableType();
    config->RadioId = device->GetBaseRadioId();
    // The read size comes from the type's transmit block size and the write size from its receive
    // block size.
    const uint8_t readSize = BlockSizeFromType(device->DeviceType().GetMaxBlockSizeTx());
    const uint8_t writeSize = BlockSizeFromType(device->DeviceType().GetMaxBlockSizeRx());
    const bool vza = config->LinkTableType == TLinkTableType::lttVZA;

    // The table is created even for lttNone or when includeLinks is false, so it is encoded empty
    // and EntryLinks gets one list per entry either way.
    config->LinkTable = CreateLinkTable(config->LinkTableType);
    if (includeLinks && config->LinkTableType != TLinkTableType::lttNone)
        BuildLinkTable(*device, devices, *config->LinkTable, config->EntryLinks, result.Errors);
    // Keeps one link list per table slot even for slots that received none.
    config->EntryLinks.resize(size_t(config->LinkTable->EntryCount()));
    EncodeLinkTable(config->LinkTableType, *config->LinkTable, config->LinkTableImage.StartAddress,
                    config->LinkTableImage.Bytes);
    // BuildImages reads LinkTableType from config, which is set above.
    BuildImages(*device, *config, result.Errors);

    // Request sizes: the type's, never above what the family's regions take.
    config->LinkTableImage.ReadByteCount = vza ? 128 : readSize;
    config->LinkTableImage.WriteByteCount = vza ? 16
                                            : config->LinkTableType == TLinkTableType::lttLegacySubprocessor
                                                ? std::min<uint8_t>(writeSize, 16)
                                                : writeSize;
    for (TMemoryImage* image :
         {&config->OperatingSettings, &config->PrecommissionedSettings, &config->ChannelZoneAssignmentsVZA}) {
        // VZA setting images request at most kVzaSettingsBlock bytes at a time.
        image->ReadByteCount = vza ? std::min(readSize, kVzaSettingsBlock) : readSize;
        image->WriteByteCount = vza ? std::min(writeSize, kVzaSettingsBlock) : writeSize;
    }
    // EndAddress above 0x10000 means the image reaches past FFFF; the link table image from
    // EncodeLinkTable is checked here too.
    for (const TMemoryImage* image : {&config->LinkTableImage, &config->OperatingSettings,
                                      &config->PrecommissionedSettings, &config->ChannelZoneAssignmentsVZA})
        if (image->EndAddress() > 0x10000)
            result.Errors.push_back("An image at " + Hex4(image->StartAddress) + " with " +
                                    std::to_string(image->Count()) + " bytes passes FFFF");
    if (result.Errors.empty())
        result.Configuration = std::move(config);
    return result;
}

TLinkTableInterpretation InterpretLinkTable(const TDbDevice& receiver, const TDbDevices& devices,
                                            const TEnOceanLinkTable& table) {
    // Produces the links the read table proves, the senders it cannot place, and the project links
    // to remove and add.
    TLinkTableInterpretation result;
    const TLinkTableType type = receiver.DeviceType().GetLinkTableType();

    // What the project's current links encode to, slot by slot.
    auto expected = CreateLinkTable(type);
    // The expected table is built from the project's current links; its errors go to ignored
    // because only the slots matter here.
    std::vector<std::vector<TProjectLinkRef>> expectedLinks;
    std::vector<std::string> ignored;
    if (type != TLinkTableType::lttNone)
        BuildLinkTable(receiver, devices, *expected, expectedLinks, ignored);
    expectedLinks.resize(size_t(expected->EntryCount()));
    std::vector<TDynamicByteArray> expectedBytes;
    // Each expected slot is encoded once so read entries can be compared as bytes.
    for (int k = 0; k < expected->EntryCount(); ++k)
        expectedBytes.push_back(EncodeLinkTableEntry(type, expected->Entries(k)));

    // identified keeps IdentifiedLinks free of duplicates; ambiguous holds radio IDs reported once
    // in AmbiguousSenders and spared from removal later.
    std::set<TProjectLinkRef> identified;
    std::set<uint32_t> ambiguous;
    const auto identify = [&](const std::vector<TProjectLinkRef>& links) {
        for (const TProjectLinkRef& link : links)
            if (identified.insert(link).second)
                result.IdentifiedLinks.push_back(link);
    };
    for (int k = 0; k < table.EntryCount(); ++k) {
        const TEnOceanLinkEntry& entry = table.Entries(k);
        const TDynamicByteArray bytes = EncodeLinkTableEntry(type, entry);
        // Entries that do not merge can repeat (one per output of a legacy receiver): each copy stands for all.
        bool known = false;
        // Every matching slot contributes its links, not only the first, because identical slots
        // may carry different links.
        for (size_t slot = 0; slot < expectedBytes.size(); ++slot)
            if (SameAsWritten(type, bytes, expectedBytes[slot])) {
                identify(expectedLinks[slot]);
                known = true;
            }
        if (known)
            continue;
        // An entry that matches no expected slot is traced back through the devices that transmit
        // its radio ID.
        std::vector<const TDbDevice*> candidates;
        for (const auto& device : devices)
            if (device->TransmitsRadioId(entry.GetRadioId()))
                candidates.push_back(device.get());
        if (candidates.size() > 1) {
            // Shared IDs (MPM channels): the device already linked to this receiver is the one meant.
            std::vector<const TDbDevice*> linked;
            // E.g. two devices sharing an ID where only one has a link into this receiver resolve
            // to that one; if none or both do, the ID is ambiguous.
            for (const TDbDevice* candidate : candidates) {
                const bool isLinked = std::any_of(
                    receiver.Channels().begin(), receiver.Channels().end(), [&](const auto& receiverChannel) {
                        const auto& senders = devices.ChannelLinks().SendersToChannelRef(receiverChannel->GetUID());
                        return std::any_of(senders.begin(), senders.end(), [&](const TGuid& uid) {
                            return devices.DeviceByChannelUID(uid) == candidate;
                        });
                    });
                if (isLinked)
                    linked.push_back(candidate);
            }
            if (linked.size() != 1) {
                if (ambiguous.insert(RadioIdToUint32(entry.GetRadioId())).second)
                    result.AmbiguousSenders.push_back(entry.GetRadioId());
                continue;
            }
            candidates = linked;
        }
        std::vector<TProjectLinkRef> links;
        // With no candidate, or no channel pair that fits, the entry is recorded as an unknown
        // sender.
        if (!candidates.empty())
            links = ChannelLinksForLinkTableEntry(receiver, *candidates.front(), entry);
        if (links.empty()) {
            // Per radio ID, each distinct profile is listed once.
            auto& eeps = result.UnknownSenders[RadioIdToUint32(entry.GetRadioId())];
            if (std::find(eeps.begin(), eeps.end(), entry.GetEEP()) == eeps.end())
                eeps.push_back(entry.GetEEP());
        } else {
            identify(links);
        }
    }

    // Reconcile: links into the receiver from senders with a radio ID that the table does not hold go.
    for (int j = 1; j < receiver.Channels().Count(); ++j) {
        // Starts at channel 1 like ChannelLinksForLinkTableEntry.
        const TGuid& receiverChannel = receiver.Channels().Items(j).GetUID();
        for (const TGuid& senderChannelUID : devices.ChannelLinks().SendersToChannelRef(receiverChannel)) {
            const TDbDevice* sender = devices.DeviceByChannelUID(senderChannelUID);
            const TProjectDeviceChannel* senderChannel = devices.ChannelByUID(senderChannelUID);
            // Senders without a radio ID were never written (BuildLinkTable rejects them), so
            // their links are kept.
            if (!sender || !senderChannel || sender->GetBaseRadioId() == kNoRadioId)
                continue;
            // Links from ambiguous IDs are kept, since the table cannot tell which device it
            // means.
            if (ambiguous.count(RadioIdToUint32(sender->RadioIdForChannel(*senderChannel))))
                continue;
            const TProjectLinkRef link{senderChannelUID, receiverChannel};
            if (!identified.count(link))
                result.LinksRemoved.push_back(link);
        }
    }
    // Identified links missing from the project become additions; together with LinksRemoved this
    // brings the project's links into the receiver in line with the table.
    for (const TProjectLinkRef& link : result.IdentifiedLinks)
        if (!devices.ChannelLinks().HasLink(link.first, link.second))
            result.LinksAdded.push_back(link);
    return result;
}

// Removes first, then adds, using the lists from InterpretLinkTable; the two lists do not overlap,
// since additions are links absent from the project and removals links present in it.
void ApplyLinkTableInterpretation(TDbDevices& devices, const TLinkTableInterpretation& interpretation) {
    for (const TProjectLinkRef& link : interpretation.LinksRemoved)
        devices.ChannelLinks().RemoveLink(link.first, link.second);
    for (const TProjectLinkRef& link : interpretation.LinksAdded)
        devices.ChannelLinks().AddLink(link.first, link.second);
}

} // namespace brevanti

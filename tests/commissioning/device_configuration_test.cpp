/*
 * Builds device configurations from small projects and checks the memory images, link entries and
 * messages that come out. BuildDeviceConfiguration takes a device UID and the project's devices
 * and returns either a configuration or a list of errors. A configuration holds the
 * operating-settings, VZA zone, pre-commissioning and link-table images, plus per-entry links and
 * warnings. Other tests call the link-code helpers directly, turning channel profiles into
 * subtypes, masks and output codes and back. The last two tests decode link-table memory,
 * interpret it against the project with InterpretLinkTable, and apply the result with
 * ApplyLinkTableInterpretation. Joined and Mentions turn message lists into readable failure text
 * and substring checks.
 */
#include "commissioning/device_configuration.h"
#include "commissioning/link_table_codec.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace brevanti {
namespace {

using test::ProjectBuilder;
using test::SettingRecipe;

// Puts each message on its own line for assertion output.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

// Returns true if any line contains text as a substring.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A region runs from its lowest setting to the end of its highest, so "gap between settings"
// covers 0000 to 0008: nine bytes, with zeros in the gap. For VZA, settings at or above B2B4 go to
// the zone image and the rest to operating settings. B2B4 through B2C3 is 0x10 bytes.
TEST(DeviceImages, RegionsCoverExactlyTheirSettings) {
    struct Case {
        const char* Name;
        TLinkTableType Type;
        std::vector<SettingRecipe> Settings;
        uint16_t OpStart;
        size_t OpCount;
        uint16_t CzStart;
        size_t CzCount;
    };
    const TLinkTableType none = TLinkTableType::lttNone, vza = TLinkTableType::lttVZA;
    const Case cases[] = {
        {"no settings", none, {}, 0, 0, 0, 0},
        {"one byte at 0010", none, {{0, "a", "0010", 1, 5}}, 0x10, 1, 0, 0},
        {"gap between settings", none, {{0, "a", "0000", 2, 5}, {0, "b", "0008", 1, 6}}, 0, 9, 0, 0},
        {"VZA both regions",
         vza,
         {{0, "a", "0000", 1, 1}, {0, "b", "003F", 1, 2}, {0, "c", "B2B4", 1, 3}, {0, "d", "B2C3", 1, 4}},
         0,
         0x40,
         0xB2B4,
         0x10},
        {"VZA with nothing at or above B2B4", vza, {{0, "a", "0000", 1, 1}, {0, "b", "003F", 1, 2}}, 0, 0x40, 0, 0},
        {"VZA with everything at or above B2B4",
         vza,
         {{0, "c", "B2B4", 1, 3}, {0, "d", "B2C3", 1, 4}},
         0,
         0,
         0xB2B4,
         0x10},
        {"setting ending at FFFF", none, {{0, "a", "FFFE", 2, 0x1234}}, 0xFFFE, 2, 0, 0},
    };
    for (const Case& c : cases) {
        ProjectBuilder project;
        const TDbDevice& device = project.Add("dev", c.Type, 0x01000001, test::Outputs(1), c.Settings);
        const auto result = BuildDeviceConfiguration(device.GetDeviceUID(), project.Devices);
        ASSERT_TRUE(result.Configuration) << c.Name << "\n" << Joined(result.Errors);
        const TDeviceConfiguration& config = *result.Configuration;
        // The start address is checked only when the region is not empty.
        EXPECT_EQ(config.OperatingSettings.Count(), c.OpCount) << c.Name;
        if (c.OpCount) {
            EXPECT_EQ(config.OperatingSettings.StartAddress, c.OpStart) << c.Name;
        }
        EXPECT_EQ(config.ChannelZoneAssignmentsVZA.Count(), c.CzCount) << c.Name;
        if (c.CzCount) {
            EXPECT_EQ(config.ChannelZoneAssignmentsVZA.StartAddress, c.CzStart) << c.Name;
        }
        // A setting that ends at FFFF gives EndAddress 0x10000, the highest allowed.
        for (const TMemoryImage* image : {&config.OperatingSettings, &config.ChannelZoneAssignmentsVZA})
            EXPECT_LE(image->EndAddress(), 0x10000u) << c.Name;
    }
}

// Multi-byte values are stored high byte first: 0x1234 fills 0000 to 0001, and 0xAB sits at 0008
// after six zero bytes.
TEST(DeviceImages, SettingBytesLandAtTheirAddresses) {
    ProjectBuilder project;
    const TDbDevice& device = project.Add("dev", TLinkTableType::lttVZA, 0x01000001, test::Outputs(2),
                                          {{0, "two bytes", "0000", 2, 0x1234, "1000"},
                                           {1, "one byte", "0008", 1, 0xAB, "1008"},
                                           {2, "zone", "B2B5", 1, 0x42}});
    const auto result = BuildDeviceConfiguration(device.GetDeviceUID(), project.Devices);
    ASSERT_TRUE(result.Configuration) << Joined(result.Errors);
    const TDeviceConfiguration& config = *result.Configuration;
    EXPECT_EQ(config.OperatingSettings.Bytes, (TDynamicByteArray{0x12, 0x34, 0, 0, 0, 0, 0, 0, 0xAB}));
    // The zone image starts at B2B4 even though its only setting is at B2B5, so a 00 comes before
    // 42.
    EXPECT_EQ(config.ChannelZoneAssignmentsVZA.Bytes, (TDynamicByteArray{0x00, 0x42}));
    // The pre-commissioning image copies the same layout, starting at the lowest pre-commissioning
    // address 1000.
    EXPECT_EQ(config.PrecommissionedSettings.StartAddress, 0x1000);
    EXPECT_EQ(config.PrecommissionedSettings.Bytes, (TDynamicByteArray{0x12, 0x34, 0, 0, 0, 0, 0, 0, 0xAB}));
    // The zone setting has no pre-commissioning address while the others have one.
    EXPECT_TRUE(Mentions(config.Warnings, "\"zone\"")) << Joined(config.Warnings);
}

// Every device also carries "plain" at 0011 with value 9. A problem that only skips the odd
// setting is a warning, and a configuration is still built; one that breaks the image is a refusal
// naming the setting.
TEST(DeviceImages, ProblemsAreWarningsOrRefusals) {
    struct Case {
        const char* Name;
        TLinkTableType Type;
        SettingRecipe Setting;
        bool Refused;
        const char* Mentioned;
    };
    const Case cases[] = {
        {"no address", TLinkTableType::lttNone, {0, "odd", "", 1, 1}, false, "no readable"},
        {"address beyond 16 bits", TLinkTableType::lttNone, {0, "odd", "1FFFF", 1, 1}, false, "no readable"},
        {"enumeration without a map entry",
         TLinkTableType::lttNone,
         {0, "mode", "0010", 1, 5, "", TDbParamTypeOptions::ptoEnumeration},
         false,
         "cannot be encoded"},
        {"group mask too large",
         TLinkTableType::lttNone,
         {0, "groups", "0010", 1, 300, "", TDbParamTypeOptions::ptoNvxGroupMask},
         false,
         "cannot be encoded"},
        {"value out of range",
         TLinkTableType::lttNone,
         {0, "level", "0010", 1, 300, "", {}, 255},
         true,
         "out of parameter range"},
        {"bytes past FFFF", TLinkTableType::lttNone, {0, "wide", "FFFF", 2, 1}, true, "passes FFFF"},
        {"VZA setting across B2B4", TLinkTableType::lttVZA, {0, "wide", "B2B3", 2, 1}, true, "crosses"},
    };
    for (const Case& c : cases) {
        ProjectBuilder project;
        const TDbDevice& device =
            project.Add("dev", c.Type, 0x01000001, test::Outputs(1), {{0, "plain", "0011", 1, 9}, c.Setting});
        const auto result = BuildDeviceConfiguration(device.GetDeviceUID(), project.Devices);
        if (c.Refused) {
            EXPECT_FALSE(result.Configuration) << c.Name;
            EXPECT_TRUE(Mentions(result.Errors, c.Mentioned)) << c.Name << "\n" << Joined(result.Errors);
            EXPECT_TRUE(Mentions(result.Errors, c.Setting.Name)) << c.Name;
            continue;
        }
        ASSERT_TRUE(result.Configuration) << c.Name << "\n" << Joined(result.Errors);
        EXPECT_TRUE(Mentions(result.Configuration->Warnings, c.Mentioned)) << c.Name << "\n"
                                                                           << Joined(result.Configuration->Warnings);
        const TMemoryImage& op = result.Configuration->OperatingSettings;
        ASSERT_FALSE(op.Empty()) << c.Name;
        // Plain's byte is found relative to the region start, which is 0x10 when the skipped
        // setting still widens the region and 0x11 otherwise.
        EXPECT_EQ(op.Bytes[0x11 - op.StartAddress], 9) << c.Name;
        if (op.StartAddress == 0x10) { // the unconvertible setting's byte stays 00
            EXPECT_EQ(op.Bytes[0], 0) << c.Name;
        }
    }
}

// The recipe's last two numbers set the sizes: the first feeds the read size and the second the
// write size. Only their low byte counts, and a zero low byte falls back to 128. For example,
// 0x140 and 0x110 give 0x40 and 0x10. The VZA link table stays at 128 read and 16 written, VZA
// settings requests are capped at 4, and the legacy subprocessor link table is written 16 bytes at
// a time.
TEST(DeviceImages, RequestSizesFollowTheTypeWithinTheFamilysLimits) {
    struct Case {
        TLinkTableType Type;
        int Tx, Rx;
        uint8_t LinkRead, LinkWrite, SettingsRead, SettingsWrite;
    };
    const Case cases[] = {
        {TLinkTableType::lttTessaro0, 128, 128, 128, 128, 128, 128},
        {TLinkTableType::lttTessaro0, 64, 32, 64, 32, 64, 32},
        {TLinkTableType::lttTessaro0, 256, 512, 128, 128, 128, 128}, // a zero low byte is never a request size
        {TLinkTableType::lttTessaro0, 0x140, 0x110, 0x40, 0x10, 0x40, 0x10},
        {TLinkTableType::lttVZA, 64, 64, 128, 16, 4, 4},
        {TLinkTableType::lttVZA, 2, 3, 128, 16, 2, 3},
        {TLinkTableType::lttLegacySubprocessor, 128, 128, 128, 16, 128, 128},
    };
    for (const Case& c : cases) {
        ProjectBuilder project;
        const TDbDevice& device = project.Add("dev", c.Type, 1, test::Outputs(1), {{0, "a", "0010", 1, 1}}, c.Tx, c.Rx);
        const auto result = BuildDeviceConfiguration(device.GetDeviceUID(), project.Devices);
        ASSERT_TRUE(result.Configuration);
        const TDeviceConfiguration& config = *result.Configuration;
        // Labels each case by type and its first size, since a type appears more than once.
        const std::string name = std::string(LinkTableTypeName(c.Type)) + " " + std::to_string(c.Tx);
        EXPECT_EQ(config.LinkTableImage.ReadByteCount, c.LinkRead) << name;
        EXPECT_EQ(config.LinkTableImage.WriteByteCount, c.LinkWrite) << name;
        EXPECT_EQ(config.OperatingSettings.ReadByteCount, c.SettingsRead) << name;
        EXPECT_EQ(config.OperatingSettings.WriteByteCount, c.SettingsWrite) << name;
        EXPECT_EQ(config.ChannelZoneAssignmentsVZA.WriteByteCount, c.SettingsWrite) << name;
    }
}

// Each case sets the channel's index, its type id and its transmit profiles. Rocker masks depend
// on the index: 1 gives 3, 2 gives 12, 7 gives 15, and 3 gives 0. A channel with two transmit
// profiles gets neither a subtype nor a mask.
TEST(LinkCodes, SubtypesMasksAndOutputCodes) {
    ProjectBuilder project;
    struct Case {
        test::ChannelRecipe Channel;
        uint8_t Subtype;
        uint8_t PtmMask;
    };
    const Case cases[] = {
        {{1, 2, {}, {"A5-07-01"}}, 1, 0},
        {{1, 2, {}, {"A5-11-01"}}, 2, 0},
        {{1, 4, {}, {"A5-06-05"}}, 4, 0},
        {{1, 4, {}, {"A5-07-02"}}, 8, 0},
        {{1, 6, {}, {"A5-37-01"}}, 16, 0},
        {{1, 7, {}, {"A5-38-08"}}, 32, 0},
        {{1, 9, {}, {"A5-30-02"}}, 64, 0},
        {{1, 10, {}, {"A5-30-02"}}, 128, 0},
        {{1, 3, {}, {"F6-02-01"}}, 3, 3},
        {{2, 3, {}, {"F6-02-04"}}, 12, 12},
        {{3, 3, {}, {"F6-02-01"}}, 0, 0},
        {{7, 3, {}, {"F6-02-01"}}, 15, 15},
        {{1, 4, {}, {"D2-14-25"}}, 2, 0},
        {{2, 8, {}, {"D2-14-25"}}, 4, 0},
        {{3, 8, {}, {"D2-14-25"}}, 8, 0},
        {{1, 2, {}, {"A5-07-01", "A5-07-02"}}, 0, 0},
        {{1, 3, {}, {"F6-02-01", "F6-02-02"}}, 0, 0},
    };
    for (const Case& c : cases) {
        const TDbDevice& device = project.Add("s", TLinkTableType::lttNone, 1, {c.Channel});
        const TProjectDeviceChannel& channel = device.Channels().Items(1);
        const std::string name = c.Channel.Tx.front() + " type " + std::to_string(c.Channel.TypeId) + " index " +
                                 std::to_string(c.Channel.Index);
        EXPECT_EQ(TessaroDeviceSubtypeForTxChannel(channel), c.Subtype) << name;
        EXPECT_EQ(LegacyLinkTableSwitchMaskForTxChannel(channel), c.PtmMask) << name;
    }
    const TDbDevice& rocker = project.Add("r", TLinkTableType::lttNone, 1, test::Rocker());
    // Rocker channel 2 maps to subtypes 12 and 15, but not to 3.
    EXPECT_TRUE(TxChannelMapsToTessaroDeviceSubtype(rocker.Channels().Items(2), 12));
    EXPECT_TRUE(TxChannelMapsToTessaroDeviceSubtype(rocker.Channels().Items(2), 15));
    EXPECT_FALSE(TxChannelMapsToTessaroDeviceSubtype(rocker.Channels().Items(2), 3));

    // The output code is bit (channel - 1), so channel 2 gives 4 and channel 8 gives 128. It is 0
    // when the channel is 0, when the channel is above the count, or when the count is above 8.
    EXPECT_EQ(TessaroChannelEntryForDeviceChannel(8, 8), 128);
    EXPECT_EQ(TessaroChannelEntryForDeviceChannel(9, 8), 0);
    EXPECT_EQ(TessaroChannelEntryForDeviceChannel(0, 1), 0);
    EXPECT_EQ(TessaroChannelEntryForDeviceChannel(2, 3), 4);
    EXPECT_EQ(TessaroChannelEntryForDeviceChannel(2, 9), 0);
    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_EQ(DeviceChannelForTessaroChannelEntry(uint8_t(1 << (channel - 1))), channel);
    // Decoding turns each single bit back into its channel. 0 decodes as channel 1, while 3, with
    // two bits set, names no channel and gives 0.
    EXPECT_EQ(DeviceChannelForTessaroChannelEntry(0), 1);
    EXPECT_EQ(DeviceChannelForTessaroChannelEntry(3), 0);
}

// Entries follow the receiver's table family: VZA entries carry input and output link channels,
// and legacy entries carry a profile.
TEST(LinkEntries, BuiltFromLinksPerReceiverFamily) {
    ProjectBuilder project;
    const TDbDevice& vza = project.Add("zone", TLinkTableType::lttVZA, 0x01000001, test::Outputs(8));
    const TDbDevice& legacy = project.Add("legacy", TLinkTableType::lttLegacySubprocessor, 0x01000002,
                                          {{1, kChannelTypeLightingController, {"A5-07-02"}, {}}});
    const TDbDevice& rocker = project.Add("rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker("F6-02-02"));
    const TDbDevice& contact = project.Add("contact", TLinkTableType::lttNone, 0x0180A2C5, test::Contact());

    auto entry = LinkTableEntryForReceiver(vza, rocker, vza.Channels().Items(6), rocker.Channels().Items(1));
    ASSERT_TRUE(entry);
    // The dynamic_cast throws std::bad_cast if the VZA receiver gave any other entry type.
    const auto& zone = dynamic_cast<const TNorvaleVZALinkTableEntry&>(*entry);
    EXPECT_EQ(zone.GetLinkChannel1(), vzioInput2);
    EXPECT_EQ(zone.GetLinkChannel2(), vzioUnused);
    EXPECT_EQ(RadioIdToString(zone.GetRadioId()), "0180A2C4");
    entry = LinkTableEntryForReceiver(vza, rocker, vza.Channels().Items(2), rocker.Channels().Items(2));
    ASSERT_TRUE(entry);
    EXPECT_EQ(dynamic_cast<const TNorvaleVZALinkTableEntry&>(*entry).GetLinkChannel2(), vzioOutput2);

    // The A5-30-82 profile whatever the receiver's lists say.
    entry = LinkTableEntryForReceiver(legacy, contact, legacy.Channels().Items(1), contact.Channels().Items(1));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetEEP().AsString(), "A5-30-82");

    struct Refusal {
        const char* Name;
        const TDbDevice& Receiver;
        int ReceiverPosition;
        const TDbDevice& Sender;
        int SenderPosition;
        const char* Problem;
    };
    const TDbDevice& wide = project.Add("wide", TLinkTableType::lttTessaro0, 0x01000003, test::Outputs(9));
    // A refusal returns nothing and writes the reason into problem: no shared profile, nine
    // outputs that have no output code, or a rocker channel the zone controller has no channel
    // for.
    const Refusal refusals[] = {
        {"no common profile", legacy, 1, rocker, 1, "share no equipment profile"},
        {"no output code with nine outputs", wide, 1, rocker, 1, "no output code"},
        {"rocker channel 5 on a zone controller", vza, 1, rocker, 3, "no channel"},
    };
    for (const Refusal& r : refusals) {
        std::string problem;
        EXPECT_FALSE(LinkTableEntryForReceiver(r.Receiver, r.Sender, r.Receiver.Channels().Items(r.ReceiverPosition),
                                               r.Sender.Channels().Items(r.SenderPosition), &problem))
            << r.Name;
        EXPECT_NE(problem.find(r.Problem), std::string::npos) << r.Name << ": " << problem;
    }
}

// Any refused link stops the whole build, and the error names the sending device.
TEST(LinkEntries, RefusedLinksNameTheLinkAndStopTheBuild) {
    struct Case {
        const char* Name;
        uint32_t SenderId;
        int Senders;
        const char* Mentioned;
    };
    for (const Case& c : {Case{"sender without radio ID", 0, 1, "has no radio ID"},
                          Case{"more senders than entries", 0x0180A200, 21, "exceed maximum number of entries"}}) {
        ProjectBuilder project;
        const TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttLegacyNoSubprocessor, 1, test::Outputs(1));
        for (int i = 0; i < c.Senders; ++i) {
            const TDbDevice& sender = project.Add("rocker " + std::to_string(i), TLinkTableType::lttNone,
                                                  c.SenderId ? c.SenderId + uint32_t(i) : 0, test::Rocker());
            project.Link(sender, 1, receiver, 1);
        }
        const auto result = BuildDeviceConfiguration(receiver.GetDeviceUID(), project.Devices);
        EXPECT_FALSE(result.Configuration) << c.Name;
        EXPECT_TRUE(Mentions(result.Errors, c.Mentioned)) << c.Name << "\n" << Joined(result.Errors);
        EXPECT_TRUE(Mentions(result.Errors, "rocker")) << c.Name;
    }
    // Twenty senders fill the table; paddle B of the last one merges into its entry.
    ProjectBuilder project;
    const TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttLegacySubprocessor, 1, test::Outputs(1));
    for (int i = 0; i < 20; ++i) {
        const TDbDevice& sender =
            project.Add("rocker", TLinkTableType::lttNone, 0x0180A200 + uint32_t(i), test::Rocker());
        project.Link(sender, 1, receiver, 1);
        if (i == 19)
            project.Link(sender, 2, receiver, 1);
    }
    const auto result = BuildDeviceConfiguration(receiver.GetDeviceUID(), project.Devices);
    ASSERT_TRUE(result.Configuration) << Joined(result.Errors);
    EXPECT_EQ(result.Configuration->LinkTable->EntryCount(), 20);
    EXPECT_EQ(result.Configuration->EntryLinks[19].size(), 2u);
}

// Collects every link into the receiver as a pair of sender channel UID and receiver channel UID,
// so link sets can be compared without regard to order.
std::set<TProjectLinkRef> LinksInto(const TDbDevices& devices, const TDbDevice& receiver) {
    std::set<TProjectLinkRef> links;
    for (const auto& channel : receiver.Channels())
        for (const TGuid& sender : devices.ChannelLinks().SendersToChannel(channel->GetUID()))
            links.emplace(sender, channel->GetUID());
    return links;
}

// What an upload writes reads back as exactly the project's links, for the entries the matching tests alone
// would get wrong: merged subtypes, both-paddle rockers, A5-30-82, one legacy entry for several outputs, shared
// MPM radio IDs.
TEST(LinkTableRoundTrip, UploadThenDownloadLeavesTheLinksUnchanged) {
    for (TLinkTableType type : {TLinkTableType::lttTessaro0, TLinkTableType::lttLegacySubprocessor,
                                TLinkTableType::lttLegacyNoSubprocessor, TLinkTableType::lttVZA}) {
        ProjectBuilder project;
        const TDbDevice& receiver = project.Add("ctl", type, 0x01000001, test::Outputs(4));
        const TDbDevice& rocker = project.Add("rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
        const TDbDevice& sensor = project.Add("sensor", TLinkTableType::lttNone, 0x0180A2C5, test::MultiSensor());
        const TDbDevice& contact = project.Add("contact", TLinkTableType::lttNone, 0x0180A2C6, test::Contact());
        const TDbDevice& msc1 = project.Add("msc one", TLinkTableType::lttNone, 0x0180A2C7, test::MscSender());
        const TDbDevice& msc2 = project.Add("msc two", TLinkTableType::lttNone, 0x0180A2C8, test::MscSender());
        const TDbDevice& unlinked = project.Add("other", TLinkTableType::lttNone, 0x0180A2C9, test::Rocker());
        (void)unlinked;
        project.Link(rocker, 1, receiver, 1);
        project.Link(rocker, 2, receiver, 1);
        project.Link(rocker, 2, receiver, 2);
        project.Link(sensor, 1, receiver, 2);
        project.Link(sensor, 2, receiver, 2);
        project.Link(sensor, 1, receiver, 3);
        // Both-paddle and contact links are added for every type except VZA, and MSC senders
        // sharing a radio ID only for Tessaro.
        if (type != TLinkTableType::lttVZA) {
            project.Link(rocker, 3, receiver, 3); // both paddles: index 5
            project.Link(contact, 1, receiver, 4);
        }
        if (type == TLinkTableType::lttTessaro0) {
            project.Link(msc1, 1, receiver, 4);
            project.Link(msc2, 1, receiver, 4);
        }
        const auto built = BuildDeviceConfiguration(receiver.GetDeviceUID(), project.Devices);
        ASSERT_TRUE(built.Configuration) << LinkTableTypeName(type) << "\n" << Joined(built.Errors);
        TDynamicByteArray memory = built.Configuration->LinkTableImage.Bytes;
        // Slots are 12 bytes. After byte 8, for an F6 entry at slot byte 4, or after byte 7
        // otherwise, each slot's tail is set to FF so the decoder sees what the device would hold.
        if (type == TLinkTableType::lttLegacySubprocessor) // the writer leaves the slots' tails as they were
            for (size_t slot = 0; slot < memory.size(); slot += 12)
                std::fill(memory.begin() + long(slot) + (memory[slot + 4] == 0xF6 ? 8 : 7),
                          memory.begin() + long(slot) + 12, 0xFF);
        auto decoded = CreateLinkTable(type);
        std::string error;
        ASSERT_TRUE(DecodeLinkTable(type, memory, *decoded, error)) << error;

        // The project's links are captured before interpretation so that applying a clean read can
        // be shown to change nothing.
        const auto before = LinksInto(project.Devices, receiver);
        const TLinkTableInterpretation meaning = InterpretLinkTable(receiver, project.Devices, *decoded);
        EXPECT_TRUE(meaning.LinksRemoved.empty()) << LinkTableTypeName(type);
        EXPECT_TRUE(meaning.LinksAdded.empty()) << LinkTableTypeName(type);
        EXPECT_TRUE(meaning.UnknownSenders.empty()) << LinkTableTypeName(type);
        EXPECT_TRUE(meaning.AmbiguousSenders.empty()) << LinkTableTypeName(type);
        // Every project link must be identified from the decoded table, with nothing added,
        // removed, unknown or ambiguous.
        EXPECT_EQ(std::set<TProjectLinkRef>(meaning.IdentifiedLinks.begin(), meaning.IdentifiedLinks.end()), before)
            << LinkTableTypeName(type);
        ApplyLinkTableInterpretation(project.Devices, meaning);
        EXPECT_EQ(LinksInto(project.Devices, receiver), before) << LinkTableTypeName(type);
    }
}

TEST(LinkTableDownload, ForeignEntriesAreMatchedReportedAndReconciled) {
    ProjectBuilder project;
    const TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttTessaro0, 0x01000001, test::Outputs(4));
    const TDbDevice& rocker = project.Add("rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
    const TDbDevice& sensor = project.Add("sensor", TLinkTableType::lttNone, 0x0180A2C5, test::MultiSensor());
    const TDbDevice& noId = project.Add("no id", TLinkTableType::lttNone, 0, test::Rocker());
    const TDbDevice& msc1 = project.Add("msc one", TLinkTableType::lttNone, 0x0180A2C7, test::MscSender());
    const TDbDevice& msc2 = project.Add("msc two", TLinkTableType::lttNone, 0x0180A2C8, test::MscSender());
    (void)msc1;
    (void)msc2;
    project.Link(rocker, 1, receiver, 1); // not on the device: removed
    project.Link(noId, 1, receiver, 1);   // sender without radio ID: kept
    // The table is built by hand, with entries the project never produced, to check matching,
    // reporting and reconciliation.
    TTessaroTable table(20);
    // The sensor on output 3 with both subtypes (a mask the project never wrote): both channels are meant.
    auto sensorEntry = std::make_unique<TTessaroEntryEEP>();
    sensorEntry->SetRadioId(Uint32ToRadioId(0x0180A2C5));
    sensorEntry->SetEEP(TEnOceanEEP{0xA5, 0x07, 0x02});
    // Output code 4 is bit 2, which decodes to receiver channel 3.
    sensorEntry->SetOutputChannel(4);
    // The mask 0x49 sets subtype bits 0x01, 0x08 and 0x40.
    sensorEntry->SetDeviceSubtypeMask(0x09 | 0x40);
    table.AddEntry(std::move(sensorEntry));
    // A sender outside the project, twice.
    for (uint8_t type : {0x01, 0x02}) {
        auto stranger = std::make_unique<TTessaroEntryEEP>();
        stranger->SetRadioId(Uint32ToRadioId(0x0BADCAFE));
        stranger->SetEEP(TEnOceanEEP{0xF6, 0x02, type});
        stranger->SetOutputChannel(1);
        stranger->SetDeviceSubtypeMask(3);
        table.AddEntry(std::move(stranger));
    }
    // An MPM ID that two devices transmit, neither linked here: ambiguous, so nothing changes for it.
    auto msc = std::make_unique<TTessaroEntryMSC>();
    msc->SetRadioId(Uint32ToRadioId(0xFFFF8001));
    msc->SetOutputChannel(1);
    msc->SetFunctionalityMask(1);
    table.AddEntry(std::move(msc));

    // Interpretation only reports; the project stays unchanged until ApplyLinkTableInterpretation
    // runs.
    const TLinkTableInterpretation meaning = InterpretLinkTable(receiver, project.Devices, table);
    const std::set<TProjectLinkRef> sensorLinks{
        {sensor.Channels().Items(1).GetUID(), receiver.Channels().Items(3).GetUID()},
        {sensor.Channels().Items(2).GetUID(), receiver.Channels().Items(3).GetUID()}};
    EXPECT_EQ(std::set<TProjectLinkRef>(meaning.IdentifiedLinks.begin(), meaning.IdentifiedLinks.end()), sensorLinks);
    EXPECT_EQ(std::set<TProjectLinkRef>(meaning.LinksAdded.begin(), meaning.LinksAdded.end()), sensorLinks);
    ASSERT_EQ(meaning.LinksRemoved.size(), 1u);
    EXPECT_EQ(meaning.LinksRemoved[0],
              TProjectLinkRef(rocker.Channels().Items(1).GetUID(), receiver.Channels().Items(1).GetUID()));
    ASSERT_EQ(meaning.UnknownSenders.size(), 1u);
    // Both entries from the outside sender are grouped under its one radio ID.
    EXPECT_EQ(meaning.UnknownSenders.at(0x0BADCAFE).size(), 2u);
    ASSERT_EQ(meaning.AmbiguousSenders.size(), 1u);
    EXPECT_EQ(RadioIdToString(meaning.AmbiguousSenders[0]), "FFFF8001");

    ApplyLinkTableInterpretation(project.Devices, meaning);
    EXPECT_TRUE(project.Devices.ChannelLinks().HasLink(noId.Channels().Items(1).GetUID(),
                                                       receiver.Channels().Items(1).GetUID()));
    EXPECT_FALSE(project.Devices.ChannelLinks().HasLink(rocker.Channels().Items(1).GetUID(),
                                                        receiver.Channels().Items(1).GetUID()));
    // Three links remain: the one from the sender without a radio ID and the two added sensor
    // links; the rocker link was removed.
    EXPECT_EQ(project.Devices.ChannelLinks().Count(), 3);
}

} // namespace
} // namespace brevanti

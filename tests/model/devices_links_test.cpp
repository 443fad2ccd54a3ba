/*
 * Tests TDbDevices and its channels: the link rule between channels, radio IDs derived per
 * channel, the link list, device removal, the UID and space indexes, address scans over settings,
 * copying, and JSON reading. AddDevice and AddChannel build minimal devices and library channels
 * from a ChannelShape. Most tests add channels to devices held in a TDbDevices and then query
 * through that list, so its indexes and link list are exercised along with the devices. The
 * randomized test compares every indexed lookup with a plain scan after each random change.
 */
#include "model/model_errors.h"
#include "model/project_devices.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace brevanti {
namespace {

// Aggregate initializers in the tests fill these fields in order: EEP flag, channel type, Rx EEPs,
// Tx EEPs, processed Rx channel types, Rx mask, Tx mask. The default is an EEP channel of type 1
// with nothing else set.
struct ChannelShape {
    bool eep = true;
    int32_t type = 1;
    std::vector<std::string> rx, tx;
    std::vector<int32_t> processes;
    uint32_t rxMask = 0, txMask = 0;
};

// Gives the library channel a fresh UID and an index equal to the device's current channel count,
// so channels are numbered in the order they are added. The EEP lists are applied only when
// AsEepChannel returns a channel, so a shape with eep false drops rx and tx.
TProjectDeviceChannel& AddChannel(TDbDevice& device, const ChannelShape& shape) {
    auto channel = std::make_unique<TProjectDeviceChannel>(shape.eep);
    TDbDeviceChannel& library = channel->Channel();
    library.SetUID(TGuid::NewGuid());
    library.SetDeviceChannelIndex(device.Channels().Count());
    library.SetDeviceChannelType({shape.type, "t", false});
    library.SetMSCFunctionsRxMask(shape.rxMask);
    library.SetMSCFunctionsTxMask(shape.txMask);
    for (int32_t t : shape.processes)
        library.AddRxChannelTypeProcessed({t, "p", false});
    if (auto* eep = library.AsEepChannel()) {
        eep->RxEEPs() = shape.rx;
        eep->TxEEPs() = shape.tx;
    }
    return *device.Channels().Add(std::move(channel));
}

// Each device gets a base radio ID of 0x01000000 plus the list size before it is added: the first
// gets 0x01000000 and the second 0x01000001.
TDbDevice& AddDevice(TDbDevices& devices, const TGuid& space = TGuid{}) {
    auto device = std::make_unique<TDbDevice>();
    device->SetSpaceUID(space);
    device->SetBaseRadioId(Uint32ToRadioId(0x01000000u + uint32_t(devices.Count())));
    return *devices.Add(std::move(device));
}

// In these shapes, rocker (type 3, sends F6-02-01) reaches controller because the controller
// receives F6-02-01 and processes type 3. The sensor (type 2) is refused by controller, which
// lacks type 2, and accepted by the one that lists 2 and 3. The MSC pairs link with no EEPs or
// processed types: for example, the sender's Tx mask 0x4 shares a bit with the receiver's Rx mask
// 0x6.
TEST(LinkRule, DecidesByCommonEepAndProcessedTypeOrByMscMasks) {
    TDbDevices devices;
    TDbDevice& device = AddDevice(devices);
    const std::map<std::string, ChannelShape> shapes = {
        {"rocker", {true, 3, {}, {"F6-02-01"}}},
        {"sensor", {true, 2, {}, {"A5-07-01"}}},
        {"controller", {true, 1, {"F6-02-01", "A5-07-01"}, {}, {3}}},
        {"controller for sensors", {true, 1, {"A5-07-01"}, {}, {2, 3}}},
        {"controller without HMI", {true, 1, {"F6-02-01"}, {}, {}}},
        {"controller without HMI, MSC", {true, 1, {"F6-02-01"}, {}, {}, 0x1}},
        {"rocker with MSC", {true, 3, {}, {"F6-02-01"}, {}, 0, 0x1}},
        {"plain rocker", {false, 3}},
        {"MSC sender", {false, 11, {}, {}, {}, 0, 0x4}},
        {"MSC receiver", {false, 12, {}, {}, {}, 0x6, 0}},
    };
    std::map<std::string, TGuid> uid;
    for (const auto& [name, shape] : shapes)
        uid[name] = AddChannel(device, shape).GetUID();
    // This UID names no channel, and a link with it at either end is refused.
    uid["absent"] = TGuid::NewGuid();
    struct Case {
        const char* sender;
        const char* receiver;
        bool canLink;
    };
    const Case cases[] = {
        {"rocker", "controller", true},
        {"controller", "rocker", false}, // the rule has a direction
        {"rocker", "controller without HMI", false},
        {"sensor", "controller", false},
        {"sensor", "controller for sensors", true},
        {"rocker with MSC", "controller without HMI, MSC", true},
        {"plain rocker", "controller", false},
        {"MSC sender", "MSC receiver", true},
        {"MSC receiver", "MSC sender", false},
        {"rocker", "absent", false},
        {"absent", "controller", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devices.ChannelsCanLink(uid[c.sender], uid[c.receiver]), c.canLink)
            << c.sender << " -> " << c.receiver;

    const TProjectDeviceChannel& controller = *devices.ChannelByUID(uid["controller"]);
    EXPECT_EQ(controller.ReceivesSenderViaEEP(*devices.ChannelByUID(uid["rocker"])), "F6-02-01");
    // With no EEP in common, ReceivesSenderViaEEP answers "00-00-00".
    EXPECT_EQ(controller.ReceivesSenderViaEEP(*devices.ChannelByUID(uid["plain rocker"])), "00-00-00");
    // The sender's list order decides which common EEP is named.
    TProjectDeviceChannel& both = AddChannel(device, {true, 3, {}, {"A5-07-01", "F6-02-01"}});
    EXPECT_EQ(controller.ReceivesSenderViaEEP(both), "A5-07-01");
}

// Each row fixes the radio ID a channel gets from the base ID, the library channel's radio ID type
// and the channel index. Type 0 returns the base unchanged. With type 9, indexes 5 and -1 give
// different IDs from the same base.
TEST(ChannelRadioIds, FollowTheRadioIdTypeOfTheLibraryChannel) {
    struct Case {
        uint32_t base;
        uint8_t type;
        int32_t index;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x0181A2B3, 0, 1, 0x0181A2B3}, {0x00000000, 1, 1, 0xFF800000},  {0x0181A2B3, 3, 1, 0xFF868ACE},
        {0xFFFFFFFF, 8, 1, 0x00000003}, // four times the ID needs more than 32 bits before the reduction
        {0x0181A2B3, 9, 5, 0xFFFF8005}, {0x0181A2B3, 9, -1, 0xFFFF7FFF}, {0x0181A2B3, 10, 1, 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            RadioIdToUint32(ChannelRadioId(Uint32ToRadioId(c.base), static_cast<TDbRadioIdType>(c.type), c.index)),
            c.expected)
            << std::hex << c.base << " type " << int(c.type);

    TDbDevices devices;
    TDbDevice& device = AddDevice(devices);
    // With no base radio ID, a ritDerivedId1 channel gets FF800000, the same result as the table
    // row with base 0 and type 1.
    device.SetBaseRadioId(kNoRadioId);
    AddChannel(device, {}).Channel().SetRadioIdType(TDbRadioIdType::ritDerivedId1);
    EXPECT_EQ(RadioIdToString(device.RadioIdForChannel(0)), "FF800000");
    // TransmitsRadioId is true for the ID of a channel of this device and false for the ID one
    // above it.
    EXPECT_TRUE(device.TransmitsRadioId(Uint32ToRadioId(0xFF800000)));
    EXPECT_FALSE(device.TransmitsRadioId(Uint32ToRadioId(0xFF800001)));
    // A channel that is not in the device makes RadioIdForChannel throw EModelError with this
    // exact message.
    TProjectDeviceChannel foreign;
    try {
        device.RadioIdForChannel(foreign);
        ADD_FAILURE();
    } catch (const EModelError& e) {
        EXPECT_STREQ(e.what(), "TDbDevice.RadioIdForChannel:  Channel does not belong to the device");
    }
}

// AddLink refuses an exact duplicate, and removing an absent link changes nothing. Removing b→d
// and adding it again moves it to the end, so the list is a→d, c→d, d→a, b→d. That gives senders
// to d as a, c, b and puts b→d at zero-based index 3.
TEST(ChannelLinks, StayUniqueAndAnswerInListOrder) {
    TProjectChannelLinks links;
    const TGuid a = TGuid::NewGuid(), b = TGuid::NewGuid(), c = TGuid::NewGuid(), d = TGuid::NewGuid();
    EXPECT_TRUE(links.AddLink(a, d));
    EXPECT_FALSE(links.AddLink(a, d));
    links.AddLink(b, d);
    links.AddLink(c, d);
    links.AddLink(d, a);
    links.RemoveLink(c, a); // absent: nothing happens
    EXPECT_EQ(links.Count(), 4);
    links.RemoveLink(b, d);
    links.AddLink(b, d);
    EXPECT_EQ(links.SendersToChannel(d), (std::vector<TGuid>{a, c, b}));
    EXPECT_EQ(links.ReceiversOfChannel(d), (std::vector<TGuid>{a}));
    EXPECT_EQ(links.IndexOfLink(b, d), 3);
    // Every link with a at either end goes, which takes a→d and d→a, so c→d and b→d remain.
    links.RemoveAllLinksTo(a);
    EXPECT_EQ(links.Count(), 2);
    EXPECT_FALSE(links.ChannelIsLinked(a));
    EXPECT_TRUE(links.ChannelIsLinked(c));

    // Reading stops at the first bad element; the links before it stay.
    json array = json::array();
    array.push_back(TProjectChannelLink(a, b).ToJSON());
    array.push_back(TProjectChannelLink(b, c).ToJSON());
    array.push_back(json{{"SenderChannelId", a.ToString()}});
    array.push_back(TProjectChannelLink(c, d).ToJSON());
    // The third element has no receiver. Reading replaces the old contents, keeps a→b and b→c read
    // before it, and never reaches c→d.
    EXPECT_FALSE(links.FromJSON(array));
    EXPECT_EQ(links.Count(), 2);
    EXPECT_TRUE(links.HasLink(b, c));
    EXPECT_FALSE(links.HasLink(c, d));
    // A link given twice is a bad element too: collapsing it would save a list other than the one read.
    json twice = json::array();
    twice.push_back(TProjectChannelLink(a, b).ToJSON());
    twice.push_back(TProjectChannelLink(a, b).ToJSON());
    twice.push_back(TProjectChannelLink(b, c).ToJSON());
    // Only the first a→b survives; b→c, which follows the duplicate, is never read.
    EXPECT_FALSE(links.FromJSON(twice));
    EXPECT_EQ(links.Count(), 1);
    EXPECT_FALSE(links.HasLink(b, c));
}

// Three devices: rocker channels r1 and r2 send to c1, other's o1 sends to c1 and to its own o2,
// so only o1→o2 avoids the controller.
TEST(ProjectDevices, RemovingADeviceRemovesOnlyTheLinksTouchingIt) {
    TDbDevices devices;
    TDbDevice& rocker = AddDevice(devices);
    TDbDevice& controller = AddDevice(devices);
    TDbDevice& other = AddDevice(devices);
    const TGuid r1 = AddChannel(rocker, {}).GetUID(), r2 = AddChannel(rocker, {}).GetUID();
    const TGuid c1 = AddChannel(controller, {}).GetUID();
    const TGuid o1 = AddChannel(other, {}).GetUID(), o2 = AddChannel(other, {}).GetUID();
    auto& links = devices.ChannelLinks();
    links.AddLink(r1, c1);
    links.AddLink(r2, c1);
    links.AddLink(o1, c1);
    links.AddLink(o1, o2);
    const TGuid controllerUID = controller.GetDeviceUID();
    EXPECT_TRUE(devices.DeviceIsLinked(controllerUID));

    // Every sender into the controller must have a radio ID; link ends that name no channel are passed over.
    links.AddLink(TGuid::NewGuid(), c1);
    EXPECT_TRUE(devices.SendersToDeviceHaveRadioIds(controllerUID));
    other.SetBaseRadioId(kNoRadioId);
    // o1 on `other` sends to the controller, so removing other's radio ID makes the check fail. A
    // device UID that is not in the list also answers false.
    EXPECT_FALSE(devices.SendersToDeviceHaveRadioIds(controllerUID));
    EXPECT_FALSE(devices.SendersToDeviceHaveRadioIds(TGuid::NewGuid()));

    // This drops r1→c1, r2→c1, o1→c1 and the link from the nameless sender, and leaves only o1→o2.
    devices.RemoveDevice(controllerUID);
    EXPECT_EQ(devices.Count(), 2);
    EXPECT_EQ(links.Count(), 1);
    EXPECT_TRUE(links.HasLink(o1, o2));
    EXPECT_EQ(devices.ChannelByUID(c1), nullptr);
    EXPECT_FALSE(devices.DeviceIsLinked(controllerUID));
    // An unknown UID removes nothing. The radio ID 0x01000000 is the rocker's base, so that device
    // goes, and the link count stays 1 because its links were already gone.
    devices.RemoveDevice(TGuid::NewGuid());
    devices.RemoveDevice(Uint32ToRadioId(0x01000000));
    EXPECT_EQ(devices.Count(), 1);
    EXPECT_EQ(links.Count(), 1);
}

// Every indexed answer must equal what a plain scan of the list finds, whatever was changed and however.
TEST(ProjectDevices, IndexesAgreeWithAScanAfterEveryKindOfChange) {
    test::SeededGuids seeded(3);
    // The fixed seed makes the 400 steps repeat exactly on every run.
    std::mt19937 random(11);
    const TGuid spaces[] = {TGuid::NewGuid(), TGuid::NewGuid(), TGuid::NewGuid()};
    TDbDevices devices;
    // Every UID ever handed out stays in `known`, including those of removed devices and channels,
    // so lookups that must fail are checked too.
    std::vector<TGuid> known;
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };

    auto check = [&](int step) {
        // The scan keeps the first match in list order, so even with duplicate UIDs each index
        // must name the same device or channel a scan finds first.
        for (const TGuid& uid : known) {
            TDbDevice* byScan = nullptr;
            TDbDevice* ownerByScan = nullptr;
            TProjectDeviceChannel* channelByScan = nullptr;
            for (const auto& device : devices) {
                if (!byScan && device->GetDeviceUID() == uid)
                    byScan = device.get();
                for (const auto& channel : device->Channels())
                    if (!channelByScan && channel->GetUID() == uid) {
                        channelByScan = channel.get();
                        ownerByScan = device.get();
                    }
            }
            ASSERT_EQ(devices.DeviceByUID(uid), byScan) << "step " << step;
            ASSERT_EQ(devices.ChannelByUID(uid), channelByScan) << "step " << step;
            ASSERT_EQ(devices.DeviceByChannelUID(uid), ownerByScan) << "step " << step;
        }
        for (const TGuid& space : spaces) {
            std::vector<TDbDevice*> inSpace;
            for (const auto& device : devices)
                if (device->GetSpaceUID() == space)
                    inSpace.push_back(device.get());
            ASSERT_EQ(devices.DevicesInSpace(space), inSpace) << "step " << step;
        }
    };

    for (int step = 0; step < 400; ++step) {
        // An empty list can only grow. Otherwise one of ten actions is chosen, on a device picked
        // before the switch.
        const int action = devices.Count() == 0 ? 0 : pick(10);
        TDbDevice* device = devices.Count() ? &devices.Items(pick(devices.Count())) : nullptr;
        switch (action) {
        case 0: {
            TDbDevice& added = AddDevice(devices, spaces[pick(3)]);
            // pick(3) gives 0 to 2, and the loop runs down to 0 inclusive, so each new device gets
            // one to three channels.
            for (int i = pick(3); i >= 0; --i)
                known.push_back(AddChannel(added, {}).GetUID());
            known.push_back(added.GetDeviceUID());
            break;
        }
        case 1:
            devices.RemoveDevice(device->GetDeviceUID());
            break;
        case 2: // sometimes a duplicate of a UID already present, as a hand-edited file may hold
            // In one case out of three the new UID repeats a known one, which may belong to a
            // channel or to a removed device.
            device->SetDeviceUID(pick(3) == 0 ? known[size_t(pick(int(known.size())))] : TGuid::NewGuid());
            known.push_back(device->GetDeviceUID());
            break;
        case 3:
            if (device->Channels().Count()) {
                TProjectDeviceChannel& channel = device->Channels().Items(pick(device->Channels().Count()));
                channel.SetUID(pick(3) == 0 ? known[size_t(pick(int(known.size())))] : TGuid::NewGuid());
                known.push_back(channel.GetUID());
            }
            break;
        case 4:
            device->SetSpaceUID(spaces[pick(3)]);
            break;
        case 5:
            known.push_back(AddChannel(*device, {}).GetUID());
            break;
        case 6:
            if (device->Channels().Count())
                device->Channels().Delete(pick(device->Channels().Count()));
            break;
        case 7:
            // The source may be the device itself, and the channel UIDs that Assign leaves are
            // recorded for later checks.
            device->Assign(devices.Items(pick(devices.Count())));
            for (const auto& channel : device->Channels())
                known.push_back(channel->GetUID());
            break;
        case 8:
            devices.SortByDescriptionAndLabeling();
            break;
        case 9: {
            // After removing every device in the first space, the list is rebuilt from its own
            // JSON and swapped in, so the indexes must also hold across FromJSON and Swap.
            devices.RemoveDevicesWhere([&](const TDbDevice& d) { return d.GetSpaceUID() == spaces[0]; });
            TDbDevices other;
            ASSERT_TRUE(other.FromJSON(devices.ToJSON()));
            devices.Swap(other);
            break;
        }
        }
        check(step);
    }
}

// An empty device reports start 0xFFFF and end 0. Afterwards the start is the lowest operating
// address, 0x0008, and the end is the last byte covered, 0x0012 + 2 − 1 = 0x0013.
// GreatestAddressLessThan(0x0008) finds no lower address and answers 0. The pre-commission range
// is the single byte at 0x200.
TEST(ProjectDevice, AddressScansPassOverSettingsWithoutAnAddress) {
    TDbDevice device;
    TProjectDeviceChannel& own = AddChannel(device, {});
    TProjectDeviceChannel& output = AddChannel(device, {});
    auto add = [](TProjectDeviceChannel& channel, const char* address, int bytes, const char* pre = "") {
        auto setting = std::make_unique<TProjectDeviceSetting>();
        setting->ParameterInstance().SetStartAddrOperating(address);
        setting->ParameterInstance().SetStartAddrPreCommission(pre);
        setting->ParameterInstance().SetStorageByteCount(bytes);
        channel.Settings().Add(std::move(setting));
    };
    EXPECT_EQ(device.SettingsStartAddress(), 0xFFFF);
    EXPECT_EQ(device.SettingsEndAddress(), 0);
    add(own, "0010", 1);
    add(own, "0008", 1, "200");
    add(own, "", 4); // no operating address: not part of the image, and it does not undo what was found
    add(output, "0012", 2);
    add(output, "", 1);
    EXPECT_EQ(device.SettingsStartAddress(), 0x0008);
    EXPECT_EQ(device.SettingsEndAddress(), 0x0013);
    EXPECT_EQ(device.SettingsGreatestAddressLessThan(0x0012), 0x0010);
    EXPECT_EQ(device.SettingsGreatestAddressLessThan(0x0008), 0);
    EXPECT_EQ(device.PrecommissionedSettingsStartAddress(), 0x0200);
    EXPECT_EQ(device.PrecommissionedSettingsEndAddress(), 0x0200);
    add(output, "1FFFF", 2); // addresses are 16-bit: FFFF, last byte wraps to 0000
    EXPECT_EQ(device.SettingsStartAddress(), 0x0008);
    EXPECT_EQ(device.SettingsEndAddress(), 0x0013);
}

// A copy keeps the device UID but gets new channel and setting UIDs. It keeps the channel's tag
// string and clears the device's tag byte and tag clone.
TEST(ProjectDevice, CopiesAndSettingsTransfer) {
    TDbDevices devices;
    TDbDevice& device = AddDevice(devices);
    device.DeviceType().SetUID(TGuid::NewGuid());
    device.SetTagByte(9);
    device.SetTagClone(TGuid::NewGuid());
    TProjectDeviceChannel& channel = AddChannel(device, {});
    channel.SetTagString("Raum⋅Zone 1⋅a");
    auto setting = std::make_unique<TProjectDeviceSetting>();
    setting->ParameterInstance().SetUID(TGuid::NewGuid());
    setting->ParameterInstance().SetParameterMax(100);
    setting->ParameterInstance().SetParameterDefault(40);
    setting->SetValue(70);
    channel.Settings().Add(std::move(setting));

    auto copy = device.CreateCopy();
    EXPECT_EQ(copy->GetDeviceUID(), device.GetDeviceUID());
    EXPECT_NE(copy->Channels().Items(0).GetUID(), channel.GetUID());
    EXPECT_NE(copy->Channels().Items(0).Settings().Items(0).GetUID(), channel.Settings().Items(0).GetUID());
    EXPECT_EQ(copy->Channels().Items(0).GetTagString(), "Raum⋅Zone 1⋅a");
    EXPECT_EQ(copy->GetTagByte(), 0);
    EXPECT_TRUE(copy->GetTagClone().IsEmpty());

    copy->SettingsReturnAllToDefaults();
    // Resetting to defaults sets the value to 40, and copying from the original then restores 70.
    EXPECT_EQ(copy->Channels().Items(0).Settings().Items(0).GetValue(), 40);
    copy->SettingsCopyFrom(device);
    EXPECT_EQ(copy->Channels().Items(0).Settings().Items(0).GetValue(), 70);

    TDbDevice stranger;
    stranger.DeviceType().SetUID(TGuid::NewGuid());
    // Copying settings between devices of different types throws with this exact message.
    try {
        copy->SettingsCopyFrom(stranger);
        ADD_FAILURE();
    } catch (const EModelError& e) {
        EXPECT_STREQ(e.what(),
                     "TDbDevice.SettingsCopyFrom:  Source device type does not match the current device type");
    }
    // A counterpart missing in the source copies nothing at all.
    TDbDevice partial;
    partial.DeviceType().SetUID(device.DeviceType().GetUID());
    copy->Channels().Items(0).Settings().Items(0).SetValue(1);
    // The partial device has the same type but no channels, so the copy throws, and the earlier
    // value 1 shows that nothing was copied before the throw.
    EXPECT_THROW(copy->SettingsCopyFrom(partial), EModelError);
    EXPECT_EQ(copy->Channels().Items(0).Settings().Items(0).GetValue(), 1);
}

TEST(ProjectDevice, JsonRejectsMalformedRadioIds) {
    TDbDevice device;
    device.SetBaseRadioId(Uint32ToRadioId(0x0181A2B3));
    const json good = device.ToJSON();
    // The base radio ID is written as eight upper-case hex digits without a prefix, and reading it
    // back gives the same ID.
    EXPECT_EQ(good["BaseRadioId"], "0181A2B3");
    TDbDevice read;
    ASSERT_TRUE(read.FromJSON(good));
    EXPECT_EQ(read.GetBaseRadioId(), device.GetBaseRadioId());
    // A trailing letter, a "$" or "0x" prefix, nine digits and a minus sign each make FromJSON
    // fail.
    for (const char* bad : {"0181A2B3X", "$0181A2B3", "123456789", "", "-1", "0x12"}) {
        json changed = good;
        changed["BaseRadioId"] = bad;
        EXPECT_FALSE(read.FromJSON(changed)) << bad;
    }
}

} // namespace
} // namespace brevanti

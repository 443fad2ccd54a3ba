/*
 * Tests the appcore rules that decide which device commands and which radio-ID methods are
 * enabled, and how discovered controllers are listed. Each test seeds GUIDs, builds the small
 * fixture site and places copies of the default devices by palette index. It then compares the
 * computed states with expected values, naming the device on each failure.
 */
#include "appcore/device_commands.h"

#include "appcore_fixture.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// Clearing every channel's settings leaves a device with no settings at all.
void DropSettings(TDbDevice& device) {
    for (int c = 0; c < device.Channels().Count(); ++c)
        device.Channels().Items(c).Settings().Clear();
}

TEST(DeviceCommands, EnabledStatesFollowRadioIdSettingsLinksAndTheGateway) {
    SeededGuids guids;
    TBrevantiProject project;
    BuildSmallSite(project);
    const TPhysicalSpace& space = SpaceAt(project, 0);
    TDbDevice& controller = PlaceDevice(project, space, 0, "Controller", 0x01000001);
    TDbDevice& unnamed = PlaceDevice(project, space, 0, "Controller without ID");
    TDbDevice& station = PlaceDevice(project, space, 1, "Wall station", 0x01000003);
    TDbDevice& bare = PlaceDevice(project, space, 2, "Sensor without settings", 0x01000004);
    DropSettings(bare);
    TDbDevice& silent = PlaceDevice(project, space, 1, "Wall station without ID");
    TDbDevices& devices = project.Devices();

    // D: identify and the other device talks (with the gateway); U: upload; L: remove links; S: settings commands.
    auto states = [&](const TDbDevice& device, bool connected) {
        // Each command becomes one letter or '-' in a fixed order, so a whole state fits in one
        // string; "ILUsl-DCX" is everything except remove all links.
        const TDeviceCommandStates s = DeviceCommandStatesFor(devices, device, connected);
        std::string text;
        text += s.IdentifyDevice ? "I" : "-";
        text += s.SendLearnCommand ? "L" : "-";
        text += s.UploadLinksAndSettings ? "U" : "-";
        text += s.DownloadSettings ? "s" : "-";
        text += s.DownloadLinks ? "l" : "-";
        text += s.RemoveAllLinks ? "R" : "-";
        text += s.RestoreDefaultSettings ? "D" : "-";
        text += s.DuplicateSettings ? "C" : "-";
        text += s.DeleteDevice ? "X" : "-";
        return text;
    };
    struct Case {
        const TDbDevice* Device;
        bool Connected;
        const char* Expected;
    } unlinked[] = {
        {&controller, true, "ILUsl-DCX"}, {&controller, false, "--Usl-DCX"}, {&unnamed, true, "------DCX"},
        {&station, true, "ILUsl-DCX"},    {&bare, true, "--------X"},
    };
    for (const Case& c : unlinked)
        EXPECT_EQ(states(*c.Device, c.Connected), c.Expected) << c.Device->GetDeviceDescription();

    // A sender without a radio ID blocks the upload to its receiver; both ends of a link can remove it.
    ASSERT_TRUE(
        devices.ChannelLinks().AddLink(silent.Channels().Items(1).GetUID(), controller.Channels().Items(1).GetUID()));
    // With the link, R is on at both ends. The controller's U goes off because its sender has no
    // radio ID.
    EXPECT_EQ(states(controller, true), "IL-slRDCX");
    EXPECT_EQ(states(silent, true), "-----RDCX");
    // Once the sender has an ID, the receiver's upload is enabled again.
    silent.SetBaseRadioId(Uint32ToRadioId(0x01000005));
    EXPECT_EQ(states(controller, true), "ILUslRDCX");
}

TEST(DeviceCommands, RadioIdMethodsDependOnTheKindOfDevice) {
    SeededGuids guids;
    TBrevantiProject project;
    BuildSmallSite(project);
    const TPhysicalSpace& space = SpaceAt(project, 0);
    TDbDevice& bare = PlaceDevice(project, space, 2, "Sensor without settings");
    DropSettings(bare);
    // Each case holds the expected TRadioIdMethodStates; the loop checks its four flags one by one
    // against the computed ones.
    struct Case {
        const TDbDevice* Device;
        TRadioIdMethodStates Expected;
    } cases[] = {
        {&PlaceDevice(project, space, 0, "Controller"), {true, false, false, true}},
        {&PlaceDevice(project, space, 1, "Wall station"), {true, true, true, true}},
        {&PlaceDevice(project, space, 2, "Sensor"), {true, true, false, true}},
        {&bare, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        const TRadioIdMethodStates s = RadioIdMethodStatesFor(*c.Device);
        EXPECT_EQ(s.ManualEntry, c.Expected.ManualEntry) << c.Device->GetDeviceDescription();
        EXPECT_EQ(s.TeachButton, c.Expected.TeachButton) << c.Device->GetDeviceDescription();
        EXPECT_EQ(s.SwitchPress, c.Expected.SwitchPress) << c.Device->GetDeviceDescription();
        EXPECT_EQ(s.DiscoveredControllers, c.Expected.DiscoveredControllers) << c.Device->GetDeviceDescription();
    }
}

TEST(DeviceCommands, DiscoveredControllersListStrongestFirstAndNeverHeardLastInRed) {
    SeededGuids guids;
    TBrevantiProject project;
    BuildSmallSite(project);
    TDbDevices unassigned;
    // Each entry copies the controller default and keeps its RSSI in the tag byte, where the
    // listing reads it; 0 marks a controller that was never heard.
    auto add = [&](const std::string& typeName, const std::string& version, uint32_t id, uint8_t rssi) {
        auto device = project.DefaultDevices().Items(0).CreateCopy();
        device->SetDeviceUID(TGuid::NewGuid());
        device->DeviceType().SetDeviceTypeName(typeName);
        device->DeviceType().SetVersion(version);
        device->DeviceType().SetDescription("Dimmer");
        device->SetBaseRadioId(Uint32ToRadioId(id));
        device->SetTagByte(rssi);
        unassigned.Add(std::move(device));
    };
    add("Silent", "1.0", 0x0180000A, 0);
    add("weak", "1.0", 0x01800001, 86);
    add("Beta", "2.0", 0x01800002, 70);
    add("alpha", "1.0", 0x01800003, 70);
    add("Fair", "1.0", 0x01800004, 71);
    add("Loud", "1.0", 0x01800005, 40);

    // Expected order is lower RSSI first (40, 70, 70, 71, 86), with alpha before Beta at the tie
    // and RSSI 0 last. Here 70 is still green, 71 is yellow and 86 is red.
    std::vector<std::string> order;
    for (const TDiscoveredEntry& e : DiscoveredEntriesFor(unassigned))
        order.push_back(e.Text + " " + std::to_string(e.Rssi) + " " + (e.Color == kStrongSignalColor ? "green"
                                                                         : e.Color == kFairSignalColor ? "yellow"
                                                                                                        : "red"));
    EXPECT_EQ(order, (std::vector<std::string>{"Loud, Version 1.0 40 green", "alpha, Version 1.0 70 green",
                                               "Beta, Version 2.0 70 green", "Fair, Version 1.0 71 yellow",
                                               "weak, Version 1.0 86 red", "Silent, Version 1.0 0 red"}));
    // Detail holds the radio ID as eight hex digits in parentheses, followed by the type
    // description.
    EXPECT_EQ(DiscoveredEntriesFor(unassigned).front().Detail, "(ID: 01800005) Dimmer");
}

} // namespace
} // namespace brevanti

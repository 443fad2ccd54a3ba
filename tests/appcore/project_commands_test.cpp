/*
 * Tests the project commands on a document the fixture fills with a small site, with scripted
 * dialogs answering every prompt. Queued texts, confirmations and radio IDs are taken in order,
 * and Shown records each dialog as one line of text. Commands address tree nodes by tag, the
 * string form of a GUID, with " Zones" or " Devices" appended for group nodes. Each test checks
 * the returned outcome together with the model and the document's modified flag, so a refused
 * command must leave all three untouched.
 */
#include "appcore/project_commands.h"
#include "appcore/ui_texts.h"
#include "commissioning/link_capacity.h"
#include "appcore_fixture.h"
#include "model/project_document.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// Members are built in declaration order, so fDialogs exists before fDocument and fCommands take
// it in their constructors, and fDocument exists before fCommands takes it. The constructor then
// fills the document's project with the shared small site.
class Commands : public ::testing::Test {
protected:
    Commands() : fDocument(fDialogs), fCommands(fDocument, fDialogs) { BuildSmallSite(Project()); }

    TBrevantiProject& Project() { return fDocument.Project(); }
    // Turns a node's GUID into the tag string the commands take and return.
    std::string Tag(const TGuid& uid) const { return uid.ToString(); }

    SeededGuids fGuids;
    ScriptedDialogs fDialogs;
    TProjectDocument fDocument;
    TProjectCommands fCommands;
};

TEST_F(Commands, AddBuildingExpandsDownToTheNewZoneAndMarksTheProjectModified) {
    const std::string site = Tag(Project().Site().GetUID());
    // One queued text answers the name prompt; the recorded line shows the prompt kind, the title,
    // an empty default in brackets and 50.
    fDialogs.Texts = {"B"};
    const TCommandOutcome outcome = fCommands.AddBuilding(site);
    EXPECT_EQ(fDialogs.Shown, (std::vector<std::string>{"text: Add Building [] 50"}));
    const TBuilding* b = nullptr;
    // FindBuilding fills a non-const pointer reference; the cast lets it write into the const
    // pointer declared here.
    ASSERT_TRUE(Project().Site().FindBuilding("B", const_cast<TBuilding*&>(b)));
    const TFloor& floor = b->Floors().Items(0);
    const TPhysicalSpace& space = floor.PhysicalSpaces().Items(0);
    const TLightingZone& zone = space.LightingZones().Items(0);
    // A new building comes with one floor, room, zone and control point, each under its default
    // name.
    EXPECT_EQ(floor.GetFloorName(), "Floor 1");
    EXPECT_EQ(space.GetSpaceName(), "Room 1");
    EXPECT_EQ(zone.GetZoneName(), "Zone 1");
    EXPECT_EQ(zone.LightingConnections().Items(0).GetConnectionName(), "a");
    EXPECT_TRUE(outcome.Rebuild);
    // Expand is the path from the site down to the new zone, passing the space's " Zones" group
    // node, so the tree can open each level in turn.
    EXPECT_EQ(outcome.Expand,
              (std::vector<std::string>{site, Tag(b->GetUID()), Tag(floor.GetUID()), Tag(space.GetUID()),
                                        Tag(space.GetUID()) + " Zones", Tag(zone.GetUID())}));
    // Never saved, but changed: closing asks.
    EXPECT_TRUE(fDocument.IsModified());
    // Declining the close confirmation makes ConfirmClose return false, and the last dialog shown
    // is the exit prompt.
    fDialogs.Confirmations = {false};
    EXPECT_FALSE(fDocument.ConfirmClose());
    EXPECT_EQ(fDialogs.Shown.back(), std::string("confirm: ") + kExitTitle + " / " + kExitMessage);
}

TEST_F(Commands, RejectedNamesShowTheirDialogAndChangeNothing) {
    TBuilding& building = Project().Site().Buildings().Items(0);
    // The model's JSON before the cases; equal JSON at the end proves no refused command changed
    // anything.
    const std::string before = Project().ToJSONText();
    struct Case {
        std::function<TCommandOutcome()> Run;
        std::string Name;
        std::string Dialog;
    };
    const std::string floorName = building.Floors().Items(0).GetFloorName(); // "Étage 0"
    // Each name clashes with an existing one only by letter case, accented capitals included
    // ("étage 0" against "Étage 0"), so the checks compare without case; an empty building name is
    // refused too.
    const Case cases[] = {
        {[&] { return fCommands.AddFloor(Tag(building.GetUID())); }, "étage 0",
         "error: Unable to Create Floor / The floor name specified is invalid or already in use."},
        {[&] { return fCommands.AddSpace(Tag(building.Floors().Items(0).GetUID())); }, "RAUM 0.1",
         "error: Unable to Create Space / The space name specified is invalid or already in use."},
        {[&] { return fCommands.RenameSpace(Tag(SpaceAt(Project(), 0).GetUID())); }, "raum 0.1",
         "error: Unable to Rename Space / The new space name specified is invalid or already in use."},
        {[&] { return fCommands.AddControlPoint(Tag(SpaceAt(Project(), 0).LightingZones().Items(0).GetUID())); }, "B",
         "error: Unable to Create Control Point / The control point name specified is invalid or already in use."},
        {[&] { return fCommands.AddBuilding(Tag(Project().Site().GetUID())); }, "",
         "error: Unable to Create Building / The building name specified is invalid or already in use."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dialog);
        // Shown is cleared so each case sees only its own dialogs.
        fDialogs.Shown.clear();
        fDialogs.Texts = {c.Name};
        const TCommandOutcome outcome = c.Run();
        EXPECT_FALSE(outcome.ModelChanged);
        // Each case shows exactly two dialogs: the name prompt, then the error.
        ASSERT_EQ(fDialogs.Shown.size(), 2u);
        EXPECT_EQ(fDialogs.Shown[1], c.Dialog);
    }
    EXPECT_EQ(Project().ToJSONText(), before);
    // A refused command does not mark the document modified.
    EXPECT_FALSE(fDocument.IsModified());
}

TEST_F(Commands, RenamingTheSiteToTheSameOrAnEmptyNameDoesNothing) {
    const std::string site = Tag(Project().Site().GetUID());
    // The site's current name and an empty name both return no change and open no error dialog,
    // only the prompt.
    for (const char* name : {"Campus Nord — Bâtiments", ""}) {
        fDialogs.Texts = {name};
        EXPECT_FALSE(fCommands.RenameSite(site).ModelChanged);
    }
    fDialogs.Texts = {std::nullopt}; // Cancel
    EXPECT_FALSE(fCommands.RenameSite(site).ModelChanged);
    EXPECT_EQ(fDialogs.Shown.size(), 3u); // only the three name dialogs
    // A different name changes the model.
    fDialogs.Texts = {"Campus Süd"};
    EXPECT_TRUE(fCommands.RenameSite(site).ModelChanged);
    EXPECT_EQ(Project().Site().GetSiteName(), "Campus Süd");
}

TEST_F(Commands, RenamesRetagTheAssignedChannelsAlsoOfControllersInOtherSpaces) {
    TPhysicalSpace& here = SpaceAt(Project(), 0);
    TPhysicalSpace& there = SpaceAt(Project(), 1);
    TDbDevice& local = PlaceDevice(Project(), here, 0, "local");
    TDbDevice& remote = PlaceDevice(Project(), there, 0, "remote");
    TLightingZone& zone = here.LightingZones().Items(0);
    // Within the zone of space 0, the local controller serves control point "a" and the remote
    // controller, placed in space 1, serves "b".
    ASSERT_TRUE(Project().AssignChannelToControlPoint(local.Channels().Items(1).GetUID(),
                                                      zone.LightingConnections().Items(0).GetUID()));
    ASSERT_TRUE(Project().AssignChannelToControlPoint(remote.Channels().Items(1).GetUID(),
                                                      zone.LightingConnections().Items(1).GetUID()));
    fDialogs.Texts = {"Nord"};
    ASSERT_TRUE(fCommands.RenameZone(Tag(zone.GetUID())).ModelChanged);
    // The tag joins space, zone and control point names with U+22C5.
    EXPECT_EQ(local.Channels().Items(1).GetTagString(), "Raum 0.0\u22C5Nord\u22C5a");
    // The controller in the other space follows the rename too, and its tag names the control point's space as the
    // assignment wrote it, also when its own space is renamed.
    EXPECT_EQ(remote.Channels().Items(1).GetTagString(), "Raum 0.0\u22C5Nord\u22C5b");
    fDialogs.Texts = {"Lager"};
    ASSERT_TRUE(fCommands.RenameSpace(Tag(there.GetUID())).ModelChanged);
    EXPECT_EQ(remote.Channels().Items(1).GetTagString(), "Raum 0.0\u22C5Nord\u22C5b");
    // Channel 0 was never assigned and has no tag.
    EXPECT_TRUE(local.Channels().Items(0).GetTagString().empty());
}

TEST_F(Commands, PasteSpaceCopiesDevicesLinksAndAssignmentsAndIsOfferedOnlyWhileTheCopyExists) {
    TPhysicalSpace& source = SpaceAt(Project(), 0);
    TPhysicalSpace& outsideSpace = SpaceAt(Project(), 1);
    // Two devices inside the copied space and one outside it, each with its own radio ID.
    TDbDevice& controller = PlaceDevice(Project(), source, 0, "controller", 0x01800001);
    TDbDevice& sender = PlaceDevice(Project(), source, 1, "switch", 0x01800002);
    TDbDevice& outside = PlaceDevice(Project(), outsideSpace, 1, "outside", 0x01800003);
    auto& links = Project().Devices().ChannelLinks();
    // One link inside the space and one from the outside device into the controller; paste must
    // copy each differently.
    links.AddLink(sender.Channels().Items(1).GetUID(), controller.Channels().Items(1).GetUID());
    links.AddLink(outside.Channels().Items(2).GetUID(), controller.Channels().Items(2).GetUID());
    const TLightingZone& zone = source.LightingZones().Items(0);
    ASSERT_TRUE(Project().AssignChannelToControlPoint(controller.Channels().Items(1).GetUID(),
                                                      zone.LightingConnections().Items(1).GetUID()));
    const int linksBefore = links.Count();

    const std::string floorTag = Tag(source.GetFloorUID());
    // Paste is offered only once a space has been copied.
    EXPECT_FALSE(fCommands.PasteSpaceEnabled());
    fCommands.CopySpace(Tag(source.GetUID()));
    EXPECT_TRUE(fCommands.PasteSpaceEnabled());
    const TCommandOutcome outcome = fCommands.PasteSpace(floorTag);
    ASSERT_TRUE(outcome.ModelChanged);
    TFloor& floor = *Project().Site().FloorByUID(source.GetFloorUID());
    const TPhysicalSpace& clone = floor.PhysicalSpaces().Items(floor.PhysicalSpaces().Count() - 1);
    // The clone is appended to the same floor, its name given the suffix "(1)".
    EXPECT_EQ(clone.GetSpaceName(), "Raum 0.0(1)");
    EXPECT_EQ(outcome.Expand.back(), Tag(clone.GetUID()));

    const auto& copies = Project().Devices().DevicesInSpace(clone.GetUID());
    ASSERT_EQ(copies.size(), 2u);
    const TDbDevice& controllerCopy = *copies[0];
    const TDbDevice& senderCopy = *copies[1];
    EXPECT_EQ(controllerCopy.GetDeviceDescription(), "controller");
    // Copies carry no radio ID, so the new devices never share one with their originals.
    EXPECT_EQ(controllerCopy.GetBaseRadioId(), kNoRadioId);
    EXPECT_EQ(senderCopy.GetBaseRadioId(), kNoRadioId);
    // The original controller's clone tag names its copy.
    EXPECT_EQ(controller.GetTagClone(), controllerCopy.GetDeviceUID());
    // Inside links between the copies, the outside link duplicated, the originals untouched.
    EXPECT_TRUE(links.HasLink(senderCopy.Channels().Items(1).GetUID(), controllerCopy.Channels().Items(1).GetUID()));
    EXPECT_TRUE(links.HasLink(outside.Channels().Items(2).GetUID(), controllerCopy.Channels().Items(2).GetUID()));
    EXPECT_TRUE(links.HasLink(outside.Channels().Items(2).GetUID(), controller.Channels().Items(2).GetUID()));
    EXPECT_FALSE(links.HasLink(sender.Channels().Items(1).GetUID(), controllerCopy.Channels().Items(1).GetUID()));
    // Each link is copied once, inside ones between the copies and outside ones with the same
    // outside sender, so the count doubles.
    EXPECT_EQ(links.Count(), linksBefore * 2);
    // Assigned to the clone's control point of the same names, tag naming the clone.
    const TLightingConnection& clonePoint = clone.LightingZones().Items(0).LightingConnections().Items(1);
    EXPECT_EQ(controllerCopy.Channels().Items(1).GetControlPointUID(), clonePoint.GetUID());
    EXPECT_EQ(clonePoint.GetChannelUID(), controllerCopy.Channels().Items(1).GetUID());
    EXPECT_EQ(controllerCopy.Channels().Items(1).GetTagString(), "Raum 0.0(1)\u22C5Zone 1\u22C5b");
    // A channel unassigned in the source stays unassigned in the copy.
    EXPECT_TRUE(controllerCopy.Channels().Items(2).GetControlPointUID().IsEmpty());

    // Deleting the copied space withdraws the copy: paste is no longer offered and does nothing.
    fCommands.DeleteSpace(Tag(source.GetUID()));
    EXPECT_FALSE(fCommands.PasteSpaceEnabled());
    EXPECT_FALSE(fCommands.PasteSpace(floorTag).ModelChanged);
}

TEST_F(Commands, PasteSpaceLeavesOutTheLinksAFullTableCannotHoldAndSaysWhich) {
    TPhysicalSpace& source = SpaceAt(Project(), 0);
    TDbDevice& outside = PlaceDevice(Project(), SpaceAt(Project(), 1), 0, "C1", 0x01800001);
    // The outside controller is labelled so the error can name it by description and label.
    outside.SetLabeling("L1");
    TDbDevice& first = PlaceDevice(Project(), source, 1, "W1", 0x01800010);
    TDbDevice& second = PlaceDevice(Project(), source, 1, "W2", 0x01800020);
    auto& links = Project().Devices().ChannelLinks();
    // Twelve rocker channels, each with its own radio ID, into the 20-entry table: the copies need twelve more.
    for (TDbDevice* wall : {&first, &second})
        for (int k = 1; k <= 6; ++k)
            links.AddLink(wall->Channels().Items(k).GetUID(), outside.Channels().Items(1).GetUID());

    // The outside channel already has 12 senders and the copies need 12 more, but the table holds
    // 20, so 8 fit, 4 are left out, and the space is still pasted.
    fCommands.CopySpace(Tag(source.GetUID()));
    ASSERT_TRUE(fCommands.PasteSpace(Tag(source.GetFloorUID())).ModelChanged);
    EXPECT_EQ(fDialogs.Shown,
              (std::vector<std::string>{"error: Link Table Full / The space was pasted without the links that these "
                                        "devices' link tables could not hold:\nC1 (L1): 4 links left out (the table "
                                        "holds 20 entries)"}));
    // The table ends exactly full.
    EXPECT_EQ(LinkTableFillFor(outside, Project().Devices()).Entries, 20);
    EXPECT_EQ(links.SendersToChannel(outside.Channels().Items(1).GetUID()).size(), 20u);
}

TEST_F(Commands, DropsPlaceCopyOrMoveDevicesAndRefuseADuplicateRadioId) {
    TPhysicalSpace& first = SpaceAt(Project(), 0);
    TPhysicalSpace& second = SpaceAt(Project(), 1);
    const std::string firstTag = Tag(first.GetUID());
    const std::string secondTag = Tag(second.GetUID());
    TDbDevice& placed = PlaceDevice(Project(), first, 1, "switch", 0x0180AAAA);
    TDbDevices discovered;
    // A discovered controller with a free radio ID and an empty description.
    auto fresh = Project().DefaultDevices().Items(0).CreateCopy();
    fresh->SetDeviceUID(TGuid::NewGuid());
    fresh->SetBaseRadioId(Uint32ToRadioId(0x0180BBBB));
    fresh->SetDeviceDescription("");
    const std::string freshUid = Tag(discovered.Add(std::move(fresh))->GetDeviceUID());
    // A second discovered controller reusing the placed switch's radio ID 0x0180AAAA.
    auto duplicate = Project().DefaultDevices().Items(0).CreateCopy();
    duplicate->SetDeviceUID(TGuid::NewGuid());
    duplicate->SetBaseRadioId(Uint32ToRadioId(0x0180AAAA));
    const std::string duplicateUid = Tag(discovered.Add(std::move(duplicate))->GetDeviceUID());
    const std::string defaultUid = Tag(Project().DefaultDevices().Items(2).GetDeviceUID());
    const std::string zoneTag = Tag(first.LightingZones().Items(0).GetUID());

    struct Case {
        const char* Name;
        TDropSource Source;
        std::string Uid;
        TTreeNodeRef Target;
        bool Changes;
        std::string LandsIn;
    };
    // A default device may drop on a zone, landing in the zone's space, but not on a floor. A
    // discovered controller is refused on a zone but taken on a space's Devices group. A placed
    // device moves onto another space. Cases run in order on one project.
    const std::vector<Case> cases = {
        {"default device on a zone",
         TDropSource::dsDefaultDevice,
         defaultUid,
         {6, zoneTag, firstTag + " Zones"},
         true,
         firstTag},
        {"default device on a floor",
         TDropSource::dsDefaultDevice,
         defaultUid,
         {3, Tag(first.GetFloorUID()), ""},
         false,
         ""},
        {"discovered on a zone",
         TDropSource::dsDiscoveredController,
         freshUid,
         {6, zoneTag, firstTag + " Zones"},
         false,
         ""},
        {"discovered on a devices group",
         TDropSource::dsDiscoveredController,
         freshUid,
         {5, secondTag + " Devices", secondTag},
         true,
         secondTag},
        {"device node onto another space",
         TDropSource::dsDeviceNode,
         Tag(placed.GetDeviceUID()),
         {4, secondTag, ""},
         true,
         secondTag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The count before the drop locates an added device afterwards.
        const int count = Project().Devices().Count();
        // The discovered list is passed so an accepted controller can leave it.
        const TCommandOutcome outcome = fCommands.HandleDrop(c.Source, c.Uid, c.Target, &discovered, nullptr);
        EXPECT_EQ(outcome.ModelChanged, c.Changes);
        if (!c.Changes)
            continue;
        // An accepted drop expands the space it lands in and that space's Devices group.
        EXPECT_EQ(outcome.Expand, (std::vector<std::string>{c.LandsIn, c.LandsIn + " Devices"}));
        // Added devices go to the end, so the new one sits at the old count; a moved device stays
        // the same object.
        const TDbDevice& last = c.Source == TDropSource::dsDeviceNode ? placed : Project().Devices().Items(count);
        EXPECT_EQ(Tag(last.GetSpaceUID()), c.LandsIn);
    }
    // The discovered controller kept its radio ID, took its type name and left the list.
    const TDbDevice* found = Project().Devices().DeviceByBaseRadioId(Uint32ToRadioId(0x0180BBBB));
    ASSERT_NE(found, nullptr);
    // The empty description was filled with the device type's name.
    EXPECT_EQ(found->GetDeviceDescription(), found->DeviceType().GetDeviceTypeName());
    // Two discovered controllers, one placed: one is left.
    EXPECT_EQ(discovered.Count(), 1);

    // A discovered controller whose radio ID the project already has is refused and dropped from the list.
    const int count = Project().Devices().Count();
    fDialogs.Shown.clear();
    EXPECT_FALSE(
        fCommands.HandleDrop(TDropSource::dsDiscoveredController, duplicateUid, {4, firstTag, ""}, &discovered, nullptr)
            .ModelChanged);
    // No device is added, yet the duplicate still leaves the list, which is now empty.
    EXPECT_EQ(Project().Devices().Count(), count);
    EXPECT_EQ(discovered.Count(), 0);
    EXPECT_EQ(fDialogs.Shown,
              (std::vector<std::string>{
                  "error: Duplicate Radio ID / The radio ID entered is already assigned to another device"}));
}

TEST_F(Commands, FindSelectsTheDeviceByRadioIdOrSaysSo) {
    TDbDevice& device = PlaceDevice(Project(), SpaceAt(Project(), 1), 0, "controller", 0x0181A2B3);
    // Three answers in order: a placed device's ID, one no device has, then Cancel.
    fDialogs.RadioIds = {Uint32ToRadioId(0x0181A2B3), Uint32ToRadioId(0x01234567), std::nullopt};
    EXPECT_EQ(fCommands.FindDevice().Select, Tag(device.GetDeviceUID()));
    const TCommandOutcome missing = fCommands.FindDevice();
    EXPECT_TRUE(missing.Select.empty());
    EXPECT_EQ(missing.Status, "No device in the project has the radio ID 01234567");
    // Cancel selects nothing.
    EXPECT_TRUE(fCommands.FindDevice().Select.empty());
    // The first prompt shows 00000000 as its default.
    EXPECT_EQ(fDialogs.Shown.front(), "radio id: Find Device By Radio ID [00000000]");
}

TEST_F(Commands, DeletesAskWhereTheyMustAndReleaseDanglingAssignments) {
    TPhysicalSpace& space = SpaceAt(Project(), 0);
    TDbDevice& kept = PlaceDevice(Project(), space, 1, "kept");
    TDbDevice& gone = PlaceDevice(Project(), space, 0, "gone");
    TDbDevice& other = PlaceDevice(Project(), SpaceAt(Project(), 1), 0, "other");
    auto& links = Project().Devices().ChannelLinks();
    // gone's link is removed with it; only the kept-to-other link survives.
    links.AddLink(kept.Channels().Items(1).GetUID(), gone.Channels().Items(1).GetUID());
    links.AddLink(kept.Channels().Items(2).GetUID(), other.Channels().Items(2).GetUID());
    const std::string goneUid = Tag(gone.GetDeviceUID());
    EXPECT_TRUE(fCommands.DeleteDevice(goneUid).ModelChanged);
    EXPECT_EQ(links.Count(), 1);
    EXPECT_FALSE(fCommands.DeleteDevice(goneUid).ModelChanged); // no longer resolves: nothing happens

    // A control point naming a channel that no longer exists (an old file) can be released.
    TLightingConnection& point = space.LightingZones().Items(0).LightingConnections().Items(0);
    // A point naming a random GUID, a channel no device has, still counts as assigned and can be
    // released.
    point.SetChannelUID(TGuid::NewGuid());
    EXPECT_TRUE(fCommands.RemoveAssociationEnabled(Tag(point.GetUID())));
    EXPECT_TRUE(fCommands.RemoveAssociationToChannel(Tag(point.GetUID())).ModelChanged);
    EXPECT_TRUE(point.GetChannelUID().IsEmpty());
    // Once released there is nothing to remove.
    EXPECT_FALSE(fCommands.RemoveAssociationEnabled(Tag(point.GetUID())));
    // So can one naming a channel that serves another control point; that assignment stays.
    TLightingConnection& serving = space.LightingZones().Items(0).LightingConnections().Items(1);
    TProjectDeviceChannel& served = other.Channels().Items(1);
    // serving and served are assigned to each other; point is then made to name served as well,
    // without served naming it back.
    ASSERT_TRUE(Project().AssignChannelToControlPoint(served.GetUID(), serving.GetUID()));
    point.SetChannelUID(served.GetUID());
    EXPECT_TRUE(fCommands.RemoveAssociationToChannel(Tag(point.GetUID())).ModelChanged);
    EXPECT_TRUE(point.GetChannelUID().IsEmpty());
    EXPECT_EQ(serving.GetChannelUID(), served.GetUID());
    EXPECT_EQ(served.GetControlPointUID(), serving.GetUID());

    const std::string building = Tag(Project().Site().Buildings().Items(0).GetUID());
    // First confirmation declined, second accepted; this is the site's only building, so every
    // device goes with it.
    fDialogs.Confirmations = {false, true};
    EXPECT_FALSE(fCommands.DeleteBuilding(building).ModelChanged);
    EXPECT_TRUE(fCommands.DeleteBuilding(building).ModelChanged);
    EXPECT_EQ(Project().Site().Buildings().Count(), 0);
    EXPECT_EQ(Project().Devices().Count(), 0);
    EXPECT_EQ(fDialogs.Shown.back(), "confirm: Delete Building / Please confirm that you want to delete this building "
                                     "and all of its floors, spaces and devices");
}

TEST_F(Commands, RemoveAllLinksAndRestoreDefaultsActOnTheirDeviceOnly) {
    TDbDevice& controller = PlaceDevice(Project(), SpaceAt(Project(), 0), 0, "C", 0x01000001);
    TDbDevice& station = PlaceDevice(Project(), SpaceAt(Project(), 0), 1, "W", 0x01000002);
    TDbDevice& other = PlaceDevice(Project(), SpaceAt(Project(), 1), 1, "O", 0x01000003);
    TDbDevice& otherController = PlaceDevice(Project(), SpaceAt(Project(), 1), 0, "C2", 0x01000004);
    TProjectChannelLinks& links = Project().Devices().ChannelLinks();
    links.AddLink(station.Channels().Items(1).GetUID(), controller.Channels().Items(1).GetUID());
    // The controller is also a sender here, so station is linked to it both ways; other and
    // otherController are a separate pair.
    links.AddLink(controller.Channels().Items(2).GetUID(), station.Channels().Items(2).GetUID());
    links.AddLink(other.Channels().Items(1).GetUID(), otherController.Channels().Items(1).GetUID());

    // Removing every link of the controller leaves station unlinked too, while the other pair
    // stays linked.
    const TCommandOutcome removed = fCommands.RemoveAllLinksToDevice(Tag(controller.GetDeviceUID()));
    EXPECT_TRUE(removed.Rebuild);
    // The tree rebuilds and keeps the controller selected.
    EXPECT_EQ(removed.Select, Tag(controller.GetDeviceUID()));
    EXPECT_FALSE(Project().Devices().DeviceIsLinked(controller.GetDeviceUID()));
    EXPECT_FALSE(Project().Devices().DeviceIsLinked(station.GetDeviceUID()));
    EXPECT_TRUE(Project().Devices().DeviceIsLinked(other.GetDeviceUID()));
    EXPECT_TRUE(fDocument.IsModified());

    TProjectDeviceSetting& setting = controller.Channels().Items(0).Settings().Items(0);
    TProjectDeviceSetting& untouched = otherController.Channels().Items(0).Settings().Items(0);
    // Both settings are moved off their defaults so that only the controller's reset shows.
    setting.SetValue(77);
    untouched.SetValue(77);
    fDialogs.Confirmations = {false};
    fCommands.RestoreDefaultSettings(Tag(controller.GetDeviceUID()));
    EXPECT_EQ(setting.GetValue(), 77) << "a declined confirmation changes nothing";
    fDialogs.Confirmations = {true};
    EXPECT_TRUE(fCommands.RestoreDefaultSettings(Tag(controller.GetDeviceUID())).ModelChanged);
    // Accepted: restored to the parameter default, while the other controller's setting stays 77.
    EXPECT_EQ(setting.GetValue(), setting.ParameterInstance().GetParameterDefault());
    EXPECT_EQ(untouched.GetValue(), 77);
    EXPECT_EQ(fDialogs.Shown.back(), "confirm: Reset All Device Settings / Please confirm that you want to reset ALL "
                                     "device settings to their default values");
}

TEST_F(Commands, ARadioIdIsSetOnlyWhenNoOtherDeviceHasIt) {
    TDbDevice& first = PlaceDevice(Project(), SpaceAt(Project(), 0), 0, "C", 0x01000001);
    TDbDevice& second = PlaceDevice(Project(), SpaceAt(Project(), 0), 1, "W", 0x01000002);
    // A device with no radio ID, so clearing first's ID later must not clash with it.
    PlaceDevice(Project(), SpaceAt(Project(), 1), 1, "Without ID");
    const std::string duplicate =
        "error: Duplicate Radio ID / The radio ID entered is already assigned to another device";
    // Cases run in order on the same devices: case three moves second to a free ID, which frees
    // 0x01000002 for first in case four; setting a device's own ID is no clash.
    struct Case {
        const char* Name;
        TDbDevice* Device;
        uint32_t RadioId;
        uint32_t Stored;
        bool Refused;
    } cases[] = {
        {"another device's ID", &second, 0x01000001, 0x01000002, true},
        {"its own ID", &second, 0x01000002, 0x01000002, false},
        {"a free ID", &second, 0x0181A2B3, 0x0181A2B3, false},
        {"the ID it gave up", &first, 0x01000002, 0x01000002, false},
        {"cleared while another has none", &first, 0, 0, false},
    };
    for (const Case& c : cases) {
        fDialogs.Shown.clear();
        // A refused ID leaves the stored one and shows one error; an accepted one shows no dialog.
        fCommands.SetDeviceRadioId(Tag(c.Device->GetDeviceUID()), Uint32ToRadioId(c.RadioId));
        EXPECT_EQ(c.Device->GetBaseRadioId(), Uint32ToRadioId(c.Stored)) << c.Name;
        EXPECT_EQ(fDialogs.Shown, c.Refused ? std::vector<std::string>{duplicate} : std::vector<std::string>{})
            << c.Name;
    }
}

} // namespace
} // namespace brevanti

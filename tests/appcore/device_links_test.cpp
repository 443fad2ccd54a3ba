/*
 * Tests the channel trees offered for linking channels and for assigning control points, the
 * initial expansion and selection of those trees, and the link and assignment commands with their
 * refusals. The ChannelTrees fixture owns a document with scripted dialogs and the command object
 * bound to it. It builds the small site plus an empty "Annex" building. Its helpers render a tree
 * as indented lines and assemble the expected lines. Tests place devices by palette index and
 * compare outlines, view sets, command outcomes, link counts, the modified flag and the dialogs
 * shown.
 */
#include "appcore/device_links.h"
#include "appcore_fixture.h"
#include "model/project_document.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brevanti {
namespace {

using namespace test;

// Palette indices into the project's default devices.
enum { kController = 0, kWallStation = 1, kOccupancy = 2 };

// The tree as indented lines; a linked or assigned channel ends in " *".
void Outline(const TProjectTreeNode& node, int depth, std::vector<std::string>& lines) {
    // The linked and assigned icons render as the same " *" marker, so one outline format serves
    // both kinds of tree.
    const bool marked = node.Icon == TTreeIcon::tiChannelLinked || node.Icon == TTreeIcon::tiControlPointAssigned;
    lines.push_back(std::string(size_t(depth) * 2, ' ') + node.Text + (marked ? " *" : ""));
    for (const auto& child : node.Children)
        Outline(child, depth + 1, lines);
}
// An empty optional gives no lines.
std::vector<std::string> Outline(const std::optional<TProjectTreeNode>& root) {
    std::vector<std::string> lines;
    if (root)
        Outline(*root, 0, lines);
    return lines;
}

class ChannelTrees : public ::testing::Test {
protected:
    // Members are built in declaration order, so fDialogs and fDocument exist before the document
    // and fCommands take references to them.
    ChannelTrees() : fDocument(fDialogs), fCommands(fDocument, fDialogs) {
        BuildSmallSite(Project());
        // This building has no spaces. Its last line in every expected tree shows that buildings
        // stay even when nothing under them is offered.
        Project().Site().AddBuilding("Annex");
    }
    TBrevantiProject& Project() { return fDocument.Project(); }
    static std::string Channel(const TDbDevice& device, int position) {
        return device.Channels().Items(position).GetUID().ToString();
    }
    TLightingConnection& Point(int space, int index) {
        return SpaceAt(Project(), space).LightingZones().Items(0).LightingConnections().Items(index);
    }
    // Every expectation starts with the site, building 1 and floor 0 and ends with "Annex"; only
    // the space block in between changes.
    std::vector<std::string> Head(const std::vector<std::string>& spaces) {
        std::vector<std::string> lines = {"Campus Nord — Bâtiments", "  Gebäude 1", "    Étage 0"};
        lines.insert(lines.end(), spaces.begin(), spaces.end());
        lines.push_back("  Annex");
        return lines;
    }
    // Channels("  ", "Wippe", {1, 2}, 2) gives "  Wippe 1" and "  Wippe 2 *".
    static std::vector<std::string> Channels(const std::string& indent, const std::string& name,
                                             std::vector<int> numbers, int marked = -1) {
        std::vector<std::string> lines;
        for (int n : numbers)
            lines.push_back(indent + name + " " + std::to_string(n) + (n == marked ? " *" : ""));
        return lines;
    }
    static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // Declared first, so it exists before any other member or the constructor body creates GUIDs.
    SeededGuids fGuids;
    ScriptedDialogs fDialogs;
    TProjectDocument fDocument;
    TLinkCommands fCommands;
};

TEST_F(ChannelTrees, TheLinkableTreeOffersOtherDevicesChannelsThatLinkEitherWayAndOpensOnTheLinks) {
    TDbDevice& controller = PlaceDevice(Project(), SpaceAt(Project(), 0), kController, "Controller");
    TDbDevice& wall = PlaceDevice(Project(), SpaceAt(Project(), 1), kWallStation, "Wall");
    PlaceDevice(Project(), SpaceAt(Project(), 1), kController, "Another controller");
    TDbDevice& sensor = PlaceDevice(Project(), SpaceAt(Project(), 1), kOccupancy, "A sensor");
    sensor.SetLabeling("S1");
    // Device order is recorded before any tree is built, so the loop below can show that building
    // trees leaves the list untouched.
    const std::vector<TGuid> order = {controller.GetDeviceUID(), wall.GetDeviceUID(),
                                      Project().Devices().Items(2).GetDeviceUID(), sensor.GetDeviceUID()};
    // Channel 1 of a controller is its first output, shown as "Ausgang 1".
    const TGuid output = controller.Channels().Items(1).GetUID();

    // An output takes rockers and sensors, never another controller's outputs, its own device or a device channel;
    // devices and channels are sorted by text, spaces without a partner are left out, buildings stay.
    const auto tree = BuildLinkableChannelsTree(Project(), output);
    // Raum 0.0 holds only the controller itself and is left out. In Raum 0.1, "A sensor (S1)"
    // (description plus labeling) sorts before "Wall", and the other controller offers nothing to
    // an output.
    const std::vector<std::string> expected = Head(Join({{"      Raum 0.1", "        A sensor (S1)"},
                                                         Channels("          ", "Präsenz", {1, 2, 3, 4, 5, 6, 7}),
                                                         {"        Wall"},
                                                         Channels("          ", "Wippe", {1, 2, 3, 4, 5, 6})}));
    EXPECT_EQ(Outline(tree), expected);
    for (int i = 0; i < Project().Devices().Count(); ++i)
        EXPECT_EQ(Project().Devices().Items(i).GetDeviceUID(), order[size_t(i)]) << "a click never reorders devices";

    // Controllers and rockers exchange MSC messages, but a controller is never offered to itself.
    EXPECT_EQ(
        Outline(BuildLinkableChannelsTree(Project(), controller.Channels().Items(7).GetUID())),
        Head({"      Raum 0.1", "        Another controller", "          MSC 7", "        Wall", "          MSC 7"}));

    // Without links the tree opens on the channel's own space; here that space has nothing to offer, so the spaces
    // that do open instead (their devices closed) and nothing is selected.
    const TChannelTreeView floors = LinkableChannelsView(Project(), *tree, output);
    EXPECT_TRUE(floors.Select.empty());
    EXPECT_TRUE(floors.Expanded.count(SpaceAt(Project(), 1).GetFloorUID().ToString()));
    EXPECT_TRUE(floors.Expanded.count(SpaceAt(Project(), 1).GetUID().ToString()));
    EXPECT_FALSE(floors.Expanded.count(wall.GetDeviceUID().ToString()));
    // From the wall's rocker, its own space Raum 0.1 has partners (both controllers). That space
    // is selected and opened down to its devices.
    const TGuid wallChannel = wall.Channels().Items(1).GetUID();
    const auto fromWall = BuildLinkableChannelsTree(Project(), wallChannel);
    const TChannelTreeView opened = LinkableChannelsView(Project(), *fromWall, wallChannel);
    EXPECT_EQ(opened.Select, SpaceAt(Project(), 1).GetUID().ToString());
    EXPECT_TRUE(opened.Expanded.count(Project().Devices().Items(2).GetDeviceUID().ToString()));

    // A link in either direction marks the channel and opens every path to it, and only those.
    Project().Devices().ChannelLinks().AddLink(wall.Channels().Items(3).GetUID(), output);
    const auto linked = BuildLinkableChannelsTree(Project(), output);
    const auto lines = Outline(linked);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "          Wippe 3 *"), lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with(" *"); }), 1);
    const TChannelTreeView view = LinkableChannelsView(Project(), *linked, output);
    // Only the path site, building, floor, space and wall device opens, and with a link present
    // nothing is selected.
    EXPECT_EQ(view.Expanded,
              (std::set<std::string>{Project().Site().GetUID().ToString(),
                                     Project().Site().Buildings().Items(0).GetUID().ToString(),
                                     SpaceAt(Project(), 1).GetFloorUID().ToString(),
                                     SpaceAt(Project(), 1).GetUID().ToString(), wall.GetDeviceUID().ToString()}));
    EXPECT_TRUE(view.Select.empty());
    // Seen from the sender, entry 5 is the controller's first output under Raum 0.0, and it is
    // marked for the same link.
    EXPECT_EQ(Outline(BuildLinkableChannelsTree(Project(), wall.Channels().Items(3).GetUID()))[5],
              "          Ausgang 1 *");
    // A channel GUID that matches nothing gives no tree at all.
    EXPECT_FALSE(BuildLinkableChannelsTree(Project(), TGuid::NewGuid()));
}

TEST_F(ChannelTrees, ADropLinksEveryAllowedDirectionOnceAndRemoveLinkTakesBoth) {
    TDbDevice& first = PlaceDevice(Project(), SpaceAt(Project(), 0), kController, "C1");
    TDbDevice& second = PlaceDevice(Project(), SpaceAt(Project(), 1), kController, "C2");
    TDbDevice& wall = PlaceDevice(Project(), SpaceAt(Project(), 0), kWallStation, "W");
    const TProjectChannelLinks& links = Project().Devices().ChannelLinks();
    // Channel 7 is the MSC channel of each controller.
    const std::string msc1 = Channel(first, 7), msc2 = Channel(second, 7);

    // Controllers exchange MSC messages both ways: one drop gives both links.
    const TCommandOutcome both = fCommands.LinkChannels(msc1, msc2, msc1);
    EXPECT_TRUE(both.Rebuild);
    EXPECT_EQ(both.Select, msc1);
    // The count is two: msc1 to msc2 and msc2 to msc1.
    EXPECT_EQ(links.Count(), 2);
    EXPECT_TRUE(fCommands.ChannelsLinked(msc2, msc1));
    EXPECT_TRUE(fDocument.IsModified());

    struct Refused {
        const char* Name;
        std::string Sender, Receiver;
    };
    // Each refusal must leave the count at two, leave the document unmodified and show no dialog.
    const Refused refused[] = {
        {"made already", msc2, msc1},
        {"no rule allows it", Channel(wall, 1), Channel(second, 7)},
        {"within one device", Channel(wall, 1), Channel(wall, 2)},
        {"the device channel", Channel(wall, 0), Channel(first, 0)},
        {"a channel that is gone", TGuid::NewGuid().ToString(), Channel(first, 1)},
    };
    // Cleared so the loop can show that refusals do not mark the document.
    fDocument.SetModified(false);
    for (const Refused& r : refused) {
        EXPECT_FALSE(fCommands.LinkChannels(r.Sender, r.Receiver, r.Sender).ModelChanged) << r.Name;
        EXPECT_EQ(links.Count(), 2) << r.Name;
    }
    EXPECT_TRUE(fDialogs.Shown.empty()) << "refusals say nothing";
    EXPECT_FALSE(fDocument.IsModified());

    // Dropped the other way round (receiver dragged onto its sender): the same one link.
    EXPECT_TRUE(fCommands.LinkChannels(Channel(first, 2), Channel(wall, 2), Channel(wall, 2)).ModelChanged);
    EXPECT_TRUE(links.HasLink(wall.Channels().Items(2).GetUID(), first.Channels().Items(2).GetUID()));
    EXPECT_EQ(links.Count(), 3);

    // Removing one direction of the MSC pair removes both, so the count drops from 3 to 1 and only
    // the rocker link stays. Select is the first argument.
    const TCommandOutcome removed = fCommands.RemoveLink(msc2, msc1);
    EXPECT_TRUE(removed.Rebuild);
    EXPECT_EQ(removed.Select, msc2);
    EXPECT_FALSE(fCommands.ChannelsLinked(msc1, msc2));
    EXPECT_EQ(links.Count(), 1);
    // A second removal finds nothing and reports no change.
    EXPECT_FALSE(fCommands.RemoveLink(msc1, msc2).ModelChanged);
}

TEST_F(ChannelTrees, ALinkTheReceiversTableCannotHoldIsRefusedWithTheReason) {
    TDbDevice& controller = PlaceDevice(Project(), SpaceAt(Project(), 0), kController, "C1");
    controller.SetLabeling("L1");
    // Four wall stations give 24 rocker channels. With link/6 and 1+link%6, links 0 to 19 use all
    // of W0 to W2 and W3's rockers 1 and 2, so W3 rocker 3 would be the 21st.
    std::vector<TDbDevice*> walls;
    for (int i = 0; i < 4; ++i)
        walls.push_back(&PlaceDevice(Project(), SpaceAt(Project(), 0), kWallStation, "W" + std::to_string(i)));
    // Every rocker channel sends with its own radio ID: 20 links take the table's 20 entries, also before the
    // rockers are identified.
    for (int link = 0; link < 20; ++link)
        ASSERT_TRUE(fCommands
                        .LinkChannels(Channel(*walls[size_t(link / 6)], 1 + link % 6), Channel(controller, 1),
                                      Channel(controller, 1))
                        .ModelChanged)
            << link;
    fDocument.SetModified(false);
    // The 21st link overflows the 20-entry table. The dialog names the receiver by description and
    // labeling in parentheses.
    const int before = Project().Devices().ChannelLinks().Count();
    EXPECT_FALSE(
        fCommands.LinkChannels(Channel(*walls[3], 3), Channel(controller, 1), Channel(controller, 1)).ModelChanged);
    EXPECT_EQ(fDialogs.Shown, (std::vector<std::string>{
                                  "error: Link Table Full / The link table of C1 (L1) holds 20 entries, and this link "
                                  "would need one more. Remove a link to the device before adding this one."}));
    // The refusal shows a dialog, yet the link count is unchanged and the modified flag stays
    // clear.
    EXPECT_EQ(Project().Devices().ChannelLinks().Count(), before);
    EXPECT_FALSE(fDocument.IsModified());
    // Once a link is removed there is room again.
    fCommands.RemoveLink(Channel(*walls[0], 1), Channel(controller, 1));
    EXPECT_TRUE(
        fCommands.LinkChannels(Channel(*walls[3], 3), Channel(controller, 1), Channel(controller, 1)).ModelChanged);
}

TEST_F(ChannelTrees, TheAssignableTreeOffersFreeOutputsSiteWideOrOnlyTheAssignedOne) {
    TDbDevice& local = PlaceDevice(Project(), SpaceAt(Project(), 0), kController, "Local");
    TDbDevice& remote = PlaceDevice(Project(), SpaceAt(Project(), 1), kController, "Remote");
    PlaceDevice(Project(), SpaceAt(Project(), 0), kWallStation, "Wall");
    // a and b are the two control points of Raum 0.0's zone; b takes the local controller's output
    // 2 first.
    const std::string a = Point(0, 0).GetUID().ToString(), b = Point(0, 1).GetUID().ToString();
    ASSERT_TRUE(fCommands.AssignChannel(b, Channel(local, 2)).ModelChanged);

    // Outputs 1..6 of every controller in the site, not the MSC or device channel, not the one taken by "b".
    const auto free = BuildAssignableChannelsTree(Project(), Point(0, 0).GetUID());
    // Both spaces are listed because outputs are offered site-wide; the wall station does not
    // appear.
    EXPECT_EQ(Outline(free), Head(Join({{"      Raum 0.0", "        Local"},
                                        Channels("          ", "Ausgang", {1, 3, 4, 5, 6}),
                                        {"      Raum 0.1", "        Remote"},
                                        Channels("          ", "Ausgang", {1, 2, 3, 4, 5, 6})})));
    // With no assignment yet, the point's own space is selected and its controller opened.
    const TChannelTreeView freeView = AssignableChannelsView(Project(), *free, Point(0, 0).GetUID());
    EXPECT_EQ(freeView.Select, SpaceAt(Project(), 0).GetUID().ToString());
    EXPECT_TRUE(freeView.Expanded.count(local.GetDeviceUID().ToString()));

    // A controller of another space may serve the control point; the tag names the control point's place.
    const TCommandOutcome assigned = fCommands.AssignChannel(a, Channel(remote, 4));
    EXPECT_EQ(assigned.Select, a);
    // The tag joins space, zone and point names with U+22C5.
    EXPECT_EQ(remote.Channels().Items(4).GetTagString(), "Raum 0.0\u22C5Zone 1\u22C5a");
    // Once the point is assigned, the tree holds only its output, marked, and the view selects
    // that channel.
    const auto only = BuildAssignableChannelsTree(Project(), Point(0, 0).GetUID());
    EXPECT_EQ(Outline(only), Head({"      Raum 0.1", "        Remote", "          Ausgang 4 *"}));
    const TChannelTreeView onlyView = AssignableChannelsView(Project(), *only, Point(0, 0).GetUID());
    EXPECT_EQ(onlyView.Select, Channel(remote, 4));
    EXPECT_TRUE(onlyView.Expanded.count(remote.GetDeviceUID().ToString()));

    // Either side taken: refused without a word.
    fDocument.SetModified(false);
    // Refusals here: point a is already assigned, output 2 belongs to b, and channel 7 is the MSC
    // channel, not an output.
    EXPECT_FALSE(fCommands.AssignChannel(a, Channel(local, 1)).ModelChanged);
    EXPECT_FALSE(fCommands.AssignChannel(Point(1, 0).GetUID().ToString(), Channel(local, 2)).ModelChanged);
    EXPECT_FALSE(fCommands.AssignChannel(Point(1, 0).GetUID().ToString(), Channel(local, 7)).ModelChanged);
    EXPECT_FALSE(fDocument.IsModified());
    EXPECT_TRUE(fDialogs.Shown.empty());

    EXPECT_FALSE(fCommands.RemoveAssociation(a, Channel(local, 2)).ModelChanged) << "not this point's channel";
    // Releasing clears the channel's tag and the point's channel reference. After that the tree
    // matches the free tree built earlier.
    const TCommandOutcome released = fCommands.RemoveAssociation(a, Channel(remote, 4));
    EXPECT_EQ(released.Select, a);
    EXPECT_TRUE(remote.Channels().Items(4).GetTagString().empty());
    EXPECT_TRUE(Point(0, 0).GetChannelUID().IsEmpty());
    EXPECT_EQ(Outline(BuildAssignableChannelsTree(Project(), Point(0, 0).GetUID())), Outline(free));
}

TEST_F(ChannelTrees, HalfAssignmentsLeftInAFileCountAsFreeAndAreMendedByTheNextAssignment) {
    TDbDevice& controller = PlaceDevice(Project(), SpaceAt(Project(), 0), kController, "C");
    TLightingConnection& point = Point(0, 0);
    TProjectDeviceChannel& orphan = controller.Channels().Items(3);
    // The point names a channel that is gone; a channel names a control point that is gone.
    point.SetChannelUID(TGuid::NewGuid());
    orphan.SetControlPointUID(TGuid::NewGuid());
    orphan.SetTagString("stale");
    // A channel GUID that resolves to no channel counts as no assignment.
    EXPECT_EQ(AssignedChannelOf(Project(), point.GetUID()), nullptr);
    const auto tree = BuildAssignableChannelsTree(Project(), point.GetUID());
    // The four header lines, plus Raum 0.0 and controller C, plus all six outputs, including
    // channel 3 with its stale control point.
    EXPECT_EQ(Outline(tree).size(), Head({}).size() + 2 + 6) << "all six outputs offered";

    // The assignment overwrites both stale references and the stale tag.
    EXPECT_TRUE(fCommands.AssignChannel(point.GetUID().ToString(), orphan.GetUID().ToString()).ModelChanged);
    EXPECT_EQ(point.GetChannelUID(), orphan.GetUID());
    EXPECT_EQ(orphan.GetControlPointUID(), point.GetUID());
    EXPECT_EQ(orphan.GetTagString(), "Raum 0.0\u22C5Zone 1\u22C5a");
}

} // namespace
} // namespace brevanti

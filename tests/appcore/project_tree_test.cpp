/*
 * Tests the project tree built from a TBrevantiProject and the two lookups that go with it.
 * ProjectItemTypeFor maps a node's depth, tag and parent tag back to an item kind, and
 * WorkTabsForItemType turns that kind into tab visibility. The tree test places devices through
 * the shared fixture, assigns a control point and links two channels, then reads texts, tags,
 * hints and icons off the returned nodes. Tags are UID strings; the two group nodes under a space
 * use the space UID plus " Zones" or " Devices", and that suffix is what ProjectItemTypeFor
 * matches.
 */
#include "appcore/project_tree.h"
#include "appcore_fixture.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

class Tree : public ::testing::Test {
protected:
    // fGuids is declared before fProject, so it is constructed before the body runs BuildSmallSite
    // and is destroyed only after fProject.
    Tree() { BuildSmallSite(fProject); }

    SeededGuids fGuids;
    TBrevantiProject fProject;
};

TEST_F(Tree, NodesCarryTheirTextsTagsAndIconsInModelOrder) {
    TPhysicalSpace& space = SpaceAt(fProject, 0);
    // b needs at least four channels, because the checks below read its channels 1 to 3.
    TDbDevice& b = PlaceDevice(fProject, space, 0, "beta");
    TDbDevice& a = PlaceDevice(fProject, space, 1, "Alpha");
    a.SetLabeling("L-7");
    TDbDevice& c = PlaceDevice(fProject, space, 1, "Épsilon");
    const TLightingConnection& point = space.LightingZones().Items(0).LightingConnections().Items(0);
    // Assigning b's second channel to the zone's first control point gives that point the assigned
    // icon. It also makes that channel show the point's path as its text.
    ASSERT_TRUE(fProject.AssignChannelToControlPoint(b.Channels().Items(1).GetUID(), point.GetUID()));
    // This link gives b's third channel the linked icon, while b's fourth channel has no link and
    // stays unlinked.
    fProject.Devices().ChannelLinks().AddLink(a.Channels().Items(2).GetUID(), b.Channels().Items(2).GetUID());

    // With a path, the root text is the site name, two spaces and the bare file name in
    // parentheses; with an empty path the suffix is left off.
    const TProjectTreeNode root = BuildProjectTree(fProject, "/home/u/projects/Nord.bpf");
    EXPECT_EQ(root.Text, "Campus Nord — Bâtiments  (Nord.bpf)");
    EXPECT_EQ(BuildProjectTree(fProject, "").Text, "Campus Nord — Bâtiments");
    EXPECT_EQ(root.Tag, fProject.Site().GetUID().ToString());
    // Three levels below the root: building, floor, then the first space.
    const TProjectTreeNode& spaceNode = root.Children.at(0).Children.at(0).Children.at(0);
    EXPECT_EQ(spaceNode.Text, "Raum 0.0");
    ASSERT_EQ(spaceNode.Children.size(), 2u);
    EXPECT_EQ(spaceNode.Children[0].Text, "Zones and Control Points");
    EXPECT_EQ(spaceNode.Children[0].Tag, space.GetUID().ToString() + " Zones");
    EXPECT_EQ(spaceNode.Children[1].Text, "Devices");
    EXPECT_EQ(spaceNode.Children[1].Tag, space.GetUID().ToString() + " Devices");
    // The Zones group's first child is the zone, and its children are its control points in model
    // order, so points[0] is the one assigned above.
    const auto& points = spaceNode.Children[0].Children.at(0).Children;
    EXPECT_EQ(points.at(0).Icon, TTreeIcon::tiControlPointAssigned);
    EXPECT_EQ(points.at(1).Icon, TTreeIcon::tiControlPointFree);

    // Devices sorted by text ignoring case and accents' byte values; the first channel is not shown.
    const auto& devices = spaceNode.Children[1].Children;
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].Text, "Alpha (L-7)");
    EXPECT_EQ(devices[1].Text, "beta");
    EXPECT_EQ(devices[2].Text, "Épsilon");
    EXPECT_EQ(devices[2].Tag, c.GetDeviceUID().ToString());
    const auto& channels = devices[1].Children;
    // There is one node fewer than b has channels because the first channel is skipped, so
    // channels[i] is b's channel i + 1.
    ASSERT_EQ(channels.size(), static_cast<size_t>(b.Channels().Count() - 1));
    EXPECT_EQ(channels[0].Tag, b.Channels().Items(1).GetUID().ToString());
    EXPECT_EQ(channels[0].Text, "Raum 0.0\u22C5Zone 1\u22C5a"); // the tag string, with the name as hint
    EXPECT_EQ(channels[0].Hint, b.Channels().Items(1).Channel().GetDeviceChannelName());
    // An unassigned channel shows its own name and has no hint.
    EXPECT_EQ(channels[1].Text, b.Channels().Items(2).Channel().GetDeviceChannelName());
    EXPECT_TRUE(channels[1].Hint.empty());
    EXPECT_EQ(channels[1].Icon, TTreeIcon::tiChannelLinked);
    EXPECT_EQ(channels[2].Icon, TTreeIcon::tiChannelUnlinked);
}

TEST_F(Tree, TheKindOfANodeComesFromItsDepthAndTheModelAndIsNoneWhenTheItemIsGone) {
    TPhysicalSpace& space = SpaceAt(fProject, 0);
    TDbDevice& withSettings = PlaceDevice(fProject, space, 0, "controller");
    TDbDevice& other = PlaceDevice(fProject, space, 1, "switch");
    ASSERT_TRUE(withSettings.HasSettings());
    const std::string spaceTag = space.GetUID().ToString();
    const std::string zones = spaceTag + " Zones", devices = spaceTag + " Devices";
    const TLightingZone& zone = space.LightingZones().Items(0);
    const std::string pointTag = zone.LightingConnections().Items(0).GetUID().ToString();
    const std::string gone = TGuid::NewGuid().ToString();
    struct Case {
        int Depth;
        std::string Tag, Parent;
        TProjectItemType Kind;
    };
    // Depth counts from the root at 1: site, building, floor, space, group, then zone or device at
    // 6, and channel or control point at 7. At depth 6 the parent tag's Zones or Devices suffix
    // decides the kind, matched without regard to case. A UID not in the model, or depth 8, gives
    // pitNone. The kind expected for "other" comes from its own HasSettings, so that case holds
    // whichever type it was placed with.
    const std::vector<Case> cases = {
        {1, fProject.Site().GetUID().ToString(), "", TProjectItemType::pitSite},
        {2, fProject.Site().Buildings().Items(0).GetUID().ToString(), "", TProjectItemType::pitBuilding},
        {3, space.GetFloorUID().ToString(), "", TProjectItemType::pitFloor},
        {4, spaceTag, "", TProjectItemType::pitSpace},
        {5, zones, spaceTag, TProjectItemType::pitNone},
        {5, devices, spaceTag, TProjectItemType::pitNone},
        {6, zone.GetUID().ToString(), zones, TProjectItemType::pitZone},
        {6, zone.GetUID().ToString(), spaceTag + " zones", TProjectItemType::pitZone}, // suffix without case
        {6, withSettings.GetDeviceUID().ToString(), devices, TProjectItemType::pitDeviceWithSettings},
        {6, other.GetDeviceUID().ToString(), devices,
         other.HasSettings() ? TProjectItemType::pitDeviceWithSettings : TProjectItemType::pitDeviceNoSettings},
        {6, gone, devices, TProjectItemType::pitNone}, // a device that is gone: nothing to act on
        {7, withSettings.Channels().Items(3).GetUID().ToString(), "", TProjectItemType::pitChannel},
        {7, pointTag, zone.GetUID().ToString(), TProjectItemType::pitControlPoint},
        {7, gone, "", TProjectItemType::pitNone},
        {2, gone, "", TProjectItemType::pitNone},
        {8, pointTag, "", TProjectItemType::pitNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Depth) + " " + c.Tag);
        EXPECT_EQ(ProjectItemTypeFor(fProject, c.Depth, c.Tag, c.Parent), c.Kind);
    }
}

TEST(WorkTabs, EachKindShowsItsTabsAndNoneLeavesThemAlone) {
    using K = TProjectItemType;
    struct Case {
        K Kind;
        bool Info, Links, Settings, Points;
    };
    // Every real kind gets the last two flags. Only device kinds show info, only
    // pitDeviceWithSettings shows settings, only channels show links and only control points show
    // points.
    const Case cases[] = {
        {K::pitSite, false, false, false, false},
        {K::pitBuilding, false, false, false, false},
        {K::pitFloor, false, false, false, false},
        {K::pitSpace, false, false, false, false},
        {K::pitZone, false, false, false, false},
        {K::pitControlPoint, false, false, false, true},
        {K::pitDeviceWithSettings, true, false, true, false},
        {K::pitDeviceNoSettings, true, false, false, false},
        {K::pitChannel, false, true, false, false},
    };
    for (const auto& c : cases) {
        const auto tabs = WorkTabsForItemType(c.Kind);
        ASSERT_TRUE(tabs.has_value());
        EXPECT_EQ(*tabs, (TWorkTabVisibility{c.Info, c.Links, c.Settings, c.Points, true, true}))
            << static_cast<int>(c.Kind);
    }
    // pitNone yields no value at all rather than all-false flags, so the tabs already shown are
    // kept.
    EXPECT_FALSE(WorkTabsForItemType(K::pitNone).has_value());
    // Without a selection no tab that shows one object stays.
    EXPECT_EQ(WorkTabsWithoutSelection(), (TWorkTabVisibility{false, false, false, false, true, true}));
}

} // namespace
} // namespace brevanti

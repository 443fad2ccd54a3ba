/*
 * Tests the tree of duplication targets built for a source device and the copying of its settings
 * onto chosen targets. The fixture places the source, "beta" and "Alpha" with the same third
 * argument in space 0, and "Station" with another in space 1. The expectations treat the first
 * three as one type and the station as another. BuildDuplicationTree gives no tree for an unknown
 * source, and DuplicateSettings returns the targets it could not serve.
 */
#include "appcore/settings_duplication.h"
#include "appcore_fixture.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

class Duplication : public ::testing::Test {
protected:
    Duplication() {
        BuildSmallSite(fProject);
        // Space 0: the source and two controllers; space 1: only wall stations.
        fSource = &PlaceDevice(fProject, SpaceAt(fProject, 0), 0, "Source");
        fSource->SetLabeling("L1");
        fB = &PlaceDevice(fProject, SpaceAt(fProject, 0), 0, "beta");
        fA = &PlaceDevice(fProject, SpaceAt(fProject, 0), 0, "Alpha");
        fA->SetLabeling("north");
        fStation = &PlaceDevice(fProject, SpaceAt(fProject, 1), 1, "Station");
    }

    SeededGuids fGuids;
    TBrevantiProject fProject;
    TDbDevice* fSource;
    TDbDevice* fA;
    TDbDevice* fB;
    TDbDevice* fStation;
};

TEST_F(Duplication, TheTreeListsOnlyOtherDevicesOfTheSourcesTypeUnderTheirPlace) {
    // Only spaces holding another device of the source's type appear, and the source itself is
    // left out. Site and building nodes start expanded and floors collapsed; devices sort by text,
    // with labeling in parentheses.
    const auto tree = BuildDuplicationTree(fProject, fSource->GetDeviceUID());
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->Expanded);
    ASSERT_EQ(tree->Children.size(), 1u);
    const TDuplicationNode& building = tree->Children[0];
    EXPECT_TRUE(building.Expanded);
    ASSERT_EQ(building.Children.size(), 1u);
    const TDuplicationNode& floor = building.Children[0];
    EXPECT_FALSE(floor.Expanded);
    // The space of wall stations only is left out.
    ASSERT_EQ(floor.Children.size(), 1u);
    const TDuplicationNode& space = floor.Children[0];
    EXPECT_EQ(space.Text, SpaceAt(fProject, 0).GetSpaceName());
    ASSERT_EQ(space.Children.size(), 2u);
    EXPECT_EQ(space.Children[0].Text, "Alpha (north)");
    EXPECT_EQ(space.Children[0].Tag, fA->GetDeviceUID().ToString());
    EXPECT_EQ(space.Children[1].Text, "beta");

    EXPECT_EQ(DuplicationSourceText(*fSource), "Source Device:  Source (L1)");
    const TSite& site = fProject.Site();
    EXPECT_EQ(DuplicationLocationText(fProject, *fSource),
              "Location:  " + site.Buildings().Items(0).GetBuildingName() + ", " +
                  site.Buildings().Items(0).Floors().Items(0).GetFloorName() + ", " +
                  SpaceAt(fProject, 0).GetSpaceName());

    // A station as the source: its own space holds nothing else of its type, so nothing is listed.
    const auto alone = BuildDuplicationTree(fProject, fStation->GetDeviceUID());
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->Children.empty());
    // An unknown UID gives no tree at all, unlike the station's tree with no children.
    EXPECT_FALSE(BuildDuplicationTree(fProject, TGuid::NewGuid()));
}

TEST_F(Duplication, SettingsReachEveryTargetThatCanTakeThemAndNoOther) {
    auto value = [](TDbDevice* device) { return device->Channels().Items(0).Settings().Items(0).GetValue(); };
    fSource->Channels().Items(0).Settings().Items(0).SetValue(77);
    const double before = value(fB);
    ASSERT_NE(before, 77);
    const TGuid gone = TGuid::NewGuid();
    // The source in its own target list is not reported, and fB, which is not listed, keeps its
    // value.
    const std::vector<TGuid> failed =
        DuplicateSettings(fProject.Devices(), fSource->GetDeviceUID(),
                          {fStation->GetDeviceUID(), gone, fA->GetDeviceUID(), fSource->GetDeviceUID()});
    // Another type and a device that is gone are reported, and the walk goes on past them.
    EXPECT_EQ(failed, (std::vector<TGuid>{fStation->GetDeviceUID(), gone}));
    EXPECT_EQ(value(fA), 77);
    EXPECT_EQ(value(fB), before);
    // With an unknown source, every target is reported.
    EXPECT_EQ(DuplicateSettings(fProject.Devices(), gone, {fB->GetDeviceUID()}),
              (std::vector<TGuid>{fB->GetDeviceUID()}));
}

} // namespace
} // namespace brevanti

/*
 * Checks the site tree of buildings, floors, physical spaces, lighting zones and lighting
 * connections. The tests cover case-insensitive sibling names when adding, finding, renaming and
 * sorting, default children, cloning with new names and identities, filling empty levels, and JSON
 * reading that drops or stops at bad elements. Every level links to its parent through a parent
 * UID, and the site resolves connections to zones by UID; the clone and default-children tests
 * check both sides of that link.
 */
#include "model/site.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

// Adding a name equal to a sibling's, ignoring case, returns nullptr and adds nothing; the
// conflicting names below match the default children "Floor 1", "Room 1", "Zone 1" and "a".
TEST(Site, NamesAreUniqueAmongSiblingsWhateverTheirCase) {
    TSite site;
    TBuilding* building = site.AddBuildingAndDefaultChildren("Main Building");
    ASSERT_NE(building, nullptr);
    TFloor& floor = building->Floors().Items(0);
    TPhysicalSpace& space = floor.PhysicalSpaces().Items(0);
    TLightingZone& zone = space.LightingZones().Items(0);
    EXPECT_EQ(site.AddBuilding("main building"), nullptr);
    EXPECT_EQ(building->AddFloor("FLOOR 1"), nullptr);
    EXPECT_EQ(floor.AddPhysicalSpace("room 1"), nullptr);
    EXPECT_EQ(space.AddLightingZone("ZONE 1"), nullptr);
    EXPECT_EQ(zone.AddLightingConnection("A"), nullptr);
    EXPECT_EQ(site.Buildings().Count(), 1);
    // Beyond ASCII too: the same letters in another case are the same name, other letters are not.
    ASSERT_NE(site.AddBuilding("Gebäude Süd"), nullptr);
    EXPECT_EQ(site.AddBuilding("GEBÄUDE SÜD"), nullptr);
    // a and ä are different letters, so "Gebaude Sud" is a new name.
    EXPECT_NE(site.AddBuilding("Gebaude Sud"), nullptr);
    TBuilding* found = nullptr;
    EXPECT_TRUE(site.FindBuilding("gebäude süd", found));
    EXPECT_EQ(found->GetBuildingName(), "Gebäude Süd");
}

// Cases run in order and each sees the earlier renames: "Floor 1" becomes "FLOOR 1"; "Étage" is
// found as "étage" and becomes "ÉTAGE", which then blocks "étage"; "Floor 2" finally becomes
// "Etage".
TEST(Site, RenamesCheckConflictsWithTheSameComparison) {
    TSite site;
    TBuilding& building = *site.AddBuilding("Haus");
    building.AddFloor("Floor 1");
    building.AddFloor("Floor 2");
    building.AddFloor("Étage");
    struct Case {
        const char* from;
        const char* to;
        bool ok;
    };
    const Case cases[] = {
        {"Floor 1", "FLOOR 1", true}, // another case of its own name
        {"FLOOR 1", "Floor 2", false}, {"FLOOR 1", "floor 2", false}, {"Nowhere", "Floor 9", false},
        {"étage", "ÉTAGE", true},      {"Floor 2", "étage", false}, // taken under the case-insensitive comparison, not
                                                                    // only in ASCII
        {"Floor 2", "Etage", true},                                 // an accent makes a different name
    };
    for (const Case& c : cases)
        EXPECT_EQ(building.RenameFloor(c.from, c.to), c.ok) << c.from << " -> " << c.to;
    // Renaming keeps the floors in insertion order; nothing is re-sorted.
    std::vector<std::string> names;
    for (const auto& floor : building.Floors())
        names.push_back(floor->GetFloorName());
    EXPECT_EQ(names, (std::vector<std::string>{"FLOOR 1", "Etage", "ÉTAGE"}));
}

// A building added with default children gets exactly one child at each level down to a
// connection, and each child holds its parent's UID.
TEST(Site, DefaultChildrenCarryTheirParents) {
    TSite site;
    TBuilding* building = site.AddBuildingAndDefaultChildren("B");
    ASSERT_EQ(building->Floors().Count(), 1);
    TFloor& floor = building->Floors().Items(0);
    ASSERT_EQ(floor.PhysicalSpaces().Count(), 1);
    TPhysicalSpace& space = floor.PhysicalSpaces().Items(0);
    ASSERT_EQ(space.LightingZones().Count(), 1);
    TLightingZone& zone = space.LightingZones().Items(0);
    ASSERT_EQ(zone.LightingConnections().Count(), 1);
    TLightingConnection& point = zone.LightingConnections().Items(0);
    EXPECT_EQ(
        std::make_tuple(floor.GetFloorName(), space.GetSpaceName(), zone.GetZoneName(), point.GetConnectionName()),
        std::make_tuple("Floor 1", "Room 1", "Zone 1", "a"));
    EXPECT_EQ(building->GetSiteUID(), site.GetUID());
    EXPECT_EQ(floor.GetBuildingUID(), building->GetUID());
    EXPECT_EQ(space.GetFloorUID(), floor.GetUID());
    EXPECT_EQ(zone.GetPhysicalSpaceUID(), space.GetUID());
    EXPECT_EQ(point.GetLightingZoneUID(), zone.GetUID());
    EXPECT_EQ(site.LightingZoneForConnection(point.GetUID()), &zone);
    // An unknown UID finds no zone.
    EXPECT_EQ(site.LightingZoneForConnection(TGuid::NewGuid()), nullptr);
    EXPECT_EQ(site.LightingConnectionByUID(point.GetUID()), &point);
    TPhysicalSpace* out = nullptr;
    // Each level of the path is matched ignoring case, so "b", "floor 1" and "ROOM 1" find the
    // default space.
    EXPECT_FALSE(site.FindSpace("B", "Floor 1", "Room 2", out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(site.FindSpace("b", "floor 1", "ROOM 1", out));
    EXPECT_EQ(out, &space);
}

// Cloning a space adds it to the same floor under a free name made by appending "(n)"; a clone of
// a clone appends again. Every space and zone in a clone gets a new UID linked to its new parent,
// the site finds each copied connection's zone, and copied connections have no channel UID.
TEST(Site, PastedSpacesGetFreeNamesAndFreshIdentities) {
    TSite site;
    TFloor& floor = site.AddBuildingAndDefaultChildren("B")->Floors().Items(0);
    TPhysicalSpace& room = floor.PhysicalSpaces().Items(0);
    room.AddLightingZoneAndDefaultChildren("Zone 2");
    // The original's first connection is bound to a channel, so the clones show that the binding
    // is dropped.
    room.LightingZones().Items(0).LightingConnections().Items(0).SetChannelUID(TGuid::NewGuid());
    TPhysicalSpace* first = floor.AddCloneOfPhysicalSpace(room);
    TPhysicalSpace* second = floor.AddCloneOfPhysicalSpace(room);
    TPhysicalSpace* ofClone = floor.AddCloneOfPhysicalSpace(*first);
    ASSERT_TRUE(first && second && ofClone);
    EXPECT_EQ(first->GetSpaceName(), "Room 1(1)");
    EXPECT_EQ(second->GetSpaceName(), "Room 1(2)");
    EXPECT_EQ(ofClone->GetSpaceName(), "Room 1(1)(1)");
    for (const TPhysicalSpace* clone : {first, second, ofClone}) {
        EXPECT_NE(clone->GetUID(), room.GetUID());
        EXPECT_EQ(clone->GetFloorUID(), floor.GetUID());
        ASSERT_EQ(clone->LightingZones().Count(), 2);
        for (int z = 0; z < 2; ++z) {
            const TLightingZone& zone = clone->LightingZones().Items(z);
            EXPECT_EQ(zone.GetZoneName(), room.LightingZones().Items(z).GetZoneName());
            EXPECT_NE(zone.GetUID(), room.LightingZones().Items(z).GetUID());
            EXPECT_EQ(zone.GetPhysicalSpaceUID(), clone->GetUID());
            for (const auto& point : zone.LightingConnections()) {
                EXPECT_EQ(site.LightingZoneForConnection(point->GetUID()), &zone);
                EXPECT_TRUE(point->GetChannelUID().IsEmpty());
            }
        }
    }
}

// Normalize gives a space without zones a "Zone 1" holding connection "a", gives an empty zone one
// connection linked to it, and leaves a zone that already has one unchanged.
TEST(Site, NormalizeFillsEmptySpacesAndZones) {
    TSite site;
    TFloor& floor = *site.AddBuilding("B")->AddFloor("F");
    TPhysicalSpace& bare = *floor.AddPhysicalSpace("Bare");
    TPhysicalSpace& zoned = *floor.AddPhysicalSpace("Zoned");
    TLightingZone& empty = *zoned.AddLightingZone("Empty");
    TLightingZone& full = *zoned.AddLightingZone("Full");
    full.AddLightingConnection("x");
    site.Normalize();
    ASSERT_EQ(bare.LightingZones().Count(), 1);
    EXPECT_EQ(bare.LightingZones().Items(0).GetZoneName(), "Zone 1");
    EXPECT_EQ(bare.LightingZones().Items(0).GetPhysicalSpaceUID(), bare.GetUID());
    EXPECT_EQ(bare.LightingZones().Items(0).LightingConnections().Items(0).GetConnectionName(), "a");
    EXPECT_EQ(empty.LightingConnections().Items(0).GetLightingZoneUID(), empty.GetUID());
    ASSERT_EQ(full.LightingConnections().Count(), 1);
    EXPECT_EQ(full.LightingConnections().Items(0).GetConnectionName(), "x");
}

// Each of the four buildings gets one chain down to a connection named like the building.
TEST(Site, SortsEveryLevelByNameIgnoringCase) {
    TSite site;
    for (const char* name : {"b", "Ä", "a", "C"})
        site.AddBuilding(name)->AddFloor(name)->AddPhysicalSpace(name)->AddLightingZone("z")->AddLightingConnection(
            name);
    // Before sorting, Items(0) is the first building added, "b"; the test relies on this reference
    // still naming the same zone after SortByName reorders the lists.
    TLightingZone& zone =
        *site.Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0).LightingZones().ByName("z");
    for (const char* name : {"q", "P", "o"})
        zone.AddLightingConnection(name);
    site.SortByName();
    std::string order;
    for (const auto& building : site.Buildings())
        order += building->GetBuildingName() + ",";
    // Ä sorts between a and b, and case does not count.
    EXPECT_EQ(order, "a,Ä,b,C,");
    std::string points;
    for (const auto& point : zone.LightingConnections())
        points += point->GetConnectionName() + ",";
    // The zone's own connections "b", "q", "P" and "o" are sorted ignoring case too.
    EXPECT_EQ(points, "b,o,P,q,");
}

TEST(Site, JsonRoundTripAndPartialReads) {
    TSite site;
    site.SetSiteName("Campus Nord — Bâtiments");
    site.SetTag(3);
    TBuilding& building = *site.AddBuildingAndDefaultChildren("Gebäude");
    building.AddFloorAndDefaultChildren("Floor 2");
    building.AddFloorAndDefaultChildren("Floor 3");
    TLightingZone& zone = building.Floors().Items(0).PhysicalSpaces().Items(0).LightingZones().Items(0);
    zone.SetDaylightType(TDaylightZoneType::dzSecondary);
    zone.LightingConnections().Items(0).SetChannelUID(TGuid::NewGuid());
    // Reading the written JSON and writing it again must give the same text.
    const json written = site.ToJSON();
    TSite read;
    ASSERT_TRUE(read.FromJSON(written));
    EXPECT_EQ(read.ToJSON().dump(), written.dump());

    // A floor without a name is left out; the rest of the building is read and the result is false. The
    // site, in turn, drops the building that failed.
    json broken = written["Buildings"][0];
    broken["Floors"][1].erase("FloorName");
    // Of the three floors the second is dropped, so two remain and the second one read is "Floor
    // 3".
    TBuilding readBuilding;
    EXPECT_FALSE(readBuilding.FromJSON(broken));
    ASSERT_EQ(readBuilding.Floors().Count(), 2);
    EXPECT_EQ(readBuilding.Floors().Items(1).GetFloorName(), "Floor 3");
    json brokenSite = written;
    brokenSite["Buildings"][0] = broken;
    // The same TSite is read again: its earlier buildings are gone, while the site name read
    // before the failure stays.
    EXPECT_FALSE(read.FromJSON(brokenSite));
    EXPECT_EQ(read.Buildings().Count(), 0);
    EXPECT_EQ(read.GetSiteName(), site.GetSiteName());

    // An element that is not an object ends the reading of its parent there.
    json stopped = written["Buildings"][0];
    // Floor 0 is read, the number at index 1 ends the loop, and floor 2 is never reached;
    // readBuilding's earlier floors are replaced, not added to.
    stopped["Floors"][1] = 7;
    EXPECT_FALSE(readBuilding.FromJSON(stopped));
    EXPECT_EQ(readBuilding.Floors().Count(), 1);

    // Each bad value must fail the whole site read: DaylightType 4, a Tag of 2^31 past the 32-bit
    // range, a fractional Tag, a malformed UID, and Floors as an object instead of an array.
    for (const auto& [path, value] : std::vector<std::pair<json::json_pointer, json>>{
             {json::json_pointer("/Buildings/0/Floors/0/PhysicalSpaces/0/LightingZones/0/DaylightType"), 4},
             {json::json_pointer("/Buildings/0/Tag"), 2147483648.0},
             {json::json_pointer("/Buildings/0/Tag"), 1.5},
             {json::json_pointer("/Buildings/0/UID"), "{1234}"},
             {json::json_pointer("/Buildings/0/Floors"), json::object()}}) {
        json bad = written;
        bad[path] = value;
        EXPECT_FALSE(read.FromJSON(bad)) << path.to_string();
    }
}

} // namespace
} // namespace brevanti

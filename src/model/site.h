/*
 * Declares the site tree as six item classes, each holding its children in a TSiteItemList
 * subclass, down to lighting connections that hold only leaf values. Every level has the same
 * shape: Clear, Assign, JSON in and out, a name, a tag that starts at -1 and its own UID. Each
 * level below the site also carries its parent's UID, reached through a shared SetParentUID. That
 * common shape lets TSiteItemList look up, deep-copy and write items of any level with one
 * template. Copy construction and copy assignment are deleted on every level, so copies go through
 * Assign. TCommissioningSalesOrder sits beside the tree and refers to a site only by UID.
 */
#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brevanti {

// The physical description of the place being commissioned: site > buildings > floors > physical spaces >
// lighting zones > lighting connections ("control points"). Every item carries its UID and its parent's UID;
// devices and channels are referred to by UID only. Names are unique among siblings under CompareNames.

// An ordered, owning list of site items with the look-ups every level shares.
template <typename T> class TSiteItemList : public TOwningList<T> {
public:
    // Scans in list order and returns the first position whose UID matches, or -1 when none does,
    // so a repeated UID only ever finds its first holder.
    int IndexOfUID(const TGuid& uid) const {
        for (int i = 0; i < this->Count(); ++i)
            if (this->Items(i).GetUID() == uid)
                return i;
        return -1;
    }
    // Returns null instead of failing when the UID is absent; otherwise a pointer to the item held
    // at that position.
    T* ByUID(const TGuid& uid) const {
        const int index = IndexOfUID(uid);
        return index < 0 ? nullptr : &this->Items(index);
    }
    // Under CompareNames, like every other name rule.
    int IndexOfName(std::string_view name) const;
    // Follows the same pattern as ByUID over IndexOfName, so a null result means no sibling has an
    // equal name under CompareNames.
    T* ByName(std::string_view name) const {
        const int index = IndexOfName(name);
        return index < 0 ? nullptr : &this->Items(index);
    }
    // Does nothing when the UID is absent, and removes only the first item that carries it.
    void DeleteUID(const TGuid& uid) {
        const int index = IndexOfUID(uid);
        if (index >= 0)
            this->Delete(index);
    }
    // Appends a new item with that name unless a sibling's name is equal; the new item or none.
    T* AddNamed(const std::string& name, const TGuid& parentUID);
    // Fails when the old name is absent or the new name belongs to another sibling.
    bool Rename(std::string_view oldName, std::string_view newName);
    // Ascending by name.
    void SortByName();
    // Replaces the contents with deep copies in source order. Each copy is default-constructed and
    // filled through Assign, because the item classes delete their copy constructors; the old
    // items are dropped first.
    void AssignFrom(const TSiteItemList& source) {
        this->Clear();
        for (const auto& item : source) {
            auto copy = std::make_unique<T>();
            copy->Assign(*item);
            this->Add(std::move(copy));
        }
    }
    // Emits one object element per item in list order and lets each item write its own members;
    // Out only needs an ElementObject that takes a callback receiving the element writer.
    template <typename Out> void WriteElements(Out& out) const {
        for (const auto& item : *this)
            out.ElementObject([&](auto& element) { item->WriteMembers(element); });
    }
    // Appends every element that reads; one that fails is dropped and makes the result false; an element that is
    // not an object ends the reading there.
    bool FromJSON(const json& source);
};

// A control point: the leaf of the tree, holding its zone's UID as parent and at most one project
// channel UID.
class TLightingConnection {
public:
    TLightingConnection();
    TLightingConnection(const TLightingConnection&) = delete;
    TLightingConnection& operator=(const TLightingConnection&) = delete;

    void Clear();
    void Assign(const TLightingConnection& source);
    // Only this level offers a heap copy; the other levels copy through Assign into an object the
    // caller already has.
    std::unique_ptr<TLightingConnection> CreateCopy() const;
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    const std::string& GetConnectionName() const { return fConnectionName; }
    void SetConnectionName(const std::string& value) { fConnectionName = value; }
    // GetName and SetName use the same field as the connection-name accessors, so this level has
    // the same naming interface as every other level.
    const std::string& GetName() const { return fConnectionName; }
    void SetName(const std::string& value) { fConnectionName = value; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetLightingZoneUID() const { return fLightingZoneUID; }
    void SetLightingZoneUID(const TGuid& value) { fLightingZoneUID = value; }
    // Writes the same field as SetLightingZoneUID, under the parent-setter name that every level
    // below the site shares.
    void SetParentUID(const TGuid& value) { fLightingZoneUID = value; }
    // The project channel assigned to this control point; empty when none.
    const TGuid& GetChannelUID() const { return fChannelUID; }
    void SetChannelUID(const TGuid& value) { fChannelUID = value; }

private:
    std::string fConnectionName;
    // Starts at -1, as on every level, until a caller sets it.
    int32_t fTag = -1;
    TGuid fUID;
    TGuid fLightingZoneUID;
    TGuid fChannelUID;
};

// The control points of one zone, adding delete and look-up wrappers by position and by UID.
class TLightingConnections : public TSiteItemList<TLightingConnection> {
public:
    // Passes the index straight to Delete; no range check happens in this wrapper.
    void DeleteLightingConnection(int index) { Delete(index); }
    // Does nothing when the UID is absent, as with DeleteUID.
    void DeleteLightingConnection(const TGuid& uid) { DeleteUID(uid); }
    int IndexOfLightingConnection(const TGuid& uid) const { return IndexOfUID(uid); }
    int UnAssociatedToChannelCount() const;
};

// Stored in one byte; dzNon is the value every new zone starts with.
enum class TDaylightZoneType : uint8_t { dzNon = 0, dzPrimary = 1, dzSecondary = 2, dzTertiary = 3 };
// Equals the value of dzTertiary, the largest enumerator.
inline constexpr int kDaylightZoneTypeMax = 3;

// One lighting zone in a physical space, owning its control points and carrying a daylight role.
class TLightingZone {
public:
    TLightingZone();
    TLightingZone(const TLightingZone&) = delete;
    TLightingZone& operator=(const TLightingZone&) = delete;

    void Clear();
    void Assign(const TLightingZone& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    TLightingConnection* AddLightingConnection(const std::string& name);
    // Overloads by UID and by name; both return -1 when no control point matches.
    int IndexOfLightingConnection(const TGuid& uid) const { return fLightingConnections.IndexOfUID(uid); }
    int IndexOfLightingConnection(std::string_view name) const { return fLightingConnections.IndexOfName(name); }
    // Fails under the same rules as TSiteItemList::Rename, limited to this zone's control points.
    bool RenameLightingConnection(std::string_view oldName, std::string_view newName) {
        return fLightingConnections.Rename(oldName, newName);
    }

    const std::string& GetZoneName() const { return fZoneName; }
    void SetZoneName(const std::string& value) { fZoneName = value; }
    const std::string& GetName() const { return fZoneName; }
    void SetName(const std::string& value) { fZoneName = value; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    // Returns the owned list itself, so callers can add or delete control points without going
    // through the zone's wrappers.
    TLightingConnections& LightingConnections() { return fLightingConnections; }
    const TLightingConnections& LightingConnections() const { return fLightingConnections; }
    TDaylightZoneType GetDaylightType() const { return fDaylightType; }
    void SetDaylightType(TDaylightZoneType value) { fDaylightType = value; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetPhysicalSpaceUID() const { return fPhysicalSpaceUID; }
    void SetPhysicalSpaceUID(const TGuid& value) { fPhysicalSpaceUID = value; }
    void SetParentUID(const TGuid& value) { fPhysicalSpaceUID = value; }

private:
    std::string fZoneName;
    int32_t fTag = -1;
    TLightingConnections fLightingConnections;
    // Every new zone starts outside any daylight role until SetDaylightType changes it.
    TDaylightZoneType fDaylightType = TDaylightZoneType::dzNon;
    TGuid fUID;
    TGuid fPhysicalSpaceUID;
};

class TLightingZones : public TSiteItemList<TLightingZone> {
public:
    void DeleteLightingZone(int index) { Delete(index); }
    void DeleteLightingZone(const TGuid& uid) { DeleteUID(uid); }
    int IndexOfLightingZone(const TGuid& uid) const { return IndexOfUID(uid); }
};

// A space on a floor, owning its lighting zones and answering control-point questions for all of
// them.
class TPhysicalSpace {
public:
    TPhysicalSpace();
    TPhysicalSpace(const TPhysicalSpace&) = delete;
    TPhysicalSpace& operator=(const TPhysicalSpace&) = delete;

    void Clear();
    void Assign(const TPhysicalSpace& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    TLightingZone* AddLightingZone(const std::string& name);
    // The zone with one control point "a".
    TLightingZone* AddLightingZoneAndDefaultChildren(const std::string& name);
    void DeleteLightingZone(const TGuid& uid) { fLightingZones.DeleteUID(uid); }
    // Searches only this space's own zones, under CompareNames.
    int IndexOfLightingZone(std::string_view name) const { return fLightingZones.IndexOfName(name); }
    bool RenameLightingZone(std::string_view oldName, std::string_view newName) {
        return fLightingZones.Rename(oldName, newName);
    }
    // Both look-ups search only this space's zones and return null when nothing matches.
    TLightingZone* LightingZoneByUID(const TGuid& uid) const { return fLightingZones.ByUID(uid); }
    TLightingZone* LightingZoneByName(std::string_view name) const { return fLightingZones.ByName(name); }
    TLightingConnection* LightingConnectionByUID(const TGuid& uid) const;
    // True exactly when LightingConnectionByUID finds the point, so it costs the same search.
    bool ContainsLightingConnection(const TGuid& uid) const { return LightingConnectionByUID(uid) != nullptr; }
    int LightingConnectionCount() const;
    int PrimaryDaylightZoneCount() const;
    int SecondaryDaylightZoneCount() const;

    const std::string& GetSpaceName() const { return fSpaceName; }
    void SetSpaceName(const std::string& value) { fSpaceName = value; }
    const std::string& GetName() const { return fSpaceName; }
    void SetName(const std::string& value) { fSpaceName = value; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    // Returns the owned list itself, so zones can be added or removed without this class's
    // helpers.
    TLightingZones& LightingZones() { return fLightingZones; }
    const TLightingZones& LightingZones() const { return fLightingZones; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetFloorUID() const { return fFloorUID; }
    void SetFloorUID(const TGuid& value) { fFloorUID = value; }
    // Writes the same field as SetFloorUID.
    void SetParentUID(const TGuid& value) { fFloorUID = value; }

private:
    std::string fSpaceName;
    int32_t fTag = -1;
    TLightingZones fLightingZones;
    TGuid fUID;
    TGuid fFloorUID;
};

// Spaces, floors and buildings use the generic list as it stands, with no extra members.
class TPhysicalSpaces : public TSiteItemList<TPhysicalSpace> {};

// A floor in a building, owning its physical spaces.
class TFloor {
public:
    TFloor();
    TFloor(const TFloor&) = delete;
    TFloor& operator=(const TFloor&) = delete;

    void Clear();
    void Assign(const TFloor& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    TPhysicalSpace* AddPhysicalSpace(const std::string& name);
    // The space with a zone "Zone 1" and its control point "a".
    TPhysicalSpace* AddPhysicalSpaceAndDefaultChildren(const std::string& name);
    // A copy of the space under a free name "Name(i)", with new UIDs below it and no channel assignments; none
    // when no free name is found.
    TPhysicalSpace* AddCloneOfPhysicalSpace(const TPhysicalSpace& source);
    // Delete and the index look-ups act on this floor's own spaces only; an absent UID or name
    // gives no change or -1.
    void DeletePhysicalSpace(const TGuid& uid) { fPhysicalSpaces.DeleteUID(uid); }
    int IndexOfPhysicalSpace(const TGuid& uid) const { return fPhysicalSpaces.IndexOfUID(uid); }
    int IndexOfPhysicalSpace(std::string_view name) const { return fPhysicalSpaces.IndexOfName(name); }
    bool RenamePhysicalSpace(std::string_view oldName, std::string_view newName) {
        return fPhysicalSpaces.Rename(oldName, newName);
    }

    const std::string& GetFloorName() const { return fFloorName; }
    void SetFloorName(const std::string& value) { fFloorName = value; }
    const std::string& GetName() const { return fFloorName; }
    void SetName(const std::string& value) { fFloorName = value; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    // Returns the owned list itself, so spaces can be changed directly.
    TPhysicalSpaces& PhysicalSpaces() { return fPhysicalSpaces; }
    const TPhysicalSpaces& PhysicalSpaces() const { return fPhysicalSpaces; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetBuildingUID() const { return fBuildingUID; }
    void SetBuildingUID(const TGuid& value) { fBuildingUID = value; }
    // Writes the same field as SetBuildingUID.
    void SetParentUID(const TGuid& value) { fBuildingUID = value; }

private:
    int32_t fTag = -1;
    std::string fFloorName;
    TPhysicalSpaces fPhysicalSpaces;
    TGuid fUID;
    TGuid fBuildingUID;
};

class TFloors : public TSiteItemList<TFloor> {};

// A building on the site, owning its floors.
class TBuilding {
public:
    TBuilding();
    TBuilding(const TBuilding&) = delete;
    TBuilding& operator=(const TBuilding&) = delete;

    void Clear();
    void Assign(const TBuilding& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    TFloor* AddFloor(const std::string& name);
    // The floor with a space "Room 1" and its default children.
    TFloor* AddFloorAndDefaultChildren(const std::string& name);
    // Acts on this building's floors only; deleting an absent UID changes nothing.
    void DeleteFloor(const TGuid& uid) { fFloors.DeleteUID(uid); }
    int IndexOfFloor(const TGuid& uid) const { return fFloors.IndexOfUID(uid); }
    int IndexOfFloor(std::string_view name) const { return fFloors.IndexOfName(name); }
    bool FindFloor(std::string_view name, TFloor*& floor) const;
    bool RenameFloor(std::string_view oldName, std::string_view newName) { return fFloors.Rename(oldName, newName); }

    const std::string& GetBuildingName() const { return fBuildingName; }
    void SetBuildingName(const std::string& value) { fBuildingName = value; }
    const std::string& GetName() const { return fBuildingName; }
    void SetName(const std::string& value) { fBuildingName = value; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    // Returns the owned list itself, so floors can be changed directly.
    TFloors& Floors() { return fFloors; }
    const TFloors& Floors() const { return fFloors; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetSiteUID() const { return fSiteUID; }
    void SetSiteUID(const TGuid& value) { fSiteUID = value; }
    // Writes the same field as SetSiteUID.
    void SetParentUID(const TGuid& value) { fSiteUID = value; }

private:
    std::string fBuildingName;
    int32_t fTag = -1;
    TFloors fFloors;
    TGuid fUID;
    TGuid fSiteUID;
};

class TBuildings : public TSiteItemList<TBuilding> {};

// The root of the tree: it owns the buildings and, unlike the other levels, has no parent UID or
// SetParentUID.
class TSite {
public:
    TSite();
    TSite(const TSite&) = delete;
    TSite& operator=(const TSite&) = delete;

    void Clear();
    void Assign(const TSite& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);
    // Exchanges the contents; the objects keep their identity.
    void Swap(TSite& other) noexcept;

    TBuilding* AddBuilding(const std::string& name);
    // building > "Floor 1" > "Room 1" > "Zone 1" > "a".
    TBuilding* AddBuildingAndDefaultChildren(const std::string& name);
    // The out value is set only on success.
    bool FindBuilding(std::string_view name, TBuilding*& building) const;
    bool FindFloor(std::string_view buildingName, std::string_view floorName, TFloor*& floor) const;
    bool FindSpace(std::string_view buildingName, std::string_view floorName, std::string_view spaceName,
                   TPhysicalSpace*& space) const;
    TBuilding* BuildingByUID(const TGuid& uid) const;
    TFloor* FloorByUID(const TGuid& uid) const;
    TPhysicalSpace* PhysicalSpaceByUID(const TGuid& uid) const;
    TLightingZone* LightingZoneByUID(const TGuid& uid) const;
    TLightingConnection* LightingConnectionByUID(const TGuid& uid) const;
    TLightingZone* LightingZoneForConnection(const TGuid& connectionUID) const;
    // Searches the buildings only, under CompareNames; -1 when absent.
    int IndexOfBuilding(std::string_view name) const { return fBuildings.IndexOfName(name); }
    bool RenameBuilding(std::string_view oldName, std::string_view newName) {
        return fBuildings.Rename(oldName, newName);
    }
    // Every space gets at least one zone ("Zone 1") and every zone at least one control point ("a").
    void Normalize();
    // Sorts every level by name, from the control points up to the buildings.
    void SortByName();

    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t value) { fTag = value; }
    const std::string& GetSiteName() const { return fSiteName; }
    void SetSiteName(const std::string& value) { fSiteName = value; }
    // Returns the owned list itself, so buildings can be added or removed without the site's
    // helpers.
    TBuildings& Buildings() { return fBuildings; }
    const TBuildings& Buildings() const { return fBuildings; }
    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }

private:
    int32_t fTag = -1;
    std::string fSiteName;
    TBuildings fBuildings;
    TGuid fUID;
};

// Ties a site to a sales order.
struct TCommissioningSalesOrder {
    std::string SalesOrderNumber;
    std::string ProjectName;
    bool PreconfigComplete = false;
    bool Shipped = false;
    // The initializer runs on each default construction, so every new order gets its own fresh
    // UID.
    TGuid SiteUID = TGuid::NewGuid();

    // Resets every field to its default through a designated initializer, but overrides SiteUID
    // with an empty TGuid so that Clear does not create a new UID the way construction does.
    void Clear() { *this = TCommissioningSalesOrder{.SiteUID = TGuid{}}; }
};

// These four names are the ones the comments on the default-children methods and Normalize give
// for the children they create.
inline constexpr const char* kDefaultZoneName = "Zone 1";
inline constexpr const char* kDefaultConnectionName = "a";
inline constexpr const char* kDefaultSpaceName = "Room 1";
inline constexpr const char* kDefaultFloorName = "Floor 1";

} // namespace brevanti

/*
 * Implements the site tree: a site owns buildings, a building floors, a floor spaces, a space
 * lighting zones and a zone control points, each level through a TSiteItemList of the next. The
 * list operations all levels share (name look-up, add under a free name, rename, sort, JSON read)
 * are defined once and instantiated for the five item types. Each level writes its fields, then
 * its child array, through WriteMembers, and FromJSON clears the item and stops at the first field
 * that fails. Look-ups by UID walk the tree depth-first in list order and return the first match.
 */
#include "model/site.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/name_compare.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

// ---- shared list operations ----

template <typename T> int TSiteItemList<T>::IndexOfName(std::string_view name) const {
    // A linear scan under NamesEqual; the first match wins, and -1 means no item has the name.
    for (int i = 0; i < this->Count(); ++i)
        if (NamesEqual(this->Items(i).GetName(), name))
            return i;
    return -1;
}

template <typename T> T* TSiteItemList<T>::AddNamed(const std::string& name, const TGuid& parentUID) {
    // A name already taken returns nullptr without creating anything, which is why the
    // AddXAndDefaultChildren methods test the result.
    if (IndexOfName(name) >= 0)
        return nullptr;
    auto item = std::make_unique<T>();
    item->SetName(name);
    item->SetParentUID(parentUID);
    return this->Add(std::move(item));
}

template <typename T> bool TSiteItemList<T>::Rename(std::string_view oldName, std::string_view newName) {
    // Fails when oldName is absent, or when newName belongs to another item; the j == i case lets
    // an item take a name that NamesEqual already matches to its own, such as a changed spelling
    // that compares equal.
    const int i = IndexOfName(oldName);
    if (i < 0)
        return false;
    const int j = IndexOfName(newName);
    if (j >= 0 && j != i)
        return false;
    this->Items(i).SetName(std::string(newName));
    return true;
}

template <typename T> void TSiteItemList<T>::SortByName() {
    // Each sort key is computed once per item instead of once per comparison; the items are moved
    // out into pairs, sorted, and moved back into the same slots, so the list keeps its size.
    std::vector<std::pair<std::string, std::unique_ptr<T>>> keyed;
    keyed.reserve(this->fItems.size());
    for (auto& item : this->fItems)
        keyed.emplace_back(NameSortKey(item->GetName()), std::move(item));
    // stable_sort keeps items whose keys are equal in their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        this->fItems[i] = std::move(keyed[i].second);
}

template <typename T> bool TSiteItemList<T>::FromJSON(const json& source) {
    // Clearing first means a failed read never leaves items from before.
    this->Clear();
    if (!source.is_array())
        return false;
    bool result = true;
    for (const json& element : source) {
        // A non-object element stops the read at once and keeps the items read so far, while an
        // object whose own read fails is dropped and the rest are still read. For example, [good,
        // bad object, good] keeps two items and returns false; [good, 5, good] keeps one.
        if (!element.is_object())
            return false;
        auto item = std::make_unique<T>();
        if (item->FromJSON(element))
            this->Add(std::move(item));
        else
            result = false;
    }
    return result;
}

// The member templates are defined only in this file, so every item type that other files use must
// be instantiated here for them to link.
template class TSiteItemList<TLightingConnection>;
template class TSiteItemList<TLightingZone>;
template class TSiteItemList<TPhysicalSpace>;
template class TSiteItemList<TFloor>;
template class TSiteItemList<TBuilding>;

namespace {

// Reads the child array of an item; a missing or mistyped member fails like a bad element.
template <typename List> bool ReadChildren(const json& source, const char* key, List& list) {
    const json* member = Member(source, key);
    // A missing member empties the list, matching what FromJSON does for a non-array value.
    if (member == nullptr) {
        list.Clear();
        return false;
    }
    return list.FromJSON(*member);
}

} // namespace

// ---- control point ----

TLightingConnection::TLightingConnection() : fUID(TGuid::NewGuid()) {}

// Empties the UID too, though the constructor gave a new one; FromJSON relies on its reads to fill
// it again.
void TLightingConnection::Clear() {
    fConnectionName.clear();
    fTag = -1;
    fUID = fLightingZoneUID = fChannelUID = TGuid{};
}

// Copies the UID, zone UID and channel UID as well, so the copy has the same identity as its
// source and names the same zone and channel.
void TLightingConnection::Assign(const TLightingConnection& source) {
    fConnectionName = source.fConnectionName;
    fTag = source.fTag;
    fUID = source.fUID;
    fLightingZoneUID = source.fLightingZoneUID;
    fChannelUID = source.fChannelUID;
}

std::unique_ptr<TLightingConnection> TLightingConnection::CreateCopy() const {
    auto copy = std::make_unique<TLightingConnection>();
    copy->Assign(*this);
    return copy;
}

// The key order here is the order in the written JSON; FromJSON reads each field by key.
template <typename Out> void TLightingConnection::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("ChannelUID", fChannelUID);
    out.Field("LightingZoneUID", fLightingZoneUID);
    out.Field("ConnectionName", fConnectionName);
    out.Field("Tag", fTag);
}
BREVANTI_JSON_WRITERS(TLightingConnection)

json TLightingConnection::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TLightingConnection::FromJSON(const json& source) {
    Clear();
    // The && chain stops at the first failing read, leaving the later fields as Clear set them.
    return ReadGuid(source, "UID", fUID) && ReadGuid(source, "ChannelUID", fChannelUID) &&
           ReadGuid(source, "LightingZoneUID", fLightingZoneUID) &&
           ReadString(source, "ConnectionName", fConnectionName) && ReadInt32(source, "Tag", fTag);
}

// Counts the control points whose ChannelUID is empty, that is, not assigned to any channel.
int TLightingConnections::UnAssociatedToChannelCount() const {
    return static_cast<int>(
        std::count_if(begin(), end(), [](const auto& connection) { return connection->GetChannelUID().IsEmpty(); }));
}

// ---- zone ----

TLightingZone::TLightingZone() : fUID(TGuid::NewGuid()) {}

void TLightingZone::Clear() {
    fZoneName.clear();
    fTag = -1;
    fLightingConnections.Clear();
    fDaylightType = TDaylightZoneType::dzNon;
    fUID = fPhysicalSpaceUID = TGuid{};
}

void TLightingZone::Assign(const TLightingZone& source) {
    // Self-assignment returns at once, so the connection list is never copied onto itself.
    if (&source == this)
        return;
    fZoneName = source.fZoneName;
    fTag = source.fTag;
    fDaylightType = source.fDaylightType;
    fUID = source.fUID;
    fPhysicalSpaceUID = source.fPhysicalSpaceUID;
    fLightingConnections.AssignFrom(source.fLightingConnections);
}

TLightingConnection* TLightingZone::AddLightingConnection(const std::string& name) {
    // The zone's own UID becomes the new control point's parent UID; a name already used in the
    // zone gives nullptr.
    return fLightingConnections.AddNamed(name, fUID);
}

template <typename Out> void TLightingZone::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("PhysicalSpaceUID", fPhysicalSpaceUID);
    out.Field("ZoneName", fZoneName);
    out.Field("Tag", fTag);
    out.Field("DaylightType", static_cast<int>(fDaylightType));
    out.Array("LightingConnections", [&](auto& o) { fLightingConnections.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TLightingZone)

json TLightingZone::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TLightingZone::FromJSON(const json& source) {
    Clear();
    // Read as an integer bounded from 0 to kDaylightZoneTypeMax, so only an in-range value reaches
    // the cast below.
    int64_t daylight = 0;
    if (!ReadGuid(source, "UID", fUID) || !ReadGuid(source, "PhysicalSpaceUID", fPhysicalSpaceUID) ||
        !ReadString(source, "ZoneName", fZoneName) || !ReadInt32(source, "Tag", fTag) ||
        !ReadInteger(source, "DaylightType", 0, kDaylightZoneTypeMax, daylight))
        return false;
    fDaylightType = static_cast<TDaylightZoneType>(daylight);
    // The children come last: a failing scalar read returns before this, leaving the list as Clear
    // emptied it.
    return ReadChildren(source, "LightingConnections", fLightingConnections);
}

// ---- space ----

TPhysicalSpace::TPhysicalSpace() : fUID(TGuid::NewGuid()) {}

void TPhysicalSpace::Clear() {
    fSpaceName.clear();
    fTag = -1;
    fLightingZones.Clear();
    fUID = fFloorUID = TGuid{};
}

void TPhysicalSpace::Assign(const TPhysicalSpace& source) {
    if (&source == this)
        return;
    fSpaceName = source.fSpaceName;
    fTag = source.fTag;
    fUID = source.fUID;
    fFloorUID = source.fFloorUID;
    fLightingZones.AssignFrom(source.fLightingZones);
}

TLightingZone* TPhysicalSpace::AddLightingZone(const std::string& name) {
    return fLightingZones.AddNamed(name, fUID);
}

TLightingZone* TPhysicalSpace::AddLightingZoneAndDefaultChildren(const std::string& name) {
    TLightingZone* zone = AddLightingZone(name);
    // Default children are added only when the name was free; a nullptr result passes straight
    // through.
    if (zone != nullptr)
        zone->AddLightingConnection(kDefaultConnectionName);
    return zone;
}

TLightingConnection* TPhysicalSpace::LightingConnectionByUID(const TGuid& uid) const {
    // Zones are searched in list order, so the first zone holding the UID wins.
    for (const auto& zone : fLightingZones)
        if (TLightingConnection* connection = zone->LightingConnections().ByUID(uid))
            return connection;
    return nullptr;
}

int TPhysicalSpace::LightingConnectionCount() const {
    int count = 0;
    for (const auto& zone : fLightingZones)
        count += zone->LightingConnections().Count();
    return count;
}

int TPhysicalSpace::PrimaryDaylightZoneCount() const {
    return static_cast<int>(std::count_if(fLightingZones.begin(), fLightingZones.end(), [](const auto& zone) {
        return zone->GetDaylightType() == TDaylightZoneType::dzPrimary;
    }));
}

int TPhysicalSpace::SecondaryDaylightZoneCount() const {
    return static_cast<int>(std::count_if(fLightingZones.begin(), fLightingZones.end(), [](const auto& zone) {
        return zone->GetDaylightType() == TDaylightZoneType::dzSecondary;
    }));
}

template <typename Out> void TPhysicalSpace::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("FloorUID", fFloorUID);
    out.Field("SpaceName", fSpaceName);
    out.Field("Tag", fTag);
    out.Array("LightingZones", [&](auto& o) { fLightingZones.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TPhysicalSpace)

json TPhysicalSpace::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TPhysicalSpace::FromJSON(const json& source) {
    Clear();
    if (!ReadGuid(source, "UID", fUID) || !ReadGuid(source, "FloorUID", fFloorUID) ||
        !ReadString(source, "SpaceName", fSpaceName) || !ReadInt32(source, "Tag", fTag))
        return false;
    return ReadChildren(source, "LightingZones", fLightingZones);
}

// ---- floor ----

TFloor::TFloor() : fUID(TGuid::NewGuid()) {}

void TFloor::Clear() {
    fTag = -1;
    fFloorName.clear();
    fPhysicalSpaces.Clear();
    fUID = fBuildingUID = TGuid{};
}

void TFloor::Assign(const TFloor& source) {
    if (&source == this)
        return;
    fTag = source.fTag;
    fFloorName = source.fFloorName;
    fUID = source.fUID;
    fBuildingUID = source.fBuildingUID;
    fPhysicalSpaces.AssignFrom(source.fPhysicalSpaces);
}

TPhysicalSpace* TFloor::AddPhysicalSpace(const std::string& name) {
    return fPhysicalSpaces.AddNamed(name, fUID);
}

TPhysicalSpace* TFloor::AddPhysicalSpaceAndDefaultChildren(const std::string& name) {
    TPhysicalSpace* space = AddPhysicalSpace(name);
    if (space != nullptr)
        space->AddLightingZoneAndDefaultChildren(kDefaultZoneName);
    return space;
}

TPhysicalSpace* TFloor::AddCloneOfPhysicalSpace(const TPhysicalSpace& source) {
    auto clone = std::make_unique<TPhysicalSpace>();
    // The constructor's fresh UID is saved before Assign overwrites it with the source's, then
    // restored, so the clone gets its own identity under this floor.
    const TGuid freshUID = clone->GetUID();
    clone->Assign(source);
    clone->SetUID(freshUID);
    clone->SetFloorUID(fUID);
    std::string freeName;
    // Tries Name(1), Name(2) and so on up to Name(99999), taking the first that no space on this
    // floor has. For example, cloning Office where Office(1) exists gives Office(2). If all are
    // taken, the clone is discarded and nullptr returned.
    for (int i = 1; i < 100000; ++i) {
        std::string candidate = source.GetSpaceName() + "(" + std::to_string(i) + ")";
        if (IndexOfPhysicalSpace(candidate) < 0) {
            freeName = std::move(candidate);
            break;
        }
    }
    if (freeName.empty())
        return nullptr;
    clone->SetSpaceName(freeName);
    // Every zone and control point of the clone gets a new UID and a parent UID pointing into the
    // clone.
    for (const auto& zone : clone->LightingZones()) {
        zone->SetUID(TGuid::NewGuid());
        zone->SetPhysicalSpaceUID(clone->GetUID());
        for (const auto& connection : zone->LightingConnections()) {
            connection->SetUID(TGuid::NewGuid());
            connection->SetLightingZoneUID(zone->GetUID());
            // The assignment is emptied so the clone's control points do not name the channels
            // that the source's control points name.
            connection->SetChannelUID(TGuid{});
        }
    }
    // The clone goes to the end of the list; nothing here re-sorts it.
    return fPhysicalSpaces.Add(std::move(clone));
}

template <typename Out> void TFloor::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("BuildingUID", fBuildingUID);
    out.Field("FloorName", fFloorName);
    out.Field("Tag", fTag);
    out.Array("PhysicalSpaces", [&](auto& o) { fPhysicalSpaces.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TFloor)

json TFloor::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TFloor::FromJSON(const json& source) {
    Clear();
    if (!ReadGuid(source, "UID", fUID) || !ReadGuid(source, "BuildingUID", fBuildingUID) ||
        !ReadString(source, "FloorName", fFloorName) || !ReadInt32(source, "Tag", fTag))
        return false;
    return ReadChildren(source, "PhysicalSpaces", fPhysicalSpaces);
}

// ---- building ----

TBuilding::TBuilding() : fUID(TGuid::NewGuid()) {}

void TBuilding::Clear() {
    fBuildingName.clear();
    fTag = -1;
    fFloors.Clear();
    fUID = fSiteUID = TGuid{};
}

void TBuilding::Assign(const TBuilding& source) {
    if (&source == this)
        return;
    fBuildingName = source.fBuildingName;
    fTag = source.fTag;
    fUID = source.fUID;
    fSiteUID = source.fSiteUID;
    fFloors.AssignFrom(source.fFloors);
}

TFloor* TBuilding::AddFloor(const std::string& name) {
    return fFloors.AddNamed(name, fUID);
}

TFloor* TBuilding::AddFloorAndDefaultChildren(const std::string& name) {
    TFloor* floor = AddFloor(name);
    if (floor != nullptr)
        floor->AddPhysicalSpaceAndDefaultChildren(kDefaultSpaceName);
    return floor;
}

bool TBuilding::FindFloor(std::string_view name, TFloor*& floor) const {
    TFloor* found = fFloors.ByName(name);
    // When the name is absent, floor is left untouched and false is returned.
    if (found == nullptr)
        return false;
    floor = found;
    return true;
}

template <typename Out> void TBuilding::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("SiteUID", fSiteUID);
    out.Field("BuildingName", fBuildingName);
    out.Field("Tag", fTag);
    out.Array("Floors", [&](auto& o) { fFloors.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TBuilding)

json TBuilding::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TBuilding::FromJSON(const json& source) {
    Clear();
    if (!ReadGuid(source, "UID", fUID) || !ReadGuid(source, "SiteUID", fSiteUID) ||
        !ReadString(source, "BuildingName", fBuildingName) || !ReadInt32(source, "Tag", fTag))
        return false;
    return ReadChildren(source, "Floors", fFloors);
}

// ---- site ----

TSite::TSite() : fUID(TGuid::NewGuid()) {}

void TSite::Clear() {
    fTag = -1;
    fSiteName.clear();
    fBuildings.Clear();
    fUID = TGuid{};
}

void TSite::Assign(const TSite& source) {
    if (&source == this)
        return;
    fTag = source.fTag;
    fSiteName = source.fSiteName;
    fUID = source.fUID;
    fBuildings.AssignFrom(source.fBuildings);
}

void TSite::Swap(TSite& other) noexcept {
    // All four fields are exchanged, so each site takes the other's identity along with its
    // buildings.
    std::swap(fTag, other.fTag);
    fSiteName.swap(other.fSiteName);
    std::swap(fBuildings, other.fBuildings);
    std::swap(fUID, other.fUID);
}

TBuilding* TSite::AddBuilding(const std::string& name) {
    return fBuildings.AddNamed(name, fUID);
}

TBuilding* TSite::AddBuildingAndDefaultChildren(const std::string& name) {
    TBuilding* building = AddBuilding(name);
    if (building != nullptr)
        building->AddFloorAndDefaultChildren(kDefaultFloorName);
    return building;
}

bool TSite::FindBuilding(std::string_view name, TBuilding*& building) const {
    TBuilding* found = fBuildings.ByName(name);
    if (found == nullptr)
        return false;
    building = found;
    return true;
}

bool TSite::FindFloor(std::string_view buildingName, std::string_view floorName, TFloor*& floor) const {
    TBuilding* building = nullptr;
    // Short-circuit: when the building is absent, the floor look-up is not made and floor is left
    // untouched.
    return FindBuilding(buildingName, building) && building->FindFloor(floorName, floor);
}

bool TSite::FindSpace(std::string_view buildingName, std::string_view floorName, std::string_view spaceName,
                      TPhysicalSpace*& space) const {
    TFloor* floor = nullptr;
    if (!FindFloor(buildingName, floorName, floor))
        return false;
    // space is written only when found, so a failed look-up leaves the caller's pointer as it was.
    TPhysicalSpace* found = floor->PhysicalSpaces().ByName(spaceName);
    if (found == nullptr)
        return false;
    space = found;
    return true;
}

TBuilding* TSite::BuildingByUID(const TGuid& uid) const {
    return fBuildings.ByUID(uid);
}

TFloor* TSite::FloorByUID(const TGuid& uid) const {
    // Buildings are searched in list order, so with a duplicated floor UID the first building's
    // floor wins.
    for (const auto& building : fBuildings)
        if (TFloor* floor = building->Floors().ByUID(uid))
            return floor;
    return nullptr;
}

TPhysicalSpace* TSite::PhysicalSpaceByUID(const TGuid& uid) const {
    for (const auto& building : fBuildings)
        for (const auto& floor : building->Floors())
            if (TPhysicalSpace* space = floor->PhysicalSpaces().ByUID(uid))
                return space;
    return nullptr;
}

TLightingZone* TSite::LightingZoneByUID(const TGuid& uid) const {
    // The innermost search is delegated to each space, so the first space in building, floor and
    // space order that holds the UID wins.
    for (const auto& building : fBuildings)
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                if (TLightingZone* zone = space->LightingZoneByUID(uid))
                    return zone;
    return nullptr;
}

TLightingConnection* TSite::LightingConnectionByUID(const TGuid& uid) const {
    for (const auto& building : fBuildings)
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                if (TLightingConnection* connection = space->LightingConnectionByUID(uid))
                    return connection;
    return nullptr;
}

TLightingZone* TSite::LightingZoneForConnection(const TGuid& connectionUID) const {
    // Returns the zone whose own control-point list holds the UID, not the control point itself;
    // nullptr when no zone holds it.
    for (const auto& building : fBuildings)
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                for (const auto& zone : space->LightingZones())
                    if (zone->LightingConnections().IndexOfUID(connectionUID) >= 0)
                        return zone.get();
    return nullptr;
}

void TSite::Normalize() {
    // Gives every space at least one zone and every zone at least one control point; buildings
    // without floors and floors without spaces are left as they are.
    for (const auto& building : fBuildings)
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces()) {
                if (space->LightingZones().Empty()) {
                    // A new zone takes a fresh UID from its constructor, and because the zone loop
                    // below runs after this add, the same pass also gives it its default control
                    // point.
                    auto zone = std::make_unique<TLightingZone>();
                    zone->SetZoneName(kDefaultZoneName);
                    zone->SetPhysicalSpaceUID(space->GetUID());
                    space->LightingZones().Add(std::move(zone));
                }
                for (const auto& zone : space->LightingZones()) {
                    if (zone->LightingConnections().Empty()) {
                        auto connection = std::make_unique<TLightingConnection>();
                        connection->SetConnectionName(kDefaultConnectionName);
                        connection->SetLightingZoneUID(zone->GetUID());
                        zone->LightingConnections().Add(std::move(connection));
                    }
                }
            }
}

void TSite::SortByName() {
    // Children are sorted before their own list, down to the control points, and each list is
    // sorted on its own, so items never move between parents.
    for (const auto& building : fBuildings) {
        for (const auto& floor : building->Floors()) {
            for (const auto& space : floor->PhysicalSpaces()) {
                for (const auto& zone : space->LightingZones())
                    zone->LightingConnections().SortByName();
                space->LightingZones().SortByName();
            }
            floor->PhysicalSpaces().SortByName();
        }
        building->Floors().SortByName();
    }
    fBuildings.SortByName();
}

template <typename Out> void TSite::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("SiteName", fSiteName);
    out.Field("Tag", fTag);
    out.Array("Buildings", [&](auto& o) { fBuildings.WriteElements(o); });
}
BREVANTI_JSON_WRITERS(TSite)

json TSite::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TSite::FromJSON(const json& source) {
    // Like the other levels: clear, read the scalars in order, then the buildings; a failure at
    // any step returns false with the unread fields as Clear left them.
    Clear();
    if (!ReadGuid(source, "UID", fUID) || !ReadString(source, "SiteName", fSiteName) || !ReadInt32(source, "Tag", fTag))
        return false;
    return ReadChildren(source, "Buildings", fBuildings);
}

} // namespace brevanti

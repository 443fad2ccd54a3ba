/*
 * Keeps the project's site tree and its project devices consistent under edits, and moves the
 * whole project to and from JSON. Each structural delete first gathers the UIDs of the spaces and
 * lighting connections under the node with the Collect helpers, removes the node from the tree,
 * then calls DeleteSpaces. DeleteSpaces removes the control points and the devices placed in those
 * spaces, and clears the channel UID on any remaining connection that named a removed channel.
 * Assigning and releasing a channel write both sides of the link and the channel's tag together.
 * Output goes through one WriteMembers template for both writers; FromJSON clears first and reads
 * member by member.
 */
#include "model/brevanti_project.h"

#include "model/json_fields.h"
#include "model/json_out.h"

#include <unordered_map>

namespace brevanti {

using namespace jsonfields;

namespace {

// Adds the UID of every lighting connection in the zone; a UID seen twice is stored once in the
// set.
void CollectConnections(const TLightingZone& zone, std::unordered_set<TGuid>& connections) {
    for (const auto& connection : zone.LightingConnections())
        connections.insert(connection->GetUID());
}

// Records the space and every connection of its zones. DeleteSpaces later uses the spaces to find
// placed devices and the connections to find control points.
void CollectSpace(const TPhysicalSpace& space, std::unordered_set<TGuid>& spaces,
                  std::unordered_set<TGuid>& connections) {
    spaces.insert(space.GetUID());
    for (const auto& zone : space.LightingZones())
        CollectConnections(*zone, connections);
}

// A floor contributes only through its spaces; the floor's own UID is never collected.
void CollectFloor(const TFloor& floor, std::unordered_set<TGuid>& spaces, std::unordered_set<TGuid>& connections) {
    for (const auto& space : floor.PhysicalSpaces())
        CollectSpace(*space, spaces, connections);
}

} // namespace

void TBrevantiProject::Clear() {
    fSite.Clear();
    fDevices.ClearDevices();
    fDefaultDevices.ClearDevices();
}

// Used by ToJSON with the DOM writer and by ToJSONText with the text writer, so both forms hold
// the same members in the same order: Site, ProjectDevices, DefaultDevices.
template <typename Out> void TBrevantiProject::WriteMembers(Out& out) const {
    out.Object("Site", [&](auto& o) { fSite.WriteMembers(o); });
    out.Object("ProjectDevices", [&](auto& o) { fDevices.WriteMembers(o); });
    out.Object("DefaultDevices", [&](auto& o) { fDefaultDevices.WriteMembers(o); });
}
BREVANTI_JSON_WRITERS(TBrevantiProject)

json TBrevantiProject::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

std::string TBrevantiProject::ToJSONText() const {
    std::string text;
    TJsonTextOut out(text);
    out.RootObject([&](auto& o) { WriteMembers(o); });
    return text;
}

// Clear comes first, so a failed read leaves only what this source supplied, never a mix with the
// previous contents. Any std::exception thrown by a reader becomes a false return.
bool TBrevantiProject::FromJSON(const json& source) {
    Clear();
    try {
        const json* site = Member(source, "Site");
        // Short-circuit: fSite.FromJSON is not called when "Site" is missing or is not an object,
        // and ok stays false.
        bool ok = site != nullptr && site->is_object() && fSite.FromJSON(*site);
        if (ok) {
            const json* devices = Member(source, "ProjectDevices");
            ok = devices != nullptr && fDevices.FromJSON(*devices);
        }
        if (!ok)
            return false;
        // Reached only after both Site and ProjectDevices read; a missing "DefaultDevices" member
        // is a failure, not an empty list.
        const json* defaults = Member(source, "DefaultDevices");
        return defaults != nullptr && fDefaultDevices.FromJSON(*defaults);
    } catch (const std::exception&) {
        return false;
    }
}

void TBrevantiProject::Swap(TBrevantiProject& other) noexcept {
    fSite.Swap(other.fSite);
    fDevices.Swap(other.fDevices);
    fDefaultDevices.Swap(other.fDefaultDevices);
}

// Only the connection side is written: each connection in the whole site whose channel UID is in
// the set gets an empty UID. An empty set returns before the tree walk. The IsEmpty test keeps
// unassigned connections out of the set lookup.
void TBrevantiProject::ReleaseControlPointsNaming(const std::unordered_set<TGuid>& channelUIDs) {
    if (channelUIDs.empty())
        return;
    for (const auto& building : fSite.Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                for (const auto& zone : space->LightingZones())
                    for (const auto& connection : zone->LightingConnections())
                        if (!connection->GetChannelUID().IsEmpty() && channelUIDs.contains(connection->GetChannelUID()))
                            connection->SetChannelUID(TGuid{});
}

// Order matters: the control points on the removed connections go first. The devices whose space
// UID is in the set go next, and the channel UIDs that RemoveDevicesWhere returns drive the
// release over the tree that remains.
void TBrevantiProject::DeleteSpaces(const std::unordered_set<TGuid>& spaceUIDs,
                                    const std::unordered_set<TGuid>& connectionUIDs) {
    fDevices.RemoveControlPoints(connectionUIDs);
    const auto removedChannels =
        fDevices.RemoveDevicesWhere([&](const TDbDevice& device) { return spaceUIDs.contains(device.GetSpaceUID()); });
    // Runs after the caller removed the structure, over what is left: a controller placed in the removed space may
    // have served a control point elsewhere, which must not keep naming a channel that no longer exists.
    ReleaseControlPointsNaming(removedChannels);
}

// The UIDs are gathered before Delete, while the building's subtree still exists. For example, a
// building with 2 floors holding 3 spaces and 5 connections yields 3 space UIDs and 5 connection
// UIDs for DeleteSpaces.
void TBrevantiProject::DeleteBuilding(const TGuid& buildingUID) {
    const int index = fSite.Buildings().IndexOfUID(buildingUID);
    if (index < 0)
        return;
    std::unordered_set<TGuid> spaces, connections;
    for (const auto& floor : fSite.Buildings().Items(index).Floors())
        CollectFloor(*floor, spaces, connections);
    fSite.Buildings().Delete(index);
    DeleteSpaces(spaces, connections);
}

// The search stops at the first building holding the floor. The return after the cascade ends the
// loop before the building's modified floor list is walked any further.
void TBrevantiProject::DeleteFloor(const TGuid& floorUID) {
    for (const auto& building : fSite.Buildings()) {
        const int index = building->Floors().IndexOfUID(floorUID);
        if (index < 0)
            continue;
        std::unordered_set<TGuid> spaces, connections;
        CollectFloor(building->Floors().Items(index), spaces, connections);
        building->Floors().Delete(index);
        DeleteSpaces(spaces, connections);
        return;
    }
}

// The same collect, delete and cascade pattern one level down. It ends at the first floor that
// holds the space.
void TBrevantiProject::DeletePhysicalSpace(const TGuid& spaceUID) {
    for (const auto& building : fSite.Buildings())
        for (const auto& floor : building->Floors()) {
            const int index = floor->PhysicalSpaces().IndexOfUID(spaceUID);
            if (index < 0)
                continue;
            std::unordered_set<TGuid> spaces, connections;
            CollectSpace(floor->PhysicalSpaces().Items(index), spaces, connections);
            floor->PhysicalSpaces().Delete(index);
            DeleteSpaces(spaces, connections);
            return;
        }
}

// A zone holds no devices (devices are placed in spaces), so only the control points of its
// connections are removed from the project devices.
void TBrevantiProject::DeleteLightingZone(const TGuid& zoneUID) {
    for (const auto& building : fSite.Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces()) {
                const int index = space->LightingZones().IndexOfUID(zoneUID);
                if (index < 0)
                    continue;
                std::unordered_set<TGuid> connections;
                CollectConnections(space->LightingZones().Items(index), connections);
                space->LightingZones().Delete(index);
                fDevices.RemoveControlPoints(connections);
                return;
            }
}

// The zone is found first so the connection can be deleted from its owning list. The project
// devices then drop that one control point.
void TBrevantiProject::DeleteLightingConnection(const TGuid& connectionUID) {
    TLightingZone* zone = fSite.LightingZoneForConnection(connectionUID);
    if (zone == nullptr)
        return;
    zone->LightingConnections().DeleteUID(connectionUID);
    fDevices.RemoveControlPoint(connectionUID);
}

// The channel UIDs are copied before RemoveDevice, because device points into fDevices and is not
// used after the removal.
void TBrevantiProject::DeleteDevice(const TGuid& deviceUID) {
    const TDbDevice* device = fDevices.DeviceByUID(deviceUID);
    if (device == nullptr)
        return;
    std::unordered_set<TGuid> channels;
    for (const auto& channel : device->Channels())
        channels.insert(channel->GetUID());
    fDevices.RemoveDevice(deviceUID);
    ReleaseControlPointsNaming(channels);
}

// Every check runs before any write, so a false return leaves channel and connection unchanged.
// The tag is space name, separator, zone name, separator, connection name; for space "Office",
// zone "Desk" and connection "Switch" it is "Office⋅Desk⋅Switch". The space part is empty when the
// zone's space is not found.
bool TBrevantiProject::AssignChannelToControlPoint(const TGuid& channelUID, const TGuid& connectionUID) {
    TProjectDeviceChannel* channel = fDevices.ChannelByUID(channelUID);
    TLightingZone* zone = fSite.LightingZoneForConnection(connectionUID);
    if (channel == nullptr || zone == nullptr || !channel->GetControlPointUID().IsEmpty())
        return false;
    // The zone was found through this connection UID, so the index lookup is expected to hit.
    TLightingConnection& connection = zone->LightingConnections().Items(zone->IndexOfLightingConnection(connectionUID));
    if (!connection.GetChannelUID().IsEmpty())
        return false;
    connection.SetChannelUID(channelUID);
    channel->SetControlPointUID(connectionUID);
    const TPhysicalSpace* space = fSite.PhysicalSpaceByUID(zone->GetPhysicalSpaceUID());
    channel->SetTagString((space != nullptr ? space->GetSpaceName() : std::string()) + kChannelTagSeparator +
                          zone->GetZoneName() + kChannelTagSeparator + connection.GetConnectionName());
    return true;
}

// Both sides must name each other; a one-sided or mismatched link returns false and stays as it
// is. On success both UIDs and the tag are cleared together.
bool TBrevantiProject::ReleaseChannelFromControlPoint(const TGuid& channelUID, const TGuid& connectionUID) {
    TProjectDeviceChannel* channel = fDevices.ChannelByUID(channelUID);
    TLightingConnection* connection = fSite.LightingConnectionByUID(connectionUID);
    if (channel == nullptr || connection == nullptr || connection->GetChannelUID() != channelUID ||
        channel->GetControlPointUID() != connectionUID)
        return false;
    connection->SetChannelUID(TGuid{});
    channel->SetControlPointUID(TGuid{});
    channel->SetTagString(std::string());
    return true;
}

void TBrevantiProject::AutosetDeviceChannelTagsForSpace(const TGuid& spaceUID) {
    const TPhysicalSpace* space = fSite.PhysicalSpaceByUID(spaceUID);
    if (space == nullptr)
        return;
    // Control points and zones are looked up site-wide (a controller may serve another space); one map each,
    // first match in tree order, instead of a tree walk per channel. The tag names the control point's space, as an
    // assignment writes it, so that a rename never turns a controller's tag into another one.
    std::unordered_map<TGuid, const TLightingConnection*> connections;
    std::unordered_map<TGuid, std::pair<const TLightingZone*, const TPhysicalSpace*>> zones;
    // The maps are built lazily, on the first channel that needs them, so a space without
    // multi-channel devices never walks the tree.
    bool mapsBuilt = false;
    const auto buildMaps = [&] {
        for (const auto& building : fSite.Buildings())
            for (const auto& floor : building->Floors())
                for (const auto& s : floor->PhysicalSpaces())
                    for (const auto& zone : s->LightingZones()) {
                        // try_emplace keeps the first entry, so a UID met again later in tree
                        // order does not replace the earlier zone or connection.
                        zones.try_emplace(zone->GetUID(), zone.get(), s.get());
                        for (const auto& connection : zone->LightingConnections())
                            connections.try_emplace(connection->GetUID(), connection.get());
                    }
        mapsBuilt = true;
    };
    for (TDbDevice* device : fDevices.DevicesInSpace(spaceUID)) {
        // Starts at 1: each device's first channel keeps its tag untouched.
        for (int i = 1; i < device->Channels().Count(); ++i) {
            TProjectDeviceChannel& channel = device->Channels().Items(i);
            // Cleared first, so a channel with no control point, or one whose connection or zone
            // is not found, ends with an empty tag.
            channel.SetTagString(std::string());
            if (!mapsBuilt)
                buildMaps();
            const auto connection = connections.find(channel.GetControlPointUID());
            if (connection == connections.end())
                continue;
            // The zone comes from the connection's own zone UID and the space from the map. The
            // tag therefore names where the control point lives, not the spaceUID argument.
            const auto zone = zones.find(connection->second->GetLightingZoneUID());
            if (zone == zones.end())
                continue;
            const auto [owner, ownerSpace] = zone->second;
            channel.SetTagString(ownerSpace->GetSpaceName() + kChannelTagSeparator + owner->GetZoneName() +
                                 kChannelTagSeparator + connection->second->GetConnectionName());
        }
    }
}

} // namespace brevanti

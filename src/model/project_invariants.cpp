/*
 * Checks a project against its structural rules and returns one readable message per violation. A
 * single TChecker walks the site tree, then the project device list, then the default device list,
 * then the control-point assignments. That order matters. The site walk fills the site-UID, space
 * and control-point tables that the device checks and the assignment check read. The project
 * device walk fills the channel table the assignment check reads. Messages are appended in walk
 * order, so the same project always yields the same report.
 */
#include "model/project_invariants.h"

#include "model/brevanti_project.h"
#include "model/name_compare.h"

#include <unordered_map>
#include <unordered_set>

namespace brevanti {

namespace {

class TChecker {
public:
    explicit TChecker(const TBrevantiProject& project) : fProject(project) {}

    std::vector<std::string> Run() {
        CheckSite();
        CheckDevices(fProject.Devices(), "project device", true);
        CheckDevices(fProject.DefaultDevices(), "default device", false);
        CheckAssignments();
        // The problem list is moved out while the UID tables stay filled, so a checker serves one
        // run; a second Run would find every site UID already recorded and report it as used
        // twice.
        return std::move(fProblems);
    }

private:
    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }

    void Problem(std::string text) { fProblems.push_back(std::move(text)); }

    void UniqueSiteUID(const TGuid& uid, const std::string& what) {
        // One set spans the whole site, so a floor and a space with the same UID also clash; the
        // first holder is accepted and each later one is reported.
        if (!fSiteUIDs.insert(uid).second)
            Problem(what + " " + uid.ToString() + ": UID is used twice");
    }

    template <typename List> void UniqueNames(const List& list, const std::string& what, const std::string& parent) {
        // A fresh key set per call means names clash only among siblings of one list; two names
        // with the same NameSortKey count as the same name.
        std::unordered_set<std::string> keys;
        for (const auto& item : list)
            if (!keys.insert(NameSortKey(item->GetName())).second)
                Problem(what + " name " + Quote(item->GetName()) + " is used twice in " + parent);
    }

    template <typename Item>
    void Parent(const Item& item, const TGuid& parentUID, const TGuid& expected, const std::string& what) {
        // The child's stored parent UID must equal the UID of the item in whose list the child was
        // found.
        if (parentUID != expected)
            Problem(what + " " + Quote(item.GetName()) + " " + item.GetUID().ToString() +
                    ": parent UID does not name the item that holds it");
    }

    void CheckSite() {
        const TSite& site = fProject.Site();
        UniqueSiteUID(site.GetUID(), "site");
        UniqueNames(site.Buildings(), "building", "the site");
        for (const auto& building : site.Buildings()) {
            UniqueSiteUID(building->GetUID(), "building");
            Parent(*building, building->GetSiteUID(), site.GetUID(), "building");
            UniqueNames(building->Floors(), "floor", "building " + Quote(building->GetName()));
            for (const auto& floor : building->Floors()) {
                UniqueSiteUID(floor->GetUID(), "floor");
                Parent(*floor, floor->GetBuildingUID(), building->GetUID(), "floor");
                UniqueNames(floor->PhysicalSpaces(), "space", "floor " + Quote(floor->GetName()));
                for (const auto& space : floor->PhysicalSpaces()) {
                    UniqueSiteUID(space->GetUID(), "space");
                    fSpaces.insert(space->GetUID());
                    Parent(*space, space->GetFloorUID(), floor->GetUID(), "space");
                    UniqueNames(space->LightingZones(), "zone", "space " + Quote(space->GetName()));
                    for (const auto& zone : space->LightingZones()) {
                        UniqueSiteUID(zone->GetUID(), "zone");
                        Parent(*zone, zone->GetPhysicalSpaceUID(), space->GetUID(), "zone");
                        UniqueNames(zone->LightingConnections(), "control point", "zone " + Quote(zone->GetName()));
                        for (const auto& connection : zone->LightingConnections()) {
                            UniqueSiteUID(connection->GetUID(), "control point");
                            Parent(*connection, connection->GetLightingZoneUID(), zone->GetUID(), "control point");
                            // The map serves look-ups by UID and keeps the first connection of a
                            // duplicated UID; the vector keeps tree order for the report.
                            fConnections.emplace(connection->GetUID(), connection.get());
                            fConnectionOrder.push_back(connection.get());
                        }
                    }
                }
            }
        }
    }

    void CheckDevices(const TDbDevices& devices, const std::string& what, bool placed) {
        // These two sets are per list, while fAllChannels spans both lists, so a default device's
        // channel that reuses a project channel's UID is reported too.
        std::unordered_set<TGuid> deviceUIDs, channelUIDs;
        for (const auto& device : devices) {
            const std::string name =
                what + " " + Quote(device->GetDeviceDescription()) + " " + device->GetDeviceUID().ToString();
            // A null UID is reported but not recorded, so several devices with null UIDs give one
            // null message each and no used-twice message.
            if (device->GetDeviceUID().IsEmpty())
                Problem(name + ": UID is null");
            else if (!deviceUIDs.insert(device->GetDeviceUID()).second)
                Problem(name + ": UID is used twice");
            // Only project devices are placed; default devices are not checked against the spaces.
            if (placed && !fSpaces.contains(device->GetSpaceUID()))
                Problem(name + ": SpaceUID " + device->GetSpaceUID().ToString() + " names no space");
            int position = 0;
            for (const auto& channel : device->Channels()) {
                ++position;
                // The else-if chain gives at most one message per channel; the site-UID test
                // depends on CheckSite having run first.
                if (channel->GetUID().IsEmpty())
                    Problem(name + ": channel " + std::to_string(position) + " has a null UID");
                else if (!fAllChannels.insert(channel->GetUID()).second)
                    Problem(name + ": channel " + channel->GetUID().ToString() + " has a UID used twice");
                else if (fSiteUIDs.contains(channel->GetUID()))
                    Problem(name + ": channel " + channel->GetUID().ToString() + " has the UID of an item of the site");
                // Recorded even when null or duplicated, so a link into such a channel does not
                // also draw a names-no-channel message.
                channelUIDs.insert(channel->GetUID());
                if (placed) {
                    // Only project channels enter the assignment table, keeping the first holder
                    // of a UID; default device channels must instead carry an empty control-point
                    // UID.
                    if (fChannels.emplace(channel->GetUID(), channel.get()).second)
                        fChannelOrder.push_back(channel.get());
                } else if (!channel->GetControlPointUID().IsEmpty()) {
                    Problem(name + ": channel " + channel->GetUID().ToString() +
                            " of a default device is assigned "
                            "to a control point");
                }
            }
        }
        for (const auto& link : devices.ChannelLinks()) {
            if (link.GetSenderChannelId() == link.GetReceiverChannelId())
                Problem(what + " link " + link.GetSenderChannelId().ToString() + " -> " +
                        link.GetReceiverChannelId().ToString() + ": links a channel to itself");
            // Independent of the self-link test: a link from X to X, where X is no channel of the
            // list, yields two messages.
            if (!channelUIDs.contains(link.GetSenderChannelId()) || !channelUIDs.contains(link.GetReceiverChannelId()))
                Problem(what + " link " + link.GetSenderChannelId().ToString() + " -> " +
                        link.GetReceiverChannelId().ToString() + ": an end names no channel of the list");
        }
    }

    void CheckAssignments() {
        // In tree and list order, so that the report reads the same on every run.
        for (const TLightingConnection* connection : fConnectionOrder) {
            const TGuid& uid = connection->GetUID();
            // A control point with no channel is valid and skipped.
            if (connection->GetChannelUID().IsEmpty())
                continue;
            const auto channel = fChannels.find(connection->GetChannelUID());
            if (channel == fChannels.end())
                Problem("control point " + Quote(connection->GetName()) + " " + uid.ToString() + ": ChannelUID " +
                        connection->GetChannelUID().ToString() + " names no project channel");
            else if (channel->second->GetControlPointUID() != uid)
                Problem("control point " + Quote(connection->GetName()) + " " + uid.ToString() + ": channel " +
                        connection->GetChannelUID().ToString() + " is not assigned back to it");
        }
        // The second pass checks the same pairing from the channel side. For example, control
        // point A naming channel C while C's control-point UID is empty gives one message from the
        // first pass, and this pass skips C.
        for (const TProjectDeviceChannel* channel : fChannelOrder) {
            const TGuid& uid = channel->GetUID();
            if (channel->GetControlPointUID().IsEmpty())
                continue;
            const auto connection = fConnections.find(channel->GetControlPointUID());
            if (connection == fConnections.end())
                Problem("channel " + uid.ToString() + ": ControlPointUID " + channel->GetControlPointUID().ToString() +
                        " names no control point");
            else if (connection->second->GetChannelUID() != uid)
                Problem("channel " + uid.ToString() + ": control point " + channel->GetControlPointUID().ToString() +
                        " does not name it back");
        }
    }

    const TBrevantiProject& fProject;
    std::vector<std::string> fProblems;
    std::unordered_set<TGuid> fSiteUIDs;
    std::unordered_set<TGuid> fSpaces;
    std::unordered_set<TGuid> fAllChannels;
    std::unordered_map<TGuid, const TLightingConnection*> fConnections;
    std::unordered_map<TGuid, const TProjectDeviceChannel*> fChannels;
    std::vector<const TLightingConnection*> fConnectionOrder;
    std::vector<const TProjectDeviceChannel*> fChannelOrder;
};

} // namespace

// A fresh checker per call, so tables from an earlier call never carry into this one.
std::vector<std::string> CheckProjectInvariants(const TBrevantiProject& project) {
    return TChecker(project).Run();
}

} // namespace brevanti

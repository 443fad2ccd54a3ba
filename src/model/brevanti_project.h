#pragma once

#include "model/guid.h"
#include "model/project_devices.h"
#include "model/site.h"
#include "radio/conversion_utils.h"

#include <string>
#include <unordered_set>

namespace brevanti {

// Separates space, zone and control point in a channel's display tag: U+22C5 DOT OPERATOR.
inline constexpr const char* kChannelTagSeparator = "\u22C5";
inline constexpr const char* kNewProjectSiteName = "New Project Site";

// The project document: the site structure, the project devices with their links, and the palette of default
// devices (one template device per device type chosen for the project).
class TBrevantiProject {
public:
    TBrevantiProject() = default;
    TBrevantiProject(const TBrevantiProject&) = delete;
    TBrevantiProject& operator=(const TBrevantiProject&) = delete;

    TSite& Site() { return fSite; }
    const TSite& Site() const { return fSite; }
    TDbDevices& Devices() { return fDevices; }
    const TDbDevices& Devices() const { return fDevices; }
    TDbDevices& DefaultDevices() { return fDefaultDevices; }
    const TDbDevices& DefaultDevices() const { return fDefaultDevices; }

    // The site keeps its object with an empty name, tag -1, no buildings and an empty UID; both device lists are
    // emptied.
    void Clear();
    json ToJSON() const;
    // The same as ToJSON().dump() (compact UTF-8), written straight from the model: the project file's text.
    std::string ToJSONText() const;
    template <typename Out> void WriteMembers(Out& out) const;
    // "Site", then "ProjectDevices" (only if the site read), then "DefaultDevices"; false on any failure, with
    // what was read so far kept.
    bool FromJSON(const json& source);
    // Exchanges the contents of two projects; Site, Devices and DefaultDevices keep their identity.
    void Swap(TBrevantiProject& other) noexcept;

    // Cascading deletes by UID; each does nothing when the UID is not found. Removing the structure releases the
    // channels assigned to its control points; removing a space (also through its floor or building) removes the
    // project devices placed in it with their links, and releases every control point that named one of their
    // channels. Default devices are never touched.
    void DeleteBuilding(const TGuid& buildingUID);
    void DeleteFloor(const TGuid& floorUID);
    void DeletePhysicalSpace(const TGuid& spaceUID);
    void DeleteLightingZone(const TGuid& zoneUID);
    void DeleteLightingConnection(const TGuid& connectionUID);
    // Removes the project device and its links, and releases every control point assigned to one of its channels.
    void DeleteDevice(const TGuid& deviceUID);

    // Both sides of a control-point assignment together. Assigning needs both sides free; releasing needs them
    // to name each other. The channel's tag follows the assignment.
    bool AssignChannelToControlPoint(const TGuid& channelUID, const TGuid& connectionUID);
    bool ReleaseChannelFromControlPoint(const TGuid& channelUID, const TGuid& connectionUID);

    // Recomputes the display tags of the channels (all but each device's first) of the devices in one space:
    // space, zone and control point names joined by the dot operator, or empty when not assigned.
    void AutosetDeviceChannelTagsForSpace(const TGuid& spaceUID);

private:
    void DeleteSpaces(const std::unordered_set<TGuid>& spaceUIDs, const std::unordered_set<TGuid>& connectionUIDs);
    void ReleaseControlPointsNaming(const std::unordered_set<TGuid>& channelUIDs);

    TSite fSite;
    TDbDevices fDevices;
    TDbDevices fDefaultDevices;
};

} // namespace brevanti

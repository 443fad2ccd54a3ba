#pragma once

#include "model/guid.h"

#include <optional>
#include <string>
#include <vector>

namespace brevanti {

class TBrevantiProject;
class TDbDevice;

// The kind of a project tree node as the commands and the work tabs see it.
enum class TProjectItemType {
    pitSite,
    pitBuilding,
    pitFloor,
    pitSpace,
    pitZone,
    pitControlPoint,
    pitDeviceWithSettings,
    pitDeviceNoSettings,
    pitChannel,
    pitNone,
};

// What a node shows, so that the window needs no model knowledge to draw it.
enum class TTreeNodeRole {
    tnrSite,
    tnrBuilding,
    tnrFloor,
    tnrSpace,
    tnrZonesGroup,
    tnrZone,
    tnrControlPoint,
    tnrDevicesGroup,
    tnrDevice,
    tnrChannel
};
enum class TTreeIcon {
    tiSite,
    tiBuilding,
    tiFloor,
    tiSpace,
    tiGroup,
    tiZone,
    tiControlPointAssigned,
    tiControlPointFree,
    tiDevice,
    tiChannelLinked,
    tiChannelUnlinked
};

struct TProjectTreeNode {
    TTreeNodeRole Role = TTreeNodeRole::tnrSite;
    std::string Text;
    std::string Tag; // the braced UID text, or a space UID followed by " Zones" / " Devices"
    std::string Hint;
    TTreeIcon Icon = TTreeIcon::tiSite;
    std::vector<TProjectTreeNode> Children;
};

inline constexpr const char* kZonesGroupText = "Zones and Control Points";
inline constexpr const char* kDevicesGroupText = "Devices";
inline constexpr const char* kZonesGroupSuffix = " Zones";
inline constexpr const char* kDevicesGroupSuffix = " Devices";

// The whole tree from the model: site > buildings > floors > spaces > (zones group > zones > control points,
// devices group > devices sorted by text > channels but the first).
TProjectTreeNode BuildProjectTree(const TBrevantiProject& project, const std::string& currentFileName);
// A device as every tree shows it: description, and " (" labeling ")" when it is labeled.
std::string DeviceNodeText(const TDbDevice& device);
std::string SiteNodeText(const std::string& siteName, const std::string& currentFileName);

// The kind of a node at that depth (the site is 1), found again in the model by its tag. A node whose model item
// is gone is pitNone, so a stale selection can never reach a command.
TProjectItemType ProjectItemTypeFor(const TBrevantiProject& project, int depth, const std::string& tag,
                                    const std::string& parentTag);

// The UID of a node's tag: the plain UID, or the space of a group node.
std::optional<TGuid> UidOfTag(const std::string& tag);

// The work-option tabs beside the tree.
struct TWorkTabVisibility {
    bool DeviceInfo = false;
    bool DeviceLinks = false;
    bool Settings = false;
    bool ControlPoints = false;
    bool DiscoveredControllers = true;
    bool ProjectDeviceTypes = true;
    friend bool operator==(const TWorkTabVisibility&, const TWorkTabVisibility&) = default;
};
// None for pitNone: the tabs stay as they are.
std::optional<TWorkTabVisibility> WorkTabsForItemType(TProjectItemType type);
// With nothing selected (after a rebuild, a new or opened project) the tabs bound to one object are hidden, so none
// of them can act on an object that is gone.
TWorkTabVisibility WorkTabsWithoutSelection();

} // namespace brevanti

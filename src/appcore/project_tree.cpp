/*
 * Builds a window-free tree of nodes from the project model and maps a selected node back to a
 * model item kind and to the work tabs that kind shows. BuildProjectTree walks site, buildings,
 * floors and spaces; under each space it puts a zones group and a devices group, whose tags are
 * the space's UID followed by a suffix. AddDevices fills the devices group with devices sorted by
 * their name key. ProjectItemTypeFor reads a UID from the first 38 characters of a tag and looks
 * the item up again by depth, so a node whose item is gone resolves to pitNone.
 * WorkTabsForItemType turns that kind into tab visibility.
 */
#include "appcore/project_tree.h"

#include "model/brevanti_project.h"
#include "model/name_compare.h"

#include <algorithm>
#include <filesystem>

namespace brevanti {

std::string DeviceNodeText(const TDbDevice& device) {
    std::string text = device.GetDeviceDescription();
    // The labeling is appended only when it is non-empty: description "Dimmer" with labeling "L1"
    // gives "Dimmer (L1)", and with no labeling just "Dimmer".
    if (!device.GetLabeling().empty())
        text += " (" + device.GetLabeling() + ")";
    return text;
}

namespace {

TProjectTreeNode Node(TTreeNodeRole role, std::string text, std::string tag, TTreeIcon icon) {
    TProjectTreeNode node;
    node.Role = role;
    node.Text = std::move(text);
    node.Tag = std::move(tag);
    node.Icon = icon;
    return node;
}

// Each sort key is computed once per device and kept beside its text, so the sort does not
// recompute it on every comparison.
void AddDevices(const TBrevantiProject& project, const TPhysicalSpace& space, TProjectTreeNode& group) {
    const auto& devices = project.Devices();
    const auto& links = devices.ChannelLinks();
    struct TEntry {
        std::string Key;
        std::string Text;
        const TDbDevice* Device;
    };
    std::vector<TEntry> entries;
    for (const TDbDevice* device : devices.DevicesInSpace(space.GetUID())) {
        std::string text = DeviceNodeText(*device);
        entries.push_back({NameSortKey(text), std::move(text), device});
    }
    // A stable sort keeps the order from DevicesInSpace for devices whose keys are equal.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
    group.Children.reserve(entries.size());
    for (auto& entry : entries) {
        auto node = Node(TTreeNodeRole::tnrDevice, std::move(entry.Text), entry.Device->GetDeviceUID().ToString(),
                         TTreeIcon::tiDevice);
        const auto& channels = entry.Device->Channels();
        // The loop starts at 1, so the first channel of each device gets no node.
        for (int i = 1; i < channels.Count(); ++i) {
            const auto& channel = channels.Items(i);
            const std::string& name = channel.Channel().GetDeviceChannelName();
            // A channel shows its tag when it has one and its channel name otherwise; when the tag
            // replaces the name, the name moves into the hint below.
            auto child = Node(TTreeNodeRole::tnrChannel, channel.GetTagString().empty() ? name : channel.GetTagString(),
                              channel.GetUID().ToString(),
                              links.ChannelIsLinked(channel.GetUID()) ? TTreeIcon::tiChannelLinked
                                                                      : TTreeIcon::tiChannelUnlinked);
            if (!channel.GetTagString().empty())
                child.Hint = name;
            node.Children.push_back(std::move(child));
        }
        group.Children.push_back(std::move(node));
    }
}

} // namespace

// With no file name the site name stands alone; otherwise two spaces and the bare file name in
// parentheses are appended, so "Main" with "dir/plant.prj" gives "Main  (plant.prj)".
std::string SiteNodeText(const std::string& siteName, const std::string& currentFileName) {
    if (currentFileName.empty())
        return siteName;
    return siteName + "  (" + std::filesystem::path(currentFileName).filename().string() + ")";
}

TProjectTreeNode BuildProjectTree(const TBrevantiProject& project, const std::string& currentFileName) {
    const TSite& site = project.Site();
    auto root = Node(TTreeNodeRole::tnrSite, SiteNodeText(site.GetSiteName(), currentFileName),
                     site.GetUID().ToString(), TTreeIcon::tiSite);
    for (const auto& building : site.Buildings()) {
        auto b = Node(TTreeNodeRole::tnrBuilding, building->GetBuildingName(), building->GetUID().ToString(),
                      TTreeIcon::tiBuilding);
        for (const auto& floor : building->Floors()) {
            auto f =
                Node(TTreeNodeRole::tnrFloor, floor->GetFloorName(), floor->GetUID().ToString(), TTreeIcon::tiFloor);
            for (const auto& space : floor->PhysicalSpaces()) {
                const std::string spaceTag = space->GetUID().ToString();
                auto s = Node(TTreeNodeRole::tnrSpace, space->GetSpaceName(), spaceTag, TTreeIcon::tiSpace);
                // The group tags differ from the space's own tag only by the suffix, so UidOfTag
                // still yields the space's UID from them.
                auto zones = Node(TTreeNodeRole::tnrZonesGroup, kZonesGroupText, spaceTag + kZonesGroupSuffix,
                                  TTreeIcon::tiGroup);
                for (const auto& zone : space->LightingZones()) {
                    auto z =
                        Node(TTreeNodeRole::tnrZone, zone->GetZoneName(), zone->GetUID().ToString(), TTreeIcon::tiZone);
                    for (const auto& point : zone->LightingConnections())
                        z.Children.push_back(
                            Node(TTreeNodeRole::tnrControlPoint, point->GetConnectionName(), point->GetUID().ToString(),
                                 point->GetChannelUID().IsEmpty() ? TTreeIcon::tiControlPointFree
                                                                  : TTreeIcon::tiControlPointAssigned));
                    zones.Children.push_back(std::move(z));
                }
                auto devices = Node(TTreeNodeRole::tnrDevicesGroup, kDevicesGroupText, spaceTag + kDevicesGroupSuffix,
                                    TTreeIcon::tiGroup);
                AddDevices(project, *space, devices);
                // The zones group is added before the devices group. This gives the depths
                // ProjectItemTypeFor relies on: site 1, building 2, floor 3, space 4, group 5,
                // zone or device 6, control point or channel 7.
                s.Children.push_back(std::move(zones));
                s.Children.push_back(std::move(devices));
                f.Children.push_back(std::move(s));
            }
            b.Children.push_back(std::move(f));
        }
        root.Children.push_back(std::move(b));
    }
    return root;
}

// A braced UID is 38 characters long; a shorter tag has no UID, and a longer group tag parses only
// its leading space UID.
std::optional<TGuid> UidOfTag(const std::string& tag) {
    if (tag.size() < 38)
        return std::nullopt;
    return TGuid::TryParse(std::string_view(tag).substr(0, 38));
}

TProjectItemType ProjectItemTypeFor(const TBrevantiProject& project, int depth, const std::string& tag,
                                    const std::string& parentTag) {
    const auto uid = UidOfTag(tag);
    const TSite& site = project.Site();
    switch (depth) {
    case 1:
        return TProjectItemType::pitSite;
    case 2:
        return uid && site.BuildingByUID(*uid) ? TProjectItemType::pitBuilding : TProjectItemType::pitNone;
    case 3:
        return uid && site.FloorByUID(*uid) ? TProjectItemType::pitFloor : TProjectItemType::pitNone;
    case 4:
        return uid && site.PhysicalSpaceByUID(*uid) ? TProjectItemType::pitSpace : TProjectItemType::pitNone;
    // Group nodes stand for no model item.
    case 5:
        return TProjectItemType::pitNone;
    case 6: {
        // At this depth the tag must be exactly a braced UID, with nothing after it.
        if (!uid || tag.size() != 38)
            return TProjectItemType::pitNone;
        // The parent is the zones group only when its tag ends in "}" followed by the zones
        // suffix; any other parent at this depth is treated as a devices group.
        const std::string suffix = std::string("}") + kZonesGroupSuffix;
        const bool underZones =
            parentTag.size() >= suffix.size() && NamesEqual(parentTag.substr(parentTag.size() - suffix.size()), suffix);
        if (underZones)
            return site.LightingZoneByUID(*uid) ? TProjectItemType::pitZone : TProjectItemType::pitNone;
        const TDbDevice* device = project.Devices().DeviceByUID(*uid);
        if (device == nullptr)
            return TProjectItemType::pitNone;
        return device->HasSettings() ? TProjectItemType::pitDeviceWithSettings : TProjectItemType::pitDeviceNoSettings;
    }
    case 7:
        if (!uid)
            return TProjectItemType::pitNone;
        // The channel lookup comes first, and only a UID that is no channel is looked up as a
        // control point.
        if (project.Devices().ChannelByUID(*uid))
            return TProjectItemType::pitChannel;
        return site.LightingConnectionByUID(*uid) ? TProjectItemType::pitControlPoint : TProjectItemType::pitNone;
    default:
        return TProjectItemType::pitNone;
    }
}

// Structural items get the default tabs, with the four object tabs hidden and both list tabs
// shown; pitNone alone yields no value.
std::optional<TWorkTabVisibility> WorkTabsForItemType(TProjectItemType type) {
    TWorkTabVisibility tabs;
    switch (type) {
    case TProjectItemType::pitSite:
    case TProjectItemType::pitBuilding:
    case TProjectItemType::pitFloor:
    case TProjectItemType::pitSpace:
    case TProjectItemType::pitZone:
        return tabs;
    case TProjectItemType::pitControlPoint:
        tabs.ControlPoints = true;
        return tabs;
    case TProjectItemType::pitDeviceWithSettings:
        tabs.DeviceInfo = tabs.Settings = true;
        return tabs;
    case TProjectItemType::pitDeviceNoSettings:
        tabs.DeviceInfo = true;
        return tabs;
    case TProjectItemType::pitChannel:
        tabs.DeviceLinks = true;
        return tabs;
    case TProjectItemType::pitNone:
        break;
    }
    return std::nullopt;
}

// This is the same as a default-constructed value.
TWorkTabVisibility WorkTabsWithoutSelection() {
    return TWorkTabVisibility{};
}

} // namespace brevanti

/*
 * Builds the site trees shown when picking channels to link to a channel, or a channel to assign
 * to a control point, and chooses which nodes open and which is selected. Both builders share
 * BuildSiteTree, which walks site, buildings, floors and spaces and asks a lambda for each space's
 * device nodes. The view functions then find paths by node tags, which are UID strings.
 * TLinkCommands takes such tags back from the UI, edits links or assignments in the document's
 * project, marks the document modified, and returns an outcome that asks for a rebuild and a
 * selection. Every refused or invalid request returns a default outcome.
 */
#include "appcore/device_links.h"

#include "appcore/ui_texts.h"
#include "commissioning/link_capacity.h"
#include "model/brevanti_project.h"
#include "model/name_compare.h"
#include "model/project_document.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace brevanti {

namespace {

// Builds a childless node.
TProjectTreeNode Node(TTreeNodeRole role, std::string text, std::string tag, TTreeIcon icon) {
    TProjectTreeNode node;
    node.Role = role;
    node.Text = std::move(text);
    node.Tag = std::move(tag);
    node.Icon = icon;
    return node;
}

TProjectTreeNode ChannelNode(const TProjectDeviceChannel& channel, bool showTag, TTreeIcon icon) {
    const std::string& name = channel.Channel().GetDeviceChannelName();
    // When asked, a non-empty tag string replaces the channel name as text, and the name moves to
    // the hint.
    const bool tagged = showTag && !channel.GetTagString().empty();
    auto node =
        Node(TTreeNodeRole::tnrChannel, tagged ? channel.GetTagString() : name, channel.GetUID().ToString(), icon);
    if (tagged)
        node.Hint = name;
    return node;
}

// Sort keys by text, for one tree: channel names repeat on every device of a type, and a key costs far more than
// a look-up.
using TSortKeys = std::unordered_map<std::string, std::string>;

void SortByText(std::vector<TProjectTreeNode>& nodes, TSortKeys& cache) {
    // Fewer than two nodes need no order.
    if (nodes.size() < 2)
        return;
    std::vector<std::pair<const std::string*, size_t>> keys;
    keys.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Each text's key is computed once per tree and then reused from the cache.
        auto found = cache.find(nodes[i].Text);
        if (found == cache.end())
            found = cache.emplace(nodes[i].Text, NameSortKey(nodes[i].Text)).first;
        // Pointers to map values stay valid when later inserts rehash the unordered_map, because
        // rehashing moves no elements.
        keys.emplace_back(&found->second, i);
    }
    // The sort is stable, so equal names keep their given order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<TProjectTreeNode> sorted;
    sorted.reserve(nodes.size());
    // Nodes move into their new order by index, with no copies.
    for (const auto& key : keys)
        sorted.push_back(std::move(nodes[key.second]));
    nodes = std::move(sorted);
}

// Site > buildings > floors > spaces, each space filled by `devicesOf`; spaces left without devices are dropped.
// The device list itself is never reordered: a click must not change the saved file.
TProjectTreeNode BuildSiteTree(const TBrevantiProject& project, TSortKeys& keys,
                               const std::function<std::vector<TProjectTreeNode>(const TPhysicalSpace&)>& devicesOf) {
    // Buildings and floors keep project order and stay in the tree even when all their spaces were
    // dropped; only devices, and channels in the builders, are sorted.
    const TSite& site = project.Site();
    auto root = Node(TTreeNodeRole::tnrSite, site.GetSiteName(), site.GetUID().ToString(), TTreeIcon::tiSite);
    for (const auto& building : site.Buildings()) {
        auto b = Node(TTreeNodeRole::tnrBuilding, building->GetBuildingName(), building->GetUID().ToString(),
                      TTreeIcon::tiBuilding);
        for (const auto& floor : building->Floors()) {
            auto f =
                Node(TTreeNodeRole::tnrFloor, floor->GetFloorName(), floor->GetUID().ToString(), TTreeIcon::tiFloor);
            for (const auto& space : floor->PhysicalSpaces()) {
                std::vector<TProjectTreeNode> devices = devicesOf(*space);
                if (devices.empty())
                    continue;
                // The keys cache is shared with the builders' channel sorts, so repeated channel
                // and device names are keyed once.
                SortByText(devices, keys);
                auto s = Node(TTreeNodeRole::tnrSpace, space->GetSpaceName(), space->GetUID().ToString(),
                              TTreeIcon::tiSpace);
                s.Children = std::move(devices);
                f.Children.push_back(std::move(s));
            }
            b.Children.push_back(std::move(f));
        }
        root.Children.push_back(std::move(b));
    }
    return root;
}

// The tags from the root down to the first node with that tag (inclusive); empty when absent.
bool PathTo(const TProjectTreeNode& node, const std::string& tag, std::vector<const TProjectTreeNode*>& path) {
    // The node goes on the path before the check, so a found path ends with the node itself.
    path.push_back(&node);
    if (node.Tag == tag)
        return true;
    for (const auto& child : node.Children)
        if (PathTo(child, tag, path))
            return true;
    // A failed branch removes itself, so on false the path is as it was on entry.
    path.pop_back();
    return false;
}

void AddWithDescendants(const TProjectTreeNode& node, std::set<std::string>& tags) {
    // Leaves (channels) add no tag, so the subtree opens down to the level that holds them.
    if (node.Children.empty())
        return;
    tags.insert(node.Tag);
    for (const auto& child : node.Children)
        AddWithDescendants(child, tags);
}

// Opens the node's ancestors and the node with everything under it, and selects it. A space with nothing to offer
// has no node: then every space that does offer something opens (its devices closed), so they are all in sight.
TChannelTreeView OpenInFull(const TProjectTreeNode& root, const std::string& tag) {
    TChannelTreeView view;
    std::vector<const TProjectTreeNode*> path;
    // With no tag, or no node carrying it, the whole site opens down to its spaces.
    if (tag.empty() || !PathTo(root, tag, path)) {
        view.Expanded.insert(root.Tag);
        for (const auto& building : root.Children) {
            view.Expanded.insert(building.Tag);
            for (const auto& floor : building.Children) {
                // A floor opens only when it has spaces to show.
                if (!floor.Children.empty())
                    view.Expanded.insert(floor.Tag);
                for (const auto& space : floor.Children)
                    view.Expanded.insert(space.Tag);
            }
        }
        return view;
    }
    for (const TProjectTreeNode* node : path)
        view.Expanded.insert(node->Tag);
    // The path already holds the target; this adds it and every node below it that has children.
    AddWithDescendants(*path.back(), view.Expanded);
    view.Select = tag;
    return view;
}

// Whether the subtree holds a linked channel; nodes of the first five levels that do are opened.
bool OpenPathsToLinks(const TProjectTreeNode& node, int depth, std::set<std::string>& expanded) {
    // A channel is a leaf, and its icon records whether it is linked.
    if (node.Role == TTreeNodeRole::tnrChannel)
        return node.Icon == TTreeIcon::tiChannelLinked;
    bool any = false;
    for (const auto& child : node.Children)
        any = OpenPathsToLinks(child, depth + 1, expanded) || any;
    // Called with depth 1 at the root, this opens site 1, building 2, floor 3, space 4 and device
    // 5, so every linked channel is in sight.
    if (any && depth <= 5)
        expanded.insert(node.Tag);
    return any;
}

const TLightingConnection* ConnectionOf(const TSite& site, const TGuid& uid) {
    // An empty UID returns null without a look-up.
    return uid.IsEmpty() ? nullptr : site.LightingConnectionByUID(uid);
}

} // namespace

std::optional<TProjectTreeNode> BuildLinkableChannelsTree(const TBrevantiProject& project, const TGuid& channelUID) {
    const TDbDevices& devices = project.Devices();
    const TProjectDeviceChannel* channel = devices.ChannelByUID(channelUID);
    // The owner is looked up only for a channel that exists; either failure gives no tree.
    const TDbDevice* owner = channel ? devices.DeviceByChannelUID(channelUID) : nullptr;
    if (owner == nullptr)
        return std::nullopt;
    const TProjectChannelLinks& links = devices.ChannelLinks();
    TSortKeys keys;
    return BuildSiteTree(project, keys, [&](const TPhysicalSpace& space) {
        std::vector<TProjectTreeNode> nodes;
        for (const TDbDevice* device : devices.DevicesInSpace(space.GetUID())) {
            // The owner's own channels are never offered.
            if (device == owner)
                continue;
            std::vector<TProjectTreeNode> channels;
            for (const auto& other : device->Channels()) {
                // Index 0 or below is the device channel, which takes no links.
                if (other->Channel().GetDeviceChannelIndex() <= 0)
                    continue;
                const TGuid& uid = other->GetUID();
                // A channel is offered if a link is possible in either direction.
                if (!devices.ChannelsCanLink(channelUID, uid) && !devices.ChannelsCanLink(uid, channelUID))
                    continue;
                // A link in either direction marks the channel as linked.
                const bool linked = links.HasLink(channelUID, uid) || links.HasLink(uid, channelUID);
                channels.push_back(
                    ChannelNode(*other, true, linked ? TTreeIcon::tiChannelLinked : TTreeIcon::tiChannelUnlinked));
            }
            if (channels.empty())
                continue;
            SortByText(channels, keys);
            auto node = Node(TTreeNodeRole::tnrDevice, DeviceNodeText(*device), device->GetDeviceUID().ToString(),
                             TTreeIcon::tiDevice);
            node.Children = std::move(channels);
            nodes.push_back(std::move(node));
        }
        return nodes;
    });
}

// When any offered channel is linked, only the paths to the links open and nothing is selected.
// Otherwise the owner's space opens in full; if that space has no node, every space opens instead.
TChannelTreeView LinkableChannelsView(const TBrevantiProject& project, const TProjectTreeNode& root,
                                      const TGuid& channelUID) {
    TChannelTreeView view;
    OpenPathsToLinks(root, 1, view.Expanded);
    if (!view.Expanded.empty())
        return view;
    const TDbDevice* owner = project.Devices().DeviceByChannelUID(channelUID);
    return OpenInFull(root, owner ? owner->GetSpaceUID().ToString() : std::string());
}

// A channel counts as assigned only when both sides agree: the control point names the channel,
// and that channel names the control point back.
TProjectDeviceChannel* AssignedChannelOf(const TBrevantiProject& project, const TGuid& controlPointUID) {
    const TLightingConnection* point = ConnectionOf(project.Site(), controlPointUID);
    if (point == nullptr || point->GetChannelUID().IsEmpty())
        return nullptr;
    TProjectDeviceChannel* channel = project.Devices().ChannelByUID(point->GetChannelUID());
    return channel != nullptr && channel->GetControlPointUID() == controlPointUID ? channel : nullptr;
}

std::optional<TProjectTreeNode> BuildAssignableChannelsTree(const TBrevantiProject& project,
                                                            const TGuid& controlPointUID) {
    // An unknown control point gives no tree at all, while a control point with no candidates
    // gives a tree without spaces.
    if (ConnectionOf(project.Site(), controlPointUID) == nullptr)
        return std::nullopt;
    const TProjectDeviceChannel* assigned = AssignedChannelOf(project, controlPointUID);
    // Which control points name which channel, once for the whole site: a channel is free unless its control
    // point names it back.
    std::unordered_map<TGuid, TGuid> channelOfPoint;
    for (const auto& building : project.Site().Buildings())
        for (const auto& floor : building->Floors())
            for (const auto& space : floor->PhysicalSpaces())
                for (const auto& zone : space->LightingZones())
                    for (const auto& point : zone->LightingConnections())
                        channelOfPoint.try_emplace(point->GetUID(), point->GetChannelUID());
    // For example, a channel naming point P is taken only while P's entry names this channel; if P
    // is unknown or names another channel, the channel is free.
    auto isFree = [&](const TProjectDeviceChannel& channel) {
        const TGuid& point = channel.GetControlPointUID();
        if (point.IsEmpty() || point == controlPointUID)
            return true;
        const auto found = channelOfPoint.find(point);
        return found == channelOfPoint.end() || found->second != channel.GetUID();
    };
    // Only output channels (index above 0) of the lighting-controller type can be assigned.
    auto isOutput = [](const TProjectDeviceChannel& channel) {
        return channel.Channel().GetDeviceChannelIndex() > 0 &&
               channel.Channel().GetDeviceChannelType().DeviceChannelTypeId == kChannelTypeLightingController;
    };
    TSortKeys keys;
    return BuildSiteTree(project, keys, [&](const TPhysicalSpace& space) {
        std::vector<TProjectTreeNode> nodes;
        for (const TDbDevice* device : project.Devices().DevicesInSpace(space.GetUID())) {
            if (!device->IsLightingController())
                continue;
            std::vector<TProjectTreeNode> channels;
            for (const auto& channel : device->Channels()) {
                // An assigned control point shows only its channel, so the choice is to keep it or
                // remove it.
                if (assigned != nullptr) {
                    if (channel.get() == assigned)
                        channels.push_back(ChannelNode(*channel, false, TTreeIcon::tiControlPointAssigned));
                } else if (isOutput(*channel) && isFree(*channel)) {
                    channels.push_back(ChannelNode(*channel, false, TTreeIcon::tiControlPointFree));
                }
            }
            if (channels.empty())
                continue;
            SortByText(channels, keys);
            auto node = Node(TTreeNodeRole::tnrDevice, DeviceNodeText(*device), device->GetDeviceUID().ToString(),
                             TTreeIcon::tiDevice);
            node.Children = std::move(channels);
            nodes.push_back(std::move(node));
        }
        return nodes;
    });
}

TChannelTreeView AssignableChannelsView(const TBrevantiProject& project, const TProjectTreeNode& root,
                                        const TGuid& controlPointUID) {
    // The assigned channel is selected, and its ancestors open.
    if (const TProjectDeviceChannel* assigned = AssignedChannelOf(project, controlPointUID)) {
        TChannelTreeView view;
        std::vector<const TProjectTreeNode*> path;
        if (PathTo(root, assigned->GetUID().ToString(), path)) {
            // The channel itself is a leaf, so only the nodes above it open.
            path.pop_back();
            for (const TProjectTreeNode* node : path)
                view.Expanded.insert(node->Tag);
            view.Select = assigned->GetUID().ToString();
        }
        // If the assigned channel is not in the tree, the view stays empty.
        return view;
    }
    // Otherwise the space of the control point's zone opens in full, or every space opens when the
    // zone or its node is missing.
    const TLightingZone* zone = project.Site().LightingZoneForConnection(controlPointUID);
    return OpenInFull(root, zone ? zone->GetPhysicalSpaceUID().ToString() : std::string());
}

std::string LinkTableFullMessage(const std::string& device, int capacity) {
    return texts::kLinkTableFullStart + device + texts::kLinkTableFullMiddle + std::to_string(capacity) +
           texts::kLinkTableFullEnd;
}

// Both references are held for the object's lifetime, so the document and dialogs must outlive it.
TLinkCommands::TLinkCommands(TProjectDocument& document, IMainWindowDialogs& dialogs)
    : fDocument(document), fDialogs(dialogs) {}

TCommandOutcome TLinkCommands::LinkChannels(const std::string& senderTag, const std::string& receiverTag,
                                            const std::string& selectTag) {
    TCommandOutcome outcome;
    const auto sender = UidOfTag(senderTag);
    const auto receiver = UidOfTag(receiverTag);
    TDbDevices& devices = fDocument.Project().Devices();
    // A tag that is not a UID ends the command with nothing changed.
    if (!sender || !receiver)
        return outcome;
    const TDbDevice* from = devices.DeviceByChannelUID(*sender);
    const TDbDevice* to = devices.DeviceByChannelUID(*receiver);
    // A device's own channels and its device channel are never offered for links.
    if (from == nullptr || to == nullptr || from == to ||
        devices.ChannelByUID(*sender)->Channel().GetDeviceChannelIndex() <= 0 ||
        devices.ChannelByUID(*receiver)->Channel().GetDeviceChannelIndex() <= 0)
        return outcome;
    TProjectChannelLinks& links = devices.ChannelLinks();
    std::vector<TProjectLinkRef> added;
    // Each direction is added on its own when it is allowed and not yet present, so one call may
    // add two links.
    if (devices.ChannelsCanLink(*sender, *receiver) && !links.HasLink(*sender, *receiver))
        added.emplace_back(*sender, *receiver);
    if (devices.ChannelsCanLink(*receiver, *sender) && !links.HasLink(*receiver, *sender))
        added.emplace_back(*receiver, *sender);
    // If both directions exist already or neither is allowed, nothing changes.
    if (added.empty())
        return outcome;
    // The upload would fail on a table that cannot hold the link: say so now, while the engineer is at it.
    if (const auto overflow = LinkTableOverflowFor(devices, added)) {
        fDialogs.ShowError(texts::kLinkTableFullTitle,
                           LinkTableFullMessage(DeviceNodeText(*overflow->Receiver), overflow->Fill.Capacity));
        return outcome;
    }
    for (const auto& [s, r] : added)
        links.AddLink(s, r);
    // The tree is rebuilt and the given tag selected, since the icons of the linked channels
    // change.
    outcome.ModelChanged = outcome.Rebuild = true;
    outcome.Select = selectTag;
    fDocument.SetModified();
    return outcome;
}

// A link in either direction counts.
bool TLinkCommands::ChannelsLinked(const std::string& channelTag, const std::string& otherTag) const {
    const auto a = UidOfTag(channelTag);
    const auto b = UidOfTag(otherTag);
    const TProjectChannelLinks& links = fDocument.Project().Devices().ChannelLinks();
    return a && b && (links.HasLink(*a, *b) || links.HasLink(*b, *a));
}

TCommandOutcome TLinkCommands::RemoveLink(const std::string& channelTag, const std::string& otherTag) {
    TCommandOutcome outcome;
    // This check also proves that both tags parse, which the dereferences below rely on.
    if (!ChannelsLinked(channelTag, otherTag))
        return outcome;
    const TGuid a = *UidOfTag(channelTag);
    const TGuid b = *UidOfTag(otherTag);
    TProjectChannelLinks& links = fDocument.Project().Devices().ChannelLinks();
    // Both directions are removed, so a pair linked both ways ends up fully unlinked.
    links.RemoveLink(a, b);
    links.RemoveLink(b, a);
    outcome.ModelChanged = outcome.Rebuild = true;
    // The first channel stays selected after the rebuild.
    outcome.Select = a.ToString();
    fDocument.SetModified();
    return outcome;
}

bool TLinkCommands::ChannelAssignedTo(const std::string& controlPointTag, const std::string& channelTag) const {
    const auto point = UidOfTag(controlPointTag);
    const auto channel = UidOfTag(channelTag);
    const TProjectDeviceChannel* assigned = point ? AssignedChannelOf(fDocument.Project(), *point) : nullptr;
    // This uses the same mutual check as AssignedChannelOf, so a one-sided leftover never counts
    // as assigned.
    return assigned != nullptr && channel && assigned->GetUID() == *channel;
}

TCommandOutcome TLinkCommands::AssignChannel(const std::string& controlPointTag, const std::string& channelTag) {
    TCommandOutcome outcome;
    const auto pointUID = UidOfTag(controlPointTag);
    const auto channelUID = UidOfTag(channelTag);
    TBrevantiProject& project = fDocument.Project();
    TLightingConnection* point = pointUID ? project.Site().LightingConnectionByUID(*pointUID) : nullptr;
    TProjectDeviceChannel* channel = channelUID ? project.Devices().ChannelByUID(*channelUID) : nullptr;
    // Only output channels of the lighting-controller type are accepted, the same set the tree
    // offers.
    if (point == nullptr || channel == nullptr || channel->Channel().GetDeviceChannelIndex() <= 0 ||
        channel->Channel().GetDeviceChannelType().DeviceChannelTypeId != kChannelTypeLightingController)
        return outcome;
    // A side that names a partner which does not name it back is a leftover: it counts as free and is emptied
    // here, or that control point or channel could never be assigned again.
    const bool pointStale = !point->GetChannelUID().IsEmpty() && AssignedChannelOf(project, *pointUID) == nullptr;
    const TProjectDeviceChannel* channelsPartner =
        channel->GetControlPointUID().IsEmpty() ? nullptr : AssignedChannelOf(project, channel->GetControlPointUID());
    // For example, the channel names point Q, but Q's assigned channel is another one or none, so
    // this side is a leftover.
    const bool channelStale = !channel->GetControlPointUID().IsEmpty() && channelsPartner != channel;
    // A side with a live, mutual partner refuses the new assignment.
    if ((!point->GetChannelUID().IsEmpty() && !pointStale) ||
        (!channel->GetControlPointUID().IsEmpty() && !channelStale))
        return outcome;
    if (pointStale)
        point->SetChannelUID(TGuid{});
    if (channelStale) {
        // The tag string is cleared together with a leftover control point UID.
        channel->SetControlPointUID(TGuid{});
        channel->SetTagString(std::string());
    }
    // The project makes the assignment; if it refuses, the outcome reports no change.
    if (!project.AssignChannelToControlPoint(*channelUID, *pointUID))
        return outcome;
    outcome.ModelChanged = outcome.Rebuild = true;
    // The control point is selected after the rebuild.
    outcome.Select = pointUID->ToString();
    fDocument.SetModified();
    return outcome;
}

TCommandOutcome TLinkCommands::RemoveAssociation(const std::string& controlPointTag, const std::string& channelTag) {
    TCommandOutcome outcome;
    // A mutual assignment between exactly these two is required, which also proves that both tags
    // parse.
    if (!ChannelAssignedTo(controlPointTag, channelTag))
        return outcome;
    const TGuid point = *UidOfTag(controlPointTag);
    // The project performs the release, and a refusal reports no change.
    if (!fDocument.Project().ReleaseChannelFromControlPoint(*UidOfTag(channelTag), point))
        return outcome;
    outcome.ModelChanged = outcome.Rebuild = true;
    outcome.Select = point.ToString();
    fDocument.SetModified();
    return outcome;
}

} // namespace brevanti

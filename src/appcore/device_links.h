#pragma once

#include "appcore/main_window_dialogs.h"
#include "appcore/project_commands.h"
#include "appcore/project_tree.h"
#include "model/guid.h"

#include <optional>
#include <set>
#include <string>

namespace brevanti {

class TBrevantiProject;
class TProjectDeviceChannel;
class TProjectDocument;

// How one of the two channel trees opens: the nodes expanded (by tag) and the node selected (empty: none).
struct TChannelTreeView {
    std::set<std::string> Expanded;
    std::string Select;
};

// The channels a channel can be linked with: site > buildings > floors > spaces > devices (other than the
// channel's own) > their channels (library index above 0) that may link with it in either direction, linked ones
// with the linked icon. Spaces without such devices are left out; buildings and floors stay. None when the channel
// is not in the project. The project's device list keeps its order.
std::optional<TProjectTreeNode> BuildLinkableChannelsTree(const TBrevantiProject& project, const TGuid& channelUID);
// Every path to a linked channel is open; without any, the channel's own space is open in full and selected.
TChannelTreeView LinkableChannelsView(const TBrevantiProject& project, const TProjectTreeNode& root,
                                      const TGuid& channelUID);

// The lighting-controller channels a control point can be given, from every space of the site: only its own
// channel while it has one, otherwise every free output channel. None when the control point is not in the site.
std::optional<TProjectTreeNode> BuildAssignableChannelsTree(const TBrevantiProject& project,
                                                            const TGuid& controlPointUID);
// An assigned control point selects its channel; a free one opens its own space in full and selects it.
TChannelTreeView AssignableChannelsView(const TBrevantiProject& project, const TProjectTreeNode& root,
                                        const TGuid& controlPointUID);

// The channel assigned to the control point. An assignment holds only while both sides name each other: a half
// left behind by an older file or an interrupted edit counts as free on both sides.
TProjectDeviceChannel* AssignedChannelOf(const TBrevantiProject& project, const TGuid& controlPointUID);

// The refusal of a link that the receiver's link table cannot hold.
std::string LinkTableFullMessage(const std::string& device, int capacity);

// The commands of the two channel trees. Each looks both ends up again by their tags and does nothing when one is
// gone; every change marks the document modified and selects the project-tree node the tab was opened for.
class TLinkCommands {
public:
    TLinkCommands(TProjectDocument& document, IMainWindowDialogs& dialogs);

    // A channel dropped on another: the link sender to receiver and the one back, each where the link rule allows
    // it. When a receiver's link table could not hold its new link, nothing is linked and the engineer is told why.
    TCommandOutcome LinkChannels(const std::string& senderTag, const std::string& receiverTag,
                                 const std::string& selectTag);
    // Removes the links between the two channels in both directions.
    TCommandOutcome RemoveLink(const std::string& channelTag, const std::string& otherTag);
    bool ChannelsLinked(const std::string& channelTag, const std::string& otherTag) const;

    // Gives the channel to the control point when both are free; otherwise nothing happens and nothing is said.
    TCommandOutcome AssignChannel(const std::string& controlPointTag, const std::string& channelTag);
    // Frees both sides when they name each other.
    TCommandOutcome RemoveAssociation(const std::string& controlPointTag, const std::string& channelTag);
    bool ChannelAssignedTo(const std::string& controlPointTag, const std::string& channelTag) const;

private:
    TProjectDocument& fDocument;
    IMainWindowDialogs& fDialogs;
};

} // namespace brevanti

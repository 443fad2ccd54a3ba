/*
 * Builds the two tabs that show a channel tree for one item chosen in the project tree: Device
 * Links for a project channel and Control Points for a control point. The base class lays out the
 * caption, tree and hint. It routes the context menu, item activation and drops, each wrapped in
 * RunCommand, to virtual hooks that the subclasses implement. Each subclass stores only the tag of
 * its item and resolves it to model objects when shown. User actions become TLinkCommands calls
 * whose outcomes reach OnOutcome only when the model changed.
 */
#include "ui/channel_tree_tab.h"

#include "appcore/ui_texts.h"
#include "model/brevanti_project.h"
#include "model/project_document.h"
#include "ui/guarded.h"

#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brevanti {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TChannelTreeTab::TChannelTreeTab(TProjectDocument& document, IMainWindowDialogs& dialogs, TDropSource channelSource,
                                 const char* menuEntry, const char* hint, const char* accessibleName)
    : fDocument(document), fCommands(document, dialogs) {
    setAccessibleName(accessibleName);
    // The layout is parented to the tab and adopts the widgets added to it, so Qt deletes them
    // with the tab.
    auto* layout = new QVBoxLayout(this);
    fCaption = new QLabel;
    QFont bold = fCaption->font();
    bold.setBold(true);
    fCaption->setFont(bold);
    fCaption->setWordWrap(true);
    fCaption->setAccessibleName(QString(accessibleName) + " caption");
    layout->addWidget(fCaption);
    fTree = new TChannelTreeWidget(channelSource);
    fTree->setAccessibleName(QString(accessibleName) + " tree");
    layout->addWidget(fTree, 1);
    auto* hintLabel = new QLabel(hint);
    hintLabel->setWordWrap(true);
    hintLabel->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hintLabel);

    // One menu with one action is built once; ContextMenuFor only toggles the action's enabled
    // state before each showing.
    fMenu = new QMenu(this);
    fMenuEntry = fMenu->addAction(menuEntry);
    connect(fMenuEntry, &QAction::triggered, this, [this] { RunCommand([&] { RunMenuEntry(); }); });
    connect(fTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        RunCommand([&] {
            // The menu opens 24 pixels right of the current item's bottom-left corner, not at the
            // cursor; ContextMenuFor has just made the clicked item current.
            if (QMenu* menu = ContextMenuFor(fTree->itemAt(pos)))
                menu->exec(fTree->viewport()->mapToGlobal(fTree->visualItemRect(fTree->currentItem()).bottomLeft() +
                                                          QPoint(24, 0)));
        });
    });
    connect(fTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        RunCommand([&] {
            if (TChannelTreeWidget::IsChannelNode(item))
                ActivateChannel(item->data(0, kTagRole).toString().toStdString());
        });
    });
    // Drops arrive through the widget's callback rather than a Qt signal, and only the target's
    // tag is passed on.
    fTree->OnDrop = [this](TDropSource source, const std::string& uid, const TTreeNodeRef& target) {
        RunCommand([&] { OnTreeDrop(source, uid, target.Tag); });
    };
}

QMenu* TChannelTreeTab::ContextMenuFor(QTreeWidgetItem* item) {
    if (!TChannelTreeWidget::IsChannelNode(item))
        return nullptr;
    // Making the item current lets RemoveLink and RemoveAssociation find it later through
    // CurrentChannelTag.
    fTree->setCurrentItem(item);
    fMenuEntry->setEnabled(MenuEntryEnabled(item->data(0, kTagRole).toString().toStdString()));
    return fMenu;
}

void TChannelTreeTab::Fill(std::optional<TProjectTreeNode> root, const TChannelTreeView& view, const QString& caption) {
    // Blocks the tree's signals while it is cleared, repopulated and reselected.
    const QSignalBlocker block(fTree);
    fCaption->setText(caption);
    if (!root) {
        fTree->clear();
        return;
    }
    fTree->Populate(std::move(*root), view.Expanded);
    // With no tag to select, no node stays current from the previous contents.
    if (!view.Select.empty())
        fTree->SelectTreeViewItemByTagString(view.Select);
    else
        fTree->setCurrentItem(nullptr);
}

std::string TChannelTreeTab::CurrentChannelTag() const {
    const QTreeWidgetItem* item = fTree->currentItem();
    // Empty when nothing is current or the current node is not a channel.
    return TChannelTreeWidget::IsChannelNode(item) ? item->data(0, kTagRole).toString().toStdString() : std::string();
}

void TChannelTreeTab::Report(const TCommandOutcome& outcome) {
    // Outcomes that left the model unchanged are dropped, so the window does not rebuild after a
    // no-op.
    if (outcome.ModelChanged && OnOutcome)
        OnOutcome(outcome);
}

// --- "Device Links"

TDeviceLinksTab::TDeviceLinksTab(TProjectDocument& document, IMainWindowDialogs& dialogs, QWidget* parent)
    : TChannelTreeTab(document, dialogs, TDropSource::dsLinkableChannel, texts::kRemoveLink, texts::kDeviceLinksHint,
                      texts::kDeviceLinksTab) {
    // The base constructor takes no parent, so the parent is set here.
    setParent(parent);
}

void TDeviceLinksTab::ShowChannel(const std::string& channelTag) {
    fChannelTag = channelTag;
    const TBrevantiProject& project = fDocument.Project();
    const auto uid = UidOfTag(channelTag);
    // A missing channel or device, or a tag with no UID, empties the tab. The channel gives the
    // caption's name and the device its second part.
    const TProjectDeviceChannel* channel = uid ? project.Devices().ChannelByUID(*uid) : nullptr;
    const TDbDevice* device = uid ? project.Devices().DeviceByChannelUID(*uid) : nullptr;
    if (channel == nullptr || device == nullptr) {
        Fill(std::nullopt, {}, {});
        return;
    }
    auto root = BuildLinkableChannelsTree(project, *uid);
    const TChannelTreeView view = root ? LinkableChannelsView(project, *root, *uid) : TChannelTreeView{};
    // The channel's own tag string, when set, takes precedence over the device's channel name.
    const std::string& name =
        channel->GetTagString().empty() ? channel->Channel().GetDeviceChannelName() : channel->GetTagString();
    Fill(std::move(root), view, Q(name + "  –  " + DeviceNodeText(*device)));
}

void TDeviceLinksTab::HandleDrop(TDropSource source, const std::string& uid, const std::string& targetTag) {
    // The project tree's channel is the sender, the channel it lands on the receiver (and back where allowed).
    if (source == TDropSource::dsChannelNode)
        Report(fCommands.LinkChannels(uid, targetTag, uid));
}

void TDeviceLinksTab::DropOnProjectTree(const std::string& channelTag, const TTreeNodeRef& target) {
    // Only a drop on a project-tree channel links. Here the target is the third LinkChannels
    // argument, whereas HandleDrop passes the dragged channel there.
    if (ProjectItemTypeFor(fDocument.Project(), target.Depth, target.Tag, target.ParentTag) ==
        TProjectItemType::pitChannel)
        Report(fCommands.LinkChannels(channelTag, target.Tag, target.Tag));
}

void TDeviceLinksTab::ActivateChannel(const std::string& channelTag) {
    // Acts like dropping the tab's channel on the activated one: the tab's channel goes first and
    // third.
    Report(fCommands.LinkChannels(fChannelTag, channelTag, fChannelTag));
}

bool TDeviceLinksTab::MenuEntryEnabled(const std::string& channelTag) const {
    // Remove Link is enabled only when the two channels are already linked.
    return fCommands.ChannelsLinked(fChannelTag, channelTag);
}

void TDeviceLinksTab::RemoveLink() {
    Report(fCommands.RemoveLink(fChannelTag, CurrentChannelTag()));
}

// --- "Control Points"

TControlPointsTab::TControlPointsTab(TProjectDocument& document, IMainWindowDialogs& dialogs, QWidget* parent)
    : TChannelTreeTab(document, dialogs, TDropSource::dsAssignableChannel, texts::kRemoveAssociationToControlPoint,
                      texts::kControlPointsHint, texts::kControlPointsTab) {
    setParent(parent);
}

void TControlPointsTab::ShowControlPoint(const std::string& controlPointTag) {
    fControlPointTag = controlPointTag;
    const TBrevantiProject& project = fDocument.Project();
    const auto uid = UidOfTag(controlPointTag);
    const TSite& site = project.Site();
    // Each lookup depends on the one before, so a missing point, zone or space leaves the rest
    // null and empties the tab.
    const TLightingConnection* point = uid ? site.LightingConnectionByUID(*uid) : nullptr;
    const TLightingZone* zone = point ? site.LightingZoneForConnection(*uid) : nullptr;
    const TPhysicalSpace* space = zone ? site.PhysicalSpaceByUID(zone->GetPhysicalSpaceUID()) : nullptr;
    if (space == nullptr) {
        Fill(std::nullopt, {}, {});
        return;
    }
    auto root = BuildAssignableChannelsTree(project, *uid);
    const TChannelTreeView view = root ? AssignableChannelsView(project, *root, *uid) : TChannelTreeView{};
    Fill(std::move(root), view,
         Q(point->GetConnectionName() + "  –  " + space->GetSpaceName() + ", " + zone->GetZoneName()));
}

void TControlPointsTab::HandleDrop(TDropSource source, const std::string& uid, const std::string& targetTag) {
    // The dragged control point is assigned the channel it lands on; AssignChannel takes the
    // control point first.
    if (source == TDropSource::dsControlPointNode)
        Report(fCommands.AssignChannel(uid, targetTag));
}

void TControlPointsTab::DropOnProjectTree(const std::string& channelTag, const TTreeNodeRef& target) {
    // The order is reversed from HandleDrop: here the project-tree target is the control point and
    // the dragged node is the channel.
    if (ProjectItemTypeFor(fDocument.Project(), target.Depth, target.Tag, target.ParentTag) ==
        TProjectItemType::pitControlPoint)
        Report(fCommands.AssignChannel(target.Tag, channelTag));
}

void TControlPointsTab::ActivateChannel(const std::string& channelTag) {
    Report(fCommands.AssignChannel(fControlPointTag, channelTag));
}

bool TControlPointsTab::MenuEntryEnabled(const std::string& channelTag) const {
    // Remove Association is enabled only for a channel already assigned to the tab's control
    // point.
    return fCommands.ChannelAssignedTo(fControlPointTag, channelTag);
}

void TControlPointsTab::RemoveAssociation() {
    Report(fCommands.RemoveAssociation(fControlPointTag, CurrentChannelTag()));
}

} // namespace brevanti

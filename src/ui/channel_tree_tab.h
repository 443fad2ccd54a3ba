#pragma once

#include "appcore/device_links.h"
#include "ui/channel_tree_widget.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;

namespace brevanti {

class TProjectDocument;

// What the "Device Links" and "Control Points" tabs share: a caption naming what the tab is for, the channel tree
// with its one-entry menu, and a hint on how to use it. The tab keeps only tags and looks the model up again on
// every action, so it can never act on something that is gone.
class TChannelTreeTab : public QWidget {
public:
    TChannelTreeWidget* Tree() const { return fTree; }
    QLabel* Caption() const { return fCaption; }
    // The node's menu with its entry enabled as it applies; none for a node that is not a channel.
    QMenu* ContextMenuFor(QTreeWidgetItem* item);

    // After a command: the window rebuilds the project tree and selects the node named in the outcome.
    std::function<void(const TCommandOutcome&)> OnOutcome;

protected:
    TChannelTreeTab(TProjectDocument& document, IMainWindowDialogs& dialogs, TDropSource channelSource,
                    const char* menuEntry, const char* hint, const char* accessibleName);

    // Fills the tree (none: empties the tab) and opens it as the view says.
    void Fill(std::optional<TProjectTreeNode> root, const TChannelTreeView& view, const QString& caption);
    std::string CurrentChannelTag() const;
    void Report(const TCommandOutcome& outcome);

    virtual void OnTreeDrop(TDropSource source, const std::string& uid, const std::string& targetTag) = 0;
    // Enter on a channel: what dropping the project tree's node on it does, for those who work without a mouse.
    virtual void ActivateChannel(const std::string& channelTag) = 0;
    virtual bool MenuEntryEnabled(const std::string& channelTag) const = 0;
    virtual void RunMenuEntry() = 0;

    TProjectDocument& fDocument;
    TLinkCommands fCommands;

private:
    TChannelTreeWidget* fTree;
    QLabel* fCaption;
    QMenu* fMenu;
    QAction* fMenuEntry;
};

// "Device Links": the channels the project tree's selected channel can be linked with.
class TDeviceLinksTab : public TChannelTreeTab {
public:
    TDeviceLinksTab(TProjectDocument& document, IMainWindowDialogs& dialogs, QWidget* parent = nullptr);

    // The project channel the tab is for; an empty tag (or a channel that is gone) empties it.
    void ShowChannel(const std::string& channelTag);
    const std::string& ChannelTag() const { return fChannelTag; }
    // A project-tree node dropped on a node of this tree.
    void HandleDrop(TDropSource source, const std::string& uid, const std::string& targetTag);
    // A channel of this tree dropped on a project-tree node.
    void DropOnProjectTree(const std::string& channelTag, const TTreeNodeRef& target);
    // "Remove Link" between the tab's channel and the channel selected here.
    void RemoveLink();

protected:
    void OnTreeDrop(TDropSource source, const std::string& uid, const std::string& targetTag) override {
        HandleDrop(source, uid, targetTag);
    }
    void ActivateChannel(const std::string& channelTag) override;
    bool MenuEntryEnabled(const std::string& channelTag) const override;
    void RunMenuEntry() override { RemoveLink(); }

private:
    std::string fChannelTag;
};

// "Control Points": the controller channels the project tree's selected control point can be given.
class TControlPointsTab : public TChannelTreeTab {
public:
    TControlPointsTab(TProjectDocument& document, IMainWindowDialogs& dialogs, QWidget* parent = nullptr);

    void ShowControlPoint(const std::string& controlPointTag);
    const std::string& ControlPointTag() const { return fControlPointTag; }
    void HandleDrop(TDropSource source, const std::string& uid, const std::string& targetTag);
    void DropOnProjectTree(const std::string& channelTag, const TTreeNodeRef& target);
    // "Remove Association to Control Point" for the channel selected here.
    void RemoveAssociation();

protected:
    void OnTreeDrop(TDropSource source, const std::string& uid, const std::string& targetTag) override {
        HandleDrop(source, uid, targetTag);
    }
    void ActivateChannel(const std::string& channelTag) override;
    bool MenuEntryEnabled(const std::string& channelTag) const override;
    void RunMenuEntry() override { RemoveAssociation(); }

private:
    std::string fControlPointTag;
};

} // namespace brevanti

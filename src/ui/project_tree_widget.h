#pragma once

#include "appcore/project_commands.h"
#include "appcore/project_tree.h"

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace brevanti {

inline constexpr const char* kDragMimeType = "application/x-brevanti-item";
inline constexpr int kTagRole = Qt::UserRole;
inline constexpr int kNodeRoleRole = Qt::UserRole + 1;
inline constexpr int kDetailRole = Qt::UserRole + 2;

QMimeData* MakeDragData(TDropSource source, const std::string& uid);

// The project tree: rebuilt from the model after every command, never edited in place. It accepts drops of device
// types, discovered controllers, its own device nodes and the channels of the two channel trees, and hands them to
// the window as plain (source, target) pairs; it never moves its own items.
class TProjectTreeWidget : public QTreeWidget {
public:
    explicit TProjectTreeWidget(QWidget* parent = nullptr);

    // Rebuilds every node; a node is expanded exactly when its tag is in the set.
    void Populate(TProjectTreeNode root, const std::set<std::string>& expanded);
    // The tags of the expanded nodes that can be seen (collapsed nodes are not descended into).
    std::set<std::string> TagStringsOfVisibleExpandedNodes() const;
    // Selects the first node (depth first) whose tag is the given one, opening its ancestors and scrolling to it.
    QTreeWidgetItem* SelectTreeViewItemByTagString(const std::string& tag);
    static TTreeNodeRef RefOf(const QTreeWidgetItem* item);
    // The model the tree shows (as of the last Populate).
    const TProjectTreeNode& Model() const { return fModel; }

    std::function<void(TDropSource, const std::string& uid, const TTreeNodeRef& target)> OnDrop;

protected:
    // What a node is when dragged out of this tree; none: it cannot be dragged.
    virtual std::optional<TDropSource> DragSourceFor(TTreeNodeRole role) const;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The channels of a device are made when the device is first opened: a large site has many thousands of them,
    // and a rebuild after each command must stay quick.
    void FillLazyChildren(QTreeWidgetItem* item);

    TProjectTreeNode fModel;
};

// An entry with a second, quieter line (the detail role) under its text.
class TDetailLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list whose entries can be dragged onto the tree but never reordered.
class TDragSourceList : public QListWidget {
public:
    TDragSourceList(TDropSource source, QWidget* parent = nullptr);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

private:
    TDropSource fSource;
};

} // namespace brevanti

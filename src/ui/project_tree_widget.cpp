/*
 * Shows a project tree built from a TProjectTreeNode model, with generated icons, drag and drop
 * between the tree and drag-source lists, and a two-line item delegate. Populate takes the model
 * into fModel, rebuilds all items and reopens nodes whose tags are in the expanded set. A closed
 * device with children gets only an expand indicator and its node's address; its children are made
 * when it is first expanded, or when a selection by tag needs them. Drag payloads carry a kind and
 * a uid as UTF-8 text. Drops never move items; they hand the source, uid and target reference to
 * OnDrop.
 */
#include "ui/project_tree_widget.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include <map>

namespace brevanti {

namespace {

// Draws a 16 px icon: a circle or rounded square filled with the colour and outlined in a darker
// shade, with an optional white bold letter.
QIcon MakeIcon(QColor color, bool round, QChar letter = {}) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(150), 1));
    painter.setBrush(color);
    if (round)
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    else
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    if (!letter.isNull()) {
        QFont font = painter.font();
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    }
    return QIcon(pixmap);
}

const QIcon& IconFor(TTreeIcon icon) {
    // Built once, on the first call, and shared by every item.
    static const std::map<TTreeIcon, QIcon> icons = {
        {TTreeIcon::tiSite, MakeIcon(QColor(0x33, 0x63, 0x9B), false, 'S')},
        {TTreeIcon::tiBuilding, MakeIcon(QColor(0x5B, 0x6B, 0x8C), false, 'B')},
        {TTreeIcon::tiFloor, MakeIcon(QColor(0x6C, 0x8E, 0xA8), false, 'F')},
        {TTreeIcon::tiSpace, MakeIcon(QColor(0x4F, 0x9D, 0x8C), false, 'R')},
        {TTreeIcon::tiGroup, MakeIcon(QColor(0x9A, 0x9E, 0xA6), false)},
        {TTreeIcon::tiZone, MakeIcon(QColor(0xD0, 0x9B, 0x2C), false, 'Z')},
        {TTreeIcon::tiControlPointAssigned, MakeIcon(QColor(0x2E, 0xA0, 0x43), true)},
        {TTreeIcon::tiControlPointFree, MakeIcon(QColor(0xB8, 0xBC, 0xC4), true)},
        {TTreeIcon::tiDevice, MakeIcon(QColor(0x7A, 0x5C, 0xA8), false, 'D')},
        {TTreeIcon::tiChannelLinked, MakeIcon(QColor(0x1F, 0x8F, 0xD0), true)},
        {TTreeIcon::tiChannelUnlinked, MakeIcon(QColor(0xC8, 0xCC, 0xD2), true)},
    };
    // at throws std::out_of_range for an icon that has no entry in the map.
    return icons.at(icon);
}

// Holds the address of a device's model node until its children are built.
constexpr int kModelNodeRole = Qt::UserRole + 3;

// Declared ahead because MakeItem and AddChildren call each other.
QTreeWidgetItem* MakeItem(const TProjectTreeNode& node, const std::set<std::string>& expanded,
                          std::vector<QTreeWidgetItem*>& toExpand);

void AddChildren(QTreeWidgetItem* item, const TProjectTreeNode& node, const std::set<std::string>& expanded,
                 std::vector<QTreeWidgetItem*>& toExpand) {
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(node.Children.size()));
    for (const auto& child : node.Children)
        children.append(MakeItem(child, expanded, toExpand));
    item->addChildren(children);
}

QTreeWidgetItem* MakeItem(const TProjectTreeNode& node, const std::set<std::string>& expanded,
                          std::vector<QTreeWidgetItem*>& toExpand) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(node.Text));
    item->setData(0, kTagRole, QString::fromStdString(node.Tag));
    item->setData(0, kNodeRoleRole, static_cast<int>(node.Role));
    item->setIcon(0, IconFor(node.Icon));
    if (!node.Hint.empty())
        item->setToolTip(0, QString::fromStdString(node.Hint));
    // Every item accepts drops; only devices, channels and control points can be dragged, matching
    // DragSourceFor.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (node.Role == TTreeNodeRole::tnrDevice || node.Role == TTreeNodeRole::tnrChannel ||
        node.Role == TTreeNodeRole::tnrControlPoint)
        flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    const bool open = expanded.count(node.Tag) > 0;
    if (!node.Children.empty()) {
        // A closed device defers its children. The indicator shows an arrow without children, and
        // the stored address must stay valid in fModel until the next Populate.
        if (node.Role == TTreeNodeRole::tnrDevice && !open) {
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            item->setData(0, kModelNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
        } else {
            AddChildren(item, node, expanded, toExpand);
        }
    }
    // Collected instead of expanded here, because the item is not in a tree yet.
    if (open)
        toExpand.push_back(item);
    return item;
}

void CollectExpanded(const QTreeWidgetItem* item, std::set<std::string>& tags) {
    // Stops at closed items, so tags below a closed parent are never collected.
    if (!item->isExpanded())
        return;
    tags.insert(item->data(0, kTagRole).toString().toStdString());
    for (int i = 0; i < item->childCount(); ++i)
        CollectExpanded(item->child(i), tags);
}

QTreeWidgetItem* FindByTag(QTreeWidgetItem* item, const QString& tag) {
    // Searches depth first and returns the first item with the tag.
    if (item->data(0, kTagRole).toString() == tag)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (auto* found = FindByTag(item->child(i), tag))
            return found;
    return nullptr;
}

bool ParseDrag(const QMimeData* data, TDropSource& source, std::string& uid) {
    if (data == nullptr || !data->hasFormat(kDragMimeType))
        return false;
    // The payload is "<kind>\n<uid>"; a uid that contains a newline gives more than two parts and
    // is rejected.
    const QStringList parts = QString::fromUtf8(data->data(kDragMimeType)).split('\n');
    if (parts.size() != 2)
        return false;
    bool ok = false;
    const int kind = parts[0].toInt(&ok);
    // The kind must lie between 0 and dsAssignableChannel, inclusive.
    if (!ok || kind < 0 || kind > static_cast<int>(TDropSource::dsAssignableChannel))
        return false;
    source = static_cast<TDropSource>(kind);
    uid = parts[1].toStdString();
    return true;
}

} // namespace

QMimeData* MakeDragData(TDropSource source, const std::string& uid) {
    auto* data = new QMimeData;
    data->setData(kDragMimeType,
                  QString("%1\n%2").arg(static_cast<int>(source)).arg(QString::fromStdString(uid)).toUtf8());
    return data;
}

TProjectTreeWidget::TProjectTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    // Device and space names are often long and differ only at the end: show them whole and scroll sideways.
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName("Project tree");
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillLazyChildren(item); });
}

void TProjectTreeWidget::FillLazyChildren(QTreeWidgetItem* item) {
    const QVariant node = item->data(0, kModelNodeRole);
    // Runs on every expansion, but only an item that still holds a node address and has no
    // children builds them.
    if (!node.isValid() || item->childCount() > 0)
        return;
    // The address is cleared first so the children are never built twice.
    item->setData(0, kModelNodeRole, QVariant());
    std::vector<QTreeWidgetItem*> toExpand;
    // The empty expanded set means none of the new children open, and any child device that has
    // children is itself deferred.
    AddChildren(item, *reinterpret_cast<const TProjectTreeNode*>(node.value<quintptr>()), {}, toExpand);
}

void TProjectTreeWidget::Populate(TProjectTreeNode root, const std::set<std::string>& expanded) {
    // Updates are held off so the clear and the rebuild repaint once.
    setUpdatesEnabled(false);
    clear();
    // The items keep pointers into the model for their channels made later: the old model goes after the items.
    fModel = std::move(root);
    std::vector<QTreeWidgetItem*> toExpand;
    addTopLevelItem(MakeItem(fModel, expanded, toExpand));
    // Expanded only after the root is in the tree; nodes already open were built with their
    // children, so nothing is deferred here.
    for (auto* item : toExpand)
        item->setExpanded(true);
    setUpdatesEnabled(true);
}

std::set<std::string> TProjectTreeWidget::TagStringsOfVisibleExpandedNodes() const {
    std::set<std::string> tags;
    // Only the unbroken chain of open items from the top is reported.
    for (int i = 0; i < topLevelItemCount(); ++i)
        CollectExpanded(topLevelItem(i), tags);
    return tags;
}

namespace {

// The child indexes from the root to the first node (depth first) with that tag.
bool PathTo(const TProjectTreeNode& node, const std::string& tag, std::vector<int>& path) {
    if (node.Tag == tag)
        return true;
    for (size_t i = 0; i < node.Children.size(); ++i) {
        path.push_back(static_cast<int>(i));
        if (PathTo(node.Children[i], tag, path))
            return true;
        path.pop_back();
    }
    return false;
}

} // namespace

QTreeWidgetItem* TProjectTreeWidget::SelectTreeViewItemByTagString(const std::string& tag) {
    const QString wanted = QString::fromStdString(tag);
    // A node not made yet (a channel of a closed device) is made along its path first.
    std::vector<int> path;
    // The path into fModel matches the items only when there is exactly one top-level item, the
    // one Populate made. Each step builds a deferred item's children before going down, and the
    // walk stops if an item has fewer children than the path expects.
    if (topLevelItemCount() == 1 && PathTo(fModel, tag, path)) {
        QTreeWidgetItem* item = topLevelItem(0);
        for (int index : path) {
            FillLazyChildren(item);
            if (index >= item->childCount())
                break;
            item = item->child(index);
        }
    }
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (auto* item = FindByTag(topLevelItem(i), wanted)) {
            // Opens every ancestor so the found item is visible.
            for (auto* parent = item->parent(); parent != nullptr; parent = parent->parent())
                parent->setExpanded(true);
            setCurrentItem(item);
            scrollToItem(item);
            return item;
        }
    }
    return nullptr;
}

TTreeNodeRef TProjectTreeWidget::RefOf(const QTreeWidgetItem* item) {
    TTreeNodeRef ref;
    if (item == nullptr)
        return ref;
    ref.Tag = item->data(0, kTagRole).toString().toStdString();
    if (item->parent())
        ref.ParentTag = item->parent()->data(0, kTagRole).toString().toStdString();
    // Depth counts the item itself: a top-level item has depth 1 and its child has depth 2. A
    // top-level item's ParentTag is left at its default.
    int depth = 1;
    for (auto* p = item->parent(); p != nullptr; p = p->parent())
        ++depth;
    ref.Depth = depth;
    return ref;
}

QStringList TProjectTreeWidget::mimeTypes() const {
    return {kDragMimeType};
}

std::optional<TDropSource> TProjectTreeWidget::DragSourceFor(TTreeNodeRole role) const {
    switch (role) {
    case TTreeNodeRole::tnrDevice:
        return TDropSource::dsDeviceNode;
    case TTreeNodeRole::tnrChannel:
        return TDropSource::dsChannelNode;
    case TTreeNodeRole::tnrControlPoint:
        return TDropSource::dsControlPointNode;
    default:
        return std::nullopt;
    }
}

QMimeData* TProjectTreeWidget::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Only a single item can be dragged; returning null cancels the drag.
    if (items.size() != 1)
        return nullptr;
    const auto source = DragSourceFor(static_cast<TTreeNodeRole>(items.first()->data(0, kNodeRoleRole).toInt()));
    if (!source)
        return nullptr;
    return MakeDragData(*source, items.first()->data(0, kTagRole).toString().toStdString());
}

void TProjectTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    TDropSource source;
    std::string uid;
    // A move is accepted only with a payload that parses over an item, and always as a copy.
    if (ParseDrag(event->mimeData(), source, uid) && itemAt(event->position().toPoint()) != nullptr) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TProjectTreeWidget::dropEvent(QDropEvent* event) {
    TDropSource source;
    std::string uid;
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The model changes and the tree is rebuilt; the view itself never moves an item.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // OnDrop runs only when there is a target item, a valid payload and a handler set.
    if (target != nullptr && ParseDrag(event->mimeData(), source, uid) && OnDrop)
        OnDrop(source, uid, RefOf(target));
}

void TDetailLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style draws the background and selection with the text removed. The display text is then
    // drawn bold on the first line and the detail text on a second line, both cut to fit the inset
    // area.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString detail = index.data(kDetailRole).toString();
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect area = opt.rect.adjusted(6, 3, -6, -3);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette& palette = opt.palette;
    painter->save();
    QFont bold = opt.font;
    bold.setBold(true);
    painter->setFont(bold);
    // An entry's own colour (the signal level of a discovered controller) is its message; selection still wins.
    const QVariant own = index.data(Qt::ForegroundRole);
    // Selected rows use the highlighted text colour; other rows use the entry's own foreground
    // brush if it has one, or else the normal text colour.
    painter->setPen(selected || !own.canConvert<QBrush>() ? palette.color(selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text)
                                                          : own.value<QBrush>().color());
    const QFontMetrics boldMetrics(bold);
    painter->drawText(QRect(area.left(), area.top(), area.width(), boldMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
    if (!detail.isEmpty()) {
        painter->setFont(opt.font);
        // The detail line uses the placeholder colour, or the highlighted text colour when
        // selected.
        QColor quiet = palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        painter->setPen(quiet);
        const QFontMetrics metrics(opt.font);
        painter->drawText(QRect(area.left(), area.top() + boldMetrics.height() + 1, area.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(detail, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize TDetailLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const int lines = index.data(kDetailRole).toString().isEmpty() ? 1 : 2;
    // The height is one or two lines of font height plus 1, plus 8 px; for example, a 16 px font
    // with a detail line gives 2*17+8 = 42.
    return {QStyledItemDelegate::sizeHint(option, index).width(), lines * (metrics.height() + 1) + 8};
}

TDragSourceList::TDragSourceList(TDropSource source, QWidget* parent) : QListWidget(parent), fSource(source) {
    setDragEnabled(true);
    // Items can be dragged out of the list, but it accepts no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setDragDropOverwriteMode(false);
}

QStringList TDragSourceList::mimeTypes() const {
    return {kDragMimeType};
}

QMimeData* TDragSourceList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.size() != 1)
        return nullptr;
    // The payload pairs the list's fixed source kind with the item's tag.
    return MakeDragData(fSource, items.first()->data(kTagRole).toString().toStdString());
}

} // namespace brevanti

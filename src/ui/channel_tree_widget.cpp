#include "ui/channel_tree_widget.h"

namespace brevanti {

TChannelTreeWidget::TChannelTreeWidget(TDropSource channelSource, QWidget* parent)
    : TProjectTreeWidget(parent), fChannelSource(channelSource) {
    setAccessibleName("Channel tree");
    // Nothing here toggles whole branches on a double-click, as the project tree does.
    setExpandsOnDoubleClick(true);
}

bool TChannelTreeWidget::IsChannelNode(const QTreeWidgetItem* item) {
    return item != nullptr && item->data(0, kNodeRoleRole).toInt() == static_cast<int>(TTreeNodeRole::tnrChannel);
}

std::optional<TDropSource> TChannelTreeWidget::DragSourceFor(TTreeNodeRole role) const {
    if (role == TTreeNodeRole::tnrChannel)
        return fChannelSource;
    return std::nullopt;
}

} // namespace brevanti

#pragma once

#include "ui/project_tree_widget.h"

namespace brevanti {

// The tree of a "Device Links" or "Control Points" tab: built like the project tree from the model, it accepts
// drops from the project tree and lets only its channel nodes be dragged out, as `channelSource`.
class TChannelTreeWidget : public TProjectTreeWidget {
public:
    TChannelTreeWidget(TDropSource channelSource, QWidget* parent = nullptr);

    // Whether the node shows a channel (the only nodes the commands act on).
    static bool IsChannelNode(const QTreeWidgetItem* item);

protected:
    std::optional<TDropSource> DragSourceFor(TTreeNodeRole role) const override;

private:
    TDropSource fChannelSource;
};

} // namespace brevanti

/*
 * Shows a checkable tree of devices built from the project around one source device and copies
 * that device's settings to the ticked device nodes. The model's tree becomes items once in the
 * constructor: each item carries its node's tag and kind in item roles, and the node's expansion
 * is applied after insertion. Ticks spread down a subtree and untick the ancestors, with
 * fPropagating stopping the itemChanged signals this raises from spreading again; SetStates
 * enables OK while anything is ticked. OK runs Apply, which collects the ticked device nodes,
 * copies, reports failures and counts copies in fCopied.
 */
#include "ui/duplicate_settings_window.h"

#include "appcore/main_window_dialogs.h"
#include "appcore/settings_duplication.h"
#include "appcore/wizard_texts.h"
#include "model/brevanti_project.h"
#include "ui/guarded.h"
#include "ui/project_tree_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace brevanti {

namespace {

// Holds the node kind as an int, read back by TickedDevices to tell device nodes from other kinds
// of node.
constexpr int kKindRole = Qt::UserRole + 10;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QTreeWidgetItem* ItemFor(const TDuplicationNode& node) {
    auto* item = new QTreeWidgetItem({Q(node.Text)});
    item->setData(0, kTagRole, Q(node.Tag));
    item->setData(0, kKindRole, static_cast<int>(node.Kind));
    // Every node is checkable, not only devices, so a whole branch can be ticked at once; only
    // device nodes are copied to.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    for (const auto& child : node.Children)
        item->addChild(ItemFor(child));
    return item;
}

// Runs after the item is in the tree and walks items and nodes side by side, which relies on
// ItemFor having added children in the node's order.
void ApplyExpansion(QTreeWidgetItem* item, const TDuplicationNode& node) {
    item->setExpanded(node.Expanded);
    for (int i = 0; i < item->childCount(); ++i)
        ApplyExpansion(item->child(i), node.Children[static_cast<size_t>(i)]);
}

void ForSubtree(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit) {
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        ForSubtree(item->child(i), visit);
}

} // namespace

TfrmDuplicateSettings::TfrmDuplicateSettings(QWidget* parent, IMainWindowDialogs& dialogs, TBrevantiProject& project,
                                             const std::string& sourceUid)
    : QDialog(parent), fDialogs(dialogs), fProject(project), fSourceUid(sourceUid) {
    setWindowTitle(texts::kDuplicateSettingsTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts::kDuplicateSettingsTitle);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);
    fSource = new QLabel;
    fSource->setAccessibleName("Source device");
    fLocation = new QLabel;
    fLocation->setAccessibleName("Location");
    layout->addWidget(fSource);
    layout->addWidget(fLocation);
    fTree = new QTreeWidget;
    fTree->setHeaderHidden(true);
    fTree->setAccessibleName("Devices to copy to");
    // Double-click is taken over by ToggleSubtree, so Qt's own one-level expand is switched off.
    fTree->setExpandsOnDoubleClick(false);
    layout->addWidget(fTree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fCancel = new QPushButton(texts::kCancelButton);
    fOk = new QPushButton(texts::kOkButton);
    for (QPushButton* button : {fCancel, fOk}) {
        button->setMinimumWidth(90);
        // Neither button becomes the Enter button by taking focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    const auto uid = TGuid::TryParse(fSourceUid);
    const TDbDevice* source = uid ? fProject.Devices().DeviceByUID(*uid) : nullptr;
    if (source != nullptr) {
        fSource->setText(Q(DuplicationSourceText(*source)));
        fLocation->setText(Q(DuplicationLocationText(fProject, *source)));
        // With an unparseable or unknown source, or no tree, the labels and tree stay empty and OK
        // stays disabled.
        if (const auto root = BuildDuplicationTree(fProject, *uid)) {
            QTreeWidgetItem* item = ItemFor(*root);
            fTree->addTopLevelItem(item);
            ApplyExpansion(item, *root);
        }
    }

    connect(fTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { RunCommand([&] { OnItemChanged(item); }); });
    connect(fTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { RunCommand([&] { ToggleSubtree(item); }); });
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fOk, &QPushButton::clicked, this, [this] {
        // Apply runs first and accept only if it returns normally; an exception goes to the
        // escaped-error handler and the window stays open.
        RunCommand([&] {
            Apply();
            accept();
        });
    });
    SetStates();
    resize(480, 520);
}

void TfrmDuplicateSettings::SetTicked(QTreeWidgetItem* item, bool ticked) {
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmDuplicateSettings::OnItemChanged(QTreeWidgetItem* item) {
    if (fPropagating)
        return;
    fPropagating = true;
    const bool ticked = item->checkState(0) == Qt::Checked;
    // A tick covers everything under the node; taking one away also means the nodes above no longer cover all.
    ForSubtree(item, [ticked](QTreeWidgetItem* node) { node->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked); });
    // E.g. node A holds d1 and d2, all ticked: unticking d1 unticks A and every node above it
    // while d2 stays ticked; ticking d1 again does not re-tick A.
    if (!ticked)
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setCheckState(0, Qt::Unchecked);
    fPropagating = false;
    SetStates();
}

void TfrmDuplicateSettings::ToggleSubtree(QTreeWidgetItem* item) {
    const bool expand = !item->isExpanded();
    ForSubtree(item, [expand](QTreeWidgetItem* node) { node->setExpanded(expand); });
}

std::vector<TGuid> TfrmDuplicateSettings::TickedDevices() const {
    std::vector<TGuid> ticked;
    for (int i = 0; i < fTree->topLevelItemCount(); ++i)
        ForSubtree(fTree->topLevelItem(i), [&](QTreeWidgetItem* node) {
            // Only ticked nodes of device kind count; a tag that does not parse as a GUID is
            // skipped.
            if (node->data(0, kKindRole).toInt() != static_cast<int>(TDuplicationNodeKind::dnkDevice) ||
                node->checkState(0) != Qt::Checked)
                return;
            if (const auto uid = TGuid::TryParse(node->data(0, kTagRole).toString().toStdString()))
                ticked.push_back(*uid);
        });
    return ticked;
}

void TfrmDuplicateSettings::SetStates() {
    bool any = false;
    // Stops moving on to further top-level items once a tick has been found.
    for (int i = 0; i < fTree->topLevelItemCount() && !any; ++i)
        ForSubtree(fTree->topLevelItem(i),
                   [&](QTreeWidgetItem* node) { any = any || node->checkState(0) == Qt::Checked; });
    fOk->setEnabled(any);
}

int TfrmDuplicateSettings::Apply() {
    const auto source = TGuid::TryParse(fSourceUid);
    const std::vector<TGuid> targets = TickedDevices();
    // Nothing ticked or an unparseable source UID copies nothing and shows no message.
    if (!source || targets.empty())
        return 0;
    const std::vector<TGuid> failed = DuplicateSettings(fProject.Devices(), *source, targets);
    // E.g. four targets with one failure add 3 here and return 3; fCopied sums over every Apply.
    fCopied += static_cast<int>(targets.size() - failed.size());
    if (!failed.empty()) {
        std::string names;
        for (const TGuid& uid : failed) {
            const TDbDevice* device = fProject.Devices().DeviceByUID(uid);
            // Failed devices are listed comma-separated by their display text, or by UID when the
            // device is no longer found.
            names += (names.empty() ? "" : ", ") + (device ? DuplicationDeviceText(*device) : uid.ToString());
        }
        fDialogs.ShowError(texts::kSettingsNotCopiedTitle, texts::kSettingsNotCopiedMessage + names);
    }
    return static_cast<int>(targets.size() - failed.size());
}

} // namespace brevanti

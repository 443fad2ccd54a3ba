/*
 * Qt dialogs that run a radio workflow and show how it goes. TTransferDialog owns a TWorkflow,
 * routes its OnChange to Refresh and starts it from the event loop on first show. It refuses
 * Escape and closing until the workflow has finished or its start threw; subclasses add only how
 * to start, optional results and whether a success keeps the window up.
 * TSelectFromDiscoveredDialog owns a ping workflow and lists its candidates, keyed by their radio
 * ID text. When asked to close during a ping, it cancels and lets OnChange call done once the
 * workflow stops. Both destructors detach OnChange, and button actions run through RunCommand.
 */
#include "ui/transfer_dialogs.h"

#include "appcore/device_commands.h"
#include "appcore/main_window_dialogs.h"
#include "appcore/ui_texts.h"
#include "commissioning/transfer_workflows.h"
#include "radio/enocean_ids.h"
#include "ui/guarded.h"
#include "ui/project_tree_widget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brevanti {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* TitleLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    // The title is drawn 1.3 times the label's normal point size, in bold.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    label->setFont(font);
    label->setAccessibleName("Dialog title");
    return label;
}

QLabel* StatusLabel() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    // Reserves two text lines, so a status that wraps onto a second line does not move the widgets
    // below it.
    label->setMinimumHeight(label->fontMetrics().height() * 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName("lblStatus");
    return label;
}

} // namespace

// SignalColorFor gives a packed RGBA value; fromRgba keeps its alpha byte as well.
QColor RssiColour(uint8_t rssi) {
    return QColor::fromRgba(SignalColorFor(rssi));
}

// ---------------------------------------------------------------------------------------------------------------

TTransferDialog::TTransferDialog(QWidget* parent, const QString& caption, const QString& title,
                                 std::unique_ptr<TWorkflow> workflow)
    : QDialog(parent), fWorkflow(std::move(workflow)) {
    setWindowTitle(caption);
    setModal(true);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    fTitle = TitleLabel(title);
    layout->addWidget(fTitle);
    fStatus = StatusLabel();
    layout->addWidget(fStatus);
    fProgress = new QProgressBar;
    fProgress->setRange(0, 100);
    fProgress->setValue(0);
    fProgress->setAccessibleName("Progress");
    layout->addWidget(fProgress);
    fBody = new QVBoxLayout;
    layout->addLayout(fBody, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fCancel = new QPushButton("Cancel");
    // Not auto-default, so Enter does not press Cancel while the workflow runs.
    fCancel->setAutoDefault(false);
    fOk = new QPushButton("OK");
    fOk->setVisible(false);
    buttons->addWidget(fCancel);
    buttons->addWidget(fOk);
    layout->addLayout(buttons);
    // Cancel is disabled after one click, so the workflow is asked to cancel only once; the dialog
    // still stays up until Refresh sees the end.
    connect(fCancel, &QPushButton::clicked, this, [this] {
        RunCommand([&] {
            fCancel->setEnabled(false);
            fCancel->setText("Cancelling...");
            fWorkflow->Cancel();
        });
    });
    // OK only ever shows once the work has ended; it closes without success.
    connect(fOk, &QPushButton::clicked, this, &TTransferDialog::reject);
    // Every status, progress and end change passes through Refresh.
    fWorkflow->OnChange = [this](TWorkflow&) { Refresh(); };
}

// fWorkflow is destroyed after this body; clearing OnChange first keeps a change it reports while
// ending from calling Refresh on a dialog being torn down.
TTransferDialog::~TTransferDialog() {
    // The workflow (and the workers it owns) ends here, after the dialog could no longer be closed under it.
    fWorkflow->OnChange = nullptr;
}

// showEvent comes again each time the dialog is shown after being hidden; fStarted makes the
// workflow start only once.
void TTransferDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fStarted)
        return;
    fStarted = true;
    // Started from the loop, so that the dialog is drawn before the first status arrives.
    QTimer::singleShot(0, this, [this] {
        RunCommand([&] {
            try {
                StartWorkflow();
            } catch (const std::exception& error) {
                // A start that raised brings no completion: the window must not wait for one.
                fStartError = error.what();
            } catch (...) {
                fStartError = "unknown error";
            }
            // Runs whether or not the start threw: with fStartError set, Refresh ends the dialog
            // even though the workflow is still idle.
            Refresh();
        });
    });
}

// Both the start-error branch and the normal one first write the status, so an error line is
// appended below the workflow's own text. Tracing the end test: idle before the start or still
// running returns early; a success sets fEnded, hides Cancel and accepts unless
// StayOpenAfterSuccess; a failure or a start error shows OK as default with focus.
void TTransferDialog::Refresh() {
    fStatus->setText(Q(fWorkflow->GetStatusText()));
    fProgress->setValue(fWorkflow->GetProgress());
    if (!fStartError.empty())
        fStatus->setText(Q(fWorkflow->GetStatusText() + "\n" + fStartError));
    else
        WorkflowChanged();
    // fEnded makes the end handling run once, though OnChange may report further changes
    // afterwards.
    if (fEnded || (fStartError.empty() && (fWorkflow->IsRunning() || fWorkflow->GetState() == TWorkflowState::wsIdle)))
        return;
    fEnded = true;
    fCancel->setVisible(false);
    if (fStartError.empty() && fWorkflow->Succeeded() && !StayOpenAfterSuccess()) {
        // accept is queued rather than called here, so the dialog does not close inside the
        // workflow's change report.
        QTimer::singleShot(50, this, &QDialog::accept);
        return;
    }
    // Working is now false, so OK's reject really closes.
    fOk->setVisible(true);
    fOk->setDefault(true);
    fOk->setFocus();
}

bool TTransferDialog::Working() const {
    return !fEnded;
}

// Escape arrives here; while working it is swallowed, and closeEvent does the same for the
// window's close button.
void TTransferDialog::reject() {
    if (Working())
        return;
    QDialog::reject();
}

void TTransferDialog::closeEvent(QCloseEvent* event) {
    if (Working()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------

TFindControllersDialog::TFindControllersDialog(QWidget* parent, std::unique_ptr<TFindControllersWorkflow> workflow)
    : TTransferDialog(parent, "Searching for Lighting Controllers", "Discover Lighting Controllers",
                      std::move(workflow)) {}

// The constructor accepts only a TFindControllersWorkflow, so this downcast matches the owned
// object; the other dialogs' accessors rely on the same rule.
TFindControllersWorkflow& TFindControllersDialog::Find() const {
    return static_cast<TFindControllersWorkflow&>(Workflow());
}

void TFindControllersDialog::StartWorkflow() {
    Find().Start();
}

TUploadWorkflow& TUploadDialog::Upload() const {
    return static_cast<TUploadWorkflow&>(Workflow());
}

void TUploadDialog::StartWorkflow() {
    Upload().Start();
}

TDownloadSettingsWorkflow& TDownloadSettingsDialog::Download() const {
    return static_cast<TDownloadSettingsWorkflow&>(Workflow());
}

void TDownloadSettingsDialog::StartWorkflow() {
    Download().Start();
}

TDownloadLinksWorkflow& TDownloadLinksDialog::Download() const {
    return static_cast<TDownloadLinksWorkflow&>(Workflow());
}

void TDownloadLinksDialog::StartWorkflow() {
    Download().Start();
}

TUploadDialog::TUploadDialog(QWidget* parent, std::unique_ptr<TUploadWorkflow> workflow)
    : TTransferDialog(parent, "Uploading Links and Settings", "Uploading Links and Settings", std::move(workflow)) {}

TDownloadSettingsDialog::TDownloadSettingsDialog(QWidget* parent,
                                                 std::unique_ptr<TDownloadSettingsWorkflow> workflow)
    : TTransferDialog(parent, "Download Device Settings", "Download Device Settings", std::move(workflow)) {}

TDownloadLinksDialog::TDownloadLinksDialog(QWidget* parent, std::unique_ptr<TDownloadLinksWorkflow> workflow)
    : TTransferDialog(parent, "Download Device Links", "Download Device Links", std::move(workflow)) {
    // The results tree goes into Body, between the progress bar and the buttons.
    fResults = new QTreeWidget;
    fResults->setHeaderHidden(true);
    fResults->setRootIsDecorated(false);
    fResults->setMinimumHeight(180);
    fResults->setAccessibleName("Results");
    Body()->addWidget(fResults);
}

void TDownloadLinksDialog::WorkflowChanged() {
    // Fills the tree once: only after success, and not again when OnChange reports more after the
    // tree has rows.
    if (!Download().Succeeded() || fResults->topLevelItemCount() > 0)
        return;
    const TLinkTableInterpretation& result = Download().GetInterpretation();
    const auto header = [this](const QString& text) {
        auto* item = new QTreeWidgetItem(fResults, {text});
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        // Headers are enabled but not selectable.
        item->setFlags(Qt::ItemIsEnabled);
        item->setExpanded(true);
        return item;
    };
    QTreeWidgetItem* identified = header("Links To Identified Devices");
    const size_t count = result.IdentifiedLinks.size();
    // One summary row, for example 3 identified links read "3 Links Identified".
    new QTreeWidgetItem(identified, {count == 0 ? QString("No Links to Identified Devices Found")
                                                : QString::number(count) + " Links Identified"});
    // One group per sender outside the project, named by its radio ID text, with a child row for
    // each equipment profile it used.
    for (const auto& [sender, eeps] : result.UnknownSenders) {
        QTreeWidgetItem* group = header("Links to Unknown Device " + Q(RadioIdToString(Uint32ToRadioId(sender))));
        for (const TEnOceanEEP& eep : eeps)
            new QTreeWidgetItem(group, {"Equipment Profile " + Q(eep.AsString())});
    }
    if (!result.LinksRemoved.empty()) {
        // Before this, the project said the device held these; the user should know they went.
        QTreeWidgetItem* group = header("Project Links Removed");
        new QTreeWidgetItem(group, {QString::number(result.LinksRemoved.size()) +
                                    " links of the project are not in the device and were removed"});
    }
    fResults->expandAll();
}

// Refresh asks this only after a success, and the tree was filled by WorkflowChanged just before.
bool TDownloadLinksDialog::StayOpenAfterSuccess() const {
    const TLinkTableInterpretation& result = Download().GetInterpretation();
    return !result.UnknownSenders.empty() || !result.LinksRemoved.empty();
}

// ---------------------------------------------------------------------------------------------------------------

TSelectFromDiscoveredDialog::TSelectFromDiscoveredDialog(QWidget* parent, IMainWindowDialogs& dialogs,
                                                         TDbDevices& project,
                                                         std::unique_ptr<TSelectFromDiscoveredWorkflow> workflow)
    : QDialog(parent), fDialogs(dialogs), fProject(project), fWorkflow(std::move(workflow)) {
    setWindowTitle("Select From Discovered Controllers");
    setModal(true);
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    fTitle = TitleLabel("Select From Discovered Controllers");
    layout->addWidget(fTitle);
    fStatus = StatusLabel();
    // Cancels StatusLabel's two-line reserve, so an empty status takes no room above the list.
    fStatus->setMinimumHeight(0);
    layout->addWidget(fStatus);
    fList = new QListWidget;
    fList->setItemDelegate(new TDetailLineDelegate(fList));
    fList->setAccessibleName("Discovered controllers");
    layout->addWidget(fList, 1);
    auto* buttons = new QHBoxLayout;
    fFind = new QPushButton(texts::kFindRefresh);
    fIdentify = new QPushButton(texts::kIdentify);
    fOk = new QPushButton("OK");
    fCancel = new QPushButton("Cancel");
    // Only Find and Identify lose auto-default; OK and Cancel keep it.
    for (QPushButton* button : {fFind, fIdentify})
        button->setAutoDefault(false);
    buttons->addWidget(fFind);
    buttons->addWidget(fIdentify);
    buttons->addStretch(1);
    buttons->addWidget(fOk);
    buttons->addWidget(fCancel);
    layout->addLayout(buttons);
    // currentItemChanged also fires on keyboard moves; Populate blocks it while it rebuilds the
    // list.
    connect(fList, &QListWidget::currentItemChanged, this, [this] { RunCommand([&] { OnItemClicked(); }); });
    connect(fFind, &QPushButton::clicked, this, [this] { RunCommand([&] { FindRefresh(); }); });
    connect(fIdentify, &QPushButton::clicked, this, [this] {
        RunCommand([&] {
            if (Identify && fRadioId != kNoRadioId)
                Identify(fRadioId);
        });
    });
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through CloseWhenIdle rather than reject, which would ignore it during a ping.
    connect(fCancel, &QPushButton::clicked, this, [this] { RunCommand([&] { CloseWhenIdle(QDialog::Rejected); }); });
    // After a requested close, the first change that shows the workflow stopped closes with the
    // stored result.
    fWorkflow->OnChange = [this](TWorkflow&) {
        Populate();
        if (fPendingResult >= 0 && !fWorkflow->IsRunning())
            // Deferred: the ping's completion is still on the stack.
            QTimer::singleShot(0, this, [this] { QDialog::done(fPendingResult); });
    };
    SetStatesUI();
}

bool TSelectFromDiscoveredDialog::Pinging() const {
    return fWorkflow->IsRunning();
}

TSelectFromDiscoveredDialog::~TSelectFromDiscoveredDialog() {
    fWorkflow->OnChange = nullptr;
}

void TSelectFromDiscoveredDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    // Started from the loop after the first show, like the transfer dialogs, so the window appears
    // before the ping.
    QTimer::singleShot(0, this, [this] {
        RunCommand([&] {
            fWorkflow->Start();
            Populate();
        });
    });
}

// The blocker keeps clear and setCurrentItem from calling OnItemClicked. The previous choice is
// reselected by its radio ID; when no entry has it, fRadioId is reset so OK and Identify disable.
void TSelectFromDiscoveredDialog::Populate() {
    const QSignalBlocker block(fList);
    fList->clear();
    // Colours only mean something once the ping has answered.
    const bool pinged = fWorkflow->Succeeded();
    for (const auto& candidate : fWorkflow->GetCandidates()) {
        auto* item = new QListWidgetItem(Q(candidate.Text));
        item->setData(kDetailRole, Q(candidate.Detail));
        item->setData(kTagRole, Q(RadioIdToString(candidate.RadioId)));
        if (pinged)
            item->setForeground(RssiColour(candidate.Rssi));
        fList->addItem(item);
        if (candidate.RadioId == fRadioId)
            fList->setCurrentItem(item);
    }
    // Running or failed shows the workflow's text; a finished ping shows a note only when there
    // are no candidates.
    if (fWorkflow->IsRunning())
        fStatus->setText(Q(fWorkflow->GetStatusText()));
    else if (fWorkflow->Failed())
        fStatus->setText(Q(fWorkflow->GetStatusText()));
    else
        fStatus->setText(fWorkflow->GetCandidates().empty() ? "No matching controllers have been discovered" : "");
    if (!fList->currentItem())
        fRadioId = kNoRadioId;
    SetStatesUI();
}

void TSelectFromDiscoveredDialog::SetStatesUI() {
    // Codes from done are at least 0 (Rejected 0, Accepted 1), so -1 in fPendingResult means no
    // close is pending; while one is, every button is disabled.
    const bool closing = fPendingResult >= 0;
    fOk->setEnabled(fRadioId != kNoRadioId && !closing);
    fIdentify->setEnabled(fRadioId != kNoRadioId && static_cast<bool>(Identify) && !closing);
    fFind->setEnabled(!fWorkflow->IsRunning() && static_cast<bool>(RunFind) && !closing);
    fCancel->setEnabled(!closing);
}

void TSelectFromDiscoveredDialog::OnItemClicked() {
    fRadioId = kNoRadioId;
    // The item is mapped back to its candidate by comparing radio ID text stored under kTagRole.
    if (QListWidgetItem* item = fList->currentItem())
        for (const auto& candidate : fWorkflow->GetCandidates())
            if (Q(RadioIdToString(candidate.RadioId)) == item->data(kTagRole).toString())
                fRadioId = candidate.RadioId;
    SetStatesUI();
}

void TSelectFromDiscoveredDialog::FindRefresh() {
    if (fWorkflow->IsRunning() || !RunFind)
        return;
    // The ping restarts only when the find dialog ended with OK; otherwise the old candidates are
    // redrawn.
    if (RunFind())
        fWorkflow->Start();
    Populate();
}

// Enter and OK both land here. A radio ID held by any other project device than the target is
// refused before Select is tried, and Select can still refuse with its own message.
void TSelectFromDiscoveredDialog::accept() {
    RunCommand([&] {
        if (fRadioId == kNoRadioId || fPendingResult >= 0)
            return;
        for (const auto& device : fProject)
            if (device->GetBaseRadioId() == fRadioId && device->GetDeviceUID() != fWorkflow->GetTargetUID()) {
                fDialogs.ShowError(texts::kDuplicateRadioIdTitle, texts::kDuplicateRadioIdMessage);
                return;
            }
        std::string error;
        if (!fWorkflow->Select(fRadioId, error)) {
            fDialogs.ShowError(texts::kDuplicateRadioIdTitle, error);
            return;
        }
        CloseWhenIdle(QDialog::Accepted);
    });
}

void TSelectFromDiscoveredDialog::reject() {
    // Escape: not while the ping runs (its pinger belongs to this dialog).
    if (fWorkflow->IsRunning())
        return;
    QDialog::reject();
}

void TSelectFromDiscoveredDialog::closeEvent(QCloseEvent* event) {
    if (fWorkflow->IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Rejected and Accepted both pass here. During a ping the result waits in fPendingResult and the
// ping is cancelled; OnChange closes the dialog once it reports the ping stopped.
void TSelectFromDiscoveredDialog::CloseWhenIdle(int result) {
    if (!fWorkflow->IsRunning()) {
        QDialog::done(result);
        return;
    }
    // The ping ends within its own bound; the dialog goes once it has.
    fPendingResult = result;
    fStatus->setText("Waiting for the ping to end...");
    fWorkflow->Cancel();
    SetStatesUI();
}

} // namespace brevanti

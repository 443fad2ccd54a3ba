/*
 * Connects a whole-site commissioning run to a modal window and saves its report.
 * TCommissionSiteSession owns the TSiteCommissioningWorkflow built over the gateway and project,
 * and derives the report file name from the project file. TCommissionSiteDialog only references
 * that workflow. It builds one tree row per workflow row and hooks the workflow's OnRowChanged and
 * OnFinished callbacks, so the run's progress drives row refreshes and the end-of-run summary; the
 * destructor clears both hooks again. Button states are recomputed from the run after each Start,
 * Cancel and finish, and reject and closeEvent refuse to close while the run is going.
 */
#include "ui/commission_site_dialog.h"

#include "commissioning/site_commissioning.h"
#include "ui/guarded.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brevanti {

namespace {

// Column indices in the same order as the header labels set in the constructor; ShowRow and
// RowProgress address cells only through these.
enum Column { colDevice, colRadioId, colStatus, colStage, colProgress };

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

bool CanCommissionSite(const TDbDevices& devices) {
    return HasDeviceToCommission(devices);
}

// fProjectFile is declared before fReportFile, so SiteReportFileName reads the member after the
// move has filled it; reading the parameter here would see a moved-from string.
TCommissionSiteSession::TCommissionSiteSession(IUiDispatcher& ui, TEnOceanSerialInterface* gateway,
                                               const TBrevantiProject& project, std::string projectFile)
    : fGateway(gateway), fProjectFile(std::move(projectFile)), fReportFile(SiteReportFileName(fProjectFile)),
      fRun(std::make_unique<TSiteCommissioningWorkflow>(ui, gateway, project)) {}

TCommissionSiteSession::~TCommissionSiteSession() = default;

// Each timing is applied only when present; an empty optional leaves that side of the workflow at
// whatever it already had.
void TCommissionSiteSession::SetTiming(const std::optional<TGatewayTiming>& gateway,
                                       const std::optional<TCommissioningTiming>& run) {
    if (gateway)
        fRun->SetTiming(*gateway);
    if (run)
        fRun->SetCommissioningTiming(*run);
}

bool TCommissionSiteSession::IsRunning() const {
    return fRun->IsRunning();
}

void TCommissionSiteSession::GatewayLost() {
    fRun->StopForLostGateway();
}

// Without a gateway a default-constructed identity goes into the report, so a report is still
// written. The returned text, the error or the saved-to line, is shown by the dialog unchanged.
std::string TCommissionSiteSession::SaveReport() {
    std::string error;
    const TGatewayIdentity gateway = fGateway ? fGateway->GetConnectionIdentity() : TGatewayIdentity{};
    if (!WriteSiteReport(*fRun, fProjectFile, gateway, fReportFile, error))
        return error;
    return "Report saved to " + fReportFile;
}

// The workflow is held by reference and not owned, so it must outlive the dialog; the session
// keeps it alive for this.
TCommissionSiteDialog::TCommissionSiteDialog(QWidget* parent, TSiteCommissioningWorkflow& run,
                                             TReportSaver saveReport)
    : QDialog(parent), fRun(run), fSaveReport(std::move(saveReport)) {
    setWindowTitle(kCommissionSiteTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    fStatus = new QLabel("Start uploads the links and settings of every device below, one after the other.");
    fStatus->setAccessibleName("Status");
    fStatus->setWordWrap(true);
    layout->addWidget(fStatus);

    fRows = new QTreeWidget;
    fRows->setAccessibleName("Devices");
    fRows->setRootIsDecorated(false);
    fRows->setUniformRowHeights(true);
    fRows->setSelectionMode(QAbstractItemView::NoSelection);
    fRows->setFocusPolicy(Qt::NoFocus);
    fRows->setHeaderLabels({"Device", "Radio ID", "Status", "Stage", "Progress"});
    fRows->header()->setStretchLastSection(false);
    fRows->header()->setSectionResizeMode(colDevice, QHeaderView::Interactive);
    fRows->header()->setSectionResizeMode(colStatus, QHeaderView::Stretch);
    fRows->setColumnWidth(colDevice, 170);
    fRows->setColumnWidth(colRadioId, 85);
    fRows->setColumnWidth(colStage, 215);
    fRows->setColumnWidth(colProgress, 110);
    // Tree items are created in workflow row order, so tree index i and workflow row i are the
    // same device; ShowRow fills each from its state before the run starts.
    const auto& rows = fRun.GetRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(fRows);
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setTextVisible(true);
        bar->setMaximumHeight(18);
        // The bar lives as an item widget rather than item text, which is why RowProgress has to
        // fetch it back through itemWidget.
        fRows->setItemWidget(item, colProgress, bar);
        ShowRow(static_cast<int>(i));
    }
    layout->addWidget(fRows, 1);

    fSummary = new QLabel;
    fSummary->setAccessibleName("Summary");
    QFont bold = fSummary->font();
    bold.setBold(true);
    fSummary->setFont(bold);
    fSummary->setVisible(false);
    layout->addWidget(fSummary);
    fReport = new QLabel;
    fReport->setAccessibleName("Report");
    fReport->setWordWrap(true);
    fReport->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fReport->setVisible(false);
    layout->addWidget(fReport);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fStart = new QPushButton("Start");
    fCancel = new QPushButton("Cancel");
    fClose = new QPushButton("Close");
    // Auto-default is off on all three so Enter only triggers the explicit default: Start here,
    // Close once the run has finished.
    for (QPushButton* button : {fStart, fCancel, fClose}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    fStart->setDefault(true);
    layout->addLayout(buttons);
    connect(fStart, &QPushButton::clicked, this, [this] { RunCommand([&] { Start(); }); });
    connect(fCancel, &QPushButton::clicked, this, [this] { RunCommand([&] { Cancel(); }); });
    connect(fClose, &QPushButton::clicked, this, [this] { RunCommand([&] { reject(); }); });

    // Both callbacks capture this; the destructor resets them so a late notification from the
    // workflow cannot reach a destroyed dialog.
    fRun.OnRowChanged = [this](int row) { RunCommand([&] { ShowRow(row); }); };
    fRun.OnFinished = [this] { RunCommand([&] { Finished(); }); };
    SetButtons();
    resize(1060, 460);
}

TCommissionSiteDialog::~TCommissionSiteDialog() {
    fRun.OnRowChanged = nullptr;
    fRun.OnFinished = nullptr;
}

bool TCommissionSiteDialog::IsRunning() const {
    return fRun.IsRunning();
}

QProgressBar* TCommissionSiteDialog::RowProgress(int row) const {
    QTreeWidgetItem* item = fRows->topLevelItem(row);
    return item ? qobject_cast<QProgressBar*>(fRows->itemWidget(item, colProgress)) : nullptr;
}

// A run happens once per dialog: after it finishes Start returns early, and SetButtons keeps the
// button disabled.
void TCommissionSiteDialog::Start() {
    if (fRun.IsRunning() || fRun.IsFinished())
        return;
    fStatus->setText("Commissioning the site...");
    fRun.Start();
    SetButtons();
}

// The workflow may still report running after Cancel while it completes the current device; only
// then is the wait explained, and Finished later replaces the text with "Cancelled.".
void TCommissionSiteDialog::Cancel() {
    if (!fRun.IsRunning())
        return;
    fRun.Cancel();
    if (fRun.IsRunning())
        fStatus->setText("Cancelling: the device being uploaded is finished first...");
    SetButtons();
}

// Both the workflow row and the tree item must exist; for example index 5 with 5 rows returns
// without touching anything.
void TCommissionSiteDialog::ShowRow(int index) {
    const auto& rows = fRun.GetRows();
    QTreeWidgetItem* item = fRows->topLevelItem(index);
    if (index < 0 || static_cast<size_t>(index) >= rows.size() || item == nullptr)
        return;
    const TSiteDeviceRow& row = rows[size_t(index)];
    item->setText(colDevice, Q(row.Name));
    item->setText(colRadioId, row.RadioId.empty() ? QString("-") : Q(row.RadioId));
    item->setText(colStatus, Q(row.Status));
    item->setToolTip(colStatus, Q(row.Status));
    item->setText(colStage, Q(row.Stage));
    // Red and green that read on the light and the dark palette alike.
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    // Outcomes other than failed and verified keep the palette's normal text brush.
    QBrush brush = palette().brush(QPalette::Text);
    if (row.Outcome == TSiteOutcome::soFailed)
        brush = QColor(dark ? "#ff7b72" : "#b42318");
    else if (row.Outcome == TSiteOutcome::soVerified)
        brush = QColor(dark ? "#7ee787" : "#1a7f37");
    item->setForeground(colStatus, brush);
    if (QProgressBar* bar = RowProgress(index))
        bar->setValue(row.Progress);
    // Only the running row scrolls into view and updates the status line, e.g. index 2 of 7 rows
    // gives "Commissioning device 3 of 7: …". Once cancel is requested the line is left alone so
    // the cancelling message stays.
    if (row.Outcome == TSiteOutcome::soRunning) {
        fRows->scrollToItem(item);
        if (!fRun.IsCancelRequested())
            fStatus->setText(QString("Commissioning device %1 of %2: %3")
                                 .arg(index + 1)
                                 .arg(static_cast<int>(rows.size()))
                                 .arg(Q(row.Name)));
    }
}

void TCommissionSiteDialog::Finished() {
    // Cancellation wins over a lost gateway, which wins over a normal end.
    fStatus->setText(fRun.IsCancelRequested() ? "Cancelled." : fRun.GatewayLost() ? "The gateway was lost." : "Done.");
    fSummary->setText(Q(fRun.SummaryText()));
    fSummary->setVisible(true);
    if (fSaveReport) {
        fReport->setText(Q(fSaveReport()));
        fReport->setVisible(true);
    }
    SetButtons();
    // Close becomes the default and takes focus, so Enter now closes the finished window.
    fClose->setDefault(true);
    fClose->setFocus();
}

// Idle: Start and Close on. Running: only Cancel, until a cancel is requested. Finished: only
// Close.
void TCommissionSiteDialog::SetButtons() {
    const bool running = fRun.IsRunning();
    fStart->setEnabled(!running && !fRun.IsFinished());
    fCancel->setEnabled(running && !fRun.IsCancelRequested());
    fClose->setEnabled(!running);
}

void TCommissionSiteDialog::reject() {
    // Escape, the close button and Close all come here; a run is never abandoned half way.
    if (fRun.IsRunning())
        return;
    QDialog::reject();
}

// The title bar's close button is ignored while running, in the same way reject ignores Escape and
// Close.
void TCommissionSiteDialog::closeEvent(QCloseEvent* event) {
    if (fRun.IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace brevanti

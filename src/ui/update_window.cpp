/*
 * Runs a database update on a worker thread while a modal dialog shows its percentage and then its
 * outcome. Run starts the worker and enters exec. The worker's progress notices and its final
 * result are posted back through the UI dispatcher, guarded by the lifetime watch so nothing is
 * posted after the window is gone. Finished joins the worker and records the result, then either
 * accepts on success or shows the error with an OK button. While fRunning is set, reject and
 * closeEvent keep the window open.
 */
#include "ui/update_window.h"

#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "ui/guarded.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevanti {

TUpdateWindow::TUpdateWindow(QWidget* parent, IUiDispatcher& ui, TdmBrevanti& library, TLibraryEndpoint endpoint)
    : QDialog(parent), fUi(ui), fLibrary(library), fEndpoint(std::move(endpoint)) {
    setWindowTitle(kUpdateWindowCaption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(kUpdateWindowTitle);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    fStatus = new QLabel(kUpdateRunningText);
    fStatus->setAccessibleName("Status");
    fStatus->setWordWrap(true);
    layout->addWidget(fStatus);
    fProgress = new QProgressBar;
    fProgress->setRange(0, 100);
    fProgress->setValue(0);
    fProgress->setAccessibleName("Progress");
    layout->addWidget(fProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fOk = new QPushButton("OK");
    fOk->setVisible(false);
    buttons->addWidget(fOk);
    layout->addLayout(buttons);
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(380);
}

TUpdateWindow::~TUpdateWindow() {
    // Joined here at the latest; the window never goes while the worker still uses the library.
    if (fWorker.joinable())
        fWorker.join();
}

bool TUpdateWindow::Run() {
    fRunning = true;
    auto alive = fLifetime.Watch();
    // The worker captures this, which holds because Finished and the destructor both join it
    // before the window's members are destroyed.
    fWorker = std::jthread([this, alive] {
        TdmMigrate migrate(&fLibrary);
        migrate.OnCompletionLevelNotice = [this, alive](int percent) {
            // This runs on the worker thread; the progress bar is only touched inside the posted
            // callback on the UI side.
            PostIfAlive(fUi, alive, [this, percent] { RunCommand([&] { fProgress->setValue(percent); }); });
        };
        TDbOperationResult result;
        // An exception from the update becomes a failed result, so Finished still runs and the
        // window becomes closable again.
        try {
            result = migrate.UpdateDatabase(fEndpoint);
        } catch (const std::exception& e) {
            result.LoadFromException(e);
        }
        PostIfAlive(fUi, alive, [this, result] { RunCommand([&] { Finished(result); }); });
    });
    // exec runs a nested event loop until accept is called, either by Finished on success or by OK
    // after a failure; closing after a failure rejects, so Run returns false.
    return exec() == QDialog::Accepted && fResult.NoError;
}

void TUpdateWindow::Finished(const TDbOperationResult& result) {
    // Posting the result is the worker's last step, so this join only waits for its lambda to
    // return.
    if (fWorker.joinable())
        fWorker.join();
    fRunning = false;
    fResult = result;
    if (result.NoError) {
        fProgress->setValue(100);
        accept();
        return;
    }
    // With an empty ErrorMessage only kUpdateFailedText is shown; otherwise ": " and the message
    // follow it.
    fStatus->setText(QString(kUpdateFailedText) +
                     (result.ErrorMessage.empty() ? QString() : ": " + QString::fromStdString(result.ErrorMessage)));
    fOk->setVisible(true);
    fOk->setDefault(true);
    fOk->setFocus();
}

void TUpdateWindow::reject() {
    // Escape and any other reject are swallowed while the worker runs.
    if (!fRunning)
        QDialog::reject();
}

void TUpdateWindow::closeEvent(QCloseEvent* event) {
    if (fRunning)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace brevanti

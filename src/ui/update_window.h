#pragma once

#include "db/library_fetch.h"
#include "gateway/ui_dispatcher.h"
#include "model/db_operation_result.h"

#include <QDialog>

#include <atomic>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brevanti {

class TdmBrevanti;

// "Update Database": the library update runs on a worker while this modal window shows its progress. The window
// cannot be closed while the worker runs (the worker uses the library module); "OK" appears only on failure, and a
// successful update closes the window by itself.
class TUpdateWindow : public QDialog {
    Q_OBJECT
public:
    TUpdateWindow(QWidget* parent, IUiDispatcher& ui, TdmBrevanti& library, TLibraryEndpoint endpoint);
    ~TUpdateWindow() override;

    // Starts the worker and shows the window modally; true when the library was replaced.
    bool Run();
    bool IsRunning() const { return fRunning; }
    const TDbOperationResult& Result() const { return fResult; }
    QProgressBar* Progress() const { return fProgress; }
    QLabel* Status() const { return fStatus; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Finished(const TDbOperationResult& result);

    IUiDispatcher& fUi;
    TdmBrevanti& fLibrary;
    TLibraryEndpoint fEndpoint;
    QLabel* fStatus;
    QProgressBar* fProgress;
    QPushButton* fOk;
    bool fRunning = false;
    TDbOperationResult fResult;
    TLifetime fLifetime;
    std::jthread fWorker;
};

} // namespace brevanti

#pragma once

#include <QDialog>

#include "commissioning/commissioning_timing.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace brevanti {

class TSiteCommissioningWorkflow;
class TBrevantiProject;
class TDbDevices;
class TEnOceanSerialInterface;
class IUiDispatcher;

inline constexpr const char* kCommissionSite = "Commission Site…";
inline constexpr const char* kCommissionSiteTitle = "Commission Site";
inline constexpr const char* kCommissionSiteSaveNewMessage =
    "The project has not been saved yet.  The commissioning report is kept beside the project file.  Save the "
    "project now?";
inline constexpr const char* kCommissionSiteSaveChangesMessage =
    "The project has unsaved changes.  Save them before commissioning, so that the project file holds what the "
    "devices receive?";

// Whether the project has a device a whole-site run would upload (something to upload and a radio ID).
bool CanCommissionSite(const TDbDevices& devices);

// One whole-site run of the window with its report: the run over the project and the gateway, and the report saved
// beside the project file once it ended.
class TCommissionSiteSession {
public:
    TCommissionSiteSession(IUiDispatcher& ui, TEnOceanSerialInterface* gateway, const TBrevantiProject& project,
                           std::string projectFile);
    ~TCommissionSiteSession();
    void SetTiming(const std::optional<TGatewayTiming>& gateway, const std::optional<TCommissioningTiming>& run);
    TSiteCommissioningWorkflow& Run() { return *fRun; }
    bool IsRunning() const;
    void GatewayLost();
    // Saves the report; the line the window shows about it (where it went, or why it could not be saved).
    std::string SaveReport();
    const std::string& ReportFile() const { return fReportFile; }

private:
    TEnOceanSerialInterface* fGateway;
    std::string fProjectFile;
    std::string fReportFile;
    std::unique_ptr<TSiteCommissioningWorkflow> fRun;
};

// "Commission Site": one row per device of the whole-site run (device, radio ID, status, stage, progress) with
// Start, Cancel and Close. While the run goes on the window cannot be closed (Escape and the title bar's close
// button do nothing) and Cancel stops it between two devices; at the end it shows the summary and where the report
// went.
class TCommissionSiteDialog : public QDialog {
    Q_OBJECT
public:
    // Called once the run ended: saves the report and returns the line the window shows about it.
    using TReportSaver = std::function<std::string()>;

    TCommissionSiteDialog(QWidget* parent, TSiteCommissioningWorkflow& run, TReportSaver saveReport);
    ~TCommissionSiteDialog() override;

    void Start();
    void Cancel();
    bool IsRunning() const;

    QTreeWidget* Rows() const { return fRows; }
    QProgressBar* RowProgress(int row) const;
    QPushButton* StartButton() const { return fStart; }
    QPushButton* CancelButton() const { return fCancel; }
    QPushButton* CloseButton() const { return fClose; }
    QLabel* StatusLine() const { return fStatus; }
    QLabel* SummaryLine() const { return fSummary; }
    QLabel* ReportLine() const { return fReport; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRow(int row);
    void Finished();
    void SetButtons();

    TSiteCommissioningWorkflow& fRun;
    TReportSaver fSaveReport;
    QLabel* fStatus;
    QTreeWidget* fRows;
    QLabel* fSummary;
    QLabel* fReport;
    QPushButton* fStart;
    QPushButton* fCancel;
    QPushButton* fClose;
};

} // namespace brevanti

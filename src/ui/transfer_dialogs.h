#pragma once

#include "radio/enocean_ids.h"

#include <QColor>
#include <QDialog>

#include <cstdint>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace brevanti {

// moc cannot read the workflows' header; the dialogs only hold them.
class IMainWindowDialogs;
class TDbDevices;
class TWorkflow;
class TFindControllersWorkflow;
class TUploadWorkflow;
class TDownloadSettingsWorkflow;
class TDownloadLinksWorkflow;
class TSelectFromDiscoveredWorkflow;

// The colour of a signal level (the lower the level byte, the stronger): green, yellow, and red for weak ones and for
// 0, which means no answer.
QColor RssiColour(uint8_t rssi);

// The frame of the radio dialogs: a title line, the status line, the progress bar, "Cancel" while working and "OK"
// after a failure. The dialog only shows its workflow, which it owns: it starts the workflow when first shown and
// cannot be closed while the workflow runs (Escape and the window's close button do nothing then), so nothing the
// workflow's workers use is ever freed under them. Success closes it 50 ms later; a failure leaves the status up.
class TTransferDialog : public QDialog {
    Q_OBJECT
public:
    ~TTransferDialog() override;

    QLabel* lblDialogTitle() const { return fTitle; }
    QLabel* lblStatus() const { return fStatus; }
    QProgressBar* Progress() const { return fProgress; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    TWorkflow& Workflow() const { return *fWorkflow; }
    // From its creation until the workflow has ended.
    bool Working() const;

    void reject() override;

protected:
    TTransferDialog(QWidget* parent, const QString& caption, const QString& title,
                    std::unique_ptr<TWorkflow> workflow);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    virtual void StartWorkflow() = 0;
    // The workflow reported a change (the results lists fill here).
    virtual void WorkflowChanged() {}
    // Whether a success leaves the dialog up for the user to read (and close with OK).
    virtual bool StayOpenAfterSuccess() const { return false; }
    QVBoxLayout* Body() const { return fBody; }

private:
    void Refresh();

    std::unique_ptr<TWorkflow> fWorkflow;
    bool fStarted = false;
    bool fEnded = false;
    std::string fStartError;
    QLabel* fTitle = nullptr;
    QLabel* fStatus = nullptr;
    QProgressBar* fProgress = nullptr;
    QVBoxLayout* fBody = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
};

// "Discover Lighting Controllers": discovery, then the firmware of each new controller, one after the other.
class TFindControllersDialog : public TTransferDialog {
    Q_OBJECT
public:
    TFindControllersDialog(QWidget* parent, std::unique_ptr<TFindControllersWorkflow> workflow);
    TFindControllersWorkflow& Find() const;

protected:
    void StartWorkflow() override;
};

// "Uploading Links and Settings".
class TUploadDialog : public TTransferDialog {
    Q_OBJECT
public:
    TUploadDialog(QWidget* parent, std::unique_ptr<TUploadWorkflow> workflow);
    TUploadWorkflow& Upload() const;

protected:
    void StartWorkflow() override;
};

// "Download Device Settings".
class TDownloadSettingsDialog : public TTransferDialog {
    Q_OBJECT
public:
    TDownloadSettingsDialog(QWidget* parent, std::unique_ptr<TDownloadSettingsWorkflow> workflow);
    TDownloadSettingsWorkflow& Download() const;

protected:
    void StartWorkflow() override;
};

// "Download Device Links" with what the table held: the links it identified and the senders outside the project.
class TDownloadLinksDialog : public TTransferDialog {
    Q_OBJECT
public:
    TDownloadLinksDialog(QWidget* parent, std::unique_ptr<TDownloadLinksWorkflow> workflow);
    TDownloadLinksWorkflow& Download() const;
    QTreeWidget* Results() const { return fResults; }

protected:
    void StartWorkflow() override;
    void WorkflowChanged() override;
    // Senders outside the project, or project links the device no longer holds, are for the user to read.
    bool StayOpenAfterSuccess() const override;

private:
    QTreeWidget* fResults = nullptr;
};

// "Select From Discovered Controllers": the unassigned controllers that can stand for the target device, pinged
// and ordered by signal (those that did not answer last, in red). "OK" gives the target the chosen radio ID.
class TSelectFromDiscoveredDialog : public QDialog {
    Q_OBJECT
public:
    TSelectFromDiscoveredDialog(QWidget* parent, IMainWindowDialogs& dialogs, TDbDevices& project,
                                std::unique_ptr<TSelectFromDiscoveredWorkflow> workflow);
    ~TSelectFromDiscoveredDialog() override;

    // "Find/Refresh": runs the find dialog on the same unassigned list; true when it ended with OK.
    std::function<bool()> RunFind;
    // "Identify": the selected controller shows itself.
    std::function<void(const TEnOceanRadioId&)> Identify;

    QLabel* lblDialogTitle() const { return fTitle; }
    QLabel* lblStatus() const { return fStatus; }
    QListWidget* List() const { return fList; }
    QPushButton* btnFind() const { return fFind; }
    QPushButton* btnIdentify() const { return fIdentify; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    TSelectFromDiscoveredWorkflow& Workflow() const { return *fWorkflow; }
    TEnOceanRadioId DiscoveredRadioId() const { return fRadioId; }
    bool Pinging() const;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Populate();
    void SetStatesUI();
    void OnItemClicked();
    void FindRefresh();
    // Closes with the result once the ping has ended (at once when none runs).
    void CloseWhenIdle(int result);

    IMainWindowDialogs& fDialogs;
    TDbDevices& fProject;
    std::unique_ptr<TSelectFromDiscoveredWorkflow> fWorkflow;
    TEnOceanRadioId fRadioId{};
    bool fShown = false;
    int fPendingResult = -1;
    QLabel* fTitle = nullptr;
    QLabel* fStatus = nullptr;
    QListWidget* fList = nullptr;
    QPushButton* fFind = nullptr;
    QPushButton* fIdentify = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
};

} // namespace brevanti

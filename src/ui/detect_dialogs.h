#pragma once

#include "appcore/press_counter.h"
#include "gateway/steady_clock.h"
#include "model/guid.h"
#include "radio/enocean_ids.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace brevanti {

class IMainWindowDialogs;
class TBrevantiProject;
class TDbDevice;
class TEnOceanMessage;
class TEnOceanMessageMonitor;
class TEnOceanSerialInterface;

// The frame both detection dialogs share: a title line, a looping picture of where to press, the instructions, the
// feedback lines (newest first) and "Cancel" / "OK". The dialog listens to the air through a monitor of its own from
// the moment it shows until it has identified a transmitter; "OK" stores that transmitter's radio ID as the target
// device's and is offered only then. Nothing is ever sent.
class TDetectDialog : public QDialog {
    Q_OBJECT
public:
    ~TDetectDialog() override;

    QString DialogTitle() const;
    void SetDialogTitle(const QString& title);
    // Set in this order: the project, the gateway, the target device. Without a project and a target the dialog
    // never listens.
    void SetBrevantiProject(TBrevantiProject* project) { fProject = project; }
    void SetEnOceanInterface(TEnOceanSerialInterface* serialInterface);
    void SetTargetDevice(const TDbDevice* device);
    // Whether the gateway is connected now; called again whenever that changes. While it is not, the dialog says so
    // instead of listening to a silent air, and starts listening once it comes. Never called: the dialog listens to
    // whatever its monitor is given.
    void SetGatewayConnected(bool connected);
    // Where "Duplicate Radio ID" is said (none: the feedback line alone says it).
    void SetDialogs(IMainWindowDialogs* dialogs) { fDialogs = dialogs; }

    TEnOceanMessageMonitor& MessageMonitor() { return *fMessageMonitor; }
    TEnOceanRadioId DiscoveredRadioId() const { return fDiscoveredRadioId; }
    QPlainTextEdit* memoFeedback() const { return fFeedback; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    QLabel* lblDialogTitle() const { return fTitle; }
    QLabel* Animation() const { return fAnimation; }

    void accept() override;
    void done(int result) override;

protected:
    TDetectDialog(QWidget* parent, const QString& title, const QString& instructions, std::vector<QPixmap> frames,
                  int loopMs);
    void showEvent(QShowEvent* event) override;

    // Looks at one received radio telegram (its sender is never 00000000); returns the radio ID to offer once one is
    // identified.
    virtual std::optional<TEnOceanRadioId> Examine(const TEnOceanMessage& message, const TDbDevice& target) = 0;
    // Forgets what an earlier showing counted.
    virtual void ResetDetection() {}

    TBrevantiProject* Project() const { return fProject; }
    // Whether another project device than the target already has the radio ID.
    bool AssignedToAnotherDevice(const TEnOceanRadioId& radioId, const TDbDevice& target) const;
    // Says "Duplicate Radio ID" once per transmitter and showing, after the queue is released: a switch pressed on and
    // on must not pile up windows, and a window must never open while the monitor's queue is locked.
    void RefuseDuplicate(const TEnOceanRadioId& radioId);
    // A paragraph: the text and an empty line above the older lines.
    void InsertParagraph(const QString& text);
    // One line above the older lines.
    void InsertLine(const QString& text);

private:
    void OnMessages();
    void SetStatesUI();
    TDbDevice* Target() const;
    // Listens while the dialog shows, has a target, has identified nothing yet and the gateway is not known absent.
    void UpdateListening();

    TBrevantiProject* fProject = nullptr;
    IMainWindowDialogs* fDialogs = nullptr;
    std::vector<TEnOceanRadioId> fRefused;
    TEnOceanSerialInterface* fEnOceanInterface = nullptr;
    // The target is kept by UID and looked up again: a device that went meanwhile is never written.
    std::optional<TGuid> fTargetUid;
    std::unique_ptr<TEnOceanMessageMonitor> fMessageMonitor;
    TEnOceanRadioId fDiscoveredRadioId = kNoRadioId;
    std::optional<bool> fGatewayConnected;

    QLabel* fTitle;
    QLabel* fAnimation;
    QPlainTextEdit* fFeedback;
    QPushButton* fCancel;
    QPushButton* fOk;
    QTimer* fFrameTimer;
    std::vector<QPixmap> fFrames;
    size_t fFrame = 0;
};

// "Identify Device": the first teach-in telegram that fits the target's device type and does not come from another
// project device.
class TfrmBrevantiTeachDetectDialog final : public TDetectDialog {
    Q_OBJECT
public:
    explicit TfrmBrevantiTeachDetectDialog(QWidget* parent);

protected:
    std::optional<TEnOceanRadioId> Examine(const TEnOceanMessage& message, const TDbDevice& target) override;
};

// "Identify Switch Station": the first switch heard pressing three times within five seconds. Releases do not count.
class TfrmBrevantiRockerDetectDialog final : public TDetectDialog {
    Q_OBJECT
public:
    // The clock is a steady one, so a wall-clock step during the presses neither makes nor breaks a count.
    explicit TfrmBrevantiRockerDetectDialog(QWidget* parent,
                                            std::shared_ptr<ISteadyClock> clock = TSteadyClock::Default());

protected:
    std::optional<TEnOceanRadioId> Examine(const TEnOceanMessage& message, const TDbDevice& target) override;
    void ResetDetection() override { fPresses.Clear(); }

private:
    std::shared_ptr<ISteadyClock> fClock;
    TPressCounter fPresses;
};

} // namespace brevanti

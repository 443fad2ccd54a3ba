#pragma once

#include "model/device_image.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace brevanti {

class IDeviceLibrary;
class IMainWindowDialogs;
class TDbDevice;
class TDetectDialog;
class TEnOceanSerialInterface;
class TProjectCommands;
class TProjectDocument;

// The "Device Info" tab: what the device is (type, firmware, version, description, picture), its label, its radio
// ID and the ways to set it (typed in, heard as a teach-in, heard as three switch presses, chosen among the
// discovered controllers). The tab keeps only the device's UID and looks the device up again for every action, so
// a device that is gone is neither shown nor edited.
class TDeviceInfoTab : public QWidget {
    Q_OBJECT
public:
    enum TMethod { rimManualEntry, rimTeachButton, rimSwitchPress, rimDiscoveredControllers };

    // The library (for the device pictures) is asked for when needed: the window opens it after making its tabs.
    TDeviceInfoTab(TProjectDocument& document, TProjectCommands& commands, IMainWindowDialogs& dialogs,
                   std::function<IDeviceLibrary*()> library);

    // Shows the device with the UID (braced text); an empty or unknown UID empties the tab.
    void ShowDevice(const std::string& deviceUid);
    const std::string& DeviceUid() const { return fDeviceUid; }
    // Fills the fields again from the model (after the device changed elsewhere).
    void Refill();

    // The gateway the detection dialogs listen to (none: they wait for nothing).
    std::function<TEnOceanSerialInterface*()> GatewayInterface;
    // Whether that gateway is connected now (none: the dialogs are not told, and listen regardless).
    std::function<bool()> GatewayConnected;
    // The gateway came or went: an open detection dialog says so and follows it.
    void GatewayConnectionChanged(bool connected);
    // Runs a dialog modally and returns its result; tests drive the real dialog through it.
    std::function<int(QDialog&)> ExecDialog;
    // The choice among the discovered controllers for the device; true when it set a radio ID. Without it "Begin"
    // on that page is disabled.
    std::function<bool(const std::string& deviceUid)> SelectFromDiscovered;
    // The label or the radio ID changed in the project (the title shows the change).
    std::function<void()> OnChanged;
    // The label changed: the device's tree node shows the new text.
    std::function<void(const std::string& deviceUid, const std::string& nodeText)> OnLabelChanged;

    // --- what the tests and the tour look at
    QLabel* DeviceTypeLabel() const { return fType; }
    QLabel* FirmwareLabel() const { return fFirmware; }
    QLabel* VersionLabel() const { return fVersion; }
    QPlainTextEdit* Description() const { return fDescription; }
    QLabel* Image() const { return fImage; }
    QLineEdit* LabelEdit() const { return fLabel; }
    QLabel* RadioIdLabel() const { return fRadioIdLabel; }
    QLineEdit* RadioIdEdit() const { return fRadioIdEdit; }
    QPushButton* RadioIdApply() const { return fRadioIdApply; }
    QRadioButton* MethodButton(TMethod method) const { return fMethods[method]; }
    QPushButton* BeginButton(TMethod method) const { return fBegin[method]; }
    TMethod SelectedMethod() const;
    QStackedWidget* MethodPages() const { return fPages; }

    // "Begin" of a page.
    void Begin(TMethod method);
    void ApplyManualRadioId();

private:
    TDbDevice* Device() const;
    void SetMethodStates(const TDbDevice* device);
    void OnLabelEdited(const QString& text);
    QPixmap ImageFor(const TDbDevice& device);

    TProjectDocument& fDocument;
    TProjectCommands& fCommands;
    IMainWindowDialogs& fDialogs;
    std::function<IDeviceLibrary*()> fLibrary;
    std::string fDeviceUid;
    std::map<std::string, QPixmap> fImages; // by image UID; a null pixmap for a picture that cannot be shown
    bool fFilling = false;
    TDetectDialog* fOpenDetectDialog = nullptr; // while one runs

    QLabel* fImage;
    QLabel* fType;
    QLabel* fFirmware;
    QLabel* fVersion;
    QPlainTextEdit* fDescription;
    QLineEdit* fLabel;
    QLabel* fRadioIdLabel;
    QButtonGroup* fMethodGroup;
    QRadioButton* fMethods[4];
    QPushButton* fBegin[4] = {};
    QStackedWidget* fPages;
    QLineEdit* fRadioIdEdit;
    QPushButton* fRadioIdApply;
};

} // namespace brevanti

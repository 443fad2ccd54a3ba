#pragma once

#include "model/device_type.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace brevanti {

class IDeviceLibrary;
class IMainWindowDialogs;
class TBrevantiProject;
class TDeviceTypeLists;

// Edits which device types the project uses (its palette of default devices). Nothing reaches the project before
// "OK".
class TfrmEditProjectDeviceTypes : public QDialog {
    Q_OBJECT
public:
    TfrmEditProjectDeviceTypes(QWidget* parent, IMainWindowDialogs& dialogs, IDeviceLibrary& library,
                               TBrevantiProject& project);

    // "OK": the palette follows the chosen types (a type the library cannot supply is reported); true when the
    // palette changed.
    bool Apply();
    // Whether an "OK" changed the palette.
    bool Changed() const { return fChanged; }
    TDbDeviceTypes& ProjectDeviceTypes() { return fTypes; }
    TDeviceTypeLists* TypeLists() const { return fTypeLists; }
    QPushButton* OkButton() const { return fOk; }
    QPushButton* CancelButton() const { return fCancel; }

private:
    IMainWindowDialogs& fDialogs;
    IDeviceLibrary& fLibrary;
    TBrevantiProject& fProject;
    TDbDeviceTypes fTypes;
    bool fChanged = false;
    TDeviceTypeLists* fTypeLists = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
};

} // namespace brevanti

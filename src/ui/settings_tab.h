#pragma once

#include "appcore/setting_editing.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace brevanti {

class IMainWindowDialogs;
class TProjectDocument;
class TProjectDeviceSetting;
struct TBrevantiUserPreferences;

// The "Settings" tab: the selected device's settings in a searchable list and one editor page for the chosen setting.
// It keeps only UIDs and looks the device and the setting up again on every use, so a device deleted or a project
// replaced meanwhile is never written to.
class TSettingsTab : public QWidget {
    Q_OBJECT
public:
    TSettingsTab(TProjectDocument& document, IMainWindowDialogs& dialogs, const TBrevantiUserPreferences& preferences,
                 QWidget* parent = nullptr);

    // Fills the list for the device (empty: clears the tab).
    void ShowDevice(const std::string& deviceUid);
    // Fills the list again for the same device (user level changed, settings downloaded or restored).
    void Refill();
    // Fills the list again and shows the setting that was being edited, when it is still listed.
    void RefillKeepingSelection();
    // Shows the selected setting again (units changed, Escape).
    void RedrawSelected();
    // Selects the setting's entry and shows its page; false when it is not listed.
    bool SelectSetting(const std::string& settingUid);
    // "Apply" of the page in front.
    void Apply();

    // Called after a setting was stored, with the status text.
    std::function<void(const std::string&)> OnSettingApplied;

    // --- what the tests and the tour look at
    TSettingPage CurrentPage() const;
    QLineEdit* SearchBox() const { return fSearch; }
    QListWidget* List() const { return fList; }
    QLineEdit* NumberEdit() const { return fNumberEdit; }
    QLabel* NumberUnit() const { return fNumberUnit; }
    QLabel* NumberDefault() const { return fNumberDefault; }
    QLabel* NumberMinimum() const { return fNumberMinimum; }
    QLabel* NumberMaximum() const { return fNumberMaximum; }
    QPushButton* UseMinimumButton() const { return fUseMinimum; }
    QPushButton* UseMaximumButton() const { return fUseMaximum; }
    QPushButton* UseDefaultButton() const { return fUseDefault; }
    QRadioButton* TrueButton() const { return fTrue; }
    QRadioButton* FalseButton() const { return fFalse; }
    QLabel* BooleanDefault() const { return fBooleanDefault; }
    QComboBox* EnumCombo() const { return fEnumCombo; }
    QLabel* EnumDefault() const { return fEnumDefault; }
    QListWidget* GroupMaskList() const { return fMaskList; }
    QPlainTextEdit* DescriptionBox() const { return fDescription; }
    const std::string& EditedSettingUid() const { return fSettingUid; }
    const std::string& DeviceUid() const { return fDeviceUid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProjectDeviceSetting* Setting() const;
    void OnListSelection();
    void ShowSetting(const TProjectDeviceSetting* setting);
    void ShowNone(const QString& description = {});
    void ShowNumber(const TProjectDeviceSetting& setting);
    void SetNumberEntry(double value, bool storedValue = false);
    void FilterList(const QString& text);
    void RefreshSelectedBoldness();
    void Stored(QWidget* focus);
    void WatchKeys(QWidget* widget);

    TProjectDocument& fDocument;
    IMainWindowDialogs& fDialogs;
    const TBrevantiUserPreferences& fPreferences;
    std::string fDeviceUid;
    std::string fSettingUid; // set only once a page was filled without fault
    double fNumberValue = 0; // the unrounded value in the displayed unit until the engineer edits the field
    bool fNumberEdited = false;
    // The field shows the setting's own value (not a "Use" bound): an untouched Apply then keeps that value exactly,
    // even where its rounded text sits on or past a bound.
    bool fNumberShowsStored = false;
    int fNumberDecimals = 0;

    QLineEdit* fSearch = nullptr;
    QListWidget* fList = nullptr;
    QStackedWidget* fPages = nullptr;
    QPlainTextEdit* fDescription = nullptr;
    QLineEdit* fNumberEdit = nullptr;
    QLabel* fNumberUnit = nullptr;
    QLabel* fNumberDefault = nullptr;
    QLabel* fNumberMaximum = nullptr;
    QLabel* fNumberMinimum = nullptr;
    QPushButton* fUseDefault = nullptr;
    QPushButton* fUseMaximum = nullptr;
    QPushButton* fUseMinimum = nullptr;
    QRadioButton* fTrue = nullptr;
    QRadioButton* fFalse = nullptr;
    QLabel* fBooleanDefault = nullptr;
    QComboBox* fEnumCombo = nullptr;
    QLabel* fEnumDefault = nullptr;
    QListWidget* fMaskList = nullptr;
    std::array<double, 3> fUseValues{}; // default, maximum, minimum in the displayed unit
};

} // namespace brevanti

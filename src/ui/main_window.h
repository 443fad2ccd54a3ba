#pragma once

#include "appcore/main_window_dialogs.h"
#include "appcore/project_commands.h"
#include "appcore/project_tree.h"
#include "appcore/user_preferences.h"
#include "commissioning/commissioning_timing.h"
#include "db/library_fetch.h"
#include "gateway/transmitter_list.h"
#include "model/project_devices.h"
#include "model/project_document.h"
#include "radio/enocean_ids.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidgetItem;

namespace brevanti {

class TQtUiDispatcher;
class TQtMainWindowDialogs;
class TEnOceanSerialInterface;
class TGatewayConnectionController;
class TEnOceanMessageMonitor;
class TdmBrevanti;
class TLampWidget;
class TPieChartWidget;
class TProjectTreeWidget;
class TDragSourceList;
class TSettingsTab;
class TDeviceInfoTab;
class TDeviceLinksTab;
class TControlPointsTab;
class THelpWindow;
class ISerialPort;
class TCommissionSiteSession;
class TWorkflow;
class TRemanCommandWorkflow;
class TSelectFromDiscoveredDialog;

struct TMainWindowOptions {
    // Ports searched before the machine's own serial ports (a pseudo-terminal is not listed among them).
    std::vector<std::string> Ports;
    // Whether the machine's serial ports are searched too.
    bool ListMachinePorts = true;
    // A project to open once the window is up.
    std::string ProjectFile;
    // Scripted dialogs for tests; none: the real ones.
    IMainWindowDialogs* Dialogs = nullptr;
    // The library file; empty: the working folder's.
    std::string LibraryPath;
    // The preferences file; empty: the working folder's.
    std::string PreferencesPath;
    TLibraryEndpoint LibraryEndpoint;
    // Adjusts every radio workflow before it starts (tests shorten its timings here).
    std::function<void(TWorkflow&)> ConfigureWorkflow;
    // Whether the gateway search starts (tests of the frame alone leave it off).
    bool StartGateway = true;
    // Shows a modal window of the main window (the wizard, the type editor, the duplication window) and returns its
    // result; none: exec(). Tests drive the window here.
    std::function<int(QDialog&)> RunModal;
    // Timings of the whole-site run in place of the gateway's own (tests shorten them here).
    std::optional<TGatewayTiming> SiteRunTiming;
    std::optional<TCommissioningTiming> SiteRunCommissioningTiming;
};

// The main window: the project document and its tree, the gateway with its lamp, the dashboard, the preferences.
class TfrmBrevantiMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBrevantiMain(TMainWindowOptions options = {});
    ~TfrmBrevantiMain() override;

    enum class TPage { pgDashboard, pgEmpty, pgProjectStructure };

    // --- state the tests and the tour look at
    TProjectDocument& Document() { return *fDocument; }
    TProjectCommands& Commands() { return *fCommands; }
    TBrevantiUserPreferences& Preferences() { return fPreferences; }
    TEnOceanTransmitterList& Transmitters() { return fTransmitters; }
    TDbDevices& DiscoveredControllers() { return fDiscovered; }
    TGatewayConnectionController* Controller() const { return fController.get(); }
    TQtUiDispatcher& Dispatcher() const { return *fDispatcher; }
    TProjectTreeWidget* Tree() const { return fTree; }
    QTabWidget* WorkTabs() const { return fWorkTabs; }
    QStackedWidget* Pages() const { return fPages; }
    TPieChartWidget* RorgChart() const { return fRorgChart; }
    TPieChartWidget* SignalChart() const { return fSignalChart; }
    TLampWidget* Lamp() const { return fLamp; }
    QLabel* StatusText() const { return fStatusText; }
    TDragSourceList* DeviceTypesList() const { return fDeviceTypes; }
    TSettingsTab* SettingsTab() const { return fSettingsTab; }
    TDeviceInfoTab* DeviceInfoTab() const { return fDeviceInfoTab; }
    QLineEdit* RadioIdEdit() const;
    QPushButton* RadioIdApply() const;
    QLabel* RadioIdLabel() const;
    TDeviceLinksTab* LinksTab() const { return fLinksTab; }
    TControlPointsTab* ControlPointsTab() const { return fControlPointsTab; }
    THelpWindow* HelpWindow() const { return fHelp; }
    QAction* Action(const std::string& text) const;
    QMenu* RecentMenu() const { return fRecentMenu; }
    const std::array<QAction*, kRecentProjectsMax>& RecentActions() const { return fRecentActions; }
    QMenu* ContextMenuFor(TProjectItemType type) const;
    // Whether the device menu's command can run for the device with the tag.
    bool DeviceCommandEnabled(const std::string& command, const std::string& tag) const;
    bool DatabaseConnected() const { return fDatabaseConnected; }
    bool UpdateRunning() const { return fUpdateRunning; }

    // --- commands (each goes through the guarded runner)
    void ShowPage(TPage page);
    TPage CurrentPage() const;
    void SetUserLevel(TDbUserLevel level);
    void ToggleMetric();
    void SetDarkTheme(bool dark);
    void OpenRecent(int index);
    // Runs the tree command on the selected node (menus, shortcuts).
    void RunTreeCommand(const std::string& command);
    // The drop of a dragged item on a tree node.
    void HandleDrop(TDropSource source, const std::string& uid, const TTreeNodeRef& target);
    // Rebuilds the tree keeping the expansion, adding the tags given, then selects a node.
    void RebuildTree(const std::vector<std::string>& expand = {}, const std::string& select = {});
    // Redraws both charts from the transmitter list (the message event does it while the dashboard is in front).
    void RefreshCharts();
    // The kind of the selected node (pitNone without one).
    TProjectItemType SelectedItemType() const;
    // Refills "Project Device Types" from the project's default devices (after open, new, a type editor change).
    void FillDeviceTypes();
    // Runs "Update Database" with its modal window.
    void UpdateDatabase();
    // "New Project Quick Start", "Manage" of the device types, "Duplicate Device Settings" of a device.
    void NewProjectQuickStart();
    void ManageDeviceTypes();
    void DuplicateDeviceSettings(const std::string& deviceTag);
    // "Commission Site…": the whole-site run in its window; the report goes beside the project file.
    void CommissionSite();
    // "Find/Refresh": the find-controllers window; true when it ended with OK (the discovered list is refilled).
    bool FindControllers();
    // "Identify" of a controller and "Identify Device" / "Send Learn Command" of a device: timed steps on the
    // gateway; a command while one runs is dropped.
    void SendRemanCommand(bool identify, const TEnOceanRadioId& radioId);
    TRemanCommandWorkflow* RemanCommand() const { return fRemanCommand.get(); }
    // "Begin" of the discover method: the select window for the device; true when it assigned a radio ID.
    bool SelectFromDiscovered(const std::string& deviceUid);
    // "Upload Links and Settings", "Download Settings", "Download Links" with their windows and the refreshes after.
    void RunTransfer(const std::string& command, const std::string& deviceTag);
    TDragSourceList* DiscoveredList() const { return fDiscoveredList; }
    QPushButton* DiscoveredButton(const std::string& text) const;
    // Whether a radio window is open (the main window does not close under it).
    bool TransferWindowOpen() const { return fTransferWindows > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    QWidget* CreateDashboardPage();
    QWidget* CreateProjectPage();
    void CreateContextMenus();
    void StartGateway();
    void ShutdownGateway();
    void SetStatesUI();
    void ApplyTheme();
    void SavePreferences();
    void RefreshRecentMenu();
    void FillDiscovered();
    void FilterList(QWidget* list, const QString& text);
    void SetWorkTabs(const TWorkTabVisibility& tabs);
    void OnSelectionChanged();
    void ShowDeviceInfo();
    void OnTreeContextMenu(const QPoint& pos);
    void OnMonitorMessages();
    void UpdateGatewayIndication();
    void UpdateCommissionSiteState();
    void Apply(const TCommandOutcome& outcome);
    QAction* AddAction(const char* text, const QKeySequence& shortcut, std::function<void()> run);
    int RunModal(QDialog& dialog);
    // Runs a radio window modally; false when no gateway is there to run it.
    int RunTransferWindow(QDialog& dialog);
    void Configure(TWorkflow& workflow) const;
    TEnOceanRadioId SelectedDiscoveredRadioId() const;

    TMainWindowOptions fOptions;
    std::unique_ptr<TQtUiDispatcher> fDispatcher;
    std::unique_ptr<TQtMainWindowDialogs> fOwnDialogs;
    IMainWindowDialogs* fDialogs;
    std::string fPreferencesPath;
    TBrevantiUserPreferences fPreferences;
    std::unique_ptr<TProjectDocument> fDocument;
    std::unique_ptr<TProjectCommands> fCommands;
    std::unique_ptr<TdmBrevanti> fLibrary;
    bool fDatabaseConnected = false;
    bool fUpdateRunning = false;
    std::unique_ptr<TEnOceanSerialInterface> fGateway;
    std::unique_ptr<TGatewayConnectionController> fController;
    std::unique_ptr<TEnOceanMessageMonitor> fMonitor;
    TEnOceanTransmitterList fTransmitters;
    TDbDevices fDiscovered;
    std::unique_ptr<TRemanCommandWorkflow> fRemanCommand;
    int fTransferWindows = 0;
    std::string fSelectedDeviceUid; // the device the device tabs show, looked up again on every use

    std::vector<QAction*> fActions;
    QMenu* fRecentMenu = nullptr;
    std::array<QAction*, kRecentProjectsMax> fRecentActions{};
    std::array<QMenu*, 7> fContextMenus{};
    QStackedWidget* fPages = nullptr;
    TProjectTreeWidget* fTree = nullptr;
    QTabWidget* fWorkTabs = nullptr;
    std::array<QWidget*, 6> fTabPages{};
    TDragSourceList* fDeviceTypes = nullptr;
    TDragSourceList* fDiscoveredList = nullptr;
    QLineEdit* fDiscoveredSearch = nullptr;
    TSettingsTab* fSettingsTab = nullptr;
    TDeviceInfoTab* fDeviceInfoTab = nullptr;
    TDeviceLinksTab* fLinksTab = nullptr;
    TControlPointsTab* fControlPointsTab = nullptr;
    TPieChartWidget* fRorgChart = nullptr;
    TPieChartWidget* fSignalChart = nullptr;
    TLampWidget* fLamp = nullptr;
    QLabel* fStatusText = nullptr;
    THelpWindow* fHelp = nullptr;
    TCommissionSiteSession* fSiteRun = nullptr; // while its window is open
};

} // namespace brevanti

/*
 * Builds and runs the program's main window: a stacked dashboard page and project-structure page,
 * the menus and shortcuts, the tree's context menus, and the work tabs beside the project tree.
 * User commands run through RunCommand. Project changes go through TProjectCommands or the
 * document, and the TCommandOutcome they return is passed to Apply, which rebuilds or reselects
 * the tree and then refreshes action states with SetStatesUI. StartGateway creates the gateway,
 * its connection controller and a message monitor together, and ShutdownGateway tears them down in
 * a fixed order. Radio work runs as workflows inside modal windows counted by RunTransferWindow,
 * and the window will not close while one of these or a library update is running.
 */
#include "ui/main_window.h"

#include "appcore/dashboard_slices.h"
#include "appcore/device_commands.h"
#include "appcore/project_wizard.h"
#include "appcore/ui_texts.h"
#include "commissioning/transfer_workflows.h"
#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/enocean_serial_interface_client.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_list.h"
#include "gateway/platform/serial_port_posix.h"
#include "model/name_compare.h"
#include "ui/device_info_tab.h"
#include "ui/channel_tree_tab.h"
#include "ui/commission_site_dialog.h"
#include "ui/device_type_editor.h"
#include "ui/dialogs.h"
#include "ui/duplicate_settings_window.h"
#include "ui/guarded.h"
#include "ui/help_window.h"
#include "ui/lamp_widget.h"
#include "ui/new_project_wizard.h"
#include "ui/pie_chart_widget.h"
#include "ui/project_tree_widget.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui/settings_tab.h"
#include "ui/theme.h"
#include "ui/transfer_dialogs.h"
#include "ui/update_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanti {

namespace {

using namespace texts;

// Positions of the work tabs. CreateProjectPage fills fTabPages and adds the tabs in this order,
// so these values are also the QTabWidget indices used by setTabVisible and setCurrentIndex.
enum TTabIndex { tabDeviceTypes, tabDiscovered, tabDeviceInfo, tabDeviceLinks, tabSettings, tabControlPoints };
// Row order of the table in CreateContextMenus; fContextMenus is indexed by these values.
enum TMenuIndex { menuSite, menuBuilding, menuFloor, menuSpace, menuZone, menuControlPoint, menuDevice };

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Maps a project item type to its context menu. Both device kinds share the device menu, and -1
// means the type has no menu, which ContextMenuFor turns into a null menu.
int MenuIndexFor(TProjectItemType type) {
    switch (type) {
    case TProjectItemType::pitSite:
        return menuSite;
    case TProjectItemType::pitBuilding:
        return menuBuilding;
    case TProjectItemType::pitFloor:
        return menuFloor;
    case TProjectItemType::pitSpace:
        return menuSpace;
    case TProjectItemType::pitZone:
        return menuZone;
    case TProjectItemType::pitControlPoint:
        return menuControlPoint;
    case TProjectItemType::pitDeviceWithSettings:
    case TProjectItemType::pitDeviceNoSettings:
        return menuDevice;
    default:
        return -1;
    }
}

} // namespace

// Order matters here. The dialogs exist before the document and commands that take them, and the
// preferences are read before the help window needs their address. The actions exist before the
// menus and dashboard buttons look them up by text, and the chart widgets exist before ApplyTheme
// styles them.
TfrmBrevantiMain::TfrmBrevantiMain(TMainWindowOptions options)
    : fOptions(std::move(options)), fDispatcher(std::make_unique<TQtUiDispatcher>()) {
    // Injected dialogs are used as given; otherwise the window owns Qt dialogs through
    // fOwnDialogs. Either way, fDialogs points at the set in use.
    if (fOptions.Dialogs != nullptr) {
        fDialogs = fOptions.Dialogs;
    } else {
        fOwnDialogs = std::make_unique<TQtMainWindowDialogs>(this);
        fDialogs = fOwnDialogs.get();
    }
    fDocument = std::make_unique<TProjectDocument>(*fDialogs);
    fCommands = std::make_unique<TProjectCommands>(*fDocument, *fDialogs);
    // A fresh project gets the default site name and a new GUID, whose string is the tag the first
    // RebuildTree expands.
    fDocument->Project().Site().SetSiteName(kNewProjectSiteName);
    fDocument->Project().Site().SetUID(TGuid::NewGuid());

    setWindowTitle(kMainWindowTitle);
    // An empty option path falls back to the working preferences path; SavePreferences later
    // writes to the same path.
    fPreferencesPath = fOptions.PreferencesPath.empty() ? WorkingPreferencesPath() : fOptions.PreferencesPath;
    ReadUserPreferencesFromFile(fPreferences, fPreferencesPath);
    fHelp = new THelpWindow(this, fPreferences.HelpAddress);

    CreateActions();
    CreateMenus();
    // ShowPage and CurrentPage use TPage values as stack indices, so the pages must be added in
    // this order; the plain widget only holds the second index.
    fPages = new QStackedWidget;
    fPages->addWidget(CreateDashboardPage());
    fPages->addWidget(new QWidget);
    fPages->addWidget(CreateProjectPage());
    setCentralWidget(fPages);
    CreateContextMenus();

    fStatusText = new QLabel;
    fStatusText->setAccessibleName("Gateway status");
    fLamp = new TLampWidget;
    statusBar()->addWidget(fStatusText, 1);
    statusBar()->addPermanentWidget(fLamp);

    // Whatever escapes a task or a slot: a serial error means the gateway is lost, the rest is dropped.
    auto escaped = [this](std::exception_ptr error) {
        // Without a started gateway, or after ShutdownGateway, there is no controller and the
        // error is dropped.
        if (fController)
            fController->ProcessUnhandledException(error);
    };
    fDispatcher->SetUnhandledExceptionHandler(escaped);
    // The same handler is registered twice; the destructor clears the second registration because
    // the lambda captures this.
    SetEscapedErrorHandler(escaped);

    // A replaced project drops the old device selection, expands the new site node and brings the
    // structure page forward.
    fDocument->OnProjectReplaced = [this] {
        fSelectedDeviceUid.clear();
        RebuildTree({fDocument->Project().Site().GetUID().ToString()});
        FillDeviceTypes();
        ShowPage(TPage::pgProjectStructure);
    };
    // Opening moves the file to the top of the recent list, writes the preferences at once and
    // starts the discovered list afresh for the new project.
    fDocument->OnFileOpened = [this](const std::string& fileName) {
        RecentFilesAddAsMostRecent(fPreferences.RecentProjects, fileName);
        SavePreferences();
        RefreshRecentMenu();
        fDiscovered.ClearDevices();
        FillDiscovered();
    };
    // A save under a new name changes the file node's text, so the tree is rebuilt, keeping the
    // current selection by its tag.
    fDocument->OnFileSaved = [this](const std::string& fileName, bool nameChanged) {
        RecentFilesAddAsMostRecent(fPreferences.RecentProjects, fileName);
        SavePreferences();
        RefreshRecentMenu();
        if (nameChanged) {
            QTreeWidgetItem* current = fTree->currentItem();
            const std::string selected = current ? current->data(0, kTagRole).toString().toStdString() : "";
            RebuildTree({}, selected);
        }
    };
    fDocument->OnStatesChanged = [this] { SetStatesUI(); };

    ApplyTheme();
    resize(900, 600);
    // The window is centred on the primary screen's available area. For example, an area centred
    // at (960, 520) and a 900x600 window whose rect centre is (449, 299) put the top-left at (511,
    // 221).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // If the library fails to prepare, fDatabaseConnected stays false and the firmware-to-type
    // lookup in FindControllers finds nothing; the window still opens after the error message.
    fLibrary = std::make_unique<TdmBrevanti>(fOptions.LibraryPath);
    const TDbOperationResult library = PrepareDeviceLibrary(*fLibrary);
    fDatabaseConnected = library.NoError;
    if (!library.NoError)
        fDialogs->ShowError(kDatabaseErrorTitle, kDatabaseErrorMessage);

    // Without StartGateway there is no gateway, controller or monitor, and the lamp stays dark.
    if (fOptions.StartGateway)
        StartGateway();
    UpdateGatewayIndication();

    // The first fill runs once every widget exists: the tree, both lists, the tabs for no
    // selection, the dashboard charts, the recent menu and the action states.
    RebuildTree({fDocument->Project().Site().GetUID().ToString()});
    FillDeviceTypes();
    FillDiscovered();
    SetWorkTabs(WorkTabsWithoutSelection());
    ShowPage(TPage::pgDashboard);
    RefreshCharts();
    RefreshRecentMenu();
    SetStatesUI();

    if (!fOptions.ProjectFile.empty()) {
        // The path is resolved against the current directory now, before the posted open runs.
        const std::string path = QFileInfo(Q(fOptions.ProjectFile)).absoluteFilePath().toStdString();
        // Posted, so that the window shows first and a load error has a window to sit on.
        fDispatcher->Post([this, path] { fDocument->OpenRecentProject(path); });
    }
}

// The gateway goes first, while the dispatcher it was built on still runs. The escaped-error
// handler is cleared before the this it captures dies, then the dispatcher stops and the library
// connection closes.
TfrmBrevantiMain::~TfrmBrevantiMain() {
    ShutdownGateway();
    SetEscapedErrorHandler({});
    fDispatcher->Shutdown();
    if (fLibrary)
        fLibrary->CloseConnection();
}

// Every menu action is created here and kept in fActions so Action can find it by its text. An
// empty key sequence adds no shortcut, and the run function is moved into the slot and wrapped in
// RunCommand.
QAction* TfrmBrevantiMain::AddAction(const char* text, const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(text, this);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { RunCommand(run); });
    fActions.push_back(action);
    return action;
}

// Linear search by the visible text that returns the first match or null, so action texts must be
// distinct and match the constants exactly.
QAction* TfrmBrevantiMain::Action(const std::string& text) const {
    for (QAction* action : fActions)
        if (action->text().toStdString() == text)
            return action;
    return nullptr;
}

void TfrmBrevantiMain::CreateActions() {
    AddAction(kNewBlankProject, QKeySequence::New, [this] { fDocument->NewBlankProject(); });
    AddAction(kNewProjectQuickStart, {}, [this] { NewProjectQuickStart(); });
    AddAction(kOpenProject, QKeySequence::Open, [this] { fDocument->OpenProject(); });
    AddAction(kSaveProject, QKeySequence::Save, [this] { fDocument->SaveProject(); });
    AddAction(kSaveProjectAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { fDocument->SaveProjectAs(); });
    AddAction(kExit, QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    // The three user levels act as a radio group only through SetStatesUI, which checks exactly
    // the one matching the preferences.
    for (auto [text, level] : {std::pair{kBasicSettings, TDbUserLevel::ulvBasic},
                               std::pair{kIntermediateSettings, TDbUserLevel::ulvIntermediate},
                               std::pair{kAdvancedSettings, TDbUserLevel::ulvAdvanced}}) {
        AddAction(text, {}, [this, level] { SetUserLevel(level); })->setCheckable(true);
    }
    // These are checkable so the menu shows their state; SetStatesUI sets the checks again after
    // each click.
    AddAction(kMetricUnits, {}, [this] { ToggleMetric(); })->setCheckable(true);
    AddAction(kDarkTheme, {}, [this] { SetDarkTheme(true); })->setCheckable(true);
    AddAction(kLightTheme, {}, [this] { SetDarkTheme(false); })->setCheckable(true);
    AddAction(kDashboardPage, QKeySequence(Qt::CTRL | Qt::Key_1), [this] { ShowPage(TPage::pgDashboard); });
    AddAction(kProjectStructurePage, QKeySequence(Qt::CTRL | Qt::Key_2),
              [this] { ShowPage(TPage::pgProjectStructure); });
    AddAction(kUpdateDatabase, {}, [this] { UpdateDatabase(); });
    AddAction(kCommissionSite, {}, [this] { CommissionSite(); });
    AddAction(kOnlineHelp, QKeySequence::HelpContents, [this] {
        // Beside the main window where the screen has room, else over its right edge; never off the screen.
        QPoint at = frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            // For example, an available area spanning x 0 to 1919, a help window 600 wide and the
            // main window's right edge at 1500 give 1508, which is clamped to 1919 - 600 = 1319.
            at.setX(std::max(area.left(), std::min(at.x(), area.right() - fHelp->width())));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - fHelp->height())));
        }
        fHelp->move(at);
        fHelp->show();
        // raise brings an already shown help window to the front instead of leaving it behind the
        // main window.
        fHelp->raise();
    });
}

void TfrmBrevantiMain::CreateMenus() {
    // The & makes the first letter of the menu title its keyboard mnemonic.
    QMenu* file = menuBar()->addMenu(QString("&") + kFileMenu);
    file->addAction(Action(kNewBlankProject));
    file->addAction(Action(kNewProjectQuickStart));
    file->addAction(Action(kOpenProject));
    fRecentMenu = file->addMenu(kOpenRecent);
    // A fixed set of kRecentProjectsMax actions, each bound to its position k. RefreshRecentMenu
    // sets their texts and hides those beyond the list.
    for (int k = 0; k < kRecentProjectsMax; ++k) {
        auto* action = new QAction(this);
        // k is copied into the slot, so each entry opens whatever path sits at its index when it
        // is triggered.
        connect(action, &QAction::triggered, this, [this, k] { RunCommand([&] { OpenRecent(k); }); });
        fRecentMenu->addAction(action);
        fRecentActions[static_cast<size_t>(k)] = action;
    }
    file->addAction(Action(kSaveProject));
    file->addAction(Action(kSaveProjectAs));
    file->addSeparator();
    file->addAction(Action(kExit));

    QMenu* view = menuBar()->addMenu(QString("&") + kViewMenu);
    view->addAction(Action(kBasicSettings));
    view->addAction(Action(kIntermediateSettings));
    view->addAction(Action(kAdvancedSettings));
    view->addSeparator();
    view->addAction(Action(kMetricUnits));
    view->addSeparator();
    view->addAction(Action(kDarkTheme));
    view->addAction(Action(kLightTheme));
    view->addSeparator();
    view->addAction(Action(kDashboardPage));
    view->addAction(Action(kProjectStructurePage));

    QMenu* tools = menuBar()->addMenu(QString("&") + kToolsMenu);
    tools->addAction(Action(kCommissionSite));
    // Radio IDs come and go by many paths; the entry is judged again whenever the menu opens.
    connect(tools, &QMenu::aboutToShow, this, [this] { UpdateCommissionSiteState(); });
    tools->addSeparator();
    tools->addAction(Action(kUpdateDatabase));
    QMenu* help = menuBar()->addMenu(QString("&") + kHelpMenu);
    help->addAction(Action(kOnlineHelp));
}

// Builds the dashboard: a header with the logo and three project buttons, over the two pie charts
// side by side.
QWidget* TfrmBrevantiMain::CreateDashboardPage() {
    auto* page = new QWidget;
    page->setAccessibleName(kDashboardPage);
    auto* layout = new QVBoxLayout(page);
    auto* header = new QHBoxLayout;
    auto* logo = new QLabel("Brevanti");
    QFont logoFont = logo->font();
    logoFont.setPointSize(logoFont.pointSize() * 2);
    logoFont.setBold(true);
    logo->setFont(logoFont);
    logo->setAccessibleName("Brevanti");
    header->addWidget(logo);
    header->addStretch(1);
    // Each button triggers the action of the same text and follows its enabled state through
    // QAction::changed, so disabling the action disables the button too.
    for (const char* text : {kOpenProject, kNewBlankProject, kNewProjectQuickStart}) {
        auto* button = new QPushButton(text);
        QAction* action = Action(text);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        header->addWidget(button);
    }
    layout->addLayout(header);
    auto* charts = new QHBoxLayout;
    fRorgChart = new TPieChartWidget(kRorgChartTitle, false);
    fSignalChart = new TPieChartWidget(kSignalChartTitle, true);
    // The type chart keeps half the panel's width.
    charts->addWidget(fRorgChart, 1);
    charts->addWidget(fSignalChart, 1);
    layout->addLayout(charts, 1);
    return page;
}

// Builds the project page: the tree on the left and the six work tabs on the right. It also wires
// tree selection, the context menu, double-click, drops and the tree's keyboard commands.
QWidget* TfrmBrevantiMain::CreateProjectPage() {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setAccessibleName(kProjectStructurePage);
    fTree = new TProjectTreeWidget;
    splitter->addWidget(fTree);
    fWorkTabs = new QTabWidget;
    fWorkTabs->setAccessibleName("Work options");

    // Builds one list tab: buttons recognised by their text, a search field that filters on text
    // and detail, and a drag-source list whose pointer is written into the given member.
    auto listPage = [this](TDragSourceList*& list, TDropSource source, const char* name,
                           std::vector<const char*> buttons) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        for (const char* text : buttons) {
            auto* button = new QPushButton(text);
            // The object name equals the text so DiscoveredButton can find the button with
            // findChild.
            button->setObjectName(text);
            if (std::string(text) == kManage)
                connect(button, &QPushButton::clicked, this, [this] { RunCommand([&] { ManageDeviceTypes(); }); });
            else if (std::string(text) == kFindRefresh)
                connect(button, &QPushButton::clicked, this, [this] { RunCommand([&] { FindControllers(); }); });
            else if (std::string(text) == kIdentify)
                connect(button, &QPushButton::clicked, this, [this] {
                    RunCommand([&] {
                        // Identify sends only when the selected discovered entry yields a radio
                        // ID, and the focus goes back to the search field either way.
                        if (const TEnOceanRadioId id = SelectedDiscoveredRadioId(); id != kNoRadioId)
                            SendRemanCommand(true, id);
                        fDiscoveredSearch->setFocus();
                    });
                });
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
        auto* search = new QLineEdit;
        // Only the discovered list's search field is kept; FillDiscovered reapplies its filter and
        // FindControllers focuses it.
        if (source == TDropSource::dsDiscoveredController)
            fDiscoveredSearch = search;
        search->setPlaceholderText("Search");
        search->setClearButtonEnabled(true);
        search->setAccessibleName(QString(name) + " search");
        layout->addWidget(search);
        list = new TDragSourceList(source);
        list->setAccessibleName(name);
        list->setItemDelegate(new TDetailLineDelegate(list));
        layout->addWidget(list, 1);
        // Filtering runs again over the whole list on each change of the search text.
        connect(search, &QLineEdit::textChanged, this,
                [this, list](const QString& text) { RunCommand([&] { FilterList(list, text); }); });
        // The keyboard's way to drag: Enter places the chosen entry on the node selected in the tree.
        auto place = [this, list, source] {
            RunCommand([&] {
                if (QListWidgetItem* item = list->currentItem(); item && fTree->currentItem())
                    HandleDrop(source, item->data(kTagRole).toString().toStdString(),
                               TProjectTreeWidget::RefOf(fTree->currentItem()));
            });
        };
        connect(list, &QListWidget::itemActivated, this, place);
        return page;
    };
    fTabPages[tabDeviceTypes] = listPage(fDeviceTypes, TDropSource::dsDefaultDevice, kProjectDeviceTypesTab, {kManage});
    fTabPages[tabDiscovered] = listPage(fDiscoveredList, TDropSource::dsDiscoveredController, kDiscoveredControllersTab,
                                        {kIdentify, kFindRefresh});
    // The tabs get accessors rather than pointers, because the library, gateway and controller are
    // created or reset after the tab exists.
    fDeviceInfoTab = new TDeviceInfoTab(*fDocument, *fCommands, *fDialogs, [this] { return fLibrary.get(); });
    fDeviceInfoTab->GatewayInterface = [this] { return fGateway.get(); };
    // Connected here means the controller reports a connection, which is not the same test as the
    // lit lamp used elsewhere.
    fDeviceInfoTab->GatewayConnected = [this] { return fController && fController->IsConnected(); };
    fDeviceInfoTab->OnChanged = [this] { SetStatesUI(); };
    fDeviceInfoTab->SelectFromDiscovered = [this](const std::string& uid) { return SelectFromDiscovered(uid); };
    fDeviceInfoTab->OnLabelChanged = [this](const std::string& uid, const std::string& text) {
        // Only the node's text: a rebuild would take the focus from the field being typed in.
        for (QTreeWidgetItemIterator it(fTree); *it; ++it)
            if ((*it)->data(0, kTagRole).toString().toStdString() == uid)
                (*it)->setText(0, Q(text));
    };
    fTabPages[tabDeviceInfo] = fDeviceInfoTab;
    fTabPages[tabDeviceLinks] = fLinksTab = new TDeviceLinksTab(*fDocument, *fDialogs);
    fLinksTab->OnOutcome = [this](const TCommandOutcome& outcome) { Apply(outcome); };
    fSettingsTab = new TSettingsTab(*fDocument, *fDialogs, fPreferences);
    // A setting applied to a device shows its status for 8 seconds and refreshes the title and
    // save state.
    fSettingsTab->OnSettingApplied = [this](const std::string& status) {
        statusBar()->showMessage(Q(status), 8000);
        SetStatesUI();
    };
    fTabPages[tabSettings] = fSettingsTab;
    fTabPages[tabControlPoints] = fControlPointsTab = new TControlPointsTab(*fDocument, *fDialogs);
    fControlPointsTab->OnOutcome = [this](const TCommandOutcome& outcome) { Apply(outcome); };
    const char* names[] = {kProjectDeviceTypesTab, kDiscoveredControllersTab, kDeviceInfoTab, kDeviceLinksTab,
                           kSettingsTab,           kControlPointsTab};
    // names follows the TTabIndex order, as fTabPages does, so tab index and enum value stay
    // equal.
    for (size_t i = 0; i < fTabPages.size(); ++i)
        fWorkTabs->addTab(fTabPages[i], names[i]);
    splitter->addWidget(fWorkTabs);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({420, 480});

    // Selection changes also arise while the tree is repopulated. RebuildTree blocks them and
    // calls OnSelectionChanged once itself.
    connect(fTree, &QTreeWidget::currentItemChanged, this, [this] { RunCommand([&] { OnSelectionChanged(); }); });
    connect(fTree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { RunCommand([&] { OnTreeContextMenu(pos); }); });
    connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        RunCommand([&] {
            // A double-click collapses an expanded node together with all its descendants, or
            // expands a collapsed node together with all of them.
            if (item->isExpanded()) {
                std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* node) {
                    for (int i = 0; i < node->childCount(); ++i)
                        collapse(node->child(i));
                    node->setExpanded(false);
                };
                collapse(item);
            } else {
                fTree->expandRecursively(fTree->indexFromItem(item));
            }
        });
    });
    // A drop that lands on the tree is handled exactly like Enter in a list: through HandleDrop
    // with the node under the drop.
    fTree->OnDrop = [this](TDropSource source, const std::string& uid, const TTreeNodeRef& target) {
        RunCommand([&] { HandleDrop(source, uid, target); });
    };

    // Keys of the tree commands, active while the project page is in front.
    auto shortcut = [this, splitter](const QKeySequence& keys, std::function<void()> run) {
        // WidgetWithChildrenShortcut ties the keys to the splitter and its children, so they fire
        // only while the focus is on the tree or the work tabs.
        auto* s = new QShortcut(keys, splitter);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [run = std::move(run)] { RunCommand(run); });
    };
    shortcut(QKeySequence::Find, [this] { RunTreeCommand(kFindDevice); });
    shortcut(QKeySequence(Qt::Key_F2), [this] {
        // Devices and channels have no rename entry, so F2 does nothing on them.
        static const std::map<TProjectItemType, const char*> renames = {
            {TProjectItemType::pitSite, kRenameSite},   {TProjectItemType::pitBuilding, kRenameBuilding},
            {TProjectItemType::pitFloor, kRenameFloor}, {TProjectItemType::pitSpace, kRenameSpace},
            {TProjectItemType::pitZone, kRenameZone},   {TProjectItemType::pitControlPoint, kRenameControlPoint}};
        const auto it = renames.find(SelectedItemType());
        if (it != renames.end())
            RunTreeCommand(it->second);
    });
    shortcut(QKeySequence::Delete, [this] {
        // The site has no delete entry, and both device kinds map to the same delete command.
        static const std::map<TProjectItemType, const char*> deletes = {
            {TProjectItemType::pitBuilding, kDeleteBuilding},
            {TProjectItemType::pitFloor, kDeleteFloor},
            {TProjectItemType::pitSpace, kDeleteSpace},
            {TProjectItemType::pitZone, kDeleteZone},
            {TProjectItemType::pitControlPoint, kDeleteControlPoint},
            {TProjectItemType::pitDeviceWithSettings, kDeleteDevice},
            {TProjectItemType::pitDeviceNoSettings, kDeleteDevice}};
        const auto it = deletes.find(SelectedItemType());
        if (it != deletes.end())
            RunTreeCommand(it->second);
    });
    shortcut(QKeySequence::Copy, [this] {
        if (SelectedItemType() == TProjectItemType::pitSpace)
            RunTreeCommand(kCopySpace);
    });
    shortcut(QKeySequence::Paste, [this] {
        // Paste works only on a floor, and only when PasteSpaceEnabled reports that something has
        // been copied.
        if (SelectedItemType() == TProjectItemType::pitFloor && fCommands->PasteSpaceEnabled())
            RunTreeCommand(kPasteSpace);
    });
    return splitter;
}

void TfrmBrevantiMain::CreateContextMenus() {
    // One row per TMenuIndex value, in that order; nullptr marks a separator.
    const std::vector<std::vector<const char*>> items = {
        {kRenameSite, kAddBuilding, kFindDevice},
        {kRenameBuilding, kAddFloor, nullptr, kDeleteBuilding},
        {kRenameFloor, kAddSpace, kPasteSpace, nullptr, kDeleteFloor},
        {kCopySpace, kRenameSpace, kAddZone, nullptr, kDeleteSpace},
        {kRenameZone, kAddControlPoint, nullptr, kDeleteZone},
        {kRenameControlPoint, kRemoveAssociation, nullptr, kDeleteControlPoint},
        {kIdentifyDevice, kRemoveAllLinks, nullptr, kDownloadLinks, kDownloadSettings, kRestoreDefaults,
         kUploadLinksAndSettings, kDuplicateSettings, kSendLearn, nullptr, kDeleteDevice},
    };
    for (size_t m = 0; m < items.size(); ++m) {
        auto* menu = new QMenu(this);
        for (const char* text : items[m]) {
            if (text == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(text);
            const std::string command = text;
            // Each entry runs the tree command named by its own text, against whichever node is
            // current when it fires.
            connect(action, &QAction::triggered, this,
                    [this, command] { RunCommand([&] { RunTreeCommand(command); }); });
        }
        fContextMenus[m] = menu;
    }
}

// Sets the menu's enabled states anew on every call from the current node's tag, because they
// depend on the copied space, the associations and the device state at that moment.
QMenu* TfrmBrevantiMain::ContextMenuFor(TProjectItemType type) const {
    const int index = MenuIndexFor(type);
    if (index < 0)
        return nullptr;
    QMenu* menu = fContextMenus[static_cast<size_t>(index)];
    const std::string tag =
        fTree->currentItem() ? fTree->currentItem()->data(0, kTagRole).toString().toStdString() : "";
    for (QAction* action : menu->actions()) {
        const std::string text = action->text().toStdString();
        if (text == kPasteSpace)
            action->setEnabled(fCommands->PasteSpaceEnabled());
        else if (text == kRemoveAssociation)
            action->setEnabled(fCommands->RemoveAssociationEnabled(tag));
        else if (index == menuDevice)
            action->setEnabled(DeviceCommandEnabled(text, tag));
    }
    return menu;
}

// If the tag does not parse as a UID, or the device is not in the project, every device entry is
// disabled.
bool TfrmBrevantiMain::DeviceCommandEnabled(const std::string& command, const std::string& tag) const {
    const auto uid = UidOfTag(tag);
    const TDbDevices& devices = fDocument->Project().Devices();
    const TDbDevice* device = uid ? devices.DeviceByUID(*uid) : nullptr;
    if (device == nullptr)
        return false;
    // Connected means the lamp is lit, so a gateway that is still connecting counts as not
    // connected.
    const bool connected = fController && fController->GetLamp() == TGatewayLamp::glOn;
    const TDeviceCommandStates states = DeviceCommandStatesFor(devices, *device, connected);
    // The radio windows need the gateway object (connected or not, they report what they find).
    const bool transfers = fGateway != nullptr;
    if (command == kIdentifyDevice)
        return states.IdentifyDevice;
    if (command == kSendLearn)
        return states.SendLearnCommand;
    if (command == kRemoveAllLinks)
        return states.RemoveAllLinks;
    if (command == kRestoreDefaults)
        return states.RestoreDefaultSettings;
    if (command == kDeleteDevice)
        return states.DeleteDevice;
    if (command == kUploadLinksAndSettings)
        return transfers && states.UploadLinksAndSettings;
    if (command == kDownloadSettings)
        return transfers && states.DownloadSettings;
    if (command == kDownloadLinks)
        return transfers && states.DownloadLinks;
    if (command == kDuplicateSettings)
        return states.DuplicateSettings;
    // Text that names no device command stays disabled.
    return false;
}

// Creates the gateway stack. All of it runs on the shared dispatcher, and the controller's status
// changes drive the lamp and the status text.
void TfrmBrevantiMain::StartGateway() {
    TGatewayOptions options;
    const auto given = fOptions.Ports;
    const bool listMachine = fOptions.ListMachinePorts;
    // The lambda holds copies of the options and lists again on each call. For example, given
    // ports A and B with machine ports B and C gives A, B, C: given ports come first and
    // duplicates are skipped.
    options.ListPorts = [given, listMachine] {
        std::vector<std::string> ports = given;
        if (listMachine)
            for (const auto& port : ListSerialPorts())
                if (std::find(ports.begin(), ports.end(), port.Port) == ports.end())
                    ports.push_back(port.Port);
        return ports;
    };
    fGateway = std::make_unique<TEnOceanSerialInterface>(*fDispatcher, std::make_unique<TSerialPort>(*fDispatcher),
                                                         std::move(options));
    fController = std::make_unique<TGatewayConnectionController>(*fGateway);
    fController->OnStatusChanged = [this] { UpdateGatewayIndication(); };
    fMonitor = std::make_unique<TEnOceanMessageMonitor>();
    // Each notification drains the messages through RunCommand, so a thrown error reaches the
    // escaped handler instead of the monitor.
    fMonitor->OnMessageReceived = [this](TEnOceanSerialInterfaceClient&) { RunCommand([&] { OnMonitorMessages(); }); };
    fMonitor->SetEnOceanSerialInterface(fGateway.get());
    // The dashboard is the first page: the monitor listens from the start and for the window's whole life.
    fMonitor->SetListening(true);
    fController->Start();
}

void TfrmBrevantiMain::ShutdownGateway() {
    // The connection check first, so no tick can reach a gateway that is going; then the monitor and the
    // controller, and the gateway last, here on the UI thread.
    if (fController)
        fController->Stop();
    // An identify or learn still pausing between its sends is stopped before the gateway it sends through goes.
    fRemanCommand.reset();
    if (fMonitor) {
        fMonitor->Detach();
        fMonitor.reset();
    }
    fController.reset();
    fGateway.reset();
}

// Lights the lamp and builds the status text. For example, a controller text with the lamp on and
// an identity name gives that text, two spaces and the name in parentheses; with no controller,
// the not-connected text is shown.
void TfrmBrevantiMain::UpdateGatewayIndication() {
    const bool lit = fController && fController->GetLamp() == TGatewayLamp::glOn;
    fLamp->SetLit(lit);
    // The commission entry follows the lamp, since it needs a connected gateway.
    UpdateCommissionSiteState();
    // A whole-site run cannot go on without its gateway: what is left of it is not reached.
    if (!lit && fSiteRun && fSiteRun->IsRunning())
        fSiteRun->GatewayLost();
    QString text = fController ? Q(fController->GetStatusText()) : QString();
    if (lit && fGateway) {
        const TGatewayIdentity identity = fGateway->GetConnectionIdentity();
        if (!identity.DeviceName.empty())
            text += "  (" + Q(identity.DeviceName) + ")";
    }
    if (text.isEmpty())
        text = kGatewayStatusNotConnected;
    fStatusText->setText(text);
    if (fDeviceInfoTab)
        fDeviceInfoTab->GatewayConnectionChanged(fController && fController->IsConnected());
}

// Drains the queue under its lock inside the inner block, and the lock is released before the
// charts redraw. Messages are folded into fTransmitters even while the dashboard is hidden, so
// ShowPage can redraw from them later.
void TfrmBrevantiMain::OnMonitorMessages() {
    if (!fMonitor)
        return;
    {
        auto queue = fMonitor->GetMessages().Lock();
        for (int i = 0; i < queue.Count(); ++i)
            UpdateTransmittersFromMessage(fTransmitters, queue.GetMessages(i));
        queue.Clear();
    }
    if (CurrentPage() == TPage::pgDashboard)
        RefreshCharts();
}

void TfrmBrevantiMain::RefreshCharts() {
    fRorgChart->SetSlices(ComputeRorgSlices(fTransmitters));
    // The signal chart is computed against the current packet clock, so its slices depend on when
    // the refresh runs.
    fSignalChart->SetSlices(ComputeSignalSlices(fTransmitters, TPacketClock::now()));
}

// Showing the dashboard turns listening on again and redraws from what has been gathered. The
// project page gives the tree the focus so its shortcuts work.
void TfrmBrevantiMain::ShowPage(TPage page) {
    fPages->setCurrentIndex(static_cast<int>(page));
    if (page == TPage::pgDashboard) {
        if (fMonitor)
            fMonitor->SetListening(true);
        RefreshCharts();
    } else if (page == TPage::pgProjectStructure) {
        fTree->setFocus();
    }
}

TfrmBrevantiMain::TPage TfrmBrevantiMain::CurrentPage() const {
    return static_cast<TPage>(fPages->currentIndex());
}

// Window title example: a saved file named site.brv with unsaved changes gives "*site.brv - "
// followed by the main title. A project with no file shows the main title alone, with the star
// when modified.
void TfrmBrevantiMain::SetStatesUI() {
    Action(kSaveProject)->setEnabled(fDocument->SaveEnabled());
    UpdateCommissionSiteState();
    Action(kDarkTheme)->setChecked(fPreferences.UseDarkMode);
    Action(kLightTheme)->setChecked(!fPreferences.UseDarkMode);
    Action(kMetricUnits)->setChecked(fPreferences.UseMetric);
    Action(kBasicSettings)->setChecked(fPreferences.UserLevel == TDbUserLevel::ulvBasic);
    Action(kIntermediateSettings)->setChecked(fPreferences.UserLevel == TDbUserLevel::ulvIntermediate);
    Action(kAdvancedSettings)->setChecked(fPreferences.UserLevel == TDbUserLevel::ulvAdvanced);
    QString title = kMainWindowTitle;
    if (!fDocument->GetCurrentFileName().empty())
        title = QFileInfo(Q(fDocument->GetCurrentFileName())).fileName() + " - " + title;
    if (fDocument->IsModified())
        title = "*" + title;
    setWindowTitle(title);
}

void TfrmBrevantiMain::SavePreferences() {
    // A preferences file that cannot be written is ignored: the choices hold for this run.
    WriteUserPreferencesToFile(fPreferences, fPreferencesPath);
}

// Choosing the current level again still calls SetStatesUI, because the click has unchecked the
// checkable action and this puts the check back.
void TfrmBrevantiMain::SetUserLevel(TDbUserLevel level) {
    if (fPreferences.UserLevel == level) {
        SetStatesUI();
        return;
    }
    fPreferences.UserLevel = level;
    fSettingsTab->Refill();
    SetStatesUI();
    SavePreferences();
}

// The flag flips and only the selected setting is redrawn in the other units; the checkable action
// has already toggled to match.
void TfrmBrevantiMain::ToggleMetric() {
    fPreferences.UseMetric = !fPreferences.UseMetric;
    fSettingsTab->RedrawSelected();
    SavePreferences();
    SetStatesUI();
}

// Clicking the theme already in use changes nothing but still runs SetStatesUI to restore the
// check the click removed.
void TfrmBrevantiMain::SetDarkTheme(bool dark) {
    if (fPreferences.UseDarkMode != dark) {
        fPreferences.UseDarkMode = dark;
        ApplyTheme();
        SavePreferences();
    }
    SetStatesUI();
}

// Themes the application and both charts from the same preference; the constructor calls it only
// after the charts exist.
void TfrmBrevantiMain::ApplyTheme() {
    ApplyApplicationTheme(fPreferences.UseDarkMode);
    const TChartTheme& theme = ChartThemeFor(fPreferences.UseDarkMode);
    fRorgChart->SetChartTheme(theme);
    fSignalChart->SetChartTheme(theme);
}

// Actions beyond the state's entries are hidden and their text cleared; the whole submenu hides
// when the state says so.
void TfrmBrevantiMain::RefreshRecentMenu() {
    const TRecentMenuState state = RecentFilesUpdateMenuOptions(fPreferences.RecentProjects);
    fRecentMenu->menuAction()->setVisible(state.Visible);
    for (size_t k = 0; k < fRecentActions.size(); ++k) {
        const bool shown = k < state.Entries.size();
        fRecentActions[k]->setVisible(shown);
        fRecentActions[k]->setText(shown ? Q(state.Entries[k]) : QString());
    }
}

// Out-of-range indices do nothing. The path is copied first because opening adds it to the front
// of the recent list, which reorders the entries.
void TfrmBrevantiMain::OpenRecent(int index) {
    if (index < 0 || index >= static_cast<int>(fPreferences.RecentProjects.size()))
        return;
    const std::string path = fPreferences.RecentProjects[static_cast<size_t>(index)];
    fDocument->OpenRecentProject(path);
    RefreshRecentMenu();
}

// Sorts the list by the NameSortKey of the shown text, and stable_sort keeps the project's order
// for equal keys. Each item carries the device UID in kTagRole for placing and the description in
// kDetailRole for the search filter.
void TfrmBrevantiMain::FillDeviceTypes() {
    struct TEntry {
        std::string Key;
        QString Text;
        QString Detail;
        std::string Uid;
    };
    std::vector<TEntry> entries;
    for (const auto& device : fDocument->Project().DefaultDevices()) {
        const auto& type = device->DeviceType();
        const std::string text = type.GetDeviceTypeName() + kDeviceTypeVersionPrefix + type.GetVersion() + ")";
        entries.push_back({NameSortKey(text), Q(text), Q(type.GetDescription()), device->GetDeviceUID().ToString()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
    fDeviceTypes->clear();
    for (const auto& entry : entries) {
        auto* item = new QListWidgetItem(entry.Text);
        item->setData(kTagRole, Q(entry.Uid));
        item->setData(kDetailRole, entry.Detail);
        item->setToolTip(entry.Detail);
        fDeviceTypes->addItem(item);
    }
}

// A caller-given RunModal replaces exec, so every dialog this window runs goes through that hook.
int TfrmBrevantiMain::RunModal(QDialog& dialog) {
    return fOptions.RunModal ? fOptions.RunModal(dialog) : dialog.exec();
}

// The wizard edits the site and chosen types that RunQuickStart hands it, and only an accepted
// wizard counts. replaced tells whether the project was swapped.
void TfrmBrevantiMain::NewProjectQuickStart() {
    const bool replaced = RunQuickStart(*fDocument, *fDialogs, *fLibrary, [this](TSite& site, TDbDeviceTypes& chosen) {
        TfrmNewProjectWizard wizard(this, *fDialogs, *fLibrary, site, chosen);
        wizard.Start();
        return RunModal(wizard) == QDialog::Accepted;
    });
    if (replaced) {
        // Nothing of the old project may stay bound to the device tabs.
        fSelectedDeviceUid.clear();
        ShowPage(TPage::pgProjectStructure);
        RebuildTree({}, fDocument->Project().Site().GetUID().ToString());
        FillDeviceTypes();
    }
    SetStatesUI();
}

void TfrmBrevantiMain::ManageDeviceTypes() {
    TfrmEditProjectDeviceTypes editor(this, *fDialogs, *fLibrary, fDocument->Project());
    // Only an accepted editor that reports a change marks the project modified and refills the
    // types list.
    if (RunModal(editor) == QDialog::Accepted && editor.Changed()) {
        fDocument->SetModified();
        FillDeviceTypes();
    }
    SetStatesUI();
}

void TfrmBrevantiMain::DuplicateDeviceSettings(const std::string& deviceTag) {
    TfrmDuplicateSettings window(this, *fDialogs, fDocument->Project(), deviceTag);
    RunModal(window);
    // Copied settings mark the project modified and refill the settings tab with the same entry
    // selected.
    if (window.Copied() > 0) {
        fDocument->SetModified();
        fSettingsTab->RefillKeepingSelection();
    }
    SetStatesUI();
}

// Returns early if the action or the document does not exist yet. Otherwise the entry is enabled
// only with a lit lamp and a project that CanCommissionSite accepts.
void TfrmBrevantiMain::UpdateCommissionSiteState() {
    QAction* action = Action(kCommissionSite);
    if (action == nullptr || !fDocument)
        return;
    const bool connected = fController && fController->GetLamp() == TGatewayLamp::glOn;
    action->setEnabled(connected && CanCommissionSite(fDocument->Project().Devices()));
}

void TfrmBrevantiMain::CommissionSite() {
    // The state is judged again here because the gateway may have dropped since the menu opened.
    UpdateCommissionSiteState();
    if (!Action(kCommissionSite)->isEnabled() || !fGateway)
        return;
    // The report is kept beside the project file, and that file should hold what the devices are given: a project
    // without a file or with unsaved changes is saved first (or nothing is commissioned).
    if (fDocument->GetCurrentFileName().empty()) {
        if (!fDialogs->Confirm(kCommissionSiteTitle, kCommissionSiteSaveNewMessage) || !fDocument->SaveProjectAs())
            return;
    } else if (fDocument->IsModified()) {
        if (!fDialogs->Confirm(kCommissionSiteTitle, kCommissionSiteSaveChangesMessage) || !fDocument->SaveProject())
            return;
    }
    // The session lives on the stack for the length of the dialog. fSiteRun points at it only
    // meanwhile, so UpdateGatewayIndication can tell it the gateway is lost, and it is cleared
    // before the session goes.
    TCommissionSiteSession session(*fDispatcher, fGateway.get(), fDocument->Project(),
                                   fDocument->GetCurrentFileName());
    session.SetTiming(fOptions.SiteRunTiming, fOptions.SiteRunCommissioningTiming);
    fSiteRun = &session;
    TCommissionSiteDialog dialog(this, session.Run(), [&session] { return session.SaveReport(); });
    RunModal(dialog);
    fSiteRun = nullptr;
    // Uploads read the project and change nothing in it, but the windows show it afresh after a run.
    RebuildTree();
    fSettingsTab->RefillKeepingSelection();
    SetStatesUI();
}

// Refilled from the discovered set each time, and then the current search text is applied again so
// a refresh keeps the filter.
void TfrmBrevantiMain::FillDiscovered() {
    fDiscoveredList->clear();
    for (const TDiscoveredEntry& entry : DiscoveredEntriesFor(fDiscovered)) {
        auto* item = new QListWidgetItem(Q(entry.Text));
        item->setData(kTagRole, Q(entry.UID));
        item->setData(kDetailRole, Q(entry.Detail));
        // Each entry's colour comes as an RGBA value from DiscoveredEntriesFor.
        item->setForeground(QColor::fromRgba(entry.Color));
        fDiscoveredList->addItem(item);
    }
    if (fDiscoveredSearch)
        FilterList(fDiscoveredList, fDiscoveredSearch->text());
}

// Finds a button on the discovered tab by its object name, which listPage set to the button's
// text.
QPushButton* TfrmBrevantiMain::DiscoveredButton(const std::string& text) const {
    return fTabPages[tabDiscovered]->findChild<QPushButton*>(Q(text));
}

// Returns kNoRadioId when nothing is selected, when the tag is not a UID, or when the device is no
// longer in the discovered set.
TEnOceanRadioId TfrmBrevantiMain::SelectedDiscoveredRadioId() const {
    const QListWidgetItem* item = fDiscoveredList->currentItem();
    const auto uid = item ? UidOfTag(item->data(kTagRole).toString().toStdString()) : std::nullopt;
    const TDbDevice* device = uid ? fDiscovered.DeviceByUID(*uid) : nullptr;
    return device ? device->GetBaseRadioId() : kNoRadioId;
}

void TfrmBrevantiMain::Configure(TWorkflow& workflow) const {
    // The unlock-code preference gets a leading $ before conversion. The caller's
    // ConfigureWorkflow hook runs last and can change anything set here.
    workflow.SetUnlockCode(StringToUnlockCode("$" + fPreferences.ControllerUnlockCode));
    if (fOptions.ConfigureWorkflow)
        fOptions.ConfigureWorkflow(workflow);
}

// Counts open radio windows for closeEvent. The guard's destructor lowers the count again even
// when the modal run throws.
int TfrmBrevantiMain::RunTransferWindow(QDialog& dialog) {
    ++fTransferWindows;
    struct TLeave {
        int& Count;
        ~TLeave() { --Count; }
    } leave{fTransferWindows};
    return RunModal(dialog);
}

bool TfrmBrevantiMain::FindControllers() {
    if (!fGateway)
        return false;
    // The library type whose firmware versions include the one read: the greatest not newer than it.
    const auto typeFor = [this](const std::string& firmware, const std::string& version) -> std::optional<TGuid> {
        if (!fLibrary || !fDatabaseConnected)
            return std::nullopt;
        const auto match = LibraryTypeForFirmware(*fLibrary, firmware, version);
        return match ? std::optional<TGuid>(match->TypeUID) : std::nullopt;
    };
    // The workflow gets a name lookup that maps a firmware name and version to a library type, and
    // then to that type's name and version, or to nothing.
    auto workflow = std::make_unique<TFindControllersWorkflow>(
        fGateway.get(), &fDocument->Project().Devices(),
        [this, typeFor](const std::string& firmware,
                        const std::string& version) -> std::optional<std::pair<std::string, std::string>> {
            const auto uid = typeFor(firmware, version);
            TDbDeviceType type;
            if (!uid || !fLibrary->DeviceTypeRead(*uid, type).NoError)
                return std::nullopt;
            return std::make_pair(type.GetDeviceTypeName(), type.GetVersion());
        });
    Configure(*workflow);
    TFindControllersDialog dialog(this, std::move(workflow));
    const int result = RunTransferWindow(dialog);
    // Controllers read before a cancel or a failure are as real as the others: they are kept.
    for (const TFoundController& found : dialog.Find().GetControllers()) {
        // A controller already in the discovered set only has its RSSI refreshed, and a zero RSSI
        // keeps the stored one.
        if (TDbDevice* known = fDiscovered.DeviceByBaseRadioId(found.RadioId)) {
            if (found.Rssi != 0)
                known->SetTagByte(found.Rssi);
            continue;
        }
        // A new entry needs a firmware read and a matching library type; otherwise it is left out.
        if (!found.FirmwareRead)
            continue;
        const auto typeUid = typeFor(found.FirmwareName, found.FirmwareVersion);
        if (!typeUid)
            continue;
        // A new device takes the defaults of the matched type, the RSSI in its tag byte, the radio
        // ID, and the type name as its description.
        auto device = std::make_unique<TDbDevice>();
        if (!fLibrary->SqliteProjectDeviceReadAsDefault(*typeUid, *device).NoError)
            continue;
        device->SetTagByte(found.Rssi);
        device->SetBaseRadioId(found.RadioId);
        device->SetDeviceDescription(device->DeviceType().GetDeviceTypeName());
        fDiscovered.Add(std::move(device));
    }
    FillDiscovered();
    if (fDiscoveredSearch)
        fDiscoveredSearch->setFocus();
    // True only when the window closed as accepted, though found controllers are kept either way.
    return result == QDialog::Accepted;
}

void TfrmBrevantiMain::SendRemanCommand(bool identify, const TEnOceanRadioId& radioId) {
    // Only one identify or learn runs at a time: a request while one runs is ignored, and a
    // finished one is replaced.
    if (!fGateway || (fRemanCommand && fRemanCommand->IsRunning()))
        return;
    fRemanCommand = std::make_unique<TRemanCommandWorkflow>(
        fGateway.get(),
        identify ? TRemanCommandWorkflow::TCommand::rcIdentify : TRemanCommandWorkflow::TCommand::rcLearn, radioId);
    Configure(*fRemanCommand);
    // Only the final status is shown, for 5 seconds, once the workflow has stopped.
    fRemanCommand->OnChange = [this](TWorkflow& w) {
        if (!w.IsRunning())
            statusBar()->showMessage(Q(w.GetStatusText()), 5000);
    };
    statusBar()->showMessage(identify ? "Identifying " + Q(RadioIdToString(radioId)) + "..."
                                      : "Sending learn command to " + Q(RadioIdToString(radioId)) + "...",
                             5000);
    fRemanCommand->Start();
}

// The tag must be a UID and a gateway must exist; otherwise nothing opens and the result is false.
bool TfrmBrevantiMain::SelectFromDiscovered(const std::string& deviceUid) {
    const auto uid = UidOfTag(deviceUid);
    if (!uid || !fGateway)
        return false;
    auto workflow = std::make_unique<TSelectFromDiscoveredWorkflow>(fGateway.get(), fDiscovered,
                                                                    fDocument->Project().Devices(), *uid);
    Configure(*workflow);
    TSelectFromDiscoveredDialog dialog(this, *fDialogs, fDocument->Project().Devices(), std::move(workflow));
    // The dialog starts its finds and identifies through this window, so they follow the same
    // window counting and one-command-at-a-time rule.
    dialog.RunFind = [this] { return FindControllers(); };
    dialog.Identify = [this](const TEnOceanRadioId& id) { SendRemanCommand(true, id); };
    // Only an accepted choice marks the project modified; the discovered list is refilled either
    // way.
    const bool chosen = RunTransferWindow(dialog) == QDialog::Accepted;
    if (chosen)
        fDocument->SetModified();
    FillDiscovered();
    SetStatesUI();
    return chosen;
}

// Runs one of the three transfer windows for the device tag; nothing opens without a UID or a
// gateway.
void TfrmBrevantiMain::RunTransfer(const std::string& command, const std::string& deviceTag) {
    const auto uid = UidOfTag(deviceTag);
    if (!uid || !fGateway)
        return;
    TDbDevices& devices = fDocument->Project().Devices();
    if (command == kUploadLinksAndSettings) {
        auto workflow = std::make_unique<TUploadWorkflow>(fGateway.get(), devices, *uid);
        Configure(*workflow);
        TUploadDialog dialog(this, std::move(workflow));
        RunTransferWindow(dialog);
    } else if (command == kDownloadSettings) {
        auto workflow = std::make_unique<TDownloadSettingsWorkflow>(fGateway.get(), devices, *uid);
        Configure(*workflow);
        TDownloadSettingsDialog dialog(this, std::move(workflow));
        RunTransferWindow(dialog);
        // Settings read from the device mark the project modified only when they changed
        // something; the settings tab is refilled either way.
        if (!dialog.Download().GetChanges().empty())
            fDocument->SetModified();
        fSettingsTab->RefillKeepingSelection();
    } else if (command == kDownloadLinks) {
        auto workflow = std::make_unique<TDownloadLinksWorkflow>(fGateway.get(), devices, *uid);
        Configure(*workflow);
        TDownloadLinksDialog dialog(this, std::move(workflow));
        RunTransferWindow(dialog);
        const TLinkTableInterpretation& result = dialog.Download().GetInterpretation();
        // Links added or removed mark the project modified, and the tree is rebuilt with the
        // device selected again.
        if (!result.LinksAdded.empty() || !result.LinksRemoved.empty())
            fDocument->SetModified();
        RebuildTree({}, deviceTag);
    }
    SetStatesUI();
}

// An item hides when the search text is not empty and appears in neither its text nor its detail,
// ignoring case. For example, "temp" keeps an item whose detail holds "Temperature", and empty
// text shows every item.
void TfrmBrevantiMain::FilterList(QWidget* widget, const QString& text) {
    auto* list = static_cast<QListWidget*>(widget);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setHidden(!text.isEmpty() && !list->item(i)->text().contains(text, Qt::CaseInsensitive) &&
                                 !list->item(i)->data(kDetailRole).toString().contains(text, Qt::CaseInsensitive));
}

void TfrmBrevantiMain::SetWorkTabs(const TWorkTabVisibility& tabs) {
    // One batch, one redraw.
    fWorkTabs->setUpdatesEnabled(false);
    // Tab indices are the TTabIndex values, which stay fixed whether or not a tab is visible.
    fWorkTabs->setTabVisible(tabDeviceInfo, tabs.DeviceInfo);
    fWorkTabs->setTabVisible(tabDeviceLinks, tabs.DeviceLinks);
    fWorkTabs->setTabVisible(tabSettings, tabs.Settings);
    fWorkTabs->setTabVisible(tabControlPoints, tabs.ControlPoints);
    fWorkTabs->setTabVisible(tabDiscovered, tabs.DiscoveredControllers);
    fWorkTabs->setTabVisible(tabDeviceTypes, tabs.ProjectDeviceTypes);
    fWorkTabs->setUpdatesEnabled(true);
}

// Without a current node the type is pitNone; otherwise it comes from the node's depth, tag and
// parent tag.
TProjectItemType TfrmBrevantiMain::SelectedItemType() const {
    const QTreeWidgetItem* item = fTree->currentItem();
    if (item == nullptr)
        return TProjectItemType::pitNone;
    const TTreeNodeRef ref = TProjectTreeWidget::RefOf(item);
    return ProjectItemTypeFor(fDocument->Project(), ref.Depth, ref.Tag, ref.ParentTag);
}

void TfrmBrevantiMain::OnSelectionChanged() {
    const QTreeWidgetItem* item = fTree->currentItem();
    // With no selection, the device is cleared, the tabs for no selection are shown, the device,
    // link and control point views are emptied, and the device types tab comes forward.
    if (item == nullptr) {
        fSelectedDeviceUid.clear();
        SetWorkTabs(WorkTabsWithoutSelection());
        ShowDeviceInfo();
        fLinksTab->ShowChannel({});
        fControlPointsTab->ShowControlPoint({});
        fWorkTabs->setCurrentIndex(tabDeviceTypes);
        SetStatesUI();
        return;
    }
    const TTreeNodeRef ref = TProjectTreeWidget::RefOf(item);
    const TProjectItemType type = ProjectItemTypeFor(fDocument->Project(), ref.Depth, ref.Tag, ref.ParentTag);
    // Types without a tab set leave the visible tabs as they were.
    if (const auto tabs = WorkTabsForItemType(type))
        SetWorkTabs(*tabs);
    const auto role = static_cast<TTreeNodeRole>(item->data(0, kNodeRoleRole).toInt());
    // Nodes shallower than depth 5, zones, and the zone and device group nodes bring the device
    // types tab forward; the two group nodes show the tabs of a space.
    if (ref.Depth < 5 || role == TTreeNodeRole::tnrZonesGroup || role == TTreeNodeRole::tnrDevicesGroup ||
        type == TProjectItemType::pitZone) {
        if (role == TTreeNodeRole::tnrZonesGroup || role == TTreeNodeRole::tnrDevicesGroup)
            SetWorkTabs(*WorkTabsForItemType(TProjectItemType::pitSpace));
        fWorkTabs->setCurrentIndex(tabDeviceTypes);
    }
    // The device selection is cleared on every change and set again below only for a device node.
    fSelectedDeviceUid.clear();
    fLinksTab->ShowChannel(type == TProjectItemType::pitChannel ? ref.Tag : std::string());
    fControlPointsTab->ShowControlPoint(type == TProjectItemType::pitControlPoint ? ref.Tag : std::string());
    if (type == TProjectItemType::pitChannel)
        fWorkTabs->setCurrentIndex(tabDeviceLinks);
    else if (type == TProjectItemType::pitControlPoint)
        fWorkTabs->setCurrentIndex(tabControlPoints);
    if (type == TProjectItemType::pitDeviceWithSettings || type == TProjectItemType::pitDeviceNoSettings) {
        fSelectedDeviceUid = ref.Tag;
        ShowDeviceInfo();
        const TDbDevice* device = fDocument->Project().Devices().DeviceByUID(*UidOfTag(ref.Tag));
        // A device with a base radio ID and settings opens on the settings tab; any other device
        // opens on the device info tab.
        const bool toSettings = device && device->GetBaseRadioId() != kNoRadioId && device->HasSettings();
        fWorkTabs->setCurrentIndex(toSettings ? tabSettings : tabDeviceInfo);
    } else {
        ShowDeviceInfo();
    }
    SetStatesUI();
}

void TfrmBrevantiMain::ShowDeviceInfo() {
    // Looked up again by UID on every use: a device deleted meanwhile shows nothing and can be edited by nothing.
    const auto uid = UidOfTag(fSelectedDeviceUid);
    // The settings list is filled again only for another device, so a rebuild keeps the setting being edited.
    const std::string deviceUid = uid ? uid->ToString() : std::string();
    if (fSettingsTab->DeviceUid() != deviceUid)
        fSettingsTab->ShowDevice(deviceUid);
    fDeviceInfoTab->ShowDevice(deviceUid);
}

// These pass through to the device info tab's radio ID widgets.
QLineEdit* TfrmBrevantiMain::RadioIdEdit() const {
    return fDeviceInfoTab->RadioIdEdit();
}

QPushButton* TfrmBrevantiMain::RadioIdApply() const {
    return fDeviceInfoTab->RadioIdApply();
}

QLabel* TfrmBrevantiMain::RadioIdLabel() const {
    return fDeviceInfoTab->RadioIdLabel();
}

// A right-click on empty space falls back to the current node, and the clicked node becomes
// current first so the commands act on it. A device without settings shows the same tabs as one
// with settings while its menu is open.
void TfrmBrevantiMain::OnTreeContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = fTree->itemAt(pos);
    if (item == nullptr)
        item = fTree->currentItem();
    if (item == nullptr)
        return;
    fTree->setCurrentItem(item);
    const TTreeNodeRef ref = TProjectTreeWidget::RefOf(item);
    TProjectItemType type = ProjectItemTypeFor(fDocument->Project(), ref.Depth, ref.Tag, ref.ParentTag);
    if (type == TProjectItemType::pitDeviceNoSettings)
        SetWorkTabs(*WorkTabsForItemType(TProjectItemType::pitDeviceWithSettings));
    else if (const auto tabs = WorkTabsForItemType(type))
        SetWorkTabs(*tabs);
    QMenu* menu = ContextMenuFor(type);
    if (menu == nullptr)
        return;
    const QRect rect = fTree->visualItemRect(item);
    // The menu opens 24 pixels right of the node's bottom-left corner, in global coordinates.
    menu->exec(fTree->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(24, 0)));
}

// FindDevice runs with or without a node; every other command needs a current node and uses its
// tag. Commands that open windows or send radio commands return without Apply, and unknown texts
// do nothing.
void TfrmBrevantiMain::RunTreeCommand(const std::string& command) {
    const QTreeWidgetItem* item = fTree->currentItem();
    const TTreeNodeRef ref = TProjectTreeWidget::RefOf(item);
    const std::string& tag = ref.Tag;
    TProjectCommands& c = *fCommands;
    TCommandOutcome outcome;
    if (command == kFindDevice)
        outcome = c.FindDevice();
    else if (item == nullptr)
        return;
    else if (command == kRenameSite)
        outcome = c.RenameSite(tag);
    else if (command == kAddBuilding)
        outcome = c.AddBuilding(tag);
    else if (command == kRenameBuilding)
        outcome = c.RenameBuilding(tag);
    else if (command == kAddFloor)
        outcome = c.AddFloor(tag);
    else if (command == kDeleteBuilding)
        outcome = c.DeleteBuilding(tag);
    else if (command == kRenameFloor)
        outcome = c.RenameFloor(tag);
    else if (command == kAddSpace)
        outcome = c.AddSpace(tag);
    else if (command == kPasteSpace)
        outcome = c.PasteSpace(tag);
    else if (command == kDeleteFloor)
        outcome = c.DeleteFloor(tag);
    else if (command == kCopySpace)
        outcome = c.CopySpace(tag);
    else if (command == kRenameSpace)
        outcome = c.RenameSpace(tag);
    else if (command == kAddZone)
        outcome = c.AddZone(tag);
    else if (command == kDeleteSpace)
        outcome = c.DeleteSpace(tag);
    else if (command == kRenameZone)
        outcome = c.RenameZone(tag);
    else if (command == kAddControlPoint)
        outcome = c.AddControlPoint(tag);
    else if (command == kDeleteZone)
        outcome = c.DeleteZone(tag);
    else if (command == kRenameControlPoint)
        outcome = c.RenameControlPoint(tag);
    else if (command == kRemoveAssociation)
        outcome = c.RemoveAssociationToChannel(tag);
    else if (command == kDeleteControlPoint)
        outcome = c.DeleteControlPoint(tag);
    else if (command == kDeleteDevice)
        outcome = c.DeleteDevice(tag);
    else if (command == kRemoveAllLinks)
        outcome = c.RemoveAllLinksToDevice(tag);
    else if (command == kRestoreDefaults) {
        outcome = c.RestoreDefaultSettings(tag);
        // The settings tab is refilled only when the restore changed the model.
        if (outcome.ModelChanged)
            fSettingsTab->RefillKeepingSelection();
    } else if (command == kDuplicateSettings) {
        // The same enabled rule as the device menu is applied before the window opens.
        if (DeviceCommandEnabled(command, tag))
            DuplicateDeviceSettings(tag);
        return;
    } else if (command == kUploadLinksAndSettings || command == kDownloadSettings || command == kDownloadLinks) {
        if (DeviceCommandEnabled(command, tag))
            RunTransfer(command, tag);
        return;
    } else if (command == kIdentifyDevice || command == kSendLearn) {
        // Skipped without a connected gateway, as the entries' states say.
        const auto uid = UidOfTag(tag);
        const TDbDevice* device = uid ? fDocument->Project().Devices().DeviceByUID(*uid) : nullptr;
        if (device && DeviceCommandEnabled(command, tag))
            SendRemanCommand(command == kIdentifyDevice, device->GetBaseRadioId());
        return;
    } else
        return;
    Apply(outcome);
}

void TfrmBrevantiMain::HandleDrop(TDropSource source, const std::string& uid, const TTreeNodeRef& target) {
    // Channels of the two channel trees link or assign; they never place anything.
    if (source == TDropSource::dsLinkableChannel) {
        fLinksTab->DropOnProjectTree(uid, target);
        return;
    }
    if (source == TDropSource::dsAssignableChannel) {
        fControlPointsTab->DropOnProjectTree(uid, target);
        return;
    }
    // Placement goes through the commands, together with the discovered set and the library. After
    // a drop from the discovered list, both lists are refilled.
    const TCommandOutcome outcome = fCommands->HandleDrop(source, uid, target, &fDiscovered, fLibrary.get());
    if (source == TDropSource::dsDiscoveredController) {
        FillDiscovered();
        FillDeviceTypes();
    }
    Apply(outcome);
}

// A rebuild expands and selects as the outcome asks; without one, a non-empty Select only moves
// the selection. The status shows for 5 seconds, and the action states always refresh.
void TfrmBrevantiMain::Apply(const TCommandOutcome& outcome) {
    if (outcome.Rebuild)
        RebuildTree(outcome.Expand, outcome.Select);
    else if (!outcome.Select.empty())
        fTree->SelectTreeViewItemByTagString(outcome.Select);
    if (!outcome.Status.empty())
        statusBar()->showMessage(Q(outcome.Status), 5000);
    SetStatesUI();
}

void TfrmBrevantiMain::RebuildTree(const std::vector<std::string>& expand, const std::string& select) {
    // Nodes expanded now stay expanded, together with the requested ones, matched by tag string.
    std::set<std::string> expanded = fTree->TagStringsOfVisibleExpandedNodes();
    expanded.insert(expand.begin(), expand.end());
    {
        // Signals are blocked while the tree repopulates, so no selection change fires for
        // half-built nodes; OnSelectionChanged then runs once for the final selection.
        const QSignalBlocker block(fTree);
        fTree->Populate(BuildProjectTree(fDocument->Project(), fDocument->GetCurrentFileName()), expanded);
        if (!select.empty())
            fTree->SelectTreeViewItemByTagString(select);
    }
    OnSelectionChanged();
}

void TfrmBrevantiMain::UpdateDatabase() {
    if (!fLibrary)
        return;
    // Stays set for the whole run so that closeEvent keeps the window open.
    fUpdateRunning = true;
    // An endpoint the caller chose (tests, a command-line option) wins over the preferences' host and port.
    TLibraryEndpoint endpoint = fOptions.LibraryEndpoint;
    // The default host and port mean the caller chose no endpoint, so the preferences' host and
    // port are used.
    if (endpoint.Host == kDefaultLibraryHost && endpoint.Port == kDefaultLibraryPort) {
        endpoint.Host = fPreferences.LibraryHost;
        endpoint.Port = fPreferences.LibraryPort;
    }
    TUpdateWindow window(this, *fDispatcher, *fLibrary, endpoint);
    const bool updated = window.Run();
    fUpdateRunning = false;
    // The connection is reopened if the update left it closed, and the result sets
    // fDatabaseConnected for the firmware type lookups.
    fDatabaseConnected = fLibrary->IsConnected() || fLibrary->OpenConnection().NoError;
    (void)updated;
}

void TfrmBrevantiMain::closeEvent(QCloseEvent* event) {
    // allow is set only inside RunCommand. When the checks return early, it stays false and the
    // close is ignored.
    bool allow = false;
    RunCommand([&] {
        // A running library update uses the library module: the window stays until it has ended. So does an open
        // radio window, whose workflow works on the project and the gateway.
        if (fUpdateRunning || fTransferWindows > 0)
            return;
        allow = fDocument->ConfirmClose();
    });
    if (!allow) {
        event->ignore();
        return;
    }
    // The gateway stops before the close is accepted, and the destructor's later ShutdownGateway
    // then finds nothing left to reset.
    ShutdownGateway();
    fHelp->close();
    event->accept();
}

} // namespace brevanti

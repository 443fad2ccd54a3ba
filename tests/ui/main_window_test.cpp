/*
 * Opens the main window against a temporary folder and scripted dialogs, then drives it through
 * menus, tree commands, tabs and key clicks, checking what it shows and what it writes. The
 * fixture's Open fills in what every test shares: the scripted dialogs, a preferences file and a
 * library in the temp folder, no machine-port listing, and no gateway unless ports are given. It
 * then shows the window and pumps events briefly so startup work has run. Tests that load a
 * project first write one with BuildSyntheticProject and wait for the document to report its file
 * name, because opening completes through the event loop. The last test runs the real serial path
 * against a simulator process.
 */
#include "appcore/dashboard_slices.h"
#include "appcore/ui_texts.h"
#include "gateway/com_error.h"
#include "gateway/gateway_connection_controller.h"
#include "model/json_file.h"
#include "model/model_test_util.h"
#include "model/synthetic_project.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui/pie_chart_widget.h"
#include "ui/project_tree_widget.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui/settings_tab.h"
#include "ui_test_app.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

class MainWindow : public ::testing::Test {
protected:
    // The application object must exist before any widget is built.
    MainWindow() { UiApplication(); }

    std::unique_ptr<TfrmBrevantiMain> Open(TMainWindowOptions options = {}) {
        options.Dialogs = &fDialogs;
        options.PreferencesPath = fFolder.File("BrevantiPreferences.txt");
        // Only an empty LibraryPath gets the default file, so a test can point the library at a
        // path that cannot be opened.
        if (options.LibraryPath.empty())
            options.LibraryPath = fFolder.File("NorvaleData.sdb");
        // Without ports there is nothing to connect to, so the gateway is not started; the
        // simulator test passes a port to keep it on.
        if (options.Ports.empty())
            options.StartGateway = false;
        options.ListMachinePorts = false;
        auto window = std::make_unique<TfrmBrevantiMain>(std::move(options));
        window->show();
        // A predicate that never holds makes PumpUntil run the event loop for the full 20 ms,
        // letting queued startup work finish.
        PumpUntil([] { return false; }, 20ms);
        return window;
    }
    // Separators come out as "-" so a menu's whole layout can be compared as one list.
    static std::vector<std::string> Texts(QMenu* menu) {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions())
            texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    }
    // Menu titles carry an '&' mnemonic marker, which is removed before comparing; the result is
    // null when no menu has that title.
    static QMenu* MenuBarMenu(QMainWindow& window, const std::string& title) {
        for (QAction* action : window.menuBar()->actions())
            if (action->text().remove('&').toStdString() == title)
                return action->menu();
        return nullptr;
    }
    // Searches every level of the tree for an exact text match and returns the first hit or null,
    // so a duplicate name would hide the later items.
    static QTreeWidgetItem* ItemByText(QTreeWidget* tree, const QString& text) {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    SeededGuids fGuids;
    TempFolder fFolder;
    // The scripted dialogs record each message shown in Shown and answer prompts from the queued
    // Texts, Files, Confirmations and RadioIds that the tests fill.
    ScriptedDialogs fDialogs;
};

TEST_F(MainWindow, TheFrameHasItsTitleMenusAndShortcutsAndStartsOnTheDashboard) {
    auto window = Open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Brevanti Pro - 3.0.3.4");
    EXPECT_EQ(Texts(MenuBarMenu(*window, "File")),
              (std::vector<std::string>{"New Blank Project", "New Project Quick Start", "Open Project", "Open Recent",
                                        "Save Project", "Save Project As...", "-", "Exit"}));
    EXPECT_EQ(Texts(MenuBarMenu(*window, "View")),
              (std::vector<std::string>{"Basic Device Settings", "Intermediate Device Settings",
                                        "Advanced Device Settings", "-", "Metric Units", "-", "Dark Theme",
                                        "Light Theme", "-", "Dashboard", "Project Structure"}));
    EXPECT_EQ(Texts(MenuBarMenu(*window, "Tools")),
              (std::vector<std::string>{"Commission Site…", "-", "Update Database"}));
    EXPECT_EQ(Texts(MenuBarMenu(*window, "Help")), (std::vector<std::string>{"Online Help"}));
    EXPECT_TRUE(window->Action("Open Project")->isVisible());
    const std::pair<const char*, QKeySequence> keys[] = {{"New Blank Project", QKeySequence("Ctrl+N")},
                                                         {"Open Project", QKeySequence("Ctrl+O")},
                                                         {"Save Project", QKeySequence("Ctrl+S")},
                                                         {"Save Project As...", QKeySequence("Ctrl+Shift+S")},
                                                         {"Exit", QKeySequence("Ctrl+Q")},
                                                         {"Online Help", QKeySequence("F1")}};
    for (const auto& [text, key] : keys)
        EXPECT_EQ(window->Action(text)->shortcut(), key) << text;
    // A fresh window opens on the dashboard with saving disabled, the recent menu hidden, no
    // message shown, the gateway status not connected and the chart holding only its placeholder
    // slice.
    EXPECT_EQ(window->CurrentPage(), TfrmBrevantiMain::TPage::pgDashboard);
    EXPECT_FALSE(window->Action("Save Project")->isEnabled());
    EXPECT_FALSE(window->RecentMenu()->menuAction()->isVisible());
    EXPECT_TRUE(window->DatabaseConnected());
    EXPECT_TRUE(fDialogs.Shown.empty());
    EXPECT_EQ(window->StatusText()->text().toStdString(), kGatewayStatusNotConnected);
    EXPECT_FALSE(window->Lamp()->IsLit());
    EXPECT_EQ(window->RorgChart()->Slices(), (std::vector<TChartSlice>{{"No Data", 0, 0xFF909090}}));
    // Nothing to lose: Exit closes at once.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(fDialogs.Shown.empty());
}

TEST_F(MainWindow, PreferencesSetTheStartAndOnlyRealChangesAreWritten) {
    const std::string prefs = fFolder.File("BrevantiPreferences.txt");
    // The stored level 3 must tick Intermediate, and dark mode must already be on, before anything
    // is triggered.
    WriteBytes(prefs, R"({"UserLevel":3,"UseDarkMode":true})");
    auto window = Open();
    EXPECT_TRUE(window->Action("Intermediate Device Settings")->isChecked());
    EXPECT_FALSE(window->Action("Basic Device Settings")->isChecked());
    EXPECT_TRUE(window->Action("Dark Theme")->isChecked());
    EXPECT_FALSE(window->Action("Light Theme")->isChecked());
    EXPECT_FALSE(window->Action("Metric Units")->isChecked());
    EXPECT_EQ(window->RorgChart()->ChartTheme().Background, 0xFF131315u);
    // The application palette is switched as well, not only the chart themes.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 80, true);

    // The level already ticked: nothing is written.
    window->Action("Intermediate Device Settings")->trigger();
    EXPECT_EQ(ReadBytes(prefs), R"({"UserLevel":3,"UseDarkMode":true})");
    EXPECT_TRUE(window->Action("Intermediate Device Settings")->isChecked());

    // Switching the theme restyles the charts at once and moves the tick between the two theme
    // actions.
    window->Action("Light Theme")->trigger();
    EXPECT_EQ(window->SignalChart()->ChartTheme().Background, 0xFFEDF2F7u);
    EXPECT_EQ(window->SignalChart()->ChartTheme().Text, 0xFF33639Bu);
    EXPECT_TRUE(window->Action("Light Theme")->isChecked());
    EXPECT_FALSE(window->Action("Dark Theme")->isChecked());
    window->Action("Advanced Device Settings")->trigger();
    window->Action("Metric Units")->trigger();
    // After real changes the whole preferences record is written, including defaults that were
    // never in the file; Advanced is stored as level 6, and the key order is the writer's own.
    EXPECT_EQ(ReadBytes(prefs),
              R"({"UseDarkMode":false,"UseMetric":true,"UserLevel":6,"RecentProjects":[],)"
              R"("LibraryHost":"localhost","LibraryPort":80,)"
              R"("HelpAddress":"https://brevanti.example.org/help/","ControllerUnlockCode":"00000007"})");
}

TEST_F(MainWindow, AnUnopenableLibraryIsReportedOnceAndTheWindowWorksOn) {
    TMainWindowOptions options;
    options.LibraryPath = fFolder.File("no-such-folder/sub/NorvaleData.sdb");
    // A regular file stands where the library's parent folder should be, so the database cannot be
    // made even though the outer folder exists.
    std::filesystem::create_directories(fFolder.File("no-such-folder"));
    WriteBytes(fFolder.File("no-such-folder/sub"), "a file where the folder should be");
    auto window = Open(options);
    EXPECT_FALSE(window->DatabaseConnected());
    // The failure is shown as exactly one error dialog, and the window still goes on to create a
    // blank project.
    EXPECT_EQ(fDialogs.Shown, (std::vector<std::string>{"error: Database Connection Error / Unable to connect to the "
                                                        "local Brevanti database."}));
    window->Action("New Blank Project")->trigger();
    EXPECT_EQ(window->CurrentPage(), TfrmBrevantiMain::TPage::pgProjectStructure);
}

TEST_F(MainWindow, TreeCommandsRebuildTheTreeExpandTheNewPathAndGuardUnsavedWork) {
    auto window = Open();
    window->Action("New Blank Project")->trigger();
    TProjectTreeWidget* tree = window->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "New Project Site");

    tree->setCurrentItem(tree->topLevelItem(0));
    // The next text prompt answers "B", the name of the building added on the site node.
    fDialogs.Texts = {"B"};
    // Adding a building also creates a floor, a room, its zones node and a first zone; each must
    // be expanded so the whole new path is visible.
    window->RunTreeCommand(texts::kAddBuilding);
    for (const char* text : {"B", "Floor 1", "Room 1", "Zones and Control Points", "Zone 1"}) {
        QTreeWidgetItem* item = ItemByText(tree, text);
        ASSERT_NE(item, nullptr) << text;
        EXPECT_TRUE(item->isExpanded()) << text;
    }
    // The default children include an item labelled "a"; selecting it below shows that the Control
    // Points tab depends on the selection.
    ASSERT_NE(ItemByText(tree, "a"), nullptr);
    EXPECT_TRUE(window->windowTitle().startsWith('*'));

    // Selecting a space shows the space tabs with "Project Device Types" in front.
    tree->setCurrentItem(ItemByText(tree, "Room 1"));
    QTabWidget* tabs = window->WorkTabs();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Project Device Types");
    EXPECT_FALSE(tabs->isTabVisible(2)); // Device Info
    EXPECT_FALSE(tabs->isTabVisible(5)); // Control Points
    tree->setCurrentItem(ItemByText(tree, "a"));
    EXPECT_TRUE(tabs->isTabVisible(5));

    // Copy and paste through the menus' rules.
    tree->setCurrentItem(ItemByText(tree, "Floor 1"));
    // The floor menu's third entry stays disabled until a space has been copied; once it is
    // enabled, pasting adds a copy named "Room 1(1)".
    EXPECT_FALSE(window->ContextMenuFor(TProjectItemType::pitFloor)->actions().at(2)->isEnabled());
    tree->setCurrentItem(ItemByText(tree, "Room 1"));
    window->RunTreeCommand(texts::kCopySpace);
    tree->setCurrentItem(ItemByText(tree, "Floor 1"));
    EXPECT_TRUE(window->ContextMenuFor(TProjectItemType::pitFloor)->actions().at(2)->isEnabled());
    window->RunTreeCommand(texts::kPasteSpace);
    ASSERT_NE(ItemByText(tree, "Room 1(1)"), nullptr);

    // Save As names the file on the site node and clears the modified mark.
    const std::string file = fFolder.File("B.bpf");
    // The next file prompt returns this path, so Save As writes there without a real file dialog.
    fDialogs.Files = {file};
    window->Action("Save Project As...")->trigger();
    // Afterwards the site node shows the file name after two spaces, the '*' leaves the title and
    // plain Save becomes available.
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "New Project Site  (B.bpf)");
    EXPECT_FALSE(window->windowTitle().startsWith('*'));
    EXPECT_TRUE(window->Action("Save Project")->isEnabled());
    tree->setCurrentItem(ItemByText(tree, "Zone 1"));
    fDialogs.Texts = {"Nord"};
    window->RunTreeCommand(texts::kRenameZone);
    ASSERT_NE(ItemByText(tree, "Nord"), nullptr);

    // New asks before the unsaved changes go; "Cancel" keeps them.
    fDialogs.Shown.clear();
    // A false answer refuses to abandon the project, so exactly the abandon-for-new confirmation
    // is shown and the building is still there.
    fDialogs.Confirmations = {false};
    window->Action("New Blank Project")->trigger();
    ASSERT_EQ(fDialogs.Shown.size(), 1u);
    EXPECT_EQ(fDialogs.Shown[0], std::string("confirm: ") + kAbandonProjectTitle + " / " + kAbandonForNewMessage);
    EXPECT_NE(ItemByText(tree, "B"), nullptr);
    // So does closing the window.
    fDialogs.Confirmations = {false};
    // With a false answer queued, close returns false and the window stays visible; with a true
    // one it closes.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    fDialogs.Confirmations = {true};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindow, DeletingTheShownDeviceClearsItsTabsAndFindSelectsByRadioId) {
    const std::string file = fFolder.File("site.bpf");
    {
        TBrevantiProject project;
        BuildSyntheticProject(project, TSyntheticProjectShape{});
        ASSERT_TRUE(WriteProjectToFile(project, file));
    }
    TMainWindowOptions options;
    options.ProjectFile = file;
    auto window = Open(options);
    ASSERT_TRUE(PumpUntil([&] { return window->Document().GetCurrentFileName() == file; }, 2s));
    EXPECT_EQ(window->CurrentPage(), TfrmBrevantiMain::TPage::pgProjectStructure);
    // The loaded file goes into the recent list, the window switches to the structure page, and
    // the site node shows the project name followed by the file name.
    EXPECT_EQ(window->Preferences().RecentProjects, (std::vector<std::string>{file}));
    EXPECT_TRUE(window->Action("Save Project")->isEnabled());
    TProjectTreeWidget* tree = window->Tree();
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Campus Nord — Bâtiments  (site.bpf)");
    EXPECT_EQ(window->DeviceTypesList()->count(), 4);

    const TDbDevice& device = window->Document().Project().Devices().Items(1);
    // The radio-ID prompt is answered with the second device's own ID, so Find must select that
    // device's node, expand its parent and show the Device Info tab.
    fDialogs.RadioIds = {device.GetBaseRadioId()};
    window->RunTreeCommand(texts::kFindDevice);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, kTagRole).toString().toStdString(), device.GetDeviceUID().ToString());
    EXPECT_TRUE(tree->currentItem()->parent()->isExpanded());
    QTabWidget* tabs = window->WorkTabs();
    EXPECT_TRUE(tabs->isTabVisible(2));

    // A channel of a device that was never opened is made on the way to it.
    const TDbDevice& closed = window->Document().Project().Devices().Items(7);
    const std::string channel = closed.Channels().Items(3).GetUID().ToString();
    // Selecting by tag returns null when nothing matches; here it must build the channel node of a
    // device whose branch was never expanded.
    ASSERT_NE(tree->SelectTreeViewItemByTagString(channel), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, kTagRole).toString().toStdString(), channel);
    EXPECT_TRUE(tabs->isTabVisible(3)); // Device Links

    tree->SelectTreeViewItemByTagString(device.GetDeviceUID().ToString());
    // Deleting the selected device leaves no current item and hides every tab from Device Info to
    // Control Points.
    window->RunTreeCommand(texts::kDeleteDevice);
    EXPECT_EQ(tree->currentItem(), nullptr);
    for (int tab : {2, 3, 4, 5})
        EXPECT_FALSE(tabs->isTabVisible(tab)) << tab;
    EXPECT_TRUE(window->Document().IsModified());
    // The deletion left the document modified, so closing needs a true confirmation.
    fDialogs.Confirmations = {true};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindow, TheSettingsTabFollowsTheSelectedDeviceTheLevelAndTheUnits) {
    const std::string file = fFolder.File("site.bpf");
    {
        TBrevantiProject project;
        BuildSyntheticProject(project, TSyntheticProjectShape{});
        ASSERT_TRUE(WriteProjectToFile(project, file));
    }
    TMainWindowOptions options;
    options.ProjectFile = file;
    auto window = Open(options);
    ASSERT_TRUE(PumpUntil([&] { return window->Document().GetCurrentFileName() == file; }, 2s));
    // Starting at the basic level lets an advanced setting be hidden first and then listed once
    // the level is raised.
    window->SetUserLevel(TDbUserLevel::ulvBasic);
    TDbDevice& device = window->Document().Project().Devices().Items(0);
    ASSERT_TRUE(device.HasSettings());
    window->Tree()->SelectTreeViewItemByTagString(device.GetDeviceUID().ToString());
    // Selecting a device that has settings brings up tab 4, the settings tab.
    EXPECT_EQ(window->WorkTabs()->currentIndex(), 4);
    TSettingsTab* tab = window->SettingsTab();
    auto listed = [&](const char* name) { return !tab->List()->findItems(name, Qt::MatchExactly).isEmpty(); };
    EXPECT_TRUE(listed("Offset"));
    EXPECT_FALSE(listed("Groups")) << "an advanced setting at the basic level";
    window->SetUserLevel(TDbUserLevel::ulvAdvanced);
    EXPECT_TRUE(listed("Groups"));

    const QList<QListWidgetItem*> offset = tab->List()->findItems("Offset", Qt::MatchExactly);
    tab->List()->setCurrentItem(offset.first());
    const QString imperial = tab->NumberDefault()->text();
    // Toggling metric changes the shown default of the selected Offset setting to a value ending
    // in " C", without selecting it again.
    window->ToggleMetric();
    EXPECT_NE(tab->NumberDefault()->text(), imperial);
    EXPECT_TRUE(tab->NumberDefault()->text().endsWith(" C"));
    // Using the default and applying shows the saved status and marks the document modified.
    tab->UseDefaultButton()->click();
    tab->Apply();
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), texts::kSettingSavedStatus);
    EXPECT_TRUE(window->windowTitle().contains('*'));

    // The device menu follows the rules; the transfer entries wait for their windows.
    const std::string tag = device.GetDeviceUID().ToString();
    QMenu* menu = window->ContextMenuFor(window->SelectedItemType());
    std::vector<std::string> enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled.push_back(action->text().toStdString());
    // Remove All Links is expected only while the device has links, followed by restore, duplicate
    // and delete; every other entry must be disabled.
    std::vector<std::string> expected;
    if (window->Document().Project().Devices().DeviceIsLinked(device.GetDeviceUID()))
        expected.push_back(texts::kRemoveAllLinks);
    expected.insert(expected.end(), {texts::kRestoreDefaults, texts::kDuplicateSettings, texts::kDeleteDevice});
    EXPECT_EQ(enabled, expected);

    // Restoring the defaults asks first, and the setting being edited stays in front with its new value.
    const std::string edited = tab->EditedSettingUid();
    TProjectDeviceSetting& level = device.Channels().Items(0).Settings().Items(0);
    // The first setting of the first channel must differ from its default beforehand, or the
    // restore below would prove nothing.
    EXPECT_NE(level.GetValue(), level.ParameterInstance().GetParameterDefault());
    fDialogs.Confirmations = {true};
    window->RunTreeCommand(texts::kRestoreDefaults);
    EXPECT_EQ(level.GetValue(), level.ParameterInstance().GetParameterDefault());
    EXPECT_EQ(tab->EditedSettingUid(), edited);
    EXPECT_FALSE(tab->List()->currentItem()->font().bold());

    // Runs only when the window offers the command for this device; the device must stay selected
    // after its links are removed.
    if (window->DeviceCommandEnabled(texts::kRemoveAllLinks, tag)) {
        window->RunTreeCommand(texts::kRemoveAllLinks);
        EXPECT_FALSE(window->Document().Project().Devices().DeviceIsLinked(device.GetDeviceUID()));
        EXPECT_EQ(window->Tree()->currentItem()->data(0, kTagRole).toString().toStdString(), tag);
    }

    // Deleting the device empties the settings list.
    window->RunTreeCommand(texts::kDeleteDevice);
    EXPECT_EQ(tab->List()->count(), 0);
    fDialogs.Confirmations = {true};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindow, AManualRadioIdTakesOnlyHexadecimalDigitsAndNeverAnotherDevicesId) {
    TMainWindowOptions options;
    options.ProjectFile = fFolder.File("site.bpf");
    {
        TBrevantiProject project;
        BuildSyntheticProject(project, TSyntheticProjectShape{});
        ASSERT_TRUE(WriteProjectToFile(project, options.ProjectFile));
    }
    auto window = Open(options);
    // Here any non-empty file name counts as the sign that the project has loaded.
    ASSERT_TRUE(PumpUntil([&] { return !window->Document().GetCurrentFileName().empty(); }, 2s));
    TDbDevices& devices = window->Document().Project().Devices();
    const TDbDevice& other = devices.Items(0);
    const TDbDevice& device = devices.Items(1);
    window->Tree()->SelectTreeViewItemByTagString(device.GetDeviceUID().ToString());
    EXPECT_EQ(window->RadioIdLabel()->text().toStdString(), "Radio ID:  " + RadioIdToString(device.GetBaseRadioId()));

    QLineEdit* edit = window->RadioIdEdit();
    edit->clear();
    // The 'G' is refused with one beep, and two digits are too few for Apply.
    QTest::keyClicks(edit, "12G");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(fDialogs.Beeps, 1);
    EXPECT_FALSE(window->RadioIdApply()->isEnabled());

    // Another device's ID passes the format check, so Apply is enabled, but clicking it shows the
    // duplicate error and leaves the ID unchanged.
    edit->setText(QString::fromStdString(RadioIdToString(other.GetBaseRadioId())));
    EXPECT_TRUE(window->RadioIdApply()->isEnabled());
    const TEnOceanRadioId before = device.GetBaseRadioId();
    window->RadioIdApply()->click();
    EXPECT_EQ(fDialogs.Shown.back(),
              "error: Duplicate Radio ID / The radio ID entered is already assigned to another device");
    EXPECT_EQ(device.GetBaseRadioId(), before);

    edit->setText("0181a2b3");
    // Return in the field applies the ID like the Apply button; lowercase input is stored and
    // shown in capitals.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(RadioIdToString(device.GetBaseRadioId()), "0181A2B3");
    EXPECT_EQ(window->RadioIdLabel()->text(), "Radio ID:  0181A2B3");
    fDialogs.Confirmations = {true};
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindow, ADroppedDeviceTypeLandsInTheZonesSpaceAndTheTreeOpensThere) {
    auto window = Open();
    window->Action("New Blank Project")->trigger();
    TBrevantiProject& project = window->Document().Project();
    {
        TBrevantiProject palette;
        // A one-of-each synthetic project is only a source of device types; a copy of its second
        // default device becomes the new project's single device type.
        BuildSyntheticProject(palette, TSyntheticProjectShape{1, 1, 1, 1, 1, 0});
        project.DefaultDevices().Add(palette.DefaultDevices().Items(1).CreateCopy());
    }
    // The new building comes with a floor and a space, whose first lighting zone is the drop
    // target.
    TBuilding* building = project.Site().AddBuildingAndDefaultChildren("B");
    const TPhysicalSpace& space = building->Floors().Items(0).PhysicalSpaces().Items(0);
    const std::string spaceTag = space.GetUID().ToString();
    window->RebuildTree();
    // The drop names the zone and a node tagged with the space tag plus " Zones"; the device must
    // land in the zone's space, whose Devices node opens with it inside.
    window->HandleDrop(TDropSource::dsDefaultDevice, project.DefaultDevices().Items(0).GetDeviceUID().ToString(),
                       {6, space.LightingZones().Items(0).GetUID().ToString(), spaceTag + " Zones"});
    ASSERT_EQ(project.Devices().Count(), 1);
    EXPECT_EQ(project.Devices().Items(0).GetSpaceUID(), space.GetUID());
    QTreeWidgetItem* devices = ItemByText(window->Tree(), "Devices");
    ASSERT_NE(devices, nullptr);
    EXPECT_TRUE(devices->isExpanded());
    EXPECT_EQ(devices->childCount(), 1);
    EXPECT_TRUE(window->Document().IsModified());

    // Without a mouse: choose the node in the tree, then Enter on the device type.
    window->Tree()->SelectTreeViewItemByTagString(spaceTag);
    window->FillDeviceTypes();
    QListWidget* types = window->DeviceTypesList();
    types->setCurrentRow(0);
    // Return on the selected type adds a second device to the node chosen in the tree.
    QTest::keyClick(types, Qt::Key_Return);
    EXPECT_EQ(project.Devices().Count(), 2);
    // The test clears the modified mark itself instead of queuing a confirmation for the close.
    window->Document().SetModified(false);
}

TEST_F(MainWindow, TheRecentMenuListsOpenedProjectsAndForgetsDeletedOnes) {
    std::vector<std::string> files;
    for (const char* name : {"one.bpf", "two.bpf"}) {
        TBrevantiProject project;
        BuildSyntheticProject(project, TSyntheticProjectShape{1, 1, 1, 1, 1, 0});
        files.push_back(fFolder.File(name));
        ASSERT_TRUE(WriteProjectToFile(project, files.back()));
    }
    {
        auto window = Open();
        for (const auto& file : files) {
            fDialogs.Files = {file};
            fDialogs.Confirmations = {true}; // abandoning the first opened project
            window->Action("Open Project")->trigger();
        }
        // Opening both files puts the one opened last first in the recent list.
        EXPECT_EQ(window->Document().GetCurrentFileName(), files[1]);
        EXPECT_EQ(window->RecentActions()[0]->text().toStdString(), files[1]);
        EXPECT_EQ(window->RecentActions()[1]->text().toStdString(), files[0]);
        window->close();
    }
    // With the second file deleted, a new window still shows the recent menu but hides the entry
    // for the missing file, leaving only the first, which can be opened from there.
    std::filesystem::remove(files[1]);
    auto window = Open();
    EXPECT_TRUE(window->RecentMenu()->menuAction()->isVisible());
    EXPECT_TRUE(window->RecentActions()[0]->isVisible());
    EXPECT_EQ(window->RecentActions()[0]->text().toStdString(), files[0]);
    EXPECT_FALSE(window->RecentActions()[1]->isVisible());
    window->RecentActions()[0]->trigger();
    EXPECT_EQ(window->Document().GetCurrentFileName(), files[0]);
}

// The real serial path against the simulator: the lamp follows the connection, a serial error escaping a command
// marks the gateway lost and the check connects again; any other error changes nothing; the dashboard fills.
TEST_F(MainWindow, TheLampFollowsTheGatewayAndTheDashboardCountsWhatItHears) {
    // The simulator repeats two telegrams from two senders every 300 ms, starting 50 ms apart,
    // each with its own rssi.
    TSimProcess sim(
        json{{"send",
              {{{"atMs", 200}, {"everyMs", 300}, {"times", 0}, {"telegram", "F6 30 FE F0 01 A1 30"}, {"rssi", 58}},
               {{"atMs", 250},
                {"everyMs", 300},
                {"times", 0},
                {"telegram", "A5 00 00 00 08 01 80 00 02 30"},
                {"rssi", 80}}}}});
    TMainWindowOptions options;
    options.Ports = {sim.GetGatewayPort()};
    auto window = Open(options);
    // The lamp lights once the gateway on the simulator's port is connected, and the status text
    // then begins with the active prefix and that port.
    ASSERT_TRUE(PumpUntil([&] { return window->Lamp()->IsLit(); }, 5s));
    EXPECT_TRUE(window->StatusText()->text().startsWith(
        QString::fromStdString(kGatewayStatusActivePrefix + sim.GetGatewayPort())));
    // Two senders give two transmitters; the charts catch up later, so the RORG chart is awaited
    // on its own, and the two signal slices together count both transmitters.
    ASSERT_TRUE(PumpUntil([&] { return window->Transmitters().Count() == 2; }, 5s));
    PumpUntil([&] { return window->RorgChart()->Slices().size() == 2; }, 2s);
    ASSERT_EQ(window->RorgChart()->Slices().size(), 2u);
    EXPECT_EQ(window->SignalChart()->Slices()[0].Value + window->SignalChart()->Slices()[1].Value, 2);

    // A non-serial exception from a command leaves the lamp lit; an EComError of kind cekIo marks
    // the gateway lost at once.
    RunCommand([] { throw std::runtime_error("anything else"); });
    EXPECT_TRUE(window->Lamp()->IsLit());
    RunCommand([] { throw EComError(TComErrorKind::cekIo, "write failed"); });
    EXPECT_FALSE(window->Lamp()->IsLit());
    EXPECT_EQ(window->StatusText()->text().toStdString(), kGatewayStatusNotConnected);
    // The three-second check finds the gateway again.
    EXPECT_TRUE(PumpUntil([&] { return window->Lamp()->IsLit(); }, 8s));
    window->close();
}

} // namespace
} // namespace brevanti

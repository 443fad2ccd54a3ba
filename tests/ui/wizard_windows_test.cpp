/*
 * UI tests for the new project wizard, the Quick Start command, the project device type editor and
 * the duplicate settings window. The fixture prepares a device library in a temporary folder and
 * supplies scripted dialogs: each dialog shown is recorded as a line in `Shown`, and confirmations
 * and file names are answered from queues the test fills. Where the main window would run a modal
 * dialog, the `RunModal` option hands the dialog to the test, which drives it and returns its
 * result. The helpers read back grid columns, list texts and the tag strings that the type lists
 * take to add or remove a type.
 */
#include "appcore/ui_texts.h"
#include "appcore/wizard_texts.h"
#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "model/json_file.h"
#include "model/model_test_util.h"
#include "model/synthetic_project.h"
#include "support/failing_library.h"
#include "support/scripted_dialogs.h"
#include "ui/device_type_editor.h"
#include "ui/device_type_lists.h"
#include "ui/duplicate_settings_window.h"
#include "ui/main_window.h"
#include "ui/new_project_wizard.h"
#include "ui/project_tree_widget.h"
#include "ui_test_app.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Reads the text of column 0 of each row, the blank row at the end included, so every row must
// have an item there.
std::vector<std::string> Column(QTableWidget* grid) {
    std::vector<std::string> names;
    for (int r = 0; r < grid->rowCount(); ++r)
        names.push_back(grid->item(r, 0)->text().toStdString());
    return names;
}

std::vector<std::string> Entries(QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

// The tag is the type's UID string, the same form `AddType`, `RemoveType` and `OnDropFromOther`
// take.
std::string Tag(QListWidget* list, int row) {
    return list->item(row)->data(kTagRole).toString().toStdString();
}

class WizardWindows : public ::testing::Test {
protected:
    // `fLibrary` is declared after `fFolder`, so the folder already exists when its file path is
    // built here.
    WizardWindows() : fLibrary(fFolder.File("NorvaleData.sdb")) {
        UiApplication();
        EXPECT_TRUE(PrepareDeviceLibrary(fLibrary).NoError);
    }
    // Closes the library connection in the body, which runs before any member, the temporary
    // folder included, is destroyed.
    ~WizardWindows() override { fLibrary.CloseConnection(); }

    // An edit of a name cell as the item view ends it; the wizard takes it up once the view has returned.
    void Type(TfrmNewProjectWizard& wizard, QTableWidget* grid, int row, const QString& text) {
        // The count of dialogs and the column as they were, so the wait below ends on either a
        // refusal dialog or a changed grid.
        const size_t shown = fDialogs.Shown.size();
        const auto before = Column(grid);
        grid->item(row, 0)->setText(text);
        PumpUntil([&] { return fDialogs.Shown.size() != shown || Column(grid) != before; }, 1s);
        // A predicate that never holds simply pumps for 10 ms, letting work queued by the wizard
        // after the edit settle.
        PumpUntil([] { return false; }, 10ms);
        (void)wizard;
    }

    // Points preferences and library into the temporary folder, keeps the gateway off and leaves
    // machine ports unlisted.
    std::unique_ptr<TfrmBrevantiMain> OpenWindow(TMainWindowOptions options = {}) {
        options.Dialogs = &fDialogs;
        options.PreferencesPath = fFolder.File("BrevantiPreferences.txt");
        options.LibraryPath = fFolder.File("NorvaleData.sdb");
        options.StartGateway = false;
        options.ListMachinePorts = false;
        auto window = std::make_unique<TfrmBrevantiMain>(std::move(options));
        window->show();
        // Lets the startup work the window queues run before the test goes on.
        PumpUntil([] { return false; }, 20ms);
        return window;
    }

    SeededGuids fGuids;
    TempFolder fFolder;
    ScriptedDialogs fDialogs;
    TdmBrevanti fLibrary;
};

TEST_F(WizardWindows, TheWizardBuildsTheSiteAndChoosesTypesPageByPage) {
    TSite site;
    site.SetSiteName("Old");
    site.AddBuildingAndDefaultChildren("Old Building");
    TDbDeviceTypes chosen;
    // The wizard edits `site` and `chosen` in place; the old name and building do not show once
    // `Start` has run.
    TfrmNewProjectWizard wizard(nullptr, fDialogs, fLibrary, site, chosen);
    wizard.Start();
    wizard.show();
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Brevanti Pro");
    EXPECT_EQ(wizard.TitleLabel()->text().toStdString(), "Enter a Site Name and Edit Buildings");
    EXPECT_EQ(wizard.SiteNameEdit()->text(), "");
    EXPECT_EQ(wizard.SiteNameEdit()->maxLength(), 99);
    EXPECT_EQ(Column(wizard.BuildingGrid()), (std::vector<std::string>{"Main Building", ""}));
    // Next stays disabled while the site name is empty.
    EXPECT_FALSE(wizard.BuildingsNextButton()->isEnabled());
    wizard.SiteNameEdit()->setText("Campus");
    EXPECT_TRUE(wizard.BuildingsNextButton()->isEnabled());

    // Differs from "Main Building" only in case, and is still refused as a duplicate.
    Type(wizard, wizard.BuildingGrid(), 1, "main building");
    EXPECT_EQ(fDialogs.Shown.back(), "error: Duplicate Entry / The building name main building has already been used");
    EXPECT_FALSE(wizard.BuildingsNextButton()->isEnabled());
    // A valid name in the blank last row keeps it and appends a new blank row.
    Type(wizard, wizard.BuildingGrid(), 1, "Annex");
    EXPECT_EQ(Column(wizard.BuildingGrid()), (std::vector<std::string>{"Main Building", "Annex", ""}));
    EXPECT_TRUE(wizard.BuildingsNextButton()->isEnabled());
    // Edits of the grid reach the site at once: it already holds both buildings.
    EXPECT_EQ(site.Buildings().Count(), 2);

    // Page 2: sorted buildings, each with "Floor 1"; a blank floor name is refused with its dialog.
    wizard.BuildingsNextButton()->click();
    ASSERT_EQ(wizard.PageIndex(), TfrmNewProjectWizard::piFloors);
    EXPECT_EQ(site.GetSiteName(), "Campus");
    EXPECT_EQ(wizard.TitleLabel()->text().toStdString(), "Create Floors for Each Building");
    // The list is sorted by name: "Annex" comes before "Main Building".
    EXPECT_EQ(Entries(wizard.BuildingList()), (std::vector<std::string>{"Annex", "Main Building"}));
    EXPECT_EQ(Column(wizard.FloorGrid()), (std::vector<std::string>{"Floor 1", ""}));
    // Blanking the only floor name is refused and the old name comes back.
    Type(wizard, wizard.FloorGrid(), 0, "");
    EXPECT_EQ(fDialogs.Shown.back(), "error: Empty Entry / The floor name cannot be blank");
    EXPECT_EQ(Column(wizard.FloorGrid()), (std::vector<std::string>{"Floor 1", ""}));
    Type(wizard, wizard.FloorGrid(), 1, "floor 1");
    EXPECT_EQ(fDialogs.Shown.back(), "error: Duplicate Entry / The floor name floor 1 has already been used");
    EXPECT_EQ(Column(wizard.FloorGrid()), (std::vector<std::string>{"Floor 1", ""}));
    // With its only floor deleted, a building leaves both Next and Back disabled until a floor is
    // named again.
    wizard.DeleteFloorRow(0);
    EXPECT_FALSE(wizard.FloorsNextButton()->isEnabled());
    EXPECT_FALSE(wizard.FloorsBackButton()->isEnabled());
    Type(wizard, wizard.FloorGrid(), 0, "Ground");
    EXPECT_TRUE(wizard.FloorsNextButton()->isEnabled());
    // Row 1 is "Main Building", which still has its own default "Floor 1".
    wizard.BuildingList()->setCurrentRow(1);
    EXPECT_EQ(Column(wizard.FloorGrid()), (std::vector<std::string>{"Floor 1", ""}));

    // Page 3: the library's current types; a type is chosen once, and a double-click takes it back.
    wizard.FloorsNextButton()->click();
    ASSERT_EQ(wizard.PageIndex(), TfrmNewProjectWizard::piDeviceTypes);
    TDeviceTypeLists* lists = wizard.TypeLists();
    EXPECT_TRUE(lists->CurrentOnlyBox()->isChecked());
    QListWidget* library = lists->LibraryList();
    ASSERT_GE(library->count(), 3);
    EXPECT_TRUE(library->item(0)->data(kDetailRole).toString().startsWith("Version "));
    EXPECT_EQ(library->toolTip().toStdString(), "Drag Devices to the Device Types Used in Project List");
    EXPECT_EQ(lists->ProjectList()->toolTip().toStdString(),
              "Drag Back To Available Types to Remove From Project List");
    // The same type dropped twice is added once; with `AddType` that makes two chosen types.
    const std::string second = Tag(library, 1);
    lists->ProjectList()->OnDropFromOther(second);
    lists->ProjectList()->OnDropFromOther(second);
    lists->AddType(Tag(library, 0));
    ASSERT_EQ(chosen.Count(), 2);
    EXPECT_EQ(lists->ProjectList()->count(), 2);
    EXPECT_EQ(Tag(lists->ProjectList(), lists->ProjectList()->currentRow()), Tag(library, 0))
        << "the new entry is selected";
    // The info pane shows the description of the entry added last, which is `chosen.Items(1)`, the
    // library's first type.
    EXPECT_EQ(lists->ProjectInfo()->toPlainText(), QString::fromStdString(chosen.Items(1).GetDescription()));
    // A drop back onto the library list takes the type out of the project.
    lists->LibraryList()->OnDropFromOther(second);
    EXPECT_EQ(chosen.Count(), 1);
    emit lists->ProjectList()->itemDoubleClicked(lists->ProjectList()->item(0));
    EXPECT_TRUE(chosen.Empty());
    EXPECT_EQ(lists->ProjectList()->count(), 0);
    emit library->itemDoubleClicked(library->item(0));
    EXPECT_EQ(chosen.Count(), 1);
    // Unticking the current-only box still lists at least the three types seen before.
    lists->CurrentOnlyBox()->setChecked(false);
    EXPECT_GE(library->count(), 3);

    // "Back" keeps what was built; "Finished" accepts.
    wizard.TypesBackButton()->click();
    EXPECT_EQ(wizard.PageIndex(), TfrmNewProjectWizard::piFloors);
    wizard.FloorsNextButton()->click();
    wizard.FinishedButton()->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // Finishing gives every floor a first space named "Room 1".
    for (const auto& building : site.Buildings())
        for (const auto& floor : building->Floors())
            EXPECT_EQ(floor->PhysicalSpaces().Items(0).GetSpaceName(), "Room 1");
}

TEST_F(WizardWindows, TheQuickStartAsksFirstWritesTheNewProjectAndACancelBringsTheOldOneBack) {
    // A synthetic project written to disk becomes the project open at startup.
    const std::string oldFile = fFolder.File("old.bpf");
    {
        TBrevantiProject project;
        BuildSyntheticProject(project, TSyntheticProjectShape{});
        ASSERT_TRUE(WriteProjectToFile(project, oldFile));
    }
    int wizards = 0;
    bool finish = false;
    TMainWindowOptions options;
    options.ProjectFile = oldFile;
    // Drives the wizard in place of its modal run: names the site, moves to the type page,
    // double-clicks the first two library types, and returns Accepted only once `finish` is set.
    options.RunModal = [&](QDialog& dialog) {
        auto* wizard = dynamic_cast<TfrmNewProjectWizard*>(&dialog);
        EXPECT_NE(wizard, nullptr);
        ++wizards;
        wizard->SiteNameEdit()->setText("Quick Site");
        wizard->GoNext();
        wizard->GoNext();
        QListWidget* library = wizard->TypeLists()->LibraryList();
        for (int i = 0; i < 2; ++i)
            emit library->itemDoubleClicked(library->item(i));
        return finish ? QDialog::Accepted : QDialog::Rejected;
    };
    auto window = OpenWindow(options);
    // Waits until the old project is loaded before its JSON and tree root are taken as the
    // reference.
    ASSERT_TRUE(PumpUntil([&] { return window->Document().GetCurrentFileName() == oldFile; }, 2s));
    const std::string before = window->Document().Project().ToJSONText();
    const QString rootBefore = window->Tree()->topLevelItem(0)->text(0);
    QAction* quick = window->Action(texts::kNewProjectQuickStart);
    ASSERT_TRUE(quick->isEnabled());

    // Refused at the abandon question: no file is asked for, no wizard runs.
    fDialogs.Confirmations = {false};
    quick->trigger();
    EXPECT_EQ(wizards, 0);
    EXPECT_EQ(fDialogs.Shown.back(), std::string("confirm: ") + kAbandonProjectTitle + " / " + kAbandonForNewMessage);

    // Cancelled in the wizard: the old project as it was, also in the tree.
    const std::string newFile = fFolder.File("quick.bpf");
    fDialogs.Confirmations = {true};
    fDialogs.Files = {newFile};
    quick->trigger();
    EXPECT_EQ(wizards, 1);
    // The file name is asked for before the wizard runs; the wizard itself adds nothing to
    // `Shown`.
    EXPECT_EQ(fDialogs.Shown.back(), "save: Enter a file name and select a file location");
    // A rejected wizard leaves project, file name and tree root exactly as before.
    EXPECT_EQ(window->Document().Project().ToJSONText(), before);
    EXPECT_EQ(window->Document().GetCurrentFileName(), oldFile);
    EXPECT_EQ(window->Tree()->topLevelItem(0)->text(0), rootBefore);

    finish = true;
    fDialogs.Confirmations = {true};
    fDialogs.Files = {newFile};
    quick->trigger();
    EXPECT_EQ(wizards, 2);
    const TBrevantiProject& project = window->Document().Project();
    EXPECT_EQ(window->Document().GetCurrentFileName(), newFile);
    // The new file goes to the front of the recent projects list.
    EXPECT_EQ(window->Preferences().RecentProjects.front(), newFile);
    EXPECT_TRUE(project.Devices().Empty());
    // The two types double-clicked in the wizard become the new project's two default devices,
    // with no device placed.
    EXPECT_EQ(project.DefaultDevices().Count(), 2);
    EXPECT_EQ(window->DeviceTypesList()->count(), 2);
    EXPECT_EQ(project.Site().GetSiteName(), "Quick Site");
    EXPECT_EQ(window->CurrentPage(), TfrmBrevantiMain::TPage::pgProjectStructure);
    ASSERT_NE(window->Tree()->currentItem(), nullptr);
    // The site node, found by its UID tag, is selected and left collapsed.
    EXPECT_EQ(window->Tree()->currentItem()->data(0, kTagRole).toString().toStdString(),
              project.Site().GetUID().ToString());
    EXPECT_FALSE(window->Tree()->currentItem()->isExpanded());
    TBrevantiProject written;
    // The file on disk matches the project in memory.
    ASSERT_TRUE(ReadProjectFromFile(written, newFile));
    EXPECT_EQ(written.ToJSONText(), project.ToJSONText());
}

TEST_F(WizardWindows, TheTypeEditorChangesThePaletteOnlyOnOk) {
    // A project whose palette holds two library types, one of them also placed in a space.
    TDbDeviceTypes types;
    // The library's types of the active level, at least three, so indices 0 to 2 can be used.
    ASSERT_TRUE(fLibrary.DeviceTypesByActiveLevelRead(types, true).NoError);
    ASSERT_GE(types.Count(), 3);
    const std::string file = fFolder.File("palette.bpf");
    {
        TBrevantiProject project;
        TSyntheticProjectShape shape;
        shape.Devices = 0;
        BuildSyntheticProject(project, shape);
        // The palette is cleared and filled only from library types 0 and 1.
        project.DefaultDevices().ClearDevices();
        TDbDeviceTypes two;
        two.Add(types.Items(0).CreateCopy());
        two.Add(types.Items(1).CreateCopy());
        ASSERT_TRUE(fLibrary.AddDefaultDevicesOfDeviceType(two, project.DefaultDevices()).NoError);
        // A copy of the first palette entry with a fresh device UID, placed in the first space.
        auto placed = project.DefaultDevices().Items(0).CreateCopy();
        placed->SetDeviceUID(TGuid::NewGuid());
        placed->SetSpaceUID(project.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0).GetUID());
        project.Devices().Add(std::move(placed));
        ASSERT_TRUE(WriteProjectToFile(project, file));
    }
    bool ok = false;
    TMainWindowOptions options;
    options.ProjectFile = file;
    // Each run removes type 0 and adds type 2 in the editor; without `ok` it returns Rejected
    // without pressing OK, as a cancel.
    options.RunModal = [&](QDialog& dialog) {
        auto* editor = dynamic_cast<TfrmEditProjectDeviceTypes*>(&dialog);
        EXPECT_NE(editor, nullptr);
        EXPECT_EQ(editor->ProjectDeviceTypes().Count(), 2);
        EXPECT_EQ(editor->TypeLists()->ProjectList()->count(), 2);
        EXPECT_EQ(editor->TypeLists()->LibraryList()->toolTip().toStdString(),
                  "Drag Devices to the Project Device Types List");
        editor->TypeLists()->RemoveType(types.Items(0).GetUID().ToString());
        editor->TypeLists()->AddType(types.Items(2).GetUID().ToString());
        if (!ok)
            return static_cast<int>(QDialog::Rejected);
        editor->OkButton()->click();
        return editor->result();
    };
    auto window = OpenWindow(options);
    ASSERT_TRUE(PumpUntil([&] { return window->Document().GetCurrentFileName() == file; }, 2s));
    const std::string before = window->Document().Project().ToJSONText();
    window->ManageDeviceTypes();
    EXPECT_EQ(window->Document().Project().ToJSONText(), before) << "Cancel changes nothing";
    // A cancelled editor also leaves the document unmodified.
    EXPECT_FALSE(window->Document().IsModified());

    ok = true;
    window->ManageDeviceTypes();
    const TDbDevices& palette = window->Document().Project().DefaultDevices();
    ASSERT_EQ(palette.Count(), 2);
    // Type 0 is gone and type 2 is added after type 1, described by the type's name.
    EXPECT_EQ(palette.Items(0).DeviceType().GetUID(), types.Items(1).GetUID());
    EXPECT_EQ(palette.Items(1).DeviceType().GetUID(), types.Items(2).GetUID());
    EXPECT_EQ(palette.Items(1).GetDeviceDescription(), types.Items(2).GetDeviceTypeName());
    // Removing a type from the palette leaves the device already placed from it in the project.
    EXPECT_EQ(window->Document().Project().Devices().Count(), 1) << "a placed device of a removed type stays";
    EXPECT_EQ(window->DeviceTypesList()->count(), 2);
    EXPECT_TRUE(window->Document().IsModified());

    // A chosen type the library cannot supply is named; taking another type out still happens.
    PartlyFailingLibrary failing(fLibrary);
    failing.Failing = {types.Items(0).GetUID()};
    TfrmEditProjectDeviceTypes editor(window.get(), fDialogs, failing, window->Document().Project());
    ASSERT_TRUE(editor.TypeLists()->AddType(types.Items(0).GetUID().ToString()));
    ASSERT_TRUE(editor.TypeLists()->RemoveType(types.Items(1).GetUID().ToString()));
    // `Apply` returns true although the add failed; the removal of type 1 still happens.
    EXPECT_TRUE(editor.Apply());
    // The error names the type that could not be added, with the reason the failing library gives
    // appended.
    EXPECT_EQ(fDialogs.Shown.back(),
              std::string("error: Device Types Not Added / ") + texts::kTypesNotAddedMessage + "no product group");
    ASSERT_EQ(palette.Count(), 1);
    EXPECT_EQ(palette.Items(0).DeviceType().GetUID(), types.Items(2).GetUID());
}

TEST_F(WizardWindows, TicksSpreadDownAndAnUntickUpAndOkCopiesToTheTickedDevicesOnly) {
    TBrevantiProject project;
    TSyntheticProjectShape shape;
    // One building with two floors of one space each, and no devices yet.
    shape.Buildings = 1;
    shape.FloorsPerBuilding = 2;
    shape.SpacesPerFloor = 1;
    shape.Devices = 0;
    BuildSyntheticProject(project, shape);
    // The controller default device (with settings) in three spaces, a wall station beside the source.
    auto place = [&](int kind, const TPhysicalSpace& space, const char* name) -> TDbDevice& {
        auto device = project.DefaultDevices().Items(kind).CreateCopy();
        device->SetDeviceUID(TGuid::NewGuid());
        device->SetSpaceUID(space.GetUID());
        device->SetDeviceDescription(name);
        return *project.Devices().Add(std::move(device));
    };
    const TBuilding& building = project.Site().Buildings().Items(0);
    const TPhysicalSpace& first = building.Floors().Items(0).PhysicalSpaces().Items(0);
    const TPhysicalSpace& second = building.Floors().Items(1).PhysicalSpaces().Items(0);
    TDbDevice& source = place(0, first, "Source");
    place(1, first, "Station");
    TDbDevice& a = place(0, second, "A");
    TDbDevice& b = place(0, second, "B");
    TDbDevice& c = place(0, first, "C");
    // The first setting of the first channel is the value the window copies.
    auto value = [](TDbDevice& device) { return device.Channels().Items(0).Settings().Items(0).GetValue(); };
    source.Channels().Items(0).Settings().Items(0).SetValue(77);
    // C's value before the copy, so it can be shown to stay as it was.
    const double untouched = value(c);

    TfrmDuplicateSettings window(nullptr, fDialogs, project, source.GetDeviceUID().ToString());
    EXPECT_EQ(window.windowTitle().toStdString(), "Duplicate Device Settings");
    EXPECT_EQ(window.SourceLabel()->text().toStdString(), "Source Device:  Source");
    EXPECT_EQ(window.LocationLabel()->text().toStdString(), "Location:  " + building.GetBuildingName() + ", " +
                                                                building.Floors().Items(0).GetFloorName() + ", " +
                                                                first.GetSpaceName());
    // OK stays disabled while no device is ticked.
    EXPECT_FALSE(window.OkButton()->isEnabled());
    QTreeWidgetItem* site = window.Tree()->topLevelItem(0);
    QTreeWidgetItem* buildingNode = site->child(0);
    ASSERT_EQ(buildingNode->childCount(), 2);
    QTreeWidgetItem* secondFloor = buildingNode->child(1);
    EXPECT_FALSE(secondFloor->isExpanded());
    QTreeWidgetItem* secondSpace = secondFloor->child(0);
    ASSERT_EQ(secondSpace->childCount(), 2);

    // Ticking a floor ticks its space and the devices in it; `TickedDevices` lists A and B in tree
    // order.
    window.SetTicked(secondFloor, true);
    EXPECT_EQ(window.TickedDevices(), (std::vector<TGuid>{a.GetDeviceUID(), b.GetDeviceUID()}));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    window.SetTicked(site, true);
    // Ticking the site ticks C, A and B; neither the source nor the station is among the ticked
    // devices.
    EXPECT_EQ(window.TickedDevices().size(), 3u);
    // Unticking B clears the tick on every node above it, up to the site.
    window.SetTicked(secondSpace->child(1), false);
    for (QTreeWidgetItem* up : {secondSpace, secondFloor, buildingNode, site})
        EXPECT_EQ(up->checkState(0), Qt::Unchecked) << up->text(0).toStdString();
    // C comes first because the first floor comes before the second in the tree.
    EXPECT_EQ(window.TickedDevices(), (std::vector<TGuid>{c.GetDeviceUID(), a.GetDeviceUID()}));
    // Unticking the first floor drops C, leaving A as the only ticked device.
    window.SetTicked(buildingNode->child(0), false);
    // Each call flips the expanded state of the whole subtree, down to the spaces.
    window.ToggleSubtree(buildingNode);
    EXPECT_FALSE(secondSpace->isExpanded());
    window.ToggleSubtree(buildingNode);
    EXPECT_TRUE(secondSpace->isExpanded());

    window.OkButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Only A is written: B was unticked, and C's value is unchanged.
    EXPECT_EQ(window.Copied(), 1);
    EXPECT_EQ(value(a), 77);
    EXPECT_NE(value(b), 77);
    EXPECT_EQ(value(c), untouched);
    // A successful copy shows no dialog.
    EXPECT_TRUE(fDialogs.Shown.empty());

    // A source that is gone leaves an empty tree and nothing to accept.
    TfrmDuplicateSettings gone(nullptr, fDialogs, project, TGuid::NewGuid().ToString());
    EXPECT_EQ(gone.Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(gone.OkButton()->isEnabled());
}

} // namespace
} // namespace brevanti

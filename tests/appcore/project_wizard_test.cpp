/*
 * Tests the new-project wizard model, its editable name grids and the quick-start flow that runs a
 * wizard against a project document, a device library and scripted dialogs. Building commits reach
 * the TSite at once, but a duplicate name is held in the grid until another rename frees it. The
 * wizard is driven in page order: Start, the buildings page, EnterFloorsPage and LeaveFloorsPage,
 * then device types chosen into a TDbDeviceTypes. RunQuickStart and ApplyDeviceTypesToPalette are
 * checked for what they write and what they report through dialogs. Further cases cover how they
 * behave when the library fails for some types.
 */
#include "appcore/device_type_palette.h"
#include "appcore/project_wizard.h"
#include "appcore/wizard_texts.h"
#include "appcore_fixture.h"
#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "model/json_file.h"
#include "model/project_document.h"
#include "support/failing_library.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// Returns the row names in grid order, including the trailing empty row the grid keeps for a new
// entry.
std::vector<std::string> Names(const TNameGrid& grid) {
    std::vector<std::string> names;
    for (const auto& row : grid.Rows())
        names.push_back(row.Name);
    return names;
}

TEST(WizardGrid, ValidOnlyWithAFirstNameNoGapAndNoNameTwice) {
    struct Case {
        std::vector<std::string> items;
        bool valid;
    };
    // Each case's names become the rows of one level, and the grid shows an empty row after them,
    // so an empty list still has one row. Names are compared without regard to case, inside ASCII
    // or outside it, but an accented letter makes a different name.
    const Case cases[] = {
        {{"Main Building"}, true},
        {{"Main Building", "Annex"}, true},
        {{}, false},                    // only the empty row
        {{"", "Annex"}, false},         // the first row empty
        {{"Main", "", "Annex"}, false}, // a gap
        {{"Main", "MAIN"}, false},      // case does not make a name new
        {{"\xC3\x89"
          "b\xC3\xA8ne",
          "\xC3\xA9"
          "b\xC3\xA8ne"},
         false},                         // nor does it outside ASCII
        {{"Cote", "C\xC3\xB4te"}, true}, // accents do
    };
    for (const Case& c : cases) {
        TNameGrid grid;
        TNameGridLevel level;
        // Items supplies the rows through a callback. Each row gets a fresh GUID, so only the
        // names can make two rows clash.
        level.Items = [&] {
            std::vector<TNameGridRow> rows;
            for (const auto& name : c.items)
                rows.push_back({name, TGuid::NewGuid()});
            return rows;
        };
        grid.Bind(level);
        EXPECT_EQ(grid.Valid(), c.valid) << ::testing::PrintToString(c.items);
    }
}

class Wizard : public ::testing::Test {
protected:
    // fModel is declared after fSite and fChosen, so both exist when the model takes them. Start
    // then replaces the site's "Old" content: the first test sees an empty name and only "Main
    // Building".
    Wizard() : fModel(fSite, fChosen) {
        fSite.SetSiteName("Old");
        fSite.AddBuildingAndDefaultChildren("Old Building");
        fModel.Start();
    }
    // Returns nullptr when the site has no building of that name; otherwise the match comes back
    // through FindBuilding's out parameter.
    TBuilding* BuildingNamed(const std::string& name) {
        TBuilding* building = nullptr;
        return fSite.FindBuilding(name, building) ? building : nullptr;
    }

    SeededGuids fGuids;
    TSite fSite;
    TDbDeviceTypes fChosen;
    TNewProjectWizardModel fModel;
};

TEST_F(Wizard, BuildingsGoStraightIntoTheSiteAndADuplicateIsHeldBackUntilMended) {
    // The start: a site of its own with "Main Building", no name yet.
    EXPECT_FALSE(fSite.GetUID().IsEmpty());
    EXPECT_EQ(fSite.GetSiteName(), "");
    TNameGrid& grid = fModel.BuildingGrid();
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"Main Building", ""}));
    // Next needs a site name as well as a valid grid.
    EXPECT_FALSE(fModel.BuildingsNextEnabled(""));
    EXPECT_TRUE(fModel.BuildingsNextEnabled("Campus"));

    // A name that clashes with another row only in case is not added to the site. It stays in its
    // cell, though, and keeps Next disabled until mended.
    EXPECT_EQ(grid.Commit(1, "main building", true), TNameEditResult::nerDuplicate);
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"Main Building", "main building"})) << "shown until mended";
    EXPECT_FALSE(fModel.BuildingsNextEnabled("Campus"));
    EXPECT_EQ(fSite.Buildings().Count(), 1);

    // Renaming the first building frees the name: the held row is added on "Next".
    const TGuid mainUid = grid.Rows()[0].Uid;
    // A rename reaches the site at once, and the building keeps its UID.
    EXPECT_EQ(grid.Commit(0, "Head Office", true), TNameEditResult::nerRenamed);
    EXPECT_EQ(fSite.BuildingByUID(mainUid)->GetBuildingName(), "Head Office");
    EXPECT_TRUE(fModel.BuildingsNextEnabled("Campus"));
    // Leaving the page writes the site name and adds the held row as a building, whose UID the row
    // then takes. A new empty row follows it.
    EXPECT_TRUE(fModel.LeaveBuildingsPage("Campus"));
    EXPECT_EQ(fSite.GetSiteName(), "Campus");
    ASSERT_NE(BuildingNamed("main building"), nullptr);
    EXPECT_EQ(grid.Rows()[1].Uid, BuildingNamed("main building")->GetUID());
    EXPECT_EQ(Names(grid).back(), "");

    // A new name in the last row adds a building and a new empty row; an emptied cell shows its building again.
    EXPECT_EQ(grid.Commit(2, "Annex", true), TNameEditResult::nerAdded);
    EXPECT_EQ(grid.RowCount(), 4);
    // Clearing a named cell deletes nothing: the building stays, and its name comes back into the
    // row.
    EXPECT_EQ(grid.Commit(2, "", true), TNameEditResult::nerEmpty);
    EXPECT_EQ(grid.Rows()[2].Name, "Annex");
    EXPECT_EQ(fSite.Buildings().Count(), 3);
}

TEST_F(Wizard, DeletingTheOnlyBuildingLeavesNothingToGoOnWith) {
    TNameGrid& grid = fModel.BuildingGrid();
    // Delete returns false on the trailing empty row and true only when a building went with the
    // row.
    EXPECT_FALSE(grid.Delete(1)) << "the empty row has no building";
    EXPECT_TRUE(grid.Delete(0));
    EXPECT_TRUE(fSite.Buildings().Empty());
    EXPECT_EQ(Names(grid), (std::vector<std::string>{""}));
    // With no building left, a site name is not enough: Next stays disabled and leaving the page
    // is refused.
    EXPECT_FALSE(fModel.BuildingsNextEnabled("Campus"));
    EXPECT_FALSE(fModel.LeaveBuildingsPage("Campus"));
}

TEST_F(Wizard, FloorsDefaultPerBuildingAndEveryFloorGetsARoomOnLeaving) {
    fModel.BuildingGrid().Commit(1, "Annex", true);
    ASSERT_TRUE(fModel.LeaveBuildingsPage("Campus"));
    // EnterFloorsPage lists the buildings sorted by name and selects the first, and each building
    // already has one default floor.
    fModel.EnterFloorsPage();
    // Sorted: "Annex" comes first and is selected; each building got "Floor 1".
    ASSERT_EQ(fModel.Buildings().size(), 2u);
    EXPECT_EQ(fModel.Buildings()[0].Name, "Annex");
    EXPECT_EQ(fModel.SelectedBuilding(), fModel.Buildings()[0].Uid);
    TNameGrid& floors = fModel.FloorGrid();
    EXPECT_EQ(Names(floors), (std::vector<std::string>{"Floor 1", ""}));
    EXPECT_TRUE(fModel.FloorsPageValid());

    // Duplicates and blanks never reach the site and leave the rows as they were.
    EXPECT_EQ(floors.Commit(1, "FLOOR 1", false), TNameEditResult::nerDuplicate);
    EXPECT_EQ(Names(floors), (std::vector<std::string>{"Floor 1", ""}));
    EXPECT_EQ(floors.Commit(0, "", false), TNameEditResult::nerEmpty);
    EXPECT_EQ(Names(floors), (std::vector<std::string>{"Floor 1", ""}));
    EXPECT_EQ(floors.Commit(1, "Floor 2", false), TNameEditResult::nerAdded);

    // One floor already has a space: it keeps exactly what it has.
    TBuilding* annex = BuildingNamed("Annex");
    TFloor* second = nullptr;
    ASSERT_TRUE(annex->FindFloor("Floor 2", second));
    // This space is what the final loop expects to find untouched on Floor 2.
    second->AddPhysicalSpace("Lab");

    // A building left without floors blocks the page.
    fModel.SelectBuilding(BuildingNamed("Main Building")->GetUID());
    // Removing Main Building's only floor makes the whole page invalid, not just this building's
    // grid.
    ASSERT_TRUE(fModel.FloorGrid().Delete(0));
    EXPECT_FALSE(fModel.FloorsPageValid());
    EXPECT_EQ(fModel.FloorGrid().Commit(0, "Ground", false), TNameEditResult::nerAdded);
    EXPECT_TRUE(fModel.FloorsPageValid());

    // Leaving gives each floor without a space one space "Room 1", holding "Zone 1" with
    // connection "a". A floor that already has a space gets nothing added.
    fModel.LeaveFloorsPage();
    for (const auto& building : fSite.Buildings())
        for (const auto& floor : building->Floors()) {
            ASSERT_EQ(floor->PhysicalSpaces().Count(), 1) << floor->GetFloorName();
            const TPhysicalSpace& space = floor->PhysicalSpaces().Items(0);
            // The floor is matched by address because `second` still points at the TFloor object
            // inside the site.
            if (floor.get() == second) {
                EXPECT_EQ(space.GetSpaceName(), "Lab");
                EXPECT_TRUE(space.LightingZones().Empty());
                continue;
            }
            EXPECT_EQ(space.GetSpaceName(), "Room 1");
            ASSERT_EQ(space.LightingZones().Count(), 1);
            EXPECT_EQ(space.LightingZones().Items(0).GetZoneName(), "Zone 1");
            ASSERT_EQ(space.LightingZones().Items(0).LightingConnections().Count(), 1);
            EXPECT_EQ(space.LightingZones().Items(0).LightingConnections().Items(0).GetConnectionName(), "a");
        }
}

TEST_F(Wizard, ATypeIsChosenOnceAndCanBeTakenBack) {
    TDbDeviceType type;
    type.SetUID(TGuid::NewGuid());
    type.SetDeviceTypeName("Dimmer");
    // A second add with the same UID is refused and leaves one entry.
    EXPECT_TRUE(fModel.AddDeviceType(type));
    EXPECT_FALSE(fModel.AddDeviceType(type));
    EXPECT_EQ(fChosen.Count(), 1);
    // The chosen list holds its own copy, not the caller's object.
    EXPECT_NE(&fChosen.Items(0), &type) << "a copy";
    EXPECT_TRUE(fModel.RemoveDeviceType(type.GetUID()));
    EXPECT_FALSE(fModel.RemoveDeviceType(type.GetUID()));
    EXPECT_TRUE(fChosen.Empty());
}

class QuickStart : public ::testing::Test {
protected:
    // fFolder and fDialogs are declared before the members built from them, so the library file
    // path and the document's dialogs exist first. The tests read fTypes up to index 2, which is
    // why at least three types are required.
    QuickStart() : fLibrary(fFolder.File("NorvaleData.sdb")), fDocument(fDialogs) {
        EXPECT_TRUE(PrepareDeviceLibrary(fLibrary).NoError);
        EXPECT_TRUE(fLibrary.DeviceTypesByActiveLevelRead(fTypes, true).NoError);
        EXPECT_GE(fTypes.Count(), 3);
        BuildSmallSite(fDocument.Project());
    }
    // The destructor body runs before any member is destroyed, so the connection is closed while
    // fLibrary and fFolder still exist.
    ~QuickStart() override { fLibrary.CloseConnection(); }

    // A wizard that names the site, adds a building and chooses the first `types` library types.
    std::function<bool(TSite&, TDbDeviceTypes&)> Wizard(int types, bool finish = true) {
        // The lambda captures this, reads fTypes and must not outlive the fixture. It walks the
        // pages in the order the model needs, and its return value tells RunQuickStart whether the
        // wizard was finished or cancelled.
        return [this, types, finish](TSite& site, TDbDeviceTypes& chosen) {
            TNewProjectWizardModel model(site, chosen);
            model.Start();
            model.BuildingGrid().Commit(1, "Annex", true);
            EXPECT_TRUE(model.LeaveBuildingsPage("Quick Site"));
            model.EnterFloorsPage();
            model.LeaveFloorsPage();
            for (int i = 0; i < types; ++i)
                model.AddDeviceType(fTypes.Items(i));
            return finish;
        };
    }

    SeededGuids fGuids;
    TempFolder fFolder;
    TdmBrevanti fLibrary;
    TDbDeviceTypes fTypes;
    ScriptedDialogs fDialogs;
    TProjectDocument fDocument;
};

TEST_F(QuickStart, CancelBringsBackTheProjectExactlyAndAFileIsNotDroppedWithoutAsking) {
    // The JSON text is the yardstick for "exactly": any change to the project shows up in it.
    const std::string before = fDocument.Project().ToJSONText();
    fDialogs.Files = {fFolder.File("new.bpf")};
    // With no file open and nothing to abandon, the only dialog is the save prompt. A cancelled
    // wizard then writes no file.
    EXPECT_FALSE(RunQuickStart(fDocument, fDialogs, fLibrary, Wizard(2, false)));
    EXPECT_EQ(fDocument.Project().ToJSONText(), before);
    EXPECT_EQ(fDialogs.Shown, (std::vector<std::string>{"save: Enter a file name and select a file location"}));
    EXPECT_FALSE(std::filesystem::exists(fFolder.File("new.bpf")));

    // With a file (or unsaved changes) the abandon question comes first; "Cancel" there stops everything.
    ASSERT_TRUE(WriteProjectToFile(fDocument.Project(), fFolder.File("old.bpf")));
    fDialogs.Files = {fFolder.File("old.bpf")};
    ASSERT_TRUE(fDocument.OpenProject());
    fDialogs.Shown.clear();
    fDialogs.Confirmations = {false};
    fDialogs.Files = {fFolder.File("new.bpf")};
    // Declining the abandon question ends the run before anything else is shown, so the save
    // prompt never appears either.
    EXPECT_FALSE(RunQuickStart(fDocument, fDialogs, fLibrary, Wizard(2)));
    EXPECT_EQ(fDialogs.Shown, (std::vector<std::string>{"confirm: " + std::string(kAbandonProjectTitle) + " / " +
                                                        kAbandonForNewMessage}));
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("old.bpf"));
    EXPECT_EQ(fDocument.Project().ToJSONText(), before);
}

TEST_F(QuickStart, FinishingWritesTheNewProjectWithOneDefaultDevicePerChosenType) {
    const TGuid oldSite = fDocument.Project().Site().GetUID();
    fDialogs.Files = {fFolder.File("new.bpf")};
    // The new project replaces the old one, site UID included, and is written to the file and
    // marked unmodified.
    ASSERT_TRUE(RunQuickStart(fDocument, fDialogs, fLibrary, Wizard(2)));
    const TBrevantiProject& project = fDocument.Project();
    EXPECT_TRUE(project.Devices().Empty());
    ASSERT_EQ(project.DefaultDevices().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(project.DefaultDevices().Items(i).DeviceType().GetUID(), fTypes.Items(i).GetUID());
        EXPECT_EQ(project.DefaultDevices().Items(i).GetDeviceDescription(), fTypes.Items(i).GetDeviceTypeName());
    }
    EXPECT_EQ(project.Site().GetSiteName(), "Quick Site");
    EXPECT_FALSE(project.Site().GetUID().IsEmpty());
    EXPECT_NE(project.Site().GetUID(), oldSite);
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("new.bpf"));
    EXPECT_FALSE(fDocument.IsModified());
    TBrevantiProject written;
    ASSERT_TRUE(ReadProjectFromFile(written, fFolder.File("new.bpf")));
    // Reading the file back into an empty project gives the same JSON, so the whole project was
    // written.
    EXPECT_EQ(written.ToJSONText(), project.ToJSONText());
}

TEST_F(QuickStart, ATypeTheLibraryCannotSupplyIsReportedAndAFailedWriteLeavesTheProjectUnsaved) {
    // The wrapper fails for the UIDs listed in Failing; here that is the first of the two types
    // the wizard chooses.
    PartlyFailingLibrary library(fLibrary);
    library.Failing = {fTypes.Items(0).GetUID()};
    const std::string unwritable = fFolder.File("missing/folder/new.bpf");
    fDialogs.Files = {unwritable};
    // RunQuickStart still returns true: both the missing type and the failed save are reported,
    // not fatal.
    ASSERT_TRUE(RunQuickStart(fDocument, fDialogs, library, Wizard(2)));
    ASSERT_EQ(fDocument.Project().DefaultDevices().Count(), 1);
    EXPECT_EQ(fDocument.Project().DefaultDevices().Items(0).DeviceType().GetUID(), fTypes.Items(1).GetUID());
    // Shown[0] is not checked here. [1] is the types error with the text "no product group" after
    // the message, and [2] is the save error with the path appended.
    ASSERT_EQ(fDialogs.Shown.size(), 3u);
    EXPECT_EQ(fDialogs.Shown[1], std::string("error: ") + texts::kTypesNotAddedTitle + " / " +
                                     texts::kTypesNotAddedMessage + "no product group");
    EXPECT_EQ(fDialogs.Shown[2], std::string("error: ") + kSaveErrorTitle + " / " + kSaveErrorMessage + unwritable);
    // After the failed save the document has no file name and still counts as modified.
    EXPECT_EQ(fDocument.GetCurrentFileName(), "");
    EXPECT_TRUE(fDocument.IsModified());
}

TEST_F(QuickStart, ThePaletteFollowsTheChosenTypesAndReportsWhatItCannotAdd) {
    // The palette holds types 0 and 1 (type 1 also placed in a space); the choice becomes 1 and 2, 2 unreadable.
    TDbDevices& palette = fDocument.Project().DefaultDevices();
    palette.ClearDevices();
    TDbDeviceTypes initial;
    AddDeviceTypeCopy(initial, fTypes.Items(0));
    AddDeviceTypeCopy(initial, fTypes.Items(1));
    ASSERT_TRUE(ApplyDeviceTypesToPalette(fLibrary, initial, palette).NoError);
    // This is taken at position 1, after type 0's device; it is expected to survive the next
    // change of choice.
    const TGuid keptDevice = palette.Items(1).GetDeviceUID();
    PlaceDevice(fDocument.Project(), SpaceAt(fDocument.Project(), 0), 0, "placed");
    TDbDeviceTypes shown;
    DeviceTypesOfDevices(palette, shown);
    ASSERT_EQ(shown.Count(), 2);

    TDbDeviceTypes chosen;
    AddDeviceTypeCopy(chosen, fTypes.Items(1));
    AddDeviceTypeCopy(chosen, fTypes.Items(2));
    PartlyFailingLibrary library(fLibrary);
    library.Failing = {fTypes.Items(2).GetUID()};
    // Applying types 1 and 2 with type 2 failing reports an error. Type 0's device is still
    // removed, and type 1's device keeps its UID.
    EXPECT_FALSE(ApplyDeviceTypesToPalette(library, chosen, palette).NoError);
    ASSERT_EQ(palette.Count(), 1) << "the deselected type goes although the new one failed";
    EXPECT_EQ(palette.Items(0).GetDeviceUID(), keptDevice);
    EXPECT_EQ(fDocument.Project().Devices().Count(), 1) << "placed devices stay";

    ASSERT_TRUE(ApplyDeviceTypesToPalette(fLibrary, chosen, palette).NoError);
    ASSERT_EQ(palette.Count(), 2);
    EXPECT_EQ(palette.Items(1).GetDeviceDescription(), fTypes.Items(2).GetDeviceTypeName());
    // Applying the same choice again adds nothing and succeeds.
    EXPECT_TRUE(ApplyDeviceTypesToPalette(fLibrary, chosen, palette).NoError);
    EXPECT_EQ(palette.Count(), 2) << "exactly one per type";
}

} // namespace
} // namespace brevanti

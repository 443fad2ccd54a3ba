/*
 * Backs the new-project wizard and the quick-start command. TNameGrid edits one level of names
 * through the Items, Add, Rename and Remove callbacks of a TNameGridLevel, and keeps a blank row
 * at the end for typing a new name. TNewProjectWizardModel binds one grid to the site's buildings
 * and another to the floors of the selected building. It fills in default floors and spaces as
 * pages are entered or left, and it keeps the list of chosen device types. RunQuickStart moves the
 * open project aside and runs the wizard on an empty one. It restores the old project on cancel or
 * exception; on finish it installs the chosen types and writes the new file.
 */
#include "appcore/project_wizard.h"

#include "appcore/device_type_palette.h"
#include "appcore/wizard_texts.h"
#include "model/device_library.h"
#include "model/device_type.h"
#include "model/name_compare.h"
#include "model/project_document.h"
#include "model/site.h"

#include <algorithm>

namespace brevanti {

void TNameGrid::Bind(TNameGridLevel level) {
    fLevel = std::move(level);
    Fill();
}

// Without an Items callback the grid has only the blank row, so there is always at least one row.
void TNameGrid::Fill() {
    fRows = fLevel.Items ? fLevel.Items() : std::vector<TNameGridRow>{};
    fRows.push_back({});
}

// Only the last row may be blank, and the first must be named. Names are compared by their
// NameSortKey, so two names with equal keys count as duplicates: rows "A", "", "B" fail, and so do
// "A", "a" if their keys match.
bool TNameGrid::Valid() const {
    if (fRows.empty() || fRows.front().Name.empty())
        return false;
    std::vector<std::string> keys;
    for (size_t i = 0; i < fRows.size(); ++i) {
        if (fRows[i].Name.empty()) {
            if (i + 1 != fRows.size())
                return false;
            continue;
        }
        keys.push_back(NameSortKey(fRows[i].Name));
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

int TNameGrid::Occurrences(std::string_view name) const {
    return static_cast<int>(
        std::count_if(fRows.begin(), fRows.end(), [&](const TNameGridRow& row) { return NamesEqual(row.Name, name); }));
}

// Items is called again on each lookup; an unknown UID or a missing callback gives an empty name.
std::string TNameGrid::StoredName(const TGuid& uid) const {
    if (fLevel.Items)
        for (const auto& item : fLevel.Items())
            if (item.Uid == uid)
                return item.Name;
    return {};
}

// There is no range check here, so the row must be valid. A row not yet added, with an empty UID,
// goes back to blank.
void TNameGrid::Restore(int row) {
    TNameGridRow& r = fRows[static_cast<size_t>(row)];
    r.Name = r.Uid.IsEmpty() ? std::string() : StoredName(r.Uid);
}

// An out-of-range row changes nothing, and an empty name puts the old text back. Failure of Rename
// or Add, or a missing callback, is reported as a duplicate just like a name clash.
TNameEditResult TNameGrid::Commit(int row, const std::string& name, bool keepDuplicate) {
    if (row < 0 || row >= RowCount())
        return TNameEditResult::nerUnchanged;
    TNameGridRow& r = fRows[static_cast<size_t>(row)];
    if (name.empty()) {
        Restore(row);
        return TNameEditResult::nerEmpty;
    }
    // With keepDuplicate the clashing text stays in the row, and Valid then fails until it is
    // changed; without it the row reverts.
    const auto duplicate = [&] {
        if (keepDuplicate)
            r.Name = name;
        else
            Restore(row);
        return TNameEditResult::nerDuplicate;
    };
    // The row's own (old) text does not count against the new one.
    r.Name.clear();
    if (Occurrences(name) > 0)
        return duplicate();
    if (!r.Uid.IsEmpty()) {
        if (!fLevel.Rename || !fLevel.Rename(r.Uid, name))
            return duplicate();
        r.Name = name;
        return TNameEditResult::nerRenamed;
    }
    const TGuid added = fLevel.Add ? fLevel.Add(name) : TGuid{};
    if (added.IsEmpty())
        return duplicate();
    r.Name = name;
    r.Uid = added;
    // Committing into the trailing blank row adds a new blank row, so one is always left for the
    // next name.
    if (row + 1 == RowCount())
        fRows.push_back({});
    return TNameEditResult::nerAdded;
}

// Only rows that hold an item can be deleted. Fill then reloads every row from Items, so
// uncommitted text in other rows is lost.
bool TNameGrid::Delete(int row) {
    if (row < 0 || row >= RowCount() || fRows[static_cast<size_t>(row)].Uid.IsEmpty())
        return false;
    if (fLevel.Remove)
        fLevel.Remove(fRows[static_cast<size_t>(row)].Uid);
    Fill();
    return true;
}

// Nothing is written unless the grid is valid. Blank rows are skipped, new rows are added, and
// rows whose text differs from the stored name are renamed. The result is false if any of these
// fails.
bool TNameGrid::Apply() {
    if (!Valid())
        return false;
    bool all = true;
    for (auto& row : fRows) {
        if (row.Name.empty())
            continue;
        if (row.Uid.IsEmpty()) {
            row.Uid = fLevel.Add ? fLevel.Add(row.Name) : TGuid{};
            all = all && !row.Uid.IsEmpty();
        } else if (StoredName(row.Uid) != row.Name) {
            // Rename is called before "all" is tested, so a row keeps being written after an
            // earlier failure.
            all = fLevel.Rename && fLevel.Rename(row.Uid, row.Name) && all;
        }
    }
    // Restores the trailing blank row whenever the last row is named.
    if (!fRows.back().Name.empty())
        fRows.push_back({});
    return all;
}

namespace {

// Renames by identity: the item keeps its place, and only another sibling's equal name refuses.
template <typename List> bool RenameByUid(List& list, const TGuid& uid, const std::string& name) {
    const int index = list.IndexOfUID(uid);
    if (index < 0)
        return false;
    // A match at the item's own index is allowed, so renaming to its current name succeeds.
    const int other = list.IndexOfName(name);
    if (other >= 0 && other != index)
        return false;
    list.Items(index).SetName(name);
    return true;
}

template <typename List> std::vector<TNameGridRow> RowsOf(const List& list) {
    std::vector<TNameGridRow> rows;
    for (const auto& item : list)
        rows.push_back({item->GetName(), item->GetUID()});
    return rows;
}

} // namespace

// The model holds references only, so the site and the chosen types must outlive it.
TNewProjectWizardModel::TNewProjectWizardModel(TSite& site, TDbDeviceTypes& chosen) : fSite(site), fChosen(chosen) {}

void TNewProjectWizardModel::Start() {
    fSite.Clear();
    // A cleared site has no identity, and the tree uses the site's UID as its root's tag.
    fSite.SetUID(TGuid::NewGuid());
    // The wizard starts with one building under the default name.
    fSite.AddBuilding(texts::kDefaultBuildingName);
    fChosen.Clear();
    // The empty selection makes EnterFloorsPage fall back to the first building.
    fSelectedBuilding = TGuid{};
    EnterBuildingsPage();
}

void TNewProjectWizardModel::EnterBuildingsPage() {
    // Sorting before Bind makes the grid list the buildings in name order.
    fSite.Buildings().SortByName();
    TNameGridLevel level;
    level.Items = [this] { return RowsOf(fSite.Buildings()); };
    level.Add = [this](const std::string& name) {
        const TBuilding* building = fSite.AddBuilding(name);
        // A building the site refuses comes back as an empty UID, which the grid reports as a
        // duplicate.
        return building ? building->GetUID() : TGuid{};
    };
    level.Rename = [this](const TGuid& uid, const std::string& name) {
        return RenameByUid(fSite.Buildings(), uid, name);
    };
    level.Remove = [this](const TGuid& uid) { fSite.Buildings().DeleteUID(uid); };
    fBuildings.Bind(std::move(level));
}

bool TNewProjectWizardModel::BuildingsNextEnabled(const std::string& siteName) const {
    return !siteName.empty() && fBuildings.Valid();
}

// The site name is stored even when Apply fails; the caller gets Apply's result.
bool TNewProjectWizardModel::LeaveBuildingsPage(const std::string& siteName) {
    fSite.SetSiteName(siteName);
    return fBuildings.Apply();
}

// Each building without floors gets a default floor. The previous selection is kept if that
// building still exists; otherwise the first building is used, or an empty UID when there is none.
void TNewProjectWizardModel::EnterFloorsPage() {
    fSite.SortByName();
    for (const auto& building : fSite.Buildings())
        if (building->Floors().Empty())
            building->AddFloor(kDefaultFloorName);
    const TGuid first = fSite.Buildings().Empty() ? TGuid{} : fSite.Buildings().Items(0).GetUID();
    SelectBuilding(fSite.BuildingByUID(fSelectedBuilding) ? fSelectedBuilding : first);
}

std::vector<TNameGridRow> TNewProjectWizardModel::Buildings() const {
    return RowsOf(fSite.Buildings());
}

void TNewProjectWizardModel::SelectBuilding(const TGuid& buildingUid) {
    fSelectedBuilding = buildingUid;
    TNameGridLevel level;
    // Looked up on every use: the building is the site's, and the site may change under the page.
    auto building = [this, buildingUid] { return fSite.BuildingByUID(buildingUid); };
    level.Items = [building] {
        const TBuilding* b = building();
        return b ? RowsOf(b->Floors()) : std::vector<TNameGridRow>{};
    };
    level.Add = [building](const std::string& name) {
        TBuilding* b = building();
        const TFloor* floor = b ? b->AddFloor(name) : nullptr;
        return floor ? floor->GetUID() : TGuid{};
    };
    level.Rename = [building](const TGuid& uid, const std::string& name) {
        TBuilding* b = building();
        return b != nullptr && RenameByUid(b->Floors(), uid, name);
    };
    level.Remove = [building](const TGuid& uid) {
        if (TBuilding* b = building())
            b->DeleteFloor(uid);
    };
    fFloors.Bind(std::move(level));
}

// The grid checks only the selected building's floors, so every building is also required to have
// at least one floor.
bool TNewProjectWizardModel::FloorsPageValid() const {
    if (!fFloors.Valid())
        return false;
    return std::all_of(fSite.Buildings().begin(), fSite.Buildings().end(),
                       [](const auto& building) { return !building->Floors().Empty(); });
}

// Each floor left without spaces gets a default space with its default children.
void TNewProjectWizardModel::LeaveFloorsPage() {
    for (const auto& building : fSite.Buildings())
        for (const auto& floor : building->Floors())
            if (floor->PhysicalSpaces().Empty())
                floor->AddPhysicalSpaceAndDefaultChildren(kDefaultSpaceName);
}

// Copies the type into the chosen list; the result is false when no copy was made.
bool TNewProjectWizardModel::AddDeviceType(const TDbDeviceType& type) {
    return AddDeviceTypeCopy(fChosen, type) != nullptr;
}

bool TNewProjectWizardModel::RemoveDeviceType(const TGuid& uid) {
    return brevanti::RemoveDeviceType(fChosen, uid);
}

// Returns false when the user declines to abandon the project, cancels the file choice, or leaves
// the wizard unfinished. Otherwise it returns true, even when adding the types or writing the file
// failed.
bool RunQuickStart(TProjectDocument& document, IMainWindowDialogs& dialogs, IDeviceLibrary& library,
                   const std::function<bool(TSite& site, TDbDeviceTypes& chosen)>& runWizard) {
    // Like New and Open: a project with a file or unsaved changes is not dropped without asking.
    if ((document.SaveEnabled() || document.IsModified()) &&
        !dialogs.Confirm(kAbandonProjectTitle, kAbandonForNewMessage))
        return false;
    TFileDialogOptions options = TProjectDocument::SaveDialogOptions();
    options.Title = texts::kQuickStartSaveTitle;
    const auto fileName = dialogs.ChooseFileToSave(options);
    if (!fileName)
        return false;

    // The open project is moved aside whole rather than written out and read back: Cancel brings back exactly
    // what was there, and no round trip can fail.
    TBrevantiProject& project = document.Project();
    TBrevantiProject kept;
    kept.Swap(project);
    // Whatever Swap leaves in the document's project, the wizard then edits the site of a cleared
    // one.
    project.Clear();
    TDbDeviceTypes chosen;
    bool finished = false;
    try {
        finished = runWizard(project.Site(), chosen);
    } catch (...) {
        project.Swap(kept);
        throw;
    }
    if (!finished) {
        project.Swap(kept);
        return false;
    }
    project.Devices().ClearDevices();
    const TDbOperationResult added = ApplyDeviceTypesToPalette(library, chosen, project.DefaultDevices());
    // A failure to add the types is shown along with its message but does not stop the new project
    // from being written.
    if (!added.NoError)
        dialogs.ShowError(texts::kTypesNotAddedTitle, texts::kTypesNotAddedMessage + added.ErrorMessage);
    if (!document.WriteNewProject(*fileName))
        // Not on disk: closing or abandoning it must ask.
        document.SetModified(true);
    // If the write failed, the document stays marked modified, and the wizard's result is kept in
    // memory.
    return true;
}

} // namespace brevanti

#pragma once

#include "appcore/main_window_dialogs.h"
#include "model/guid.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanti {

class IDeviceLibrary;
class TDbDeviceType;
class TDbDeviceTypes;
class TProjectDocument;
class TSite;

// One row of a name grid: the name shown and the site item it stands for (an empty UID for a row not yet added).
struct TNameGridRow {
    std::string Name;
    TGuid Uid;
};

// One level of the site as a grid edits it (the site's buildings, or one building's floors).
struct TNameGridLevel {
    // The items in their order.
    std::function<std::vector<TNameGridRow>()> Items;
    // The new item's UID, or an empty one when the level refuses the name.
    std::function<TGuid(const std::string& name)> Add;
    std::function<bool(const TGuid& uid, const std::string& name)> Rename;
    std::function<void(const TGuid& uid)> Remove;
};

enum class TNameEditResult { nerUnchanged, nerAdded, nerRenamed, nerEmpty, nerDuplicate };

// The wizard's name grid: one row per item and an empty last row for a new one. Every edit goes straight into the
// site; names are compared as the site compares them, so a name the grid lets through is never refused by the site
// afterwards.
class TNameGrid {
public:
    // Binds the grid to a level and fills it.
    void Bind(TNameGridLevel level);
    // Rows from the level again, plus the empty row.
    void Fill();
    const std::vector<TNameGridRow>& Rows() const { return fRows; }
    int RowCount() const { return static_cast<int>(fRows.size()); }
    // The first row holds a name, no row but the last is empty, and no two rows hold the same name.
    bool Valid() const;
    int Occurrences(std::string_view name) const;
    // The end of an edit of a row's name. An empty name restores the row. A name that another row holds (or that the
    // level refuses) is a duplicate: with keepDuplicate the row shows it until it is mended, otherwise the row is
    // restored. A row of an item renames that item (by its UID); the last row adds an item and a new empty row.
    TNameEditResult Commit(int row, const std::string& name, bool keepDuplicate);
    // Removes the row's item and fills the grid again; false for a row without an item.
    bool Delete(int row);
    // Makes the level match the grid: a named row without an item adds one, a row of an item renames it. False when
    // the grid is not valid or the level refused a name.
    bool Apply();

private:
    std::string StoredName(const TGuid& uid) const;
    void Restore(int row);

    TNameGridLevel fLevel;
    std::vector<TNameGridRow> fRows;
};

// The new-project wizard's rules over the project's site and the list of chosen device types; the window only binds
// them to its controls.
class TNewProjectWizardModel {
public:
    TNewProjectWizardModel(TSite& site, TDbDeviceTypes& chosen);

    // Clears the site, gives it an identity of its own, adds "Main Building" and empties the chosen types.
    void Start();
    TSite& Site() { return fSite; }
    TDbDeviceTypes& Chosen() { return fChosen; }

    // Page 1: the site name and the buildings.
    void EnterBuildingsPage();
    TNameGrid& BuildingGrid() { return fBuildings; }
    bool BuildingsNextEnabled(const std::string& siteName) const;
    // Stores the site name; true when the grid is valid and the site now matches it.
    bool LeaveBuildingsPage(const std::string& siteName);

    // Page 2: the floors of each building.
    void EnterFloorsPage();
    // The site's buildings (name and UID) in order.
    std::vector<TNameGridRow> Buildings() const;
    void SelectBuilding(const TGuid& buildingUid);
    const TGuid& SelectedBuilding() const { return fSelectedBuilding; }
    TNameGrid& FloorGrid() { return fFloors; }
    // The grid is valid and every building has a floor.
    bool FloorsPageValid() const;
    // Every floor without spaces gets "Room 1" > "Zone 1" > "a".
    void LeaveFloorsPage();

    // Page 3: the chosen device types (copies).
    bool AddDeviceType(const TDbDeviceType& type);
    bool RemoveDeviceType(const TGuid& uid);

private:
    TSite& fSite;
    TDbDeviceTypes& fChosen;
    TNameGrid fBuildings;
    TNameGrid fFloors;
    TGuid fSelectedBuilding;
};

// The quick start: asks before abandoning a project that has a file or unsaved changes, asks for the new file, moves
// the open project aside and runs the wizard on a cleared one. A cancelled wizard brings the old project back as it
// was; a finished one gets its default devices (a type the library cannot supply is reported) and is written to the
// file (a failed write leaves it open as unsaved). True when the new project replaced the old one.
bool RunQuickStart(TProjectDocument& document, IMainWindowDialogs& dialogs, IDeviceLibrary& library,
                   const std::function<bool(TSite& site, TDbDeviceTypes& chosen)>& runWizard);

} // namespace brevanti

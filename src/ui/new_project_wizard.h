#pragma once

#include "appcore/project_wizard.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace brevanti {

class IDeviceLibrary;
class IMainWindowDialogs;
class TDeviceTypeLists;

// The new-project wizard: the site name and its buildings, the floors of each building, then the device types the
// project will use. It edits the site it is given in place and fills the list of chosen types; "Finished" accepts,
// "Cancel" or closing the window rejects (the caller keeps the way back).
class TfrmNewProjectWizard : public QDialog {
    Q_OBJECT
public:
    TfrmNewProjectWizard(QWidget* parent, IMainWindowDialogs& dialogs, IDeviceLibrary& library, TSite& site,
                         TDbDeviceTypes& chosen);

    enum TPageIndex { piBuildings, piFloors, piDeviceTypes };

    // Starts over: the site cleared with one building "Main Building", nothing chosen, page 1.
    void Start();
    TPageIndex PageIndex() const;

    // What the grids' signals end in (the tests call them as the editors would).
    void CommitBuildingName(int row, const QString& name);
    void DeleteBuildingRow(int row);
    void SelectBuilding(int index);
    void CommitFloorName(int row, const QString& name);
    void DeleteFloorRow(int row);
    // "Next" and "Back" of the page in front.
    void GoNext();
    void GoBack();

    TNewProjectWizardModel& Model() { return fModel; }
    QLabel* TitleLabel() const { return fTitle; }
    QLineEdit* SiteNameEdit() const { return fSiteName; }
    QTableWidget* BuildingGrid() const { return fBuildingGrid; }
    QListWidget* BuildingList() const { return fBuildingList; }
    QTableWidget* FloorGrid() const { return fFloorGrid; }
    TDeviceTypeLists* TypeLists() const { return fTypeLists; }
    QPushButton* CancelButton() const { return fCancel; }
    QPushButton* BuildingsNextButton() const { return fBuildingsNext; }
    QPushButton* FloorsBackButton() const { return fFloorsBack; }
    QPushButton* FloorsNextButton() const { return fFloorsNext; }
    QPushButton* TypesBackButton() const { return fTypesBack; }
    QPushButton* FinishedButton() const { return fFinished; }

private:
    void ShowPage(TPageIndex page);
    void EnterBuildingsPage();
    void EnterFloorsPage();
    void FillGrid(QTableWidget* grid, const TNameGrid& rows);
    void FillBuildingGrid();
    void FillFloorGrid();
    void EditCellLater(QTableWidget* grid, int row);
    void SetStates();

    IMainWindowDialogs& fDialogs;
    TNewProjectWizardModel fModel;
    bool fFilling = false;
    QLabel* fTitle = nullptr;
    QStackedWidget* fPages = nullptr;
    QLineEdit* fSiteName = nullptr;
    QTableWidget* fBuildingGrid = nullptr;
    QListWidget* fBuildingList = nullptr;
    QTableWidget* fFloorGrid = nullptr;
    TDeviceTypeLists* fTypeLists = nullptr;
    QPushButton* fCancel = nullptr;
    QPushButton* fBuildingsNext = nullptr;
    QPushButton* fFloorsBack = nullptr;
    QPushButton* fFloorsNext = nullptr;
    QPushButton* fTypesBack = nullptr;
    QPushButton* fFinished = nullptr;
};

} // namespace brevanti

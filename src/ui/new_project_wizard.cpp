/*
 * Runs a three-page modal dialog over a stacked widget (site name and buildings, floors per
 * building, device types) and sends each edit and button through the wizard model in fModel, which
 * holds the rules. The Next, Back, site name, grid and list actions run inside RunCommand, reach
 * the model, and then the affected grid is refilled from the model and SetStates enables the
 * buttons from the model's checks. Grid edits are committed one turn of the event loop later. The
 * fFilling flag mutes change signals while the code itself refills grids or the building list.
 * Start resets the model and shows page one.
 */
#include "ui/new_project_wizard.h"

#include "appcore/main_window_dialogs.h"
#include "appcore/wizard_texts.h"
#include "model/site.h"
#include "ui/device_type_lists.h"
#include "ui/guarded.h"
#include "ui/project_tree_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace brevanti {

namespace {

using namespace texts;

// Column 1 of each name grid holds the delete icon, and a click there deletes the row; column 0
// holds the editable name.
constexpr int kDeleteColumn = 1;
constexpr int kDeleteColumnWidth = 32;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Returns a label with no parent; the layout it is added to gives it one.
QLabel* Heading(const char* text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QTableWidget* NameGrid(const char* name) {
    // Starts with no rows; FillGrid sets the row count from the model on each refill.
    auto* grid = new QTableWidget(0, 2);
    grid->setAccessibleName(name);
    grid->setHorizontalHeaderLabels({"Name", ""});
    grid->verticalHeader()->hide();
    // The name fills the width; the delete column keeps its own.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(kDeleteColumn, QHeaderView::Fixed);
    grid->setColumnWidth(kDeleteColumn, kDeleteColumnWidth);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing into the selected cell start an edit, so a name can be entered
    // without double clicking.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    return grid;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        button->setMinimumWidth(90);
        // Enter in a field must never cancel the wizard; only each page's way forward is the default.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    return row;
}

} // namespace

TfrmNewProjectWizard::TfrmNewProjectWizard(QWidget* parent, IMainWindowDialogs& dialogs, IDeviceLibrary& library,
                                           TSite& site, TDbDeviceTypes& chosen)
    : QDialog(parent), fDialogs(dialogs), fModel(site, chosen) {
    // The pages below are added in TPageIndex order, because PageIndex and ShowPage use the enum
    // value both as the stacked widget index and as the index into the titles array.
    setWindowTitle(kProductCaption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    fTitle = new QLabel;
    QFont titleFont = fTitle->font();
    titleFont.setBold(true);
    // The page title is 1.3 times the normal point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    fTitle->setFont(titleFont);
    fTitle->setAccessibleName("Page title");
    layout->addWidget(fTitle);
    fPages = new QStackedWidget;
    layout->addWidget(fPages, 1);

    // Page 1: the site name and the buildings.
    {
        auto* page = new QWidget;
        auto* box = new QVBoxLayout(page);
        auto* nameRow = new QHBoxLayout;
        auto* nameLabel = new QLabel(kSiteNameLabel);
        fSiteName = new QLineEdit;
        fSiteName->setMaxLength(kSiteNameMaxLength);
        fSiteName->setAccessibleName(kSiteNameLabel);
        nameLabel->setBuddy(fSiteName);
        nameRow->addWidget(nameLabel);
        nameRow->addWidget(fSiteName, 1);
        box->addLayout(nameRow);
        box->addWidget(Heading(kBuildingsGridLabel));
        fBuildingGrid = NameGrid(kBuildingsGridLabel);
        box->addWidget(fBuildingGrid, 1);
        fCancel = new QPushButton(kCancelButton);
        fBuildingsNext = new QPushButton(kNextButton);
        box->addLayout(ButtonRow({fCancel, fBuildingsNext}));
        fPages->addWidget(page);
    }
    // Page 2: the floors of each building.
    {
        auto* page = new QWidget;
        auto* box = new QVBoxLayout(page);
        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->addWidget(Heading(kSelectBuildingLabel));
        fBuildingList = new QListWidget;
        fBuildingList->setAccessibleName(kSelectBuildingLabel);
        left->addWidget(fBuildingList, 1);
        auto* right = new QVBoxLayout;
        right->addWidget(Heading(kFloorsGridLabel));
        fFloorGrid = NameGrid(kFloorsGridLabel);
        right->addWidget(fFloorGrid, 1);
        // Stretch factors 2 and 3 give the building list two fifths of the row width and the floor
        // grid three fifths.
        columns->addLayout(left, 2);
        columns->addLayout(right, 3);
        box->addLayout(columns, 1);
        fFloorsBack = new QPushButton(kBackButton);
        fFloorsNext = new QPushButton(kNextButton);
        box->addLayout(ButtonRow({fFloorsBack, fFloorsNext}));
        fPages->addWidget(page);
    }
    // Page 3: the device types.
    {
        auto* page = new QWidget;
        auto* box = new QVBoxLayout(page);
        // The type lists get the same chosen list that was passed to the model.
        fTypeLists = new TDeviceTypeLists(library, chosen, kWizardLibraryHint);
        box->addWidget(fTypeLists, 1);
        fTypesBack = new QPushButton(kBackButton);
        fFinished = new QPushButton(kFinishedButton);
        box->addLayout(ButtonRow({fTypesBack, fFinished}));
        fPages->addWidget(page);
    }

    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both Next buttons share GoNext, which acts on whichever page is in front; both Back buttons
    // share GoBack in the same way.
    for (QPushButton* next : {fBuildingsNext, fFloorsNext})
        connect(next, &QPushButton::clicked, this, [this] { RunCommand([&] { GoNext(); }); });
    for (QPushButton* back : {fFloorsBack, fTypesBack})
        connect(back, &QPushButton::clicked, this, [this] { RunCommand([&] { GoBack(); }); });
    connect(fFinished, &QPushButton::clicked, this, &QDialog::accept);
    // Each keystroke in the site name re-checks whether page 1's Next may be enabled.
    connect(fSiteName, &QLineEdit::textChanged, this, [this] { RunCommand([&] { SetStates(); }); });

    // An edit ends inside the item view's own commit; the rules (and their dialogs) run once it has returned.
    auto onChanged = [this](QTableWidget* grid, void (TfrmNewProjectWizard::*commit)(int, const QString&)) {
        connect(grid, &QTableWidget::itemChanged, this, [this, commit](QTableWidgetItem* item) {
            // Ignores changes made while the code fills a grid, and any change in the delete
            // column.
            if (fFilling || item->column() != 0)
                return;
            // The row and text are copied now because the deferred call may run after a refill has
            // deleted this item.
            const int row = item->row();
            const QString text = item->text();
            QTimer::singleShot(0, this, [this, commit, row, text] { RunCommand([&] { (this->*commit)(row, text); }); });
        });
    };
    onChanged(fBuildingGrid, &TfrmNewProjectWizard::CommitBuildingName);
    onChanged(fFloorGrid, &TfrmNewProjectWizard::CommitFloorName);
    connect(fBuildingGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Only the delete column acts on a single click; the name column is left to the edit
        // triggers.
        if (column == kDeleteColumn)
            RunCommand([&] { DeleteBuildingRow(row); });
    });
    connect(fFloorGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == kDeleteColumn)
            RunCommand([&] { DeleteFloorRow(row); });
    });
    connect(fBuildingList, &QListWidget::currentRowChanged, this, [this](int index) {
        // currentRowChanged also fires while EnterFloorsPage clears and refills the list, and
        // fFilling keeps those rows from being selected in the model.
        if (!fFilling)
            RunCommand([&] { SelectBuilding(index); });
    });
    resize(760, 600);
}

TfrmNewProjectWizard::TPageIndex TfrmNewProjectWizard::PageIndex() const {
    // This cast is valid only because the pages were added in enum order.
    return static_cast<TPageIndex>(fPages->currentIndex());
}

void TfrmNewProjectWizard::Start() {
    // The model is reset first so that EnterBuildingsPage reads the cleared site.
    fModel.Start();
    EnterBuildingsPage();
}

void TfrmNewProjectWizard::ShowPage(TPageIndex page) {
    static const char* titles[] = {kBuildingsPageTitle, kFloorsPageTitle, kDeviceTypesPageTitle};
    fPages->setCurrentIndex(page);
    fTitle->setText(titles[page]);
    // Only the current page's Next is the default button, so Enter advances on pages 1 and 2; page
    // 3 has no default.
    fBuildingsNext->setDefault(page == piBuildings);
    fFloorsNext->setDefault(page == piFloors);
    SetStates();
}

void TfrmNewProjectWizard::EnterBuildingsPage() {
    fModel.EnterBuildingsPage();
    {
        // Blocks textChanged so that loading the stored name is not handled as a user edit.
        const QSignalBlocker block(fSiteName);
        fSiteName->setText(Q(fModel.Site().GetSiteName()));
    }
    FillBuildingGrid();
    ShowPage(piBuildings);
    fSiteName->setFocus();
}

void TfrmNewProjectWizard::EnterFloorsPage() {
    fModel.EnterFloorsPage();
    // The list's own clear and setCurrentRow calls emit currentRowChanged, which the handler skips
    // while this flag is set.
    fFilling = true;
    fBuildingList->clear();
    // Reselects the model's selected building, or the first row when none matches; for example,
    // three buildings with the second selected gives row 1.
    int selected = 0;
    const auto buildings = fModel.Buildings();
    for (size_t i = 0; i < buildings.size(); ++i) {
        auto* item = new QListWidgetItem(Q(buildings[i].Name));
        item->setData(kTagRole, Q(buildings[i].Uid.ToString()));
        fBuildingList->addItem(item);
        if (buildings[i].Uid == fModel.SelectedBuilding())
            selected = static_cast<int>(i);
    }
    // Row -1 leaves no current row when there are no buildings.
    fBuildingList->setCurrentRow(buildings.empty() ? -1 : selected);
    fFilling = false;
    // Filled after the list so the floors shown belong to the building the model has selected.
    FillFloorGrid();
    ShowPage(piFloors);
    fFloorGrid->setFocus();
}

void TfrmNewProjectWizard::FillGrid(QTableWidget* grid, const TNameGrid& rows) {
    fFilling = true;
    // Setting the count to 0 first deletes every old item, so no stale item survives into the new
    // rows.
    grid->setRowCount(0);
    grid->setRowCount(rows.RowCount());
    const QIcon remove = style()->standardIcon(QStyle::SP_TrashIcon);
    for (int r = 0; r < rows.RowCount(); ++r) {
        const TNameGridRow& row = rows.Rows()[static_cast<size_t>(r)];
        auto* name = new QTableWidgetItem(Q(row.Name));
        // A row with an empty uid gets an empty tag and no delete icon, but a click on its delete
        // cell is still passed to the model's Delete.
        name->setData(kTagRole, row.Uid.IsEmpty() ? QString() : Q(row.Uid.ToString()));
        grid->setItem(r, 0, name);
        auto* del = new QTableWidgetItem;
        // Enabled only, not selectable or editable, so a click on the delete cell reaches
        // cellClicked without starting an edit.
        del->setFlags(Qt::ItemIsEnabled);
        if (!row.Uid.IsEmpty()) {
            del->setIcon(remove);
            del->setToolTip("Delete");
        }
        grid->setItem(r, kDeleteColumn, del);
    }
    fFilling = false;
}

void TfrmNewProjectWizard::FillBuildingGrid() {
    FillGrid(fBuildingGrid, fModel.BuildingGrid());
}

void TfrmNewProjectWizard::FillFloorGrid() {
    FillGrid(fFloorGrid, fModel.FloorGrid());
    // Ready for the next floor's name.
    fFloorGrid->setCurrentCell(fFloorGrid->rowCount() - 1, 0);
}

void TfrmNewProjectWizard::EditCellLater(QTableWidget* grid, int row) {
    // With the grid as context, the call is dropped if the grid is destroyed first. The row is
    // checked again because the grid may have fewer rows by the time the call runs.
    QTimer::singleShot(0, grid, [grid, row] {
        if (row >= grid->rowCount())
            return;
        grid->setCurrentCell(row, 0);
        grid->editItem(grid->item(row, 0));
    });
}

void TfrmNewProjectWizard::CommitBuildingName(int row, const QString& name) {
    const TNameEditResult result = fModel.BuildingGrid().Commit(row, name.toStdString(), true);
    // The grid is refilled whatever the result, so it shows the model's names rather than rejected
    // text.
    FillBuildingGrid();
    SetStates();
    // For buildings only a duplicate raises a message. The cell is then reopened so the name can
    // be corrected.
    if (result == TNameEditResult::nerDuplicate) {
        fDialogs.ShowError(kDuplicateEntryTitle, kDuplicateBuildingPrefix + name.toStdString() + kDuplicateNameSuffix);
        EditCellLater(fBuildingGrid, row);
    }
}

void TfrmNewProjectWizard::DeleteBuildingRow(int row) {
    // Delete returning false means the model kept the row, and nothing is redrawn.
    if (fModel.BuildingGrid().Delete(row)) {
        FillBuildingGrid();
        SetStates();
    }
}

void TfrmNewProjectWizard::SelectBuilding(int index) {
    const auto buildings = fModel.Buildings();
    // An out-of-range index is ignored, including the -1 the list emits when it is cleared.
    if (index < 0 || index >= static_cast<int>(buildings.size()))
        return;
    fModel.SelectBuilding(buildings[static_cast<size_t>(index)].Uid);
    // When the method is called directly rather than from the list, the list row is moved to
    // match; fFilling stops that move from calling back into this method.
    if (fBuildingList->currentRow() != index) {
        fFilling = true;
        fBuildingList->setCurrentRow(index);
        fFilling = false;
    }
    FillFloorGrid();
    SetStates();
}

void TfrmNewProjectWizard::CommitFloorName(int row, const QString& name) {
    const TNameEditResult result = fModel.FloorGrid().Commit(row, name.toStdString(), false);
    FillFloorGrid();
    SetStates();
    // Floors report both empty and duplicate names, but unlike buildings the cell is not reopened.
    if (result == TNameEditResult::nerEmpty)
        fDialogs.ShowError(kEmptyEntryTitle, kEmptyFloorMessage);
    else if (result == TNameEditResult::nerDuplicate)
        fDialogs.ShowError(kDuplicateEntryTitle, kDuplicateFloorPrefix + name.toStdString() + kDuplicateNameSuffix);
}

void TfrmNewProjectWizard::DeleteFloorRow(int row) {
    if (fModel.FloorGrid().Delete(row)) {
        FillFloorGrid();
        SetStates();
    }
}

void TfrmNewProjectWizard::GoNext() {
    switch (PageIndex()) {
    case piBuildings:
        // Repeats the button's enabled check because GoNext can also be called directly.
        if (!fModel.BuildingsNextEnabled(fSiteName->text().toStdString()))
            return;
        // When the model refuses to leave the page, the grid shows what the model now holds. Next
        // stays off until SetStates runs again, for example on the next keystroke in the site name
        // or the next grid edit.
        if (!fModel.LeaveBuildingsPage(fSiteName->text().toStdString())) {
            FillBuildingGrid();
            fDialogs.ShowError(kInvalidBuildingsTitle, kInvalidBuildingsMessage);
            fBuildingsNext->setEnabled(false);
            fBuildingGrid->setFocus();
            return;
        }
        EnterFloorsPage();
        break;
    case piFloors:
        if (!fModel.FloorsPageValid())
            return;
        fModel.LeaveFloorsPage();
        // The type lists are refilled each time page 3 is entered.
        fTypeLists->Fill();
        ShowPage(piDeviceTypes);
        fTypeLists->LibrarySearch()->setFocus();
        break;
    case piDeviceTypes:
        accept();
        break;
    }
}

void TfrmNewProjectWizard::GoBack() {
    switch (PageIndex()) {
    case piBuildings:
        break;
    case piFloors:
        // Going back from floors needs the same check that enables fFloorsBack.
        if (fModel.FloorsPageValid())
            EnterBuildingsPage();
        break;
    case piDeviceTypes:
        // Going back from the device types page needs no check and reloads the floors page from
        // the model.
        EnterFloorsPage();
        break;
    }
}

void TfrmNewProjectWizard::SetStates() {
    // Updates the buttons of every page at once, whichever page is showing.
    fBuildingsNext->setEnabled(fModel.BuildingsNextEnabled(fSiteName->text().toStdString()));
    const bool floors = fModel.FloorsPageValid();
    fFloorsBack->setEnabled(floors);
    fFloorsNext->setEnabled(floors);
}

} // namespace brevanti

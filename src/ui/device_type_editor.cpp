/*
 * Lets the engineer change which device types the project's palette of default devices uses.
 * fTypes starts as the types of the palette's devices and is edited by TDeviceTypeLists, which
 * holds a reference to it. Only Apply, run by OK before accept, brings the palette into line with
 * fTypes, so Cancel leaves the project as it was.
 */
#include "ui/device_type_editor.h"

#include "appcore/device_type_palette.h"
#include "appcore/main_window_dialogs.h"
#include "appcore/wizard_texts.h"
#include "model/brevanti_project.h"
#include "ui/device_type_lists.h"
#include "ui/guarded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevanti {

namespace {

// Keeps the palette's order, so in Apply a reordering alone also counts as a change.
std::vector<TGuid> DeviceUids(const TDbDevices& devices) {
    std::vector<TGuid> uids;
    for (const auto& device : devices)
        uids.push_back(device->GetDeviceUID());
    return uids;
}

} // namespace

TfrmEditProjectDeviceTypes::TfrmEditProjectDeviceTypes(QWidget* parent, IMainWindowDialogs& dialogs,
                                                       IDeviceLibrary& library, TBrevantiProject& project)
    : QDialog(parent), fDialogs(dialogs), fLibrary(library), fProject(project) {
    setWindowTitle(texts::kProductCaption);
    setModal(true);
    // Filled before the lists are built, because they work on this same set.
    DeviceTypesOfDevices(fProject.DefaultDevices(), fTypes);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts::kManageTypesTitle);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);
    fTypeLists = new TDeviceTypeLists(fLibrary, fTypes, texts::kEditorLibraryHint);
    layout->addWidget(fTypeLists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    fCancel = new QPushButton(texts::kCancelButton);
    fOk = new QPushButton(texts::kOkButton);
    for (QPushButton* button : {fCancel, fOk}) {
        button->setMinimumWidth(90);
        // Enter in a search box neither applies nor cancels.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fOk, &QPushButton::clicked, this, [this] {
        // An error from Apply is shown, and the dialog is still accepted afterwards.
        RunCommand([&] {
            Apply();
            accept();
        });
    });
    fTypeLists->Fill();
    resize(760, 600);
}

bool TfrmEditProjectDeviceTypes::Apply() {
    TDbDevices& palette = fProject.DefaultDevices();
    const std::vector<TGuid> before = DeviceUids(palette);
    const TDbOperationResult result = ApplyDeviceTypesToPalette(fLibrary, fTypes, palette);
    if (!result.NoError)
        fDialogs.ShowError(texts::kTypesNotAddedTitle, texts::kTypesNotAddedMessage + result.ErrorMessage);
    // Once true, it stays true for later Apply calls. For example, a first Apply that adds a
    // device and a second that changes nothing both report a change.
    fChanged = DeviceUids(palette) != before || fChanged;
    return fChanged;
}

} // namespace brevanti

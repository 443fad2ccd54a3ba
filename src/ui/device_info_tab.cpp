/*
 * Shows one project device and edits its label and radio ID. Only the device's UID text is kept,
 * and Device() looks it up again for every action, so a removed device leaves an empty, disabled
 * tab. Refill copies the model into the widgets, and SetMethodStates enables the four radio-ID
 * methods, whose button ids equal both their TMethod values and their page indexes. Manual entry
 * goes through fCommands, teach-in and switch presses through a detection dialog run by Begin, and
 * discovered controllers through SelectFromDiscovered. Each ends with Refill and, if the project
 * changed, OnChanged.
 */
#include "ui/device_info_tab.h"

#include "appcore/device_commands.h"
#include "appcore/main_window_dialogs.h"
#include "appcore/project_commands.h"
#include "appcore/project_tree.h"
#include "appcore/ui_texts.h"
#include "model/brevanti_project.h"
#include "model/device_library.h"
#include "model/project_document.h"
#include "ui/detect_dialogs.h"
#include "ui/guarded.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace brevanti {

namespace {

using namespace texts;

// Side of the square a device picture is scaled into. The frame is 4 px larger (132 x 132), and
// the description is capped at 128 - 56 = 72 px.
constexpr int kImageSize = 128;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TDeviceInfoTab::TDeviceInfoTab(TProjectDocument& document, TProjectCommands& commands, IMainWindowDialogs& dialogs,
                               std::function<IDeviceLibrary*()> library)
    : fDocument(document), fCommands(commands), fDialogs(dialogs), fLibrary(std::move(library)) {
    setAccessibleName(kDeviceInfoTab);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    fImage = new QLabel;
    fImage->setFixedSize(kImageSize + 4, kImageSize + 4);
    fImage->setAlignment(Qt::AlignCenter);
    fImage->setFrameShape(QFrame::StyledPanel);
    fImage->setForegroundRole(QPalette::PlaceholderText);
    fImage->setAccessibleName("Device image");
    top->addWidget(fImage, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    fType = new QLabel;
    fFirmware = new QLabel;
    fVersion = new QLabel;
    for (QLabel* label : {fType, fFirmware, fVersion}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(label);
    }
    QFont bold = fType->font();
    bold.setBold(true);
    fType->setFont(bold);
    fDescription = new QPlainTextEdit;
    fDescription->setReadOnly(true);
    fDescription->setAccessibleName(kDescriptionLabel);
    fDescription->setMaximumHeight(kImageSize - 56);
    facts->addWidget(fDescription, 1);
    top->addLayout(facts, 1);
    layout->addLayout(top);

    auto* form = new QFormLayout;
    fLabel = new QLineEdit;
    fLabel->setMaxLength(kDeviceLabelMaxLength);
    fLabel->setAccessibleName(kDeviceLabelCaption);
    form->addRow(kDeviceLabelCaption, fLabel);
    layout->addLayout(form);
    fRadioIdLabel = new QLabel;
    fRadioIdLabel->setAccessibleName(kRadioIdLabel);
    fRadioIdLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fRadioIdLabel);

    auto* group = new QGroupBox(kSetRadioIdMethod);
    auto* groupLayout = new QHBoxLayout(group);
    auto* choices = new QVBoxLayout;
    fMethodGroup = new QButtonGroup(this);
    // The order matches TMethod, so button id 0 is rimManualEntry and id 3 is
    // rimDiscoveredControllers. The manual page is added to fPages first and the others in the
    // same order, so the id also serves as the page index.
    const char* names[] = {kManualEntry, kTeachButton, kSwitchPress, kDiscoveredControllersTab};
    for (int m = 0; m < 4; ++m) {
        fMethods[m] = new QRadioButton(names[m]);
        fMethodGroup->addButton(fMethods[m], m);
        choices->addWidget(fMethods[m]);
    }
    choices->addStretch(1);
    groupLayout->addLayout(choices);
    fPages = new QStackedWidget;
    groupLayout->addWidget(fPages, 1);

    {
        // Hexadecimal only: a keystroke that would make anything else is refused whole, with a beep.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QLabel(kEnterRadioIdLabel));
        auto* row = new QHBoxLayout;
        fRadioIdEdit = new QLineEdit;
        fRadioIdEdit->setMaxLength(8);
        fRadioIdEdit->setAccessibleName(kEnterRadioIdLabel);
        fRadioIdEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,8}"), fRadioIdEdit));
        fRadioIdEdit->setMaximumWidth(fRadioIdEdit->fontMetrics().horizontalAdvance("0000000000") + 16);
        fRadioIdApply = new QPushButton(kApplyButton);
        // Stays off until a device is shown and exactly eight digits are typed; the textChanged
        // handler below and Refill both keep that rule.
        fRadioIdApply->setEnabled(false);
        row->addWidget(fRadioIdEdit);
        row->addWidget(fRadioIdApply);
        row->addStretch(1);
        pageLayout->addLayout(row);
        pageLayout->addStretch(1);
        fPages->addWidget(page);
        connect(fRadioIdEdit, &QLineEdit::inputRejected, this, [this] { RunCommand([&] { fDialogs.Beep(); }); });
        connect(fRadioIdEdit, &QLineEdit::textChanged, this,
                [this] { fRadioIdApply->setEnabled(Device() != nullptr && fRadioIdEdit->text().size() == 8); });
        // The validator accepts anything from 0 to 8 hex digits, so Enter can arrive with fewer
        // than eight; ApplyManualRadioId beeps then.
        connect(fRadioIdEdit, &QLineEdit::returnPressed, this, [this] { RunCommand([&] { ApplyManualRadioId(); }); });
        connect(fRadioIdApply, &QPushButton::clicked, this, [this] { RunCommand([&] { ApplyManualRadioId(); }); });
    }
    const char* hints[] = {nullptr, kTeachButtonHint, kSwitchPressHint, kDiscoveredHint};
    // fBegin[rimManualEntry] stays null, which SetMethodStates checks for.
    for (int m = rimTeachButton; m <= rimDiscoveredControllers; ++m) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        auto* hint = new QLabel(hints[m]);
        hint->setWordWrap(true);
        pageLayout->addWidget(hint);
        auto* row = new QHBoxLayout;
        fBegin[m] = new QPushButton(kBeginButton);
        fBegin[m]->setAccessibleName(QString(names[m]) + " " + kBeginButton);
        row->addWidget(fBegin[m]);
        row->addStretch(1);
        pageLayout->addLayout(row);
        pageLayout->addStretch(1);
        fPages->addWidget(page);
        const auto method = static_cast<TMethod>(m);
        connect(fBegin[m], &QPushButton::clicked, this, [this, method] { RunCommand([&] { Begin(method); }); });
    }
    // idToggled also fires for the button being unchecked; only the newly checked one selects its
    // page.
    connect(fMethodGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            fPages->setCurrentIndex(id);
    });
    fMethods[rimManualEntry]->setChecked(true);
    layout->addWidget(group);
    layout->addStretch(1);

    // Only what the engineer types is stored: filling the field from the model is no edit.
    connect(fLabel, &QLineEdit::textEdited, this,
            [this](const QString& text) { RunCommand([&] { OnLabelEdited(text); }); });

    ShowDevice({});
}

// Parses the stored UID text on each call; an empty, unparsable or no longer existing UID gives
// null.
TDbDevice* TDeviceInfoTab::Device() const {
    const auto uid = UidOfTag(fDeviceUid);
    return uid ? fDocument.Project().Devices().DeviceByUID(*uid) : nullptr;
}

// checkedId is -1 when no button is checked, and that is read as manual entry, index 0.
TDeviceInfoTab::TMethod TDeviceInfoTab::SelectedMethod() const {
    return static_cast<TMethod>(std::max(0, fMethodGroup->checkedId()));
}

void TDeviceInfoTab::ShowDevice(const std::string& deviceUid) {
    fDeviceUid = deviceUid;
    Refill();
}

// With no device, fDeviceUid is cleared as well, so DeviceUid() no longer reports a device that is
// gone.
void TDeviceInfoTab::Refill() {
    const TDbDevice* device = Device();
    fFilling = true;
    if (device == nullptr) {
        fDeviceUid.clear();
        fImage->clear();
        fType->setText(kDeviceInfoTypePrefix);
        fFirmware->setText(kDeviceInfoFirmwarePrefix);
        fVersion->setText(kDeviceInfoVersionPrefix);
        fDescription->clear();
        fLabel->clear();
        fRadioIdLabel->setText(QString(kRadioIdPrefix) + kRadioIdUnknown);
        fRadioIdEdit->clear();
    } else {
        const TDbDeviceType& type = device->DeviceType();
        fType->setText(kDeviceInfoTypePrefix + Q(type.GetDeviceTypeName()));
        fFirmware->setText(kDeviceInfoFirmwarePrefix + Q(type.GetFirmwareName()));
        fVersion->setText(kDeviceInfoVersionPrefix + Q(type.GetVersion()));
        fDescription->setPlainText(Q(type.GetDescription()));
        const QPixmap picture = ImageFor(*device);
        if (picture.isNull())
            fImage->setText(kNoPicture);
        else
            fImage->setPixmap(picture);
        // Skipping an equal text keeps the cursor, selection and undo history of a field being
        // typed in; QLineEdit::setText would reset them.
        if (fLabel->text() != Q(device->GetLabeling()))
            fLabel->setText(Q(device->GetLabeling()));
        // kNoRadioId shows as the unknown text and leaves the entry field empty.
        const bool known = device->GetBaseRadioId() != kNoRadioId;
        const QString id = known ? Q(RadioIdToString(device->GetBaseRadioId())) : QString();
        fRadioIdLabel->setText(QString(kRadioIdPrefix) + (known ? id : QString(kRadioIdUnknown)));
        fRadioIdEdit->setText(id);
    }
    fFilling = false;
    for (QWidget* widget : std::initializer_list<QWidget*>{fLabel, fRadioIdEdit})
        widget->setEnabled(device != nullptr);
    // Recomputed here because textChanged does not fire when the text stays the same, yet the
    // device may have appeared or gone.
    fRadioIdApply->setEnabled(device != nullptr && fRadioIdEdit->text().size() == 8);
    SetMethodStates(device);
}

void TDeviceInfoTab::SetMethodStates(const TDbDevice* device) {
    // Without a device all four stay disabled; with one, each comes from RadioIdMethodStatesFor.
    bool enabled[4] = {device != nullptr, false, false, false};
    if (device != nullptr) {
        const TRadioIdMethodStates states = RadioIdMethodStatesFor(*device);
        enabled[rimManualEntry] = states.ManualEntry;
        enabled[rimTeachButton] = states.TeachButton;
        enabled[rimSwitchPress] = states.SwitchPress;
        enabled[rimDiscoveredControllers] = states.DiscoveredControllers;
    }
    for (int m = 0; m < 4; ++m) {
        fMethods[m]->setEnabled(enabled[m]);
        if (fBegin[m] != nullptr)
            fBegin[m]->setEnabled(enabled[m]);
    }
    // The discovered list plugs in from outside; without it there is nothing to begin.
    fBegin[rimDiscoveredControllers]->setEnabled(enabled[rimDiscoveredControllers] &&
                                                 static_cast<bool>(SelectFromDiscovered));
    // A selection that has just become disabled falls back to manual entry, which may itself be
    // disabled when no device is shown.
    if (!fMethods[SelectedMethod()]->isEnabled())
        fMethods[rimManualEntry]->setChecked(true);
}

// Writes the label straight to the device, unlike the radio ID, which goes through fCommands. It
// then marks the document modified and passes on the new tree-node text.
void TDeviceInfoTab::OnLabelEdited(const QString& text) {
    TDbDevice* device = Device();
    // fFilling drops edit signals raised while Refill writes the fields.
    if (device == nullptr || fFilling)
        return;
    device->SetLabeling(text.toStdString());
    fDocument.SetModified();
    if (OnLabelChanged)
        OnLabelChanged(fDeviceUid, DeviceNodeText(*device));
    if (OnChanged)
        OnChanged();
}

// Only hex digits reach here, but the length is checked again because Enter delivers shorter text.
// For example, 0000ABCD parses to 0xABCD, while seven digits or no device only beep.
void TDeviceInfoTab::ApplyManualRadioId() {
    const QString text = fRadioIdEdit->text();
    bool valid = false;
    const uint32_t value = text.toUInt(&valid, 16);
    if (Device() == nullptr || text.size() != 8 || !valid) {
        fDialogs.Beep();
        return;
    }
    // The command decides whether the model changes. Refill then shows what the device holds, so a
    // refused ID puts the stored one back into the field.
    const TCommandOutcome outcome = fCommands.SetDeviceRadioId(fDeviceUid, Uint32ToRadioId(value));
    Refill();
    if (outcome.ModelChanged && OnChanged)
        OnChanged();
}

// Begin is public, so the device and the method's enable state are checked here as well as through
// the button's own state.
void TDeviceInfoTab::Begin(TMethod method) {
    TDbDevice* device = Device();
    if (device == nullptr || !fMethods[method]->isEnabled())
        return;
    bool changed = false;
    if (method == rimDiscoveredControllers) {
        changed = SelectFromDiscovered && SelectFromDiscovered(fDeviceUid);
    } else if (method == rimTeachButton || method == rimSwitchPress) {
        // The dialog lives only for this call and is parented to the top-level window. Its setters
        // run in the order it asks for: project, gateway, target.
        std::unique_ptr<TDetectDialog> dialog;
        if (method == rimTeachButton)
            dialog = std::make_unique<TfrmBrevantiTeachDetectDialog>(window());
        else
            dialog = std::make_unique<TfrmBrevantiRockerDetectDialog>(window());
        dialog->SetBrevantiProject(&fDocument.Project());
        dialog->SetEnOceanInterface(GatewayInterface ? GatewayInterface() : nullptr);
        dialog->SetTargetDevice(device);
        dialog->SetDialogs(&fDialogs);
        if (GatewayConnected)
            dialog->SetGatewayConnected(GatewayConnected());
        // Kept while the dialog runs so GatewayConnectionChanged can reach it, and cleared before
        // the dialog is destroyed at the end of this block.
        fOpenDetectDialog = dialog.get();
        const int result = ExecDialog ? ExecDialog(*dialog) : dialog->exec();
        fOpenDetectDialog = nullptr;
        // An accepted dialog has already stored the radio ID as the device's, so only the
        // document's modified flag is left to set here.
        changed = result == QDialog::Accepted;
        if (changed)
            fDocument.SetModified();
    }
    // The device may have gone while a window was open: Refill empties the tab then.
    Refill();
    if (changed && OnChanged)
        OnChanged();
}

// Only an open detection dialog needs this; the next one gets the current state from
// GatewayConnected in Begin.
void TDeviceInfoTab::GatewayConnectionChanged(bool connected) {
    if (fOpenDetectDialog != nullptr)
        fOpenDetectDialog->SetGatewayConnected(connected);
}

// The cache is keyed by image UID text. A miss reads all library pictures at once, and a key still
// absent afterwards is stored as a null pixmap, so it never causes another read. Without a library
// nothing is stored, and a later call tries again.
QPixmap TDeviceInfoTab::ImageFor(const TDbDevice& device) {
    const std::string key = device.DeviceType().GetDeviceImageUID().ToString();
    auto found = fImages.find(key);
    IDeviceLibrary* library = fLibrary ? fLibrary() : nullptr;
    if (found == fImages.end() && library != nullptr) {
        // All pictures at once: the library holds a handful, and every type shown after this one needs no read.
        TDbDeviceImages images;
        if (library->DeviceImagesRead(images).NoError) {
            for (const auto& image : images) {
                QPixmap pixmap;
                const auto& bytes = image->GetImage();
                // Scaled to fit 128 x 128 while keeping its shape, e.g. 256 x 128 becomes 128 x
                // 64. Empty or undecodable data is stored as a null pixmap.
                if (!bytes.empty() && pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size())))
                    pixmap = pixmap.scaled(kImageSize, kImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                else
                    pixmap = QPixmap();
                fImages[image->GetUID().ToString()] = pixmap;
            }
        }
        found = fImages.find(key);
        if (found == fImages.end())
            found = fImages.emplace(key, QPixmap()).first;
    }
    return found == fImages.end() ? QPixmap() : found->second;
}

} // namespace brevanti

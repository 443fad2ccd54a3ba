/*
 * Shows one device's settings: a searchable list on the left, with channel header rows, and on the
 * right a stacked page for the selected setting's type above its description. A selection runs
 * through OnListSelection to ShowSetting, which fills the matching page and only then records
 * fSettingUid. Apply reads the current page back into the setting that UID names, marks the
 * document modified and refreshes that row's boldness. Enter in an editor applies and Escape
 * reloads the page from the stored value. Refill rebuilds the list from the model, and
 * RefillKeepingSelection restores the chosen setting by UID.
 */
#include "ui/settings_tab.h"

#include "appcore/main_window_dialogs.h"
#include "appcore/ui_texts.h"
#include "appcore/user_preferences.h"
#include "model/project_devices.h"
#include "model/project_document.h"
#include "ui/guarded.h"
#include "ui/project_tree_widget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace brevanti {

using namespace texts;

namespace {

// These start at UserRole + 10, so they never collide with kTagRole, kNodeRoleRole or kDetailRole,
// which the list shares for its detail line.
constexpr int kSettingUidRole = Qt::UserRole + 10;
constexpr int kHeaderRole = Qt::UserRole + 11;
constexpr int kChannelRole = Qt::UserRole + 12;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A check list whose entries toggle on a click anywhere on the row, not only on the small box: the group entries
// are wide and the box alone is an easy miss. Space toggles as in any check list.
class TRowToggleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Toggles on the release of a left click anywhere in the row. Returning here skips the base
    // class, so a click that lands on the box itself does not toggle twice. Other events,
    // including Space, go to the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const Qt::ItemFlags flags = model->flags(index);
        if (event->type() == QEvent::MouseButtonRelease && (flags & Qt::ItemIsUserCheckable) &&
            (flags & Qt::ItemIsEnabled)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

// Channel headers as shaded group rows; settings with their description as a quieter second line, bold when they
// differ from the default.
class TSettingsListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Header rows are painted entirely here. For other rows the style draws background, selection
    // and focus with the text cleared, and then the title and the detail are drawn by hand. The
    // title uses opt.font, which carries the bold or plain font that Refill set on the item.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool header = index.data(kHeaderRole).toBool();
        const QString text = opt.text;
        const QString detail = index.data(kDetailRole).toString();
        opt.text.clear();
        const QPalette& palette = opt.palette;
        painter->save();
        if (header) {
            painter->fillRect(opt.rect, palette.color(QPalette::AlternateBase));
            QFont font = opt.font;
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(palette.color(QPalette::Text));
            painter->drawText(opt.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool selected = opt.state & QStyle::State_Selected;
        // Settings are indented 14 px against the headers' 6 px, with 3 px above and below.
        const QRect area = opt.rect.adjusted(14, 3, -6, -3);
        const QFontMetrics titleMetrics(opt.font);
        painter->setFont(opt.font);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(area.left(), area.top(), area.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(text, Qt::ElideRight, area.width()));
        if (!detail.isEmpty()) {
            QFont quietFont = opt.font;
            quietFont.setBold(false);
            const QFontMetrics metrics(quietFont);
            painter->setFont(quietFont);
            painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            painter->drawText(
                QRect(area.left(), area.top() + titleMetrics.height() + 1, area.width(), metrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(detail, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }

    // With a 16 px font, a setting gets 40 px: 3 + 16 title + 1 + 16 detail + 3 = 39 fits. A
    // header gets 24 px. A width of 200 matches the list's minimum width, and text wider than the
    // row is elided.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics metrics(option.font);
        if (index.data(kHeaderRole).toBool())
            return {200, metrics.height() + 8};
        return {200, 2 * metrics.height() + 8};
    }
};

// A value cell at least 110 px wide, used for the default, maximum and minimum values and the
// boolean and enum defaults.
QLabel* ValueLabel() {
    auto* label = new QLabel;
    label->setMinimumWidth(110);
    return label;
}

} // namespace

TSettingsTab::TSettingsTab(TProjectDocument& document, IMainWindowDialogs& dialogs,
                           const TBrevantiUserPreferences& preferences, QWidget* parent)
    : QWidget(parent), fDocument(document), fDialogs(dialogs), fPreferences(preferences) {
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);
    layout->addWidget(splitter);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    fSearch = new QLineEdit;
    fSearch->setPlaceholderText("Search");
    fSearch->setClearButtonEnabled(true);
    fSearch->setAccessibleName("Search settings");
    fList = new QListWidget;
    fList->setAccessibleName(kSettingsTab);
    fList->setItemDelegate(new TSettingsListDelegate(fList));
    fList->setUniformItemSizes(false);
    fList->setMinimumWidth(200);
    fList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftLayout->addWidget(fSearch);
    leftLayout->addWidget(fList, 1);
    splitter->addWidget(left);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    fPages = new QStackedWidget;
    rightLayout->addWidget(fPages);
    fDescription = new QPlainTextEdit;
    fDescription->setReadOnly(true);
    fDescription->setAccessibleName(kDescriptionLabel);
    fDescription->setMaximumHeight(90);
    rightLayout->addWidget(fDescription);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({240, 360});
    splitter->setChildrenCollapsible(false);

    // Every page gets its own Apply button, but all of them call the same Apply, which acts on
    // whichever page is current.
    auto applyButton = [this] {
        auto* button = new QPushButton(kApplyButton);
        connect(button, &QPushButton::clicked, this, [this] { RunCommand([&] { Apply(); }); });
        return button;
    };

    // The order of the pages is the order of TSettingPage.
    fPages->addWidget(new QWidget);

    auto* number = new QWidget;
    auto* grid = new QGridLayout(number);
    fNumberEdit = new QLineEdit;
    fNumberEdit->setAccessibleName(kCurrentValueLabel);
    auto* validator = new QDoubleValidator(fNumberEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    fNumberEdit->setValidator(validator);
    // textEdited fires only on user edits, not on the setText in SetNumberEntry, so a value shown
    // by code is never re-parsed unless the user touched it.
    connect(fNumberEdit, &QLineEdit::textEdited, this, [this] { fNumberEdited = true; });
    fNumberUnit = new QLabel;
    grid->addWidget(new QLabel(kCurrentValueLabel), 0, 0);
    grid->addWidget(fNumberEdit, 0, 1);
    grid->addWidget(fNumberUnit, 0, 2);
    fNumberDefault = ValueLabel();
    fNumberMaximum = ValueLabel();
    fNumberMinimum = ValueLabel();
    fUseDefault = new QPushButton(kUseButton);
    fUseMaximum = new QPushButton(kUseButton);
    fUseMinimum = new QPushButton(kUseButton);
    // Row i here must match fUseValues[i] as ShowNumber fills it: default, maximum, minimum.
    const std::array<std::tuple<const char*, QLabel*, QPushButton*>, 3> rows{
        {{kDefaultValueLabel, fNumberDefault, fUseDefault},
         {kMaximumValueLabel, fNumberMaximum, fUseMaximum},
         {kMinimumValueLabel, fNumberMinimum, fUseMinimum}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [caption, label, button] = rows[i];
        const int row = static_cast<int>(i) + 1;
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(label, row, 1);
        grid->addWidget(button, row, 2);
        button->setAccessibleName(QString(kUseButton) + " " + caption);
        // A Use button only puts the value into the edit; nothing reaches the setting until Apply.
        connect(button, &QPushButton::clicked, this, [this, i] { RunCommand([&] { SetNumberEntry(fUseValues[i]); }); });
    }
    grid->addWidget(applyButton(), 4, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);
    fPages->addWidget(number);

    auto* boolean = new QWidget;
    auto* booleanGrid = new QGridLayout(boolean);
    fBooleanDefault = ValueLabel();
    fTrue = new QRadioButton(kTrueText);
    fFalse = new QRadioButton(kFalseText);
    auto* group = new QButtonGroup(boolean);
    group->addButton(fTrue);
    group->addButton(fFalse);
    booleanGrid->addWidget(new QLabel(kDefaultValueLabel), 0, 0);
    booleanGrid->addWidget(fBooleanDefault, 0, 1);
    booleanGrid->addWidget(new QLabel(kCurrentValueLabel), 1, 0);
    booleanGrid->addWidget(fTrue, 1, 1);
    booleanGrid->addWidget(fFalse, 2, 1);
    booleanGrid->addWidget(applyButton(), 3, 2);
    booleanGrid->setColumnStretch(3, 1);
    booleanGrid->setRowStretch(4, 1);
    fPages->addWidget(boolean);

    auto* enumerated = new QWidget;
    auto* enumGrid = new QGridLayout(enumerated);
    fEnumDefault = ValueLabel();
    fEnumCombo = new QComboBox;
    fEnumCombo->setAccessibleName(kCurrentValueLabel);
    fEnumCombo->setMinimumWidth(180);
    enumGrid->addWidget(new QLabel(kDefaultValueLabel), 0, 0);
    enumGrid->addWidget(fEnumDefault, 0, 1);
    enumGrid->addWidget(new QLabel(kCurrentValueLabel), 1, 0);
    enumGrid->addWidget(fEnumCombo, 1, 1);
    enumGrid->addWidget(applyButton(), 2, 2);
    enumGrid->setColumnStretch(3, 1);
    enumGrid->setRowStretch(3, 1);
    fPages->addWidget(enumerated);

    auto* mask = new QWidget;
    auto* maskLayout = new QGridLayout(mask);
    maskLayout->addWidget(new QLabel(kAffectedGroups), 0, 0, 1, 3);
    fMaskList = new QListWidget;
    fMaskList->setAccessibleName(kAffectedGroups);
    fMaskList->setItemDelegate(new TRowToggleDelegate(fMaskList));
    // Row i is tick i for both GroupMaskTicks and GroupMaskFromTicks, so the row count must stay
    // kGroupMaskBits.
    for (int i = 0; i < kGroupMaskBits; ++i) {
        auto* item = new QListWidgetItem(Q(GroupMaskEntryText(i)), fMaskList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    maskLayout->addWidget(fMaskList, 1, 0, 1, 3);
    auto* none = new QPushButton(kSelectNone);
    auto* all = new QPushButton(kSelectAll);
    // Only changes the ticks; the mask is written on Apply.
    auto setAll = [this](bool ticked) {
        for (int i = 0; i < fMaskList->count(); ++i)
            fMaskList->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    connect(none, &QPushButton::clicked, this, [setAll] { RunCommand([&] { setAll(false); }); });
    connect(all, &QPushButton::clicked, this, [setAll] { RunCommand([&] { setAll(true); }); });
    maskLayout->addWidget(none, 2, 0);
    maskLayout->addWidget(all, 2, 1);
    maskLayout->addWidget(applyButton(), 2, 2);
    fPages->addWidget(mask);

    // Gives Enter and Escape their apply and reload meaning in each page's editor.
    for (QWidget* widget :
         {static_cast<QWidget*>(fNumberEdit), static_cast<QWidget*>(fTrue), static_cast<QWidget*>(fFalse),
          static_cast<QWidget*>(fEnumCombo), static_cast<QWidget*>(fMaskList)})
        WatchKeys(widget);

    connect(fSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { RunCommand([&] { FilterList(text); }); });
    connect(fList, &QListWidget::currentItemChanged, this, [this] { RunCommand([&] { OnListSelection(); }); });
    // The tab starts on the blank page with no setting chosen, so Apply does nothing yet.
    ShowNone();
}

void TSettingsTab::WatchKeys(QWidget* widget) {
    widget->installEventFilter(this);
}

// Enter or Return applies and Escape reloads the page from the stored setting, dropping unapplied
// changes. Both are consumed so the watched widget does not also act on the key; every other event
// passes on.
bool TSettingsTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunCommand([&] { Apply(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            RunCommand([&] { RedrawSelected(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The setting is looked up by UID on every call. An empty or unparsable fSettingUid, as after
// ShowNone, yields nullptr.
TProjectDeviceSetting* TSettingsTab::Setting() const {
    const auto uid = TGuid::TryParse(fSettingUid);
    return uid ? fDocument.Project().Devices().SettingByUID(*uid) : nullptr;
}

void TSettingsTab::ShowDevice(const std::string& deviceUid) {
    fDeviceUid = deviceUid;
    Refill();
}

void TSettingsTab::Refill() {
    // Signals are blocked so that clearing and refilling do not fire currentItemChanged once per
    // row.
    const QSignalBlocker block(fList);
    fList->clear();
    const auto uid = TGuid::TryParse(fDeviceUid);
    const TDbDevice* device = uid ? fDocument.Project().Devices().DeviceByUID(*uid) : nullptr;
    if (device != nullptr) {
        for (const TSettingsListEntry& entry : SettingsListEntries(*device, fPreferences.UserLevel)) {
            auto* item = new QListWidgetItem(Q(entry.Text), fList);
            item->setData(kChannelRole, entry.ChannelIndex);
            if (entry.IsHeader) {
                item->setData(kHeaderRole, true);
                // Headers are enabled but not selectable, and they carry no setting UID.
                item->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            item->setData(kSettingUidRole, Q(entry.SettingUid));
            item->setData(kDetailRole, Q(entry.Detail));
            QFont font = fList->font();
            font.setBold(entry.Bold);
            item->setFont(font);
        }
    }
    {
        // The search is cleared with its signal blocked, so no filter pass runs over the fresh,
        // fully shown rows.
        const QSignalBlocker blockSearch(fSearch);
        fSearch->clear();
    }
    ShowNone();
}

// The setting is found again by UID, not by row, since the rows may differ after the refill.
// SelectSetting then fires currentItemChanged, no longer blocked, which shows the page again. A
// setting that has vanished leaves the blank page.
void TSettingsTab::RefillKeepingSelection() {
    const QListWidgetItem* item = fList->currentItem();
    const std::string selected = item ? item->data(kSettingUidRole).toString().toStdString() : std::string();
    Refill();
    if (!selected.empty())
        SelectSetting(selected);
}

// A header shows when the text is empty or at least one setting after it, up to the next header,
// matches in its title or detail, ignoring case. For example, with header H, A matching and B not,
// A and H show and B hides; if neither matches, H hides too. Settings before the first header have
// no header to update.
void TSettingsTab::FilterList(const QString& text) {
    // A header stays while any of its settings shows.
    QListWidgetItem* header = nullptr;
    bool headerNeeded = false;
    auto closeHeader = [&] {
        if (header != nullptr)
            header->setHidden(!text.isEmpty() && !headerNeeded);
    };
    for (int i = 0; i < fList->count(); ++i) {
        QListWidgetItem* item = fList->item(i);
        if (item->data(kHeaderRole).toBool()) {
            closeHeader();
            header = item;
            headerNeeded = false;
            continue;
        }
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive) ||
                           item->data(kDetailRole).toString().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        headerNeeded = headerNeeded || shown;
    }
    closeHeader();
}

// Selects the first row with that UID; when none has it, returns false and leaves the selection
// alone.
bool TSettingsTab::SelectSetting(const std::string& settingUid) {
    for (int i = 0; i < fList->count(); ++i) {
        if (fList->item(i)->data(kSettingUidRole).toString().toStdString() == settingUid) {
            fList->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void TSettingsTab::OnListSelection() {
    const QListWidgetItem* item = fList->currentItem();
    // With no selection, or a header selected, the blank page shows. A UID the project no longer
    // knows reaches ShowSetting as nullptr, which also shows the blank page.
    if (item == nullptr || item->data(kHeaderRole).toBool()) {
        ShowNone();
        return;
    }
    const auto uid = TGuid::TryParse(item->data(kSettingUidRole).toString().toStdString());
    ShowSetting(uid ? fDocument.Project().Devices().SettingByUID(*uid) : nullptr);
}

void TSettingsTab::RedrawSelected() {
    OnListSelection();
}

// Reads the page index back as a TSettingPage, which works only because the constructor adds the
// pages in enum order.
TSettingPage TSettingsTab::CurrentPage() const {
    return static_cast<TSettingPage>(fPages->currentIndex());
}

void TSettingsTab::ShowNone(const QString& description) {
    fSettingUid.clear();
    fDescription->setPlainText(description);
    fPages->setCurrentIndex(static_cast<int>(TSettingPage::spNone));
}

void TSettingsTab::ShowSetting(const TProjectDeviceSetting* setting) {
    // The UID is remembered only after the page was filled: a page that cannot show its setting never applies
    // another setting's state to it.
    fSettingUid.clear();
    if (setting == nullptr) {
        ShowNone();
        return;
    }
    const QString description = Q(setting->ParameterDefn().GetDescription());
    const TSettingPage page = SettingPageFor(setting->ParameterDefn().GetParameterTypeId());
    // spNone, and a mask value GroupMaskTicks cannot represent, show the description alone and
    // return with fSettingUid empty, so Apply does nothing for them.
    switch (page) {
    case TSettingPage::spNone:
        ShowNone(description);
        return;
    case TSettingPage::spNumber:
        ShowNumber(*setting);
        break;
    case TSettingPage::spBoolean:
        fBooleanDefault->setText(setting->ParameterInstance().GetParameterDefault() != 0 ? kTrueText : kFalseText);
        (setting->GetValue() != 0 ? fTrue : fFalse)->setChecked(true);
        break;
    case TSettingPage::spEnumerated: {
        const std::vector<TEnumChoice> choices = EnumChoices(*setting);
        fEnumCombo->clear();
        for (const TEnumChoice& choice : choices)
            fEnumCombo->addItem(Q(choice.Text), QVariant::fromValue(choice.Key));
        fEnumCombo->setCurrentIndex(EnumChoiceIndex(choices, setting->GetValue()));
        fEnumDefault->setText(Q(EnumDefaultText(*setting)));
        break;
    }
    case TSettingPage::spGroupMask: {
        const auto ticks = GroupMaskTicks(setting->GetValue());
        if (!ticks) {
            ShowNone(description);
            return;
        }
        for (int i = 0; i < kGroupMaskBits; ++i)
            fMaskList->item(i)->setCheckState((*ticks)[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        break;
    }
    }
    fDescription->setPlainText(description);
    fPages->setCurrentIndex(static_cast<int>(page));
    fSettingUid = setting->GetUID().ToString();
}

void TSettingsTab::ShowNumber(const TProjectDeviceSetting& setting) {
    // The validator's decimals follow the view, so the edit accepts no more digits than it shows.
    const TNumberSettingView view = NumberSettingView(setting, fPreferences.UseMetric);
    fNumberDecimals = view.Decimals;
    fNumberUnit->setText(Q(view.Unit));
    fNumberDefault->setText(Q(view.DefaultText));
    fNumberMaximum->setText(Q(view.MaximumText));
    fNumberMinimum->setText(Q(view.MinimumText));
    fUseValues = {view.Default, view.Maximum, view.Minimum};
    auto* validator = static_cast<QDoubleValidator*>(const_cast<QValidator*>(fNumberEdit->validator()));
    validator->setDecimals(view.Decimals);
    SetNumberEntry(view.Value, true);
}

void TSettingsTab::SetNumberEntry(double value, bool storedValue) {
    // fNumberValue keeps the exact value rather than the rounded text, so an unedited Apply uses
    // it. For example, 2.5 with 2 decimals shows as 2.50, or 2,50 in a comma locale.
    fNumberValue = value;
    fNumberEdited = false;
    fNumberShowsStored = storedValue;
    fNumberEdit->setText(QLocale().toString(value, 'f', fNumberDecimals));
}

void TSettingsTab::Apply() {
    TProjectDeviceSetting* setting = Setting();
    if (setting == nullptr)
        return;
    switch (CurrentPage()) {
    case TSettingPage::spNone:
        return;
    // An unedited stored value is written back unchanged, with no trip through display units. An
    // unedited Use value goes through StoredValueForEntry. Edited text is parsed in the user's
    // locale and then in the C locale, so "1.5" still parses where the comma is the decimal sign.
    // A failed parse or an empty result shows an error and leaves the setting as it was.
    case TSettingPage::spNumber: {
        bool ok = true;
        double shown = fNumberValue;
        if (fNumberEdited) {
            shown = QLocale().toDouble(fNumberEdit->text().trimmed(), &ok);
            if (!ok)
                shown = QLocale::c().toDouble(fNumberEdit->text().trimmed(), &ok);
        }
        const std::optional<double> stored =
            fNumberShowsStored && !fNumberEdited ? std::optional<double>(setting->GetValue())
            : ok                                 ? StoredValueForEntry(*setting, shown, fPreferences.UseMetric)
                                                 : std::nullopt;
        if (!stored) {
            fDialogs.ShowError(kInvalidSettingTitle, kInvalidSettingMessage);
            return;
        }
        setting->SetValue(*stored);
        // After a store, the decimals and the shown value are recomputed from the stored value in
        // display units, so the edit shows what was actually kept.
        fNumberDecimals = NumberSettingView(*setting, fPreferences.UseMetric).Decimals;
        SetNumberEntry(ToDisplayUnit(setting->ParameterDefn().GetParameterTypeId(), *stored, fPreferences.UseMetric),
                       true);
        Stored(fNumberEdit);
        return;
    }
    case TSettingPage::spBoolean:
        setting->SetValue(fTrue->isChecked() ? 1 : 0);
        Stored(fTrue);
        return;
    case TSettingPage::spEnumerated:
        // With no choice selected, nothing is written and no error is shown.
        if (fEnumCombo->currentIndex() < 0)
            return;
        setting->SetValue(fEnumCombo->currentData().toUInt());
        Stored(fEnumCombo);
        return;
    case TSettingPage::spGroupMask: {
        std::array<bool, kGroupMaskBits> ticks{};
        for (int i = 0; i < kGroupMaskBits; ++i)
            ticks[static_cast<size_t>(i)] = fMaskList->item(i)->checkState() == Qt::Checked;
        setting->SetValue(GroupMaskFromTicks(ticks));
        Stored(fMaskList);
        return;
    }
    }
}

// Common tail of every successful Apply: it marks the document modified, puts focus on the page's
// editor, updates the row's boldness and reports the saved status.
void TSettingsTab::Stored(QWidget* focus) {
    fDocument.SetModified();
    focus->setFocus();
    RefreshSelectedBoldness();
    if (OnSettingApplied)
        OnSettingApplied(kSettingSavedStatus);
}

// Only rows whose UID equals fSettingUid change. They turn bold when the new value differs from
// the default, the same rule that sets the initial bold in Refill.
void TSettingsTab::RefreshSelectedBoldness() {
    const TProjectDeviceSetting* setting = Setting();
    if (setting == nullptr)
        return;
    for (int i = 0; i < fList->count(); ++i) {
        QListWidgetItem* item = fList->item(i);
        if (item->data(kSettingUidRole).toString().toStdString() == fSettingUid) {
            QFont font = item->font();
            font.setBold(SettingDiffersFromDefault(*setting));
            item->setFont(font);
        }
    }
}

} // namespace brevanti

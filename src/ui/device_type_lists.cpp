/*
 * Shows the library's device types and the chosen set side by side, and moves types between them
 * by double-click or by dragging to the other list. The views never move entries themselves: each
 * gesture changes fChosen, the caller's set, through AddType or RemoveType, and the project list
 * is rebuilt from it. Every entry carries its type UID in kTagRole and a detail line in
 * kDetailRole. The search box filters on both, and the current entry's description and picture
 * come from fAvailable or fChosen plus the pictures Fill reads once.
 */
#include "ui/device_type_lists.h"

#include "appcore/device_type_palette.h"
#include "appcore/wizard_texts.h"
#include "model/device_library.h"
#include "model/name_compare.h"
#include "ui/guarded.h"
#include "ui/project_tree_widget.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanti {

namespace {

// Only this format is offered and accepted, and its payload is the type's UID text, so drags from
// other widgets are refused.
constexpr const char* kTypeMimeType = "application/x-brevanti-device-type";
constexpr int kImageHeight = 96;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The UID in kTagRole is what drags, double-clicks and Describe read back.
QListWidgetItem* ItemFor(const TDbDeviceType& type) {
    auto* item = new QListWidgetItem(Q(DeviceTypeEntryText(type)));
    item->setData(kTagRole, Q(type.GetUID().ToString()));
    item->setData(kDetailRole, Q(DeviceTypeEntryDetail(type)));
    return item;
}

// Hides an entry unless its text or detail line contains the search text, ignoring case; an empty
// search shows all entries. For example, "dim" keeps an entry whose detail mentions "Dimmer".
void Filter(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive) &&
                        !item->data(kDetailRole).toString().contains(text, Qt::CaseInsensitive));
    }
}

QPlainTextEdit* InfoBox(const QString& name) {
    auto* box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setAccessibleName(name);
    box->setMaximumHeight(90);
    return box;
}

// Starts hidden; Describe shows it only when a picture decodes.
QLabel* ImageFrame(const QString& name) {
    auto* image = new QLabel;
    image->setAccessibleName(name);
    image->setFixedHeight(kImageHeight);
    image->setAlignment(Qt::AlignCenter);
    // Hidden without a picture, but keeping its place, so that the two columns stay level.
    QSizePolicy policy = image->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    image->setSizePolicy(policy);
    image->hide();
    return image;
}

} // namespace

// Single selection matters, because mimeData refuses a drag of anything other than one entry.
TDeviceTypeList::TDeviceTypeList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TDetailLineDelegate(this));
}

QStringList TDeviceTypeList::mimeTypes() const {
    return {kTypeMimeType};
}

// Returning null for zero or several entries means no drag starts.
QMimeData* TDeviceTypeList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.size() != 1)
        return nullptr;
    auto* data = new QMimeData;
    data->setData(kTypeMimeType, items.first()->data(kTagRole).toString().toUtf8());
    return data;
}

bool TDeviceTypeList::Accepts(const QDropEvent* event) const {
    // Only the other list's entries: a drag within one list would reorder it.
    return event->mimeData()->hasFormat(kTypeMimeType) && event->source() != this &&
           dynamic_cast<const TDeviceTypeList*>(event->source()) != nullptr;
}

// A copy action keeps the source view from removing its row when the drag ends, as a move would.
void TDeviceTypeList::dragEnterEvent(QDragEnterEvent* event) {
    if (Accepts(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDeviceTypeList::dragMoveEvent(QDragMoveEvent* event) {
    if (Accepts(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The base dropEvent is never called, so the view inserts nothing; OnDropFromOther decides what
// changes.
void TDeviceTypeList::dropEvent(QDropEvent* event) {
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    // The lists are refilled from the chosen types; the view itself never moves an entry.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const std::string uid = QString::fromUtf8(event->mimeData()->data(kTypeMimeType)).toStdString();
    if (OnDropFromOther)
        RunCommand([&] { OnDropFromOther(uid); });
}

// Each column holds a header, a search field, the list, a description box and a picture frame.
TDeviceTypeLists::TDeviceTypeLists(IDeviceLibrary& library, TDbDeviceTypes& chosen, const QString& libraryHint,
                                   QWidget* parent)
    : QWidget(parent), fLibrary(library), fChosen(chosen) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto column = [&](const char* title, QLineEdit*& search, TDeviceTypeList*& list, QPlainTextEdit*& info,
                      QLabel*& image, QWidget* extra) {
        auto* box = new QVBoxLayout;
        auto* header = new QHBoxLayout;
        auto* label = new QLabel(title);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // Both headers as tall as the one with the check box, so that the columns stay level.
        label->setMinimumHeight(fCurrentOnly->sizeHint().height());
        header->addWidget(label);
        header->addStretch(1);
        if (extra != nullptr)
            header->addWidget(extra);
        box->addLayout(header);
        search = new QLineEdit;
        search->setPlaceholderText("Search");
        search->setClearButtonEnabled(true);
        search->setAccessibleName(QString(title) + " search");
        box->addWidget(search);
        list = new TDeviceTypeList;
        list->setAccessibleName(title);
        box->addWidget(list, 1);
        info = InfoBox(QString(title) + " information");
        box->addWidget(info);
        image = ImageFrame(QString(title) + " image");
        box->addWidget(image);
        layout->addLayout(box, 1);
    };
    // Created before the columns, because column() sizes both headers from its height.
    fCurrentOnly = new QCheckBox(texts::kOnlyCurrentTypes);
    fCurrentOnly->setChecked(true);
    column(texts::kDeviceDatabaseLabel, fLibrarySearch, fLibraryList, fLibraryInfo, fLibraryImage, fCurrentOnly);
    column(texts::kProjectDeviceTypesLabel, fProjectSearch, fProjectList, fProjectInfo, fProjectImage, nullptr);
    fLibraryList->setToolTip(libraryHint);
    fProjectList->setToolTip(texts::kProjectListHint);

    auto uidOf = [](QListWidgetItem* item) { return item->data(kTagRole).toString().toStdString(); };
    // Double-click and drop both add when the target is the project list, and both remove when it
    // is the library list.
    connect(fLibraryList, &QListWidget::itemDoubleClicked, this,
            [this, uidOf](QListWidgetItem* item) { RunCommand([&] { AddType(uidOf(item)); }); });
    connect(fProjectList, &QListWidget::itemDoubleClicked, this,
            [this, uidOf](QListWidgetItem* item) { RunCommand([&] { RemoveType(uidOf(item)); }); });
    fProjectList->OnDropFromOther = [this](const std::string& uid) { AddType(uid); };
    fLibraryList->OnDropFromOther = [this](const std::string& uid) { RemoveType(uid); };
    // Each list is described from its own set: library entries from fAvailable, project entries
    // from fChosen.
    connect(fLibraryList, &QListWidget::currentItemChanged, this,
            [this] { RunCommand([&] { Describe(fLibraryList, fLibraryInfo, fLibraryImage, fAvailable); }); });
    connect(fProjectList, &QListWidget::currentItemChanged, this,
            [this] { RunCommand([&] { Describe(fProjectList, fProjectInfo, fProjectImage, fChosen); }); });
    connect(fLibrarySearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { RunCommand([&] { Filter(fLibraryList, text); }); });
    connect(fProjectSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { RunCommand([&] { Filter(fProjectList, text); }); });
    connect(fCurrentOnly, &QCheckBox::toggled, this, [this] {
        RunCommand([&] {
            FillLibrary();
            // The rebuilt list starts with its first entry current, or none when it is empty.
            fLibraryList->setCurrentRow(fLibraryList->count() > 0 ? 0 : -1);
        });
    });
}

void TDeviceTypeLists::Fill() {
    // Cleared both before and after the read, so a failed read leaves the set empty.
    fImages.Clear();
    // Without pictures the lists still work; the picture frames stay hidden.
    if (!fLibrary.DeviceImagesRead(fImages).NoError)
        fImages.Clear();
    FillLibrary();
    FillProject();
    fLibrarySearch->setFocus();
}

void TDeviceTypeLists::FillLibrary() {
    // The check box chooses what DeviceTypesByActiveLevelRead returns, and a failed read leaves
    // the library list empty. The current search is then applied again to the new entries.
    if (!fLibrary.DeviceTypesByActiveLevelRead(fAvailable, fCurrentOnly->isChecked()).NoError)
        fAvailable.Clear();
    fLibraryList->clear();
    for (const auto& type : fAvailable)
        fLibraryList->addItem(ItemFor(*type));
    Filter(fLibraryList, fLibrarySearch->text());
    Describe(fLibraryList, fLibraryInfo, fLibraryImage, fAvailable);
}

// Sorted by the NameSortKey of the entry text; stable_sort keeps fChosen's order among equal keys.
// select, a UID text, becomes the current entry, e.g. the type just added.
void TDeviceTypeLists::FillProject(const std::string& select) {
    std::vector<std::pair<std::string, const TDbDeviceType*>> keyed;
    for (const auto& type : fChosen) {
        std::string key = NameSortKey(DeviceTypeEntryText(*type));
        keyed.emplace_back(std::move(key), type.get());
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        // Blocked so that clearing and setCurrentItem do not trigger a description at each step;
        // Describe runs once below.
        const QSignalBlocker block(fProjectList);
        fProjectList->clear();
        for (const auto& [key, type] : keyed) {
            QListWidgetItem* item = ItemFor(*type);
            fProjectList->addItem(item);
            if (!select.empty() && type->GetUID().ToString() == select)
                fProjectList->setCurrentItem(item);
        }
    }
    Filter(fProjectList, fProjectSearch->text());
    Describe(fProjectList, fProjectInfo, fProjectImage, fChosen);
}

// Only a type now in fAvailable can be added. An unparsable UID or a null result from
// AddDeviceTypeCopy returns false and leaves the list as it is.
bool TDeviceTypeLists::AddType(const std::string& uid) {
    const auto parsed = TGuid::TryParse(uid);
    const TDbDeviceType* type = parsed ? fAvailable.DeviceTypeByUID(*parsed) : nullptr;
    if (type == nullptr || AddDeviceTypeCopy(fChosen, *type) == nullptr)
        return false;
    FillProject(uid);
    return true;
}

// Returns false for an unparsable UID or when RemoveDeviceType removes nothing; the list is then
// rebuilt without a current entry.
bool TDeviceTypeLists::RemoveType(const std::string& uid) {
    const auto parsed = TGuid::TryParse(uid);
    if (!parsed || !RemoveDeviceType(fChosen, *parsed))
        return false;
    FillProject();
    return true;
}

// Looks up the current entry's UID in the given set. No entry or no match empties the description
// and hides the picture.
void TDeviceTypeLists::Describe(QListWidget* list, QPlainTextEdit* info, QLabel* image, const TDbDeviceTypes& types) {
    const QListWidgetItem* item = list->currentItem();
    const auto uid = item ? TGuid::TryParse(item->data(kTagRole).toString().toStdString()) : std::nullopt;
    const TDbDeviceType* type = uid ? types.DeviceTypeByUID(*uid) : nullptr;
    info->setPlainText(type ? Q(type->GetDescription()) : QString());
    const TDbDeviceImage* picture = type ? fImages.DeviceImageByUID(type->GetDeviceImageUID()) : nullptr;
    QPixmap pixmap;
    // A picture that does not decode is treated as no picture.
    if (picture != nullptr && !picture->GetImage().empty() &&
        pixmap.loadFromData(picture->GetImage().data(), static_cast<uint>(picture->GetImage().size()))) {
        // Scaled into the frame's width (96 while it has no width yet) by 96, keeping its shape: a
        // 200 x 100 picture in a 300 px frame becomes 192 x 96.
        image->setPixmap(pixmap.scaled(image->width() > 0 ? image->width() : kImageHeight, kImageHeight,
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->show();
    } else {
        image->clear();
        image->hide();
    }
}

} // namespace brevanti

#pragma once

#include "model/device_image.h"
#include "model/device_type.h"

#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace brevanti {

class IDeviceLibrary;

// One of the two device-type lists: its entries are dragged onto the other list, never reordered within it.
class TDeviceTypeList : public QListWidget {
public:
    explicit TDeviceTypeList(QWidget* parent = nullptr);
    // A drop of an entry from another list: the dragged type's UID text.
    std::function<void(const std::string& uid)> OnDropFromOther;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Accepts(const QDropEvent* event) const;
};

// The library's device types beside the ones chosen for the project (the wizard's last page and the type editor):
// a double-click or a drag onto the other list adds a copy of a type to the chosen ones or takes it out again.
class TDeviceTypeLists : public QWidget {
    Q_OBJECT
public:
    TDeviceTypeLists(IDeviceLibrary& library, TDbDeviceTypes& chosen, const QString& libraryHint,
                     QWidget* parent = nullptr);

    // Reads the library's types (only the current ones while the box is ticked; none when the read fails) and the
    // pictures, fills both lists and puts the focus in the library list's search box.
    void Fill();
    // Adds a copy of the library type unless one with its UID is chosen; selects and describes the entry.
    bool AddType(const std::string& uid);
    bool RemoveType(const std::string& uid);

    TDeviceTypeList* LibraryList() const { return fLibraryList; }
    TDeviceTypeList* ProjectList() const { return fProjectList; }
    QCheckBox* CurrentOnlyBox() const { return fCurrentOnly; }
    QLineEdit* LibrarySearch() const { return fLibrarySearch; }
    QLineEdit* ProjectSearch() const { return fProjectSearch; }
    QPlainTextEdit* LibraryInfo() const { return fLibraryInfo; }
    QPlainTextEdit* ProjectInfo() const { return fProjectInfo; }
    QLabel* LibraryImage() const { return fLibraryImage; }
    QLabel* ProjectImage() const { return fProjectImage; }

private:
    void FillLibrary();
    void FillProject(const std::string& select = {});
    void Describe(QListWidget* list, QPlainTextEdit* info, QLabel* image, const TDbDeviceTypes& types);

    IDeviceLibrary& fLibrary;
    TDbDeviceTypes& fChosen;
    TDbDeviceTypes fAvailable;
    TDbDeviceImages fImages;
    QCheckBox* fCurrentOnly = nullptr;
    QLineEdit* fLibrarySearch = nullptr;
    QLineEdit* fProjectSearch = nullptr;
    TDeviceTypeList* fLibraryList = nullptr;
    TDeviceTypeList* fProjectList = nullptr;
    QPlainTextEdit* fLibraryInfo = nullptr;
    QPlainTextEdit* fProjectInfo = nullptr;
    QLabel* fLibraryImage = nullptr;
    QLabel* fProjectImage = nullptr;
};

} // namespace brevanti

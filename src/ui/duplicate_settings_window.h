#pragma once

#include "model/guid.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brevanti {

class IMainWindowDialogs;
class TBrevantiProject;

// Copies all settings of one project device to the devices of its type ticked in a tree of the site.
class TfrmDuplicateSettings : public QDialog {
    Q_OBJECT
public:
    TfrmDuplicateSettings(QWidget* parent, IMainWindowDialogs& dialogs, TBrevantiProject& project,
                          const std::string& sourceUid);

    // "OK": copies to every ticked device (the ones that cannot take the settings are reported); the number copied.
    int Apply();
    // The devices ticked now, from the root down.
    std::vector<TGuid> TickedDevices() const;
    // Ticks or unticks a node as a click on its box does.
    void SetTicked(QTreeWidgetItem* item, bool ticked);
    // Expands or collapses the node with everything under it (a double-click).
    void ToggleSubtree(QTreeWidgetItem* item);

    QTreeWidget* Tree() const { return fTree; }
    QLabel* SourceLabel() const { return fSource; }
    QLabel* LocationLabel() const { return fLocation; }
    QPushButton* OkButton() const { return fOk; }
    QPushButton* CancelButton() const { return fCancel; }
    int Copied() const { return fCopied; }

private:
    void OnItemChanged(QTreeWidgetItem* item);
    void SetStates();

    IMainWindowDialogs& fDialogs;
    TBrevantiProject& fProject;
    std::string fSourceUid;
    // Set while a tick spreads to other nodes, so their changes do not spread again.
    bool fPropagating = false;
    int fCopied = 0;
    QLabel* fSource = nullptr;
    QLabel* fLocation = nullptr;
    QTreeWidget* fTree = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
};

} // namespace brevanti

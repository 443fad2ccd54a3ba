// brevanti-tour: walks the main window's pages and dialogs in both themes and writes a screenshot of the screen at
// each stop, for a person to look at (scripts/ui-tour runs it under Xvfb against brevanti-sim).
#include "appcore/ui_texts.h"
#include "db/dm_brevanti.h"
#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/nvx_version.h"
#include "model/synthetic_project.h"
#include "ui/detect_dialogs.h"
#include "ui/device_info_tab.h"
#include "ui/channel_tree_tab.h"
#include "ui/commission_site_dialog.h"
#include "ui/device_type_editor.h"
#include "ui/device_type_lists.h"
#include "ui/dialogs.h"
#include "ui/duplicate_settings_window.h"
#include "ui/guarded.h"
#include "ui/help_window.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui/new_project_wizard.h"
#include "ui/project_tree_widget.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui/settings_tab.h"
#include "ui/transfer_dialogs.h"
#include "ui/update_window.h"
#include "app/tour/ui_hold_meter.h"
#include "commissioning/transfer_workflows.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <iostream>

namespace {

using namespace brevanti;

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        Wait(50);
    return condition();
}

// How the main window's modal windows are shown during the tour: a stop may look at one and close it itself.
std::function<int(QDialog&)> gModalStop;

class TTour {
public:
    TTour(QString folder, TfrmBrevantiMain& window, TdmBrevanti& library, TdmBrevanti& shipped)
        : fFolder(std::move(folder)), fWindow(window), fLibrary(library), fShipped(shipped) {}

    void Shot(const QString& name) {
        Wait(250);
        const bool measuring = fHold.Running();
        fHold.Pause();
        const QPixmap pixmap = QGuiApplication::primaryScreen()->grabWindow(0);
        const QString path = fFolder + "/" + QString("%1-%2.png").arg(++fCount, 2, 10, QChar('0')).arg(name);
        pixmap.save(path);
        std::cout << path.toStdString() << std::endl;
        if (measuring)
            fHold.Resume();
    }

    // A radio window shown by the main window: photographed at each status it passes (one picture per status),
    // left to close by itself, or closed with OK after a failure.
    int DriveTransferWindow(QDialog& shown, const QString& name) {
        shown.show();
        auto* dialog = dynamic_cast<TTransferDialog*>(&shown);
        if (!dialog)
            return shown.exec();
        QString last;
        int stage = 0;
        WaitFor(
            [&] {
                const QString status = dialog->lblStatus()->text();
                if (!status.isEmpty() && status != last && dialog->Working()) {
                    last = status;
                    QString slug = status.toLower();
                    slug.replace(QRegularExpression("[^a-z]+"), "-");
                    Shot(name + "-" + QString::number(++stage) + "-" + slug.left(40));
                }
                return !dialog->Working();
            },
            120000);
        if (dialog->btnOk()->isVisible()) {
            Shot(name + "-ended");
            dialog->btnOk()->click();
        } else {
            WaitFor([&] { return !dialog->isVisible(); }, 2000);
        }
        return dialog->result();
    }

    // A whole session with the simulator's controllers: find them, give one to a new project device, identify it,
    // upload (the stages pass), download settings and links back, and upload to one with a byte that does not take.
    void TransferSession(const QString& theme) {
        fWindow.Action(theme == "dark" ? texts::kDarkTheme : texts::kLightTheme)->trigger();
        fWindow.ShowPage(TfrmBrevantiMain::TPage::pgProjectStructure);
        fHold.Start();
        QTabWidget* tabs = fWindow.WorkTabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == texts::kDiscoveredControllersTab)
                tabs->setCurrentIndex(i);
        gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, theme + "-find"); };
        fWindow.DiscoveredButton(texts::kFindRefresh)->click();
        Shot(theme + "-discovered-controllers");

        // A new panel controller in the first space, as if dragged from the device types, with no radio ID yet.
        TBrevantiProject& project = fWindow.Document().Project();
        TNvxVersionList versions;
        std::optional<TGuid> typeUid;
        if (fShipped.FirmwareVersionsForFirmwareName("TSR-TP8", versions).NoError)
            if (const TNvxVersion* version = versions.GreatestVersionLessThanOrEqualTo("1.0.0.5"))
                typeUid = version->GetTagGUID();
        auto device = std::make_unique<TDbDevice>();
        if (!typeUid || !fShipped.SqliteProjectDeviceReadAsDefault(*typeUid, *device).NoError) {
            std::cerr << "the panel controller type is not in the library\n";
            return;
        }
        const TPhysicalSpace& space = project.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0);
        device->SetDeviceUID(TGuid::NewGuid());
        device->SetSpaceUID(space.GetUID());
        device->SetDeviceDescription(device->DeviceType().GetDeviceTypeName());
        device->SetBaseRadioId(kNoRadioId);
        const std::string panel = device->GetDeviceUID().ToString();
        project.Devices().Add(std::move(device));
        fWindow.Document().SetModified();
        fWindow.RebuildTree({space.GetUID().ToString()}, panel);

        // "Begin" of the discovered-controllers method: the select window, pinged, the strongest chosen.
        TDeviceInfoTab* info = fWindow.DeviceInfoTab();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i) == info)
                tabs->setCurrentIndex(i);
        info->MethodButton(TDeviceInfoTab::rimDiscoveredControllers)->click();
        Shot(theme + "-device-info-discover");
        gModalStop = [&](QDialog& shown) {
            auto* dialog = dynamic_cast<TSelectFromDiscoveredDialog*>(&shown);
            if (!dialog)
                return shown.exec();
            dialog->show();
            Shot(theme + "-select-pinging");
            WaitFor([&] { return !dialog->Pinging(); }, 20000);
            dialog->List()->setCurrentRow(0);
            Shot(theme + "-select-pinged");
            dialog->btnOk()->click();
            WaitFor([&] { return !dialog->isVisible(); }, 5000);
            return dialog->result();
        };
        info->BeginButton(TDeviceInfoTab::rimDiscoveredControllers)->click();
        Shot(theme + "-device-info-assigned");

        fWindow.RunTreeCommand(texts::kIdentifyDevice);
        Shot(theme + "-identify");
        if (auto* identify = fWindow.RemanCommand())
            WaitFor([&] { return !identify->IsRunning(); }, 5000);

        gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, theme + "-upload"); };
        fWindow.RunTreeCommand(texts::kUploadLinksAndSettings);
        gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, theme + "-download-settings"); };
        fWindow.RunTreeCommand(texts::kDownloadSettings);
        gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, theme + "-download-links"); };
        fWindow.RunTreeCommand(texts::kDownloadLinks);
        Shot(theme + "-after-downloads");

        // The controller with the byte that does not take, placed from the discovered list, then uploaded.
        fWindow.Tree()->SelectTreeViewItemByTagString(space.GetUID().ToString());
        for (int i = 0; i < fWindow.DiscoveredList()->count(); ++i) {
            QListWidgetItem* item = fWindow.DiscoveredList()->item(i);
            if (!item->data(kDetailRole).toString().contains("01A0B0E2"))
                continue;
            fWindow.HandleDrop(TDropSource::dsDiscoveredController, item->data(kTagRole).toString().toStdString(),
                               TProjectTreeWidget::RefOf(fWindow.Tree()->currentItem()));
            break;
        }
        if (const TDbDevice* stuck = project.Devices().DeviceByBaseRadioId(StringToRadioId("$01A0B0E2"))) {
            fWindow.Tree()->SelectTreeViewItemByTagString(stuck->GetDeviceUID().ToString());
            gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, theme + "-upload-failing"); };
            fWindow.RunTreeCommand(texts::kUploadLinksAndSettings);
        } else {
            std::cerr << "the controller with the stuck byte was not found\n";
        }
        // The failure once more in the other theme: the red of the status must read there too.
        if (const TDbDevice* stuck = project.Devices().DeviceByBaseRadioId(StringToRadioId("$01A0B0E2"))) {
            const QString other = theme == "dark" ? "light" : "dark";
            fWindow.Action(other == "dark" ? texts::kDarkTheme : texts::kLightTheme)->trigger();
            fWindow.Tree()->SelectTreeViewItemByTagString(stuck->GetDeviceUID().ToString());
            gModalStop = [&](QDialog& dialog) { return DriveTransferWindow(dialog, other + "-upload-failing"); };
            fWindow.RunTreeCommand(texts::kUploadLinksAndSettings);
        }
        gModalStop = {};
        fHold.Stop();
        std::cerr << "worst UI-thread hold during the " << theme.toStdString()
                  << " transfer session: " << fHold.WorstMs() << " ms\n";
        fWorstHold = std::max(fWorstHold, fHold.WorstMs());
    }

    qint64 WorstHold() const { return fWorstHold; }
    // The same meter over a stop outside the transfer session (its screenshots are left out as well).
    void StartHold() { fHold.Start(); }
    qint64 StopHold() {
        fHold.Stop();
        fWorstHold = std::max(fWorstHold, fHold.WorstMs());
        return fHold.WorstMs();
    }

    void Walk(const QString& theme) {
        fWindow.Action(theme == "dark" ? texts::kDarkTheme : texts::kLightTheme)->trigger();
        fWindow.ShowPage(TfrmBrevantiMain::TPage::pgDashboard);
        Shot(theme + "-dashboard");

        fWindow.ShowPage(TfrmBrevantiMain::TPage::pgProjectStructure);
        TProjectTreeWidget* tree = fWindow.Tree();
        const auto& project = fWindow.Document().Project();
        const TDbDevice& device = project.Devices().Items(0);
        tree->SelectTreeViewItemByTagString(device.GetDeviceUID().ToString());
        tree->expandItem(tree->currentItem());
        Shot(theme + "-project-device");

        // The settings editor on each of its pages, with every setting listed.
        fWindow.SetUserLevel(TDbUserLevel::ulvAdvanced);
        TSettingsTab* settings = fWindow.SettingsTab();
        for (const char* name : {"Offset", "Mode", "Groups"}) {
            const auto found = settings->List()->findItems(name, Qt::MatchExactly);
            if (found.isEmpty())
                continue;
            settings->List()->setCurrentItem(found.first());
            Shot(theme + "-settings-" + QString(name).toLower());
        }
        fWindow.SetUserLevel(TDbUserLevel::ulvBasic);

        // A device without a radio ID shows its information page first. Both detection dialogs then listen to the
        // simulator's transmitters until they have identified one; they are cancelled, so the project stays as it is.
        tree->SelectTreeViewItemByTagString(project.Devices().Items(9).GetDeviceUID().ToString());
        Shot(theme + "-device-info");
        TDeviceInfoTab* info = fWindow.DeviceInfoTab();
        for (auto [method, name] : {std::pair{TDeviceInfoTab::rimTeachButton, "teach-detect"},
                                    std::pair{TDeviceInfoTab::rimSwitchPress, "switch-detect"}}) {
            info->ExecDialog = [&](QDialog& shown) {
                auto& dialog = dynamic_cast<TDetectDialog&>(shown);
                // A transmitter of a project device is refused with a message window: photographed once, then
                // closed, as the engineer would.
                bool refusalShot = false;
                QTimer refusals;
                QObject::connect(&refusals, &QTimer::timeout, [&] {
                    auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
                    if (box == nullptr)
                        return;
                    refusals.stop();
                    if (!refusalShot)
                        Shot(theme + "-" + name + "-duplicate");
                    refusalShot = true;
                    box->accept();
                    refusals.start();
                });
                refusals.start(100);
                dialog.show();
                if (!WaitFor([&] { return dialog.btnOk()->isEnabled(); }, 15000))
                    std::cerr << name << ": nothing identified\n";
                Shot(theme + "-" + name);
                refusals.stop();
                dialog.reject();
                return dialog.result();
            };
            info->MethodButton(method)->click();
            info->BeginButton(method)->click();
        }
        // As the window shows without a gateway (told so here, the simulator stays connected).
        info->ExecDialog = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TDetectDialog&>(shown);
            dialog.SetGatewayConnected(false);
            dialog.show();
            Shot(theme + "-teach-detect-no-gateway");
            dialog.reject();
            return dialog.result();
        };
        info->MethodButton(TDeviceInfoTab::rimTeachButton)->click();
        info->BeginButton(TDeviceInfoTab::rimTeachButton)->click();
        info->ExecDialog = {};
        info->MethodButton(TDeviceInfoTab::rimManualEntry)->click();

        tree->SelectTreeViewItemByTagString(project.Site().Buildings().Items(0).Floors().Items(0).GetUID().ToString());
        QMenu* menu = fWindow.ContextMenuFor(TProjectItemType::pitFloor);
        menu->popup(
            tree->viewport()->mapToGlobal(tree->visualItemRect(tree->currentItem()).bottomLeft() + QPoint(24, 0)));
        Shot(theme + "-floor-menu");
        menu->hide();

        tree->SelectTreeViewItemByTagString(project.Devices().Items(1).Channels().Items(1).GetUID().ToString());
        Shot(theme + "-channel");
        WalkChannelTabs(theme);

        for (QAction* action : fWindow.menuBar()->actions()) {
            if (action->text().remove('&') != texts::kFileMenu)
                continue;
            action->menu()->popup(
                fWindow.menuBar()->mapToGlobal(fWindow.menuBar()->actionGeometry(action).bottomLeft()));
            Shot(theme + "-file-menu");
            action->menu()->hide();
        }

        {
            TTextEntryDialog dialog(&fWindow, texts::kSpaceNameTitle, "Raum 0.0", texts::kNameMaxLength);
            dialog.show();
            Shot(theme + "-text-entry");
        }
        {
            TfrmEnterRadioIdModal dialog(&fWindow);
            dialog.SetDialogTitle(texts::kFindDeviceTitle);
            dialog.SetRadioId(Uint32ToRadioId(0x0181A2B3));
            dialog.show();
            Shot(theme + "-radio-id");
        }
        {
            TMessageDialog dialog(&fWindow, texts::kDeleteFloorConfirmTitle, texts::kDeleteFloorConfirmMessage, true);
            dialog.show();
            Shot(theme + "-confirm");
        }
        {
            TUpdateWindow update(&fWindow, fWindow.Dispatcher(), fLibrary, TLibraryEndpoint{});
            update.show();
            Shot(theme + "-update");
        }
        fWindow.Action(texts::kOnlineHelp)->trigger();
        Shot(theme + "-help");
        fWindow.HelpWindow()->hide();

        WizardPages(theme);
        // The project's palette and the duplication of a controller's settings, through the window's own commands.
        gModalStop = [&](QDialog& dialog) {
            dialog.show();
            if (auto* editor = dynamic_cast<TfrmEditProjectDeviceTypes*>(&dialog)) {
                editor->TypeLists()->LibraryList()->setCurrentRow(0);
                editor->TypeLists()->ProjectList()->setCurrentRow(0);
                Shot(theme + "-type-editor");
            } else if (auto* duplicate = dynamic_cast<TfrmDuplicateSettings*>(&dialog)) {
                if (QTreeWidgetItem* site = duplicate->Tree()->topLevelItem(0)) {
                    duplicate->Tree()->expandAll();
                    if (site->childCount() > 0 && site->child(0)->childCount() > 0)
                        duplicate->SetTicked(site->child(0)->child(0), true);
                }
                Shot(theme + "-duplicate-settings");
            }
            return static_cast<int>(QDialog::Rejected);
        };
        fWindow.ShowPage(TfrmBrevantiMain::TPage::pgProjectStructure);
        fWindow.ManageDeviceTypes();
        fWindow.Tree()->SelectTreeViewItemByTagString(project.Devices().Items(0).GetDeviceUID().ToString());
        fWindow.RunTreeCommand(texts::kDuplicateSettings);
        gModalStop = {};
    }

    // The new-project wizard's three pages, on a site of its own.
    void WizardPages(const QString& theme) {
        TSite site;
        TDbDeviceTypes chosen;
        TQtMainWindowDialogs dialogs(&fWindow);
        TfrmNewProjectWizard wizard(&fWindow, dialogs, fShipped, site, chosen);
        wizard.Start();
        wizard.show();
        wizard.SiteNameEdit()->setText("Harbour Office");
        wizard.CommitBuildingName(1, "Annex");
        wizard.CommitBuildingName(2, "Workshop");
        Shot(theme + "-wizard-buildings");
        wizard.GoNext();
        wizard.CommitFloorName(1, "Floor 2");
        Shot(theme + "-wizard-floors");
        wizard.GoNext();
        TDeviceTypeLists* lists = wizard.TypeLists();
        for (int i = 0; i < 3 && i < lists->LibraryList()->count(); ++i)
            lists->AddType(lists->LibraryList()->item(i)->data(kTagRole).toString().toStdString());
        lists->LibraryList()->setCurrentRow(1);
        Shot(theme + "-wizard-types");
        wizard.hide();
    }

    // The real "New Project Quick Start" on the sample project, its questions answered as an engineer would; last,
    // because it replaces the sample project. The new project is shot in both themes.
    void QuickStart() {
        const QString file = fFolder + "/Harbour Office.bpf";
        QTimer answer;
        answer.setInterval(100);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* message = qobject_cast<TMessageDialog*>(modal)) {
                message->accept();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // As typed into the dialog's name field and saved with its button.
                files->setDirectory(fFolder);
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QFileInfo(file).fileName());
                if (auto* box = files->findChild<QDialogButtonBox*>())
                    if (QPushButton* save = box->button(QDialogButtonBox::Save))
                        save->click();
            }
        });
        answer.start();
        gModalStop = [&](QDialog& dialog) {
            auto* wizard = dynamic_cast<TfrmNewProjectWizard*>(&dialog);
            if (wizard == nullptr)
                return static_cast<int>(QDialog::Rejected);
            wizard->SiteNameEdit()->setText("Harbour Office");
            wizard->CommitBuildingName(1, "Annex");
            wizard->GoNext();
            wizard->CommitFloorName(1, "Floor 2");
            wizard->GoNext();
            TDeviceTypeLists* lists = wizard->TypeLists();
            for (int i = 0; i < 3 && i < lists->LibraryList()->count(); ++i)
                lists->AddType(lists->LibraryList()->item(i)->data(kTagRole).toString().toStdString());
            return static_cast<int>(QDialog::Accepted);
        };
        fWindow.Action(texts::kNewProjectQuickStart)->trigger();
        gModalStop = {};
        answer.stop();
        if (fWindow.Document().GetCurrentFileName() != file.toStdString())
            std::cerr << "the quick start did not write " << file.toStdString() << "\n";
        fWindow.Tree()->expandAll();
        for (const char* theme : {"dark", "light"}) {
            fWindow.Action(QString(theme) == "dark" ? texts::kDarkTheme : texts::kLightTheme)->trigger();
            Shot(QString(theme) + "-quick-start-project");
        }
    }

    // "Device Links" opened on a channel's links, on an unlinked channel and with its menu; "Control Points" for an
    // assigned and a free control point.
    void WalkChannelTabs(const QString& theme) {
        TProjectTreeWidget* tree = fWindow.Tree();
        const auto& project = fWindow.Document().Project();
        const TDbDevice& controller = project.Devices().Items(0);
        tree->SelectTreeViewItemByTagString(controller.Channels().Items(1).GetUID().ToString());
        Shot(theme + "-device-links");
        TDeviceLinksTab* links = fWindow.LinksTab();
        const std::string sender = project.Devices().Items(1).Channels().Items(1).GetUID().ToString();
        if (QTreeWidgetItem* item = links->Tree()->SelectTreeViewItemByTagString(sender)) {
            QMenu* menu = links->ContextMenuFor(item);
            menu->popup(links->Tree()->viewport()->mapToGlobal(links->Tree()->visualItemRect(item).bottomLeft() +
                                                               QPoint(24, 0)));
            Shot(theme + "-device-links-menu");
            menu->hide();
        }
        tree->SelectTreeViewItemByTagString(project.Devices().Items(2).Channels().Items(7).GetUID().ToString());
        Shot(theme + "-device-links-unlinked");

        const TPhysicalSpace& first = project.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0);
        const TPhysicalSpace& second = project.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(1);
        tree->SelectTreeViewItemByTagString(
            first.LightingZones().Items(0).LightingConnections().Items(0).GetUID().ToString());
        Shot(theme + "-control-points");
        tree->SelectTreeViewItemByTagString(
            second.LightingZones().Items(0).LightingConnections().Items(0).GetUID().ToString());
        Shot(theme + "-control-points-free");
    }

private:
    QString fFolder;
    TfrmBrevantiMain& fWindow;
    TdmBrevanti& fLibrary;
    TdmBrevanti& fShipped;
    int fCount = 0;
    TUiHoldMeter fHold;
    qint64 fWorstHold = 0;
};

// "Commission Site…" on a site of its own, against the second simulator (data/sim/site-commissioning.json): its
// devices answer, one controller with a stuck link-table byte; one controller cannot be built (a linked sender has no
// radio ID) and that sender is skipped. The radio pauses are shortened so the tour stays short. A screenshot while
// the run goes and one at its end, in both themes.
void CommissionSiteStop(TTour& tour, const QString& folder, const std::string& port) {
    const std::string projectFile = (folder + "/Site Run.bpf").toStdString();
    {
        TBrevantiProject project;
        TSyntheticProjectShape shape;
        shape.Devices = 12;
        BuildSyntheticProject(project, shape);
        if (!WriteProjectToFile(project, projectFile)) {
            std::cerr << "cannot write " << projectFile << "\n";
            return;
        }
    }
    TMainWindowOptions options;
    options.Ports = {port};
    options.ListMachinePorts = false;
    options.ProjectFile = projectFile;
    options.PreferencesPath = (folder + "/SiteRunPreferences.txt").toStdString();
    options.RunModal = [](QDialog& dialog) { return gModalStop ? gModalStop(dialog) : dialog.exec(); };
    TGatewayTiming quick;
    quick.RemanUnlockPause = std::chrono::milliseconds(40);
    quick.RemanLockPause = std::chrono::milliseconds(20);
    quick.FlashWritePause = std::chrono::milliseconds(20);
    quick.OutboundTimeDelay = std::chrono::milliseconds(10);
    quick.PingInactivity = std::chrono::milliseconds(400);
    options.SiteRunTiming = quick;
    TfrmBrevantiMain window(std::move(options));
    window.show();
    if (!WaitFor([&] { return window.Lamp()->IsLit(); }, 10000))
        std::cerr << "the second gateway did not connect\n";
    WaitFor([&] { return !window.Document().GetCurrentFileName().empty(); }, 3000);
    window.ShowPage(TfrmBrevantiMain::TPage::pgProjectStructure);
    for (const QString theme : {"light", "dark"}) {
        window.SetDarkTheme(theme == "dark");
        gModalStop = [&](QDialog& dialog) {
            auto* site = dynamic_cast<TCommissionSiteDialog*>(&dialog);
            if (site == nullptr)
                return dialog.exec();
            dialog.show();
            site->StartButton()->click();
            // Mid-run: a few devices done, the next one uploading.
            WaitFor([&] { return !site->IsRunning() || (site->RowProgress(4) && site->RowProgress(4)->value() > 20); },
                    120000);
            tour.Shot(theme + "-commission-site-running");
            if (!WaitFor([&] { return !site->IsRunning(); }, 300000))
                std::cerr << "the whole-site run did not end\n";
            tour.Shot(theme + "-commission-site-done");
            return static_cast<int>(QDialog::Accepted);
        };
        tour.StartHold();
        if (QAction* command = window.Action(kCommissionSite); command && command->isEnabled())
            command->trigger();
        else
            std::cerr << "Commission Site is disabled\n";
        std::cerr << "worst UI-thread hold during the " << theme.toStdString()
                  << " whole-site run: " << tour.StopHold() << " ms\n";
        gModalStop = {};
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: brevanti-tour FOLDER GATEWAY-PORT [SITE-RUN-GATEWAY-PORT]\n";
        return 2;
    }
    TBrevantiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // A sample project: one building of a few spaces with linked, assigned devices.
    const std::string projectFile = (folder + "/Sample Site.bpf").toStdString();
    {
        TBrevantiProject project;
        TSyntheticProjectShape shape;
        shape.Devices = 12;
        BuildSyntheticProject(project, shape);
        // One long label, so the trees show how they treat a name wider than themselves.
        project.Devices().Items(0).SetLabeling("Ceiling above the north stairwell, second landing, by the fire door");
        if (!WriteProjectToFile(project, projectFile)) {
            std::cerr << "cannot write " << projectFile << "\n";
            return 1;
        }
    }
    TMainWindowOptions options;
    options.Ports = {argv[2]};
    options.ListMachinePorts = false;
    options.ProjectFile = projectFile;
    options.PreferencesPath = (folder + "/BrevantiPreferences.txt").toStdString();
    options.RunModal = [](QDialog& dialog) { return gModalStop ? gModalStop(dialog) : dialog.exec(); };
    TfrmBrevantiMain window(std::move(options));
    window.show();
    if (!WaitFor([&] { return window.Lamp()->IsLit(); }, 10000))
        std::cerr << "the gateway did not connect\n";
    WaitFor([&] { return window.Transmitters().Count() >= 6; }, 15000);
    WaitFor([&] { return !window.Document().GetCurrentFileName().empty(); }, 3000);

    TdmBrevanti library((folder + "/unused.sdb").toStdString()); // the update window is only shown, never run
    TdmBrevanti shipped;                                         // the working folder's library, as the window reads it
    TTour tour(folder, window, library, shipped);
    tour.Walk("light");
    tour.Walk("dark");
    tour.QuickStart();
    // The transfer session works on the sample site (the quick start replaced it).
    window.Document().SetModified(false);
    {
        // Leaving the quick start's project is confirmed, as the engineer would.
        QTimer answer;
        answer.setInterval(100);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* message = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget()))
                message->accept();
        });
        answer.start();
        window.Document().OpenRecentProject(projectFile);
    }
    WaitFor([&] { return window.Document().GetCurrentFileName() == projectFile; }, 3000);
    tour.TransferSession("light");
    window.Document().SetModified(false);
    if (argc > 3)
        CommissionSiteStop(tour, folder, argv[3]);
    {
        QFile hold(folder + "/ui-hold.txt");
        if (hold.open(QIODevice::WriteOnly))
            hold.write(QByteArray::number(tour.WorstHold()) +
                       " ms worst UI-thread hold in the transfer session and the whole-site run\n");
    }
    // The window goes with main's scope; closing it would ask about the open project.
    return 0;
}

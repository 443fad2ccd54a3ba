/*
 * Runs the main window on a saved project against the brevanti-sim simulator and drives its radio
 * windows the way a user would. Session builds and saves a project, starts the simulator with the
 * given controllers, and opens the window on that file with the simulator's gateway as its only
 * port. It then waits until the window is connected. The window shows each modal dialog through
 * the RunModal hook, which hands the live dialog to the test's Drive and then pumps events until
 * the dialog hides. Watched records the statuses and progress values a dialog shows while Drive
 * pumps it; the tests check those, the dialog's outcome, and the project or simulator log
 * afterwards.
 */
#include "commissioning/project_fixture.h"
#include "commissioning/transfer_workflows.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "ui/device_info_tab.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui/project_tree_widget.h"
#include "ui/transfer_dialogs.h"
#include "ui_test_app.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

// The radio windows bound to the real workflows, in the real main window, over brevanti-sim on a pty.
namespace brevanti {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

// The target controller's radio ID as a number for the project and as the hex text the simulator
// and its log use.
constexpr uint32_t kTargetId = 0x01A0B0C0;
const char* const kTarget = "01A0B0C0";

// A project whose controller has two settings and links from a rocker and a sensor; the window opened on it and
// connected to the simulator. Each test says how the radio windows are driven.
struct Session {
    test::ScratchFolder Folder;
    std::unique_ptr<test::TSimProcess> Sim;
    test::ScriptedDialogs Dialogs;
    std::unique_ptr<TfrmBrevantiMain> Window;
    std::string TargetTag;
    // Drives a radio window shown by the main window; the window's result is returned for it.
    std::function<void(QDialog&)> Drive;

    // type picks the receiver's link table kind; controllers are simulator controller descriptions
    // built with test::SimController.
    Session(TLinkTableType type, const std::vector<json>& controllers) {
        test::UiApplication();
        test::ProjectBuilder project;
        TDbDevice& receiver = project.Add("Office controller", type, kTargetId, test::Outputs(4),
                                          {{0, "Level", "0010", 1, 200}, {1, "Delay", "0012", 2, 0x0506}});
        receiver.DeviceType().SetFirmwareName("TST-FW");
        receiver.DeviceType().SetVersion("1.0.0.2");
        // The receiver's UID string is the tag the window's commands and Target() use to find it.
        TargetTag = receiver.GetDeviceUID().ToString();
        const TDbDevice& rocker = project.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
        const TDbDevice& sensor =
            project.Add("Ceiling sensor", TLinkTableType::lttNone, 0x0180A2C5, test::MultiSensor());
        // Four links from two senders into the receiver's channels 1 to 3.
        project.Link(rocker, 1, receiver, 1);
        project.Link(rocker, 2, receiver, 2);
        project.Link(sensor, 1, receiver, 2);
        project.Link(sensor, 2, receiver, 3);
        test::SaveProject(project, Folder.File("site.bpf"));

        Sim = std::make_unique<test::TSimProcess>(json{{"controllers", controllers}});
        // Every file the window reads or writes lies in the scratch folder, and with machine port
        // listing off the simulator's gateway is the only port.
        TMainWindowOptions options;
        options.ProjectFile = Folder.File("site.bpf");
        options.Dialogs = &Dialogs;
        options.PreferencesPath = Folder.File("BrevantiPreferences.txt");
        options.LibraryPath = Folder.File("NorvaleData.sdb");
        options.ListMachinePorts = false;
        options.Ports = {Sim->GetGatewayPort()};
        // Stands in for the window's modal loop: it shows the dialog, lets Drive act on it, then
        // pumps for up to 30 s until the dialog hides and returns its result code. With no Drive
        // set, the dialog must close on its own.
        options.RunModal = [this](QDialog& dialog) {
            dialog.show();
            if (Drive)
                Drive(dialog);
            EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }, 30s)) << dialog.windowTitle().toStdString();
            return dialog.result();
        };
        Window = std::make_unique<TfrmBrevantiMain>(std::move(options));
        Window->show();
        // The lamp lights once the window is connected through the gateway; the file name is set
        // once the project has loaded.
        EXPECT_TRUE(PumpUntil([&] { return Window->Lamp()->IsLit(); }, 10s));
        EXPECT_TRUE(PumpUntil([&] { return !Window->Document().GetCurrentFileName().empty(); }, 5s));
    }
    // Clearing the modified flag first means the close meets no unsaved changes from the test; the
    // window goes before the simulator and folder, which are destroyed later in reverse
    // declaration order.
    ~Session() {
        Window->Document().SetModified(false);
        Window->close();
        Window.reset();
    }
    // Looks the receiver up in the window's current document on each call, so it sees changes from
    // downloads; the lookup result is dereferenced unchecked.
    TDbDevice& Target() const { return *Window->Document().Project().Devices().DeviceByUID(*UidOfTag(TargetTag)); }
};

// What a radio window showed while it worked: every status and progress value, in order and without repeats.
struct Watched {
    std::vector<std::string> Statuses;
    std::vector<int> Progress;
    // Records each new progress bar value; a repeat of the last value is dropped, so whole
    // sequences compare exactly.
    void Watch(TTransferDialog& dialog) {
        QObject::connect(dialog.Progress(), &QProgressBar::valueChanged, [this](int value) {
            if (Progress.empty() || Progress.back() != value)
                Progress.push_back(value);
        });
    }
    // Samples the status label; only texts present at some pump turn are recorded, and empty texts
    // are skipped.
    void Look(const TTransferDialog& dialog) {
        const std::string text = dialog.lblStatus()->text().toStdString();
        if (!text.empty() && (Statuses.empty() || Statuses.back() != text))
            Statuses.push_back(text);
    }
    // Pumps until the dialog has ended its work, looking at its status on every turn.
    void Follow(TTransferDialog& dialog, std::function<void()> onTurn = {}) {
        // Pumps for at most 60 s, calling onTurn on each turn; the outcome of PumpUntil is not
        // checked here, and a last Look after the loop catches the final status.
        PumpUntil(
            [&] {
                Look(dialog);
                if (onTurn)
                    onTurn();
                return !dialog.Working();
            },
            60s);
        Look(dialog);
    }
    bool Saw(const std::string& status) const {
        return std::find(Statuses.begin(), Statuses.end(), status) != Statuses.end();
    }
};

// The upload passes its stages one after the other, ends verified and closes by itself; Escape and the window's
// close button do nothing while it works.
TEST(TransferWindows, UploadPassesItsStagesAndClosesAfterSuccess) {
    // Each answer from the simulated controller takes 20 ms.
    Session session(TLinkTableType::lttLegacyNoSubprocessor, {test::SimController(kTarget, {{"answerDelayMs", 20}})});
    Watched seen;
    bool escapedWhileWorking = false;
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TUploadDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Uploading Links and Settings");
        EXPECT_EQ(dialog.lblDialogTitle()->text(), "Uploading Links and Settings");
        seen.Watch(dialog);
        // On the first turn once the link table write has started, presses Escape and asks the
        // window to close; both must be ignored while it works, with OK still hidden.
        seen.Follow(dialog, [&] {
            if (!escapedWhileWorking && seen.Saw("Writing Link Table...")) {
                escapedWhileWorking = true;
                QTest::keyClick(&dialog, Qt::Key_Escape);
                dialog.close();
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_FALSE(dialog.btnOk()->isVisible());
            }
        });
        EXPECT_TRUE(dialog.Upload().Succeeded()) << dialog.lblStatus()->text().toStdString();
        EXPECT_EQ(dialog.Upload().GetRegions()[0].Outcome, "verified");
        EXPECT_EQ(dialog.Upload().GetRegions()[1].Outcome, "verified");
        EXPECT_TRUE(dialog.Upload().GetResetSent());
    };
    session.Window->RunTransfer("Upload Links and Settings", session.TargetTag);
    EXPECT_TRUE(escapedWhileWorking);
    for (const char* stage :
         {"Pinging device...", "Writing Link Table...", "Validating Link Table...", "Writing Operating Settings...",
          "Validating Operating Settings...", "Resetting device..."})
        EXPECT_TRUE(seen.Saw(stage)) << stage;
    // The six stages give these six progress values in order.
    EXPECT_EQ(seen.Progress, (std::vector<int>{14, 28, 42, 56, 71, 100}));
    // An upload writes to the device, not to the project, so the document stays unmodified.
    EXPECT_FALSE(session.Window->Document().IsModified());
}

// A byte that does not take: the status stays with OK; OK closes without success. Cancel stops the next one
// between stages and says so.
TEST(TransferWindows, FailedOrCancelledUploadKeepsItsStatusWithOk) {
    // The simulator's stuck fault keeps one byte of the controller's memory from taking the
    // written value, so link table validation fails and the settings are never written.
    Session session(
        TLinkTableType::lttLegacyNoSubprocessor,
        {test::SimController(
            kTarget, {{"answerDelayMs", 20}, {"faults", {{"stuck", {{{"address", "7E05"}, {"value", "55"}}}}}}})});
    int result = -1;
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TUploadDialog&>(shown);
        Watched seen;
        seen.Follow(dialog);
        EXPECT_TRUE(dialog.lblStatus()->text().startsWith("Link table validation failed..."))
            << dialog.lblStatus()->text().toStdString();
        EXPECT_FALSE(seen.Saw("Writing Operating Settings..."));
        // It stays up for the user to read.
        PumpUntil([] { return false; }, 300ms);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.btnOk()->isVisible());
        EXPECT_FALSE(dialog.btnCancel()->isVisible());
        dialog.btnOk()->click();
        result = dialog.result();
    };
    session.Window->RunTransfer("Upload Links and Settings", session.TargetTag);
    // Closing with OK after a failure yields Rejected.
    EXPECT_EQ(result, QDialog::Rejected);

    // A second run on the same session clicks Cancel once, when the link table write status
    // appears; the workflow must stop before validating.
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TUploadDialog&>(shown);
        Watched seen;
        bool cancelled = false;
        seen.Follow(dialog, [&] {
            if (!cancelled && seen.Saw("Writing Link Table...")) {
                cancelled = true;
                dialog.btnCancel()->click();
            }
        });
        EXPECT_EQ(dialog.lblStatus()->text(), "Cancelled");
        EXPECT_EQ(dialog.Upload().GetFailure(), TWorkflowFailure::wfCancelled);
        EXPECT_FALSE(seen.Saw("Validating Link Table..."));
        EXPECT_TRUE(dialog.btnOk()->isVisible());
        dialog.btnOk()->click();
    };
    session.Window->RunTransfer("Upload Links and Settings", session.TargetTag);
    // After the cancel, the simulator's log must hold a "locked" event for the target.
    const std::vector<json> log = session.Sim->GetLog();
    EXPECT_TRUE(std::any_of(log.rbegin(), log.rend(), [](const json& line) {
        return line.value("event", "") == "locked" && line.value("id", "") == kTarget;
    }));
}

// Known memory comes back: two settings change, the links of the table replace the project's, and the sender
// outside the project keeps the links window open until the user closes it.
TEST(TransferWindows, DownloadsRefreshTheProject) {
    // Patches over a controller memory filled with 00: one at the settings address 0010, and two
    // starting at B100 that the links download reads.
    const json patches = {{{"address", "0010"}, {"hex", "64FF0A0B"}},
                          {{"address", "B100"}, {"hex", "0180A2C4F6020103000000000BADCAFEF6020103"}},
                          {{"address", "B114"}, {"hex", "00000000"}}};
    Session session(TLinkTableType::lttLegacySubprocessor,
                    {test::SimController(kTarget, {{"memory", {{"fill", "00"}, {"patches", patches}}}})});
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TDownloadSettingsDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Download Device Settings");
        Watched seen;
        seen.Watch(dialog);
        seen.Follow(dialog);
        EXPECT_TRUE(seen.Saw("Pinging device..."));
        EXPECT_TRUE(seen.Saw("Downloading Settings..."));
        // Progress starts at 20 and ends at 100.
        EXPECT_EQ(seen.Progress.front(), 20);
        EXPECT_EQ(seen.Progress.back(), 100);
    };
    session.Window->RunTransfer("Download Settings", session.TargetTag);
    // After the settings download, setting 0 of channel 0 reads 100 and the document is marked
    // modified.
    EXPECT_EQ(session.Target().Channels().Items(0).Settings().Items(0).GetValue(), 100);
    EXPECT_TRUE(session.Window->Document().IsModified());

    const int linksBefore = session.Window->Document().Project().Devices().ChannelLinks().Count();
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TDownloadLinksDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Download Device Links");
        Watched seen;
        seen.Follow(dialog);
        EXPECT_TRUE(seen.Saw("Pinging Device..."));
        EXPECT_TRUE(seen.Saw("Downloading Link Table..."));
        ASSERT_TRUE(dialog.Download().Succeeded());
        std::vector<std::string> lines;
        // The iterator walks the tree depth-first, so headings and their children come out in
        // display order.
        for (QTreeWidgetItemIterator it(dialog.Results()); *it; ++it)
            lines.push_back((*it)->text(0).toStdString());
        EXPECT_EQ(lines[0], "Links To Identified Devices");
        EXPECT_EQ(lines[1], "4 Links Identified");
        // The sender 0BADCAFE is not in the project, so it gets its own heading with its equipment
        // profile below it.
        EXPECT_EQ(lines[2], "Links to Unknown Device 0BADCAFE");
        EXPECT_EQ(lines[3], "Equipment Profile F6-02-01");
        // Pumps for 200 ms with no exit condition to show that the window stays open until OK.
        PumpUntil([] { return false; }, 200ms);
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnOk()->click();
    };
    session.Window->RunTransfer("Download Links", session.TargetTag);
    // The link count after the download equals the count before, since the downloaded links
    // replace the project's.
    EXPECT_EQ(session.Window->Document().Project().Devices().ChannelLinks().Count(), linksBefore);
}

// The select window lists the matching controllers strongest first, those that did not answer last and red; a radio
// ID another project device has is refused; OK assigns the chosen one and takes it off the discovered list.
TEST(TransferWindows, SelectOrdersByPingAndRefusesADuplicate) {
    // Two controllers answer the ping, D1 with rssi 80 and D2 with rssi 40.
    Session session(TLinkTableType::lttTessaro0,
                    {test::SimController("01A0B0D1", {{"rssi", 80}}), test::SimController("01A0B0D2", {{"rssi", 40}})});
    const TDbDevice& target = session.Target();
    // Adds four copies of the target under other IDs; D0 has no simulated controller and C4 is the
    // rocker's ID.
    for (uint32_t id : {0x01A0B0D0u, 0x01A0B0D1u, 0x01A0B0D2u, 0x0180A2C4u}) { // D0 does not answer; C4 is taken
        auto controller = target.CreateCopy();
        controller->SetDeviceUID(TGuid::NewGuid());
        controller->SetBaseRadioId(Uint32ToRadioId(id));
        session.Window->DiscoveredControllers().Add(std::move(controller));
    }
    // With the target's own ID cleared, C4 is the only ID clashing with another project device.
    session.Target().SetBaseRadioId(kNoRadioId);

    std::vector<std::pair<std::string, QColor>> listed;
    bool escapeIgnored = false;
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TSelectFromDiscoveredDialog&>(shown);
        EXPECT_EQ(dialog.lblDialogTitle()->text(), "Select From Discovered Controllers");
        // Escape is pressed while the ping runs, and the window must stay visible.
        ASSERT_TRUE(PumpUntil([&] { return dialog.Pinging(); }, 2s));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        escapeIgnored = dialog.isVisible();
        ASSERT_TRUE(PumpUntil([&] { return !dialog.Pinging(); }, 15s));
        for (int i = 0; i < dialog.List()->count(); ++i)
            listed.emplace_back(dialog.List()->item(i)->data(kTagRole).toString().toStdString(),
                                dialog.List()->item(i)->foreground().color());
        // The taken ID is refused and the window stays.
        dialog.List()->setCurrentRow(dialog.List()->count() - 1);
        for (int i = 0; i < dialog.List()->count(); ++i)
            if (dialog.List()->item(i)->data(kTagRole).toString() == "0180A2C4")
                dialog.List()->setCurrentRow(i);
        dialog.btnOk()->click();
        EXPECT_TRUE(dialog.isVisible());
        // Row 0 is D2 after sorting; OK assigns it and closes the window.
        dialog.List()->setCurrentRow(0);
        dialog.btnOk()->click();
    };
    session.Window->DeviceInfoTab()->ShowDevice(session.TargetTag);
    EXPECT_TRUE(session.Window->SelectFromDiscovered(session.TargetTag));
    EXPECT_TRUE(escapeIgnored);
    ASSERT_EQ(listed.size(), 4u);
    // D2 (40) comes before D1 (80), so a lower number ranks as stronger; D0 and C4 follow in
    // RssiColour(0).
    EXPECT_EQ(listed[0].first, "01A0B0D2");
    EXPECT_EQ(listed[1].first, "01A0B0D1");
    EXPECT_EQ(listed[0].second, RssiColour(40));
    EXPECT_EQ(listed[1].second, RssiColour(80));
    for (size_t i = 2; i < 4; ++i)
        EXPECT_EQ(listed[i].second, RssiColour(0)) << listed[i].first;
    EXPECT_EQ(std::count(session.Dialogs.Shown.begin(), session.Dialogs.Shown.end(),
                         "error: Duplicate Radio ID / The radio ID entered is already assigned to another device"),
              1);
    EXPECT_EQ(RadioIdToString(session.Target().GetBaseRadioId()), "01A0B0D2");
    // The assigned controller leaves the discovered set and the list, leaving 4 − 1 = 3 rows.
    EXPECT_EQ(session.Window->DiscoveredControllers().DeviceByBaseRadioId(Uint32ToRadioId(0x01A0B0D2)), nullptr);
    EXPECT_EQ(session.Window->DiscoveredList()->count(), 3);
}

// A cancel or close of the select window during its ping waits for the ping to end; nothing is freed under it.
TEST(TransferWindows, SelectClosedDuringItsPing) {
    // Only D1 of the three discovered copies has a simulated controller.
    Session session(TLinkTableType::lttTessaro0, {test::SimController("01A0B0D1")});
    for (uint32_t id : {0x01A0B0D1u, 0x01A0B0D5u, 0x01A0B0D6u}) {
        auto controller = session.Target().CreateCopy();
        controller->SetDeviceUID(TGuid::NewGuid());
        controller->SetBaseRadioId(Uint32ToRadioId(id));
        session.Window->DiscoveredControllers().Add(std::move(controller));
    }
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TSelectFromDiscoveredDialog&>(shown);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Pinging(); }, 2s));
        // Close and Cancel during the ping must both leave the window up and the ping running.
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel()->click();
        EXPECT_TRUE(dialog.Pinging());
    };
    // The selection fails and no discovered controller is removed, so the count stays 3.
    EXPECT_FALSE(session.Window->SelectFromDiscovered(session.TargetTag));
    EXPECT_EQ(session.Window->DiscoveredControllers().Count(), 3);
}

// Find/Refresh on the discovered list: the controller whose firmware matches the library is listed, the one
// whose firmware cannot be read is not.
TEST(TransferWindows, FindRefreshFillsTheDiscoveredList) {
    // Only the first controller's memory carries firmware details; the second has none, so its
    // firmware cannot be read.
    const json firmware = {{"fill", "FF"}, {"firmware", {{"version", "1.0.0.5"}, {"name", "TSR-TP8"}}}};
    // Each controller answers the ID query after a delay of at most 300 ms.
    const json readable = test::SimController("01A0B0E1", {{"queryIdDelayMaxMs", 300}, {"memory", firmware}});
    const json unreadable = test::SimController("01A0B0E2", {{"queryIdDelayMaxMs", 300}});
    Session session(TLinkTableType::lttTessaro0, {readable, unreadable});
    session.Drive = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TFindControllersDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Searching for Lighting Controllers");
        EXPECT_EQ(dialog.lblDialogTitle()->text(), "Discover Lighting Controllers");
        Watched seen;
        seen.Follow(dialog);
        EXPECT_TRUE(seen.Saw("Querying lighting controller radio identifiers"));
        EXPECT_TRUE(seen.Saw("Requesting firmware versions from lighting controllers"));
    };
    // Find/Refresh opens the find window through RunModal; only the controller with readable
    // firmware is added.
    session.Window->DiscoveredButton("Find/Refresh")->click();
    ASSERT_EQ(session.Window->DiscoveredControllers().Count(), 1);
    ASSERT_EQ(session.Window->DiscoveredList()->count(), 1);
    EXPECT_TRUE(session.Window->DiscoveredList()->item(0)->text().startsWith("Tessaro TP8 Panel Controller, Version"));
    EXPECT_EQ(session.Window->DiscoveredList()->item(0)->data(kDetailRole).toString().left(15), "(ID: 01A0B0E1) ");

    // Identify on the list: unlock, action, lock as timed steps while the window keeps running.
    session.Window->DiscoveredList()->setCurrentRow(0);
    // Identify runs as a window command while the window keeps running, and the test pumps until
    // that command succeeds.
    session.Window->DiscoveredButton("Identify")->click();
    ASSERT_NE(session.Window->RemanCommand(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return session.Window->RemanCommand()->Succeeded(); }, 10s));
    // The simulator log must show an action for E1 and then a lock for it stamped at or after that
    // action.
    const auto action = session.Sim->WaitForLog(
        [](const json& line) { return line.value("event", "") == "action" && line.value("id", "") == "01A0B0E1"; }, 5s);
    ASSERT_TRUE(action);
    EXPECT_TRUE(session.Sim->WaitForLog(
        [&](const json& line) {
            return line.value("event", "") == "locked" && line.value("id", "") == "01A0B0E1" &&
                   line["t"] >= (*action)["t"];
        },
        5s));
}

} // namespace
} // namespace brevanti

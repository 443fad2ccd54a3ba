/*
 * Drives the main window's "Commission Site…" command end to end against a simulator that answers
 * for two controllers. The test saves a project of one rocker and three controllers, one of which
 * has no radio ID, and starts the window on the simulator's gateway port with shortened radio and
 * reset pauses. The RunModal hook replaces the dialog's modal loop: it starts the run, tries
 * Escape and close, pumps until the run ends, and copies the rows, summary and report line into
 * `seen`. The command must stay disabled until the gateway lamp is lit, and a project with unsaved
 * changes must be asked about before anything runs.
 */
#include "commissioning/project_builder.h"
#include "model/json_file.h"
#include "model/model_test_util.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "ui/commission_site_dialog.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui_test_app.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The window's "Commission Site…" over the simulator: the rows fill as the run goes, Escape and the close button
// are ignored while it runs, and the end shows the summary and the report saved beside the project.
TEST(CommissionSiteWindow, RowsFollowTheRunWhichCannotBeClosedAndEndsWithItsReport) {
    UiApplication();
    TempFolder folder;
    // The two simulated radio IDs match "East lights" and "West lights" below, so only those two
    // rows can reach "Verified".
    TSimProcess sim(json{{"controllers", {SimController("01A0B031"), SimController("01A0B032")}}});
    TMainWindowOptions options;
    options.ProjectFile = folder.File("Annex.bpf");
    {
        ProjectBuilder builder;
        const TDbDevice& rocker = builder.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, Rocker());
        // "Spare" gets ID 0, which the run reports as "Skipped: no radio ID" with radio ID "-" and
        // progress 0. Each controller takes a link from rocker channel 1.
        for (auto [name, id] :
             {std::pair{"East lights", 0x01A0B031u}, std::pair{"Spare", 0u}, std::pair{"West lights", 0x01A0B032u}}) {
            const TDbDevice& controller = builder.Add(name, TLinkTableType::lttLegacyNoSubprocessor, id, Outputs(2),
                                                      {{0, "Level", "0010", 1, 40}});
            builder.Link(rocker, 1, controller, 1);
        }
        TBrevantiProject project;
        // Swap moves the builder's device list into the project before it is written to the file
        // the window opens.
        project.Devices().Swap(builder.Devices);
        ASSERT_TRUE(WriteProjectToFile(project, options.ProjectFile));
    }
    ScriptedDialogs dialogs;
    options.Dialogs = &dialogs;
    options.PreferencesPath = folder.File("BrevantiPreferences.txt");
    options.LibraryPath = folder.File("NorvaleData.sdb");
    options.ListMachinePorts = false;
    options.Ports = {sim.GetGatewayPort()};
    // The short radio timing and the 100 ms pauses after learn start and stop keep three devices
    // well inside the 60 s wait further down.
    options.SiteRunTiming = SimQuickTiming();
    TCommissioningTiming reset;
    reset.ResetAfterLearnStart = 100ms;
    reset.ResetAfterLearnStop = 100ms;
    options.SiteRunCommissioningTiming = reset;
    int shown = 0;
    struct Seen {
        bool RunningAfterEscape = false, RunningAfterClose = false, VisibleWhileRunning = false;
        bool CloseEnabledWhileRunning = true, CancelEnabledWhileRunning = false;
        std::vector<std::string> Statuses, RadioIds;
        std::vector<int> Progress;
        std::string Summary, Report;
        bool ClosedByEscapeAtTheEnd = false;
    } seen;
    // Returns the dialog's result as a real modal loop would. Everything it observes is recorded
    // in `seen` and checked only after the trigger returns.
    options.RunModal = [&](QDialog& shownDialog) {
        ++shown;
        auto& dialog = dynamic_cast<TCommissionSiteDialog&>(shownDialog);
        dialog.show();
        dialog.StartButton()->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        seen.RunningAfterEscape = dialog.IsRunning();
        dialog.close();
        seen.RunningAfterClose = dialog.IsRunning();
        seen.VisibleWhileRunning = dialog.isVisible();
        seen.CloseEnabledWhileRunning = dialog.CloseButton()->isEnabled();
        seen.CancelEnabledWhileRunning = dialog.CancelButton()->isEnabled();
        // Pumping the event loop is what lets the queued results reach the rows while this hook
        // still holds the dialog.
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsRunning(); }, 60s));
        for (int i = 0; i < dialog.Rows()->topLevelItemCount(); ++i) {
            seen.Statuses.push_back(dialog.Rows()->topLevelItem(i)->text(2).toStdString());
            seen.RadioIds.push_back(dialog.Rows()->topLevelItem(i)->text(1).toStdString());
            seen.Progress.push_back(dialog.RowProgress(i)->value());
        }
        seen.Summary = dialog.SummaryLine()->text().toStdString();
        seen.Report = dialog.ReportLine()->text().toStdString();
        // Once the run is over, Escape must close the dialog, unlike the earlier attempt.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        seen.ClosedByEscapeAtTheEnd = !dialog.isVisible();
        return dialog.result();
    };
    TfrmBrevantiMain window(std::move(options));
    QAction* command = window.Action(kCommissionSite);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isEnabled()) << "no gateway yet";
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Lamp()->IsLit(); }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return !window.Document().GetCurrentFileName().empty(); }, 2s));
    EXPECT_TRUE(command->isEnabled());

    // Unsaved changes are saved first; declining runs nothing.
    window.Document().SetModified();
    // Counting the prompts so far lets the test require exactly one new one, which names the
    // unsaved changes, while `shown` stays 0.
    const size_t asked = dialogs.Shown.size();
    command->trigger();
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(dialogs.Shown.size(), asked + 1);
    EXPECT_NE(dialogs.Shown.back().find("unsaved changes"), std::string::npos) << dialogs.Shown.back();
    // With the flag cleared, the second trigger skips the save question and opens the dialog.
    window.Document().SetModified(false);

    command->trigger();
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(seen.RunningAfterEscape);
    EXPECT_TRUE(seen.RunningAfterClose);
    EXPECT_TRUE(seen.VisibleWhileRunning);
    EXPECT_FALSE(seen.CloseEnabledWhileRunning);
    EXPECT_TRUE(seen.CancelEnabledWhileRunning);
    EXPECT_EQ(seen.Statuses, (std::vector<std::string>{"Verified", "Skipped: no radio ID", "Verified"}));
    EXPECT_EQ(seen.RadioIds, (std::vector<std::string>{"01A0B031", "-", "01A0B032"}));
    EXPECT_EQ(seen.Progress, (std::vector<int>{100, 0, 100}));
    EXPECT_EQ(seen.Summary, "2 verified, 0 failed, 1 skipped");
    // The report is named after the project file, so "Annex.bpf" gives "Annex-commissioning.json"
    // in the same folder.
    const std::string reportFile = folder.File("Annex-commissioning.json");
    EXPECT_EQ(seen.Report, "Report saved to " + reportFile);
    EXPECT_TRUE(seen.ClosedByEscapeAtTheEnd);
    std::ifstream in(reportFile);
    ASSERT_TRUE(in.good());
    // The saved report agrees with the two "Verified" rows.
    EXPECT_EQ(json::parse(in)["summary"]["verified"], 2);
}

} // namespace
} // namespace brevanti

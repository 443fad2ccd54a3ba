// The whole-site run in process against brevanti-sim controllers: one upload after the other on the loop, the rows
// it keeps, Cancel between devices, and the report beside the project.
#include "commissioning/site_commissioning.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "project_fixture.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// Connects a real serial interface to the simulator's port. ListPorts is narrowed to that one
// port, so AutoConnect can only pick it. The constructor pumps the loop for up to 10 s until the
// controller reports a connection and records a failed expectation if it does not.
struct LiveGateway {
    TUiLoop Loop;
    std::unique_ptr<TEnOceanSerialInterface> Gateway;
    std::unique_ptr<TGatewayConnectionController> Controller;

    explicit LiveGateway(const std::string& port) {
        TGatewayOptions options;
        options.ListPorts = [port] { return std::vector<std::string>{port}; };
        Gateway = std::make_unique<TEnOceanSerialInterface>(Loop, std::make_unique<TSerialPort>(Loop), options);
        Controller = std::make_unique<TGatewayConnectionController>(*Gateway);
        Gateway->AutoConnect();
        EXPECT_TRUE(Loop.PumpFor([&] { return Controller->IsConnected(); }, 10s));
    }
    // Controller is released before Gateway, which it was built on, and both go before Loop, which
    // Gateway uses.
    ~LiveGateway() {
        Controller.reset();
        Gateway.reset();
    }
};

// Shortens the three reset waits to 20 ms each, so simulated uploads do not spend long in them.
TCommissioningTiming QuickReset() {
    TCommissioningTiming timing;
    timing.ResetAfterUnlock = 20ms;
    timing.ResetAfterLearnStart = 20ms;
    timing.ResetAfterLearnStop = 20ms;
    return timing;
}

// A rocker linked to controllers with one setting each; the last one added is placed in the site's only room, so
// the site order puts it first.
struct SiteProject {
    TBrevantiProject Project;
    std::vector<TGuid> Controllers;

    // Controller i gets radio ID ids[i], two outputs and a one-byte Level setting at 0010 with
    // value 10 + i. The rocker's paddle A (position 1) is linked to its first output. An ID of 0
    // leaves that controller without a radio ID.
    explicit SiteProject(const std::vector<uint32_t>& ids) {
        test::ProjectBuilder builder;
        const TDbDevice& rocker = builder.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
        for (size_t i = 0; i < ids.size(); ++i) {
            const TDbDevice& controller =
                builder.Add("Controller " + std::to_string(i), TLinkTableType::lttLegacyNoSubprocessor, ids[i],
                            test::Outputs(2), {{0, "Level", "0010", 1, double(10 + i)}});
            builder.Link(rocker, 1, controller, 1);
            Controllers.push_back(controller.GetDeviceUID());
        }
        // Moves the built devices into the project; the builder is destroyed holding the project's
        // empty set.
        Project.Devices().Swap(builder.Devices);
    }
    // Adds a building with its default children and puts the last controller into the first room
    // of the first floor, which moves it to the front of the run order.
    void PlaceLastInRoom() {
        TBuilding* building = Project.Site().AddBuildingAndDefaultChildren("Main");
        const TPhysicalSpace& room = building->Floors()[0].PhysicalSpaces()[0];
        Project.Devices().DeviceByUID(Controllers.back())->SetSpaceUID(room.GetUID());
    }
};

// Formats each row as "Name: outcome", so a whole run compares as one vector and prints readably
// when an assertion fails.
std::vector<std::string> Outcomes(const TSiteCommissioningWorkflow& run) {
    std::vector<std::string> outcomes;
    for (const auto& row : run.GetRows())
        outcomes.push_back(row.Name + ": " + SiteOutcomeName(row.Outcome));
    return outcomes;
}

// Returns log.size() when the ID never appears; the cancel test uses that to mean the controller
// was never contacted.
size_t FirstEvent(const std::vector<json>& log, const std::string& id) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].value("id", "") == id)
            return i;
    return log.size();
}

// Returns 0 when the ID never appears, so an order check against a missing device compares against
// the start of the log.
size_t LastEvent(const std::vector<json>& log, const std::string& id) {
    size_t last = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].value("id", "") == id)
            last = i;
    return last;
}

// Two verified, one failing on a stuck byte, one without a radio ID skipped; in site order, one device at a time,
// and the report beside the project says the same.
TEST(SiteCommissioning, RunsTheSiteInOrderAndReportsEveryDevice) {
    // The third ID is 0, so Controller 2 has no radio ID; the last controller, 01A0B004, is placed
    // in the room.
    SiteProject site({0x01A0B001, 0x01A0B002, 0, 0x01A0B004});
    site.PlaceLastInRoom();
    // The simulator has no controller for the zero ID. 01A0B002 has a stuck-byte fault at 0010,
    // the address of every controller's Level setting, so its settings validation is expected to
    // fail.
    test::TSimProcess sim(
        json{{"controllers",
              {test::SimController("01A0B001"),
               test::SimController("01A0B002", {{"faults", {{"stuck", {{{"address", "0010"}, {"value", "00"}}}}}}}),
               test::SimController("01A0B004")}}});
    LiveGateway live(sim.GetGatewayPort());

    TSiteCommissioningWorkflow run(live.Loop, live.Gateway.get(), site.Project);
    run.SetTiming(test::SimQuickTiming());
    run.SetCommissioningTiming(QuickReset());
    // The rocker has nothing to upload and gets no row; the room's device comes first.
    ASSERT_EQ(run.GetRows().size(), 4u);
    EXPECT_EQ(run.GetRows()[0].Name, "Controller 3");
    EXPECT_EQ(run.GetRows()[3].Outcome, TSiteOutcome::soSkipped) << "known before the start";

    std::set<int> uploaded;
    std::vector<int> progress;
    bool finished = false;
    // Runs on every row update. It records which rows ever reached soRunning, collects row 0's
    // progress values, and checks after each change that at most one row is running.
    run.OnRowChanged = [&](int row) {
        if (run.GetRows()[size_t(row)].Outcome == TSiteOutcome::soRunning)
            uploaded.insert(row);
        if (row == 0)
            progress.push_back(run.GetRows()[0].Progress);
        // Never two uploads at once.
        int active = 0;
        for (const auto& r : run.GetRows())
            active += r.Outcome == TSiteOutcome::soRunning;
        EXPECT_LE(active, 1);
    };
    run.OnFinished = [&] { finished = true; };
    run.Start();
    // Pumps until OnFinished sets the flag or 120 s pass; on timeout the outcomes reached so far
    // are printed.
    ASSERT_TRUE(live.Loop.PumpFor([&] { return finished; }, 120s)) << testing::PrintToString(Outcomes(run));

    // Controller 3 comes first because of its room, then the others follow in the order they were
    // added.
    EXPECT_EQ(Outcomes(run), (std::vector<std::string>{"Controller 3: verified", "Controller 0: verified",
                                                       "Controller 1: failed", "Controller 2: skipped"}));
    EXPECT_EQ(run.SummaryText(), "2 verified, 1 failed, 1 skipped");
    const TSiteDeviceRow& failed = run.GetRows()[2];
    EXPECT_EQ(failed.FailedStage, "validate operating settings");
    EXPECT_EQ(failed.Status.rfind("Failed: ", 0), 0u) << failed.Status;
    EXPECT_EQ(failed.Stage, "Validating Operating Settings...") << "the row shows where the upload stopped";
    EXPECT_EQ(run.GetRows()[3].Status, "Skipped: no radio ID");
    EXPECT_FALSE(run.GetRows()[3].Attempted);
    // Row 3 was skipped before the start and never entered soRunning, so only rows 0 to 2 appear.
    EXPECT_EQ(uploaded, (std::set<int>{0, 1, 2}));
    ASSERT_FALSE(progress.empty());
    // Row 0's progress values must not decrease and must end at 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    // The controllers saw the uploads strictly one after the other, in the run's order.
    const auto log = sim.GetLog();
    // Each device's last log line comes before the next device's first line, so the simulator saw
    // no overlap, in row order 01A0B004, 01A0B001, then 01A0B002.
    EXPECT_LT(LastEvent(log, "01A0B004"), FirstEvent(log, "01A0B001"));
    EXPECT_LT(LastEvent(log, "01A0B001"), FirstEvent(log, "01A0B002"));

    test::ScratchFolder folder;
    const std::string projectFile = folder.File("North Wing.bpf");
    // The report sits beside the project, with the extension replaced by "-commissioning.json", as
    // the expectation below shows for "North Wing.bpf".
    const std::string reportFile = SiteReportFileName(projectFile);
    EXPECT_EQ(reportFile, folder.File("North Wing-commissioning.json"));
    std::string error;
    ASSERT_TRUE(WriteSiteReport(run, projectFile, live.Gateway->GetConnectionIdentity(), reportFile, error)) << error;
    std::ifstream in(reportFile);
    const json report = json::parse(in);
    EXPECT_EQ(report["project"], projectFile);
    EXPECT_EQ(report["gateway"]["port"], sim.GetGatewayPort());
    EXPECT_EQ(report["started"].get<std::string>().size(), 20u); // 2026-01-01T00:00:00Z
    EXPECT_EQ(report["summary"]["verified"], 2);
    EXPECT_EQ(report["summary"]["failed"], 1);
    EXPECT_EQ(report["summary"]["skipped"], 1);
    // Report devices follow row order: index 0 is the room's controller and index 3 the skipped
    // one, which has no regions entry because it was not attempted.
    ASSERT_EQ(report["devices"].size(), 4u);
    EXPECT_EQ(report["devices"][0]["radioId"], "01A0B004");
    EXPECT_EQ(report["devices"][0]["outcome"], "verified");
    EXPECT_EQ(report["devices"][2]["outcome"], "failed");
    EXPECT_EQ(report["devices"][2]["failedStage"], "validate operating settings");
    EXPECT_EQ(report["devices"][3]["outcome"], "skipped");
    EXPECT_EQ(report["devices"][3]["reason"], "no radio ID");
    EXPECT_FALSE(report["devices"][3].contains("regions"));
}

// Cancel while the first device uploads: that upload completes and verifies, the others are never touched.
TEST(SiteCommissioning, CancelStopsBeforeTheNextDevice) {
    SiteProject site({0x01A0B011, 0x01A0B012, 0x01A0B013});
    test::TSimProcess sim(
        json{{"controllers",
              {test::SimController("01A0B011"), test::SimController("01A0B012"), test::SimController("01A0B013")}}});
    LiveGateway live(sim.GetGatewayPort());
    TSiteCommissioningWorkflow run(live.Loop, live.Gateway.get(), site.Project);
    run.SetTiming(test::SimQuickTiming());
    run.SetCommissioningTiming(QuickReset());
    // Cancel is requested from the first update of row 0 that shows progress above zero, that is,
    // while its upload is under way. The test expects that upload to finish and the other rows to
    // end as cancelled.
    run.OnRowChanged = [&](int row) {
        if (row == 0 && run.GetRows()[0].Progress > 0)
            run.Cancel();
    };
    bool finished = false;
    run.OnFinished = [&] { finished = true; };
    run.Start();
    ASSERT_TRUE(live.Loop.PumpFor([&] { return finished; }, 60s));
    EXPECT_EQ(Outcomes(run), (std::vector<std::string>{"Controller 0: verified", "Controller 1: cancelled",
                                                       "Controller 2: cancelled"}));
    EXPECT_EQ(run.SummaryText(), "1 verified, 0 failed, 0 skipped, 2 cancelled");
    // The first upload ran to its end (its lock went out); nothing was sent to the others.
    EXPECT_TRUE(sim.WaitForLog(
        [](const json& line) { return line.value("id", "") == "01A0B011" && line.value("event", "") == "locked"; },
        3s));
    const auto log = sim.GetLog();
    // FirstEvent returns log.size() when an ID never appears, so these two lines assert that the
    // other controllers got nothing.
    EXPECT_EQ(FirstEvent(log, "01A0B012"), log.size());
    EXPECT_EQ(FirstEvent(log, "01A0B013"), log.size());
}

// Without a gateway nothing is reached and the run still ends; a report that cannot be written says so.
TEST(SiteCommissioning, NoGatewayEndsTheRunAndAFailedReportWriteIsReported) {
    SiteProject site({0x01A0B021, 0x01A0B022});
    TUiLoop loop;
    // With a null gateway the first device fails and the rest are marked not reached, and the run
    // must still reach OnFinished.
    TSiteCommissioningWorkflow run(loop, nullptr, site.Project);
    bool finished = false;
    run.OnFinished = [&] { finished = true; };
    run.Start();
    ASSERT_TRUE(loop.PumpFor([&] { return finished; }, 5s));
    EXPECT_EQ(Outcomes(run), (std::vector<std::string>{"Controller 0: failed", "Controller 1: not reached"}));
    EXPECT_EQ(run.GetRows()[1].Status, "Not reached: No gateway");

    test::ScratchFolder folder;
    // site.bpf is created as a regular file, so a report path that treats it as a folder cannot be
    // written; the error text must name the report file.
    const std::string notAFolder = folder.File("site.bpf");
    std::ofstream(notAFolder) << "{}";
    std::string error;
    EXPECT_FALSE(WriteSiteReport(run, notAFolder, {}, notAFolder + "/site-commissioning.json", error));
    EXPECT_NE(error.find("site-commissioning.json"), std::string::npos) << error;
    // A good write replaces an older report whole.
    const std::string reportFile = SiteReportFileName(notAFolder);
    // The older report holds 100000 bytes, so a write that only overwrote the start would leave
    // trailing bytes, and the JSON parse below would fail.
    std::ofstream(reportFile) << std::string(100000, 'x');
    ASSERT_TRUE(WriteSiteReport(run, notAFolder, {}, reportFile, error)) << error;
    std::ifstream in(reportFile);
    EXPECT_EQ(json::parse(in)["summary"]["notReached"], 1);
}

} // namespace
} // namespace brevanti

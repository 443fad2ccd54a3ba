/*
 * Runs each commissioning workflow against a simulated controller and presses Cancel from the
 * status-change callback once a chosen status text appears. It then pumps the UI loop until the
 * workflow stops. Each case checks that the workflow failed with the cancelled failure and
 * "Cancelled" text, and that the project's link count is unchanged. It also reads the simulator's
 * log to see whether a lock followed the last unlock. The Gateway helper's constructor blocks
 * until the auto-connect port search ends, so a test can assert the connection straight away.
 */
#include "commissioning/transfer_workflows.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "project_fixture.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// Cancelling a running workflow against brevanti-sim controllers, in this process: the block under way completes,
// nothing after it is sent, the device is locked again (except after a learn request) and the project is unchanged.
namespace brevanti {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kTargetId = 0x01A0B0C0;
// The same radio id as kTargetId, in text form; the simulator config takes it and Last compares
// each log line's "id" field against it.
const char* const kTarget = "01A0B0C0";

// The loop playing the UI thread and a gateway connected to the simulator's port.
struct Gateway {
    // Declared first because members are built in declaration order: Interface is handed the loop,
    // and Controller then wraps Interface.
    TUiLoop Loop;
    TEnOceanSerialInterface Interface;
    TGatewayConnectionController Controller;
    bool SearchFinished = false;

    explicit Gateway(const std::string& port)
        : Interface(Loop, std::make_unique<TSerialPort>(Loop), Options(port)), Controller(Interface) {
        // Set before AutoConnect so the end of the search cannot be missed.
        Controller.OnSearchFinished = [this] { SearchFinished = true; };
        Interface.AutoConnect();
        // Waits at most 20 seconds; if the search never ends, the IsConnected assertion in the
        // test reports it.
        Loop.PumpFor([this] { return SearchFinished; }, 20s);
    }
    static TGatewayOptions Options(const std::string& port) {
        TGatewayOptions options;
        // Only the simulator's port is offered, so auto-connect tries no other serial device.
        options.ListPorts = [port] { return std::vector<std::string>{port}; };
        return options;
    }
    // Pumps the loop until the workflow reports it is no longer running, giving up after 60
    // seconds.
    void RunToEnd(TWorkflow& workflow) { Loop.PumpFor([&] { return !workflow.IsRunning(); }, 60s); }
};

// One simulated controller with the target's id, answering to the default controller unlock code.
json SlowController() {
    // Slow enough answers that every stage lasts long enough to be cancelled in.
    return {{"id", kTarget},
            {"code", RadioIdToString(kDefaultControllerUnlockCode)},
            {"rssi", 50},
            {"answerDelayMs", 60},
            {"memory", {{"fill", "FF"}}}};
}

struct Site {
    test::ProjectBuilder Project;
    TDbDevice* Receiver = nullptr;
    Site() {
        // The receiver gets four outputs and two settings, and the rocker is then linked to two of
        // its channels, so the link count checked after a cancel is not zero.
        Receiver = &Project.Add("Office controller", TLinkTableType::lttTessaro0, kTargetId, test::Outputs(4),
                                {{0, "Level", "0010", 1, 200}, {1, "Delay", "0012", 2, 0x0506}});
        const TDbDevice& rocker = Project.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
        Project.Link(rocker, 1, *Receiver, 1);
        Project.Link(rocker, 2, *Receiver, 2);
    }
};

// Index of the last log line of the event for the target, or npos.
size_t Last(const std::vector<json>& log, const std::string& event) {
    // Keeps overwriting on each match, so the result is the last one: with "unlocked" at index 3
    // and "locked" at 7, Last(log, "locked") is 7.
    size_t last = std::string::npos;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].value("event", "") == event && log[i].value("id", "") == kTarget)
            last = i;
    return last;
}

struct CancelCase {
    const char* Name;
    const char* CancelAt; // the status at which the user presses Cancel
    bool ExpectLock;
};

// Value-parameterised: each CancelCase below runs the same test body.
class CancelBetweenStages : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelBetweenStages, EndsCancelledLockedAndLeavesTheProject) {
    const CancelCase& c = GetParam();
    Site site;
    test::TSimProcess sim(json{{"controllers", {SlowController()}}});
    Gateway gateway(sim.GetGatewayPort());
    ASSERT_TRUE(gateway.Controller.IsConnected());
    const TGuid uid = site.Receiver->GetDeviceUID();
    const int linksBefore = site.Project.Devices.ChannelLinks().Count();

    std::unique_ptr<TWorkflow> workflow;
    const std::string name = c.Name;
    // Any name other than upload, settings or links builds a remote command workflow, choosing
    // identify or learn by the name.
    if (name == "upload")
        workflow = std::make_unique<TUploadWorkflow>(&gateway.Interface, site.Project.Devices, uid);
    else if (name == "settings")
        workflow = std::make_unique<TDownloadSettingsWorkflow>(&gateway.Interface, site.Project.Devices, uid);
    else if (name == "links")
        workflow = std::make_unique<TDownloadLinksWorkflow>(&gateway.Interface, site.Project.Devices, uid);
    else
        workflow = std::make_unique<TRemanCommandWorkflow>(
            &gateway.Interface,
            name == "identify" ? TRemanCommandWorkflow::TCommand::rcIdentify : TRemanCommandWorkflow::TCommand::rcLearn,
            Uint32ToRadioId(kTargetId));
    std::vector<std::string> statuses;
    // Records a status only when it differs from the previous one, and requests Cancel from inside
    // the callback, as a UI handler on the loop thread would.
    workflow->OnChange = [&](TWorkflow& w) {
        if (statuses.empty() || statuses.back() != w.GetStatusText())
            statuses.push_back(w.GetStatusText());
        if (w.GetStatusText() == c.CancelAt)
            w.Cancel();
    };
    // Start is called through the concrete type; the final cast to a reference throws
    // std::bad_cast if the workflow is none of these.
    if (auto* upload = dynamic_cast<TUploadWorkflow*>(workflow.get()))
        upload->Start();
    else if (auto* settings = dynamic_cast<TDownloadSettingsWorkflow*>(workflow.get()))
        settings->Start();
    else if (auto* links = dynamic_cast<TDownloadLinksWorkflow*>(workflow.get()))
        links->Start();
    else
        dynamic_cast<TRemanCommandWorkflow&>(*workflow).Start();
    gateway.RunToEnd(*workflow);

    // Asserted first, with the status text printed, because the checks below mean nothing if the
    // run did not fail.
    ASSERT_TRUE(workflow->Failed()) << workflow->GetStatusText();
    EXPECT_EQ(workflow->GetFailure(), TWorkflowFailure::wfCancelled);
    EXPECT_EQ(workflow->GetStatusText(), "Cancelled");
    EXPECT_EQ(site.Project.Devices.ChannelLinks().Count(), linksBefore);

    // Gives the simulator time to write its log before it is read.
    std::this_thread::sleep_for(300ms); // the simulator logs what it heard
    const std::vector<json> log = sim.GetLog();
    const size_t unlocked = Last(log, "unlocked"), locked = Last(log, "locked");
    // The device must end locked: there is a lock after the last unlock, or there was no unlock at
    // all.
    if (c.ExpectLock) {
        ASSERT_NE(locked, std::string::npos);
        EXPECT_TRUE(unlocked == std::string::npos || locked > unlocked);
    } else {
        // After a learn request no lock may be sent at all.
        EXPECT_EQ(locked, std::string::npos);
    }

    if (name == "upload") {
        const auto& regions = dynamic_cast<TUploadWorkflow&>(*workflow).GetRegions();
        // The link table block that was being written completed; nothing after it was started.
        EXPECT_EQ(regions[0].Outcome, "written");
        EXPECT_EQ(regions[1].Outcome, "not reached");
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Writing Operating Settings..."), 0);
        EXPECT_FALSE(dynamic_cast<TUploadWorkflow&>(*workflow).GetResetSent());
    }
    if (name == "settings") {
        EXPECT_TRUE(dynamic_cast<TDownloadSettingsWorkflow&>(*workflow).GetChanges().empty());
    }
}

// The name generator makes each instance's name end with the case name, such as ".../upload".
INSTANTIATE_TEST_SUITE_P(Workflows, CancelBetweenStages,
                         ::testing::Values(CancelCase{"upload", "Writing Link Table...", true},
                                           CancelCase{"settings", "Downloading Settings...", true},
                                           CancelCase{"links", "Downloading Link Table...", true},
                                           CancelCase{"identify", "Identifying device...", true},
                                           CancelCase{"learn", "Sending learn command...", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CancelBetweenStages, DoesNothingWithoutARun) {
    test::ProjectBuilder project;
    // A null interface, so the workflow has no gateway.
    TUploadWorkflow workflow(nullptr, project.Devices, TGuid::NewGuid());
    workflow.Cancel();
    // Cancel before any run is not kept, so a later Start still fails with the gateway failure
    // rather than as cancelled.
    EXPECT_FALSE(workflow.CancelRequested());
    workflow.Start(); // no gateway: fails as before, not cancelled
    EXPECT_EQ(workflow.GetFailure(), TWorkflowFailure::wfGateway);
}

} // namespace
} // namespace brevanti

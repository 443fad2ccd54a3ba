/*
 * Drives the commissioner and the workflows against a gateway whose fake serial port never
 * answers, so every path ends in failure or at a deadline. Quick shortens every gateway pause and
 * answer window, so that operations which wait on the device end within a few milliseconds.
 * Asynchronous operations report through callbacks and finish only while the test pumps the UI
 * loop with PumpFor until a condition holds or a time limit passes. Some refusals happen at the
 * moment of the call, and those are checked without pumping. The tests cover region validation,
 * request sizes, upload failure kinds, picking a discovered controller, and a stage deadline.
 */
#include "commissioning/norvale_commissioner.h"
#include "commissioning/transfer_workflows.h"
#include "project_fixture.h"
#include "support/fake_serial_port.h"

#include "gateway/ui_loop.h"

#include <gtest/gtest.h>

#include <set>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// A gateway interface whose port has no device behind it: every send fails, nothing ever answers.
struct DeadGateway {
    // Loop is declared before Gateway because members are built in declaration order, and
    // Gateway's initializer takes Loop by reference.
    TUiLoop Loop;
    TEnOceanSerialInterface Gateway{Loop, std::make_unique<test::TFakeSerialPort>(Loop)};
};

// Holds every gateway pause and window to 1 ms, except a 20 ms flash read window, so failed reads
// end quickly.
TGatewayTiming Quick() {
    TGatewayTiming timing;
    timing.RemanUnlockPause = 1ms;
    timing.RemanLockPause = 1ms;
    timing.FlashReadAnswerWindow = 20ms;
    timing.FlashWritePause = 1ms;
    timing.OutboundTimeDelay = 1ms;
    timing.LegacyControllerDelay = 1ms;
    return timing;
}

// A read that fails leaves zeros; an empty legacy table encodes as zeros. The validation must still fail.
TEST(Commissioner, ValidationAfterAFailedReadNeverPasses) {
    DeadGateway dead;
    // Covers both legacy variants, Tessaro and VZA, so each link-table codec meets an all-zero
    // read.
    for (TLinkTableType type : {TLinkTableType::lttLegacySubprocessor, TLinkTableType::lttLegacyNoSubprocessor,
                                TLinkTableType::lttTessaro0, TLinkTableType::lttVZA}) {
        TNorvaleCommissioner commissioner(type);
        commissioner.SetEoSerialInterface(&dead.Gateway);
        commissioner.SetRadioId(Uint32ToRadioId(0x01A0B0C0));
        commissioner.SetTiming(Quick());
        commissioner.OperatingSettings().SetStartAddress(0x10);
        commissioner.OperatingSettings().SetCount(4); // all zero, as a device with zero settings expects
        int events = 0;
        // Both callbacks share one counter, so the pumps below wait for the first and then the
        // second event in turn.
        commissioner.OnAfterLinkTableValidationRequest = [&](TNorvaleCommissioner&) { ++events; };
        commissioner.OnAfterOperatingSettingsValidationRequest = [&](TNorvaleCommissioner&) { ++events; };
        // A true return only means the operation started; its result comes later through the
        // callback.
        ASSERT_TRUE(commissioner.ValidateLinkTable()) << commissioner.GetLastErrorText();
        // One region operation at a time: a second start is refused at once, without an event.
        EXPECT_FALSE(commissioner.ValidateOperatingSettings());
        // PumpFor returns true once the condition holds, within the ten-second limit.
        EXPECT_TRUE(dead.Loop.PumpFor([&] { return events == 1; }, 10s));
        // Zeros from the failed read must not count as a match, even for types whose empty table
        // also encodes as zeros.
        EXPECT_FALSE(commissioner.GetLinkTableValidated()) << LinkTableTypeName(type);
        EXPECT_FALSE(commissioner.GetLastErrorText().empty());
        // Starting again works now that the first validation has finished.
        ASSERT_TRUE(commissioner.ValidateOperatingSettings());
        EXPECT_TRUE(dead.Loop.PumpFor([&] { return events == 2; }, 10s));
        EXPECT_FALSE(commissioner.GetOperatingSettingsValidated()) << LinkTableTypeName(type);
        // The image holds the project's bytes again.
        EXPECT_EQ(commissioner.OperatingSettings().GetImage(), TDynamicByteArray(4, 0));
    }
}

TEST(Commissioner, NothingStartsWithoutAGatewayOrOutsideTheFamily) {
    TNorvaleCommissioner legacy(TLinkTableType::lttLegacyNoSubprocessor);
    // Without a gateway, the call fails at once and sets the error text to "no gateway".
    EXPECT_FALSE(legacy.WriteLinkTable());
    EXPECT_EQ(legacy.GetLastErrorText(), "no gateway");
    DeadGateway dead;
    legacy.SetEoSerialInterface(&dead.Gateway);
    // Legacy types refuse both the pre-commissioned link table and the VZA zone assignments, even
    // with a gateway set.
    EXPECT_FALSE(legacy.WritePrecommissionedLinkTable());
    EXPECT_FALSE(legacy.ReadChannelZoneAssignmentsVZA());
    TNorvaleCommissioner none(TLinkTableType::lttNone);
    none.SetEoSerialInterface(&dead.Gateway);
    // The lttNone type has no link table to read.
    EXPECT_FALSE(none.ReadLinkTable());
    // Request sizes: the VZA link table keeps its own.
    TNorvaleCommissioner vza(TLinkTableType::lttVZA);
    // The settings and zone images follow these limits, while the VZA link-table image stays at 16
    // bytes written and 128 read.
    vza.SetMaxWriteByteCount(64);
    vza.SetMaxReadByteCount(32);
    EXPECT_EQ(vza.LinkTableImage().GetMaxWriteByteCount(), 16);
    EXPECT_EQ(vza.LinkTableImage().GetMaxReadByteCount(), 128);
    EXPECT_EQ(vza.OperatingSettings().GetMaxWriteByteCount(), 64);
    EXPECT_EQ(vza.ChannelZoneAssignmentsVZA().GetMaxReadByteCount(), 32);
}

// Workflows end with a message and a kind of failure, never hang: no gateway, no device, no radio ID, a refusal.
TEST(Workflows, FailFastWithTheirKind) {
    test::ProjectBuilder project;
    const TDbDevice& unassigned = project.Add("ctl", TLinkTableType::lttTessaro0, 0, test::Outputs(1));
    const TDbDevice& assigned = project.Add("ctl2", TLinkTableType::lttTessaro0, 0x01A0B0C0, test::Outputs(1),
                                            {{0, "mode", "0010", 1, 5, "", TDbParamTypeOptions::ptoEnumeration}});
    DeadGateway dead;
    struct Case {
        const char* Name;
        TEnOceanSerialInterface* Gateway;
        TGuid Device;
        bool Strict;
        TWorkflowFailure Failure;
        const char* Text;
    };
    // Each case fails before anything is sent: no gateway is a gateway failure, while a missing
    // radio ID, an unknown UID or a setting strict mode cannot encode is a project failure.
    const Case cases[] = {
        {"no gateway", nullptr, assigned.GetDeviceUID(), false, TWorkflowFailure::wfGateway, "Unable to connect"},
        {"no radio ID", &dead.Gateway, unassigned.GetDeviceUID(), false, TWorkflowFailure::wfProject,
         "Unable to connect to device"},
        {"not in the project", &dead.Gateway, TGuid::NewGuid(), false, TWorkflowFailure::wfProject,
         "Unable to connect to device"},
        {"strict with a setting that cannot be encoded", &dead.Gateway, assigned.GetDeviceUID(), true,
         TWorkflowFailure::wfProject, "cannot be encoded"},
    };
    for (const Case& c : cases) {
        TUploadWorkflow upload(c.Gateway, project.Devices, c.Device);
        upload.SetStrict(c.Strict);
        int changes = 0;
        upload.OnChange = [&](TWorkflow&) { ++changes; };
        // Failed is checked right after Start without pumping, so these refusals must happen
        // inside Start itself.
        upload.Start();
        EXPECT_TRUE(upload.Failed()) << c.Name;
        EXPECT_EQ(upload.GetFailure(), c.Failure) << c.Name;
        EXPECT_NE(upload.GetFailureText().find(c.Text), std::string::npos) << c.Name << ": " << upload.GetFailureText();
        // OnChange must fire at least once so an observer sees the failure.
        EXPECT_GT(changes, 0) << c.Name;
    }
    // A device nobody answers for: the ping finds nothing and the upload stops there.
    TUploadWorkflow upload(&dead.Gateway, project.Devices, assigned.GetDeviceUID());
    // A 50 ms ping inactivity lets the ping stage give up quickly; the loop is pumped until the
    // workflow stops running.
    TGatewayTiming timing = Quick();
    timing.PingInactivity = 50ms;
    upload.SetTiming(timing);
    upload.Start();
    EXPECT_TRUE(dead.Loop.PumpFor([&] { return !upload.IsRunning(); }, 20s));
    EXPECT_EQ(upload.GetFailedStage(), "ping");
    EXPECT_EQ(upload.GetStatusText(), "Device is off line or signal strength is too weak");
}

} // namespace
} // namespace brevanti

namespace brevanti {
namespace {

TEST(SelectFromDiscovered, ListsMatchingControllersAndAssignsWithoutDuplicates) {
    test::ProjectBuilder project, unassigned;
    // The target has no radio ID yet; its type, firmware and version decide which discovered
    // controllers are offered.
    TDbDevice& target = project.Add("Target", TLinkTableType::lttTessaro0, 0, test::Outputs(1));
    target.DeviceType().SetDeviceTypeName("TP8");
    target.DeviceType().SetFirmwareName("TSR-TP8");
    target.DeviceType().SetVersion("1.0.0.10");
    // Other already holds 0x01A0B0C4, which one discovered controller also reports.
    TDbDevice& other = project.Add("Other", TLinkTableType::lttTessaro0, 0x01A0B0C4, test::Outputs(1));
    (void)other;
    struct Case {
        uint32_t Id;
        const char* Type;
        const char* Firmware;
        const char* Version;
        bool Listed;
    };
    const Case cases[] = {
        {0x01A0B0C1, "TP8", "TSR-TP8", "1.0.0.2", true},  // older library version
        {0x01A0B0C2, "TP8", "TSR-TP8", "1.0.0.10", true}, // the same
        {0x01A0B0C3, "TP8", "TSR-TP8", "1.1.0.0", false}, // newer
        {0x01A0B0C5, "TD2", "TSR-TP8", "1.0.0.2", false}, // another type
        {0x01A0B0C6, "TP8", "TSR-TD2", "1.0.0.2", false}, // another firmware
        {0x01A0B0C4, "TP8", "TSR-TP8", "1.0.0.2", true},  // an ID a project device already has
    };
    for (const Case& c : cases) {
        TDbDevice& controller = unassigned.Add("found", TLinkTableType::lttTessaro0, c.Id, test::Outputs(1));
        controller.DeviceType().SetDeviceTypeName(c.Type);
        controller.DeviceType().SetFirmwareName(c.Firmware);
        controller.DeviceType().SetVersion(c.Version);
    }
    // The null gateway is passed through; candidates come from the unassigned list, checked
    // against the project devices.
    TSelectFromDiscoveredWorkflow select(nullptr, unassigned.Devices, project.Devices, target.GetDeviceUID());
    select.Start();
    std::set<uint32_t> listed;
    for (const auto& candidate : select.GetCandidates())
        listed.insert(RadioIdToUint32(candidate.RadioId));
    for (const Case& c : cases)
        EXPECT_EQ(listed.count(c.Id) == 1, c.Listed) << std::hex << c.Id;
    // The first listed candidate is the first case, labeled with its type and version.
    EXPECT_EQ(select.GetCandidates().front().Text, "TP8 (Version 1.0.0.2)");

    std::string error;
    // An ID that a project device already uses is listed but refused, and the error names that
    // device.
    EXPECT_FALSE(select.Select(Uint32ToRadioId(0x01A0B0C4), error));
    EXPECT_NE(error.find("Other"), std::string::npos);
    // Selecting a controller that is not a candidate is refused.
    EXPECT_FALSE(select.Select(Uint32ToRadioId(0x01A0B0C3), error));
    EXPECT_TRUE(select.Select(Uint32ToRadioId(0x01A0B0C2), error)) << error;
    // A successful select gives the target the chosen radio ID and removes that controller from
    // the discovered list, taking it from six to five.
    EXPECT_EQ(RadioIdToString(target.GetBaseRadioId()), "01A0B0C2");
    EXPECT_EQ(unassigned.Devices.IndexOfDevice(Uint32ToRadioId(0x01A0B0C2)), -1);
    EXPECT_EQ(unassigned.Devices.Count(), 5);
}

} // namespace
} // namespace brevanti

namespace brevanti {
namespace {

// A stage whose completion never comes ends at its deadline, stops what runs, and names the stage.
class StuckWorkflow : public TWorkflow {
public:
    using TWorkflow::TWorkflow;
    // Expect registers a stage with a deadline, but only after Begin returns true.
    void Start(std::chrono::milliseconds within) {
        if (Begin())
            Expect("write link table", within);
    }
    int Stopped = 0;

protected:
    // Counts calls so the test can check that the deadline stops running operations exactly once.
    void StopOperations() override { ++Stopped; }
};

TEST(Workflows, AWaitEndsAtItsDeadline) {
    DeadGateway dead;
    StuckWorkflow workflow(&dead.Gateway);
    const auto started = std::chrono::steady_clock::now();
    workflow.Start(100ms);
    EXPECT_TRUE(workflow.IsRunning());
    EXPECT_TRUE(dead.Loop.PumpFor([&] { return !workflow.IsRunning(); }, 10s));
    // The workflow must not end before its 100 ms deadline has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    // A missed deadline counts as a device failure and records the name of the stage that was
    // waiting.
    EXPECT_EQ(workflow.GetFailure(), TWorkflowFailure::wfDevice);
    EXPECT_EQ(workflow.GetFailedStage(), "write link table");
    EXPECT_EQ(workflow.Stopped, 1);
}

} // namespace
} // namespace brevanti

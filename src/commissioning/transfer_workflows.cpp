/*
 * Runs asynchronous commissioning jobs against radio devices through a gateway. The jobs upload a
 * device's configuration, download its settings or its link table, send identify or learn
 * commands, discover controllers, and assign a discovered controller to a project device. Every
 * job builds on TWorkflow, which holds the running, succeeded or failed state, a deadline timer
 * that Expect arms for each stage and Disarm stops, and an OnChange notification. Start calls
 * Begin, and the job then advances from completion callbacks (ping, commissioner stages, reads).
 * Each callback first checks IsRunning and the current stage, so late or repeated callbacks are
 * ignored. Cancel only raises a flag; stage boundaries poll StopIfCancelled, which may relock the
 * device before failing the run.
 */
#include "commissioning/transfer_workflows.h"

#include "gateway/radio_messaging.h"
#include "model/nvx_version.h"

#include <algorithm>
#include <set>

namespace brevanti {

using std::chrono::milliseconds;

namespace {

// Separates the lines with "; ". An empty vector gives an empty string. The separator is chosen by
// whether the output is still empty, so {"a","b"} gives "a; b" but {"","b"} gives just "b".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += (out.empty() ? "" : "; ") + line;
    return out;
}

std::string DeviceTypeName(const TDbDevice& device) {
    return device.DeviceType().GetDeviceTypeName();
}

// The deadline for pinging exactly one device: the pinger's base run, one spacing slot and the
// commissioning margin. Pinging several devices scales the spacing by the count instead.
std::chrono::milliseconds PingWorstCase(const TGatewayTiming& t, const TCommissioningTiming& c) {
    return t.PingMaxRunBase + t.PingSpacing + c.DeadlineMargin;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TWorkflow::TWorkflow(TEnOceanSerialInterface* gateway) : fGateway(gateway) {
    // Without a gateway there is no timer, so Expect and Disarm do nothing. Begin then fails the
    // run anyway.
    if (gateway)
        fDeadline = std::make_unique<TDeadlineTimer>(gateway->GetUiDispatcher());
}

// The cancel-lock sequence is released before the timer whose callback stops it.
TWorkflow::~TWorkflow() {
    fCancelLock.reset();
    fDeadline.reset();
}

// Acts only once per run and only while running. Begin clears the flag for the next run.
// CancelRequestedNow lets a workflow react at once; the remote-command workflow uses it to stop
// its sequence.
void TWorkflow::Cancel() {
    if (!IsRunning() || fCancelRequested)
        return;
    fCancelRequested = true;
    CancelRequestedNow();
}

// Returns false when no cancel is pending, and the caller carries on. Returns true when the run is
// being ended by the cancel, and the caller must then return at once. With no device to lock or no
// gateway it fails immediately. Otherwise it sends one lock step and fails once the sequence
// completes or its deadline expires, whichever comes first. The failure is wfCancelled whether or
// not the lock succeeded.
bool TWorkflow::StopIfCancelled(const TEnOceanRadioId& lockDevice) {
    if (!fCancelRequested || !IsRunning())
        return false;
    Disarm();
    // Both the deadline and the sequence completion may call this. The state check makes the
    // second call a no-op.
    const auto finish = [this] {
        if (fState != TWorkflowState::wsRunning)
            return;
        Fail(TWorkflowFailure::wfCancelled, "cancel", kCancelledText);
    };
    if (lockDevice == kNoRadioId || !fGateway) {
        finish();
        return true;
    }
    // The device may still be unlocked from the stage before; left so, anyone in range could write to it.
    const TEnOceanRemanSecurityCode code = fUnlockCode;
    const TEnOceanRadioId id = lockDevice;
    std::vector<TRemanStep> steps{
        {"lock", [=](TEnOceanSerialInterface& g) { SysExLock(g, code, id, TEnOceanSecurityLevelFormat{}); },
         milliseconds(0)}};
    // The lock's own worst case plus the margin. The Disarm above freed the timer for this use.
    const auto within = TRemanSequence::WorstCase(steps, Timing()) + fCommissioningTiming.DeadlineMargin;
    fCancelLock = std::make_unique<TRemanSequence>(*fGateway);
    if (fDeadline)
        fDeadline->Start(within, [this, finish] {
            if (fCancelLock)
                fCancelLock->Stop();
            finish();
        });
    SetStatus("Locking device...");
    fCancelLock->Start(std::move(steps), [finish](bool, const std::string&) { finish(); });
    return true;
}

// Zero before any run. While running it measures up to now; after a run it is fixed at the end
// time.
std::chrono::steady_clock::duration TWorkflow::Elapsed() const {
    if (fState == TWorkflowState::wsIdle)
        return {};
    const auto end = fState == TWorkflowState::wsRunning ? std::chrono::steady_clock::now() : fEnded;
    return end - fStarted;
}

// An explicit timing override wins, then the gateway's timing, then a default-constructed one.
TGatewayTiming TWorkflow::Timing() const {
    return fTiming.value_or(fGateway ? fGateway->GetTiming() : TGatewayTiming{});
}

// Resets all per-run state so one workflow object can be started again. The state is set to
// running before the gateway check because Fail only acts on a running workflow.
bool TWorkflow::Begin() {
    fStarted = std::chrono::steady_clock::now();
    fState = TWorkflowState::wsRunning;
    fFailure = TWorkflowFailure::wfNone;
    fFailedStage.clear();
    fFailureText.clear();
    fCancelRequested = false;
    fProgress = 0;
    if (!fGateway) {
        Fail(TWorkflowFailure::wfGateway, "gateway", "Unable to connect to device");
        return false;
    }
    return true;
}

void TWorkflow::SetStatus(const std::string& text) {
    fStatus = text;
    Changed();
}

void TWorkflow::SetProgress(int value) {
    fProgress = value;
    Changed();
}

// Every status, progress or outcome change passes through here. Without a handler the change is
// silent.
void TWorkflow::Changed() {
    if (OnChange)
        OnChange(*this);
}

// Ignored unless running, so whichever of Succeed or Fail comes first decides the outcome.
void TWorkflow::Succeed(const std::string& status) {
    if (fState != TWorkflowState::wsRunning)
        return;
    Disarm();
    fEnded = std::chrono::steady_clock::now();
    fState = TWorkflowState::wsSucceeded;
    fStatus = status;
    Changed();
}

// Same first-outcome rule as Succeed. The failure text also becomes the visible status.
void TWorkflow::Fail(TWorkflowFailure kind, const std::string& stage, const std::string& text) {
    if (fState != TWorkflowState::wsRunning)
        return;
    Disarm();
    fEnded = std::chrono::steady_clock::now();
    fState = TWorkflowState::wsFailed;
    fFailure = kind;
    fFailedStage = stage;
    fFailureText = text;
    fStatus = text;
    Changed();
}

// On expiry it stops whatever the subclass has in flight and fails with wfDevice. For example, a
// 4000 ms ping limit gives "No completion of ping within 4000 ms". Completion handlers call Disarm
// before moving on, so a finished stage is not timed out.
void TWorkflow::Expect(const std::string& stage, std::chrono::milliseconds within) {
    if (!fDeadline)
        return;
    fDeadline->Start(within, [this, stage, within] {
        StopOperations();
        Fail(TWorkflowFailure::wfDevice, stage,
             "No completion of " + stage + " within " + std::to_string(within.count()) + " ms");
    });
}

void TWorkflow::Disarm() {
    if (fDeadline)
        fDeadline->Stop();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Shared start of uploads and downloads: the device, its radio ID and the pinger.
const TDbDevice* CheckDevice(const TDbDevices& devices, const TGuid& uid, std::string& error, bool& projectError) {
    // The device must exist and have a base radio ID; otherwise it returns null with the error
    // text set.
    const TDbDevice* device = devices.DeviceByUID(uid);
    projectError = true;
    if (!device || device->GetBaseRadioId() == kNoRadioId) {
        error = "Unable to connect to device";
        return nullptr;
    }
    return device;
}

// Clear comes before Add, so the ping list holds only this one ID. The timing is overridden only
// when one was given.
void StartPing(TEnOceanDevicePinger& pinger, TEnOceanSerialInterface& gateway, const TEnOceanRadioId& id,
               const std::optional<TGatewayTiming>& timing) {
    pinger.SetEnOceanSerialInterface(&gateway);
    if (timing)
        pinger.SetTiming(*timing);
    pinger.Clear();
    pinger.PingList.Lock()->Add(id);
    pinger.PingDevices();
}

// Good means answered, a non-zero level, and a level no greater than kWeakestUsableRssi, since a
// lower byte is a stronger signal. An answer with level 0 is rejected. The level is written out
// even on failure.
bool PingGood(TEnOceanDevicePinger& pinger, const TEnOceanRadioId& id, uint8_t& rssi) {
    rssi = pinger.LastPingRSSI(id);
    return pinger.LastPingAnswered(id) && rssi != 0 && rssi <= TPingStage::kWeakestUsableRssi;
}

// Points the commissioner at the gateway, device and unlock code; gateway timing is applied only
// when overridden.
void Attach(TNorvaleCommissioner& commissioner, TEnOceanSerialInterface* gateway, const TEnOceanRadioId& id,
            const TEnOceanRemanSecurityCode& code, const std::optional<TGatewayTiming>& timing,
            const TCommissioningTiming& commissioningTiming) {
    commissioner.SetEoSerialInterface(gateway);
    commissioner.SetRadioId(id);
    commissioner.SetUnlockCode(code);
    if (timing)
        commissioner.SetTiming(*timing);
    commissioner.SetCommissioningTiming(commissioningTiming);
}

// Stops all five memory-table runs. Nothing is done when no commissioner exists yet, for example
// when a deadline fires during the ping before one is built.
void StopImages(TNorvaleCommissioner* commissioner) {
    if (!commissioner)
        return;
    for (TEnOceanMemTable* image : {&commissioner->LinkTableImage(), &commissioner->PrecommissionedLinkTableImage(),
                                    &commissioner->OperatingSettings(), &commissioner->PrecommissionedSettings(),
                                    &commissioner->ChannelZoneAssignmentsVZA()})
        image->StopRun();
}

} // namespace

TUploadWorkflow::TUploadWorkflow(TEnOceanSerialInterface* gateway, const TDbDevices& devices, const TGuid& deviceUID)
    : TWorkflow(gateway), fDevices(devices), fDeviceUID(deviceUID) {}

// The timer is stopped before the pinger and commissioner it may act on are released.
TUploadWorkflow::~TUploadWorkflow() {
    Disarm();
    fPinger.reset();
    fCommissioner.reset();
}

// Indexed by the Stage value, so this order must match the Stage enumeration from ping through
// done.
const char* TUploadWorkflow::StageName(Stage stage) {
    static const char* const kNames[] = {"ping",
                                         "write link table",
                                         "validate link table",
                                         "write operating settings",
                                         "validate operating settings",
                                         "write channel/zone assignments",
                                         "validate channel/zone assignments",
                                         "reset",
                                         "done"};
    return kNames[stage];
}

TRegionReport& TUploadWorkflow::RegionOf(Stage stage) {
    // Ping and both link-table stages map to region 0, the operating-settings stages to 1, and
    // everything later to 2. For example, stWriteCZ gives 2.
    const size_t index = stage <= stValidateLT ? 0 : stage <= stValidateOS ? 1 : 2;
    return fRegions[index];
}

void TUploadWorkflow::StopOperations() {
    StopImages(fCommissioner.get());
}

// Checks the device, builds and vets the configuration, records per-region plans and wires the
// commissioner, all before anything is sent. Only then does it start the ping that opens the stage
// chain.
void TUploadWorkflow::Start() {
    if (!Begin())
        return;
    std::string error;
    bool projectError = false;
    const TDbDevice* device = CheckDevice(fDevices, fDeviceUID, error, projectError);
    if (!device) {
        Fail(TWorkflowFailure::wfProject, "device", error);
        return;
    }
    fDeviceName = device->GetDeviceDescription();
    fType = device->DeviceType().GetLinkTableType();
    // Everything that can refuse the upload is decided before the first telegram.
    TDeviceConfigurationResult built = BuildDeviceConfiguration(fDeviceUID, fDevices);
    if (!built.Configuration) {
        Fail(TWorkflowFailure::wfProject, "build",
             "Unable to upload to device type " + DeviceTypeName(*device) + ": " + Joined(built.Errors));
        return;
    }
    const TDeviceConfiguration& config = *built.Configuration;
    // In strict mode any build warning refuses the upload; otherwise the warnings are only kept
    // for reporting.
    fWarnings = config.Warnings;
    if (fStrict && !fWarnings.empty()) {
        Fail(TWorkflowFailure::wfProject, "build", "Refused (strict): " + Joined(fWarnings));
        return;
    }
    // A region is marked "skipped" when it does not apply to the link-table type or its image is
    // empty. Other regions keep the default outcome until a stage sets one.
    const auto report = [](const char* name, const TMemoryImage& image, bool applies) {
        TRegionReport region;
        region.Region = name;
        region.Address = image.StartAddress;
        region.Size = static_cast<int>(image.Count());
        region.ReadBlock = image.ReadByteCount;
        region.WriteBlock = image.WriteByteCount;
        if (!applies || image.Empty())
            region.Outcome = "skipped";
        return region;
    };
    // The order must match RegionOf: 0 link table, 1 operating settings, 2 channel/zone. Link
    // tables apply unless the type is lttNone; channel/zone assignments only to lttVZA.
    fRegions = {report("linkTable", config.LinkTableImage, fType != TLinkTableType::lttNone),
                report("operatingSettings", config.OperatingSettings, true),
                report("channelZoneAssignments", config.ChannelZoneAssignmentsVZA, fType == TLinkTableType::lttVZA)};

    fCommissioner = std::make_unique<TNorvaleCommissioner>(fType);
    fCommissioner->LoadConfiguration(config);
    Attach(*fCommissioner, fGateway, device->GetBaseRadioId(), fUnlockCode, fTiming, fCommissioningTiming);
    fCommissioner->TagGUID = fDeviceUID;
    // Every commissioner completion is routed into AfterStage with its own stage, where a callback
    // for any stage but the current one is dropped.
    const auto after = [this](Stage stage) { return [this, stage](TNorvaleCommissioner&) { AfterStage(stage); }; };
    fCommissioner->OnAfterLinkTableWrite = after(stWriteLT);
    fCommissioner->OnAfterLinkTableValidationRequest = after(stValidateLT);
    fCommissioner->OnAfterOperatingSettingsWrite = after(stWriteOS);
    fCommissioner->OnAfterOperatingSettingsValidationRequest = after(stValidateOS);
    fCommissioner->OnAfterChannelZoneAssignmentsVZAWrite = after(stWriteCZ);
    fCommissioner->OnAfterChannelZoneAssignmentsVZAValidationRequest = after(stValidateCZ);
    fCommissioner->OnAfterReset = after(stReset);

    fStage = stPing;
    SetStatus(kStageTexts[stPing]);
    fPinger = std::make_unique<TEnOceanDevicePinger>();
    fPinger->OnAfterDevicePingingCompleted = [this](TEnOceanDevicePinger&) { AfterPing(); };
    // The deadline is armed before the ping starts, so a ping that never completes still ends the
    // run.
    Expect(StageName(stPing), PingWorstCase(Timing(), fCommissioningTiming));
    StartPing(*fPinger, *fGateway, device->GetBaseRadioId(), fTiming);
}

// Runs only while the workflow is still in the ping stage. The measured level is kept in fPingRssi
// for reporting.
void TUploadWorkflow::AfterPing() {
    if (!IsRunning() || fStage != stPing)
        return;
    Disarm();
    SetProgress(14);
    if (!PingGood(*fPinger, fCommissioner->GetRadioId(), fPingRssi)) {
        Fail(TWorkflowFailure::wfDevice, StageName(stPing), TPingStage::kOfflineMessage);
        return;
    }
    Run(stWriteLT);
}

void TUploadWorkflow::Run(Stage stage) {
    // No cancel check on the way to done, so a finished upload is never turned into a
    // cancellation.
    if (stage != stDone && StopIfCancelled(fCommissioner->GetRadioId()))
        return;
    // Stages of regions that are empty or absent on this device are passed over at once.
    while (stage != stReset && stage != stDone && RegionOf(stage).Outcome == "skipped")
        stage = static_cast<Stage>(stage + 1);
    fStage = stage;
    if (stage == stDone) {
        Succeed("Upload complete");
        return;
    }
    SetStatus(kStageTexts[stage]);
    TNorvaleCommissioner& c = *fCommissioner;
    bool started = false;
    milliseconds within{0};
    switch (stage) {
    case stWriteLT:
        // Legacy subprocessor link tables have their own worst case; every other type uses the
        // generic write estimate.
        within = fType == TLinkTableType::lttLegacySubprocessor ? c.LegacyLinkTableWriteWorstCase()
                                                                : c.WriteWorstCase(c.LinkTableImage(), false);
        started = c.WriteLinkTable();
        break;
    case stValidateLT:
        within = c.ReadWorstCase(c.LinkTableImage());
        started = c.ValidateLinkTable();
        break;
    case stWriteOS:
        within = c.WriteWorstCase(c.OperatingSettings(), true);
        started = c.WriteOperatingSettings();
        break;
    case stValidateOS:
        within = c.ReadWorstCase(c.OperatingSettings());
        started = c.ValidateOperatingSettings();
        break;
    case stWriteCZ:
        within = c.WriteWorstCase(c.ChannelZoneAssignmentsVZA(), false);
        started = c.WriteChannelZoneAssignmentsVZA();
        break;
    case stValidateCZ:
        within = c.ReadWorstCase(c.ChannelZoneAssignmentsVZA());
        started = c.ValidateChannelZoneAssignmentsVZA();
        break;
    case stReset:
        within = c.ResetWorstCase();
        started = c.ResetDevice();
        break;
    default:
        break;
    }
    // A stage that cannot even start fails at once with the commissioner's last error, and no
    // deadline is armed.
    if (!started) {
        Fail(TWorkflowFailure::wfDevice, StageName(stage),
             std::string("Unable to start ") + StageName(stage) + ": " + c.GetLastErrorText());
        return;
    }
    Expect(StageName(stage), within);
}

// Records each region's outcome ("written", "verified" or "failed") and advances on success. A
// callback for a stage other than fStage is ignored.
void TUploadWorkflow::AfterStage(Stage stage) {
    if (!IsRunning() || stage != fStage)
        return;
    Disarm();
    TNorvaleCommissioner& c = *fCommissioner;
    // Indexed by the completed stage: finishing stWriteOS sets 56, and validating channel/zone or
    // resetting sets 100. Ping's 14 is set in AfterPing.
    static const int kProgress[] = {14, 28, 42, 56, 71, 86, 100, 100};
    switch (stage) {
    case stWriteLT:
    case stWriteOS:
    case stWriteCZ:
        if (!c.GetLastWriteSuccessful()) {
            RegionOf(stage).Outcome = "failed";
            Fail(TWorkflowFailure::wfDevice, StageName(stage),
                 std::string("Writing failed (") + StageName(stage) + "): " + c.GetLastErrorText());
            return;
        }
        RegionOf(stage).Outcome = "written";
        break;
    case stValidateLT:
    case stValidateOS:
    case stValidateCZ: {
        const bool ok = stage == stValidateLT   ? c.GetLinkTableValidated()
                        : stage == stValidateOS ? c.GetOperatingSettingsValidated()
                                                : c.GetChannelZoneAssignmentsValidated();
        if (!ok) {
            RegionOf(stage).Outcome = "failed";
            const char* text = stage == stValidateLT   ? "Link table validation failed..."
                               : stage == stValidateOS ? "Operating settings validation failed..."
                                                       : "VZA channel-zone assignment validation failed...";
            Fail(TWorkflowFailure::wfDevice, StageName(stage), std::string(text) + " " + c.GetLastErrorText());
            return;
        }
        RegionOf(stage).Outcome = "verified";
        break;
    }
    case stReset:
        // A reset that was not sent fails the upload even though every region was written and
        // verified.
        fResetSent = c.GetLastResetSent();
        if (!fResetSent) {
            Fail(TWorkflowFailure::wfDevice, StageName(stage), "The reset could not be sent: " + c.GetLastErrorText());
            return;
        }
        break;
    default:
        return;
    }
    SetProgress(kProgress[stage]);
    // Goes through Run, so regions marked skipped are passed over there.
    Run(static_cast<Stage>(stage + 1));
}

// ---------------------------------------------------------------------------------------------------------------

TDownloadSettingsWorkflow::TDownloadSettingsWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& devices,
                                                     const TGuid& deviceUID)
    : TWorkflow(gateway), fDevices(devices), fDeviceUID(deviceUID) {}

// The timer is stopped before the pinger and commissioner it may act on are released.
TDownloadSettingsWorkflow::~TDownloadSettingsWorkflow() {
    Disarm();
    fPinger.reset();
    fCommissioner.reset();
}

void TDownloadSettingsWorkflow::StopOperations() {
    StopImages(fCommissioner.get());
}

// Only non-empty images are queued for reading: operating settings first, then channel/zone
// assignments for lttVZA devices. ReadNext walks that queue after the ping, and Decode applies the
// result.
void TDownloadSettingsWorkflow::Start() {
    if (!Begin())
        return;
    std::string error;
    bool projectError = false;
    const TDbDevice* device = CheckDevice(fDevices, fDeviceUID, error, projectError);
    if (!device) {
        Fail(TWorkflowFailure::wfProject, "device", error);
        return;
    }
    TDeviceConfigurationResult built = BuildDeviceConfiguration(fDeviceUID, fDevices, false);
    if (!built.Configuration) {
        Fail(TWorkflowFailure::wfProject, "build",
             "Unable to download settings from device type " + DeviceTypeName(*device) + ": " + Joined(built.Errors));
        return;
    }
    fWarnings = built.Configuration->Warnings;
    const TLinkTableType type = device->DeviceType().GetLinkTableType();
    fCommissioner = std::make_unique<TNorvaleCommissioner>(type);
    fCommissioner->LoadConfiguration(*built.Configuration);
    Attach(*fCommissioner, fGateway, device->GetBaseRadioId(), fUnlockCode, fTiming, fCommissioningTiming);
    if (!fCommissioner->OperatingSettings().GetImage().empty())
        fToRead.push_back(&fCommissioner->OperatingSettings());
    if (type == TLinkTableType::lttVZA && !fCommissioner->ChannelZoneAssignmentsVZA().GetImage().empty())
        fToRead.push_back(&fCommissioner->ChannelZoneAssignmentsVZA());
    // Each read handler checks the read validated before queuing the next read; an invalid
    // response fails the download with no values changed.
    fCommissioner->OnAfterOperatingSettingsRead = [this](TNorvaleCommissioner& c) {
        if (!IsRunning())
            return;
        Disarm();
        if (!c.GetOperatingSettingsValidated()) {
            Fail(TWorkflowFailure::wfDevice, "read operating settings",
                 "Error Downloading Settings: Invalid response (" + c.GetLastErrorText() + ")");
            return;
        }
        ReadNext();
    };
    fCommissioner->OnAfterChannelZoneAssignmentsVZARead = [this](TNorvaleCommissioner& c) {
        if (!IsRunning())
            return;
        Disarm();
        if (!c.GetChannelZoneAssignmentsValidated()) {
            Fail(TWorkflowFailure::wfDevice, "read channel/zone assignments",
                 "Error Downloading Settings: Invalid response (" + c.GetLastErrorText() + ")");
            return;
        }
        ReadNext();
    };
    SetStatus("Pinging device...");
    fPinger = std::make_unique<TEnOceanDevicePinger>();
    fPinger->OnAfterDevicePingingCompleted = [this](TEnOceanDevicePinger&) { AfterPing(); };
    Expect("ping", PingWorstCase(Timing(), fCommissioningTiming));
    StartPing(*fPinger, *fGateway, device->GetBaseRadioId(), fTiming);
}

// A non-zero fNextRead means reading has already begun, so a repeated ping completion is ignored.
void TDownloadSettingsWorkflow::AfterPing() {
    if (!IsRunning() || fNextRead != 0)
        return;
    Disarm();
    SetProgress(20);
    uint8_t rssi = 0;
    if (!PingGood(*fPinger, fCommissioner->GetRadioId(), rssi)) {
        Fail(TWorkflowFailure::wfDevice, "ping", TPingStage::kOfflineMessage);
        return;
    }
    SetStatus("Downloading Settings...");
    ReadNext();
}

// Takes images from fToRead in order and advances fNextRead before starting the read. With an
// empty queue it goes straight to Decode.
void TDownloadSettingsWorkflow::ReadNext() {
    // Also before decoding: a cancelled download leaves the project's values as they were.
    if (StopIfCancelled(fCommissioner->GetRadioId()))
        return;
    if (fNextRead >= fToRead.size()) {
        Decode();
        return;
    }
    TEnOceanMemTable* image = fToRead[fNextRead++];
    // Images are told apart by address: the channel/zone table gets its own read, and any other
    // image is read as operating settings.
    const bool zone = image == &fCommissioner->ChannelZoneAssignmentsVZA();
    const bool started = zone ? fCommissioner->ReadChannelZoneAssignmentsVZA() : fCommissioner->ReadOperatingSettings();
    if (!started) {
        Fail(TWorkflowFailure::wfDevice, "read", "Unable to start the read: " + fCommissioner->GetLastErrorText());
        return;
    }
    Expect(zone ? "read channel/zone assignments" : "read operating settings", fCommissioner->ReadWorstCase(*image));
}

// Maps each addressed setting to its bytes in the downloaded images, decodes them into copies, and
// only then writes values and records the differences.
void TDownloadSettingsWorkflow::Decode() {
    SetProgress(50);
    TDbDevice* device = fDevices.DeviceByUID(fDeviceUID);
    if (!device) {
        Fail(TWorkflowFailure::wfProject, "decode", "The device left the project");
        return;
    }
    // Every setting is decoded before any is changed: all or nothing.
    std::vector<std::pair<TProjectDeviceSetting*, double>> staged;
    for (const auto& channel : device->Channels()) {
        for (const auto& setting : channel->Settings()) {
            const std::string name = setting->ParameterDefn().GetParameterName();
            const auto address = SettingAddress(setting->ParameterInstance(), false);
            if (!address)
                continue; // listed among the warnings when the images were built
            // At least one byte is read even when the storage byte count is 0 or negative.
            const int count = std::max(1, setting->ParameterInstance().GetStorageByteCount());
            TEnOceanMemTable* source = nullptr;
            // Takes the last image whose range holds the whole setting. For example, an image
            // starting at 0x40 with 32 bytes covers up to 0x5F: a 2-byte setting at 0x5E fits
            // (0x5E+2 = 0x60), but one at 0x5F does not.
            for (TEnOceanMemTable* image : fToRead)
                if (*address >= image->GetStartAddress() &&
                    int(*address) + count <= int(image->GetStartAddress()) + image->GetCount())
                    source = image;
            // A setting outside every read image, including the case where nothing was read, fails
            // the whole download.
            if (!source) {
                Fail(TWorkflowFailure::wfDevice, "decode", "Error downloading setting: " + name);
                return;
            }
            auto copy = setting->CreateCopy();
            if (!copy->ValueFromEngineeringByteArray(source->GetBytes(*address, count))) {
                Fail(TWorkflowFailure::wfDevice, "decode", "Error downloading setting: " + name);
                return;
            }
            staged.emplace_back(setting.get(), copy->GetValue());
        }
    }
    // Every staged value is written back, but only values that differ are recorded in fChanges
    // with their old and new values.
    for (auto& [setting, value] : staged) {
        if (setting->GetValue() != value) {
            // Searches the device's channels for the one owning the setting to report its index; 0
            // is used when none is found.
            const TProjectDeviceChannel* channel = nullptr;
            for (const auto& candidate : device->Channels())
                for (const auto& s : candidate->Settings())
                    if (s.get() == setting)
                        channel = candidate.get();
            fChanges.push_back({setting->ParameterDefn().GetParameterName(),
                                channel ? channel->Channel().GetDeviceChannelIndex() : 0, setting->GetValue(), value});
        }
        setting->SetValue(value);
    }
    // Counts every decoded setting, changed or not.
    fSettingsRead = static_cast<int>(staged.size());
    SetProgress(100);
    Succeed("Settings downloaded");
}

// ---------------------------------------------------------------------------------------------------------------

TDownloadLinksWorkflow::TDownloadLinksWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& devices,
                                               const TGuid& deviceUID)
    : TWorkflow(gateway), fDevices(devices), fDeviceUID(deviceUID) {}

// The timer is stopped before the pinger and commissioner it may act on are released.
TDownloadLinksWorkflow::~TDownloadLinksWorkflow() {
    Disarm();
    fPinger.reset();
    fCommissioner.reset();
}

void TDownloadLinksWorkflow::StopOperations() {
    StopImages(fCommissioner.get());
}

// After a good ping it reads the link table, and only a validated read is interpreted and applied
// to the project's links.
void TDownloadLinksWorkflow::Start() {
    if (!Begin())
        return;
    std::string error;
    bool projectError = false;
    const TDbDevice* device = CheckDevice(fDevices, fDeviceUID, error, projectError);
    if (!device) {
        Fail(TWorkflowFailure::wfProject, "device", error);
        return;
    }
    const TLinkTableType type = device->DeviceType().GetLinkTableType();
    // Types without a link table are refused before anything is sent.
    if (type == TLinkTableType::lttNone) {
        Fail(TWorkflowFailure::wfProject, "device",
             "Unable to download link table from device type " + DeviceTypeName(*device));
        return;
    }
    fCommissioner = std::make_unique<TNorvaleCommissioner>(type);
    // A request size of 0 (a type size that is a multiple of 256) would never be answered.
    const int readSize = device->DeviceType().GetMaxBlockSizeTx() & 0xFF;
    // Only the low byte of the type's transmit block size is used. For example, 300 gives 44 and
    // 256 gives 0, which falls back to 128.
    fCommissioner->SetMaxReadByteCount(readSize == 0 ? 128 : readSize);
    Attach(*fCommissioner, fGateway, device->GetBaseRadioId(), fUnlockCode, fTiming, fCommissioningTiming);
    fCommissioner->OnAfterLinkTableRead = [this](TNorvaleCommissioner& c) {
        if (!IsRunning())
            return;
        Disarm();
        // Progress reaches 50 even when validation then fails.
        SetProgress(50);
        if (!c.GetLinkTableValidated()) {
            Fail(TWorkflowFailure::wfDevice, "read link table",
                 "Error Downloading Links: Invalid response (" + c.GetLastErrorText() + ")");
            return;
        }
        // A cancelled download changes none of the project's links.
        if (StopIfCancelled(c.GetRadioId()))
            return;
        // The device is looked up again because the project may have changed during the read.
        const TDbDevice* receiver = fDevices.DeviceByUID(fDeviceUID);
        if (!receiver) {
            Fail(TWorkflowFailure::wfProject, "reconcile", "The device left the project");
            return;
        }
        // Reconciling only after a verified read and a complete decode.
        fEntriesRead = c.LinkTable().EntryCount();
        fInterpretation = InterpretLinkTable(*receiver, fDevices, c.LinkTable());
        ApplyLinkTableInterpretation(fDevices, fInterpretation);
        SetProgress(100);
        Succeed("Links downloaded");
    };
    SetStatus("Pinging Device...");
    fPinger = std::make_unique<TEnOceanDevicePinger>();
    fPinger->OnAfterDevicePingingCompleted = [this](TEnOceanDevicePinger&) { AfterPing(); };
    Expect("ping", PingWorstCase(Timing(), fCommissioningTiming));
    StartPing(*fPinger, *fGateway, device->GetBaseRadioId(), fTiming);
}

// Once the link-table read is under way, a repeated ping completion is ignored.
void TDownloadLinksWorkflow::AfterPing() {
    if (!IsRunning() || fCommissioner->IsCommunicating())
        return;
    Disarm();
    SetProgress(20);
    uint8_t rssi = 0;
    if (!PingGood(*fPinger, fCommissioner->GetRadioId(), rssi)) {
        Fail(TWorkflowFailure::wfDevice, "ping", TPingStage::kOfflineMessage);
        return;
    }
    // Checked before the read starts, so a cancel during the ping sends nothing more to the
    // device.
    if (StopIfCancelled(fCommissioner->GetRadioId()))
        return;
    SetStatus("Downloading Link Table...");
    if (!fCommissioner->ReadLinkTable()) {
        Fail(TWorkflowFailure::wfDevice, "read link table",
             "Unable to start the read: " + fCommissioner->GetLastErrorText());
        return;
    }
    Expect("read link table", fCommissioner->ReadWorstCase(fCommissioner->LinkTableImage()));
}

// ---------------------------------------------------------------------------------------------------------------

TRemanCommandWorkflow::TRemanCommandWorkflow(TEnOceanSerialInterface* gateway, TCommand command,
                                             const TEnOceanRadioId& radioId)
    : TWorkflow(gateway), fCommand(command), fRadioId(radioId) {}

// The timer is stopped before the sequence it may stop is released.
TRemanCommandWorkflow::~TRemanCommandWorkflow() {
    Disarm();
    fSequence.reset();
}

void TRemanCommandWorkflow::StopOperations() {
    if (fSequence)
        fSequence->Stop();
}

void TRemanCommandWorkflow::CancelRequestedNow() {
    // The sequence ends at its next pause: the send under way is completed, the rest is not sent.
    if (!fSequence || !fSequence->IsRunning())
        return;
    fSequence->Stop();
    // A learn request leaves the device in learn mode by design, so it is never followed by a lock.
    StopIfCancelled(fCommand == TCommand::rcIdentify ? fRadioId : kNoRadioId);
}

// Sends a fixed REMAN step list. Identify sends unlock, action and lock; learn sends unlock and
// learn start. Each step's last field is the pause after it, and the whole sequence runs under one
// deadline.
void TRemanCommandWorkflow::Start() {
    if (!Begin())
        return;
    // Neither a missing ID nor the broadcast ID may receive these commands.
    if (fRadioId == kNoRadioId || fRadioId == kBroadcastRadioId) {
        Fail(TWorkflowFailure::wfProject, "device", "Unable to connect to device");
        return;
    }
    const TEnOceanRadioId id = fRadioId;
    const TEnOceanRemanSecurityCode code = fUnlockCode;
    const TEnOceanSecurityLevelFormat level;
    const TCommissioningTiming& t = fCommissioningTiming;
    std::vector<TRemanStep> steps;
    if (fCommand == TCommand::rcIdentify) {
        // The action waits for the unlock to take effect, as every other exchange does.
        steps = {
            {"unlock", [=](TEnOceanSerialInterface& g) { SysExUnlock(g, code, id, level); }, t.IdentifyAfterUnlock},
            {"action", [=](TEnOceanSerialInterface& g) { SysExAction(g, id, level); }, t.IdentifyAfterAction},
            {"lock", [=](TEnOceanSerialInterface& g) { SysExLock(g, code, id, level); }, milliseconds(0)}};
        SetStatus("Identifying device...");
    } else {
        steps = {{"unlock", [=](TEnOceanSerialInterface& g) { SysExUnlock(g, code, id, level); }, t.LearnAfterUnlock},
                 {"learn start",
                  [=](TEnOceanSerialInterface& g) {
                      SysExRemoteLearn(g, TEnOceanEEP{}, TRemoteLearnBehavior::rlbStartLearn, id, level);
                  },
                  milliseconds(0)}};
        SetStatus("Sending learn command...");
    }
    // The deadline covers the sequence's worst case for these steps plus the margin.
    const auto within = TRemanSequence::WorstCase(steps, Timing()) + t.DeadlineMargin;
    fSequence = std::make_unique<TRemanSequence>(*fGateway);
    Expect(fCommand == TCommand::rcIdentify ? "identify" : "learn", within);
    // A sequence that reports failure is a gateway failure. On success a pending cancel still
    // wins, and for identify it relocks the device before failing.
    fSequence->Start(std::move(steps), [this](bool ok, const std::string& error) {
        if (!ok) {
            Fail(TWorkflowFailure::wfGateway, "send", "The gateway did not take the request: " + error);
            return;
        }
        if (StopIfCancelled(fCommand == TCommand::rcIdentify ? fRadioId : kNoRadioId))
            return;
        SetProgress(100);
        Succeed("Sent");
    });
}

// ---------------------------------------------------------------------------------------------------------------

TFindControllersWorkflow::TFindControllersWorkflow(TEnOceanSerialInterface* gateway, const TDbDevices* project,
                                                   TLibraryMatch match)
    : TWorkflow(gateway), fProject(project), fMatch(std::move(match)) {}

// The timer is stopped before the reader and requester are released.
TFindControllersWorkflow::~TFindControllersWorkflow() {
    Disarm();
    fReader.reset();
    fRequester.reset();
}

// Releasing the reader and requester is how their runs are stopped here.
void TFindControllersWorkflow::StopOperations() {
    fReader.reset();
    fRequester.reset();
}

// Runs discovery first and then reads each discovered controller's firmware in turn. The discovery
// deadline is the maximum run, one unlock pause, four outbound delays and the margin.
void TFindControllersWorkflow::Start() {
    if (!Begin())
        return;
    SetStatus("Querying lighting controller radio identifiers");
    SetProgress(100);
    fRequester = std::make_unique<TEnOceanDeviceIdRequester>();
    fRequester->SetEnOceanSerialInterface(fGateway);
    if (fTiming)
        fRequester->SetTiming(*fTiming);
    fRequester->SetUnlockCode(fUnlockCode);
    fRequester->Clear();
    fRequester->OnAfterRequestIdsComplete = [this](TEnOceanDeviceIdRequester&) { AfterDiscovery(); };
    const TGatewayTiming t = Timing();
    Expect("discovery",
           t.DiscoveryMaxRun + t.DiscoveryUnlockPause + 4 * t.OutboundTimeDelay + fCommissioningTiming.DeadlineMargin);
    fRequester->RequestIds();
}

// Discovered IDs already used by a project device go to fKnown. Only the others become controllers
// whose firmware is read. Non-empty lists mean this completion has already been handled.
void TFindControllersWorkflow::AfterDiscovery() {
    if (!IsRunning() || !fControllers.empty() || !fKnown.empty())
        return;
    Disarm();
    for (const TEnOceanRadioId& id : fRequester->GetDiscoveredIds()) {
        if (fProject && fProject->DeviceByBaseRadioId(id)) {
            fKnown.push_back(id);
            continue;
        }
        TFoundController found;
        found.RadioId = id;
        fControllers.push_back(found);
    }
    Changed();
    // The firmware reader locks each controller it unlocked; after discovery none is left unlocked.
    if (StopIfCancelled(kNoRadioId))
        return;
    SetProgress(0);
    SetStatus("Requesting firmware versions from lighting controllers");
    fNext = 0;
    ReadNext();
}

// Reads one controller at a time and builds a new reader for each. Progress is set before the
// read: with 3 controllers it shows 33, 66 and then 100.
void TFindControllersWorkflow::ReadNext() {
    if (StopIfCancelled(kNoRadioId))
        return;
    if (fNext >= fControllers.size()) {
        Succeed(std::to_string(fControllers.size()) + " controllers found");
        return;
    }
    SetProgress(static_cast<int>((fNext + 1) * 100 / fControllers.size()));
    fReader = std::make_unique<TNorvaleFirmwareVersionReader>();
    fReader->SetEoSerialInterface(fGateway);
    fReader->SetRadioId(fControllers[fNext].RadioId);
    fReader->SetUnlockCode(fUnlockCode);
    fReader->SetTimeout(fCommissioningTiming.FindFirmwareTimeout);
    if (fTiming)
        fReader->GetBindSource().SetTiming(*fTiming);
    // A read counts only if it succeeded and identified the device. The library match is looked up
    // only then, and only when a matcher was given.
    fReader->OnVersionChanged = [this](TNorvaleFirmwareVersionReader& reader) {
        if (!IsRunning() || fNext >= fControllers.size())
            return;
        Disarm();
        TFoundController& found = fControllers[fNext];
        found.FirmwareRead = reader.LastReadSuccessful() && reader.IsIdentified();
        found.FirmwareName = reader.GetFirmwareName();
        found.FirmwareVersion = reader.GetFirmwareVersion();
        found.Rssi = reader.GetRSSI();
        if (found.FirmwareRead && fMatch)
            if (const auto match = fMatch(found.FirmwareName, found.FirmwareVersion)) {
                found.DeviceType = match->first;
                found.LibraryVersion = match->second;
            }
        ++fNext;
        Changed();
        // The next read starts after this completion has returned to the loop.
        PostIfAlive(fGateway->GetUiDispatcher(), fLifetime.Watch(), [this] { ReadNext(); });
    };
    const TGatewayTiming t = Timing();
    // Allows for two full attempts, each with unlock, lock and retry pauses and two timeouts plus
    // outbound delays, then adds the margin.
    Expect("firmware read", 2 * (t.RemanUnlockPause + t.RemanLockPause + t.FirmwareTryPause +
                                 2 * (fCommissioningTiming.FindFirmwareTimeout + t.OutboundTimeDelay)) +
                                fCommissioningTiming.DeadlineMargin);
    fReader->ReadFirmwareVersionFromDevice();
}

} // namespace brevanti

// ---------------------------------------------------------------------------------------------------------------

namespace brevanti {

// Type name and firmware name must be equal, and the controller's version must compare as not
// greater than the target's. A version that fails to parse throws, and the exception means no
// match.
bool CanMatchControllers(const TDbDevice& controller, const TDbDevice& target) {
    const TDbDeviceType& have = controller.DeviceType();
    const TDbDeviceType& want = target.DeviceType();
    if (have.GetDeviceTypeName() != want.GetDeviceTypeName() || have.GetFirmwareName() != want.GetFirmwareName())
        return false;
    try {
        return TNvxVersionComparer::Compare(TNvxVersion(have.GetVersion()), TNvxVersion(want.GetVersion())) <= 0;
    } catch (const std::exception&) {
        return false;
    }
}

TSelectFromDiscoveredWorkflow::TSelectFromDiscoveredWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& unassigned,
                                                             TDbDevices& project, const TGuid& targetUID)
    : TWorkflow(gateway), fUnassigned(unassigned), fProject(project), fTargetUID(targetUID) {}

// The timer is stopped before the pinger it may act on is released.
TSelectFromDiscoveredWorkflow::~TSelectFromDiscoveredWorkflow() {
    Disarm();
    fPinger.reset();
}

// Candidates are rebuilt before Begin, so the list reflects this call even when the run then
// fails. Each candidate starts with level 0.
void TSelectFromDiscoveredWorkflow::Start() {
    fCandidates.clear();
    const TDbDevice* target = fProject.DeviceByUID(fTargetUID);
    if (target)
        for (const auto& controller : fUnassigned)
            if (CanMatchControllers(*controller, *target)) {
                const TDbDeviceType& type = controller->DeviceType();
                fCandidates.push_back(
                    {controller->GetBaseRadioId(), type.GetDeviceTypeName() + " (Version " + type.GetVersion() + ")",
                     "(ID: " + RadioIdToString(controller->GetBaseRadioId()) + ") " + type.GetDescription(), 0});
            }
    if (!Begin())
        return;
    if (!target) {
        Fail(TWorkflowFailure::wfProject, "device", "Unable to connect to device");
        return;
    }
    // With no candidates the run succeeds without sending anything.
    if (fCandidates.empty()) {
        Succeed("No matching controllers");
        return;
    }
    SetStatus("Pinging controllers...");
    fPinger = std::make_unique<TEnOceanDevicePinger>();
    fPinger->SetEnOceanSerialInterface(fGateway);
    if (fTiming)
        fPinger->SetTiming(*fTiming);
    fPinger->Clear();
    for (const TCandidate& candidate : fCandidates)
        fPinger->PingList.Lock()->Add(candidate.RadioId);
    fPinger->OnAfterDevicePingingCompleted = [this](TEnOceanDevicePinger&) { AfterPing(); };
    const TGatewayTiming t = Timing();
    // The deadline grows with the candidate count: for 3 candidates it is the base run, three
    // spacing slots and the margin.
    Expect("ping", t.PingMaxRunBase + int(fCandidates.size()) * t.PingSpacing + fCommissioningTiming.DeadlineMargin);
    fPinger->PingDevices();
}

void TSelectFromDiscoveredWorkflow::AfterPing() {
    if (!IsRunning())
        return;
    Disarm();
    if (StopIfCancelled(kNoRadioId))
        return;
    for (TCandidate& candidate : fCandidates)
        candidate.Rssi = fPinger->LastPingAnswered(candidate.RadioId) ? fPinger->LastPingRSSI(candidate.RadioId) : 0;
    // Strongest first (a lower level byte is a stronger signal); controllers that did not answer last.
    std::stable_sort(fCandidates.begin(), fCandidates.end(), [](const TCandidate& a, const TCandidate& b) {
        // Level 0 is ranked as 256, beyond every byte value, so silent controllers sort last. For
        // example, levels 40, 0 and 70 sort as 40, 70, 0, with ties ordered by text.
        const int ra = a.Rssi == 0 ? 256 : a.Rssi, rb = b.Rssi == 0 ? 256 : b.Rssi;
        return ra != rb ? ra < rb : a.Text < b.Text;
    });
    SetProgress(100);
    Succeed("Controllers pinged");
}

// Assigns only an ID that is still listed and used by no other project device. On success the
// controller leaves both the unassigned pool and the candidate list.
bool TSelectFromDiscoveredWorkflow::Select(const TEnOceanRadioId& radioId, std::string& error) {
    TDbDevice* target = fProject.DeviceByUID(fTargetUID);
    if (!target || radioId == kNoRadioId) {
        error = "No controller selected";
        return false;
    }
    const bool listed = std::any_of(fCandidates.begin(), fCandidates.end(),
                                    [&](const TCandidate& candidate) { return candidate.RadioId == radioId; });
    if (!listed) {
        error = "The controller " + RadioIdToString(radioId) + " is not in the list";
        return false;
    }
    // Two project devices with one radio ID would make downloads attribute links to the wrong one.
    for (const auto& device : fProject)
        if (device.get() != target && device->GetBaseRadioId() == radioId) {
            error = "The radio ID " + RadioIdToString(radioId) + " belongs to " + device->GetDeviceDescription();
            return false;
        }
    target->SetBaseRadioId(radioId);
    fUnassigned.RemoveDevice(radioId);
    fCandidates.erase(std::remove_if(fCandidates.begin(), fCandidates.end(),
                                     [&](const TCandidate& candidate) { return candidate.RadioId == radioId; }),
                      fCandidates.end());
    Changed();
    return true;
}

} // namespace brevanti

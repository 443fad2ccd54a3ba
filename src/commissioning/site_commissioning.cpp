/*
 * Runs a sequence of device uploads, one TUploadWorkflow at a time, and turns the run into a JSON
 * report. Start calls Next, which builds the upload for the next waiting row. The upload's
 * OnChange feeds UploadChanged, which updates that row and, once the upload has ended, posts Next,
 * or the no-gateway ending, to the UI thread. Cancel, StopForLostGateway and EndRemaining mark
 * every still-waiting row, and Finish ends the run and fires OnFinished once. Each row keeps its
 * outcome, reason, status text and the upload's own account, which SiteReportJson writes out with
 * the summary.
 */
#include "commissioning/site_commissioning.h"

#include "model/json_file.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

namespace brevanti {

namespace {

constexpr const char* kGatewayLost = "The gateway was lost";
constexpr const char* kNoGateway = "No gateway";
constexpr const char* kCancelledBefore = "Cancelled before this device";

// Formats in UTC; the 32-byte buffer holds the 20 characters this format gives for a four-digit
// year, plus the terminator.
std::string UtcText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What the upload found out, also when it was cut short.
void Record(TSiteDeviceRow& row, const TUploadWorkflow& upload) {
    row.Failure = upload.GetFailure();
    // FailedStage is kept only when the upload itself failed, so an upload that was cut short but
    // did not fail leaves it empty.
    row.FailedStage = upload.Failed() ? upload.GetFailedStage() : std::string();
    row.LinkTableType = upload.GetLinkTableType();
    row.Regions = upload.GetRegions();
    row.Warnings = upload.GetWarnings();
    row.ResetSent = upload.GetResetSent();
    row.PingRssi = upload.GetPingRssi();
    row.Duration = std::chrono::duration_cast<std::chrono::milliseconds>(upload.Elapsed());
}

// The Failed, Skipped and Not reached texts append the row's Reason, so Reason must be set before
// this is called.
std::string StatusFor(const TSiteDeviceRow& row) {
    switch (row.Outcome) {
    case TSiteOutcome::soWaiting:
        return "Waiting";
    case TSiteOutcome::soRunning:
        return "Uploading...";
    case TSiteOutcome::soVerified:
        return "Verified";
    case TSiteOutcome::soFailed:
        return "Failed: " + row.Reason;
    case TSiteOutcome::soSkipped:
        return "Skipped: " + row.Reason;
    case TSiteOutcome::soNotReached:
        return "Not reached: " + row.Reason;
    case TSiteOutcome::soCancelled:
        return "Cancelled";
    }
    return {};
}

} // namespace

const char* SiteOutcomeName(TSiteOutcome outcome) {
    switch (outcome) {
    case TSiteOutcome::soWaiting:
        return "waiting";
    case TSiteOutcome::soRunning:
        return "running";
    case TSiteOutcome::soVerified:
        return "verified";
    case TSiteOutcome::soFailed:
        return "failed";
    case TSiteOutcome::soSkipped:
        return "skipped";
    case TSiteOutcome::soNotReached:
        return "not reached";
    case TSiteOutcome::soCancelled:
        return "cancelled";
    }
    return "";
}

bool HasSomethingToUpload(const TDbDevice& device) {
    // A device whose type has no link table and that has no settings gives an upload nothing to
    // write, so it gets no row at all.
    return device.DeviceType().GetLinkTableType() != TLinkTableType::lttNone || device.HasSettings();
}

bool HasDeviceToCommission(const TDbDevices& devices) {
    for (int i = 0; i < devices.Count(); ++i)
        if (devices[i].GetBaseRadioId() != kNoRadioId && HasSomethingToUpload(devices[i]))
            return true;
    return false;
}

std::vector<const TDbDevice*> DevicesInSiteOrder(const TBrevantiProject& project) {
    std::vector<const TDbDevice*> ordered;
    // placed keeps a device listed under several spaces from appearing twice, so the first space
    // that lists it decides its position.
    std::set<const TDbDevice*> placed;
    const TDbDevices& devices = project.Devices();
    const TBuildings& buildings = project.Site().Buildings();
    for (int b = 0; b < buildings.Count(); ++b) {
        const TFloors& floors = buildings[b].Floors();
        for (int f = 0; f < floors.Count(); ++f) {
            const TPhysicalSpaces& spaces = floors[f].PhysicalSpaces();
            for (int s = 0; s < spaces.Count(); ++s)
                for (const TDbDevice* device : devices.DevicesInSpace(spaces[s].GetUID()))
                    if (placed.insert(device).second)
                        ordered.push_back(device);
        }
    }
    // Devices placed in no space follow, in the project's order.
    for (int i = 0; i < devices.Count(); ++i)
        if (!placed.contains(&devices[i]))
            ordered.push_back(&devices[i]);
    return ordered;
}

// ---------------------------------------------------------------------------------------------------------------

TSiteCommissioningWorkflow::TSiteCommissioningWorkflow(IUiDispatcher& ui, TEnOceanSerialInterface* gateway,
                                                       const TBrevantiProject& project)
    : fUi(ui), fGateway(gateway), fDevices(project.Devices()) {
    for (const TDbDevice* device : DevicesInSiteOrder(project)) {
        if (!HasSomethingToUpload(*device))
            continue;
        AddRow(*device);
        // A device without a radio ID still gets a row, marked skipped, so it appears in the
        // report; Next passes over it because it is not waiting.
        if (device->GetBaseRadioId() == kNoRadioId) {
            TSiteDeviceRow& row = fRows.back();
            row.Outcome = TSiteOutcome::soSkipped;
            row.Reason = "no radio ID";
            row.Status = StatusFor(row);
        }
    }
}

TSiteCommissioningWorkflow::TSiteCommissioningWorkflow(IUiDispatcher& ui, TEnOceanSerialInterface* gateway,
                                                       const TDbDevices& devices, const std::vector<TGuid>& named)
    : fUi(ui), fGateway(gateway), fDevices(devices) {
    for (const TGuid& uid : named) {
        if (const TDbDevice* device = devices.DeviceByUID(uid)) {
            AddRow(*device);
        } else {
            TSiteDeviceRow row;
            row.DeviceUID = uid;
            row.Status = StatusFor(row);
            fRows.push_back(row);
        }
    }
}

TSiteCommissioningWorkflow::~TSiteCommissioningWorkflow() {
    // Members are otherwise destroyed in reverse order, fLifetime first, so resetting here drops
    // the upload while every other member still exists.
    fUpload.reset();
}

void TSiteCommissioningWorkflow::AddRow(const TDbDevice& device) {
    TSiteDeviceRow row;
    row.DeviceUID = device.GetDeviceUID();
    row.Name = device.GetDeviceDescription();
    if (device.GetBaseRadioId() != kNoRadioId)
        row.RadioId = RadioIdToString(device.GetBaseRadioId());
    row.LinkTableType = device.DeviceType().GetLinkTableType();
    row.Status = StatusFor(row);
    fRows.push_back(row);
}

void TSiteCommissioningWorkflow::Start() {
    // A run is one-shot: once finished it cannot be started again.
    if (fRunning || fFinished)
        return;
    fRunning = true;
    // The system clock gives the report's timestamps; the steady clock measures Elapsed.
    fStartedAt = std::chrono::system_clock::now();
    fStarted = std::chrono::steady_clock::now();
    Next();
}

void TSiteCommissioningWorkflow::Cancel() {
    if (!fRunning || fCancelRequested)
        return;
    fCancelRequested = true;
    // Between two devices (nothing uploading) the stop is immediate; otherwise the running upload finishes first.
    if (!fUpload)
        Next();
}

void TSiteCommissioningWorkflow::StopForLostGateway() {
    if (!fRunning)
        return;
    fGatewayLost = true;
    // Only a row still marked running is failed; Record first keeps what the upload had found
    // before it was dropped.
    if (fUpload && fCurrent >= 0) {
        TSiteDeviceRow& row = fRows[size_t(fCurrent)];
        if (row.Outcome == TSiteOutcome::soRunning) {
            Record(row, *fUpload);
            row.Outcome = TSiteOutcome::soFailed;
            row.Reason = kGatewayLost;
            row.Status = StatusFor(row);
            RowChanged(fCurrent);
        }
    }
    fUpload.reset();
    fCurrent = -1;
    EndRemaining(TSiteOutcome::soNotReached, kGatewayLost);
    Finish();
}

void TSiteCommissioningWorkflow::Next() {
    if (!fRunning)
        return;
    // The finished upload is dropped here, outside its own completion.
    fUpload.reset();
    fCurrent = -1;
    if (fCancelRequested) {
        EndRemaining(TSiteOutcome::soCancelled, kCancelledBefore);
        Finish();
        return;
    }
    // Skips rows already given an outcome, such as those skipped in the constructor; with rows
    // [skipped, waiting], fNext moves from 0 to 1.
    while (fNext < fRows.size() && fRows[fNext].Outcome != TSiteOutcome::soWaiting)
        ++fNext;
    // No waiting row left ends the run, which is how a run with nothing to upload finishes at
    // once.
    if (fNext == fRows.size()) {
        Finish();
        return;
    }
    // fNext moves past the current row, so the next call resumes after it.
    fCurrent = static_cast<int>(fNext++);
    TSiteDeviceRow& row = fRows[size_t(fCurrent)];
    row.Outcome = TSiteOutcome::soRunning;
    // Attempted makes the report include the upload's account for this row.
    row.Attempted = true;
    row.Status = StatusFor(row);
    RowChanged(fCurrent);
    fUpload = std::make_unique<TUploadWorkflow>(fGateway, fDevices, row.DeviceUID);
    fUpload->SetUnlockCode(fUnlockCode);
    fUpload->SetStrict(fStrict);
    // The timings are passed only when set, so otherwise each upload keeps its own defaults.
    if (fTiming)
        fUpload->SetTiming(*fTiming);
    if (fCommissioningTiming)
        fUpload->SetCommissioningTiming(*fCommissioningTiming);
    fUpload->OnChange = [this](TWorkflow& sender) { UploadChanged(static_cast<TUploadWorkflow&>(sender)); };
    fUpload->Start();
}

void TSiteCommissioningWorkflow::UploadChanged(TUploadWorkflow& upload) {
    // A call from an upload that has already been dropped, or one arriving between devices, is
    // ignored.
    if (fCurrent < 0 || &upload != fUpload.get())
        return;
    const int index = fCurrent;
    TSiteDeviceRow& row = fRows[size_t(index)];
    // A row that was already ended, for instance by StopForLostGateway, is not touched again.
    if (row.Outcome != TSiteOutcome::soRunning)
        return;
    if (OnUploadChanged)
        OnUploadChanged(index, upload);
    // While the upload runs, only the stage and progress change; the outcome is decided once it
    // ends.
    if (upload.IsRunning()) {
        row.Stage = upload.GetStatusText();
        row.Progress = upload.GetProgress();
        RowChanged(index);
        return;
    }
    Record(row, upload);
    row.Progress = upload.GetProgress();
    if (upload.Succeeded()) {
        row.Outcome = TSiteOutcome::soVerified;
        row.Stage = upload.GetStatusText();
        row.Progress = 100;
    } else {
        row.Outcome = TSiteOutcome::soFailed;
        row.Reason = upload.GetFailureText();
        // Refused before any radio stage (no gateway, the device, its images): the user sees where, not our name.
        if (row.Stage.empty())
            row.Stage = "Preparing upload";
    }
    row.Status = StatusFor(row);
    RowChanged(index);
    // Nothing else can reach a device without a gateway: the rest of the site is left as it is.
    if (upload.GetFailure() == TWorkflowFailure::wfGateway) {
        // Posting the ending, as Next is posted below, destroys the upload outside its own
        // OnChange call; the posted call is tied to fLifetime, so it does not run against a
        // workflow that no longer exists.
        PostIfAlive(fUi, fLifetime.Watch(), [this] {
            fUpload.reset();
            fCurrent = -1;
            EndRemaining(TSiteOutcome::soNotReached, kNoGateway);
            Finish();
        });
        return;
    }
    PostIfAlive(fUi, fLifetime.Watch(), [this] { Next(); });
}

// Only waiting rows change; setting fNext to the end means a later Next finds nothing more to
// start.
void TSiteCommissioningWorkflow::EndRemaining(TSiteOutcome outcome, const std::string& reason) {
    for (size_t i = 0; i < fRows.size(); ++i) {
        TSiteDeviceRow& row = fRows[i];
        if (row.Outcome != TSiteOutcome::soWaiting)
            continue;
        row.Outcome = outcome;
        row.Reason = reason;
        row.Status = StatusFor(row);
        RowChanged(static_cast<int>(i));
    }
    fNext = fRows.size();
}

void TSiteCommissioningWorkflow::Finish() {
    // The guard makes OnFinished fire once, even when several endings reach here.
    if (!fRunning)
        return;
    fRunning = false;
    fFinished = true;
    fFinishedAt = std::chrono::system_clock::now();
    fEnded = std::chrono::steady_clock::now();
    if (OnFinished)
        OnFinished();
}

void TSiteCommissioningWorkflow::RowChanged(int row) {
    if (OnRowChanged)
        OnRowChanged(row);
}

std::chrono::steady_clock::duration TSiteCommissioningWorkflow::Elapsed() const {
    // Zero before Start; while running it grows with the steady clock, and after Finish it stays
    // fixed at fEnded minus fStarted.
    if (!fRunning && !fFinished)
        return {};
    return (fRunning ? std::chrono::steady_clock::now() : fEnded) - fStarted;
}

TSiteSummary TSiteCommissioningWorkflow::Summary() const {
    TSiteSummary summary;
    // Waiting and running rows are counted in no total.
    for (const TSiteDeviceRow& row : fRows) {
        switch (row.Outcome) {
        case TSiteOutcome::soVerified:
            ++summary.Verified;
            break;
        case TSiteOutcome::soFailed:
            ++summary.Failed;
            break;
        case TSiteOutcome::soSkipped:
            ++summary.Skipped;
            break;
        case TSiteOutcome::soNotReached:
            ++summary.NotReached;
            break;
        case TSiteOutcome::soCancelled:
            ++summary.Cancelled;
            break;
        default:
            break;
        }
    }
    return summary;
}

std::string TSiteCommissioningWorkflow::SummaryText() const {
    const TSiteSummary s = Summary();
    // For example, "3 verified, 1 failed, 0 skipped, 2 not reached"; the first three counts always
    // appear, even at zero.
    std::string text = std::to_string(s.Verified) + " verified, " + std::to_string(s.Failed) + " failed, " +
                       std::to_string(s.Skipped) + " skipped";
    if (s.NotReached > 0)
        text += ", " + std::to_string(s.NotReached) + " not reached";
    if (s.Cancelled > 0)
        text += ", " + std::to_string(s.Cancelled) + " cancelled";
    return text;
}

// ---------------------------------------------------------------------------------------------------------------

std::string SiteReportFileName(const std::string& projectFile) {
    // No project file gives no report name; WriteSiteReport then fails with "(no file)".
    if (projectFile.empty())
        return {};
    const std::filesystem::path path(projectFile);
    // stem drops only the last extension: "/site/Plant.bpf" becomes
    // "/site/Plant-commissioning.json".
    return (path.parent_path() / (path.stem().string() + "-commissioning.json")).string();
}

json SiteReportJson(const TSiteCommissioningWorkflow& run, const std::string& projectFile,
                    const TGatewayIdentity& gateway) {
    json report;
    report["project"] = projectFile;
    report["started"] = UtcText(run.StartedAt());
    report["finished"] = UtcText(run.FinishedAt());
    report["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(run.Elapsed()).count();
    report["gateway"] = {{"port", gateway.Port}, {"name", gateway.DeviceName}, {"chipId", gateway.DeviceId}};
    report["cancelled"] = run.IsCancelRequested();
    report["gatewayLost"] = run.GatewayLost();
    const TSiteSummary s = run.Summary();
    report["summary"] = {{"text", run.SummaryText()},
                         {"verified", s.Verified},
                         {"failed", s.Failed},
                         {"skipped", s.Skipped},
                         {"notReached", s.NotReached},
                         {"cancelled", s.Cancelled}};
    report["devices"] = json::array();
    for (const TSiteDeviceRow& row : run.GetRows()) {
        json device;
        device["device"] = row.Name;
        device["radioId"] = row.RadioId;
        device["deviceUID"] = row.DeviceUID.ToString();
        device["outcome"] = SiteOutcomeName(row.Outcome);
        device["reason"] = row.Reason;
        device["status"] = row.Status;
        device["stage"] = row.Stage;
        device["progress"] = row.Progress;
        // Rows never attempted, such as skipped or not-reached ones, carry only the fields above.
        if (row.Attempted) {
            device["failedStage"] = row.FailedStage;
            device["linkTableType"] = LinkTableTypeName(row.LinkTableType);
            device["regions"] = json::array();
            for (const TRegionReport& region : row.Regions) {
                char address[5];
                // The address is written as four uppercase hex digits, so 0x1A0 becomes "01A0";
                // five bytes hold the digits and the terminator.
                std::snprintf(address, sizeof address, "%04X", region.Address);
                device["regions"].push_back({{"region", region.Region},
                                             {"address", address},
                                             {"size", region.Size},
                                             {"outcome", region.Outcome}});
            }
            // The report says "not confirmed" because only the hand-over of the reset requests to
            // the gateway is known.
            device["reset"] = row.ResetSent ? "sent (not confirmed)" : "not sent";
            device["pingRssi"] = row.PingRssi;
            device["warnings"] = row.Warnings;
            device["durationMs"] = row.Duration.count();
        }
        report["devices"].push_back(device);
    }
    return report;
}

bool WriteSiteReport(const TSiteCommissioningWorkflow& run, const std::string& projectFile,
                     const TGatewayIdentity& gateway, const std::string& reportFile, std::string& error) {
    std::string text;
    try {
        // The replace handler substitutes invalid UTF-8 in names or texts instead of throwing; any
        // other exception becomes the error text.
        text = SiteReportJson(run, projectFile, gateway).dump(2, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception& e) {
        error = std::string("The commissioning report could not be written: ") + e.what();
        return false;
    }
    text += "\n";
    // An empty report file name fails here without any attempt to write.
    if (reportFile.empty() || !WriteFileAtomically(reportFile, text)) {
        error = "The commissioning report could not be saved to " + (reportFile.empty() ? "(no file)" : reportFile);
        return false;
    }
    return true;
}

} // namespace brevanti

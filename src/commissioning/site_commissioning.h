#pragma once

#include "commissioning/transfer_workflows.h"
#include "gateway/enocean_serial_interface.h"
#include "model/brevanti_project.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The whole-site run: one upload after the other over one gateway, one row per device, and the report that is kept
// beside the project. The window's dialog and the command line both display this one run.
namespace brevanti {

enum class TSiteOutcome { soWaiting, soRunning, soVerified, soFailed, soSkipped, soNotReached, soCancelled };

// "waiting", "running", "verified", "failed", "skipped", "not reached", "cancelled" (the report's words).
const char* SiteOutcomeName(TSiteOutcome outcome);

struct TSiteDeviceRow {
    TGuid DeviceUID;
    std::string Name;
    std::string RadioId; // empty: the device has none
    std::string Status;  // what the row says to the user
    std::string Stage;   // the upload's stage text, kept after a failure so the row shows where it stopped
    int Progress = 0;
    TSiteOutcome Outcome = TSiteOutcome::soWaiting;
    std::string Reason; // why it failed, was skipped, not reached or cancelled

    // The upload's account, once one was started.
    bool Attempted = false;
    TWorkflowFailure Failure = TWorkflowFailure::wfNone;
    std::string FailedStage; // empty unless the upload itself failed
    TLinkTableType LinkTableType = TLinkTableType::lttNone;
    std::vector<TRegionReport> Regions;
    std::vector<std::string> Warnings;
    bool ResetSent = false;
    uint8_t PingRssi = 0;
    std::chrono::milliseconds Duration{0};
};

struct TSiteSummary {
    int Verified = 0;
    int Failed = 0;
    int Skipped = 0;
    int NotReached = 0;
    int Cancelled = 0;
};

// Devices an upload has something to write to: a link table or settings.
bool HasSomethingToUpload(const TDbDevice& device);
// Whether a whole-site run would upload at least one device (one with something to upload and a radio ID).
bool HasDeviceToCommission(const TDbDevices& devices);
// Every device in the order the site lists it (building, floor, space, then the space's devices), then the devices
// placed nowhere, in the project's order.
std::vector<const TDbDevice*> DevicesInSiteOrder(const TBrevantiProject& project);

class TSiteCommissioningWorkflow {
public:
    // The whole site: every device with something to upload, in site order; those without a radio ID are skipped.
    TSiteCommissioningWorkflow(IUiDispatcher& ui, TEnOceanSerialInterface* gateway, const TBrevantiProject& project);
    // The devices named, in the order given; none is skipped (an upload the device cannot take fails as such).
    TSiteCommissioningWorkflow(IUiDispatcher& ui, TEnOceanSerialInterface* gateway, const TDbDevices& devices,
                               const std::vector<TGuid>& named);
    ~TSiteCommissioningWorkflow();
    TSiteCommissioningWorkflow(const TSiteCommissioningWorkflow&) = delete;
    TSiteCommissioningWorkflow& operator=(const TSiteCommissioningWorkflow&) = delete;

    void SetUnlockCode(const TEnOceanRemanSecurityCode& code) { fUnlockCode = code; }
    void SetStrict(bool value) { fStrict = value; }
    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }
    void SetCommissioningTiming(const TCommissioningTiming& timing) { fCommissioningTiming = timing; }

    // Starts the first upload; a run with nothing to upload finishes at once.
    void Start();
    // Stops before the next device: the running upload completes, the rows after it end cancelled.
    void Cancel();
    // The gateway went away: the running upload is dropped (its row failed) and the rest is not reached.
    void StopForLostGateway();

    bool IsRunning() const { return fRunning; }
    bool IsFinished() const { return fFinished; }
    bool IsCancelRequested() const { return fCancelRequested; }
    bool GatewayLost() const { return fGatewayLost; }
    const std::vector<TSiteDeviceRow>& GetRows() const { return fRows; }
    TSiteSummary Summary() const;
    // "N verified, M failed, K skipped", with the rows not reached or cancelled added when there are any.
    std::string SummaryText() const;
    std::chrono::system_clock::time_point StartedAt() const { return fStartedAt; }
    std::chrono::system_clock::time_point FinishedAt() const { return fFinishedAt; }
    std::chrono::steady_clock::duration Elapsed() const;

    // A row changed (status, stage, progress or outcome). Runs on the UI thread.
    std::function<void(int row)> OnRowChanged;
    // Every change of the running upload itself (its status text and progress), for displays that follow it.
    std::function<void(int row, const TUploadWorkflow& upload)> OnUploadChanged;
    // The run ended: every row has its outcome.
    std::function<void()> OnFinished;

private:
    void AddRow(const TDbDevice& device);
    void Next();
    void UploadChanged(TUploadWorkflow& upload);
    void EndRemaining(TSiteOutcome outcome, const std::string& reason);
    void Finish();
    void RowChanged(int row);

    IUiDispatcher& fUi;
    TEnOceanSerialInterface* fGateway;
    const TDbDevices& fDevices;
    TEnOceanRemanSecurityCode fUnlockCode = kDefaultControllerUnlockCode;
    bool fStrict = false;
    std::optional<TGatewayTiming> fTiming;
    std::optional<TCommissioningTiming> fCommissioningTiming;
    std::vector<TSiteDeviceRow> fRows;
    size_t fNext = 0;
    int fCurrent = -1;
    std::unique_ptr<TUploadWorkflow> fUpload;
    bool fRunning = false;
    bool fFinished = false;
    bool fCancelRequested = false;
    bool fGatewayLost = false;
    std::chrono::system_clock::time_point fStartedAt{};
    std::chrono::system_clock::time_point fFinishedAt{};
    std::chrono::steady_clock::time_point fStarted{};
    std::chrono::steady_clock::time_point fEnded{};
    TLifetime fLifetime;
};

// The report kept beside the project: "NAME-commissioning.json" next to "NAME.bpf".
std::string SiteReportFileName(const std::string& projectFile);
// The report as JSON: when, with which gateway, the summary and every row.
json SiteReportJson(const TSiteCommissioningWorkflow& run, const std::string& projectFile,
                    const TGatewayIdentity& gateway);
// Writes the report atomically (a temporary file renamed over the old one); false with the reason otherwise.
bool WriteSiteReport(const TSiteCommissioningWorkflow& run, const std::string& projectFile,
                     const TGatewayIdentity& gateway, const std::string& reportFile, std::string& error);

} // namespace brevanti

#pragma once

#include "commissioning/commissioning_timing.h"
#include "commissioning/device_configuration.h"
#include "commissioning/norvale_commissioner.h"
#include "commissioning/reman_sequence.h"
#include "gateway/device_discovery.h"
#include "gateway/firmware_version.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The transfer workflows as UI-free controllers: each drives its stages from the completions of the operations it
// starts (no nested event loops), bounds every wait by the operation's own worst case, and reports its status
// text, progress, state and results through one change callback. Dialogs and the command line only display them.
namespace brevanti {

enum class TWorkflowState { wsIdle, wsRunning, wsSucceeded, wsFailed };

// What kind of failure ended a workflow (the command line's exit codes follow it).
enum class TWorkflowFailure {
    wfNone,
    wfDevice,  // no answer, weak signal, failed read, validation or decode
    wfGateway, // no gateway
    wfProject, // device not found, missing radio IDs, image or table cannot be built, a safety rule refused
    wfCancelled, // the user stopped it between two stages
};

class TWorkflow {
public:
    explicit TWorkflow(TEnOceanSerialInterface* gateway);
    virtual ~TWorkflow();
    TWorkflow(const TWorkflow&) = delete;
    TWorkflow& operator=(const TWorkflow&) = delete;

    const std::string& GetStatusText() const { return fStatus; }
    int GetProgress() const { return fProgress; }
    TWorkflowState GetState() const { return fState; }
    bool IsRunning() const { return fState == TWorkflowState::wsRunning; }
    bool Succeeded() const { return fState == TWorkflowState::wsSucceeded; }
    bool Failed() const { return fState == TWorkflowState::wsFailed; }
    TWorkflowFailure GetFailure() const { return fFailure; }
    const std::string& GetFailedStage() const { return fFailedStage; }
    const std::string& GetFailureText() const { return fFailureText; }
    std::chrono::steady_clock::duration Elapsed() const;

    void SetUnlockCode(const TEnOceanRemanSecurityCode& code) { fUnlockCode = code; }
    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }
    void SetCommissioningTiming(const TCommissioningTiming& timing) { fCommissioningTiming = timing; }

    // Asks a running workflow to stop. A block being written or read completes first: the workflow stops at the next
    // boundary between stages, locks the device it unlocked and ends failed with the status "Cancelled". A cancel
    // that comes after the last stage began changes nothing. Without a run it does nothing.
    void Cancel();
    bool CancelRequested() const { return fCancelRequested; }
    static constexpr const char* kCancelledText = "Cancelled";

    // Status, progress, state or results changed. Runs on the UI thread.
    std::function<void(TWorkflow& sender)> OnChange;

protected:
    // Starts the run (state running); false, with the workflow failed, when there is no gateway.
    bool Begin();
    void SetStatus(const std::string& text);
    void SetProgress(int value);
    void Changed();
    void Succeed(const std::string& status);
    void Fail(TWorkflowFailure kind, const std::string& stage, const std::string& text);
    // Arms the deadline of the stage now waited for; when it passes the workflow fails with that stage.
    void Expect(const std::string& stage, std::chrono::milliseconds within);
    void Disarm();
    // Called when a deadline passed, before the workflow fails: stop what is running.
    virtual void StopOperations() {}
    // At a boundary between stages: false when no cancel was asked for. Otherwise the workflow ends cancelled (true),
    // after a lock request to the device when one is given; the caller starts nothing more.
    bool StopIfCancelled(const TEnOceanRadioId& lockDevice);
    // A cancel was asked for while running: workflows whose stages run without completions stop here.
    virtual void CancelRequestedNow() {}
    TGatewayTiming Timing() const;

    TEnOceanSerialInterface* fGateway;
    TEnOceanRemanSecurityCode fUnlockCode = kDefaultControllerUnlockCode;
    std::optional<TGatewayTiming> fTiming;
    TCommissioningTiming fCommissioningTiming;
    TLifetime fLifetime;

private:
    std::string fStatus;
    int fProgress = 0;
    TWorkflowState fState = TWorkflowState::wsIdle;
    TWorkflowFailure fFailure = TWorkflowFailure::wfNone;
    std::string fFailedStage;
    std::string fFailureText;
    std::chrono::steady_clock::time_point fStarted{};
    std::chrono::steady_clock::time_point fEnded{};
    std::unique_ptr<TDeadlineTimer> fDeadline;
    bool fCancelRequested = false;
    std::unique_ptr<TRemanSequence> fCancelLock;
};

// The first stage of the uploads and downloads: is the device there, and loud enough?
class TPingStage {
public:
    // RSSI values of this level or more are too weak to commission over.
    static constexpr uint8_t kWeakestUsableRssi = 85;
    static constexpr const char* kOfflineMessage = "Device is off line or signal strength is too weak";
};

// One region's part in an upload.
struct TRegionReport {
    std::string Region; // "linkTable", "operatingSettings", "channelZoneAssignments"
    uint16_t Address = 0;
    int Size = 0;
    int ReadBlock = 0;
    int WriteBlock = 0;
    // "verified", "skipped" (empty or not on this device), "written" (not verified), "failed", "not reached"
    std::string Outcome = "not reached";
};

// Upload links and settings: ping, then per region write and read back, then reset.
class TUploadWorkflow : public TWorkflow {
public:
    TUploadWorkflow(TEnOceanSerialInterface* gateway, const TDbDevices& devices, const TGuid& deviceUID);
    ~TUploadWorkflow() override;

    // Settings that cannot be encoded refuse the upload instead of being written as 00.
    void SetStrict(bool value) { fStrict = value; }
    void Start();

    const std::vector<TRegionReport>& GetRegions() const { return fRegions; }
    const std::vector<std::string>& GetWarnings() const { return fWarnings; }
    bool GetResetSent() const { return fResetSent; }
    uint8_t GetPingRssi() const { return fPingRssi; }
    const std::string& GetDeviceName() const { return fDeviceName; }
    TLinkTableType GetLinkTableType() const { return fType; }

    static constexpr const char* kStageTexts[] = {
        "Pinging device...",
        "Writing Link Table...",
        "Validating Link Table...",
        "Writing Operating Settings...",
        "Validating Operating Settings...",
        "Writing VZA Channel/Zone Assignments...",
        "Validating VZA Channel/Zone Assignments...",
        "Resetting device...",
    };

protected:
    void StopOperations() override;

private:
    enum Stage { stPing, stWriteLT, stValidateLT, stWriteOS, stValidateOS, stWriteCZ, stValidateCZ, stReset, stDone };
    void Run(Stage stage);
    void AfterPing();
    void AfterStage(Stage stage);
    TRegionReport& RegionOf(Stage stage);
    static const char* StageName(Stage stage);

    const TDbDevices& fDevices;
    TGuid fDeviceUID;
    bool fStrict = false;
    Stage fStage = stPing;
    std::unique_ptr<TNorvaleCommissioner> fCommissioner;
    std::unique_ptr<TEnOceanDevicePinger> fPinger;
    TLinkTableType fType = TLinkTableType::lttNone;
    std::string fDeviceName;
    std::vector<TRegionReport> fRegions;
    std::vector<std::string> fWarnings;
    bool fResetSent = false;
    uint8_t fPingRssi = 0;
};

// A setting value the download changed.
struct TSettingChange {
    std::string Setting;
    int Channel = 0;
    double OldValue = 0;
    double NewValue = 0;
};

// Download settings: ping, read the operating region (and the channel/zone region of VZA devices), decode every
// setting, then apply all of them or none.
class TDownloadSettingsWorkflow : public TWorkflow {
public:
    TDownloadSettingsWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& devices, const TGuid& deviceUID);
    ~TDownloadSettingsWorkflow() override;
    void Start();

    const std::vector<TSettingChange>& GetChanges() const { return fChanges; }
    int GetSettingsRead() const { return fSettingsRead; }
    const std::vector<std::string>& GetWarnings() const { return fWarnings; }

protected:
    void StopOperations() override;

private:
    void AfterPing();
    void ReadNext();
    void Decode();

    TDbDevices& fDevices;
    TGuid fDeviceUID;
    std::unique_ptr<TNorvaleCommissioner> fCommissioner;
    std::unique_ptr<TEnOceanDevicePinger> fPinger;
    std::vector<TEnOceanMemTable*> fToRead;
    size_t fNextRead = 0;
    std::vector<TSettingChange> fChanges;
    std::vector<std::string> fWarnings;
    int fSettingsRead = 0;
};

// Download links: ping, read the link table, interpret it and reconcile the project's links into the device.
class TDownloadLinksWorkflow : public TWorkflow {
public:
    TDownloadLinksWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& devices, const TGuid& deviceUID);
    ~TDownloadLinksWorkflow() override;
    void Start();

    const TLinkTableInterpretation& GetInterpretation() const { return fInterpretation; }
    int GetEntriesRead() const { return fEntriesRead; }

protected:
    void StopOperations() override;

private:
    void AfterPing();

    TDbDevices& fDevices;
    TGuid fDeviceUID;
    std::unique_ptr<TNorvaleCommissioner> fCommissioner;
    std::unique_ptr<TEnOceanDevicePinger> fPinger;
    TLinkTableInterpretation fInterpretation;
    int fEntriesRead = 0;
};

// Identify (unlock, action, lock) and send learn (unlock, learn start) to one device.
class TRemanCommandWorkflow : public TWorkflow {
public:
    enum class TCommand { rcIdentify, rcLearn };
    TRemanCommandWorkflow(TEnOceanSerialInterface* gateway, TCommand command, const TEnOceanRadioId& radioId);
    ~TRemanCommandWorkflow() override;
    void Start();

protected:
    void StopOperations() override;
    void CancelRequestedNow() override;

private:
    TCommand fCommand;
    TEnOceanRadioId fRadioId;
    std::unique_ptr<TRemanSequence> fSequence;
};

// One controller the find workflow heard.
struct TFoundController {
    TEnOceanRadioId RadioId{};
    bool FirmwareRead = false;
    std::string FirmwareName;
    std::string FirmwareVersion;
    uint8_t Rssi = 0;
    // The library device type its firmware matches, empty when none.
    std::string DeviceType;
    std::string LibraryVersion;
};

// Find controllers: query-ID discovery, then firmware reads one after the other, then the library match.
class TFindControllersWorkflow : public TWorkflow {
public:
    // The library look-up: the device type (name, version) whose firmware matches, or nothing.
    using TLibraryMatch = std::function<std::optional<std::pair<std::string, std::string>>(
        const std::string& firmwareName, const std::string& firmwareVersion)>;
    TFindControllersWorkflow(TEnOceanSerialInterface* gateway, const TDbDevices* project, TLibraryMatch match);
    ~TFindControllersWorkflow() override;
    void Start();

    const std::vector<TFoundController>& GetControllers() const { return fControllers; }
    // Discovered IDs that are project devices already (not listed as controllers).
    const std::vector<TEnOceanRadioId>& GetKnownDevices() const { return fKnown; }

protected:
    void StopOperations() override;

private:
    void AfterDiscovery();
    void ReadNext();

    const TDbDevices* fProject;
    TLibraryMatch fMatch;
    std::unique_ptr<TEnOceanDeviceIdRequester> fRequester;
    std::unique_ptr<TNorvaleFirmwareVersionReader> fReader;
    std::vector<TFoundController> fControllers;
    std::vector<TEnOceanRadioId> fKnown;
    size_t fNext = 0;
};

} // namespace brevanti

namespace brevanti {

// Can the discovered controller stand for the project device: same type name, same firmware family, and a library
// version of its type not newer than the target's. Versions that do not read as versions never match.
bool CanMatchControllers(const TDbDevice& controller, const TDbDevice& target);

// Select from discovered controllers: lists the unassigned controllers that can stand for the target, pings them
// and orders them by signal; Select gives the target the chosen controller's radio ID.
class TSelectFromDiscoveredWorkflow : public TWorkflow {
public:
    struct TCandidate {
        TEnOceanRadioId RadioId{};
        std::string Text;   // type name and " (Version ", version, ")"
        std::string Detail; // "(ID: ", radio ID, ") " and the type description
        uint8_t Rssi = 0;   // last ping; 0 = no answer
    };

    TSelectFromDiscoveredWorkflow(TEnOceanSerialInterface* gateway, TDbDevices& unassigned, TDbDevices& project,
                                  const TGuid& targetUID);
    ~TSelectFromDiscoveredWorkflow() override;
    // Fills the list, then pings it; the list is ready at once, the signal levels after the ping.
    void Start();
    const std::vector<TCandidate>& GetCandidates() const { return fCandidates; }
    const TGuid& GetTargetUID() const { return fTargetUID; }
    // Assigns the radio ID to the target and removes that controller from the unassigned list. Refused (false,
    // with the reason) for an ID not in the list or one another project device has already.
    bool Select(const TEnOceanRadioId& radioId, std::string& error);

protected:
    void StopOperations() override { fPinger.reset(); }

private:
    void AfterPing();

    TDbDevices& fUnassigned;
    TDbDevices& fProject;
    TGuid fTargetUID;
    std::vector<TCandidate> fCandidates;
    std::unique_ptr<TEnOceanDevicePinger> fPinger;
};

} // namespace brevanti

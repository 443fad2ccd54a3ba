#pragma once

#include "commissioning/commissioning_timing.h"
#include "commissioning/device_configuration.h"
#include "commissioning/link_tables.h"
#include "commissioning/reman_sequence.h"
#include "gateway/mem_table.h"
#include "model/guid.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brevanti {

class TNorvaleCommissioner;
using TCommissionerEvent = std::function<void(TNorvaleCommissioner& sender)>;

// Reads, writes and validates one controller's regions: link table (and the branded precommissioned copy),
// operating settings, precommissioned settings and, on VZA devices, channel/zone assignments. Every operation
// starts at most one run and reports through its event, always later on the UI thread (never inside the call
// that started it). A validation is true only when the read succeeded and the bytes are equal.
class TNorvaleCommissioner {
public:
    explicit TNorvaleCommissioner(TLinkTableType type);
    ~TNorvaleCommissioner();
    TNorvaleCommissioner(const TNorvaleCommissioner&) = delete;
    TNorvaleCommissioner& operator=(const TNorvaleCommissioner&) = delete;

    void SetEoSerialInterface(TEnOceanSerialInterface* serialInterface);
    TEnOceanSerialInterface* GetEoSerialInterface() const { return fInterface; }
    void SetRadioId(const TEnOceanRadioId& id);
    const TEnOceanRadioId& GetRadioId() const { return fRadioId; }
    void SetUnlockCode(const TEnOceanRemanSecurityCode& code);
    // Gateway timing for the runs (tests shorten it) and the device-facing pauses of the reset.
    void SetTiming(const TGatewayTiming& timing);
    void SetCommissioningTiming(const TCommissioningTiming& timing) { fCommissioningTiming = timing; }
    // Every image's request size; the VZA link table keeps 128 (read) and 16 (write).
    void SetMaxReadByteCount(int value);
    void SetMaxWriteByteCount(int value);
    int GetMaxReadByteCount() const { return fLinkTableImage.GetMaxReadByteCount(); }
    int GetMaxWriteByteCount() const { return fLinkTableImage.GetMaxWriteByteCount(); }
    // Takes the link table, the images and their request sizes built from the project.
    void LoadConfiguration(const TDeviceConfiguration& configuration);

    TLinkTableType GetLinkTableType() const { return fType; }
    TEnOceanLinkTable& LinkTable() { return *fLinkTable; }
    TEnOceanMemTable& LinkTableImage() { return fLinkTableImage; }
    TEnOceanMemTable& PrecommissionedLinkTableImage() { return fPrecommLinkTableImage; }
    TEnOceanMemTable& OperatingSettings() { return fOperatingSettings; }
    TEnOceanMemTable& PrecommissionedSettings() { return fPrecommissionedSettings; }
    TEnOceanMemTable& ChannelZoneAssignmentsVZA() { return fChannelZoneAssignments; }

    // Each returns false, with no event to come, when nothing could be started (no gateway, an operation running,
    // or the region does not apply to this device type); GetLastErrorText says why.
    bool ReadLinkTable();
    bool WriteLinkTable();
    bool ValidateLinkTable();
    bool WritePrecommissionedLinkTable();
    bool ValidatePrecommissionedLinkTable();
    bool ReadOperatingSettings();
    bool WriteOperatingSettings();
    bool ValidateOperatingSettings();
    bool ReadPrecommissionedSettings();
    bool WritePrecommissionedSettings();
    bool ValidatePrecommissionedSettings();
    bool ReadChannelZoneAssignmentsVZA();
    bool WriteChannelZoneAssignmentsVZA();
    bool ValidateChannelZoneAssignmentsVZA();
    // Unlock, learn start, learn stop, lock with the device's pauses, on a worker; OnAfterReset tells whether every
    // request was handed to the gateway. Nothing confirms that the device reset.
    bool ResetDevice();

    bool IsCommunicating() const { return fCommunicating; }
    bool GetLinkTableValidated() const { return fLinkTableValidated; }
    bool GetPrecommLinkTableValidated() const { return fPrecommLinkTableValidated; }
    bool GetOperatingSettingsValidated() const { return fOperatingSettingsValidated; }
    bool GetPrecommissionedSettingsValidated() const { return fPrecommissionedSettingsValidated; }
    bool GetChannelZoneAssignmentsValidated() const { return fChannelZoneValidated; }
    // The outcome of the last finished operation: empty on success, else why it failed.
    const std::string& GetLastErrorText() const { return fLastError; }
    bool GetLastWriteSuccessful() const { return fLastWriteOk; }
    bool GetLastResetSent() const { return fLastResetSent; }
    // How long an operation on the image may take at most, with the workflow margin; for deadlines.
    std::chrono::milliseconds ReadWorstCase(const TEnOceanMemTable& image) const;
    std::chrono::milliseconds WriteWorstCase(const TEnOceanMemTable& image, bool legacyDelay) const;
    std::chrono::milliseconds LegacyLinkTableWriteWorstCase() const;
    std::chrono::milliseconds ResetWorstCase() const;

    // Slots for the calling workflow.
    TGuid TagGUID;
    uint16_t TagWord = 0;
    bool TagFailed = false;

    TCommissionerEvent OnAfterLinkTableRead, OnAfterLinkTableWrite, OnAfterLinkTableValidationRequest,
        OnAfterPrecommLinkTableWrite, OnAfterPrecommLinkTableValidationRequest, OnAfterOperatingSettingsRead,
        OnAfterOperatingSettingsWrite, OnAfterOperatingSettingsValidationRequest, OnAfterPrecommissionedSettingsRead,
        OnAfterPrecommissionedSettingsWrite, OnAfterPrecommissionedSettingsValidationRequest,
        OnAfterChannelZoneAssignmentsVZARead, OnAfterChannelZoneAssignmentsVZAWrite,
        OnAfterChannelZoneAssignmentsVZAValidationRequest, OnAfterReset;

private:
    using Done = std::function<void(TEnOceanMemTable&)>;
    bool CanStart(TEnOceanMemTable* image);
    bool StartRead(TEnOceanMemTable& image, Done done);
    bool StartWrite(TEnOceanMemTable& image, Done done, std::function<void()> save);
    void Finish(const TCommissionerEvent& event, const std::string& error);
    bool Validate(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event);
    bool ReadRegion(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event);
    bool WriteRegion(TEnOceanMemTable& image, bool& flag, const TCommissionerEvent* event, bool legacyDelay);
    TDynamicByteArray EncodedLinkTable(uint16_t& start) const;
    void WatchImage(TEnOceanMemTable& image, bool& flag);

    TLinkTableType fType;
    std::unique_ptr<TEnOceanLinkTable> fLinkTable;
    TEnOceanMemTable fLinkTableImage, fPrecommLinkTableImage, fOperatingSettings, fPrecommissionedSettings,
        fChannelZoneAssignments;
    TEnOceanSerialInterface* fInterface = nullptr;
    TEnOceanRadioId fRadioId = kNoRadioId;
    TEnOceanRemanSecurityCode fUnlockCode = kDefaultControllerUnlockCode;
    std::optional<TGatewayTiming> fTiming;
    TCommissioningTiming fCommissioningTiming;
    std::unique_ptr<TRemanSequence> fReset;

    bool fCommunicating = false;
    bool fLinkTableValidated = false;
    bool fPrecommLinkTableValidated = false;
    bool fOperatingSettingsValidated = false;
    bool fPrecommissionedSettingsValidated = false;
    bool fChannelZoneValidated = false;
    bool fLastWriteOk = false;
    bool fLastResetSent = false;
    std::string fLastError;
    TLifetime fLifetime;
};

} // namespace brevanti

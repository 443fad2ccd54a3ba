#pragma once

#include "gateway/enocean_collections.h"
#include "gateway/enocean_serial_interface_client.h"
#include "gateway/packet_queue_thread.h"
#include "gateway/timing.h"
#include "radio/enocean_ids.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Which devices are on the air: discovery broadcasts the query-ID request and collects who answers; presence pings
// listed devices and records the profile and signal strength of each answer.
//
// Both count only answers addressed to our gateway (or broadcast), empty their client queue when a run starts, end a
// fixed time after the last answer but never later than a maximum run time, and complete on the UI thread. A start
// without an interface, or while a run is in progress, completes at once (before it returns) with an empty result.
// Destroying the client stops and joins its run; no completion arrives afterwards.
namespace brevanti {

// The end of a wait that restarts with every answer, bounded by a maximum run time. Pure arithmetic on the
// caller's clock, so the rules can be checked without waiting.
class TInactivityWindow {
public:
    using time_point = std::chrono::steady_clock::time_point;
    TInactivityWindow(time_point start, std::chrono::milliseconds inactivity, std::chrono::milliseconds maxRun)
        : fLastAnswer(start), fInactivity(inactivity), fEnd(start + maxRun) {}
    void NoteAnswer(time_point now) { fLastAnswer = now; }
    time_point Deadline() const { return std::min(fLastAnswer + fInactivity, fEnd); }
    bool Expired(time_point now) const { return now >= Deadline(); }

private:
    time_point fLastAnswer;
    std::chrono::milliseconds fInactivity;
    time_point fEnd;
};

// A sender that can never be a device to talk to: no ID, the broadcast ID, or our own gateway.
bool IsImpossibleDeviceId(const TEnOceanRadioId& id, const TEnOceanRadioId& gatewayId);

class TEnOceanFindControllersThread;
class TEnOceanPingDevicesThread;

class TEnOceanDeviceIdRequester : public TEnOceanSerialInterfaceClient {
public:
    TEnOceanDeviceIdRequester();
    ~TEnOceanDeviceIdRequester() override;

    // Empties the discovered IDs.
    void Clear();
    // One discovery run: broadcast unlock (the client's unlock code), pause, query ID, wait, broadcast lock.
    void RequestIds();
    bool IsRunning() const { return fRun != nullptr; }
    // False when the last run could not start or a write to the gateway failed.
    bool LastRunSuccessful() const { return fLastRunOk; }

    // IDs in the order first heard; read on the UI thread after the completion.
    int GetDiscoveredIdCount() const { return static_cast<int>(fDiscovered.size()); }
    // Raises std::out_of_range outside 0 .. count-1.
    TEnOceanRadioId GetDiscoveredRadioIds(int index) const { return fDiscovered.at(static_cast<size_t>(index)); }
    const std::vector<TEnOceanRadioId>& GetDiscoveredIds() const { return fDiscovered; }
    int IndexOfRadioId(const TEnOceanRadioId& id) const;

    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }
    // The inactivity time-out; 0 or less raises "TEnOceanFindControllersThread.SetTimeout:  Timeout value must be a
    // positive value.".
    void SetTimeout(std::chrono::milliseconds value);

    std::function<void(TEnOceanDeviceIdRequester& sender)> OnAfterRequestIdsComplete;

private:
    void DoIdRequestComplete(bool ok, std::vector<TEnOceanRadioId> ids);

    std::vector<TEnOceanRadioId> fDiscovered;
    bool fLastRunOk = false;
    std::optional<TGatewayTiming> fTiming;
    std::optional<std::chrono::milliseconds> fTimeout;
    std::unique_ptr<TEnOceanFindControllersThread> fRun;
};

class TEnOceanDevicePinger : public TEnOceanSerialInterfaceClient {
public:
    TEnOceanDevicePinger();
    ~TEnOceanDevicePinger() override;

    // The IDs to ping, filled by the caller before PingDevices.
    TCriticalRadioIdList PingList;

    // Empties the ping list and the results.
    void Clear();
    // Pings every listed ID (without unlocking), then waits for the answers.
    void PingDevices();
    bool IsRunning() const { return fRun != nullptr; }
    bool LastRunSuccessful() const { return fLastRunOk; }

    // Results of the last run, on the UI thread: 00-00-00 / 0 / false for an ID that is not listed or did not
    // answer. The RSSI is the signal byte of the answer as the gateway received it.
    TEnOceanEEP LastPingEEP(const TEnOceanRadioId& id);
    uint8_t LastPingRSSI(const TEnOceanRadioId& id);
    bool LastPingAnswered(const TEnOceanRadioId& id);

    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }
    // 0 or less raises "TEnOceanPingDevicesThread.SetTimeout:  Timeout value must be a positive value.".
    void SetTimeout(std::chrono::milliseconds value);

    std::function<void(TEnOceanDevicePinger& sender)> OnAfterDevicePingingCompleted;

    struct TPingResult {
        TEnOceanRadioId Id{};
        bool Answered = false;
        TEnOceanEEP Eep;
        uint8_t Rssi = 0;
    };

private:
    void DoPingDevicesComplete(bool ok, std::vector<TPingResult> results);
    int IndexOf(const TEnOceanRadioId& id);

    TCriticalEEPList fEepList;
    TCriticalByteArray fRssiList;
    std::vector<TPingResult> fResults;
    bool fLastRunOk = false;
    std::optional<TGatewayTiming> fTiming;
    std::optional<std::chrono::milliseconds> fTimeout;
    std::unique_ptr<TEnOceanPingDevicesThread> fRun;
};

} // namespace brevanti

/*
 * Runs remote-management discovery and presence checks through the gateway on worker threads.
 * RequestIds and PingDevices each copy what a run needs into a TRunSetup, narrow the message
 * filter to the gateway, empty the message queue, turn listening on and start a worker. When the
 * worker finishes, its OnSynchronize takes ownership of it from fRun, copies the outcome and
 * destroys it, then calls the matching completion method. That method stops listening, stores the
 * results and fires the user callback. Discovery unlocks by broadcast, queries IDs, collects
 * distinct answer senders, then locks again. Pinging sends one ping per listed ID and records who
 * answered.
 */
#include "gateway/device_discovery.h"

#include "gateway/radio_messaging.h"
#include "gateway/reman_run.h"
#include "radio/enocean_errors.h"
#include "radio/sysex_messages.h"
#include "radio/telegram_rmcc.h"

#include <algorithm>

namespace brevanti {

bool IsImpossibleDeviceId(const TEnOceanRadioId& id, const TEnOceanRadioId& gatewayId) {
    // The gateway's own ID is excluded along with the no-ID and broadcast values, so the gateway
    // never lists itself as a device.
    return id == kNoRadioId || id == kBroadcastRadioId || id == gatewayId;
}

namespace {

using std::chrono::milliseconds;

// The sender of a query-ID answer in either form, or nothing.
std::optional<TEnOceanRadioId> QueryIdAnswerSender(const TEnOceanMessage& message) {
    // A query-ID answer can arrive as a parsed SysEx message or as a remote-command telegram. Both
    // forms must be valid and carry one of the two answer codes.
    if (message.GetMessageType() == TEnOceanMessageType::emtSysEx && message.GetSysExMessage()) {
        const TSysExMessage& sysEx = *message.GetSysExMessage();
        const auto function = sysEx.GetFunctionCode();
        if ((function == TRemoteMgmtCommandCode::rmccQueryIdAnswer ||
             function == TRemoteMgmtCommandCode::rmccQueryIdAnswerExt) &&
            sysEx.GetValid())
            return message.GetSenderId();
        return std::nullopt;
    }
    if (message.GetMessageType() == TEnOceanMessageType::emtRemoteCommand && message.GetPacket()) {
        const TTelegramRMCC telegram(*message.GetPacket());
        const auto function = telegram.GetFunctionNumber();
        if (telegram.GetValid() && (function == TRemoteMgmtCommandCode::rmccQueryIdAnswer ||
                                    function == TRemoteMgmtCommandCode::rmccQueryIdAnswerExt))
            return message.GetSenderId();
    }
    return std::nullopt;
}

struct TRunSetup {
    TEnOceanSerialInterface* SerialInterface = nullptr;
    TEnOceanMessageQueue* Queue = nullptr;
    TEnOceanRadioId GatewayId = kBroadcastRadioId;
    TEnOceanRemanSecurityCode UnlockCode{};
    TEnOceanSecurityLevelFormat SecurityLevel;
    TGatewayTiming Timing;
    milliseconds Inactivity{0};
};

// A timing set on the requester or pinger wins. Otherwise the gateway's timing is used, and the
// default timing when there is no gateway.
TGatewayTiming TimingFor(const std::optional<TGatewayTiming>& own, TEnOceanSerialInterface* serialInterface) {
    if (own)
        return *own;
    return serialInterface ? serialInterface->GetTiming() : TGatewayTiming{};
}

} // namespace

// ----------------------------------------------------------------------------------------------------- discovery

class TEnOceanFindControllersThread final : public TEnOceanPacketQueueThread {
public:
    TEnOceanFindControllersThread(IUiDispatcher& ui, TRunSetup setup)
        : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)) {}
    ~TEnOceanFindControllersThread() override { Terminate(); }

    bool Ok() const { return fOk; }
    const std::vector<TEnOceanRadioId>& Found() const { return fFound; }

protected:
    void Execute(std::stop_token stop) override {
        auto& gateway = *fSetup.SerialInterface;
        const auto& timing = fSetup.Timing;
        // Emptying the queue again on the worker drops anything that arrived between RequestIds
        // and the start of the thread.
        reman::EmptyQueue(*fSetup.Queue);
        // The steps short-circuit: a failed unlock skips the pause and the query, and a stop
        // during the pause skips the query. With fOk false, both the listening loop and the lock
        // step are skipped.
        fOk = reman::Send(gateway,
                          [&] { SysExUnlock(gateway, fSetup.UnlockCode, kBroadcastRadioId, fSetup.SecurityLevel); }) &&
              reman::Pause(stop, timing.DiscoveryUnlockPause) &&
              reman::Send(gateway, [&] { SysExQueryId(gateway, fSetup.SecurityLevel); });
        if (fOk) {
            // The loop stops at the first wait that hears no answer by window.Deadline(). Each
            // heard batch is passed to NoteAnswer, and DiscoveryMaxRun is also handed to the
            // window.
            TInactivityWindow window(std::chrono::steady_clock::now(), fSetup.Inactivity, timing.DiscoveryMaxRun);
            while (!stop.stop_requested()) {
                const bool heard = fSetup.Queue->WaitFor(
                    [&](TEnOceanMessageQueue::TAccess& queue) {
                        bool any = false;
                        // Every queued message is consumed, answers or not. A repeated sender
                        // still sets any, which keeps listening, but is listed once. For example,
                        // answers from A, A and B give fFound [A, B].
                        while (!queue.IsEmpty()) {
                            const auto message = queue.Extract(0);
                            const auto sender = QueryIdAnswerSender(*message);
                            if (!sender || IsImpossibleDeviceId(*sender, fSetup.GatewayId))
                                continue;
                            any = true;
                            if (std::find(fFound.begin(), fFound.end(), *sender) == fFound.end())
                                fFound.push_back(*sender);
                        }
                        return any;
                    },
                    window.Deadline(), stop);
                if (!heard)
                    break;
                window.NoteAnswer(std::chrono::steady_clock::now());
            }
            // The broadcast lock is sent after listening even when the run was stopped. A stop
            // still makes fOk false.
            fOk =
                reman::Send(gateway,
                            [&] { SysExLock(gateway, fSetup.UnlockCode, kBroadcastRadioId, fSetup.SecurityLevel); }) &&
                !stop.stop_requested();
        }
        DoSynchronize();
    }

private:
    TRunSetup fSetup;
    bool fOk = false;
    std::vector<TEnOceanRadioId> fFound;
};

TEnOceanDeviceIdRequester::TEnOceanDeviceIdRequester() = default;

TEnOceanDeviceIdRequester::~TEnOceanDeviceIdRequester() {
    // Destroying the worker first, while its destructor calls Terminate, keeps it from running
    // against this object during Detach.
    fRun.reset();
    Detach();
}

void TEnOceanDeviceIdRequester::Clear() {
    fDiscovered.clear();
}

int TEnOceanDeviceIdRequester::IndexOfRadioId(const TEnOceanRadioId& id) const {
    const auto it = std::find(fDiscovered.begin(), fDiscovered.end(), id);
    return it == fDiscovered.end() ? -1 : static_cast<int>(it - fDiscovered.begin());
}

void TEnOceanDeviceIdRequester::SetTimeout(milliseconds value) {
    // Zero or negative timeouts are refused. When no timeout is set, the timing's inactivity value
    // applies.
    if (value.count() <= 0)
        throw EInvalidEnOceanData("TEnOceanFindControllersThread.SetTimeout:  Timeout value must be a positive value.");
    fTimeout = value;
}

void TEnOceanDeviceIdRequester::RequestIds() {
    TEnOceanSerialInterface* gateway = GetEnOceanSerialInterface();
    // With no gateway, or with a run already in progress, the request completes at once as failed
    // with an empty list. That also clears fDiscovered.
    if (!gateway || fRun) {
        DoIdRequestComplete(false, {});
        return;
    }
    TRunSetup setup;
    setup.SerialInterface = gateway;
    setup.Queue = &GetMessages();
    setup.GatewayId = gateway->GetRadioId();
    setup.UnlockCode = GetUnlockCode();
    setup.SecurityLevel = GetSecurityLevel();
    setup.Timing = TimingFor(fTiming, gateway);
    // A timeout from SetTimeout overrides the timing's DiscoveryInactivity.
    setup.Inactivity = fTimeout.value_or(setup.Timing.DiscoveryInactivity);
    reman::FilterToGateway(GetMessageFilter(), setup.GatewayId, true);
    reman::EmptyQueue(GetMessages());
    SetListening(true);
    fRun = std::make_unique<TEnOceanFindControllersThread>(gateway->GetUiDispatcher(), std::move(setup));
    // Moving the worker out of fRun first leaves fRun empty, so OnAfterRequestIdsComplete may
    // start a new request. The results are copied before the worker is destroyed.
    fRun->OnSynchronize = [this](TEnOceanPacketQueueThread&) {
        auto finished = std::move(fRun);
        finished->Terminate();
        const bool ok = finished->Ok();
        std::vector<TEnOceanRadioId> ids = finished->Found();
        finished.reset();
        DoIdRequestComplete(ok, std::move(ids));
    };
    fRun->Start();
}

void TEnOceanDeviceIdRequester::DoIdRequestComplete(bool ok, std::vector<TEnOceanRadioId> ids) {
    SetListening(false);
    fLastRunOk = ok;
    fDiscovered = std::move(ids);
    if (OnAfterRequestIdsComplete)
        OnAfterRequestIdsComplete(*this);
}

// ----------------------------------------------------------------------------------------------------- presence

class TEnOceanPingDevicesThread final : public TEnOceanPacketQueueThread {
public:
    TEnOceanPingDevicesThread(IUiDispatcher& ui, TRunSetup setup, std::vector<TEnOceanRadioId> ids)
        : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)) {
        // Every listed ID starts unanswered, with an empty EEP and RSSI 0. An ID listed twice gets
        // two entries.
        for (const auto& id : ids)
            fResults.push_back({id, false, {}, 0});
    }
    ~TEnOceanPingDevicesThread() override { Terminate(); }

    bool Ok() const { return fOk; }
    const std::vector<TEnOceanDevicePinger::TPingResult>& Results() const { return fResults; }

protected:
    void Execute(std::stop_token stop) override {
        auto& gateway = *fSetup.SerialInterface;
        const auto& timing = fSetup.Timing;
        reman::EmptyQueue(*fSetup.Queue);
        fOk = true;
        // Pings go out one at a time, each followed by PingSpacing. The first failed send or stop
        // ends the sending and skips listening.
        for (size_t i = 0; fOk && i < fResults.size(); ++i) {
            fOk = reman::Send(gateway, [&] { SysExPing(gateway, fResults[i].Id, fSetup.SecurityLevel); }) &&
                  reman::Pause(stop, timing.PingSpacing);
        }
        if (fOk) {
            // The longest run grows with the list. For example, three IDs give PingMaxRunBase plus
            // three times PingSpacing.
            const auto maxRun = timing.PingMaxRunBase + timing.PingSpacing * static_cast<int>(fResults.size());
            TInactivityWindow window(std::chrono::steady_clock::now(), fSetup.Inactivity, maxRun);
            // Listening also ends early once every listed ID has answered.
            while (!stop.stop_requested() && !AllAnswered()) {
                const bool heard = fSetup.Queue->WaitFor(
                    [&](TEnOceanMessageQueue::TAccess& queue) {
                        bool any = false;
                        while (!queue.IsEmpty())
                            any = Take(*queue.Extract(0)) || any;
                        return any;
                    },
                    window.Deadline(), stop);
                if (!heard)
                    break;
                window.NoteAnswer(std::chrono::steady_clock::now());
            }
            // Only a stop makes the run fail. IDs that never answered leave fOk true.
            fOk = !stop.stop_requested();
        }
        DoSynchronize();
    }

private:
    bool AllAnswered() const {
        return std::all_of(fResults.begin(), fResults.end(), [](const auto& result) { return result.Answered; });
    }

    // True for a valid ping answer (listed or not: any answer addressed to us keeps the window open).
    bool Take(const TEnOceanMessage& message) {
        const TSysExMessage* sysEx = message.GetSysExMessage();
        if (message.GetMessageType() != TEnOceanMessageType::emtSysEx || !sysEx ||
            sysEx->GetFunctionCode() != TRemoteMgmtCommandCode::rmccPingAnswer || !sysEx->GetValid())
            return false;
        // If the SysEx is not a TSysEx_PingAnswer, the device still counts as answered, but its
        // EEP stays empty.
        const auto* answer = dynamic_cast<const TSysEx_PingAnswer*>(sysEx);
        // Every entry with the sender's ID is updated, so duplicates in the list share one result.
        for (auto& result : fResults) {
            if (result.Id != message.GetSenderId())
                continue;
            result.Answered = true;
            result.Eep = answer ? answer->GetTargetEEP() : TEnOceanEEP{};
            result.Rssi = message.GetRSSI();
        }
        return true;
    }

    TRunSetup fSetup;
    bool fOk = false;
    std::vector<TEnOceanDevicePinger::TPingResult> fResults;
};

TEnOceanDevicePinger::TEnOceanDevicePinger() = default;

TEnOceanDevicePinger::~TEnOceanDevicePinger() {
    fRun.reset();
    Detach();
}

void TEnOceanDevicePinger::Clear() {
    // Clearing also empties the ping list itself, not just the results of the last run.
    PingList.Lock()->Clear();
    fEepList.Lock()->SetCount(0);
    fRssiList.Lock()->SetCount(0);
    fResults.clear();
}

void TEnOceanDevicePinger::SetTimeout(milliseconds value) {
    if (value.count() <= 0)
        throw EInvalidEnOceanData("TEnOceanPingDevicesThread.SetTimeout:  Timeout value must be a positive value.");
    fTimeout = value;
}

void TEnOceanDevicePinger::PingDevices() {
    std::vector<TEnOceanRadioId> ids;
    {
        auto list = PingList.Lock();
        for (int i = 0; i < list->Count(); ++i)
            ids.push_back(list->GetRadioIds(i));
    }
    TEnOceanSerialInterface* gateway = GetEnOceanSerialInterface();
    if (!gateway || fRun) {
        // The refused run still returns one unanswered entry per listed ID, so the LastPing
        // queries see the list.
        std::vector<TPingResult> none;
        for (const auto& id : ids)
            none.push_back({id, false, {}, 0});
        DoPingDevicesComplete(false, std::move(none));
        return;
    }
    TRunSetup setup;
    setup.SerialInterface = gateway;
    setup.Queue = &GetMessages();
    setup.GatewayId = gateway->GetRadioId();
    setup.SecurityLevel = GetSecurityLevel();
    setup.Timing = TimingFor(fTiming, gateway);
    setup.Inactivity = fTimeout.value_or(setup.Timing.PingInactivity);
    reman::FilterToGateway(GetMessageFilter(), setup.GatewayId, true);
    reman::EmptyQueue(GetMessages());
    SetListening(true);
    fRun = std::make_unique<TEnOceanPingDevicesThread>(gateway->GetUiDispatcher(), std::move(setup), std::move(ids));
    fRun->OnSynchronize = [this](TEnOceanPacketQueueThread&) {
        auto finished = std::move(fRun);
        finished->Terminate();
        const bool ok = finished->Ok();
        // The results are copied out before the worker that owns them is destroyed.
        auto results = finished->Results();
        finished.reset();
        DoPingDevicesComplete(ok, std::move(results));
    };
    fRun->Start();
}

void TEnOceanDevicePinger::DoPingDevicesComplete(bool ok, std::vector<TPingResult> results) {
    SetListening(false);
    fLastRunOk = ok;
    fResults = std::move(results);
    {
        auto eeps = fEepList.Lock();
        auto rssis = fRssiList.Lock();
        // The EEP and RSSI lists are resized to the results and filled index by index, so they
        // stay parallel to fResults.
        eeps->SetCount(static_cast<int>(fResults.size()));
        rssis->SetCount(static_cast<int>(fResults.size()));
        for (size_t i = 0; i < fResults.size(); ++i) {
            eeps->SetEEPs(static_cast<int>(i), fResults[i].Eep);
            rssis->SetBytes(static_cast<int>(i), fResults[i].Rssi);
        }
    }
    if (OnAfterDevicePingingCompleted)
        OnAfterDevicePingingCompleted(*this);
}

// Returns the first entry for the ID, or -1 when the ID was not part of the last run.
int TEnOceanDevicePinger::IndexOf(const TEnOceanRadioId& id) {
    for (size_t i = 0; i < fResults.size(); ++i) {
        if (fResults[i].Id == id)
            return static_cast<int>(i);
    }
    return -1;
}

TEnOceanEEP TEnOceanDevicePinger::LastPingEEP(const TEnOceanRadioId& id) {
    const int index = IndexOf(id);
    // An ID outside the last run gives an empty EEP here, RSSI 0 below, and not answered.
    return index < 0 ? TEnOceanEEP{} : fResults[size_t(index)].Eep;
}

uint8_t TEnOceanDevicePinger::LastPingRSSI(const TEnOceanRadioId& id) {
    const int index = IndexOf(id);
    return index < 0 ? 0 : fResults[size_t(index)].Rssi;
}

bool TEnOceanDevicePinger::LastPingAnswered(const TEnOceanRadioId& id) {
    const int index = IndexOf(id);
    return index >= 0 && fResults[size_t(index)].Answered;
}

} // namespace brevanti

/*
 * Reads a controller's firmware identification block and shows it. ParseFirmwareBlock turns the
 * raw bytes into a version string and a UTF-8 name. TNvxReadFirmwareVersionThread unlocks the
 * device, reads each block place in parts until one parses, locks the device again and reports
 * through DoSynchronize. TFirmwareVersionBindSourceNvx starts at most one such run at a time and
 * passes its result to its TkFirmwareVersionService, whose SetFirmwareInfo notifies subscribers
 * and then OnFirmwareVersionChange. TNorvaleFirmwareVersionReader binds one service and one source
 * for each controller, and TNorvaleFirmwareVersionReaders owns a list of those readers.
 */
#include "gateway/firmware_version.h"

#include "gateway/radio_messaging.h"
#include "gateway/reman_run.h"
#include "radio/enocean_errors.h"

#include <algorithm>

namespace brevanti {

namespace {

// One byte as the code point of the same value (Latin-1), written as UTF-8.
void AppendLatin1(std::string& text, uint8_t byte) {
    // Bytes below 0x80 are the same in UTF-8, and higher ones take two bytes: 0xE9 becomes C3 A9,
    // with its top two bits in the lead byte and its low six bits in the continuation byte.
    if (byte < 0x80) {
        text.push_back(static_cast<char>(byte));
    } else {
        text.push_back(static_cast<char>(0xC0 | byte >> 6));
        text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
}

} // namespace

std::optional<TFirmwareInfo> ParseFirmwareBlock(const TDynamicByteArray& block) {
    // Four version bytes plus at least one name byte are needed.
    if (block.size() < 5)
        return std::nullopt;
    // The search starts after the version bytes, because a version byte may itself be 0. With no
    // 00, the name runs to the block's end.
    const auto nameEnd = std::find(block.begin() + 4, block.end(), uint8_t(0));
    // The erased check covers the version bytes too. Only a block that is all FF up to the name's
    // end counts as erased.
    const bool erased = std::all_of(block.begin(), nameEnd, [](uint8_t byte) { return byte == 0xFF; });
    if (nameEnd == block.begin() + 4 || erased)
        return std::nullopt;
    TFirmwareInfo info;
    info.Version = std::to_string(block[0]) + "." + std::to_string(block[1]) + "." + std::to_string(block[2]) + "." +
                   std::to_string(block[3]);
    for (auto it = block.begin() + 4; it != nameEnd; ++it)
        AppendLatin1(info.Name, *it);
    return info;
}

// ----------------------------------------------------------------------------------------------------- service

TkFirmwareVersionService::TkFirmwareVersionService() : TkService(TkServiceType::stFirmwareVersion, "Firmware Version") {
    // By default only a changed name or version notifies; the reader sets this flag so that every
    // attempt notifies.
    AlwaysExecuteOnChange = false;
}

// With no data source, the stored values are passed back. Since they equal themselves, they notify
// only when AlwaysExecuteOnChange is set.
void TkFirmwareVersionService::ReadFirmwareVersion() {
    if (auto* source = GetServiceDataSource())
        source->ExecuteServiceAction();
    else
        SetFirmwareInfo(fFirmwareName, fFirmwareVersion, fRSSI);
}

void TkFirmwareVersionService::SetFirmwareInfo(const std::string& name, const std::string& version, uint8_t rssi) {
    // RSSI takes no part in the comparison. A new RSSI with the same name and version is dropped,
    // and not stored, unless AlwaysExecuteOnChange is set.
    if (name == fFirmwareName && version == fFirmwareVersion && !AlwaysExecuteOnChange)
        return;
    fFirmwareName = name;
    fFirmwareVersion = version;
    fRSSI = rssi;
    NotifySubscribers();
    if (OnFirmwareVersionChange)
        OnFirmwareVersionChange(*this);
}

// ----------------------------------------------------------------------------------------------------- read run

TNvxReadFirmwareVersionThread::TNvxReadFirmwareVersionThread(IUiDispatcher& ui, TMemRunSetup setup)
    : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)), fTimeout(fSetup.Timing.FlashReadAnswerWindow) {}

TNvxReadFirmwareVersionThread::~TNvxReadFirmwareVersionThread() {
    // Terminate ends a run that is still going before the members it uses are destroyed.
    Terminate();
}

void TNvxReadFirmwareVersionThread::SetTimeout(std::chrono::milliseconds value) {
    if (value.count() <= 0)
        throw EInvalidEnOceanData("TNvxReadFirmwareVersionThread.SetTimeout:  Timeout value must be a positive value.");
    fTimeout = value;
}

void TNvxReadFirmwareVersionThread::SetMaxBytesPerRead(int value) {
    if (value <= 0)
        throw EInvalidEnOceanData(
            "TNvxReadFirmwareVersionThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive value.");
    fMaxBytesPerRead = ClampBlockSize(value);
}

void TNvxReadFirmwareVersionThread::Execute(std::stop_token stop) {
    auto& gateway = *fSetup.SerialInterface;
    const auto& timing = fSetup.Timing;
    bool serialError = false;
    // Leftover messages are dropped first so that they cannot be taken for answers to this run.
    reman::EmptyQueue(*fSetup.Queue);
    // A failed unlock counts as a serial error, which skips every read and the final lock.
    if (!reman::Send(gateway, [&] { SysExUnlock(gateway, fSetup.UnlockCode, fSetup.RadioId, fSetup.SecurityLevel); }))
        serialError = true;
    bool going = !serialError && reman::Pause(stop, timing.RemanUnlockPause);
    bool anyAnswer = false;
    // The loop stops at the first place that parses, when a pause returns false, or when a read
    // outcome ends the run.
    for (size_t place = 0; going && !fSuccess && place < std::size(kFirmwareBlockPlaces); ++place) {
        // The pause comes only between places, never before the first one.
        if (place > 0 && !(going = reman::Pause(stop, timing.FirmwareTryPause)))
            break;
        const auto& where = kFirmwareBlockPlaces[place];
        TDynamicByteArray block;
        bool answered = true;
        for (const auto& part : SplitIntoBlocks(where.Address, where.Count, fMaxBytesPerRead)) {
            TDynamicByteArray payload;
            uint8_t rssi = 0;
            const auto outcome = reman::ReadBlock(fSetup, part, fTimeout, stop, payload, rssi);
            if (outcome == reman::TBlockReadOutcome::broSerialError)
                serialError = true;
            if (outcome != reman::TBlockReadOutcome::broAnswered) {
                answered = false;
                // Only a missing answer lets the next place be tried. A serial error or any other
                // outcome ends the run.
                going = outcome == reman::TBlockReadOutcome::broNoAnswer;
                break;
            }
            // The RSSI kept is the one from the last part that answered.
            fRSSI = rssi;
            block.insert(block.end(), payload.begin(), payload.end());
        }
        if (!answered)
            continue;
        anyAnswer = true;
        // An erased or nameless block identifies nothing; the other place may hold the real one.
        if (auto info = ParseFirmwareBlock(block)) {
            fInfo = std::move(*info);
            fSuccess = true;
        }
    }
    // The device is locked again whenever no serial error occurred, also after a stop or a search
    // that found nothing.
    if (!serialError) {
        if (!reman::Send(gateway, [&] { SysExLock(gateway, fSetup.UnlockCode, fSetup.RadioId, fSetup.SecurityLevel); }))
            serialError = true;
        else
            reman::Pause(stop, timing.RemanLockPause);
    }
    // A serial error or a stop clears any success found earlier. The error texts rank a serial
    // error first, then a stop, then nothing found.
    if (serialError) {
        fSuccess = false;
        fError = "the gateway did not take a request (serial error)";
    } else if (stop.stop_requested()) {
        fSuccess = false;
        fError = "stopped";
    } else if (!fSuccess) {
        // anyAnswer tells a place that answered with an unusable block apart from silence at both
        // places.
        fError = anyAnswer ? "the firmware block names no firmware" : "no answer at FC00 or at 9F08";
    }
    DoSynchronize();
}

// ----------------------------------------------------------------------------------------------------- bind source

TFirmwareVersionBindSourceNvx::TFirmwareVersionBindSourceNvx() = default;

TFirmwareVersionBindSourceNvx::~TFirmwareVersionBindSourceNvx() {
    // The run holds a pointer to this client's message queue, so it is ended before the client
    // detaches.
    fRun.reset();
    GetClient().Detach();
}

void TFirmwareVersionBindSourceNvx::SetService(TkService* service) {
    if (service && dynamic_cast<TkFirmwareVersionService*>(service) == nullptr)
        throw EInvalidEnOceanData("TFirmwareVersionBindSourceNvx.SetService:  Invalid service type supplied");
    TServiceBindSourceReman::SetService(service);
}

void TFirmwareVersionBindSourceNvx::ExecuteServiceAction() {
    if (!GetService())
        return;
    TEnOceanSerialInterface* gateway = GetEoSerialInterface();
    // Only one run may go at a time. A refusal reports failure at once, so the service still hears
    // of the attempt.
    if (!gateway || fRun) {
        fLastError = gateway ? "a read is already in progress" : "no gateway";
        AfterExecuteServiceAction(false, {}, 0);
        return;
    }
    // Listening is switched on before the queue is emptied and the run starts, so every answer
    // from then on is kept.
    SetListening(true);
    reman::EmptyQueue(GetMessages());
    TMemRunSetup setup;
    setup.SerialInterface = gateway;
    setup.Queue = &GetMessages();
    setup.RadioId = GetRadioId();
    setup.GatewayId = gateway->GetRadioId();
    setup.UnlockCode = GetUnlockCode();
    setup.SecurityLevel = GetSecurityLevel();
    // A timing set through SetTiming overrides the gateway's own timing.
    setup.Timing = fTiming ? *fTiming : gateway->GetTiming();
    fRun = std::make_unique<TNvxReadFirmwareVersionThread>(gateway->GetUiDispatcher(), std::move(setup));
    fRun->SetMaxBytesPerRead(kDefaultMaxReadByteCount);
    fRun->SetTimeout(GetTimeout());
    fRun->OnSynchronize = [this](TEnOceanPacketQueueThread&) {
        // Moving the run out first makes IsRunning false before AfterExecuteServiceAction, so a
        // handler there may start the next read. The results are copied because the run is
        // destroyed before they are used.
        auto finished = std::move(fRun);
        finished->Terminate();
        const bool ok = finished->GetSuccess();
        const TFirmwareInfo info = finished->GetInfo();
        const uint8_t rssi = finished->GetRSSI();
        fLastError = finished->GetErrorText();
        finished.reset();
        AfterExecuteServiceAction(ok, info, rssi);
    };
    fRun->Start();
}

void TFirmwareVersionBindSourceNvx::AfterExecuteServiceAction(bool ok, const TFirmwareInfo& info, uint8_t rssi) {
    SetListening(false);
    fLastReadOk = ok;
    auto* service = dynamic_cast<TkFirmwareVersionService*>(GetService());
    if (!service)
        return;
    // On failure the stored name and version are passed again, so with AlwaysExecuteOnChange set
    // the change event fires for a failed read too.
    if (ok)
        service->SetFirmwareInfo(info.Name, info.Version, rssi);
    else
        service->SetFirmwareInfo(service->GetFirmwareName(), service->GetFirmwareVersion(), service->GetRSSI());
}

// ----------------------------------------------------------------------------------------------------- readers

TNorvaleFirmwareVersionReader::TNorvaleFirmwareVersionReader() {
    // Because the failure path re-sends unchanged values, this flag is what makes OnVersionChanged
    // fire after every attempt.
    fService.AlwaysExecuteOnChange = true;
    fService.SetServiceDataSource(&fSource);
    fSource.SetTimeout(timing::kFlashReadAnswerWindow);
    fSource.SetUnlockCode(kDefaultControllerUnlockCode);
    fService.OnFirmwareVersionChange = [this](TkFirmwareVersionService&) {
        if (OnVersionChanged)
            OnVersionChanged(*this);
    };
}

TNorvaleFirmwareVersionReader::~TNorvaleFirmwareVersionReader() = default;

TNorvaleFirmwareVersionReader&
TNorvaleFirmwareVersionReaders::AddVersionReader(std::unique_ptr<TNorvaleFirmwareVersionReader> reader) {
    // The vector holds unique pointers, so the returned reference stays valid as more readers are
    // added, until Clear.
    fReaders.push_back(std::move(reader));
    return *fReaders.back();
}

int TNorvaleFirmwareVersionReaders::IndexOfReaderWithRadioId(const TEnOceanRadioId& id) const {
    for (size_t i = 0; i < fReaders.size(); ++i) {
        // When several readers share an ID, the first one wins.
        if (fReaders[i]->GetRadioId() == id)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace brevanti

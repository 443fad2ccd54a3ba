/*
 * Moves a region of a radio device's memory between an in-memory image and the device, using
 * remote-management requests sent through the gateway. TEnOceanMemTable keeps the image on the UI
 * thread. LoadFromDevice, SaveToDevice and the legacy link-table save each copy their parameters
 * into a TMemRunSetup and start one worker run, held in fRun, so at most one run exists at a time.
 * Every run unlocks the device, pauses, sends its read or write requests block by block, locks
 * again and calls DoSynchronize. The OnSynchronize handler then takes fRun out, copies the run's
 * result and passes it to FinishRead or DoFlashWriteComplete. Run failures become a TMemRunResult
 * status and text; only the setters and accessors raise EInvalidEnOceanData.
 */
#include "gateway/mem_table.h"

#include "gateway/radio_messaging.h"
#include "gateway/reman_run.h"
#include "radio/enocean_errors.h"
#include "radio/sysex_messages.h"

#include <algorithm>
#include <cstdio>

namespace brevanti {

namespace {

// The 16-bit address space holds 65536 bytes, so a region may end exactly at FFFF but not pass it.
constexpr int kAddressSpace = 0x10000;

// Four upper-case hex digits for the error texts: 0x1F0 gives "01F0", and the mask keeps any
// larger value to four digits.
std::string Hex4(int address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address & 0xFFFF);
    return text;
}

// Results built here always carry a non-Ok status; FailedBlock is filled only for a read block
// that got no answer.
TMemRunResult Failure(TMemRunStatus status, std::string text, std::optional<TMemBlock> block = std::nullopt) {
    return TMemRunResult{status, block, std::move(text)};
}

// Shared by the threads' and the table's block-size setters. A value of 0 or less raises with the
// caller's message; larger values go through ClampBlockSize, so 64 stays 64 and 300 becomes 255.
int CheckedBlockSize(int value, const char* message) {
    if (value <= 0)
        throw EInvalidEnOceanData(message);
    return ClampBlockSize(value);
}

constexpr const char* kReadBlockSizeMessage =
    "TEnOceanReadFlashMemoryThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive value.";
constexpr const char* kWriteBlockSizeMessage =
    "TEnOceanWriteFlashMemoryThread.SetMaxBytesPerWrite:  MaxBytesPerWrite must be a positive value.";

// Checked before anything is sent. An empty region and one past FFFF fail with msInvalidRegion.
// The default TMemRunResult, whose status is msOk, means the region is usable.
TMemRunResult RegionCheck(uint16_t start, int count) {
    if (count <= 0)
        return Failure(TMemRunStatus::msInvalidRegion, "the region is empty");
    if (!RegionFits(start, count))
        return Failure(TMemRunStatus::msInvalidRegion,
                       "the region " + Hex4(start) + " + " + std::to_string(count) + " bytes passes FFFF");
    return {};
}

const char* kSerialErrorText = "the gateway did not take a request (serial error)";
const char* kStoppedText = "stopped";

} // namespace

// ----------------------------------------------------------------------------------------------------- blocks

bool RegionFits(uint16_t start, int count) {
    // The sum is computed in int, so it cannot wrap: start FF80 with 128 bytes ends at 65536 and
    // fits, while 129 bytes do not.
    return count >= 0 && int(start) + count <= kAddressSpace;
}

// Only the upper end is limited here; callers reject values of 0 or less before this.
int ClampBlockSize(int value) {
    return std::min(value, 255);
}

std::vector<TMemBlock> SplitIntoBlocks(uint16_t start, int count, int blockSize) {
    if (blockSize <= 0 || blockSize > 255)
        throw EInvalidEnOceanData("Block size must be 1 to 255");
    if (!RegionFits(start, count))
        throw EInvalidEnOceanData("Memory region passes the end of the address space");
    std::vector<TMemBlock> blocks;
    // Example: start 0100, 300 bytes and block size 128 give offsets 0, 128 and 256, that is
    // blocks of 128 bytes at 0100, 128 at 0180 and 44 at 0200. A count of 0 gives no blocks. The
    // uint16_t cast cannot wrap because RegionFits held.
    for (int offset = 0; offset < count; offset += blockSize)
        blocks.push_back({static_cast<uint16_t>(start + offset), std::min(blockSize, count - offset)});
    return blocks;
}

std::optional<TDynamicByteArray> FlashReadAnswerPayload(const TEnOceanMessage& message, const TEnOceanRadioId& target,
                                                        int length) {
    const TSysExMessage* sysEx = message.GetSysExMessage();
    // Both the message type and the pointer are checked, so only SysEx messages with a parsed
    // SysEx part are looked at.
    if (message.GetMessageType() != TEnOceanMessageType::emtSysEx || sysEx == nullptr)
        return std::nullopt;
    if (sysEx->GetFunctionCode() != TRemoteMgmtCommandCode::rpcRemoteFlashReadAnswer)
        return std::nullopt;
    // The SysEx sender and the outer message's sender must both be the target.
    if (sysEx->GetSenderId() != target || message.GetSenderId() != target)
        return std::nullopt;
    // The exact length is what ties an answer to the block asked; a shorter or longer payload from
    // the same device is dropped.
    if (!sysEx->GetValid() || sysEx->GetPayloadLength() != length)
        return std::nullopt;
    return sysEx->GetPayloadBytes();
}

namespace reman {

bool SendBlockRead(const TMemRunSetup& setup, const TMemBlock& block) {
    // Emptying the queue first drops messages received before this request, so only later ones can
    // match.
    EmptyQueue(*setup.Queue);
    // False when the gateway did not take the request; the caller turns that into a serial error.
    return Send(*setup.SerialInterface, [&] {
        SysExRemoteFlashRead(*setup.SerialInterface, setup.RadioId, block.Address, static_cast<uint16_t>(block.Count),
                             setup.SecurityLevel);
    });
}

std::optional<TDynamicByteArray> WaitForBlockAnswer(const TMemRunSetup& setup, const TMemBlock& block,
                                                    std::chrono::steady_clock::time_point deadline,
                                                    std::stop_token stop, uint8_t& rssi) {
    std::optional<TDynamicByteArray> payload;
    // The predicate drains the queue. Messages that do not match are extracted and discarded; the
    // first matching answer ends the wait and supplies the payload and RSSI. At the deadline or on
    // stop the wait returns without a payload, and rssi is left untouched.
    setup.Queue->WaitFor(
        [&](TEnOceanMessageQueue::TAccess& queue) {
            while (!queue.IsEmpty()) {
                const auto message = queue.Extract(0);
                if ((payload = FlashReadAnswerPayload(*message, setup.RadioId, block.Count))) {
                    rssi = message->GetRSSI();
                    return true;
                }
            }
            // Returning false keeps the wait going for messages that arrive later, until the
            // deadline.
            return false;
        },
        deadline, stop);
    return payload;
}

TBlockReadOutcome ReadBlock(const TMemRunSetup& setup, const TMemBlock& block, std::chrono::milliseconds window,
                            std::stop_token stop, TDynamicByteArray& payload, uint8_t& rssi) {
    // A one-request read: check stop, send, wait one answer window from now, then tell a stop
    // apart from a plain timeout by checking the token again.
    if (stop.stop_requested())
        return TBlockReadOutcome::broStopped;
    if (!SendBlockRead(setup, block))
        return TBlockReadOutcome::broSerialError;
    auto answer = WaitForBlockAnswer(setup, block, std::chrono::steady_clock::now() + window, stop, rssi);
    if (answer) {
        payload = std::move(*answer);
        return TBlockReadOutcome::broAnswered;
    }
    // A wait cut short by stop reports broStopped rather than broNoAnswer, so a stopped run is not
    // reported as a missing block.
    return stop.stop_requested() ? TBlockReadOutcome::broStopped : TBlockReadOutcome::broNoAnswer;
}

} // namespace reman

// ----------------------------------------------------------------------------------------------------- read run

TEnOceanReadFlashMemoryThread::TEnOceanReadFlashMemoryThread(IUiDispatcher& ui, TMemRunSetup setup, int byteCount)
    : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)), fByteCount(byteCount) {}

TEnOceanReadFlashMemoryThread::~TEnOceanReadFlashMemoryThread() {
    Terminate();
}

void TEnOceanReadFlashMemoryThread::SetMaxBytesPerRead(int value) {
    fMaxBytesPerRead = CheckedBlockSize(value, kReadBlockSizeMessage);
}

// Answers carry no reference to their request: only the sender and the length tie an answer to a block. A late
// answer to a request that was asked again, or a repeater's copy, can therefore arrive while a later block of the
// same length is awaited. Such a stray carries an earlier block's bytes, so an answer equal to an earlier block is
// taken only when the block is asked again and the same bytes come once more, unless an answer that differs comes
// first (memory that really repeats, such as an erased region, costs one more request per block). A block without
// any answer is asked for once more (a read changes nothing on the device).
reman::TBlockReadOutcome TEnOceanReadFlashMemoryThread::ReadOneBlock(const TMemBlock& block,
                                                                     std::vector<TDynamicByteArray>& earlier,
                                                                     std::stop_token stop) {
    using reman::TBlockReadOutcome;
    // Up to three requests per block. A second request that also brings no answer ends the block
    // with broNoAnswer. A third request happens only when an earlier answer looked like a stray.
    constexpr int kMaxRequests = 3;
    constexpr int kMaxUnanswered = 2;
    const auto& timing = fSetup.Timing;
    std::optional<TDynamicByteArray> suspect;
    int unanswered = 0;
    // Trace: request 1 brings bytes equal to an earlier block's and becomes the suspect. Request 2
    // then either brings the same bytes, which are taken, or different bytes that match no earlier
    // block, which are taken instead.
    for (int request = 0; request < kMaxRequests && unanswered < kMaxUnanswered; ++request) {
        if (stop.stop_requested())
            return TBlockReadOutcome::broStopped;
        if (!reman::SendBlockRead(fSetup, block))
            return TBlockReadOutcome::broSerialError;
        // The window starts only after the gateway has taken the request.
        const auto deadline = std::chrono::steady_clock::now() + timing.FlashReadAnswerWindow;
        uint8_t rssi = 0;
        auto answer = reman::WaitForBlockAnswer(fSetup, block, deadline, stop, rssi);
        // Checked after the wait as well, so an answer found just as stop was requested is not
        // used.
        if (stop.stop_requested())
            return TBlockReadOutcome::broStopped;
        if (!answer) {
            ++unanswered;
            continue;
        }
        // Compares whole payloads with every earlier answer, so only answers of the same length
        // can match.
        const auto isEarlier = [&earlier](const TDynamicByteArray& bytes) {
            return std::find(earlier.begin(), earlier.end(), bytes) != earlier.end();
        };
        // Taken when new, or when it repeats the current suspect; the second identical answer
        // confirms the device really holds those bytes.
        if (!isEarlier(*answer) || (suspect && *suspect == *answer)) {
            earlier.push_back(std::move(*answer));
            return TBlockReadOutcome::broAnswered;
        }
        // Possibly a stray: ask again. The answer to the first request may still come; it is taken if it differs.
        suspect = std::move(answer);
    }
    // Reached when the requests ran out or two went unanswered; a stop during the last wait still
    // reports broStopped.
    return stop.stop_requested() ? TBlockReadOutcome::broStopped : TBlockReadOutcome::broNoAnswer;
}

void TEnOceanReadFlashMemoryThread::Execute(std::stop_token stop) {
    // Reset so that running Execute again never reports an earlier run's result or bytes.
    fResult = {};
    fBytesRead.clear();
    auto& gateway = *fSetup.SerialInterface;
    const auto& timing = fSetup.Timing;
    fResult = RegionCheck(fSetup.StartAddress, fByteCount);
    if (fResult.Ok()) {
        // Emptied before the unlock, so messages from before the run are never taken as answers.
        reman::EmptyQueue(*fSetup.Queue);
        // If the unlock is not taken, or stop comes during the unlock pause, fResult is no longer
        // Ok. The block loop then does not run, and only the lock below may still be sent.
        if (!reman::Send(gateway,
                         [&] { SysExUnlock(gateway, fSetup.UnlockCode, fSetup.RadioId, fSetup.SecurityLevel); }))
            fResult = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
        else if (!reman::Pause(stop, timing.RemanUnlockPause))
            fResult = Failure(TMemRunStatus::msStopped, kStoppedText);
        // This cannot raise here: the region passed RegionCheck, and fMaxBytesPerRead stays within
        // 1 .. 255 through its default and its setter.
        const auto blocks = SplitIntoBlocks(fSetup.StartAddress, fByteCount, fMaxBytesPerRead);
        // Serves ReadOneBlock's stray detection and also holds each accepted block's bytes.
        std::vector<TDynamicByteArray> earlier; // the answers taken for the blocks before
        // The loop stops at the first failing block, so fResult describes the first failure.
        for (size_t i = 0; fResult.Ok() && i < blocks.size(); ++i) {
            const auto outcome = ReadOneBlock(blocks[i], earlier, stop);
            switch (outcome) {
            case reman::TBlockReadOutcome::broAnswered:
                // ReadOneBlock has just appended this block's answer, so earlier.back() holds this
                // block's bytes.
                fBytesRead.insert(fBytesRead.end(), earlier.back().begin(), earlier.back().end());
                break;
            case reman::TBlockReadOutcome::broNoAnswer:
                // Blocks are numbered from 1 in the text: the third of five 128-byte blocks from
                // 0100 gives "block 3 of 5 (128 bytes at 0200) was not answered".
                fResult = Failure(TMemRunStatus::msMissingBlock,
                                  "block " + std::to_string(i + 1) + " of " + std::to_string(blocks.size()) + " (" +
                                      std::to_string(blocks[i].Count) + " bytes at " + Hex4(blocks[i].Address) +
                                      ") was not answered",
                                  blocks[i]);
                break;
            case reman::TBlockReadOutcome::broSerialError:
                fResult = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
                break;
            case reman::TBlockReadOutcome::broStopped:
                fResult = Failure(TMemRunStatus::msStopped, kStoppedText);
                break;
            }
        }
        // Every run that unlocked locks again, unless the gateway stopped taking requests.
        if (fResult.Status != TMemRunStatus::msSerialError) {
            // A failed lock, or a stop during the lock pause, replaces only a successful result,
            // so an earlier failure stays the one reported.
            if (!reman::Send(gateway,
                             [&] { SysExLock(gateway, fSetup.UnlockCode, fSetup.RadioId, fSetup.SecurityLevel); })) {
                if (fResult.Ok())
                    fResult = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
            } else if (!reman::Pause(stop, timing.RemanLockPause) && fResult.Ok()) {
                fResult = Failure(TMemRunStatus::msStopped, kStoppedText);
            }
        }
        // A last check that the accepted blocks together hold exactly fByteCount bytes.
        if (fResult.Ok() && int(fBytesRead.size()) != fByteCount)
            fResult = Failure(TMemRunStatus::msMissingBlock, "the answers do not add up to the region");
    }
    // Reports the finished run; the owner's OnSynchronize handler collects fResult and fBytesRead.
    DoSynchronize();
}

// ----------------------------------------------------------------------------------------------------- write runs

namespace {

// Unlock and its pause; false (with the result set) when the run must end.
bool Unlock(const TMemRunSetup& setup, std::stop_token stop, TMemRunResult& result) {
    auto& gateway = *setup.SerialInterface;
    // Same steps as the read run's unlock, with the outcome written into the caller's result.
    if (!reman::Send(gateway, [&] { SysExUnlock(gateway, setup.UnlockCode, setup.RadioId, setup.SecurityLevel); })) {
        result = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
        return false;
    }
    if (!reman::Pause(stop, setup.Timing.RemanUnlockPause)) {
        result = Failure(TMemRunStatus::msStopped, kStoppedText);
        return false;
    }
    return true;
}

// One write request and the pause after it; false (with the result set) when the run must end.
bool WriteAndPause(const TMemRunSetup& setup, uint16_t address, const TDynamicByteArray& bytes,
                   std::chrono::milliseconds pause, std::stop_token stop, TMemRunResult& result) {
    // Checked before each send, so no write request goes out once stop has been requested.
    if (stop.stop_requested()) {
        result = Failure(TMemRunStatus::msStopped, kStoppedText);
        return false;
    }
    auto& gateway = *setup.SerialInterface;
    if (!reman::Send(gateway,
                     [&] { SysExRemoteFlashWrite(gateway, setup.RadioId, address, bytes, setup.SecurityLevel); })) {
        result = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
        return false;
    }
    // A stop during the pause ends the run even though this write was already handed to the
    // gateway.
    if (!reman::Pause(stop, pause)) {
        result = Failure(TMemRunStatus::msStopped, kStoppedText);
        return false;
    }
    return true;
}

// The lock after a run that unlocked (not after a serial error: the gateway takes nothing more).
void Lock(const TMemRunSetup& setup, std::stop_token stop, bool pauseAfter, TMemRunResult& result) {
    // After a serial error nothing more is sent, not even the lock.
    if (result.Status == TMemRunStatus::msSerialError)
        return;
    auto& gateway = *setup.SerialInterface;
    if (!reman::Send(gateway, [&] { SysExLock(gateway, setup.UnlockCode, setup.RadioId, setup.SecurityLevel); })) {
        if (result.Ok())
            result = Failure(TMemRunStatus::msSerialError, kSerialErrorText);
        return;
    }
    // The block write run locks without a pause; the link-table run pauses after its lock. A stop
    // during that pause replaces only a successful result.
    if (pauseAfter && !reman::Pause(stop, setup.Timing.RemanLockPause) && result.Ok())
        result = Failure(TMemRunStatus::msStopped, kStoppedText);
}

} // namespace

TEnOceanWriteFlashMemoryThread::TEnOceanWriteFlashMemoryThread(IUiDispatcher& ui, TMemRunSetup setup,
                                                               TDynamicByteArray bytes, bool useLegacyControllerDelay)
    : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)), fBytes(std::move(bytes)),
      fUseLegacyControllerDelay(useLegacyControllerDelay) {}

TEnOceanWriteFlashMemoryThread::~TEnOceanWriteFlashMemoryThread() {
    Terminate();
}

void TEnOceanWriteFlashMemoryThread::SetMaxBytesPerWrite(int value) {
    fMaxBytesPerWrite = CheckedBlockSize(value, kWriteBlockSizeMessage);
}

void TEnOceanWriteFlashMemoryThread::Execute(std::stop_token stop) {
    // If the region check or the unlock fails, the run goes straight to DoSynchronize without
    // sending a lock.
    fResult = RegionCheck(fSetup.StartAddress, static_cast<int>(fBytes.size()));
    if (fResult.Ok() && Unlock(fSetup, stop, fResult)) {
        bool going = true;
        // With the legacy delay, a single 00 byte is written at the start address first and
        // followed by LegacyControllerDelay instead of FlashWritePause.
        if (fUseLegacyControllerDelay)
            going =
                WriteAndPause(fSetup, fSetup.StartAddress, {0x00}, fSetup.Timing.LegacyControllerDelay, stop, fResult);
        for (const auto& block : SplitIntoBlocks(fSetup.StartAddress, int(fBytes.size()), fMaxBytesPerWrite)) {
            if (!going)
                break;
            // A block's offset in fBytes is its distance from the start address: with start 0100,
            // the block at 0180 begins at fBytes[128].
            const auto first = fBytes.begin() + (block.Address - fSetup.StartAddress);
            going = WriteAndPause(fSetup, block.Address, TDynamicByteArray(first, first + block.Count),
                                  fSetup.Timing.FlashWritePause, stop, fResult);
        }
        // Reached by every run whose unlock succeeded, whether its blocks all went out, stopped or
        // failed.
        Lock(fSetup, stop, false, fResult);
    }
    DoSynchronize();
}

TNorvaleLegacyLinkTableWriteThread::TNorvaleLegacyLinkTableWriteThread(IUiDispatcher& ui, TMemRunSetup setup,
                                                                       TDynamicByteArray bytes)
    : TEnOceanPacketQueueThread(ui, nullptr), fSetup(std::move(setup)), fBytes(std::move(bytes)) {}

TNorvaleLegacyLinkTableWriteThread::~TNorvaleLegacyLinkTableWriteThread() {
    Terminate();
}

// Example: entry 3 starts at byte 36 and is 8 bytes long when bytes 40 and 41 are F6 and 02. at()
// raises out_of_range for a table too short for the entry.
int TNorvaleLegacyLinkTableWriteThread::EntryWriteLength(const TDynamicByteArray& table, int entry) {
    const size_t base = size_t(entry) * kEntrySize;
    // Rocker entries (F6-02) carry one byte more than the others.
    return table.at(base + 4) == 0xF6 && table.at(base + 5) == 0x02 ? 8 : 7;
}

void TNorvaleLegacyLinkTableWriteThread::Execute(std::stop_token stop) {
    // Checked first so that EntryWriteLength never reads past the table.
    if (fBytes.size() != size_t(kTableSize))
        fResult = Failure(TMemRunStatus::msInvalidRegion,
                          "a legacy link table is 240 bytes long, not " + std::to_string(fBytes.size()));
    else
        fResult = RegionCheck(fSetup.StartAddress, kTableSize);
    if (fResult.Ok() && Unlock(fSetup, stop, fResult)) {
        // The marker goes to the start address, with the legacy delay pause, before any entry.
        bool going =
            WriteAndPause(fSetup, fSetup.StartAddress, {kMarker}, fSetup.Timing.LegacyControllerDelay, stop, fResult);
        // Entry k goes to the start address plus 12 times k; only its first 7 or 8 bytes of 12 are
        // sent.
        for (int entry = 0; going && entry < kEntryCount; ++entry) {
            const auto first = fBytes.begin() + entry * kEntrySize;
            going = WriteAndPause(fSetup, static_cast<uint16_t>(fSetup.StartAddress + entry * kEntrySize),
                                  TDynamicByteArray(first, first + EntryWriteLength(fBytes, entry)),
                                  fSetup.Timing.FlashWritePause, stop, fResult);
        }
        // Unlike the block write run, the lock here is followed by the lock pause.
        Lock(fSetup, stop, true, fResult);
    }
    DoSynchronize();
}

// ----------------------------------------------------------------------------------------------------- table

TEnOceanMemTable::TEnOceanMemTable() = default;

TEnOceanMemTable::~TEnOceanMemTable() {
    // The run first: it uses this client's queue.
    fRun.reset();
    Detach();
}

void TEnOceanMemTable::SetCount(int count) {
    // 65536 is accepted: start 0000 with 65536 bytes covers the whole space. Resize keeps the
    // existing bytes, fills new ones with 0 and fires no OnBytesChange.
    if (count < 0 || count > kAddressSpace)
        throw EInvalidEnOceanData("TEnOceanMemTable.SetCount: Out of range");
    fBytes.resize(size_t(count), 0);
}

void TEnOceanMemTable::ClearBytes() {
    // The count stays; only the contents become zero, and no event fires.
    std::fill(fBytes.begin(), fBytes.end(), uint8_t(0));
}

uint8_t TEnOceanMemTable::GetByte(int address) const {
    // Addresses are absolute device addresses: with start 0100 and 16 bytes, 0100 .. 010F are
    // valid.
    if (address < fStartAddress || address >= fStartAddress + GetCount())
        throw EInvalidEnOceanData("TEnOceanMemTable.GetByte: Out of range");
    return fBytes[size_t(address - fStartAddress)];
}

TDynamicByteArray TEnOceanMemTable::GetBytes(int address, int count) const {
    // A count of 0 is accepted at any address from the start up to the end, giving an empty array.
    if (count < 0 || address < fStartAddress || address + count > fStartAddress + GetCount())
        throw EInvalidEnOceanData("TEnOceanMemTable.GetBytes: Out of range");
    const auto first = fBytes.begin() + (address - fStartAddress);
    return TDynamicByteArray(first, first + count);
}

void TEnOceanMemTable::SetByte(int address, uint8_t value) {
    if (address < fStartAddress || address >= fStartAddress + GetCount())
        throw EInvalidEnOceanData("TEnOceanMemTable.SetByte: Out of range");
    fBytes[size_t(address - fStartAddress)] = value;
    // Fires on every call, so setting bytes one at a time raises the event once per byte.
    if (OnBytesChange)
        OnBytesChange(*this);
}

void TEnOceanMemTable::SetBytes(int address, const TDynamicByteArray& bytes) {
    const int count = static_cast<int>(bytes.size());
    // An empty array at an address in range passes and still fires OnBytesChange.
    if (address < fStartAddress || address + count > fStartAddress + GetCount())
        throw EInvalidEnOceanData("TEnOceanMemTable.SetBytes: Out of range");
    std::copy(bytes.begin(), bytes.end(), fBytes.begin() + (address - fStartAddress));
    if (OnBytesChange)
        OnBytesChange(*this);
}

void TEnOceanMemTable::SetMaxReadByteCount(int value) {
    fMaxReadByteCount = CheckedBlockSize(value, kReadBlockSizeMessage);
}

void TEnOceanMemTable::SetMaxWriteByteCount(int value) {
    fMaxWriteByteCount = CheckedBlockSize(value, kWriteBlockSizeMessage);
}

TMemRunSetup TEnOceanMemTable::MakeSetup() {
    // Takes the client's current properties, so changing them after a run has started does not
    // affect that run.
    TMemRunSetup setup;
    setup.SerialInterface = GetEnOceanSerialInterface();
    // A pointer to this client's queue, not a copy; it stays usable because the destructor ends
    // the run before detaching.
    setup.Queue = &GetMessages();
    setup.RadioId = GetRadioId();
    setup.GatewayId = reman::GatewayIdOf(setup.SerialInterface);
    setup.UnlockCode = GetUnlockCode();
    setup.SecurityLevel = GetSecurityLevel();
    setup.StartAddress = fStartAddress;
    // Timing set with SetTiming wins, then the interface's timing; with neither, TGatewayTiming's
    // defaults stay.
    if (fTiming)
        setup.Timing = *fTiming;
    else if (setup.SerialInterface)
        setup.Timing = setup.SerialInterface->GetTiming();
    return setup;
}

void TEnOceanMemTable::StopRun() {
    // fRun stays set here; the run's completion handler is what clears it.
    if (fRun)
        fRun->Terminate();
}

void TEnOceanMemTable::FinishRead(const TMemRunResult& result, const TDynamicByteArray* bytes) {
    // Listening, switched on by LoadFromDevice, goes off at every read completion, including the
    // early failures.
    SetListening(false);
    fLastRead = result;
    // The image is replaced only when the run succeeded and brought exactly GetCount bytes.
    // Otherwise it is zeroed with its count kept, and a successful status with the wrong size is
    // turned into msMissingBlock.
    if (result.Ok() && bytes && int(bytes->size()) == GetCount())
        fBytes = *bytes;
    else {
        if (result.Ok())
            fLastRead = Failure(TMemRunStatus::msMissingBlock, "the answers do not add up to the region");
        ClearBytes();
    }
    // Both events fire in every case, success or failure.
    if (OnBytesChange)
        OnBytesChange(*this);
    if (OnAfterLoadFromSource)
        OnAfterLoadFromSource(*this);
}

void TEnOceanMemTable::LoadFromDevice() {
    // A refused start still goes through FinishRead, so it zeroes the image and fires both events;
    // the run already in progress is left alone.
    if (fRun) {
        FinishRead(Failure(TMemRunStatus::msInvalidRegion, "a run is already in progress"), nullptr);
        return;
    }
    TMemRunSetup setup = MakeSetup();
    if (!setup.SerialInterface) {
        FinishRead(Failure(TMemRunStatus::msNoInterface, "no gateway"), nullptr);
        return;
    }
    const TMemRunResult region = RegionCheck(fStartAddress, GetCount());
    if (!region.Ok()) {
        FinishRead(region, nullptr);
        return;
    }
    // The filter is set and the queue emptied before listening starts, so the run sees only
    // messages addressed to this gateway and received from now on.
    reman::FilterToGateway(GetMessageFilter(), setup.GatewayId, false);
    reman::EmptyQueue(GetMessages());
    SetListening(true);
    auto run = std::make_unique<TEnOceanReadFlashMemoryThread>(setup.SerialInterface->GetUiDispatcher(),
                                                               std::move(setup), GetCount());
    // fMaxReadByteCount already passed CheckedBlockSize, so this call cannot raise.
    run->SetMaxBytesPerRead(fMaxReadByteCount);
    // The handler captures this; the table's destructor ends the run before the table goes away.
    run->OnSynchronize = [this](TEnOceanPacketQueueThread& sender) {
        DoFlashReadThreadComplete(static_cast<TEnOceanReadFlashMemoryThread&>(sender));
    };
    fRun = std::move(run);
    fRun->Start();
}

void TEnOceanMemTable::DoFlashReadThreadComplete(TEnOceanReadFlashMemoryThread& thread) {
    // The run ends here; a handler below may start the next one.
    auto finished = std::move(fRun);
    // Terminate waits for the worker. The result and bytes are copied out because the references
    // from thread are no longer valid after finished.reset().
    finished->Terminate();
    const TMemRunResult result = thread.GetResult();
    const TDynamicByteArray bytes = thread.GetBytesRead();
    finished.reset();
    // The run object is already destroyed and fRun is empty, so handlers called from FinishRead
    // see IsRunning false and can start another run.
    FinishRead(result, &bytes);
}

void TEnOceanMemTable::DoFlashWriteComplete(const TMemRunResult& result) {
    // Every save outcome, refused or finished, lands here and raises OnAfterSaveToSource.
    fLastWrite = result;
    if (OnAfterSaveToSource)
        OnAfterSaveToSource(*this);
}

void TEnOceanMemTable::SaveToDevice(bool useLegacyControllerDelay) {
    // A refused save leaves the image as it is; only fLastWrite and the event report it.
    if (fRun) {
        DoFlashWriteComplete(Failure(TMemRunStatus::msInvalidRegion, "a run is already in progress"));
        return;
    }
    TMemRunSetup setup = MakeSetup();
    if (!setup.SerialInterface) {
        DoFlashWriteComplete(Failure(TMemRunStatus::msNoInterface, "no gateway"));
        return;
    }
    // An empty image or one past FFFF fails here without starting a run.
    const TMemRunResult region = RegionCheck(fStartAddress, GetCount());
    if (!region.Ok()) {
        DoFlashWriteComplete(region);
        return;
    }
    // fBytes is copied into the run, so editing the image during the write does not change what is
    // sent.
    auto run = std::make_unique<TEnOceanWriteFlashMemoryThread>(setup.SerialInterface->GetUiDispatcher(),
                                                                std::move(setup), fBytes, useLegacyControllerDelay);
    run->SetMaxBytesPerWrite(fMaxWriteByteCount);
    run->OnSynchronize = [this](TEnOceanPacketQueueThread& sender) {
        // Same order as for reads: take the run out, wait for it, copy its result, destroy it,
        // then report.
        auto finished = std::move(fRun);
        finished->Terminate();
        const TMemRunResult result = static_cast<TEnOceanWriteFlashMemoryThread&>(sender).GetResult();
        finished.reset();
        DoFlashWriteComplete(result);
    };
    fRun = std::move(run);
    fRun->Start();
}

void TEnOceanMemTable::SaveAsLegacyControllerWithSubprocessorLinkTable() {
    if (fRun) {
        DoFlashWriteComplete(Failure(TMemRunStatus::msInvalidRegion, "a run is already in progress"));
        return;
    }
    TMemRunSetup setup = MakeSetup();
    if (!setup.SerialInterface) {
        DoFlashWriteComplete(Failure(TMemRunStatus::msNoInterface, "no gateway"));
        return;
    }
    // Checked before a run starts; the region itself is checked in the thread's Execute.
    if (GetCount() != TNorvaleLegacyLinkTableWriteThread::kTableSize) {
        DoFlashWriteComplete(Failure(TMemRunStatus::msInvalidRegion,
                                     "a legacy link table is 240 bytes long, not " + std::to_string(GetCount())));
        return;
    }
    auto run = std::make_unique<TNorvaleLegacyLinkTableWriteThread>(setup.SerialInterface->GetUiDispatcher(),
                                                                    std::move(setup), fBytes);
    run->OnSynchronize = [this](TEnOceanPacketQueueThread& sender) {
        auto finished = std::move(fRun);
        finished->Terminate();
        const TMemRunResult result = static_cast<TNorvaleLegacyLinkTableWriteThread&>(sender).GetResult();
        finished.reset();
        DoFlashWriteComplete(result);
    };
    fRun = std::move(run);
    fRun->Start();
}

} // namespace brevanti

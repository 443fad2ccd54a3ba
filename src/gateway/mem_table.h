#pragma once

#include "gateway/enocean_serial_interface_client.h"
#include "gateway/packet_queue_thread.h"
#include "gateway/timing.h"
#include "radio/enocean_ids.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One region of a device's memory and the runs that move it between the device and this image over the air with
// remote flash read and write requests: unlock, pause, the requests, lock.
namespace brevanti {

// The controllers' remote-management unlock code until preferences provide one.
// Held like a radio ID: element 0 is the least significant byte, so this is "00000007".
inline constexpr TEnOceanRemanSecurityCode kDefaultControllerUnlockCode{0x07, 0x00, 0x00, 0x00};

// Default request sizes: the largest a controller answers in one chain.
inline constexpr int kDefaultMaxReadByteCount = 128;
inline constexpr int kDefaultMaxWriteByteCount = 128;

// One request's part of a region.
struct TMemBlock {
    uint16_t Address = 0;
    int Count = 0;
    bool operator==(const TMemBlock&) const = default;
};

// Splits count bytes from start into blocks of at most blockSize (1 .. 255): ceil(count / blockSize) blocks, all
// full but the last. Raises EInvalidEnOceanData for a block size outside 1 .. 255 or a region that passes FFFF.
std::vector<TMemBlock> SplitIntoBlocks(uint16_t start, int count, int blockSize);
// A region of count bytes from start stays within the 16-bit address space.
bool RegionFits(uint16_t start, int count);
// A block size from a device type: values above 255 become 255 (the request's count field is one byte).
int ClampBlockSize(int value);

// The payload of a remote-flash-read answer from `target` that is exactly `length` bytes long; nothing for any other
// message (another sender, another function, an invalid layout, another length).
std::optional<TDynamicByteArray> FlashReadAnswerPayload(const TEnOceanMessage& message, const TEnOceanRadioId& target,
                                                        int length);

// How a run ended.
enum class TMemRunStatus {
    msOk,
    msNoInterface,   // nothing was sent
    msInvalidRegion, // nothing was sent: empty, past FFFF, or (legacy link table) not 240 bytes
    msMissingBlock,  // a read block got no acceptable answer, also after asking again
    msSerialError,   // a write to the gateway failed; the run ended at once
    msStopped,       // the owner went away or stopped it
};

struct TMemRunResult {
    TMemRunStatus Status = TMemRunStatus::msOk;
    std::optional<TMemBlock> FailedBlock; // the first block without an answer (msMissingBlock)
    std::string ErrorText;                // empty on success
    bool Ok() const { return Status == TMemRunStatus::msOk; }
};

// The parameters one run is started with (copied: the run never touches its owner's state).
struct TMemRunSetup {
    TEnOceanSerialInterface* SerialInterface = nullptr;
    TEnOceanMessageQueue* Queue = nullptr; // the owner's client queue (reads only); outlives the run
    TEnOceanRadioId RadioId = kNoRadioId;
    TEnOceanRadioId GatewayId = kBroadcastRadioId; // FFFFFFFF: not known
    TEnOceanRemanSecurityCode UnlockCode = kDefaultControllerUnlockCode;
    TEnOceanSecurityLevelFormat SecurityLevel;
    uint16_t StartAddress = 0;
    TGatewayTiming Timing;
};

namespace reman {
enum class TBlockReadOutcome { broAnswered, broNoAnswer, broSerialError, broStopped };
} // namespace reman

// One read of a region, block by block. An answer counts only when it is a remote-flash-read answer from the target
// (the owner's filter passes only messages addressed to our gateway) as long as the block asked; the queue is
// emptied before each request, and a block without such an answer within the answer window is asked once more
// before the read fails. The answer window starts when the request has been handed to the gateway.
class TEnOceanReadFlashMemoryThread final : public TEnOceanPacketQueueThread {
public:
    TEnOceanReadFlashMemoryThread(IUiDispatcher& ui, TMemRunSetup setup, int byteCount);
    ~TEnOceanReadFlashMemoryThread() override;

    // Raises "TEnOceanReadFlashMemoryThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive value." for 0
    // or less; above 255 it is clamped.
    void SetMaxBytesPerRead(int value);
    int GetMaxBytesPerRead() const { return fMaxBytesPerRead; }

    // Valid after the completion.
    const TMemRunResult& GetResult() const { return fResult; }
    const TDynamicByteArray& GetBytesRead() const { return fBytesRead; }

protected:
    void Execute(std::stop_token stop) override;

private:
    // The block's bytes are appended to `earlier` when it was answered.
    reman::TBlockReadOutcome ReadOneBlock(const TMemBlock& block, std::vector<TDynamicByteArray>& earlier,
                                          std::stop_token stop);

    TMemRunSetup fSetup;
    int fByteCount;
    int fMaxBytesPerRead = kDefaultMaxReadByteCount;
    TMemRunResult fResult;
    TDynamicByteArray fBytesRead;
};

// One write of a region, block by block, fire and forget: success means every block was handed to the gateway;
// only a read-back shows what the device stored.
class TEnOceanWriteFlashMemoryThread final : public TEnOceanPacketQueueThread {
public:
    TEnOceanWriteFlashMemoryThread(IUiDispatcher& ui, TMemRunSetup setup, TDynamicByteArray bytes,
                                   bool useLegacyControllerDelay);
    ~TEnOceanWriteFlashMemoryThread() override;

    // Same rules as the read's block size ("TEnOceanWriteFlashMemoryThread.SetMaxBytesPerWrite:  MaxBytesPerWrite
    // must be a positive value.").
    void SetMaxBytesPerWrite(int value);
    int GetMaxBytesPerWrite() const { return fMaxBytesPerWrite; }
    const TMemRunResult& GetResult() const { return fResult; }

protected:
    void Execute(std::stop_token stop) override;

private:
    TMemRunSetup fSetup;
    TDynamicByteArray fBytes;
    bool fUseLegacyControllerDelay;
    int fMaxBytesPerWrite = kDefaultMaxWriteByteCount;
    TMemRunResult fResult;
};

// The link table of legacy controllers with a subprocessor: 20 entries of 12 bytes after a marker byte AA; of each
// entry only the first 8 bytes (rocker F6-02 entries) or 7 bytes (all others) are written.
class TNorvaleLegacyLinkTableWriteThread final : public TEnOceanPacketQueueThread {
public:
    static constexpr int kEntryCount = 20;
    static constexpr int kEntrySize = 12;
    static constexpr int kTableSize = kEntryCount * kEntrySize;
    static constexpr uint8_t kMarker = 0xAA;

    TNorvaleLegacyLinkTableWriteThread(IUiDispatcher& ui, TMemRunSetup setup, TDynamicByteArray bytes);
    ~TNorvaleLegacyLinkTableWriteThread() override;
    const TMemRunResult& GetResult() const { return fResult; }

    // The bytes of entry k that are written (7 or 8).
    static int EntryWriteLength(const TDynamicByteArray& table, int entry);

protected:
    void Execute(std::stop_token stop) override;

private:
    TMemRunSetup fSetup;
    TDynamicByteArray fBytes;
    TMemRunResult fResult;
};

// One region of a device's memory: StartAddress .. StartAddress + Count - 1. The image is used on the UI thread
// only; runs work on copies and report back through the completions, which run on the UI thread. Only one run per
// table is in progress at a time; a start while one runs completes at once with failure. Destroying the table
// stops and joins its run; no completion arrives afterwards.
class TEnOceanMemTable : public TEnOceanSerialInterfaceClient {
public:
    TEnOceanMemTable();
    ~TEnOceanMemTable() override;

    uint16_t GetStartAddress() const { return fStartAddress; }
    void SetStartAddress(uint16_t value) { fStartAddress = value; }
    int GetCount() const { return static_cast<int>(fBytes.size()); }
    // New bytes are 0. Counts outside 0 .. 65536 raise EInvalidEnOceanData.
    void SetCount(int count);
    void ClearBytes();
    const TDynamicByteArray& GetImage() const { return fBytes; }

    // Range errors raise EInvalidEnOceanData "TEnOceanMemTable.GetByte: Out of range" (and likewise).
    uint8_t GetByte(int address) const;
    TDynamicByteArray GetBytes(int address, int count) const;
    void SetByte(int address, uint8_t value);
    void SetBytes(int address, const TDynamicByteArray& bytes);

    int GetMaxReadByteCount() const { return fMaxReadByteCount; }
    // 0 or less raises "TEnOceanReadFlashMemoryThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive
    // value."; above 255 is clamped to 255.
    void SetMaxReadByteCount(int value);
    int GetMaxWriteByteCount() const { return fMaxWriteByteCount; }
    // The same rules, with the write's message.
    void SetMaxWriteByteCount(int value);

    // Reads the region from the device into the image. Without an interface, for a region past FFFF or while a run
    // is in progress, the completion runs at once (before this returns) with failure.
    void LoadFromDevice();
    bool LastReadSuccessful() const { return fLastRead.Ok(); }
    const TMemRunResult& GetLastReadResult() const { return fLastRead; }

    // Writes the image to the device (with the legacy delay: first a 00 at the start address and a pause).
    void SaveToDevice(bool useLegacyControllerDelay = false);
    // Writes the image as a legacy controller's link table; an image that is not 240 bytes long sends nothing and
    // fails.
    void SaveAsLegacyControllerWithSubprocessorLinkTable();
    bool LastWriteSuccessful() const { return fLastWrite.Ok(); }
    const TMemRunResult& GetLastWriteResult() const { return fLastWrite; }

    bool IsRunning() const { return fRun != nullptr; }
    // Stops the run in progress (it ends at the next pause or wait) and waits for it; its completion still runs.
    void StopRun();

    // Timing of the runs; the gateway's when a run starts with default timing.
    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }

    std::function<void(TEnOceanMemTable& sender)> OnBytesChange;
    std::function<void(TEnOceanMemTable& sender)> OnAfterLoadFromSource;
    std::function<void(TEnOceanMemTable& sender)> OnAfterSaveToSource;

private:
    TMemRunSetup MakeSetup();
    void DoFlashReadThreadComplete(TEnOceanReadFlashMemoryThread& thread);
    void DoFlashWriteComplete(const TMemRunResult& result);
    void FinishRead(const TMemRunResult& result, const TDynamicByteArray* bytes);

    uint16_t fStartAddress = 0;
    TDynamicByteArray fBytes;
    int fMaxReadByteCount = kDefaultMaxReadByteCount;
    int fMaxWriteByteCount = kDefaultMaxWriteByteCount;
    std::optional<TGatewayTiming> fTiming;
    TMemRunResult fLastRead{TMemRunStatus::msMissingBlock, std::nullopt, "not read"};
    TMemRunResult fLastWrite{TMemRunStatus::msNoInterface, std::nullopt, "not written"};
    std::unique_ptr<TEnOceanPacketQueueThread> fRun;
};

} // namespace brevanti

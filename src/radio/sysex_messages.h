#pragma once

#include "radio/sysex_message.h"

#include <cstdint>
#include <memory>

namespace brevanti {

enum class TRemoteMgmtFunctionReturnCode : uint8_t {
    frOk = 0,
    frWrongTargetId = 1,
    frWrongUnlockCode = 2,
    frWrongEEP = 3,
    frWrongMfgId = 4,
    frWrongDataSize = 5,
    frNoCodeSet = 6,
    frNotSent = 7,
    frRpcFailed = 8,
    frMessageTimeOut = 9,
    frMessageTooLong = 10,
    frMessagePartAlreadyRcvd = 11,
    frMessagePartNotRcvd = 12,
    frAddresOutOfRange = 13,
    frCodeDataSizeExceeded = 14,
    frWrongData = 15,
};

enum class TRemoteLearnBehavior : uint8_t {
    rlbReserved = 0,
    rlbStartLearn = 1,
    rlbNextChannel = 2,
    rlbStopLearn = 3,
    rlbSmartAckStartSimple = 4,
    rlbSmartAckStartAdvanced = 5,
    rlbSmartAckStop = 6,
};

// Each class below is one remote-management function the system sends or parses. Every message the system builds
// carries manufacturer 7FF; answers carry the answering device's own.

namespace sysex_detail {
// The 21-bit profile form over three payload bytes: RORG; FUNC (6 bits) and TYPE bits 6-5; TYPE bits 4-0.
TEnOceanEEP ReadPackedEEP(const TSysExMessage& message, int first);
} // namespace sysex_detail

// Unlock, lock and set-code requests: the 32-bit security code, most significant byte first.
class TSysExSecurityCodeMsg : public TSysExSinglePartMsg {
public:
    TEnOceanRemanSecurityCode GetSecurityCode() const;
    void SetSecurityCode(const TEnOceanRemanSecurityCode& code);
};

class TSysEx_Unlock : public TSysExSecurityCodeMsg {
public:
    TSysEx_Unlock() { TSysEx_Unlock::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_Lock : public TSysExSecurityCodeMsg {
public:
    TSysEx_Lock() { TSysEx_Lock::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_SetCode : public TSysExSecurityCodeMsg {
public:
    TSysEx_SetCode() { TSysEx_SetCode::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_QueryId : public TSysExSinglePartMsg {
public:
    TSysEx_QueryId() { TSysEx_QueryId::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    // True when any of the three mask bits is set; setting true sets bit 0, false clears all three.
    bool GetFilterByEEP() const;
    void SetFilterByEEP(bool value);
    TEnOceanEEP GetTargetEEP() const;
    // Leaves the mask bits as they are.
    void SetTargetEEP(const TEnOceanEEP& eep);
};

class TSysEx_QueryIdAnswer : public TSysExSinglePartMsg {
public:
    TSysEx_QueryIdAnswer() { TSysEx_QueryIdAnswer::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    TEnOceanEEP GetEEP() const;
    void SetEEP(const TEnOceanEEP& eep);
};

class TSysEx_QueryIdAnswerExt : public TSysExSinglePartMsg {
public:
    TSysEx_QueryIdAnswerExt() { TSysEx_QueryIdAnswerExt::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    TEnOceanEEP GetEEP() const;
    void SetEEP(const TEnOceanEEP& eep);
    // The device is locked with a code by another commissioning tool.
    bool GetLockedByOtherManager() const;
    void SetLockedByOtherManager(bool value);
};

class TSysEx_Action : public TSysExSinglePartMsg {
public:
    TSysEx_Action() { TSysEx_Action::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_Ping : public TSysExSinglePartMsg {
public:
    TSysEx_Ping() { TSysEx_Ping::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_PingAnswer : public TSysExSinglePartMsg {
public:
    TSysEx_PingAnswer() { TSysEx_PingAnswer::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    TEnOceanEEP GetTargetEEP() const;
    void SetTargetEEP(const TEnOceanEEP& eep);
    // The level at which the device heard the ping.
    uint8_t ReadReceivedRSSI() const;
    void SetReceivedRSSI(uint8_t value);
};

class TSysEx_QueryFunction : public TSysExSinglePartMsg {
public:
    TSysEx_QueryFunction() { TSysEx_QueryFunction::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

// Entries of four bytes: function number (12 bits) and manufacturer ID (11 bits).
class TSysEx_QueryFunctionAnswer : public TSysExChainedMsg {
public:
    TSysEx_QueryFunctionAnswer() { TSysEx_QueryFunctionAnswer::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    int GetFunctionCount() const { return GetPayloadLength() / 4; }
    // Raise "Index out of range" outside 0 .. FunctionCount-1.
    TRemoteMgmtCommandCode GetRPC(int index) const;
    int GetRPCManufacturer(int index) const;
    void AddRPC(TRemoteMgmtCommandCode function, int manufacturer);
};

class TSysEx_QueryStatus : public TSysExSinglePartMsg {
public:
    TSysEx_QueryStatus() { TSysEx_QueryStatus::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_QueryStatusAnswer : public TSysExSinglePartMsg {
public:
    TSysEx_QueryStatusAnswer() { TSysEx_QueryStatusAnswer::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    bool GetCodeSet() const;
    void SetCodeSet(bool value);
    int GetLastSequence() const;
    // Raises "Invalid sequence number" above 3.
    void SetLastSequence(int value);
    TRemoteMgmtFunctionReturnCode GetLastFunctionReturnCode() const;
    void SetLastFunctionReturnCode(TRemoteMgmtFunctionReturnCode value);
};

class TSysEx_RemoteLearn : public TSysExSinglePartMsg {
public:
    TSysEx_RemoteLearn() { TSysEx_RemoteLearn::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    // Three plain bytes, not the packed form.
    TEnOceanEEP GetLearnInEEP() const;
    void SetLearnInEEP(const TEnOceanEEP& eep);
    TRemoteLearnBehavior GetRemoteLearnBehavior() const;
    void SetRemoteLearnBehavior(TRemoteLearnBehavior value);
};

// Start address and byte count (16 bits each, big-endian), then the data.
class TSysEx_RemoteFlashWrite : public TSysExChainedMsg {
public:
    // 64 telegrams hold 508 payload bytes; the four address and count bytes leave 504 for data.
    static constexpr int kMaxDataBytes = kMaxPayloadLength - 4;

    TSysEx_RemoteFlashWrite() { TSysEx_RemoteFlashWrite::Clear(); }
    // Raises "Number of bytes to write to flash data exceeds maximum." for more than kMaxDataBytes.
    TSysEx_RemoteFlashWrite(uint16_t startAddr, const TDynamicByteArray& dataBytes);
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    uint16_t GetStartAddr() const;
    uint16_t GetByteCount() const;
    TDynamicByteArray GetDataBytes() const;
};

class TSysEx_RemoteFlashRead : public TSysExSinglePartMsg {
public:
    TSysEx_RemoteFlashRead() { TSysEx_RemoteFlashRead::Clear(); }
    TSysEx_RemoteFlashRead(uint16_t startAddr, uint16_t count);
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    uint16_t GetStartAddr() const;
    void SetStartAddr(uint16_t value);
    uint16_t GetCount() const;
    void SetCount(uint16_t value);
};

// The bytes read, in address order.
class TSysEx_RemoteFlashReadAnswer : public TSysExChainedMsg {
public:
    TSysEx_RemoteFlashReadAnswer() { TSysEx_RemoteFlashReadAnswer::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_GetLinkTableMetadataQuery : public TSysExSinglePartMsg {
public:
    TSysEx_GetLinkTableMetadataQuery() { TSysEx_GetLinkTableMetadataQuery::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_GetLinkTableMetadataResponse : public TSysExChainedMsg {
public:
    TSysEx_GetLinkTableMetadataResponse() { TSysEx_GetLinkTableMetadataResponse::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    bool GetSupportsInboundLinkTable() const { return Flag(7); }
    void SetSupportsInboundLinkTable(bool value) { SetFlag(7, value); }
    bool GetSupportsOutboundLinkTable() const { return Flag(6); }
    void SetSupportsOutboundLinkTable(bool value) { SetFlag(6, value); }
    bool GetSupportsInboundRemoteTeach() const { return Flag(5); }
    void SetSupportsInboundRemoteTeach(bool value) { SetFlag(5, value); }
    bool GetSupportsOutboundRemoteTeach() const { return Flag(4); }
    void SetSupportsOutboundRemoteTeach(bool value) { SetFlag(4, value); }
    uint8_t GetOutboundLinkCount() const { return GetPayload(1); }
    void SetOutboundLinkCount(uint8_t value) { SetPayload(1, value); }
    uint8_t GetOutboundLinkMax() const { return GetPayload(2); }
    void SetOutboundLinkMax(uint8_t value) { SetPayload(2, value); }
    uint8_t GetInboundLinkCount() const { return GetPayload(3); }
    void SetInboundLinkCount(uint8_t value) { SetPayload(3, value); }
    uint8_t GetInboundLinkMax() const { return GetPayload(4); }
    void SetInboundLinkMax(uint8_t value) { SetPayload(4, value); }

private:
    bool Flag(int bit) const { return (GetPayload(0) >> bit & 1) != 0; }
    void SetFlag(int bit, bool value);
};

class TSysEx_GetLinkTableQuery : public TSysExSinglePartMsg {
public:
    TSysEx_GetLinkTableQuery() { TSysEx_GetLinkTableQuery::Clear(); }
    // Raises "End index preceeds start index" when endIdx < startIdx.
    TSysEx_GetLinkTableQuery(bool inboundTable, uint8_t startIdx, uint8_t endIdx);
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    bool GetInboundTable() const { return GetPayload(0) == 0x00; }
    void SetInboundTable(bool value) { SetPayload(0, value ? 0x00 : 0x80); }
    uint8_t GetStartIdx() const { return GetPayload(1); }
    void SetStartIdx(uint8_t value) { SetPayload(1, value); }
    uint8_t GetEndIdx() const { return GetPayload(2); }
    void SetEndIdx(uint8_t value) { SetPayload(2, value); }
};

// Inbound flag, then entries of nine bytes: index, device ID, EEP (three plain bytes), channel.
class TSysEx_GetLinkTableResponse : public TSysExChainedMsg {
public:
    TSysEx_GetLinkTableResponse() { TSysEx_GetLinkTableResponse::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    bool GetInboundTable() const;
    void SetInboundTable(bool value);
    int GetLinkCount() const;
    // Raise "Index out of range" outside 0 .. LinkCount-1.
    uint8_t GetLinkTableIdx(int index) const;
    TEnOceanRadioId GetDeviceId(int index) const;
    TEnOceanEEP GetEEP(int index) const;
    uint8_t GetChannel(int index) const;
    // Appends one entry (for building answers).
    void AddLink(uint8_t linkTableIdx, const TEnOceanRadioId& deviceId, const TEnOceanEEP& eep, uint8_t channel);

private:
    int EntryStart(int index) const;
};

class TSysEx_GetLinkTableGpEntryQuery : public TSysExSinglePartMsg {
public:
    TSysEx_GetLinkTableGpEntryQuery() { TSysEx_GetLinkTableGpEntryQuery::Clear(); }
    TSysEx_GetLinkTableGpEntryQuery(bool inboundTable, uint8_t linkTableIdx);
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    bool GetInboundTable() const { return GetPayload(0) == 0x00; }
    void SetInboundTable(bool value) { SetPayload(0, value ? 0x00 : 0x80); }
    uint8_t GetLinkTableIdx() const { return GetPayload(1); }
    void SetLinkTableIdx(uint8_t value) { SetPayload(1, value); }
};

class TSysEx_GetProductIdQuery : public TSysExSinglePartMsg {
public:
    TSysEx_GetProductIdQuery() { TSysEx_GetProductIdQuery::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

class TSysEx_GetProductIdResponse : public TSysExChainedMsg {
public:
    TSysEx_GetProductIdResponse() { TSysEx_GetProductIdResponse::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;

    uint16_t GetDevMfgId() const;
    void SetDevMfgId(uint16_t value);
    // Index 0 is payload byte 5, index 3 payload byte 2; others raise "Index out of range".
    uint8_t GetDevProductRef(int index) const;
    void SetDevProductRef(int index, uint8_t value);
};

class TSysEx_RemoteCommissioningAck : public TSysExSinglePartMsg {
public:
    TSysEx_RemoteCommissioningAck() { TSysEx_RemoteCommissioningAck::Clear(); }
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TSysExMessage> CreateCopy() const override;
};

// A new, cleared message of the class that parses `functionCode`, or nullptr for a number without one.
std::unique_ptr<TSysExMessage> CreateSysExMessage(TRemoteMgmtCommandCode functionCode);

} // namespace brevanti

#pragma once

#include "radio/enocean_interfaces.h"
#include "radio/packet_esp3.h"
#include "radio/telegram_sysex.h"

#include <memory>
#include <vector>

namespace brevanti {

// A remote-management message: a chain of SYS_EX telegrams sharing one SEQ, the prefix (IDX 0) first. Payload byte
// i lies in the prefix at data byte 4+i for i < 4, otherwise in telegram (i-4)/8+1 at data byte (i-4)%8.
//
// Outgoing messages are filled by their setters; incoming ones telegram by telegram through AddTelegram, which takes
// only telegrams that are valid SYS_EX telegrams themselves and never replaces a telegram already set. A message
// that is incomplete or malformed is not an error: it is simply not valid.
class TSysExMessage : public IEnOceanSignalStrength, public IEnOceanSenderIdentified {
public:
    // Most payload the 64 telegrams a SEQ/IDX chain can address hold.
    static constexpr int kMaxPayloadLength = 4 + 63 * TTelegramSysEx::kDataCount;

    ~TSysExMessage() override = default;
    TSysExMessage(const TSysExMessage&) = delete;
    TSysExMessage& operator=(const TSysExMessage&) = delete;

    virtual bool GetValid() const = 0;
    // True when the telegram was taken into the message.
    virtual bool AddTelegram(const TPacketESP3& packet) = 0;
    // Payload length 0, a cleared prefix with a new random SEQ (1 or 2), status 0x8F, time stamp now, destination
    // 00000000, RSSI 255. Message classes then write their manufacturer ID, function number and fixed payload.
    virtual void Clear();
    virtual void Assign(const TSysExMessage& source);
    virtual std::unique_ptr<TSysExMessage> CreateCopy() const = 0;

    TRemoteMgmtCommandCode GetFunctionCode() const { return Prefix().GetFunctionCode(); }
    void SetFunctionCode(TRemoteMgmtCommandCode value) { Prefix().SetFunctionCode(value); }
    int GetManufacturerId() const { return Prefix().GetManufacturerId(); }
    // Raises "Invalid Manufacturer ID" outside 0 .. 2047.
    void SetManufacturerId(int value) { Prefix().SetManufacturerId(value); }
    int GetPayloadLength() const { return Prefix().GetPayloadLength(); }
    // Grows or shrinks the chain to the telegrams the length needs; new telegrams are unset payload telegrams with
    // the prefix's SEQ. A length the chain cannot address (over 508) raises "Invalid SYS_EX Telegram Idx" and
    // changes nothing.
    void SetPayloadLength(int length);
    int GetSeq() const { return Prefix().GetSeq(); }
    // Writes SEQ into every telegram.
    void SetSeq(int seq);

    // Raise "SysEx data index out of bounds" outside 0 .. PayloadLength-1.
    uint8_t GetPayload(int index) const;
    void SetPayload(int index, uint8_t value);
    TDynamicByteArray GetPayloadBytes() const;

    int Count() const { return static_cast<int>(fTelegrams.size()); }
    // Raises std::out_of_range outside 0 .. Count-1.
    const TTelegramSysEx& GetTelegrams(int index) const { return *fTelegrams.at(static_cast<size_t>(index)); }
    const TTelegramSysExPrefix& GetPrefixTelegram() const { return Prefix(); }
    bool GetTelegramSet(int index) const { return fTelegramSet.at(static_cast<size_t>(index)); }
    // Marks every telegram as filled (outgoing messages, once their payload is written).
    void MarkAllTelegramsSet();

    bool SeqNumbersMatch() const;
    bool TelegramsSet() const;
    void ClearTelegramSetFlags();
    bool TelegramsValid() const;

    // Outgoing telegrams carry sender 00000000: setting it has no effect.
    TEnOceanRadioId GetSenderId() const override { return Prefix().GetSenderId(); }
    void SetSenderId(const TEnOceanRadioId&) override {}
    uint8_t GetRSSI() const override { return fRSSI; }
    TEnOceanRadioId GetDestinationId() const { return fDestinationId; }
    TPacketTimeStamp GetTimeStamp() const { return fTimeStamp; }

protected:
    TSysExMessage();

    TTelegramSysExPrefix& Prefix() { return static_cast<TTelegramSysExPrefix&>(*fTelegrams.front()); }
    const TTelegramSysExPrefix& Prefix() const { return static_cast<const TTelegramSysExPrefix&>(*fTelegrams.front()); }
    // Copies the telegram into position `index` and records where it came from.
    void TakeTelegram(int index, const TTelegramSysEx& telegram, const TPacketESP3& packet);
    // The checks every message class shares: all telegrams valid and set, the class's function number and, when
    // asked, manufacturer 7FF and one SEQ throughout; a payload longer than the chain can carry is never valid.
    bool ValidAs(TRemoteMgmtCommandCode code, bool testManufacturer, bool testSeq) const;
    // For fixed-length classes.
    bool ValidAs(TRemoteMgmtCommandCode code, int payloadLength, bool testManufacturer, bool testSeq) const;
    // Sets this class's identity and a zero payload of `payloadLength`.
    void ClearAs(TRemoteMgmtCommandCode code, int payloadLength, bool markSet);

    std::vector<std::unique_ptr<TTelegramSysEx>> fTelegrams;
    std::vector<bool> fTelegramSet;
    TPacketTimeStamp fTimeStamp;
    bool fReceived = false;
    TEnOceanRadioId fDestinationId = kNoRadioId;
    uint8_t fRSSI = 255;
};

// Always one telegram: a received telegram replaces the prefix as it is.
class TSysExSinglePartMsg : public TSysExMessage {
public:
    bool AddTelegram(const TPacketESP3& packet) override;
};

// Any number of telegrams: the prefix announces the length, payload telegrams with its SEQ fill their IDX.
class TSysExChainedMsg : public TSysExMessage {
public:
    bool AddTelegram(const TPacketESP3& packet) override;
};

} // namespace brevanti

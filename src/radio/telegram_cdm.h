#pragma once

#include "radio/telegram.h"

#include <cstdint>
#include <memory>

namespace brevanti {

// Message type of a chained-data message: the RORG of the data it carries.
enum class TCdmMessageType : uint8_t {
    cdmtGpTeachInRequest = 0xB0,
    cdmtGpTeachInResponse = 0xB1,
    cdmtGpCompleteData = 0xB2,
    cdmtGpSelectiveData = 0xB3,
};

// A chained-data (CDM, RORG 40) telegram: RORG, SEQ (bits 7-6) and IDX (bits 5-0), data bytes, sender ID, status.
// The system builds 20-byte telegrams with 13 data bytes; devices also send shorter ones, so a received telegram's
// data are the bytes it actually carries (2 .. n-6). MessageData counts them from the end.
class TTelegramChainedDataMessage : public TRadioTelegram {
public:
    static constexpr int kLength = 20;
    static constexpr int kDataCount = 13;
    static constexpr uint8_t kStatus = 0x8F;

    TTelegramChainedDataMessage();
    explicit TTelegramChainedDataMessage(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramChainedDataMessage(const TTelegram& source) : TRadioTelegram(source) {}

    // RORG 40, SEQ 1 to 3 and room for sender and status.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
    // Raises "Incompatible type for Assign method" for anything but a chained-data telegram.
    void Assign(const TTelegram& source) override;

    // Raise EInvalidEnOceanData "CDM data index out of bounds" outside 0 .. MessageDataCount-1.
    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return GetCount() > 7 ? GetCount() - 7 : 0; }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return GetTrailingSenderId(); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { SetTrailingSenderId(radioId); }
    uint8_t GetStatus() const override { return GetTrailingStatus(); }
    void SetStatus(uint8_t value) override { SetTrailingStatus(value); }

    int GetIdx() const { return ByteAt(1) & 0x3F; }
    // Raises "Invalid CDM Telegram Idx" for 64 or more.
    void SetIdx(int value);
    int GetSeq() const { return ByteAt(1) >> 6; }
    // Raises "Invalid CDM Telegram Seq" outside 1 .. 3.
    void SetSeq(int value);

    // Where this telegram's share of the message payload lies, and how many payload bytes it carries.
    virtual int PayloadOffset() const { return 2; }
    int PayloadCapacity() const;
    uint8_t GetPayloadByte(int index) const { return ByteAt(PayloadOffset() + index); }
    void SetPayloadByte(int index, uint8_t value) { PutByte(PayloadOffset() + index, value); }
};

// IDX 0: payload length (16 bits, big-endian), message type, then payload bytes 0-9.
class TTelegramCdmPrefix : public TTelegramChainedDataMessage {
public:
    TTelegramCdmPrefix();
    explicit TTelegramCdmPrefix(const TPacketESP3& packet) : TTelegramChainedDataMessage(packet) {}
    explicit TTelegramCdmPrefix(const TTelegram& source) : TTelegramChainedDataMessage(source) {}

    // Valid as CDM, IDX 0 and at least 10 bytes.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
    int PayloadOffset() const override { return 5; }

    int GetPayloadLength() const { return ByteAt(2) << 8 | ByteAt(3); }
    void SetPayloadLength(int value);
    TCdmMessageType GetCdmMessageType() const { return static_cast<TCdmMessageType>(ByteAt(4)); }
    void SetCdmMessageType(TCdmMessageType value) { PutByte(4, static_cast<uint8_t>(value)); }
};

// IDX 1 and up: further payload bytes.
class TTelegramCdmPayload : public TTelegramChainedDataMessage {
public:
    TTelegramCdmPayload() = default;
    explicit TTelegramCdmPayload(const TPacketESP3& packet) : TTelegramChainedDataMessage(packet) {}
    explicit TTelegramCdmPayload(const TTelegram& source) : TTelegramChainedDataMessage(source) {}

    bool GetValid() const override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
};

} // namespace brevanti

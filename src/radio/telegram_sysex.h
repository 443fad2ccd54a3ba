#pragma once

#include "radio/remote_mgmt_command_code.h"
#include "radio/telegram.h"

#include <cstdint>
#include <memory>

namespace brevanti {

// A remote-management (SYS_EX, RORG C5) telegram of 15 bytes: RORG, SEQ (bits 7-6) and IDX (bits 5-0), eight data
// bytes counted from byte 2, sender ID and status.
class TTelegramSysEx : public TRadioTelegram {
public:
    static constexpr int kLength = 15;
    static constexpr int kDataCount = 8;
    static constexpr uint8_t kStatus = 0x8F;

    TTelegramSysEx();
    explicit TTelegramSysEx(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramSysEx(const TTelegram& source) : TRadioTelegram(source) {}

    // RORG C5, 15 bytes and SEQ 1 to 3.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    // Raise EInvalidEnOceanData "SysEx data index out of bounds" outside 0 .. 7.
    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return kDataCount; }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return RadioIdAt(10); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { PutRadioId(10, radioId); }
    uint8_t GetStatus() const override { return ByteAt(14); }
    void SetStatus(uint8_t value) override { PutByte(14, value); }

    int GetIdx() const { return ByteAt(1) & 0x3F; }
    // Raises "Invalid SYS_EX Telegram Idx" for 64 or more.
    void SetIdx(int value);
    int GetSeq() const { return ByteAt(1) >> 6; }
    // Raises "Invalid SYS_EX Telegram Seq" outside 1 .. 3.
    void SetSeq(int value);
};

// IDX 0: payload length (9 bits), manufacturer ID (11 bits), function number (12 bits) and payload bytes 0-3.
class TTelegramSysExPrefix : public TTelegramSysEx {
public:
    TTelegramSysExPrefix();
    explicit TTelegramSysExPrefix(const TPacketESP3& packet) : TTelegramSysEx(packet) {}
    explicit TTelegramSysExPrefix(const TTelegram& source) : TTelegramSysEx(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    int GetPayloadLength() const;
    // Keeps the low 9 bits.
    void SetPayloadLength(int value);
    int GetManufacturerId() const;
    // Raises "Invalid Manufacturer ID" outside 0 .. 2047.
    void SetManufacturerId(int value);
    TRemoteMgmtCommandCode GetFunctionCode() const;
    // rmccUndetermined is written as FFF.
    void SetFunctionCode(TRemoteMgmtCommandCode value);
};

// IDX 1 and up: eight further payload bytes.
class TTelegramSysExPayload : public TTelegramSysEx {
public:
    TTelegramSysExPayload() = default;
    explicit TTelegramSysExPayload(const TPacketESP3& packet) : TTelegramSysEx(packet) {}
    explicit TTelegramSysExPayload(const TTelegram& source) : TTelegramSysEx(source) {}

    bool GetValid() const override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
};

} // namespace brevanti

#pragma once

#include "radio/telegram.h"

namespace brevanti {

// Received values outside the named ones are kept as they are.
enum class TUteCommandType : uint8_t { utecTeachInRequest = 0, utecTeachInResponse = 1 };
enum class TUteTeachInPurpose : uint8_t { utepTeachIn = 0, uteTeachInDeletion = 1, uteTeachInorDelete = 2 };
enum class TUteTeachInResponse : uint8_t {
    uterNotAccepted = 0,
    uterTeachInSuccessful = 1,
    uterDeletionSuccessful = 2,
    uterEepNotSupported = 3,
};

// Universal teach-in: RORG D4, DB_6 .. DB_0 at bytes 1-7, sender at bytes 8-11, status at byte 12.
class TTelegramUTE : public TRadioTelegram {
public:
    TTelegramUTE();
    explicit TTelegramUTE(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramUTE(const TTelegram& source) : TRadioTelegram(source) {}

    // RORG D4, 13 bytes, command 0 or 1.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return 7; }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return RadioIdAt(8); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { PutRadioId(8, radioId); }
    uint8_t GetStatus() const override { return ByteAt(12); }
    void SetStatus(uint8_t value) override { PutByte(12, value); }

    bool GetBidirectional() const { return (ByteAt(1) & 0x80) != 0; }
    void SetBidirectional(bool value) { PutBits(1, 0x80, value ? 0x80 : 0); }
    uint8_t GetChannelsByte() const { return ByteAt(2); }
    void SetChannelsByte(uint8_t value) { PutByte(2, value); }
    TUteCommandType GetCommandType() const { return static_cast<TUteCommandType>(ByteAt(1) & 0x0F); }
    void SetCommandType(TUteCommandType value) { PutBits(1, 0x0F, static_cast<uint8_t>(value)); }
    // RORG DB_0, FUNC DB_1, TYPE DB_2.
    TEnOceanEEP GetEEP() const;
    void SetEEP(const TEnOceanEEP& value);
    // 11 bits: DB_3 bits 2-0 and DB_4. Raises "TTelegramUTE: Manufacturer Id out of range" outside 0 .. 2047.
    int GetManufacturerId() const;
    void SetManufacturerId(int value);
};

// A UTE teach-in request (command 0).
class TTelegramTeachInUte : public TTelegramUTE {
public:
    TTelegramTeachInUte();
    explicit TTelegramTeachInUte(const TPacketESP3& packet) : TTelegramUTE(packet) {}
    explicit TTelegramTeachInUte(const TTelegram& source) : TTelegramUTE(source) {}

    bool GetValid() const override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    TUteTeachInPurpose GetTeachInPurpose() const { return static_cast<TUteTeachInPurpose>((ByteAt(1) >> 4) & 0x03); }
    void SetTeachInPurpose(TUteTeachInPurpose value) {
        PutBits(1, 0x30, static_cast<uint8_t>(static_cast<uint8_t>(value) << 4));
    }
    // The bit is 0 when a response is expected.
    bool GetTeachInResponseExpected() const { return (ByteAt(1) & 0x40) == 0; }
    void SetTeachInResponseExpected(bool value) { PutBits(1, 0x40, value ? 0 : 0x40); }
};

} // namespace brevanti

#pragma once

#include "radio/telegram.h"

namespace brevanti {

// 4-byte sensor data: RORG A5, DB_3 .. DB_0 at bytes 1-4, sender at bytes 5-8, status at byte 9. Bit 3 of DB_0 is
// the learn bit: 0 marks a teach-in telegram.
class TTelegram4BS : public TRadioTelegram {
public:
    TTelegram4BS();
    explicit TTelegram4BS(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegram4BS(const TTelegram& source) : TRadioTelegram(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return 4; }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return RadioIdAt(5); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { PutRadioId(5, radioId); }
    uint8_t GetStatus() const override { return ByteAt(9); }
    void SetStatus(uint8_t value) override { PutByte(9, value); }

    int GetRepeaterCount() const { return GetStatus() & 0x0F; }
    bool GetTeachIn() const;
    void SetTeachIn(bool value);
};

// A 4BS teach-in telegram, which may announce its profile and manufacturer.
class TTelegram4BSTeachIn : public TTelegram4BS {
public:
    TTelegram4BSTeachIn();
    explicit TTelegram4BSTeachIn(const TPacketESP3& packet) : TTelegram4BS(packet) {}
    explicit TTelegram4BSTeachIn(const TTelegram& source) : TTelegram4BS(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    // RORG A5 with FUNC (DB_3 bits 7-2) and TYPE (DB_3 bits 1-0, DB_2 bits 7-3); setting keeps the other bits.
    TEnOceanEEP GetEEP() const;
    void SetEEP(const TEnOceanEEP& value);
    // 11 bits: DB_2 bits 2-0 and DB_1. Raises "Invalid Manufacturer ID" outside 0 .. 2047.
    int GetManufacturerId() const;
    void SetManufacturerId(int value);
    bool GetContainsDeviceType() const { return Flag(0x80); }
    void SetContainsDeviceType(bool value) { SetFlag(0x80, value); }
    bool GetEEPSupported() const { return Flag(0x40); }
    void SetEEPSupported(bool value) { SetFlag(0x40, value); }
    bool GetSenderIdStored() const { return Flag(0x20); }
    void SetSenderIdStored(bool value) { SetFlag(0x20, value); }
    bool GetIsQuery() const { return Flag(0x10); }
    void SetIsQuery(bool value) { SetFlag(0x10, value); }

private:
    bool Flag(uint8_t mask) const { return (ByteAt(4) & mask) != 0; }
    void SetFlag(uint8_t mask, bool value) { PutBits(4, mask, value ? mask : 0); }
};

} // namespace brevanti

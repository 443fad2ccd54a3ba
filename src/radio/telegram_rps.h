/*
 * Declares the repeated-switch telegram and the two one-bit status flags it decodes, T21 and NU.
 * Each flag's underlying value 0 or 1 matches its bit being clear or set.
 */
#pragma once

#include "radio/telegram.h"

namespace brevanti {

enum class TEnOceanT21 : uint8_t { T21Type1 = 0, T21Type2 = 1 };
enum class TEnOceanNU : uint8_t { nuUnassigned = 0, nuNormal = 1 };

// Repeated switch: RORG F6, one data byte, sender at bytes 2-5, status at byte 6.
class TTelegramRPS : public TRadioTelegram {
public:
    TTelegramRPS();
    explicit TTelegramRPS(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramRPS(const TTelegram& source) : TRadioTelegram(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    uint8_t GetMessageData(int index) const override;
    // Fixed at one, so callers that iterate GetMessageData stop after index 0.
    int GetMessageDataCount() const override { return 1; }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return RadioIdAt(2); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { PutRadioId(2, radioId); }
    // The whole status byte; GetT21 and GetNU each read a single bit of it.
    uint8_t GetStatus() const override { return ByteAt(6); }
    void SetStatus(uint8_t value) override { PutByte(6, value); }

    TEnOceanT21 GetT21() const;
    // Type 1 also clears status bits 6 and 7.
    void SetT21(TEnOceanT21 value);
    TEnOceanNU GetNU() const;
    void SetNU(TEnOceanNU value);
};

} // namespace brevanti

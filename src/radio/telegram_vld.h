/*
 * Declares the variable-length data telegram. Its data count, sender ID and status are all located
 * from the end of the telegram through TRadioTelegram helpers, so they move as the length changes.
 */
#pragma once

#include "radio/telegram.h"

namespace brevanti {

// Variable-length data: RORG D2, data bytes 1 .. n-6, sender and status at the end.
class TTelegramVLD : public TRadioTelegram {
public:
    TTelegramVLD();
    explicit TTelegramVLD(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramVLD(const TTelegram& source) : TRadioTelegram(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    uint8_t GetMessageData(int index) const override;
    // Follows the current length, unlike the fixed data counts of the RPS, UTE and SYS_EX
    // telegrams.
    int GetMessageDataCount() const override { return VariableDataCount(); }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return GetTrailingSenderId(); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { SetTrailingSenderId(radioId); }
    uint8_t GetStatus() const override { return GetTrailingStatus(); }
    void SetStatus(uint8_t value) override { SetTrailingStatus(value); }
};

} // namespace brevanti

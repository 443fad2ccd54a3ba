/*
 * Gives access to a seven-byte repeated-switch telegram: RORG at byte 0, one data byte at byte 1
 * and a status byte at byte 6, whose bit 0x20 is T21 and bit 0x10 is NU. The setters change only
 * their own bits through PutBits, except that setting T21 type 1 clears all three top bits.
 */
#include "radio/telegram_rps.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr int kLength = 7;
constexpr int kStatus = 6;
constexpr uint8_t kT21Bit = 0x20;
constexpr uint8_t kNUBit = 0x10;
constexpr const char* kIndexError = "RPS data index out of bounds";
} // namespace

TTelegramRPS::TTelegramRPS() {
    TTelegramRPS::Clear();
}

bool TTelegramRPS::GetValid() const {
    // Both the exact length and the RPS RORG are required; a seven-byte telegram of another RORG
    // fails.
    return GetCount() == kLength && GetRORG() == TEnOceanRORG::roRPS;
}

void TTelegramRPS::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::roRPS));
}

std::unique_ptr<TTelegram> TTelegramRPS::CreateCopy() const {
    auto copy = std::make_unique<TTelegramRPS>();
    copy->Assign(*this);
    return copy;
}

uint8_t TTelegramRPS::GetMessageData(int index) const {
    // Index 0 is the only data index and maps to byte 1.
    if (index != 0)
        throw EInvalidEnOceanData(kIndexError);
    return ByteAt(1);
}

void TTelegramRPS::SetMessageData(int index, uint8_t value) {
    if (index != 0)
        throw EInvalidEnOceanData(kIndexError);
    PutByte(1, value);
}

TEnOceanT21 TTelegramRPS::GetT21() const {
    return (ByteAt(kStatus) & kT21Bit) ? TEnOceanT21::T21Type2 : TEnOceanT21::T21Type1;
}

void TTelegramRPS::SetT21(TEnOceanT21 value) {
    if (value == TEnOceanT21::T21Type2)
        PutBits(kStatus, kT21Bit, kT21Bit);
    else
        PutBits(kStatus, 0xE0, 0);
}

TEnOceanNU TTelegramRPS::GetNU() const {
    return (ByteAt(kStatus) & kNUBit) ? TEnOceanNU::nuNormal : TEnOceanNU::nuUnassigned;
}

void TTelegramRPS::SetNU(TEnOceanNU value) {
    PutBits(kStatus, kNUBit, value == TEnOceanNU::nuNormal ? kNUBit : 0);
}

} // namespace brevanti

/*
 * Implements the 13-byte universal teach-in telegram, whose DB_6 .. DB_0 sit in reverse order at
 * bytes 1-7, so data index i maps to byte 7 - i. The EEP and the manufacturer ID are read from and
 * written to fixed DB positions. The teach-in request subclass narrows validity to command type 0.
 */
#include "radio/telegram_ute.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr int kLength = 13;
constexpr int kDB0 = 7;
constexpr const char* kIndexError = "UTE data index out of bounds";
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// TTelegramUTE

TTelegramUTE::TTelegramUTE() {
    TTelegramUTE::Clear();
}

bool TTelegramUTE::GetValid() const {
    const auto command = GetCommandType();
    // The command type is the low nibble of byte 1, so any received value other than 0 or 1 fails
    // here.
    return GetRORG() == TEnOceanRORG::roUTE && GetCount() == kLength &&
           (command == TUteCommandType::utecTeachInRequest || command == TUteCommandType::utecTeachInResponse);
}

void TTelegramUTE::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::roUTE));
}

std::unique_ptr<TTelegram> TTelegramUTE::CreateCopy() const {
    auto copy = std::make_unique<TTelegramUTE>();
    copy->Assign(*this);
    return copy;
}

uint8_t TTelegramUTE::GetMessageData(int index) const {
    if (index < 0 || index > 6)
        throw EInvalidEnOceanData(kIndexError);
    // Index 0 is DB_0 at byte 7, and index 6 is DB_6 at byte 1.
    return ByteAt(kDB0 - index);
}

void TTelegramUTE::SetMessageData(int index, uint8_t value) {
    if (index < 0 || index > 6)
        throw EInvalidEnOceanData(kIndexError);
    PutByte(kDB0 - index, value);
}

TEnOceanEEP TTelegramUTE::GetEEP() const {
    TEnOceanEEP eep;
    eep.SetEEP(ByteAt(kDB0), ByteAt(kDB0 - 1), ByteAt(kDB0 - 2));
    return eep;
}

void TTelegramUTE::SetEEP(const TEnOceanEEP& value) {
    PutByte(kDB0, value.RORG);
    PutByte(kDB0 - 1, value.Func);
    PutByte(kDB0 - 2, value.DevType);
}

int TTelegramUTE::GetManufacturerId() const {
    // The low three bits of byte 4 are bits 10-8 and byte 3 is the low byte. Bytes 0x1A and 0x05
    // give 0x51A.
    return ((ByteAt(4) & 0x07) << 8) | ByteAt(3);
}

void TTelegramUTE::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("TTelegramUTE: Manufacturer Id out of range");
    PutByte(3, static_cast<uint8_t>(value));
    // Only bits 2-0 of byte 4 change, so the other bits of that byte are kept.
    PutBits(4, 0x07, static_cast<uint8_t>(value >> 8));
}

// ---------------------------------------------------------------------------------------------------------------------
// TTelegramTeachInUte

TTelegramTeachInUte::TTelegramTeachInUte() {
    TTelegramTeachInUte::Clear();
}

bool TTelegramTeachInUte::GetValid() const {
    return TTelegramUTE::GetValid() && GetCommandType() == TUteCommandType::utecTeachInRequest;
}

std::unique_ptr<TTelegram> TTelegramTeachInUte::CreateCopy() const {
    auto copy = std::make_unique<TTelegramTeachInUte>();
    copy->Assign(*this);
    return copy;
}

} // namespace brevanti

/*
 * Lays 4BS telegrams over a fixed 10-byte buffer. TTelegram4BS reads DB_3 .. DB_0, sender and
 * status at fixed offsets and treats the DB_0 learn bit as inverted. TTelegram4BSTeachIn reads the
 * profile, manufacturer and flag fields that a teach-in carries in those same bytes. A cleared
 * TTelegram4BS has the learn bit set and is a data telegram. A cleared TTelegram4BSTeachIn has it
 * clear and passes its own GetValid.
 */
#include "radio/telegram_4bs.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr int kLength = 10;
constexpr int kDB3 = 1;
constexpr int kDB2 = 2;
constexpr int kDB1 = 3;
constexpr int kDB0 = 4;
constexpr uint8_t kLearnBit = 0x08;
constexpr const char* kIndexError = "4BS data index out of bounds";
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// TTelegram4BS

TTelegram4BS::TTelegram4BS() {
    // Qualified so the call names this class's Clear; during construction a derived override would
    // not run anyway.
    TTelegram4BS::Clear();
}

bool TTelegram4BS::GetValid() const {
    // The length must be exact, so a 9- or 11-byte telegram with RORG A5 is not valid.
    return GetRORG() == TEnOceanRORG::ro4BS && GetCount() == kLength;
}

void TTelegram4BS::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::ro4BS));
    // Setting the learn bit makes a fresh telegram read as data rather than teach-in.
    PutByte(kDB0, kLearnBit);
}

std::unique_ptr<TTelegram> TTelegram4BS::CreateCopy() const {
    auto copy = std::make_unique<TTelegram4BS>();
    copy->Assign(*this);
    return copy;
}

uint8_t TTelegram4BS::GetMessageData(int index) const {
    if (index < 0 || index > 3)
        throw EInvalidEnOceanData(kIndexError);
    // Counts from DB_0 backwards: index 0 is byte 4 (DB_0) and index 3 is byte 1 (DB_3).
    return ByteAt(kDB0 - index);
}

void TTelegram4BS::SetMessageData(int index, uint8_t value) {
    if (index < 0 || index > 3)
        throw EInvalidEnOceanData(kIndexError);
    PutByte(kDB0 - index, value);
}

bool TTelegram4BS::GetTeachIn() const {
    return (ByteAt(kDB0) & kLearnBit) == 0;
}

void TTelegram4BS::SetTeachIn(bool value) {
    // Inverted: asking for teach-in writes 0 into the learn bit.
    PutBits(kDB0, kLearnBit, value ? 0 : kLearnBit);
}

// ---------------------------------------------------------------------------------------------------------------------
// TTelegram4BSTeachIn

TTelegram4BSTeachIn::TTelegram4BSTeachIn() {
    // Runs after the base constructor's Clear set the learn bit; this reset does not set it again,
    // so a new object is a teach-in.
    TTelegram4BSTeachIn::Clear();
}

bool TTelegram4BSTeachIn::GetValid() const {
    return TTelegram4BS::GetValid() && GetTeachIn();
}

void TTelegram4BSTeachIn::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::ro4BS));
}

std::unique_ptr<TTelegram> TTelegram4BSTeachIn::CreateCopy() const {
    auto copy = std::make_unique<TTelegram4BSTeachIn>();
    copy->Assign(*this);
    return copy;
}

TEnOceanEEP TTelegram4BSTeachIn::GetEEP() const {
    TEnOceanEEP eep;
    eep.RORG = static_cast<uint8_t>(TEnOceanRORG::ro4BS);
    eep.Func = static_cast<uint8_t>(ByteAt(kDB3) >> 2);
    // Example: DB_3 0x0A and DB_2 0x08 give FUNC 2 and TYPE (2 << 5) | 1 = 65.
    eep.DevType = static_cast<uint8_t>(((ByteAt(kDB3) & 0x03) << 5) | (ByteAt(kDB2) >> 3));
    return eep;
}

void TTelegram4BSTeachIn::SetEEP(const TEnOceanEEP& value) {
    PutBits(kDB3, 0xFC, static_cast<uint8_t>(value.Func << 2));
    PutBits(kDB3, 0x03, static_cast<uint8_t>((value.DevType >> 5) & 0x03));
    PutBits(kDB2, 0xF8, static_cast<uint8_t>(value.DevType << 3));
}

int TTelegram4BSTeachIn::GetManufacturerId() const {
    // Example: DB_2 0x05 and DB_1 0x12 give 0x512 = 1298.
    return ((ByteAt(kDB2) & 0x07) << 8) | ByteAt(kDB1);
}

void TTelegram4BSTeachIn::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("Invalid Manufacturer ID");
    // Only DB_2 bits 2-0 change, so the TYPE bits above them survive.
    PutBits(kDB2, 0x07, static_cast<uint8_t>(value >> 8));
    PutByte(kDB1, static_cast<uint8_t>(value));
}

} // namespace brevanti

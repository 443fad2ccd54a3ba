/*
 * Implements manufacturer-specific telegrams in three layers. TTelegramMSC packs a manufacturer ID
 * into the first 12 data bits. Its subclass fixes ID 4 and puts a message type in byte 3. The
 * teach subclass adds transmitter-kind bits in byte 6 and an event set in byte 8, with byte 9
 * marking whether that set is present. Clear runs top-down: the teach Clear calls the parent
 * Clear, which resets the buffer and writes the ID, then sets the message type. Copies are made by
 * assigning onto a fresh default instance.
 */
#include "radio/telegram_msc.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr const char* kIndexError = "MSC data index out of bounds";
constexpr int kMscClearedLength = 20;
constexpr int kNorvaleLength = 15;
constexpr int kTeachDataCount = 9;
constexpr int kEventSet = 8;
constexpr int kEventSetPresent = 9;
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// TTelegramMSC

TTelegramMSC::TTelegramMSC() {
    TTelegramMSC::Clear();
}

bool TTelegramMSC::GetValid() const {
    // Two data bytes are the least that can hold the 12-bit manufacturer ID.
    return GetRORG() == TEnOceanRORG::roMSC && VariableDataCount() >= 2;
}

void TTelegramMSC::Clear() {
    ResetTo(kMscClearedLength, static_cast<uint8_t>(TEnOceanRORG::roMSC));
}

std::unique_ptr<TTelegram> TTelegramMSC::CreateCopy() const {
    auto copy = std::make_unique<TTelegramMSC>();
    copy->Assign(*this);
    return copy;
}

uint8_t TTelegramMSC::GetMessageData(int index) const {
    return GetVariableData(index, kIndexError);
}

void TTelegramMSC::SetMessageData(int index, uint8_t value) {
    SetVariableData(index, value, kIndexError);
}

int TTelegramMSC::GetManufacturerId() const {
    // Example: byte 1 0x00 and byte 2 0x4X give 0 * 16 + 4 = 4, the ID the subclasses use.
    return ByteAt(1) * 16 + ByteAt(2) / 16;
}

void TTelegramMSC::SetManufacturerId(int value) {
    // The data-count check keeps the ID from being written into sender or status bytes.
    if (value < 0 || value > 2046 || VariableDataCount() < 2)
        throw EInvalidEnOceanData("TTelegramMSC: Manufacturer id out of range");
    // Example: ID 4 writes 0x00 into byte 1 and 0x4 into the high nibble of byte 2.
    PutByte(1, static_cast<uint8_t>(value >> 4));
    PutBits(2, 0xF0, static_cast<uint8_t>(value << 4));
}

// ---------------------------------------------------------------------------------------------------------------------
// TTelegramNorvaleMsc

TTelegramNorvaleMsc::TTelegramNorvaleMsc() {
    TTelegramNorvaleMsc::Clear();
}

bool TTelegramNorvaleMsc::GetValid() const {
    // The message type byte is not checked, so any type with ID 4 passes.
    return TTelegramMSC::GetValid() && GetManufacturerId() == kNorvaleManufacturerId;
}

void TTelegramNorvaleMsc::Clear() {
    // At 15 bytes, a buffer built by the teach Clear meets the teach GetValid demand of exactly
    // nine data bytes.
    ResetTo(kNorvaleLength, static_cast<uint8_t>(TEnOceanRORG::roMSC));
    // Must follow ResetTo, which sets up the buffer that SetManufacturerId checks and writes.
    SetManufacturerId(kNorvaleManufacturerId);
}

std::unique_ptr<TTelegram> TTelegramNorvaleMsc::CreateCopy() const {
    auto copy = std::make_unique<TTelegramNorvaleMsc>();
    copy->Assign(*this);
    return copy;
}

// ---------------------------------------------------------------------------------------------------------------------
// TTelegramNvxMscTeach

TTelegramNvxMscTeach::TTelegramNvxMscTeach() {
    TTelegramNvxMscTeach::Clear();
}

bool TTelegramNvxMscTeach::GetValid() const {
    return GetRORG() == TEnOceanRORG::roMSC && VariableDataCount() == kTeachDataCount &&
           GetManufacturerId() == kNorvaleManufacturerId;
}

void TTelegramNvxMscTeach::Clear() {
    TTelegramNorvaleMsc::Clear();
    // Set after the parent Clear, whose reset would otherwise overwrite the type.
    SetNorvaleMscMsgType(TNorvaleMscMsgType::nvxMscTeach);
}

std::unique_ptr<TTelegram> TTelegramNvxMscTeach::CreateCopy() const {
    auto copy = std::make_unique<TTelegramNvxMscTeach>();
    copy->Assign(*this);
    return copy;
}

bool TTelegramNvxMscTeach::SendsEvent(TNorvaleMscEventType event) const {
    // The event number is the bit position: occupancy, 3, tests 0x08.
    const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(event));
    // Byte 9 must be exactly 1; any other value makes every event read false.
    return ByteAt(kEventSetPresent) == 1 && (ByteAt(kEventSet) & bit) != 0;
}

void TTelegramNvxMscTeach::SetSendsEvent(TNorvaleMscEventType event, bool value) {
    const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(event));
    PutBits(kEventSet, bit, value ? bit : 0);
    // Recomputed after each change, so clearing the last event sets byte 9 to 0.
    PutByte(kEventSetPresent, ByteAt(kEventSet) != 0 ? 1 : 0);
}

} // namespace brevanti

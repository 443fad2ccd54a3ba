/*
 * Implements chained-data telegrams, which carry one message split over several radio telegrams.
 * The base class keeps SEQ and IDX in byte 1, counts data from the end and finds sender and status
 * at the tail. TTelegramCdmPrefix is the IDX 0 telegram: it adds the payload length and message
 * type in bytes 2-4 and moves its payload offset to 5. TTelegramCdmPayload keeps offset 2.
 * PayloadCapacity uses that offset, so the same byte-filling code serves both kinds.
 */
#include "radio/telegram_cdm.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr int kMinLength = 7;        // RORG, SEQ/IDX, sender, status
constexpr int kMinPrefixLength = 10; // and the length and message type
} // namespace

TTelegramChainedDataMessage::TTelegramChainedDataMessage() {
    TTelegramChainedDataMessage::Clear();
}

bool TTelegramChainedDataMessage::GetValid() const {
    const int seq = GetSeq();
    // SEQ 0 fails, so SetSeq must run before a built telegram is valid.
    return GetCount() >= kMinLength && GetRORG() == TEnOceanRORG::roCDM && seq >= 1 && seq <= 3;
}

void TTelegramChainedDataMessage::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::roCDM));
}

std::unique_ptr<TTelegram> TTelegramChainedDataMessage::CreateCopy() const {
    // Copies through the copy constructor, so the copy keeps the exact subclass.
    return std::make_unique<TTelegramChainedDataMessage>(*this);
}

void TTelegramChainedDataMessage::Assign(const TTelegram& source) {
    // Refuses any source that is not a chained-data telegram, such as a 4BS one, before copying
    // bytes.
    if (dynamic_cast<const TTelegramChainedDataMessage*>(&source) == nullptr)
        throw EInvalidEnOceanData("Incompatible type for Assign method");
    TRadioTelegram::Assign(source);
}

uint8_t TTelegramChainedDataMessage::GetMessageData(int index) const {
    const int count = GetMessageDataCount();
    if (index < 0 || index >= count)
        throw EInvalidEnOceanData("CDM data index out of bounds");
    // For 20 bytes the count is 13: index 0 is byte 14, just before the sender, and index 12 is
    // byte 2.
    return ByteAt(1 + count - index);
}

void TTelegramChainedDataMessage::SetMessageData(int index, uint8_t value) {
    const int count = GetMessageDataCount();
    if (index < 0 || index >= count)
        throw EInvalidEnOceanData("CDM data index out of bounds");
    PutByte(1 + count - index, value);
}

void TTelegramChainedDataMessage::SetIdx(int value) {
    if (value < 0 || value >= 64)
        throw EInvalidEnOceanData("Invalid CDM Telegram Idx");
    // Only bits 5-0 change, so SEQ survives.
    PutBits(1, 0x3F, static_cast<uint8_t>(value));
}

void TTelegramChainedDataMessage::SetSeq(int value) {
    if (value < 1 || value > 3)
        throw EInvalidEnOceanData("Invalid CDM Telegram Seq");
    // Example: SEQ 2 writes 0x80 into bits 7-6, keeping IDX.
    PutBits(1, 0xC0, static_cast<uint8_t>(value << 6));
}

int TTelegramChainedDataMessage::PayloadCapacity() const {
    // The 5 covers the 4 sender bytes and the status byte. For 20 bytes a prefix carries 20 - 5 -
    // 5 = 10 payload bytes and a payload telegram carries 13. Too short a telegram gives 0.
    const int capacity = GetCount() - 5 - PayloadOffset();
    return capacity > 0 ? capacity : 0;
}

TTelegramCdmPrefix::TTelegramCdmPrefix() {
    TTelegramCdmPrefix::Clear();
}

bool TTelegramCdmPrefix::GetValid() const {
    // 10 bytes are the 7 base bytes plus two length bytes and the type byte.
    return TTelegramChainedDataMessage::GetValid() && GetCount() >= kMinPrefixLength && GetIdx() == 0;
}

void TTelegramCdmPrefix::Clear() {
    TTelegramChainedDataMessage::Clear();
}

std::unique_ptr<TTelegram> TTelegramCdmPrefix::CreateCopy() const {
    return std::make_unique<TTelegramCdmPrefix>(*this);
}

void TTelegramCdmPrefix::SetPayloadLength(int value) {
    // Big-endian, and only the low 16 bits are kept: 300 becomes 0x01, 0x2C.
    PutByte(2, static_cast<uint8_t>(value >> 8));
    PutByte(3, static_cast<uint8_t>(value));
}

bool TTelegramCdmPayload::GetValid() const {
    // Any nonzero IDX counts, so it is the sender who gives the order of payload telegrams.
    return TTelegramChainedDataMessage::GetValid() && GetIdx() != 0;
}

std::unique_ptr<TTelegram> TTelegramCdmPayload::CreateCopy() const {
    return std::make_unique<TTelegramCdmPayload>(*this);
}

} // namespace brevanti

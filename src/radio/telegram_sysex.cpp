/*
 * Implements the SYS_EX family of 15-byte frames whose byte 1 packs SEQ in bits 7-6 and IDX in
 * bits 5-0. The prefix form (IDX 0) packs a 9-bit payload length, an 11-bit manufacturer ID and a
 * 12-bit function code across bytes 2-5, with no byte boundaries between them. The payload form
 * (IDX 1 and up) only narrows validity. Both subclasses add an IDX test to the base check and copy
 * themselves through their own copy constructors.
 */
#include "radio/telegram_sysex.h"

#include "radio/enocean_errors.h"

namespace brevanti {

// ---- TTelegramSysEx

TTelegramSysEx::TTelegramSysEx() {
    TTelegramSysEx::Clear();
}

bool TTelegramSysEx::GetValid() const {
    const int seq = GetSeq();
    // SEQ 0 is rejected, so a frame whose byte 1 has both top bits clear is not valid until SetSeq
    // writes 1 to 3.
    return GetCount() == kLength && GetRORG() == TEnOceanRORG::roSysEx && seq >= 1 && seq <= 3;
}

void TTelegramSysEx::Clear() {
    ResetTo(kLength, static_cast<uint8_t>(TEnOceanRORG::roSysEx));
}

std::unique_ptr<TTelegram> TTelegramSysEx::CreateCopy() const {
    return std::make_unique<TTelegramSysEx>(*this);
}

uint8_t TTelegramSysEx::GetMessageData(int index) const {
    if (index < 0 || index >= kDataCount)
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    return ByteAt(2 + index);
}

void TTelegramSysEx::SetMessageData(int index, uint8_t value) {
    if (index < 0 || index >= kDataCount)
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    PutByte(2 + index, value);
}

void TTelegramSysEx::SetIdx(int value) {
    if (value < 0 || value >= 64)
        throw EInvalidEnOceanData("Invalid SYS_EX Telegram Idx");
    PutBits(1, 0x3F, static_cast<uint8_t>(value));
}

void TTelegramSysEx::SetSeq(int value) {
    if (value < 1 || value > 3)
        throw EInvalidEnOceanData("Invalid SYS_EX Telegram Seq");
    // SEQ 3, for example, writes 0xC0 into the top two bits, and the IDX bits below are kept.
    PutBits(1, 0xC0, static_cast<uint8_t>(value << 6));
}

// ---- TTelegramSysExPrefix

TTelegramSysExPrefix::TTelegramSysExPrefix() {
    TTelegramSysExPrefix::Clear();
}

bool TTelegramSysExPrefix::GetValid() const {
    return TTelegramSysEx::GetValid() && GetIdx() == 0;
}

void TTelegramSysExPrefix::Clear() {
    TTelegramSysEx::Clear();
    // The 11-bit maximum, 0x7FF, is the cleared manufacturer ID.
    SetManufacturerId(0x7FF);
    SetFunctionCode(TRemoteMgmtCommandCode::rmccUndetermined);
}

std::unique_ptr<TTelegram> TTelegramSysExPrefix::CreateCopy() const {
    return std::make_unique<TTelegramSysExPrefix>(*this);
}

int TTelegramSysExPrefix::GetPayloadLength() const {
    // Nine bits: all of byte 2 as bits 8-1, then bit 7 of byte 3 as bit 0. Bytes 0x02 and 0x80
    // give 2<<1|1 = 5.
    return ByteAt(2) << 1 | ByteAt(3) >> 7;
}

void TTelegramSysExPrefix::SetPayloadLength(int value) {
    value &= 0x1FF;
    PutByte(2, static_cast<uint8_t>(value >> 1));
    PutBits(3, 0x80, static_cast<uint8_t>((value & 1) << 7));
}

int TTelegramSysExPrefix::GetManufacturerId() const {
    // Bits 6-0 of byte 3 become the high seven bits and the high nibble of byte 4 the low four.
    // Bytes 0x7F and 0xF0 give 0x7FF = 2047.
    return (ByteAt(3) & 0x7F) << 4 | ByteAt(4) >> 4;
}

void TTelegramSysExPrefix::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("Invalid Manufacturer ID");
    PutBits(3, 0x7F, static_cast<uint8_t>(value >> 4));
    PutBits(4, 0xF0, static_cast<uint8_t>((value & 0x0F) << 4));
}

TRemoteMgmtCommandCode TTelegramSysExPrefix::GetFunctionCode() const {
    // The low nibble of byte 4 supplies bits 11-8, so read codes range from 0 to 0xFFF.
    return static_cast<TRemoteMgmtCommandCode>((ByteAt(4) & 0x0F) << 8 | ByteAt(5));
}

void TTelegramSysExPrefix::SetFunctionCode(TRemoteMgmtCommandCode value) {
    const int code = static_cast<int>(value) & 0xFFF; // rmccUndetermined (-1) becomes FFF
    PutBits(4, 0x0F, static_cast<uint8_t>(code >> 8));
    PutByte(5, static_cast<uint8_t>(code));
}

// ---- TTelegramSysExPayload

bool TTelegramSysExPayload::GetValid() const {
    return TTelegramSysEx::GetValid() && GetIdx() != 0;
}

std::unique_ptr<TTelegram> TTelegramSysExPayload::CreateCopy() const {
    return std::make_unique<TTelegramSysExPayload>(*this);
}

} // namespace brevanti

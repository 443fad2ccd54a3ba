/*
 * Reads and writes a remote-management command held as a plain byte array: a big-endian function
 * number at bytes 0-1, a big-endian manufacturer ID at bytes 2-3, and message data from byte 4 on.
 * The getters check the length before reading the header. The data accessors check the index
 * against the bytes past the first four.
 */
#include "radio/telegram_rmcc.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr const char* kIndexError = "RMCC data index out of bounds";
}

TTelegramRMCC::TTelegramRMCC() {
    TTelegramRMCC::Clear();
}

bool TTelegramRMCC::GetValid() const {
    // Needs the four header bytes and rejects only function number FFFF; bytes FF FE, for example,
    // still pass.
    return GetCount() >= 4 && (ByteAt(0) != 0xFF || ByteAt(1) != 0xFF);
}

void TTelegramRMCC::Clear() {
    // Four bytes with the value 0: function number 0, manufacturer ID 0 and no message data.
    ResetTo(4, 0);
}

std::unique_ptr<TTelegram> TTelegramRMCC::CreateCopy() const {
    auto copy = std::make_unique<TTelegramRMCC>();
    copy->Assign(*this);
    return copy;
}

TRemoteMgmtCommandCode TTelegramRMCC::GetFunctionNumber() const {
    if (GetCount() < 2)
        return TRemoteMgmtCommandCode::rmccUndetermined;
    // Big-endian: bytes 01 02 give 1*256+2 = 258.
    return static_cast<TRemoteMgmtCommandCode>(ByteAt(0) * 256 + ByteAt(1));
}

void TTelegramRMCC::SetFunctionNumber(TRemoteMgmtCommandCode value) {
    if (value == TRemoteMgmtCommandCode::rmccUndetermined)
        return;
    const int number = static_cast<int>(value);
    PutByte(0, static_cast<uint8_t>(number >> 8));
    PutByte(1, static_cast<uint8_t>(number));
}

int TTelegramRMCC::GetManufacturerId() const {
    return GetCount() < 4 ? 0 : ByteAt(2) * 256 + ByteAt(3);
}

void TTelegramRMCC::SetManufacturerId(int value) {
    PutByte(2, static_cast<uint8_t>(value >> 8));
    PutByte(3, static_cast<uint8_t>(value));
}

uint8_t TTelegramRMCC::GetMessageData(int index) const {
    if (index < 0 || index >= GetMessageDataCount())
        throw EInvalidEnOceanData(kIndexError);
    return ByteAt(4 + index);
}

void TTelegramRMCC::SetMessageData(int index, uint8_t value) {
    if (index < 0 || index >= GetMessageDataCount())
        throw EInvalidEnOceanData(kIndexError);
    PutByte(4 + index, value);
}

} // namespace brevanti

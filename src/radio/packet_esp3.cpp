/*
 * Builds, reads and checks EnOcean ESP3 serial frames, held as one byte vector. The frame is: byte
 * 0 the sync byte, bytes 1–2 the big-endian data length, byte 3 the optional-data length, byte 4
 * the packet type, byte 5 a CRC8 over bytes 1–4, then the data, then the optional data, and last a
 * CRC8 over both. TPacketESP3 gives bounds-checked access through DataOffset and OptionalOffset,
 * which answer -1 outside the declared and present bytes, so getters fall back to defaults. Each
 * subclass fixes its frame shape in Clear and narrows GetValid. Its constructors pass TDeferInit
 * to the base and then call their own Clear or LoadFromSerialData. Every writer refreshes the
 * checksums it affects after changing bytes.
 */
#include "radio/packet_esp3.h"

#include "radio/enocean_errors.h"
#include "radio/esp3_broker.h"
#include "radio/telegram.h"
#include "radio/telegram_rmcc.h"

#include <algorithm>
#include <stdexcept>

namespace brevanti {

namespace {

// The largest value the two big-endian data-length bytes can express.
constexpr int kMaxDataLength = 0xFFFF;

std::string VersionText(const TDynamicByteArray& bytes, int offset) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(bytes[static_cast<size_t>(offset + i)]);
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// TPacketESP3

TPacketESP3::TPacketESP3() : fTimeStamp(TPacketClock::now()) {
    // Builds the empty frame: seven bytes with zero lengths, type ptUnknown and matching
    // checksums.
    TPacketESP3::Clear();
}

TPacketESP3::TPacketESP3(const TEnOceanSerialData& serialData) : fTimeStamp(TPacketClock::now()) {
    TPacketESP3::LoadFromSerialData(serialData);
}

// Leaves fBytes empty, so a derived constructor can build its own frame shape without a base shape
// being built and then thrown away.
TPacketESP3::TPacketESP3(TDeferInit) : fTimeStamp(TPacketClock::now()) {}

bool TPacketESP3::GetValid() const {
    return IsValidESP3();
}

void TPacketESP3::Clear() {
    InitFrame(0, 0, TPacketTypeESP3::ptUnknown);
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketESP3::CreateCopy() const {
    auto copy = std::make_unique<TPacketESP3>();
    copy->Assign(*this);
    return copy;
}

void TPacketESP3::LoadFromSerialData(const TEnOceanSerialData& serialData) {
    // Loading replaces every byte, so the cleared form is only needed when there is nothing to load.
    if (serialData.GetValid())
        LoadFromBytes(serialData.GetByteArray().data(), serialData.GetByteArray().size());
    else
        Clear();
}

void TPacketESP3::LoadFromBytes(const uint8_t* data, size_t size) {
    // The bytes are taken as given with no checks; GetValid decides later whether they form an
    // acceptable frame.
    fBytes.assign(data, data + size);
}

void TPacketESP3::Assign(const TPacketESP3& source) {
    if (&source == this)
        return;
    LoadFromBytes(source.fBytes.data(), source.fBytes.size());
    // The copy takes over the source's time stamp instead of keeping its own construction time.
    fTimeStamp = source.fTimeStamp;
}

int TPacketESP3::GetDataLength() const {
    // Big-endian: bytes 0x01, 0x02 give 258. A frame too short to hold both length bytes answers
    // 0.
    return fBytes.size() > 2 ? fBytes[1] * 256 + fBytes[2] : 0;
}

int TPacketESP3::GetOptionalDataLength() const {
    return fBytes.size() > 3 ? fBytes[3] : 0;
}

TPacketTypeESP3 TPacketESP3::GetPacketType() const {
    return fBytes.size() > 4 ? static_cast<TPacketTypeESP3>(fBytes[4]) : TPacketTypeESP3::ptUnknown;
}

void TPacketESP3::SetPacketType(TPacketTypeESP3 value) {
    if (fBytes.size() > 4)
        fBytes[4] = static_cast<uint8_t>(value);
}

// The frame passes only if all of these hold: more than six bytes, the sync byte first, a total
// size that matches the declared lengths, a header CRC that matches, and a body CRC that matches.
bool TPacketESP3::IsValidESP3() const {
    if (fBytes.size() <= 6 || fBytes[0] != kEsp3SyncByte)
        return false;
    const int bodyLength = GetDataLength() + GetOptionalDataLength();
    // Seven bytes of framing surround the body: sync, four header bytes, header CRC and data CRC.
    // For example, 10 data bytes and 7 optional bytes need 24 bytes.
    if (GetCount() != bodyLength + 7)
        return false;
    if (CRC8(&fBytes[1], 4) != fBytes[5])
        return false;
    // The body CRC sits directly after the body. In the 24-byte example it is byte 23, computed
    // over bytes 6 to 22. With an empty body, the CRC covers zero bytes.
    return CRC8(&fBytes[6], static_cast<size_t>(bodyLength)) == fBytes[6 + static_cast<size_t>(bodyLength)];
}

TDynamicByteArray TPacketESP3::GetData() const {
    // Clamped to the bytes actually present, so a frame that is shorter than its declared length
    // yields shorter data instead of reading past the end.
    const int length = std::min(GetDataLength(), GetCount() - kEsp3HeaderSize);
    if (length <= 0)
        return {};
    return TDynamicByteArray(fBytes.begin() + kEsp3HeaderSize, fBytes.begin() + kEsp3HeaderSize + length);
}

TDynamicByteArray TPacketESP3::GetOptionalData() const {
    const int start = kEsp3HeaderSize + GetDataLength();
    // max(…, 0) covers a frame that ends before its declared data does; the result is then empty
    // optional data.
    const int length = std::min(GetOptionalDataLength(), std::max(GetCount() - start, 0));
    if (length <= 0)
        return {};
    return TDynamicByteArray(fBytes.begin() + start, fBytes.begin() + start + length);
}

void TPacketESP3::UpdateHeaderChecksum() {
    if (fBytes.size() > 5)
        fBytes[5] = CRC8(&fBytes[1], 4);
}

void TPacketESP3::UpdateDataChecksum() {
    // The position of the data CRC comes from the declared lengths, so it stays correct only while
    // the frame size matches those lengths. If the frame is shorter, nothing is written.
    const size_t bodyLength = static_cast<size_t>(GetDataLength() + GetOptionalDataLength());
    if (fBytes.size() > 6 + bodyLength)
        fBytes[6 + bodyLength] = CRC8(&fBytes[6], bodyLength);
}

void TPacketESP3::UpdateChecksums() {
    UpdateHeaderChecksum();
    UpdateDataChecksum();
}

void TPacketESP3::InitFrame(int dataLength, int optionalLength, TPacketTypeESP3 type) {
    // The whole frame is zero-filled and both CRC bytes are left at 0. Every caller fills in its
    // fields and then calls UpdateChecksums. Only the low byte of optionalLength fits in byte 3.
    fBytes.assign(static_cast<size_t>(dataLength + optionalLength + 7), 0);
    fBytes[0] = kEsp3SyncByte;
    fBytes[1] = static_cast<uint8_t>(dataLength >> 8);
    fBytes[2] = static_cast<uint8_t>(dataLength);
    fBytes[3] = static_cast<uint8_t>(optionalLength);
    fBytes[4] = static_cast<uint8_t>(type);
}

int TPacketESP3::DataOffset(int index) const {
    const int offset = kEsp3HeaderSize + index;
    // Answers -1 unless index lies within the declared data length and the byte really exists.
    // Data index 0 is frame byte 6.
    return index >= 0 && index < GetDataLength() && offset < GetCount() ? offset : -1;
}

int TPacketESP3::OptionalOffset(int index) const {
    const int offset = kEsp3HeaderSize + GetDataLength() + index;
    // Optional data starts after the declared data. For example, with 4 data bytes, optional index
    // 0 is frame byte 10.
    return index >= 0 && index < GetOptionalDataLength() && offset < GetCount() ? offset : -1;
}

uint8_t TPacketESP3::DataByte(int index, uint8_t fallback) const {
    const int offset = DataOffset(index);
    return offset < 0 ? fallback : fBytes[static_cast<size_t>(offset)];
}

uint8_t TPacketESP3::OptionalByte(int index, uint8_t fallback) const {
    const int offset = OptionalOffset(index);
    return offset < 0 ? fallback : fBytes[static_cast<size_t>(offset)];
}

TEnOceanRadioId TPacketESP3::OptionalRadioId(int index, const TEnOceanRadioId& fallback) const {
    // Checking index + 3 makes sure all four ID bytes are inside the optional data.
    const int offset = OptionalOffset(index + 3);
    if (offset < 0)
        return fallback;
    TEnOceanRadioId id;
    for (int i = 0; i < 4; ++i)
        id[static_cast<size_t>(3 - i)] = fBytes[static_cast<size_t>(offset - 3 + i)];
    return id;
}

// Writes the ID in the same reversed order that OptionalRadioId reads, so a put followed by a get
// returns the same ID. It answers false, and leaves the frame untouched, when the four bytes do
// not fit.
bool TPacketESP3::PutOptionalRadioId(int index, const TEnOceanRadioId& radioId) {
    const int offset = OptionalOffset(index + 3);
    if (offset < 0)
        return false;
    for (int i = 0; i < 4; ++i)
        fBytes[static_cast<size_t>(offset - 3 + i)] = radioId[static_cast<size_t>(3 - i)];
    // Only the body changed, so only the data CRC needs refreshing.
    UpdateDataChecksum();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------------
// Radio packets with security optional data

namespace {
// Optional-data positions shared by ERP1 and sub-telegram packets.
constexpr int kOptSubTelNum = 0;
// Four destination bytes at optional positions 1 to 4.
constexpr int kOptDestination = 1;
// One RSSI byte at optional position 5.
constexpr int kOptRssi = 5;
constexpr int kOptSecurityLevel = 6;
// Two big-endian time-stamp bytes at optional positions 7 and 8; only sub-telegram packets read
// them.
constexpr int kOptSubTelTimeStamp = 7;
// Sub-telegram entries start here, three bytes each.
constexpr int kOptFirstSubTelegram = 9;
} // namespace

TPacketAbstractSecurityRadio::TPacketAbstractSecurityRadio() : TPacketAbstractRadio(TDeferInit{}) {
    TPacketESP3::Clear();
}

TPacketAbstractSecurityRadio::TPacketAbstractSecurityRadio(const TEnOceanSerialData& serialData)
    : TPacketAbstractRadio(TDeferInit{}) {
    TPacketESP3::LoadFromSerialData(serialData);
}

std::unique_ptr<TPacketESP3> TPacketAbstractSecurityRadio::CreateCopy() const {
    auto copy = std::make_unique<TPacketAbstractSecurityRadio>();
    copy->Assign(*this);
    return copy;
}

uint8_t TPacketAbstractSecurityRadio::GetRSSI() const {
    // 0xFF stands in when the byte is absent; it is also the value LoadTelegram writes into the
    // RSSI position.
    return OptionalByte(kOptRssi, 0xFF);
}

TEnOceanRadioId TPacketAbstractSecurityRadio::GetDestinationId() const {
    return OptionalRadioId(kOptDestination, kNoRadioId);
}

void TPacketAbstractSecurityRadio::SetDestinationId(const TEnOceanRadioId& radioId) {
    PutOptionalRadioId(kOptDestination, radioId);
}

uint8_t TPacketAbstractSecurityRadio::GetSecurityLevel() const {
    return OptionalByte(kOptSecurityLevel);
}

uint8_t TPacketAbstractSecurityRadio::GetSubTelegramNumber() const {
    return OptionalByte(kOptSubTelNum);
}

// ---------------------------------------------------------------------------------------------------------------------
// TPacketRadioERP1

TPacketRadioERP1::TPacketRadioERP1() : TPacketAbstractSecurityRadio(TDeferInit{}) {
    TPacketRadioERP1::Clear();
}

TPacketRadioERP1::TPacketRadioERP1(const TEnOceanSerialData& serialData) : TPacketAbstractSecurityRadio(TDeferInit{}) {
    TPacketRadioERP1::LoadFromSerialData(serialData);
}

bool TPacketRadioERP1::GetValid() const {
    // An ERP1 frame needs exactly the seven optional bytes that LoadTelegram writes.
    return IsValidESP3() && GetOptionalDataLength() == 7 && GetPacketType() == TPacketTypeESP3::ptRadioERP1;
}

void TPacketRadioERP1::Clear() {
    // With an empty telegram, the frame has 0 data bytes and 7 optional bytes, 14 bytes in all,
    // addressed to the broadcast ID.
    LoadTelegram(TDynamicByteArray{}, kBroadcastRadioId, 0);
}

std::unique_ptr<TPacketESP3> TPacketRadioERP1::CreateCopy() const {
    auto copy = std::make_unique<TPacketRadioERP1>();
    copy->Assign(*this);
    return copy;
}

void TPacketRadioERP1::LoadTelegram(const TTelegram& telegram, const TEnOceanRadioId& destination,
                                    uint8_t securityLevel) {
    LoadTelegram(telegram.GetTelegramBytes(), destination, securityLevel);
}

void TPacketRadioERP1::LoadTelegram(const TDynamicByteArray& telegram, const TEnOceanRadioId& destination,
                                    uint8_t securityLevel) {
    // Only levels 0 and 1 are accepted; both checks raise before any byte of the existing frame
    // changes.
    if (securityLevel > 1)
        throw EInvalidEnOceanData("Invalid security level passed to TPacketRadioERP1.LoadTelegram");
    // Checked before the frame is sized: a telegram that cannot be described by the 16-bit length never allocates.
    if (telegram.size() > kMaxDataLength)
        throw EInvalidEnOceanData("Invalid telegram length");
    const int length = static_cast<int>(telegram.size());
    InitFrame(length, 7, TPacketTypeESP3::ptRadioERP1);
    std::copy(telegram.begin(), telegram.end(), fBytes.begin() + kEsp3HeaderSize);
    const size_t opt = static_cast<size_t>(kEsp3HeaderSize + length);
    // Every one of the seven optional bytes is set here or left at InitFrame's 0. Bytes 0, 5 and 6
    // are filled directly, and bytes 1 to 4 by the loop below.
    fBytes[opt + kOptSubTelNum] = 3;
    for (int i = 0; i < 4; ++i)
        fBytes[opt + kOptDestination + static_cast<size_t>(i)] = destination[static_cast<size_t>(3 - i)];
    fBytes[opt + kOptRssi] = 0xFF;
    fBytes[opt + kOptSecurityLevel] = securityLevel;
    UpdateChecksums();
}

// ---------------------------------------------------------------------------------------------------------------------
// TPacketRadioSubTel

TPacketRadioSubTel::TPacketRadioSubTel() : TPacketAbstractSecurityRadio(TDeferInit{}) {
    TPacketRadioSubTel::Clear();
}

TPacketRadioSubTel::TPacketRadioSubTel(const TEnOceanSerialData& serialData)
    : TPacketAbstractSecurityRadio(TDeferInit{}) {
    TPacketRadioSubTel::LoadFromSerialData(serialData);
}

bool TPacketRadioSubTel::GetValid() const {
    const int optionalLength = GetOptionalDataLength();
    // At least nine optional bytes, followed by whole three-byte entries. For example, 15 optional
    // bytes are valid and hold two entries; 13 are rejected.
    return IsValidESP3() && GetPacketType() == TPacketTypeESP3::ptRadioSubTel && optionalLength >= 9 &&
           (optionalLength - 9) % 3 == 0;
}

void TPacketRadioSubTel::Clear() {
    // The optional bytes not set below (sub-telegram number, security level and time stamp) stay
    // 0.
    InitFrame(0, 9, TPacketTypeESP3::ptRadioSubTel);
    const size_t opt = kEsp3HeaderSize;
    for (int i = 0; i < 4; ++i)
        fBytes[opt + kOptDestination + static_cast<size_t>(i)] = 0xFF;
    fBytes[opt + kOptRssi] = 0xFF;
    UpdateChecksums();
    // Clear does not go through LoadFromBytes, so the cached entries must be dropped here by hand.
    fSubTelegrams.clear();
}

std::unique_ptr<TPacketESP3> TPacketRadioSubTel::CreateCopy() const {
    auto copy = std::make_unique<TPacketRadioSubTel>();
    copy->Assign(*this);
    return copy;
}

// Keeps fSubTelegrams in step with the bytes on every load. Writes that go through InitFrame do
// not rebuild the list.
void TPacketRadioSubTel::LoadFromBytes(const uint8_t* data, size_t size) {
    TPacketESP3::LoadFromBytes(data, size);
    RebuildSubTelegrams();
}

const TSubTelegramData& TPacketRadioSubTel::GetSubTelegramData(int index) const {
    if (index < 0 || index >= GetSubTelegramDataCount())
        throw std::out_of_range("Sub-telegram index out of range");
    return fSubTelegrams[static_cast<size_t>(index)];
}

uint16_t TPacketRadioSubTel::GetTimeStamp() const {
    if (!GetValid())
        return 0;
    // Bytes 0x12, 0x34 give 0x1234 = 4660. An invalid frame answers 0.
    return static_cast<uint16_t>(OptionalByte(kOptSubTelTimeStamp) * 256 + OptionalByte(kOptSubTelTimeStamp + 1));
}

void TPacketRadioSubTel::RebuildSubTelegrams() {
    fSubTelegrams.clear();
    // An invalid frame leaves the list empty, so GetSubTelegramDataCount never exceeds what the
    // bytes hold.
    if (!GetValid())
        return;
    // For 15 optional bytes, (15 − 9) / 3 = 2 entries, read from optional bytes 9–11 and 12–14.
    const int count = (GetOptionalDataLength() - kOptFirstSubTelegram) / 3;
    for (int i = 0; i < count; ++i) {
        const int at = kOptFirstSubTelegram + 3 * i;
        fSubTelegrams.push_back({OptionalByte(at), OptionalByte(at + 1), OptionalByte(at + 2)});
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// TPacketRemoteCommand

namespace {
// Remote-command optional layout, ten bytes in all: destination 0–3, source 4–7, RSSI 8 and the
// send-with-delay flag 9.
constexpr int kRemOptDestination = 0;
constexpr int kRemOptSource = 4;
constexpr int kRemOptRssi = 8;
constexpr int kRemOptSendWithDelay = 9;
} // namespace

TPacketRemoteCommand::TPacketRemoteCommand() : TPacketAbstractRadio(TDeferInit{}) {
    TPacketRemoteCommand::Clear();
}

TPacketRemoteCommand::TPacketRemoteCommand(const TEnOceanSerialData& serialData) : TPacketAbstractRadio(TDeferInit{}) {
    TPacketRemoteCommand::LoadFromSerialData(serialData);
}

bool TPacketRemoteCommand::GetValid() const {
    return IsValidESP3() && GetPacketType() == TPacketTypeESP3::ptRemoteCommand && GetOptionalDataLength() == 10 &&
           GetDataLength() > 3;
}

void TPacketRemoteCommand::Clear() {
    // Four zeroed data bytes, a broadcast-style destination of all 0xFF and RSSI 0xFF. The source
    // ID and the delay flag stay 0.
    InitFrame(4, 10, TPacketTypeESP3::ptRemoteCommand);
    const size_t opt = kEsp3HeaderSize + 4;
    for (int i = 0; i < 4; ++i)
        fBytes[opt + kRemOptDestination + static_cast<size_t>(i)] = 0xFF;
    fBytes[opt + kRemOptRssi] = 0xFF;
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketRemoteCommand::CreateCopy() const {
    auto copy = std::make_unique<TPacketRemoteCommand>();
    copy->Assign(*this);
    return copy;
}

void TPacketRemoteCommand::LoadCommandTelegram(const TTelegramRMCC& command, const TEnOceanRadioId& destination,
                                               bool sendWithDelay) {
    // An invalid telegram raises before the frame is touched.
    if (!command.GetValid())
        throw EInvalidEnOceanData("Cannot create packet from invalid RMCC telegram");
    const TDynamicByteArray& bytes = command.GetTelegramBytes();
    if (bytes.size() > kMaxDataLength)
        throw EInvalidEnOceanData("Invalid telegram length");
    const int length = static_cast<int>(bytes.size());
    // The telegram already holds function number, manufacturer ID and message data in the order the packet wants.
    InitFrame(length, 10, TPacketTypeESP3::ptRemoteCommand);
    std::copy(bytes.begin(), bytes.end(), fBytes.begin() + kEsp3HeaderSize);
    const size_t opt = static_cast<size_t>(kEsp3HeaderSize + length);
    for (int i = 0; i < 4; ++i)
        fBytes[opt + kRemOptDestination + static_cast<size_t>(i)] = destination[static_cast<size_t>(3 - i)];
    // The source ID and RSSI are not written here, so they keep InitFrame's 0.
    fBytes[opt + kRemOptSendWithDelay] = sendWithDelay ? 1 : 0;
    UpdateChecksums();
}

int TPacketRemoteCommand::GetFunctionNumber() const {
    // 0xFFFF when fewer than two data bytes exist. Otherwise it is big-endian, e.g. 0x02, 0x20
    // gives 544.
    if (DataOffset(1) < 0)
        return 0xFFFF;
    return DataByte(0) * 256 + DataByte(1);
}

int TPacketRemoteCommand::GetManufacturerId() const {
    // Data bytes 2–3, big-endian; 0 when the fourth data byte is missing.
    if (DataOffset(3) < 0)
        return 0;
    return DataByte(2) * 256 + DataByte(3);
}

TDynamicByteArray TPacketRemoteCommand::GetMessageData() const {
    TDynamicByteArray data = GetData();
    // Everything after the four header bytes of the command; empty when nothing follows them.
    if (data.size() <= 4)
        return {};
    return TDynamicByteArray(data.begin() + 4, data.end());
}

TEnOceanRadioId TPacketRemoteCommand::GetDestinationId() const {
    return OptionalRadioId(kRemOptDestination, kNoRadioId);
}

void TPacketRemoteCommand::SetDestinationId(const TEnOceanRadioId& radioId) {
    PutOptionalRadioId(kRemOptDestination, radioId);
}

TEnOceanRadioId TPacketRemoteCommand::GetSenderId() const {
    return OptionalRadioId(kRemOptSource, kNoRadioId);
}

void TPacketRemoteCommand::SetSenderId(const TEnOceanRadioId& radioId) {
    PutOptionalRadioId(kRemOptSource, radioId);
}

uint8_t TPacketRemoteCommand::GetRSSI() const {
    return OptionalByte(kRemOptRssi, 0xFF);
}

void TPacketRemoteCommand::SetRSSI(uint8_t value) {
    // Does nothing when the frame has no RSSI position, e.g. a loaded frame with fewer optional
    // bytes.
    const int offset = OptionalOffset(kRemOptRssi);
    if (offset < 0)
        return;
    fBytes[static_cast<size_t>(offset)] = value;
    UpdateDataChecksum();
}

bool TPacketRemoteCommand::GetSendWithDelay() const {
    return OptionalByte(kRemOptSendWithDelay) != 0;
}

void TPacketRemoteCommand::SetSendWithDelay(bool value) {
    const int offset = OptionalOffset(kRemOptSendWithDelay);
    if (offset < 0)
        return;
    fBytes[static_cast<size_t>(offset)] = value ? 1 : 0;
    // Only an optional byte changed, so only the data CRC is refreshed.
    UpdateDataChecksum();
}

// ---------------------------------------------------------------------------------------------------------------------
// Responses

TPacketResponse::TPacketResponse() : TPacketESP3(TDeferInit{}) {
    TPacketResponse::Clear();
}

TPacketResponse::TPacketResponse(const TEnOceanSerialData& serialData) : TPacketESP3(TDeferInit{}) {
    TPacketResponse::LoadFromSerialData(serialData);
}

bool TPacketResponse::GetValid() const {
    return IsValidESP3() && GetOptionalDataLength() == 0 && GetPacketType() == TPacketTypeESP3::ptResponse &&
           GetDataLength() >= 1;
}

void TPacketResponse::Clear() {
    InitFrame(1, 0, TPacketTypeESP3::ptResponse);
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketResponse::CreateCopy() const {
    auto copy = std::make_unique<TPacketResponse>();
    copy->Assign(*this);
    return copy;
}

TResponseReturnCode TPacketResponse::GetReturnCode() const {
    const int offset = DataOffset(0);
    // Frame byte 6 is data index 0. rcRetError stands in when the frame has no data byte.
    return offset < 0 ? TResponseReturnCode::rcRetError : static_cast<TResponseReturnCode>(fBytes[6]);
}

namespace {
// Data layout of the version reply: app version 1–4, API version 5–8, chip ID 9–12 and description
// 17–32, for 33 bytes in all. Data byte 0 is the return code.
constexpr int kVerAppVersion = 1;
constexpr int kVerApiVersion = 5;
constexpr int kVerChipId = 9;
constexpr int kVerAppDescription = 17;
constexpr int kVerAppDescriptionSize = 16;
constexpr int kVerDataLength = 33;
} // namespace

TPacketReadVersionResponse::TPacketReadVersionResponse() : TPacketResponse(TDeferInit{}) {
    TPacketReadVersionResponse::Clear();
}

TPacketReadVersionResponse::TPacketReadVersionResponse(const TEnOceanSerialData& serialData)
    : TPacketResponse(TDeferInit{}) {
    TPacketReadVersionResponse::LoadFromSerialData(serialData);
}

bool TPacketReadVersionResponse::GetValid() const {
    return IsValidESP3() && GetOptionalDataLength() == 0 && GetDataLength() == kVerDataLength &&
           GetPacketType() == TPacketTypeESP3::ptResponse;
}

void TPacketReadVersionResponse::Clear() {
    InitFrame(kVerDataLength, 0, TPacketTypeESP3::ptResponse);
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketReadVersionResponse::CreateCopy() const {
    auto copy = std::make_unique<TPacketReadVersionResponse>();
    copy->Assign(*this);
    return copy;
}

std::string TPacketReadVersionResponse::GetAppVersion() const {
    // Checks the fourth version byte, so all four bytes exist before VersionText reads them.
    return DataOffset(kVerAppVersion + 3) < 0 ? std::string() : VersionText(fBytes, 6 + kVerAppVersion);
}

std::string TPacketReadVersionResponse::GetApiVersion() const {
    return DataOffset(kVerApiVersion + 3) < 0 ? std::string() : VersionText(fBytes, 6 + kVerApiVersion);
}

TEnOceanRadioId TPacketReadVersionResponse::GetChipId() const {
    if (DataOffset(kVerChipId + 3) < 0)
        return kNoRadioId;
    TEnOceanRadioId id;
    for (int i = 0; i < 4; ++i)
        id[static_cast<size_t>(3 - i)] = DataByte(kVerChipId + i);
    return id;
}

std::string TPacketReadVersionResponse::GetAppDescription() const {
    std::string text;
    // Reads up to 16 bytes and stops early if the frame ends.
    for (int i = 0; i < kVerAppDescriptionSize && DataOffset(kVerAppDescription + i) >= 0; ++i) {
        const uint8_t c = DataByte(kVerAppDescription + i);
        if (c == 0)
            continue;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            // Each byte is taken as one character code and written as UTF-8. Codes of 0x80 and
            // above become two bytes, e.g. 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const size_t first = text.find_first_not_of(' ');
    // An empty or all-space description answers an empty string.
    if (first == std::string::npos)
        return {};
    // Trims spaces at both ends; e.g. "  ABC " keeps "ABC".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---------------------------------------------------------------------------------------------------------------------
// Common commands

TPacketCommonCommand::TPacketCommonCommand() : TPacketESP3(TDeferInit{}) {
    TPacketESP3::Clear();
}

TPacketCommonCommand::TPacketCommonCommand(const TEnOceanSerialData& serialData) : TPacketESP3(TDeferInit{}) {
    TPacketESP3::LoadFromSerialData(serialData);
}

std::unique_ptr<TPacketESP3> TPacketCommonCommand::CreateCopy() const {
    auto copy = std::make_unique<TPacketCommonCommand>();
    copy->Assign(*this);
    return copy;
}

TCommonCommandCode TPacketCommonCommand::GetCommandCode() const {
    return static_cast<TCommonCommandCode>(DataByte(0));
}

void TPacketCommonCommand::SetCommandCode(TCommonCommandCode code) {
    if (DataOffset(0) < 0) {
        // A frame without a data byte (the bare cleared form) gets one, so the code is not written over a checksum.
        const TDynamicByteArray optional = GetOptionalData();
        // The packet type and any optional data survive when the frame is rebuilt with its new
        // data byte.
        const TPacketTypeESP3 type = GetPacketType();
        InitFrame(1, static_cast<int>(optional.size()), type);
        std::copy(optional.begin(), optional.end(), fBytes.begin() + kEsp3HeaderSize + 1);
    }
    // Both checksums are refreshed because the rebuild above may have changed the lengths in the
    // header.
    fBytes[kEsp3HeaderSize] = static_cast<uint8_t>(code);
    UpdateChecksums();
}

TPacketCommonCmdNoData::TPacketCommonCmdNoData() : TPacketCommonCommand(TDeferInit{}) {
    TPacketCommonCmdNoData::Clear();
}

// Delegating first builds the one-byte command frame, so SetCommandCode finds its data byte in
// place.
TPacketCommonCmdNoData::TPacketCommonCmdNoData(TCommonCommandCode code) : TPacketCommonCmdNoData() {
    SetCommandCode(code);
}

TPacketCommonCmdNoData::TPacketCommonCmdNoData(const TEnOceanSerialData& serialData)
    : TPacketCommonCommand(TDeferInit{}) {
    TPacketCommonCmdNoData::LoadFromSerialData(serialData);
}

bool TPacketCommonCmdNoData::GetValid() const {
    // The code must also be one of the codes that carry no further data.
    return IsValidESP3() && GetOptionalDataLength() == 0 && GetDataLength() == 1 &&
           GetPacketType() == TPacketTypeESP3::ptCommonCommand && IsNoDataCommonCommand(GetCommandCode());
}

void TPacketCommonCmdNoData::Clear() {
    InitFrame(1, 0, TPacketTypeESP3::ptCommonCommand);
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketCommonCmdNoData::CreateCopy() const {
    auto copy = std::make_unique<TPacketCommonCmdNoData>();
    copy->Assign(*this);
    return copy;
}

bool TPacketCommonCmdNoData::IsNoDataCommonCommand(TCommonCommandCode code) {
    // The common commands that are their code alone.
    static constexpr uint8_t kNoDataCodes[] = {2, 3, 4, 5, 6, 8, 13, 15, 21, 24, 35, 37, 38, 39, 41, 45, 49};
    return std::find(std::begin(kNoDataCodes), std::end(kNoDataCodes), static_cast<uint8_t>(code)) !=
           std::end(kNoDataCodes);
}

TPacketCommonCmdSetMode::TPacketCommonCmdSetMode() : TPacketCommonCommand(TDeferInit{}) {
    TPacketCommonCmdSetMode::Clear();
}

TPacketCommonCmdSetMode::TPacketCommonCmdSetMode(uint8_t mode) : TPacketCommonCmdSetMode() {
    SetMode(mode);
}

TPacketCommonCmdSetMode::TPacketCommonCmdSetMode(const TEnOceanSerialData& serialData)
    : TPacketCommonCommand(TDeferInit{}) {
    TPacketCommonCmdSetMode::LoadFromSerialData(serialData);
}

bool TPacketCommonCmdSetMode::GetValid() const {
    // Exactly two data bytes: the ccWrMode code and the mode.
    return IsValidESP3() && GetOptionalDataLength() == 0 && GetDataLength() == 2 &&
           GetPacketType() == TPacketTypeESP3::ptCommonCommand && GetCommandCode() == TCommonCommandCode::ccWrMode;
}

void TPacketCommonCmdSetMode::Clear() {
    InitFrame(2, 0, TPacketTypeESP3::ptCommonCommand);
    // The mode byte stays 0, which is one of the two values SetMode accepts.
    fBytes[kEsp3HeaderSize] = static_cast<uint8_t>(TCommonCommandCode::ccWrMode);
    UpdateChecksums();
}

std::unique_ptr<TPacketESP3> TPacketCommonCmdSetMode::CreateCopy() const {
    auto copy = std::make_unique<TPacketCommonCmdSetMode>();
    copy->Assign(*this);
    return copy;
}

uint8_t TPacketCommonCmdSetMode::GetMode() const {
    return DataByte(1);
}

void TPacketCommonCmdSetMode::SetMode(uint8_t mode) {
    // Only 0 and 1 are accepted; any other value raises before any write.
    if (mode > 1)
        throw EInvalidEnOceanData("Invalid tranceiver mode");
    const int offset = DataOffset(1);
    // A loaded frame without a second data byte is left unchanged.
    if (offset < 0)
        return;
    fBytes[static_cast<size_t>(offset)] = mode;
    UpdateDataChecksum();
}

} // namespace brevanti

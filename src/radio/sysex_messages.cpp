/*
 * Defines the remote-management message classes on top of TSysExMessage. Each Clear here resets
 * the base, then calls ClearAs with the class's function code and its fixed or starting payload
 * length. Each GetValid calls ValidAs with that code plus the checks the class needs, and each
 * CreateCopy allocates the same class and Assigns into it. Field accessors read and write payload
 * bytes through GetPayload and SetPayload, several through shared helpers for packed EEPs and
 * big-endian words, so they raise on indexes past the payload length. CreateSysExMessage maps a
 * function code to a new object of the matching class.
 */
#include "radio/sysex_messages.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {

using Code = TRemoteMgmtCommandCode;

// Assign overwrites telegrams, set flags, time stamp, destination and RSSI, so the copy carries
// the source's SEQ and state, not what the new object held after construction.
template <typename T> std::unique_ptr<TSysExMessage> CopyOf(const T& source) {
    auto copy = std::make_unique<T>();
    copy->Assign(source);
    return copy;
}

// Packed layout over three bytes: RORG; then the 6-bit FUNC with the top 2 bits of the 7-bit TYPE;
// then the low 5 TYPE bits and 3 spare bits. Example: FUNC 0x02 and TYPE 0x25 give 0x09 and 0x28.
void WritePackedEEP(TSysExMessage& message, int first, const TEnOceanEEP& eep, bool keepMaskBits) {
    message.SetPayload(first, eep.RORG);
    message.SetPayload(first + 1, static_cast<uint8_t>((eep.Func & 0x3F) << 2 | (eep.DevType >> 5 & 0x03)));
    // Spare bits are kept only when asked, which QueryId needs for its filter bits; otherwise they
    // are zeroed.
    const uint8_t mask = keepMaskBits ? message.GetPayload(first + 2) & 0x07 : 0;
    message.SetPayload(first + 2, static_cast<uint8_t>((eep.DevType & 0x1F) << 3 | mask));
}

// Big-endian: the byte at `first` is the high byte.
uint16_t ReadWord(const TSysExMessage& message, int first) {
    return static_cast<uint16_t>(message.GetPayload(first) << 8 | message.GetPayload(first + 1));
}

void WriteWord(TSysExMessage& message, int first, uint16_t value) {
    message.SetPayload(first, static_cast<uint8_t>(value >> 8));
    message.SetPayload(first + 1, static_cast<uint8_t>(value));
}

void CheckIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw EInvalidEnOceanData("Index out of range");
}

} // namespace

// Inverse of WritePackedEEP: 0x09 and 0x28 read back as FUNC 0x02 and TYPE 0x20 | 0x05 = 0x25.
// Spare bits are ignored.
TEnOceanEEP sysex_detail::ReadPackedEEP(const TSysExMessage& message, int first) {
    TEnOceanEEP eep;
    eep.RORG = message.GetPayload(first);
    eep.Func = message.GetPayload(first + 1) >> 2;
    eep.DevType =
        static_cast<uint8_t>((message.GetPayload(first + 1) & 0x03) << 5 | message.GetPayload(first + 2) >> 3);
    return eep;
}

using sysex_detail::ReadPackedEEP;

// ---- security code requests

TEnOceanRemanSecurityCode TSysExSecurityCodeMsg::GetSecurityCode() const {
    // Bytes are stored in reverse: code element 3 sits in payload byte 0, and reading reverses
    // them back.
    return {GetPayload(3), GetPayload(2), GetPayload(1), GetPayload(0)};
}

void TSysExSecurityCodeMsg::SetSecurityCode(const TEnOceanRemanSecurityCode& code) {
    for (int i = 0; i < 4; ++i)
        SetPayload(i, code[size_t(3 - i)]);
}

bool TSysEx_Unlock::GetValid() const {
    // Fixed 4-byte payload, with manufacturer 7FF required and the SEQ not compared.
    return ValidAs(Code::rmccUnlock, 4, true, false);
}
void TSysEx_Unlock::Clear() {
    TSysExMessage::Clear();
    // Flags are marked set, so a freshly cleared request already counts as complete for GetValid.
    ClearAs(Code::rmccUnlock, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_Unlock::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_Lock::GetValid() const {
    return ValidAs(Code::rmccLock, 4, true, false);
}
void TSysEx_Lock::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccLock, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_Lock::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_SetCode::GetValid() const {
    return ValidAs(Code::rmccSetCode, 4, true, false);
}
void TSysEx_SetCode::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccSetCode, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_SetCode::CreateCopy() const {
    return CopyOf(*this);
}

// ---- query ID and its answers

bool TSysEx_QueryId::GetValid() const {
    // Three bytes: the packed target EEP, with the filter bits in the low bits of byte 2.
    return ValidAs(Code::rmccQueryId, 3, true, false);
}
void TSysEx_QueryId::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryId, 3, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryId::CreateCopy() const {
    return CopyOf(*this);
}
bool TSysEx_QueryId::GetFilterByEEP() const {
    // Any of bits 0 to 2 counts as filtering; the setter clears all three and writes only bit 0.
    return (GetPayload(2) & 0x07) != 0;
}
void TSysEx_QueryId::SetFilterByEEP(bool value) {
    SetPayload(2, static_cast<uint8_t>((GetPayload(2) & 0xF8) | (value ? 0x01 : 0x00)));
}
TEnOceanEEP TSysEx_QueryId::GetTargetEEP() const {
    return ReadPackedEEP(*this, 0);
}
void TSysEx_QueryId::SetTargetEEP(const TEnOceanEEP& eep) {
    // Keeps the filter bits written by SetFilterByEEP.
    WritePackedEEP(*this, 0, eep, true);
}

bool TSysEx_QueryIdAnswer::GetValid() const {
    // Answers are not held to manufacturer 7FF.
    return ValidAs(Code::rmccQueryIdAnswer, 3, false, false);
}
void TSysEx_QueryIdAnswer::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryIdAnswer, 3, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryIdAnswer::CreateCopy() const {
    return CopyOf(*this);
}
TEnOceanEEP TSysEx_QueryIdAnswer::GetEEP() const {
    return ReadPackedEEP(*this, 0);
}
void TSysEx_QueryIdAnswer::SetEEP(const TEnOceanEEP& eep) {
    // Spare bits are zeroed here, unlike in the query.
    WritePackedEEP(*this, 0, eep, false);
}

bool TSysEx_QueryIdAnswerExt::GetValid() const {
    // Four bytes: the packed EEP, plus byte 3 carrying the lock flag.
    return ValidAs(Code::rmccQueryIdAnswerExt, 4, false, false);
}
void TSysEx_QueryIdAnswerExt::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryIdAnswerExt, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryIdAnswerExt::CreateCopy() const {
    return CopyOf(*this);
}
TEnOceanEEP TSysEx_QueryIdAnswerExt::GetEEP() const {
    return ReadPackedEEP(*this, 0);
}
void TSysEx_QueryIdAnswerExt::SetEEP(const TEnOceanEEP& eep) {
    WritePackedEEP(*this, 0, eep, false);
}
bool TSysEx_QueryIdAnswerExt::GetLockedByOtherManager() const {
    // Bit 7 of payload byte 3; the setter leaves bits 0 to 6 as they are.
    return (GetPayload(3) & 0x80) != 0;
}
void TSysEx_QueryIdAnswerExt::SetLockedByOtherManager(bool value) {
    SetPayload(3, static_cast<uint8_t>((GetPayload(3) & 0x7F) | (value ? 0x80 : 0x00)));
}

// ---- requests without payload

bool TSysEx_Action::GetValid() const {
    // Zero-length payload: TelegramCountFor(0) is 1, so only the prefix is expected.
    return ValidAs(Code::rmccAction, 0, true, false);
}
void TSysEx_Action::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccAction, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_Action::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_Ping::GetValid() const {
    return ValidAs(Code::rmccPing, 0, true, false);
}
void TSysEx_Ping::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccPing, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_Ping::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_QueryFunction::GetValid() const {
    return ValidAs(Code::rmccQueryFunction, 0, true, false);
}
void TSysEx_QueryFunction::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryFunction, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryFunction::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_QueryStatus::GetValid() const {
    return ValidAs(Code::rmccQueryStatus, 0, true, false);
}
void TSysEx_QueryStatus::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryStatus, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryStatus::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_GetLinkTableMetadataQuery::GetValid() const {
    return ValidAs(Code::rpcGetLinkTableMetadataQuery, 0, true, false);
}
void TSysEx_GetLinkTableMetadataQuery::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcGetLinkTableMetadataQuery, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_GetLinkTableMetadataQuery::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_GetProductIdQuery::GetValid() const {
    // Unlike the other empty requests, this checks the SEQ and not the manufacturer.
    return ValidAs(Code::rpcGetProductIdQuery, 0, false, true);
}
void TSysEx_GetProductIdQuery::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcGetProductIdQuery, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_GetProductIdQuery::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_RemoteCommissioningAck::GetValid() const {
    return ValidAs(Code::rmccRemoteCommissioningAck, 0, true, false);
}
void TSysEx_RemoteCommissioningAck::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccRemoteCommissioningAck, 0, true);
}
std::unique_ptr<TSysExMessage> TSysEx_RemoteCommissioningAck::CreateCopy() const {
    return CopyOf(*this);
}

// ---- ping answer

bool TSysEx_PingAnswer::GetValid() const {
    // Four bytes: the packed EEP, then the reported RSSI.
    return ValidAs(Code::rmccPingAnswer, 4, false, false);
}
void TSysEx_PingAnswer::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccPingAnswer, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_PingAnswer::CreateCopy() const {
    return CopyOf(*this);
}
TEnOceanEEP TSysEx_PingAnswer::GetTargetEEP() const {
    return ReadPackedEEP(*this, 0);
}
void TSysEx_PingAnswer::SetTargetEEP(const TEnOceanEEP& eep) {
    WritePackedEEP(*this, 0, eep, false);
}
uint8_t TSysEx_PingAnswer::ReadReceivedRSSI() const {
    // The RSSI the answering device reports in payload byte 3. This differs from GetRSSI, which
    // comes from the packet that carried this message.
    return GetPayload(3);
}
void TSysEx_PingAnswer::SetReceivedRSSI(uint8_t value) {
    SetPayload(3, value);
}

// ---- query function answer

bool TSysEx_QueryFunctionAnswer::GetValid() const {
    // Variable length in 4-byte entries, with one SEQ across the chain; 12 bytes pass, 10 do not.
    return GetPayloadLength() % 4 == 0 && ValidAs(Code::rmccQueryFunctionAnswer, false, true);
}
void TSysEx_QueryFunctionAnswer::Clear() {
    TSysExMessage::Clear();
    // Starts empty with flags unset, so the answer is not valid until its telegrams are marked set
    // after entries are added.
    ClearAs(Code::rmccQueryFunctionAnswer, 0, false);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryFunctionAnswer::CreateCopy() const {
    return CopyOf(*this);
}

TRemoteMgmtCommandCode TSysEx_QueryFunctionAnswer::GetRPC(int index) const {
    CheckIndex(index, GetFunctionCount());
    // Entry i spans payload bytes 4i to 4i+3. The function code sits in the low nibble of the
    // first byte and all of the second; the manufacturer sits in the low 3 bits of the third and
    // all of the fourth.
    return static_cast<TRemoteMgmtCommandCode>((GetPayload(4 * index) & 0x0F) << 8 | GetPayload(4 * index + 1));
}

int TSysEx_QueryFunctionAnswer::GetRPCManufacturer(int index) const {
    CheckIndex(index, GetFunctionCount());
    return (GetPayload(4 * index + 2) & 0x07) << 8 | GetPayload(4 * index + 3);
}

void TSysEx_QueryFunctionAnswer::AddRPC(TRemoteMgmtCommandCode function, int manufacturer) {
    // Checked before the chain grows, so a refused ID leaves the message unchanged.
    if (manufacturer < 0 || manufacturer > 2047)
        throw EInvalidEnOceanData("Invalid Manufacturer ID");
    const int first = GetFunctionCount() * 4;
    SetPayloadLength(first + 4);
    // Masked to 12 bits, so the top nibble of the first byte is zero. Example: code 0x220 with
    // manufacturer 0x7FF gives 02 20 07 FF.
    const int code = static_cast<int>(function) & 0xFFF;
    SetPayload(first, static_cast<uint8_t>(code >> 8));
    SetPayload(first + 1, static_cast<uint8_t>(code));
    SetPayload(first + 2, static_cast<uint8_t>(manufacturer >> 8));
    SetPayload(first + 3, static_cast<uint8_t>(manufacturer));
}

// ---- query status answer

bool TSysEx_QueryStatusAnswer::GetValid() const {
    // Four bytes: status flags and last SEQ in byte 0, return code in byte 3.
    return ValidAs(Code::rmccQueryStatusAnswer, 4, false, false);
}
void TSysEx_QueryStatusAnswer::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rmccQueryStatusAnswer, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_QueryStatusAnswer::CreateCopy() const {
    return CopyOf(*this);
}
bool TSysEx_QueryStatusAnswer::GetCodeSet() const {
    // Bit 7 of payload byte 0; the setter keeps bits 0 to 6.
    return (GetPayload(0) & 0x80) != 0;
}
void TSysEx_QueryStatusAnswer::SetCodeSet(bool value) {
    SetPayload(0, static_cast<uint8_t>((GetPayload(0) & 0x7F) | (value ? 0x80 : 0x00)));
}
int TSysEx_QueryStatusAnswer::GetLastSequence() const {
    // Bits 0 and 1 of byte 0, hence values 0 to 3 only.
    return GetPayload(0) & 0x03;
}
void TSysEx_QueryStatusAnswer::SetLastSequence(int value) {
    if (value < 0 || value > 3)
        throw EInvalidEnOceanData("Invalid sequence number");
    SetPayload(0, static_cast<uint8_t>((GetPayload(0) & 0xFC) | value));
}
TRemoteMgmtFunctionReturnCode TSysEx_QueryStatusAnswer::GetLastFunctionReturnCode() const {
    // Payload byte 3 as it is; these accessors leave bytes 1 and 2 untouched.
    return static_cast<TRemoteMgmtFunctionReturnCode>(GetPayload(3));
}
void TSysEx_QueryStatusAnswer::SetLastFunctionReturnCode(TRemoteMgmtFunctionReturnCode value) {
    SetPayload(3, static_cast<uint8_t>(value));
}

// ---- remote learn

bool TSysEx_RemoteLearn::GetValid() const {
    // Four bytes: the EEP in bytes 0 to 2 and the learn behaviour in byte 3.
    return ValidAs(Code::rpcRemoteLearn, 4, false, false);
}
void TSysEx_RemoteLearn::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcRemoteLearn, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_RemoteLearn::CreateCopy() const {
    return CopyOf(*this);
}
TEnOceanEEP TSysEx_RemoteLearn::GetLearnInEEP() const {
    TEnOceanEEP eep;
    // One byte each for RORG, FUNC and TYPE, unlike the packed layout of the query ID and ping
    // messages.
    eep.SetEEP(GetPayload(0), GetPayload(1), GetPayload(2));
    return eep;
}
void TSysEx_RemoteLearn::SetLearnInEEP(const TEnOceanEEP& eep) {
    SetPayload(0, eep.RORG);
    SetPayload(1, eep.Func);
    SetPayload(2, eep.DevType);
}
TRemoteLearnBehavior TSysEx_RemoteLearn::GetRemoteLearnBehavior() const {
    return static_cast<TRemoteLearnBehavior>(GetPayload(3));
}
void TSysEx_RemoteLearn::SetRemoteLearnBehavior(TRemoteLearnBehavior value) {
    SetPayload(3, static_cast<uint8_t>(value));
}

// ---- remote flash write

TSysEx_RemoteFlashWrite::TSysEx_RemoteFlashWrite(uint16_t startAddr, const TDynamicByteArray& dataBytes) {
    // Checked before Clear, so an oversized array throws before the message changes.
    if (dataBytes.size() > size_t(kMaxDataBytes))
        throw EInvalidEnOceanData("Number of bytes to write to flash data exceeds maximum.");
    // Qualified, so this class's Clear runs; it leaves the flags unset.
    TSysEx_RemoteFlashWrite::Clear();
    const int count = static_cast<int>(dataBytes.size());
    // Four header bytes, then the data: 10 data bytes give length 14 and 1 + (10+7)/8 = 3
    // telegrams.
    SetPayloadLength(count + 4);
    WriteWord(*this, 0, startAddr);
    WriteWord(*this, 2, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i)
        SetPayload(4 + i, dataBytes[size_t(i)]);
    // Set last, once every added telegram has its bytes.
    MarkAllTelegramsSet();
}

bool TSysEx_RemoteFlashWrite::GetValid() const {
    // The byte count word must equal the data after the 4-byte header: a 14-byte payload needs
    // count 10.
    return GetPayloadLength() >= 4 && ValidAs(Code::rpcRemoteFlashWrite, false, true) &&
           GetByteCount() == GetPayloadLength() - 4;
}
void TSysEx_RemoteFlashWrite::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcRemoteFlashWrite, 0, false);
}
std::unique_ptr<TSysExMessage> TSysEx_RemoteFlashWrite::CreateCopy() const {
    return CopyOf(*this);
}
uint16_t TSysEx_RemoteFlashWrite::GetStartAddr() const {
    return ReadWord(*this, 0);
}
uint16_t TSysEx_RemoteFlashWrite::GetByteCount() const {
    return ReadWord(*this, 2);
}
TDynamicByteArray TSysEx_RemoteFlashWrite::GetDataBytes() const {
    TDynamicByteArray payload = GetPayloadBytes();
    // Built from GetPayloadBytes, so an incomplete message yields fewer data bytes instead of
    // raising.
    return payload.size() > 4 ? TDynamicByteArray(payload.begin() + 4, payload.end()) : TDynamicByteArray{};
}

// ---- remote flash read

TSysEx_RemoteFlashRead::TSysEx_RemoteFlashRead(uint16_t startAddr, uint16_t count) {
    // Payload bytes 0 to 1 hold the start address and bytes 2 to 3 the count, both big-endian.
    TSysEx_RemoteFlashRead::Clear();
    SetStartAddr(startAddr);
    SetCount(count);
}
bool TSysEx_RemoteFlashRead::GetValid() const {
    // Fixed 4 bytes in the prefix alone, with manufacturer 7FF required.
    return ValidAs(Code::rpcRemoteFlashRead, 4, true, false);
}
void TSysEx_RemoteFlashRead::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcRemoteFlashRead, 4, true);
}
std::unique_ptr<TSysExMessage> TSysEx_RemoteFlashRead::CreateCopy() const {
    return CopyOf(*this);
}
uint16_t TSysEx_RemoteFlashRead::GetStartAddr() const {
    return ReadWord(*this, 0);
}
void TSysEx_RemoteFlashRead::SetStartAddr(uint16_t value) {
    WriteWord(*this, 0, value);
}
uint16_t TSysEx_RemoteFlashRead::GetCount() const {
    return ReadWord(*this, 2);
}
void TSysEx_RemoteFlashRead::SetCount(uint16_t value) {
    WriteWord(*this, 2, value);
}

bool TSysEx_RemoteFlashReadAnswer::GetValid() const {
    // Any payload length, with the SEQ compared across the chain.
    return ValidAs(Code::rpcRemoteFlashReadAnswer, false, true);
}
void TSysEx_RemoteFlashReadAnswer::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcRemoteFlashReadAnswer, 0, false);
}
std::unique_ptr<TSysExMessage> TSysEx_RemoteFlashReadAnswer::CreateCopy() const {
    return CopyOf(*this);
}

// ---- link tables

bool TSysEx_GetLinkTableMetadataResponse::GetValid() const {
    // Fixed 5 bytes spanning two telegrams, so the SEQ is compared.
    return ValidAs(Code::rpcGetLinkTableMetadataResponse, 5, false, true);
}
void TSysEx_GetLinkTableMetadataResponse::Clear() {
    TSysExMessage::Clear();
    // Flags are left unset, so a cleared response is not valid until its telegrams are marked set
    // or received.
    ClearAs(Code::rpcGetLinkTableMetadataResponse, 5, false);
}
std::unique_ptr<TSysExMessage> TSysEx_GetLinkTableMetadataResponse::CreateCopy() const {
    return CopyOf(*this);
}
void TSysEx_GetLinkTableMetadataResponse::SetFlag(int bit, bool value) {
    const auto mask = static_cast<uint8_t>(1 << bit);
    // Changes only the chosen bit of payload byte 0.
    SetPayload(0, static_cast<uint8_t>(value ? GetPayload(0) | mask : GetPayload(0) & ~mask));
}

TSysEx_GetLinkTableQuery::TSysEx_GetLinkTableQuery(bool inboundTable, uint8_t startIdx, uint8_t endIdx) {
    // Throws before any field is written.
    if (endIdx < startIdx)
        throw EInvalidEnOceanData("End index preceeds start index");
    TSysEx_GetLinkTableQuery::Clear();
    // These setters write payload fields, so they must follow Clear, which sets the 3-byte length.
    SetInboundTable(inboundTable);
    SetStartIdx(startIdx);
    SetEndIdx(endIdx);
}
bool TSysEx_GetLinkTableQuery::GetValid() const {
    return ValidAs(Code::rpcGetLinkTableQuery, 3, true, false);
}
void TSysEx_GetLinkTableQuery::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcGetLinkTableQuery, 3, true);
}
std::unique_ptr<TSysExMessage> TSysEx_GetLinkTableQuery::CreateCopy() const {
    return CopyOf(*this);
}

bool TSysEx_GetLinkTableResponse::GetValid() const {
    // One header byte plus 9 bytes per entry: lengths 1, 10 and 19 pass, 11 fails.
    return GetPayloadLength() >= 1 && (GetPayloadLength() - 1) % 9 == 0 &&
           ValidAs(Code::rpcGetLinkTableResponse, false, true);
}
void TSysEx_GetLinkTableResponse::Clear() {
    TSysExMessage::Clear();
    // Starts at length 1, the header byte alone.
    ClearAs(Code::rpcGetLinkTableResponse, 1, false);
}
std::unique_ptr<TSysExMessage> TSysEx_GetLinkTableResponse::CreateCopy() const {
    return CopyOf(*this);
}
bool TSysEx_GetLinkTableResponse::GetInboundTable() const {
    // Inverted: bit 7 clear means the inbound table.
    return (GetPayload(0) & 0x80) == 0;
}
void TSysEx_GetLinkTableResponse::SetInboundTable(bool value) {
    SetPayload(0, static_cast<uint8_t>((GetPayload(0) & 0x7F) | (value ? 0x00 : 0x80)));
}
int TSysEx_GetLinkTableResponse::GetLinkCount() const {
    const int length = GetPayloadLength();
    // Fewer than 10 bytes, or a length off the 1 + 9n pattern, gives no entries; 19 gives 2.
    return length >= 10 && (length - 1) % 9 == 0 ? (length - 1) / 9 : 0;
}
int TSysEx_GetLinkTableResponse::EntryStart(int index) const {
    CheckIndex(index, GetLinkCount());
    // Entry layout from its start: table index, 4 ID bytes in reverse, then RORG, FUNC and TYPE
    // one byte each, then the channel.
    return 1 + 9 * index;
}
uint8_t TSysEx_GetLinkTableResponse::GetLinkTableIdx(int index) const {
    return GetPayload(EntryStart(index));
}
TEnOceanRadioId TSysEx_GetLinkTableResponse::GetDeviceId(int index) const {
    const int start = EntryStart(index) + 1;
    // Reads the ID back in reverse, so element 0 comes from the last of the four bytes.
    return {GetPayload(start + 3), GetPayload(start + 2), GetPayload(start + 1), GetPayload(start)};
}
TEnOceanEEP TSysEx_GetLinkTableResponse::GetEEP(int index) const {
    const int start = EntryStart(index) + 5;
    TEnOceanEEP eep;
    // The EEP bytes start 5 bytes into the entry, after the index and the ID.
    eep.SetEEP(GetPayload(start), GetPayload(start + 1), GetPayload(start + 2));
    return eep;
}
uint8_t TSysEx_GetLinkTableResponse::GetChannel(int index) const {
    return GetPayload(EntryStart(index) + 8);
}
void TSysEx_GetLinkTableResponse::AddLink(uint8_t linkTableIdx, const TEnOceanRadioId& deviceId, const TEnOceanEEP& eep,
                                          uint8_t channel) {
    // Appends after the last whole entry. When GetLinkCount is 0, as for length 1, the entry
    // starts at byte 1 and the length becomes 10.
    const int start = 1 + 9 * GetLinkCount();
    SetPayloadLength(start + 9);
    SetPayload(start, linkTableIdx);
    for (int i = 0; i < 4; ++i)
        SetPayload(start + 1 + i, deviceId[size_t(3 - i)]);
    SetPayload(start + 5, eep.RORG);
    SetPayload(start + 6, eep.Func);
    SetPayload(start + 7, eep.DevType);
    SetPayload(start + 8, channel);
}

TSysEx_GetLinkTableGpEntryQuery::TSysEx_GetLinkTableGpEntryQuery(bool inboundTable, uint8_t linkTableIdx) {
    TSysEx_GetLinkTableGpEntryQuery::Clear();
    SetInboundTable(inboundTable);
    SetLinkTableIdx(linkTableIdx);
}
bool TSysEx_GetLinkTableGpEntryQuery::GetValid() const {
    // Fixed 2 bytes, with the SEQ compared.
    return ValidAs(Code::rpcGetLinkTableGpEntryQuery, 2, false, true);
}
void TSysEx_GetLinkTableGpEntryQuery::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcGetLinkTableGpEntryQuery, 2, true);
}
std::unique_ptr<TSysExMessage> TSysEx_GetLinkTableGpEntryQuery::CreateCopy() const {
    return CopyOf(*this);
}

// ---- product ID

bool TSysEx_GetProductIdResponse::GetValid() const {
    // Fixed 6 bytes over two telegrams, with the SEQ compared.
    return ValidAs(Code::rpcGetProductIdResponse, 6, false, true);
}
void TSysEx_GetProductIdResponse::Clear() {
    TSysExMessage::Clear();
    ClearAs(Code::rpcGetProductIdResponse, 6, false);
}
std::unique_ptr<TSysExMessage> TSysEx_GetProductIdResponse::CreateCopy() const {
    return CopyOf(*this);
}
uint16_t TSysEx_GetProductIdResponse::GetDevMfgId() const {
    return ReadWord(*this, 0);
}
void TSysEx_GetProductIdResponse::SetDevMfgId(uint16_t value) {
    WriteWord(*this, 0, value);
}
uint8_t TSysEx_GetProductIdResponse::GetDevProductRef(int index) const {
    CheckIndex(index, 4);
    // Reversed: index 0 is payload byte 5 and index 3 is byte 2.
    return GetPayload(5 - index);
}
void TSysEx_GetProductIdResponse::SetDevProductRef(int index, uint8_t value) {
    CheckIndex(index, 4);
    SetPayload(5 - index, value);
}

// ---- factory

std::unique_ptr<TSysExMessage> CreateSysExMessage(TRemoteMgmtCommandCode functionCode) {
    // Each case yields a new object of the class whose GetValid checks that code.
    switch (functionCode) {
    case Code::rmccUnlock:
        return std::make_unique<TSysEx_Unlock>();
    case Code::rmccLock:
        return std::make_unique<TSysEx_Lock>();
    case Code::rmccSetCode:
        return std::make_unique<TSysEx_SetCode>();
    case Code::rmccQueryId:
        return std::make_unique<TSysEx_QueryId>();
    case Code::rmccAction:
        return std::make_unique<TSysEx_Action>();
    case Code::rmccPing:
        return std::make_unique<TSysEx_Ping>();
    case Code::rmccQueryFunction:
        return std::make_unique<TSysEx_QueryFunction>();
    case Code::rmccQueryStatus:
        return std::make_unique<TSysEx_QueryStatus>();
    case Code::rpcRemoteLearn:
        return std::make_unique<TSysEx_RemoteLearn>();
    case Code::rpcRemoteFlashWrite:
        return std::make_unique<TSysEx_RemoteFlashWrite>();
    case Code::rpcRemoteFlashRead:
        return std::make_unique<TSysEx_RemoteFlashRead>();
    case Code::rpcGetLinkTableMetadataQuery:
        return std::make_unique<TSysEx_GetLinkTableMetadataQuery>();
    case Code::rpcGetLinkTableQuery:
        return std::make_unique<TSysEx_GetLinkTableQuery>();
    case Code::rpcGetLinkTableGpEntryQuery:
        return std::make_unique<TSysEx_GetLinkTableGpEntryQuery>();
    case Code::rpcGetProductIdQuery:
        return std::make_unique<TSysEx_GetProductIdQuery>();
    case Code::rmccRemoteCommissioningAck:
        return std::make_unique<TSysEx_RemoteCommissioningAck>();
    case Code::rmccQueryIdAnswer:
        return std::make_unique<TSysEx_QueryIdAnswer>();
    case Code::rmccPingAnswer:
        return std::make_unique<TSysEx_PingAnswer>();
    case Code::rmccQueryFunctionAnswer:
        return std::make_unique<TSysEx_QueryFunctionAnswer>();
    case Code::rmccQueryStatusAnswer:
        return std::make_unique<TSysEx_QueryStatusAnswer>();
    case Code::rmccQueryIdAnswerExt:
        return std::make_unique<TSysEx_QueryIdAnswerExt>();
    case Code::rpcRemoteFlashReadAnswer:
        return std::make_unique<TSysEx_RemoteFlashReadAnswer>();
    case Code::rpcGetLinkTableMetadataResponse:
        return std::make_unique<TSysEx_GetLinkTableMetadataResponse>();
    case Code::rpcGetLinkTableResponse:
        return std::make_unique<TSysEx_GetLinkTableResponse>();
    case Code::rpcGetProductIdResponse:
        return std::make_unique<TSysEx_GetProductIdResponse>();
    default:
        // Codes without a class give null, which the caller has to check before use.
        return nullptr;
    }
}

} // namespace brevanti

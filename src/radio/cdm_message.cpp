/*
 * Assembles and builds chained-data messages. TCdmMessage owns one telegram per IDX place, with
 * the prefix always at place 0, and keeps a parallel flag per place that says whether real data
 * has arrived there. Received telegrams enter through AddTelegram, which checks SEQ, IDX and
 * duplicates, stores each one with TakeTelegram, and then lets Normalize trim or extend the places
 * to what the announced length needs. Payload bytes are addressed across the chain by Locate,
 * which sums each telegram's own capacity. TCdm_GpTeachInRequest puts a bit-packed header and two
 * channel lists on that payload; it decodes them after every accepted telegram and re-encodes the
 * whole payload whenever a channel is added.
 */
#include "radio/cdm_message.h"

#include "radio/enocean_errors.h"
#include "radio/sequence_number.h"

#include <algorithm>

namespace brevanti {

namespace {

// These shares are used only to count the telegrams needed for a length; Locate and the payload
// accessors use each telegram's own capacity instead.
constexpr int kPrefixShare = 10;
constexpr int kPayloadShare = TTelegramChainedDataMessage::kDataCount;

// Ceiling division past the prefix share: lengths 0 to 10 need 1 telegram, length 11 needs 2, 10 +
// kPayloadShare still needs 2, and one byte more needs 3.
int TelegramCountFor(int payloadLength) {
    return payloadLength <= kPrefixShare ? 1 : 1 + (payloadLength - kPrefixShare + kPayloadShare - 1) / kPayloadShare;
}

} // namespace

// ---- TCdmMessage

TCdmMessage::TCdmMessage() : fTimeStamp(TPacketClock::now()) {
    // The prefix exists from construction on, so Prefix() and every getter that reads through it
    // can dereference front() without a check.
    fTelegrams.push_back(std::make_unique<TTelegramCdmPrefix>());
    fTelegramSet.push_back(false);
}

void TCdmMessage::Clear() {
    // Every payload telegram is dropped but the prefix object is kept, so a reused message starts
    // again with one empty, unset place.
    fTelegrams.resize(1);
    fTelegramSet.assign(1, false);
    Prefix().Clear();
    Prefix().SetSeq(NextMessageSequenceNumber());
    Prefix().SetIdx(0);
    Prefix().SetStatus(TTelegramChainedDataMessage::kStatus);
    fTimeStamp = TPacketClock::now();
    fReceived = false;
    fDestinationId = kNoRadioId;
    fRSSI = 255;
}

void TCdmMessage::Assign(const TCdmMessage& source) {
    if (this == &source)
        return;
    // The copy is built in a local vector and moved in last, so each place keeps its concrete
    // class: place 0 is always copied as a prefix and later places as payload telegrams.
    std::vector<std::unique_ptr<TTelegramChainedDataMessage>> telegrams;
    telegrams.reserve(source.fTelegrams.size());
    for (size_t i = 0; i < source.fTelegrams.size(); ++i) {
        if (i == 0)
            telegrams.push_back(std::make_unique<TTelegramCdmPrefix>(*source.fTelegrams[i]));
        else
            telegrams.push_back(std::make_unique<TTelegramCdmPayload>(*source.fTelegrams[i]));
    }
    fTelegrams = std::move(telegrams);
    fTelegramSet = source.fTelegramSet;
    fTimeStamp = source.fTimeStamp;
    fReceived = source.fReceived;
    fDestinationId = source.fDestinationId;
    fRSSI = source.fRSSI;
}

void TCdmMessage::AppendPlaceholder() {
    auto telegram = std::make_unique<TTelegramCdmPayload>();
    // A placeholder takes the next IDX and the prefix's sender ID. The prefix's SEQ is copied only
    // when it lies in 1..3; otherwise the placeholder keeps its default. Its flag stays false
    // until a real telegram replaces it.
    telegram->SetIdx(Count());
    const int seq = GetSeq();
    if (seq >= 1 && seq <= 3)
        telegram->SetSeq(seq);
    telegram->SetStatus(TTelegramChainedDataMessage::kStatus);
    telegram->SetSenderId(GetSenderId());
    fTelegrams.push_back(std::move(telegram));
    fTelegramSet.push_back(false);
}

void TCdmMessage::SetPayloadLength(int length) {
    if (length < 0 || length > 0xFFFF)
        throw EInvalidEnOceanData("CDM data index out of bounds");
    // Both checks run before anything changes, so a failing call leaves the chain as it was. The
    // chain then grows with placeholders or drops trailing telegrams, so shrinking discards data
    // beyond the new count.
    const int count = TelegramCountFor(length);
    if (count > kMaxTelegrams)
        throw EInvalidEnOceanData("Invalid CDM Telegram Idx");
    while (Count() < count)
        AppendPlaceholder();
    fTelegrams.resize(size_t(count));
    fTelegramSet.resize(size_t(count));
    Prefix().SetPayloadLength(length);
}

void TCdmMessage::SetSeq(int seq) {
    for (auto& telegram : fTelegrams)
        telegram->SetSeq(seq);
}

void TCdmMessage::SetSenderId(const TEnOceanRadioId& radioId) {
    for (auto& telegram : fTelegrams)
        telegram->SetSenderId(radioId);
}

std::pair<int, int> TCdmMessage::Locate(int index) const {
    int start = 0;
    // Example: with capacities 10 and 13, index 12 falls past the first 10 bytes and maps to
    // telegram 1, byte 2. Short received telegrams shift every later byte.
    for (int t = 0; t < Count(); ++t) {
        const int share = fTelegrams[size_t(t)]->PayloadCapacity();
        if (index < start + share)
            return {t, index - start};
        start += share;
    }
    return {-1, -1};
}

uint8_t TCdmMessage::GetPayload(int index) const {
    if (index < 0 || index >= GetPayloadLength())
        throw EInvalidEnOceanData("CDM data index out of bounds");
    // The announced length can exceed what the present telegrams carry, so Locate can still fail
    // inside the bounds checked above.
    const auto [telegram, byte] = Locate(index);
    if (telegram < 0)
        throw EInvalidEnOceanData("CDM data index out of bounds");
    return fTelegrams[size_t(telegram)]->GetPayloadByte(byte);
}

void TCdmMessage::SetPayload(int index, uint8_t value) {
    if (index < 0 || index >= GetPayloadLength())
        throw EInvalidEnOceanData("CDM data index out of bounds");
    const auto [telegram, byte] = Locate(index);
    if (telegram < 0)
        throw EInvalidEnOceanData("CDM data index out of bounds");
    fTelegrams[size_t(telegram)]->SetPayloadByte(byte, value);
}

TDynamicByteArray TCdmMessage::GetPayloadBytes() const {
    TDynamicByteArray bytes;
    // The result is clamped to the chain maximum and stops early when the present telegrams run
    // out, so an incomplete message yields fewer bytes than announced.
    const int length = std::min(GetPayloadLength(), kMaxPayloadLength);
    for (int t = 0; t < Count() && int(bytes.size()) < length; ++t) {
        const auto& telegram = *fTelegrams[size_t(t)];
        for (int i = 0; i < telegram.PayloadCapacity() && int(bytes.size()) < length; ++i)
            bytes.push_back(telegram.GetPayloadByte(i));
    }
    return bytes;
}

void TCdmMessage::PayloadToCdmBitArray(TGenericProfileDataBitArray& aBitArray) const {
    aBitArray.Clear();
    aBitArray.Add(GetPayloadBytes());
}

void TCdmMessage::MarkAllTelegramsSet() {
    fTelegramSet.assign(fTelegrams.size(), true);
}

bool TCdmMessage::SeqNumbersMatch() const {
    return std::all_of(fTelegrams.begin(), fTelegrams.end(),
                       [&](const auto& telegram) { return telegram->GetSeq() == fTelegrams.front()->GetSeq(); });
}

bool TCdmMessage::TelegramsSet() const {
    return std::all_of(fTelegramSet.begin(), fTelegramSet.end(), [](bool set) { return set; });
}

void TCdmMessage::ClearTelegramSetFlags() {
    fTelegramSet.assign(fTelegrams.size(), false);
}

bool TCdmMessage::TelegramsValid() const {
    return std::all_of(fTelegrams.begin(), fTelegrams.end(), [](const auto& telegram) { return telegram->GetValid(); });
}

bool TCdmMessage::ValidChain() const {
    if (GetPayloadLength() > kMaxPayloadLength || !TelegramsValid() || !TelegramsSet() || !SeqNumbersMatch())
        return false;
    // Even when every flag is set, short telegrams can leave the chain below the announced length,
    // so the summed capacities must reach it.
    int carried = 0;
    for (const auto& telegram : fTelegrams)
        carried += telegram->PayloadCapacity();
    return carried >= GetPayloadLength();
}

void TCdmMessage::TakeTelegram(int index, const TTelegramChainedDataMessage& telegram, const TPacketESP3& packet) {
    fTelegrams[size_t(index)]->Assign(telegram);
    fTelegramSet[size_t(index)] = true;
    // The time stamp becomes the newest among the received telegrams. The first one received
    // replaces the time of construction or Clear, whatever its value.
    if (!fReceived || packet.GetTimeStamp() > fTimeStamp)
        fTimeStamp = packet.GetTimeStamp();
    fReceived = true;
    // Destination and RSSI come from the latest accepted packet; packets lacking these interfaces
    // reset them to kNoRadioId and 255.
    const auto* destination = dynamic_cast<const IEnOceanDestinationIdentified*>(&packet);
    fDestinationId = destination ? destination->GetDestinationId() : kNoRadioId;
    const auto* signal = dynamic_cast<const IEnOceanSignalStrength*>(&packet);
    fRSSI = signal ? signal->GetRSSI() : 255;
}

bool TCdmMessage::AddTelegram(const TPacketESP3& packet) {
    const TTelegramChainedDataMessage telegram(packet);
    if (!telegram.GetValid())
        return false;
    const int idx = telegram.GetIdx();
    // Payload telegrams that arrive before their prefix are refused and not kept anywhere.
    if (idx != 0) {
        // Without the prefix neither the SEQ nor the length is known.
        if (!fTelegramSet[0] || telegram.GetSeq() != GetSeq() || GetPayloadLength() > kMaxPayloadLength)
            return false;
        // Short telegrams need more places than the 20-byte count announced; IDX still bounds them. A complete
        // chain takes no more.
        if (idx >= Count() && TelegramsSet())
            return false;
        // Places up to IDX are opened with placeholders so the telegram lands at its own place,
        // leaving unset gaps for any skipped IDX.
        while (Count() <= idx)
            AppendPlaceholder();
        // A second telegram for a filled place counts as a duplicate and is refused without
        // overwriting.
        if (fTelegramSet[size_t(idx)])
            return false;
        TakeTelegram(idx, telegram, packet);
        Normalize();
        return true;
    }
    const TTelegramCdmPrefix prefix(telegram);
    // A second prefix is refused until Clear or ClearTelegramSetFlags resets the flags.
    if (fTelegramSet[0] || !prefix.GetValid())
        return false;
    const int length = prefix.GetPayloadLength();
    // A length past what 64 telegrams carry cannot complete: nothing is allocated for it.
    SetPayloadLength(length <= kMaxPayloadLength ? length : 0);
    // Taking the prefix after sizing puts the received length back into the prefix even when 0 was
    // allocated. An oversized length therefore stays visible, makes ValidChain fail and makes
    // every later payload telegram be refused.
    TakeTelegram(0, prefix, packet);
    Normalize();
    return true;
}

void TCdmMessage::Normalize() {
    const int length = GetPayloadLength();
    if (!fTelegramSet[0] || length > kMaxPayloadLength)
        return;
    // The scan runs from IDX 0 and gives up at the first unset place, so nothing is trimmed or
    // added while a gap remains.
    int carried = 0;
    for (int t = 0; t < Count(); ++t) {
        if (!fTelegramSet[size_t(t)])
            return;
        carried += fTelegrams[size_t(t)]->PayloadCapacity();
        // The first run of present telegrams that covers the length is the whole message, and any
        // later places are dropped.
        if (carried >= length) {
            fTelegrams.resize(size_t(t + 1));
            fTelegramSet.resize(size_t(t + 1));
            return;
        }
    }
    // All places are present yet still short. Example: length 30 over received shares of 10, 6 and
    // 6 carries only 22, so one more place opens for IDX 3, up to the 64 that IDX allows.
    if (Count() < kMaxTelegrams)
        AppendPlaceholder();
}

// ---- TCdm_GpTeachInRequest

bool TCdm_GpTeachInRequest::GetValid() const {
    // SuppliedChannelCount reads the stored list and does not decode the payload again.
    return ValidChain() && GetCdmMessageType() == TCdmMessageType::cdmtGpTeachInRequest && SuppliedChannelCount() > 0;
}

void TCdm_GpTeachInRequest::Clear() {
    TCdmMessage::Clear();
    SetCdmMessageType(TCdmMessageType::cdmtGpTeachInRequest);
    // Length 2 gives both header bytes a place, so the header setters can write without going out
    // of bounds.
    SetPayloadLength(2);
    fSuppliedChannels.Clear();
    fRequestedChannels.Clear();
}

bool TCdm_GpTeachInRequest::AddTelegram(const TPacketESP3& packet) {
    const bool taken = TCdmMessage::AddTelegram(packet);
    if (taken)
        ParseMessageForChannels();
    return taken;
}

void TCdm_GpTeachInRequest::Assign(const TCdmMessage& source) {
    TCdmMessage::Assign(source);
    // A teach-in source hands over its lists directly. Any other CDM carries only bytes, so the
    // lists are decoded from the copied payload.
    if (const auto* request = dynamic_cast<const TCdm_GpTeachInRequest*>(&source)) {
        fSuppliedChannels.Assign(request->fSuppliedChannels);
        fRequestedChannels.Assign(request->fRequestedChannels);
    } else {
        ParseMessageForChannels();
    }
}

std::unique_ptr<TCdmMessage> TCdm_GpTeachInRequest::CreateCopy() const {
    auto copy = std::make_unique<TCdm_GpTeachInRequest>();
    copy->Assign(*this);
    return copy;
}

uint8_t TCdm_GpTeachInRequest::HeaderByte(int index) const {
    // Reads outside the announced length or the present telegrams give 0, so getters on a partial
    // message return zero fields instead of raising.
    return index < GetPayloadLength() && Locate(index).first >= 0 ? GetPayload(index) : 0;
}

int TCdm_GpTeachInRequest::GetManufacturerId() const {
    // The ID is 8 bits from byte 0 followed by the top 3 bits of byte 1. Example: bytes 12 A0 give
    // 0x12 << 3 | 0xA0 >> 5 = 144 + 5 = 149.
    return HeaderByte(0) << 3 | HeaderByte(1) >> 5;
}

void TCdm_GpTeachInRequest::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("Manufacturer Id out of range");
    SetPayload(0, static_cast<uint8_t>(value >> 3));
    // Only the top three bits of byte 1 are replaced, and the low five that hold the other header
    // fields are kept. Here GetPayload raises if the payload is shorter than two bytes.
    SetPayload(1, static_cast<uint8_t>((GetPayload(1) & 0x1F) | (value & 0x07) << 5));
}

bool TCdm_GpTeachInRequest::GetBidirectional() const {
    return (HeaderByte(1) & 0x10) != 0;
}

void TCdm_GpTeachInRequest::SetBidirectional(bool value) {
    SetPayload(1, static_cast<uint8_t>((GetPayload(1) & ~0x10) | (value ? 0x10 : 0)));
}

TGenericProfileTeachInPurpose TCdm_GpTeachInRequest::GetRequestPurpose() const {
    return static_cast<TGenericProfileTeachInPurpose>(HeaderByte(1) >> 2 & 0x03);
}

void TCdm_GpTeachInRequest::SetRequestPurpose(TGenericProfileTeachInPurpose value) {
    if (static_cast<uint8_t>(value) > 3)
        throw EInvalidEnOceanData("Request purpose out of range");
    // The purpose occupies bits 2 and 3 of byte 1 (mask 0x0C); the bidirectional bit 0x10 and the
    // reserved bits are preserved.
    SetPayload(1, static_cast<uint8_t>((GetPayload(1) & ~0x0C) | static_cast<uint8_t>(value) << 2));
}

void TCdm_GpTeachInRequest::ParseMessageForChannels() {
    TGenericProfileDataBitArray bits;
    // Both lists are loaded from one bit array holding the current payload bytes.
    PayloadToCdmBitArray(bits);
    fSuppliedChannels.LoadProvidedChannelsFromTeachInBitArray(bits);
    fRequestedChannels.LoadRequestedChannelsFromTeachInBitArray(bits);
}

void TCdm_GpTeachInRequest::AddSuppliedChannel(const TGenericProfileChannelDefn& channel) {
    fSuppliedChannels.Add(channel.CreateCopy());
    Encode();
}

void TCdm_GpTeachInRequest::AddRequestedChannel(const TGenericProfileChannelDefn& channel) {
    fRequestedChannels.Add(channel.CreateCopy());
    Encode();
}

void TCdm_GpTeachInRequest::Encode() {
    // The header fields are read before SetPayloadLength resizes the chain, and then the whole
    // payload is rewritten. A payload too long for 64 telegrams makes SetPayloadLength raise
    // before anything changes.
    const auto bits = BuildGpTeachInBitArray(static_cast<uint16_t>(GetManufacturerId()), GetBidirectional(),
                                             GetRequestPurpose(), fSuppliedChannels, fRequestedChannels);
    const TDynamicByteArray bytes = BitArrayToBytes(bits);
    SetPayloadLength(static_cast<int>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        SetPayload(static_cast<int>(i), bytes[i]);
    // The flags are marked so that a locally built request, which has received nothing, can pass
    // ValidChain.
    MarkAllTelegramsSet();
}

std::unique_ptr<TCdmMessage> CreateCdmMessage(TCdmMessageType messageType) {
    if (messageType == TCdmMessageType::cdmtGpTeachInRequest)
        return std::make_unique<TCdm_GpTeachInRequest>();
    // Only the GP teach-in type has a class, so callers get nullptr for every other type.
    return nullptr;
}

} // namespace brevanti

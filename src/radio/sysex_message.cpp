/*
 * Implements the SYS_EX message as two parallel vectors: the telegram objects (the prefix first,
 * payload telegrams after it) and one set flag per telegram. Place maps a payload index to a
 * telegram and data byte, and TelegramCountFor turns a payload length into the chain length that
 * SetPayloadLength enforces. Outgoing messages are shaped by Clear, ClearAs and SetPayloadLength.
 * Incoming ones grow through AddTelegram, which hands each accepted telegram to TakeTelegram to
 * copy its bytes, mark its flag and record time, destination and RSSI. ValidAs then judges
 * completeness.
 */
#include "radio/sysex_message.h"

#include "radio/enocean_errors.h"
#include "radio/sequence_number.h"

#include <algorithm>

namespace brevanti {

namespace {

constexpr int kPrefixPayloadBytes = 4;
constexpr int kPrefixPayloadOffset = 4;

// Example: 4 bytes fit the prefix alone; 12 need 1 + (8+7)/8 = 2 telegrams; 13 need 1 + (9+7)/8 =
// 3.
int TelegramCountFor(int payloadLength) {
    if (payloadLength <= kPrefixPayloadBytes)
        return 1;
    return 1 + (payloadLength - kPrefixPayloadBytes + TTelegramSysEx::kDataCount - 1) / TTelegramSysEx::kDataCount;
}

// Telegram and data index of payload byte `index`.
std::pair<int, int> Place(int index) {
    // Example: index 3 maps to prefix data byte 7, index 4 to telegram 1 byte 0, and index 12 to
    // telegram 2 byte 0.
    if (index < kPrefixPayloadBytes)
        return {0, kPrefixPayloadOffset + index};
    return {(index - kPrefixPayloadBytes) / TTelegramSysEx::kDataCount + 1,
            (index - kPrefixPayloadBytes) % TTelegramSysEx::kDataCount};
}

// A packet lacking either interface leaves destination 00000000 or RSSI 255, the same values Clear
// resets to.
void TakeRadioDetails(const TPacketESP3& packet, TEnOceanRadioId& destination, uint8_t& rssi) {
    const auto* destinationIdentified = dynamic_cast<const IEnOceanDestinationIdentified*>(&packet);
    destination = destinationIdentified ? destinationIdentified->GetDestinationId() : kNoRadioId;
    const auto* signal = dynamic_cast<const IEnOceanSignalStrength*>(&packet);
    rssi = signal ? signal->GetRSSI() : 255;
}

} // namespace

// Every concrete class clears itself in its constructor, so one SEQ is drawn per message.
TSysExMessage::TSysExMessage() : fTimeStamp(TPacketClock::now()) {
    // Prefix() dereferences the front telegram unchecked, so the prefix must exist from
    // construction on.
    fTelegrams.push_back(std::make_unique<TTelegramSysExPrefix>());
    fTelegramSet.push_back(false);
}

void TSysExMessage::Clear() {
    // Shrinks to the prefix object, which stays a TTelegramSysExPrefix for the static_cast in
    // Prefix().
    fTelegrams.resize(1);
    fTelegramSet.assign(1, false);
    Prefix().Clear();
    Prefix().SetSeq(NextMessageSequenceNumber());
    Prefix().SetIdx(0);
    Prefix().SetStatus(TTelegramSysEx::kStatus);
    fTimeStamp = TPacketClock::now();
    fReceived = false;
    fDestinationId = kNoRadioId;
    fRSSI = 255;
}

void TSysExMessage::Assign(const TSysExMessage& source) {
    if (this == &source)
        return;
    // Builds a fresh vector so that slot 0 is again a prefix object and later slots are payload
    // objects, whatever the source holds.
    std::vector<std::unique_ptr<TTelegramSysEx>> telegrams;
    telegrams.reserve(source.fTelegrams.size());
    for (size_t i = 0; i < source.fTelegrams.size(); ++i) {
        if (i == 0)
            telegrams.push_back(std::make_unique<TTelegramSysExPrefix>(*source.fTelegrams[i]));
        else
            telegrams.push_back(std::make_unique<TTelegramSysExPayload>(*source.fTelegrams[i]));
    }
    fTelegrams = std::move(telegrams);
    fTelegramSet = source.fTelegramSet;
    fTimeStamp = source.fTimeStamp;
    fReceived = source.fReceived;
    fDestinationId = source.fDestinationId;
    fRSSI = source.fRSSI;
}

void TSysExMessage::SetPayloadLength(int length) {
    if (length < 0)
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    // Checked before anything changes, so a rejected length leaves the chain as it was. For
    // example, 509 needs 1 + (505+7)/8 = 65 telegrams and is refused.
    const int count = TelegramCountFor(length);
    if (count > 64)
        throw EInvalidEnOceanData("Invalid SYS_EX Telegram Idx");
    const int seq = GetSeq();
    while (Count() < count) {
        auto telegram = std::make_unique<TTelegramSysExPayload>();
        telegram->SetIdx(Count());
        // A prefix SEQ outside 1 to 3 is not copied into the new telegrams.
        if (seq >= 1 && seq <= 3)
            telegram->SetSeq(seq);
        telegram->SetStatus(TTelegramSysEx::kStatus);
        fTelegrams.push_back(std::move(telegram));
        fTelegramSet.push_back(false);
    }
    // When shrinking, the loop is skipped and these lines drop trailing telegrams and their flags
    // together, keeping both vectors the same length.
    fTelegrams.resize(size_t(count));
    fTelegramSet.resize(size_t(count));
    Prefix().SetPayloadLength(length);
}

void TSysExMessage::SetSeq(int seq) {
    for (auto& telegram : fTelegrams)
        telegram->SetSeq(seq);
}

uint8_t TSysExMessage::GetPayload(int index) const {
    if (index < 0 || index >= GetPayloadLength())
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    const auto [telegram, data] = Place(index);
    // A single-part message takes a received prefix as it is, so its announced length can reach
    // past the chain; this check raises instead of indexing out of range.
    if (telegram >= Count())
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    return fTelegrams[size_t(telegram)]->GetMessageData(data);
}

void TSysExMessage::SetPayload(int index, uint8_t value) {
    if (index < 0 || index >= GetPayloadLength())
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    const auto [telegram, data] = Place(index);
    if (telegram >= Count())
        throw EInvalidEnOceanData("SysEx data index out of bounds");
    fTelegrams[size_t(telegram)]->SetMessageData(data, value);
}

TDynamicByteArray TSysExMessage::GetPayloadBytes() const {
    TDynamicByteArray bytes;
    // Stops at the limit and at the first byte whose telegram is missing, so an incomplete
    // received message yields a shorter array rather than an exception.
    const int length = std::min(GetPayloadLength(), kMaxPayloadLength);
    for (int i = 0; i < length && Place(i).first < Count(); ++i)
        bytes.push_back(GetPayload(i));
    return bytes;
}

void TSysExMessage::MarkAllTelegramsSet() {
    fTelegramSet.assign(fTelegrams.size(), true);
}

bool TSysExMessage::SeqNumbersMatch() const {
    return std::all_of(fTelegrams.begin(), fTelegrams.end(),
                       [&](const auto& telegram) { return telegram->GetSeq() == fTelegrams.front()->GetSeq(); });
}

bool TSysExMessage::TelegramsSet() const {
    return std::all_of(fTelegramSet.begin(), fTelegramSet.end(), [](bool set) { return set; });
}

void TSysExMessage::ClearTelegramSetFlags() {
    fTelegramSet.assign(fTelegrams.size(), false);
}

bool TSysExMessage::TelegramsValid() const {
    return std::all_of(fTelegrams.begin(), fTelegrams.end(), [](const auto& telegram) { return telegram->GetValid(); });
}

void TSysExMessage::TakeTelegram(int index, const TTelegramSysEx& telegram, const TPacketESP3& packet) {
    fTelegrams[size_t(index)]->Assign(telegram);
    fTelegramSet[size_t(index)] = true;
    // The latest arrival wins; the scan that feeds chained messages may hand over older copies after newer ones.
    if (!fReceived || packet.GetTimeStamp() > fTimeStamp)
        fTimeStamp = packet.GetTimeStamp();
    fReceived = true;
    // Destination and RSSI are taken from every accepted packet, so they follow the last one taken
    // even when its time stamp was not newer.
    TakeRadioDetails(packet, fDestinationId, fRSSI);
}

bool TSysExMessage::ValidAs(TRemoteMgmtCommandCode code, bool testManufacturer, bool testSeq) const {
    // Count must match the length: a single-part message whose prefix announces 5 bytes has 1
    // telegram but needs 2, so it is invalid.
    return GetPayloadLength() <= kMaxPayloadLength && Count() == TelegramCountFor(GetPayloadLength()) &&
           TelegramsValid() && TelegramsSet() && GetFunctionCode() == code &&
           (!testManufacturer || GetManufacturerId() == 0x7FF) && (!testSeq || SeqNumbersMatch());
}

bool TSysExMessage::ValidAs(TRemoteMgmtCommandCode code, int payloadLength, bool testManufacturer, bool testSeq) const {
    return GetPayloadLength() == payloadLength && ValidAs(code, testManufacturer, testSeq);
}

void TSysExMessage::ClearAs(TRemoteMgmtCommandCode code, int payloadLength, bool markSet) {
    // Function code and manufacturer go in before the length; SetPayloadLength copies the prefix
    // SEQ drawn by Clear into any telegrams it adds.
    SetManufacturerId(0x7FF);
    SetFunctionCode(code);
    SetPayloadLength(payloadLength);
    for (int i = 0; i < payloadLength; ++i)
        SetPayload(i, 0);
    if (markSet)
        MarkAllTelegramsSet();
}

bool TSysExSinglePartMsg::AddTelegram(const TPacketESP3& packet) {
    const TTelegramSysExPrefix telegram(packet);
    // Bytes that are not a SYS_EX telegram never reach the prefix, so no accessor sees a short image.
    if (!telegram.TTelegramSysEx::GetValid())
        return false;
    TakeTelegram(0, telegram, packet);
    return true;
}

bool TSysExChainedMsg::AddTelegram(const TPacketESP3& packet) {
    const TTelegramSysEx telegram(packet);
    if (!telegram.GetValid())
        return false;
    const int idx = telegram.GetIdx();
    // Before the prefix arrives, the chain and SEQ are those Clear set up, so payload telegrams
    // beyond that chain or with another SEQ are refused.
    if (idx != 0) {
        // A telegram already set stays: of two copies the first taken wins, and the reassembly scan offers the
        // newest first, so leftovers of an older message with the same SEQ cannot overwrite a newer one.
        if (telegram.GetSeq() != GetSeq() || idx > Count() - 1 || fTelegramSet[size_t(idx)])
            return false;
        TakeTelegram(idx, telegram, packet);
        return true;
    }
    // A second prefix is refused, so the length and chain fixed by the first one stay.
    if (fTelegramSet[0])
        return false;
    const TTelegramSysExPrefix prefix(telegram);
    const int length = prefix.GetPayloadLength();
    // A length past what 64 telegrams hold cannot complete; the prefix alone keeps the message invalid.
    SetPayloadLength(length <= kMaxPayloadLength ? length : 0);
    TakeTelegram(0, prefix, packet);
    return true;
}

} // namespace brevanti

/*
 * Implements generic-profile telegrams. The shared base routes MessageData through the
 * variable-data helpers and can expose the data bytes as a bit array. The teach-in request reads
 * its header from bytes 1-2 and decodes its supplied and requested channel lists from that bit
 * array. This happens when it is built from a packet or another telegram, or assigned. The lists
 * are cached: changing bytes with SetMessageData leaves them stale until DecodeChannels runs
 * again. Complete- and selective-data telegrams only fix their RORG and length.
 */
#include "radio/telegram_generic_profile.h"

#include "radio/enocean_errors.h"

namespace brevanti {

namespace {
constexpr const char* kIndexError = "GP Complete Data index out of bounds";
}

uint8_t TTelegramGenericProfile::GetMessageData(int index) const {
    return GetVariableData(index, kIndexError);
}

void TTelegramGenericProfile::SetMessageData(int index, uint8_t value) {
    SetVariableData(index, value, kIndexError);
}

void TTelegramGenericProfile::GenericProfileTelegramDataToBitArray(TGenericProfileDataBitArray& aBitArray) const {
    // Cleared first so that repeated calls replace the contents rather than append.
    aBitArray.Clear();
    const int count = VariableDataCount();
    // Copies bytes 1 .. count, the data after the RORG. An 8-byte telegram gives bytes 1-2, and no
    // data leaves the array empty.
    if (count > 0)
        aBitArray.Add(TDynamicByteArray(fTelegram.begin() + 1, fTelegram.begin() + 1 + count));
}

// ---- teach-in request

TTelegramGpTeachInRequest::TTelegramGpTeachInRequest() {
    // A default-built request has no data beyond its header, so Clear empties the lists instead of
    // decoding.
    TTelegramGpTeachInRequest::Clear();
}

TTelegramGpTeachInRequest::TTelegramGpTeachInRequest(const TPacketESP3& packet) : TTelegramGenericProfile(packet) {
    // Received bytes are decoded at once, so the channel accessors work straight after
    // construction.
    DecodeChannels();
}

TTelegramGpTeachInRequest::TTelegramGpTeachInRequest(const TTelegram& source) : TTelegramGenericProfile(source) {
    DecodeChannels();
}

// Takes the cached lists from the source instead of decoding the bytes again.
TTelegramGpTeachInRequest::TTelegramGpTeachInRequest(const TTelegramGpTeachInRequest& source)
    : TTelegramGenericProfile(source), fSuppliedChannels(source.fSuppliedChannels),
      fRequestedChannels(source.fRequestedChannels) {}

bool TTelegramGpTeachInRequest::GetValid() const {
    return GetRORG() == TEnOceanRORG::roGpTeachInReq && GetCount() >= 8;
}

void TTelegramGpTeachInRequest::Clear() {
    ResetTo(8, static_cast<uint8_t>(TEnOceanRORG::roGpTeachInReq));
    // Bidirectional is the default for a new request.
    SetBidirectional(true);
    fSuppliedChannels.Clear();
    fRequestedChannels.Clear();
}

std::unique_ptr<TTelegram> TTelegramGpTeachInRequest::CreateCopy() const {
    return std::make_unique<TTelegramGpTeachInRequest>(*this);
}

void TTelegramGpTeachInRequest::Assign(const TTelegram& source) {
    // The bytes must be copied before decoding, since DecodeChannels reads the new data.
    TTelegramGenericProfile::Assign(source);
    DecodeChannels();
}

void TTelegramGpTeachInRequest::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("TTelegramGpTeachInRequest: Manufacturer Id out of range");
    // Stores the high 8 bits in byte 1 and the low 3 in byte 2 bits 7-5. Example: 1298 gives byte
    // 1 0xA2 and 2 << 5 = 0x40, which GetManufacturerId turns back into 1296 + 2.
    PutByte(1, static_cast<uint8_t>(value >> 3));
    PutBits(2, 0xE0, static_cast<uint8_t>((value & 0x07) << 5));
}

void TTelegramGpTeachInRequest::SetRequestPurpose(TGenericProfileTeachInPurpose value) {
    if (static_cast<uint8_t>(value) > 3)
        throw EInvalidEnOceanData("TTelegramGpTeachInRequest: Request purpose out of range");
    // Writes bits 3-2 of byte 2, leaving the bidirectional bit and the manufacturer bits.
    PutBits(2, 0x0C, static_cast<uint8_t>(static_cast<uint8_t>(value) << 2));
}

void TTelegramGpTeachInRequest::DecodeChannels() {
    TGenericProfileDataBitArray bits;
    // A single bit array feeds both lists, each loader reading its own channels from it.
    GenericProfileTelegramDataToBitArray(bits);
    fSuppliedChannels.LoadProvidedChannelsFromTeachInBitArray(bits);
    fRequestedChannels.LoadRequestedChannelsFromTeachInBitArray(bits);
}

// ---- complete and selective data

TTelegramGpCompleteData::TTelegramGpCompleteData() {
    TTelegramGpCompleteData::Clear();
}

bool TTelegramGpCompleteData::GetValid() const {
    // Six bytes, RORG plus sender and status with no data, already pass.
    return GetRORG() == TEnOceanRORG::roGpCompleteData && GetCount() >= 6;
}

void TTelegramGpCompleteData::Clear() {
    // Seven bytes give one data byte.
    ResetTo(7, static_cast<uint8_t>(TEnOceanRORG::roGpCompleteData));
}

std::unique_ptr<TTelegram> TTelegramGpCompleteData::CreateCopy() const {
    return std::make_unique<TTelegramGpCompleteData>(*this);
}

TTelegramGpSelectiveData::TTelegramGpSelectiveData() {
    TTelegramGpSelectiveData::Clear();
}

bool TTelegramGpSelectiveData::GetValid() const {
    return GetRORG() == TEnOceanRORG::roGpSelectiveData && GetCount() >= 6;
}

void TTelegramGpSelectiveData::Clear() {
    // Same layout as complete data, with only the RORG differing.
    ResetTo(7, static_cast<uint8_t>(TEnOceanRORG::roGpSelectiveData));
}

std::unique_ptr<TTelegram> TTelegramGpSelectiveData::CreateCopy() const {
    return std::make_unique<TTelegramGpSelectiveData>(*this);
}

} // namespace brevanti

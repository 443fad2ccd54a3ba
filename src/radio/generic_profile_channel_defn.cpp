/*
 * Describes the channels of a generic-profile teach-in and converts them to and from bit arrays.
 * Each channel kind writes its fields as fixed-width MSB-first runs through AddBits. It reads them
 * back with Field at the same offsets, after CanRead has checked that the leading 2-bit type
 * matches and that the whole definition fits. The list owns its definitions through unique_ptr and
 * deep-copies them with CreateCopy. Its two loaders walk a teach-in bit array after the 16-bit
 * header that BuildGpTeachInBitArray writes, and BitArrayToBytes packs the result into bytes.
 */
#include "radio/generic_profile_channel_defn.h"

#include "radio/enocean_errors.h"

#include <cmath>
#include <stdexcept>

namespace brevanti {

namespace {

// Header of a teach-in bit array: 11 bits of manufacturer ID, 1 bidirectional flag, 2 bits of
// purpose and 2 zero bits, as BuildGpTeachInBitArray writes them.
constexpr int kHeaderBits = 16;
// Index of the bidirectional flag, the bit right after the 11-bit manufacturer ID.
constexpr int kBidirectionalBit = 11;
// Teach-in information takes 2 type bits, 8 signal bits and an 8-bit byte count.
constexpr int kTeachInDefnBits = 18;

void AddBits(TGenericProfileDataBitArray& bits, uint64_t value, int count) {
    // Appends the low count bits of value, MSB first: AddBits(b, 5, 4) appends 0, 1, 0, 1.
    for (int i = count - 1; i >= 0; --i)
        bits.Add(static_cast<uint8_t>((value >> i) & 1), 1);
}

uint64_t Field(const TGenericProfileDataBitArray& bits, int start, int count) {
    // A field outside the array reads as 0, because TryRead leaves value alone when it fails; each
    // Read checks the range with CanRead first.
    uint64_t value = 0;
    bits.TryRead(start, count, value);
    return value;
}

std::unique_ptr<TGenericProfileChannelDefn> NewDefinition(uint64_t type) {
    // Codes 1 to 3 give the three value channel kinds; any other code gives nullptr, which makes
    // the provided-channel loader stop.
    switch (type) {
    case 1:
        return std::make_unique<TGenericProfileDataChannelDefn>();
    case 2:
        return std::make_unique<TGenericProfileFlagChannelDefn>();
    case 3:
        return std::make_unique<TGenericProfileEnumerationDefn>();
    default:
        return nullptr;
    }
}

} // namespace

// ---- base

void TGenericProfileChannelDefn::Assign(const TGenericProfileChannelDefn& source) {
    // Copies only the fields every kind shares; each derived Assign adds its own fields only when
    // the source is of the same class.
    fChannelType = source.fChannelType;
    fValueType = source.fValueType;
}

int TGenericProfileChannelDefn::DefinitionBitLength() const {
    // Teach-in information has a fixed length of 18 bits here; every other kind takes its length
    // from TGenericProfileChannelTypeHelper.
    return fChannelType == TGenericProfileChannelType::gpcTeachIn
               ? kTeachInDefnBits
               : TGenericProfileChannelTypeHelper::BitLength(fChannelType);
}

bool TGenericProfileChannelDefn::CanRead(const TGenericProfileDataBitArray& aBitArray, int startIdx,
                                         int bitLength) const {
    uint64_t type = 0;
    // The whole bitLength run from startIdx must lie inside the array, not just the type bits, so
    // a Read that passes may take every field without further range checks.
    if (startIdx < 0 || startIdx > aBitArray.Count() - bitLength || !aBitArray.TryRead(startIdx, 2, type))
        return false;
    return type == static_cast<uint64_t>(fChannelType);
}

// ---- data

TGenericProfileDataChannelDefn::TGenericProfileDataChannelDefn()
    : TGenericProfileChannelDefn(TGenericProfileChannelType::gpcData) {
    fValueType = TGenericProfileValueType::gpvCurrentValue;
}

TGenericProfileDataChannelDefn::TGenericProfileDataChannelDefn(TGenericProfileDataSignalType signalType)
    : TGenericProfileDataChannelDefn() {
    fDataSignalType = signalType;
}

int TGenericProfileDataChannelDefn::GetBitsUsedForDataRepresentation() const {
    return TGenericProfileDataResolutionHelper::NumberOfBits(fDataResolution);
}

std::unique_ptr<TGenericProfileDataBitArray> TGenericProfileDataChannelDefn::AsCdmDataBitArray() const {
    auto bits = std::make_unique<TGenericProfileDataBitArray>();
    // Data layout, 40 bits: type 2, signal 8, value type 2, resolution 4, engineering min 8,
    // scaling min 4, engineering max 8, scaling max 4. Read takes the fields at the matching
    // offsets 2, 10, 12, 16, 24, 28 and 36.
    AddBits(*bits, static_cast<uint64_t>(fChannelType), 2);
    AddBits(*bits, static_cast<uint64_t>(fDataSignalType), 8);
    AddBits(*bits, static_cast<uint64_t>(fValueType), 2);
    AddBits(*bits, static_cast<uint64_t>(fDataResolution), 4);
    // The signed engineering limits go out as their two's-complement byte: -10 is written as 0xF6.
    AddBits(*bits, static_cast<uint8_t>(fEngineeringMin), 8);
    AddBits(*bits, static_cast<uint64_t>(fScalingMin), 4);
    AddBits(*bits, static_cast<uint8_t>(fEngineeringMax), 8);
    AddBits(*bits, static_cast<uint64_t>(fScalingMax), 4);
    return bits;
}

bool TGenericProfileDataChannelDefn::Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) {
    if (!CanRead(aBitArray, startIdx, 40))
        return false;
    // All three codes are checked before any member changes, so a rejected definition leaves this
    // object as it was.
    const auto resolution = static_cast<TGenericProfileDataResolution>(Field(aBitArray, startIdx + 12, 4));
    const auto scalingMin = static_cast<TGenericProfileScalingFactor>(Field(aBitArray, startIdx + 24, 4));
    const auto scalingMax = static_cast<TGenericProfileScalingFactor>(Field(aBitArray, startIdx + 36, 4));
    // A reserved code gives no usable range or width; the rest of the list cannot be trusted either.
    if (!TGenericProfileDataResolutionHelper::IsValid(resolution) ||
        !TGenericProfileScalingFactorHelper::IsValid(scalingMin) ||
        !TGenericProfileScalingFactorHelper::IsValid(scalingMax))
        return false;
    fDataSignalType = static_cast<TGenericProfileDataSignalType>(Field(aBitArray, startIdx + 2, 8));
    fValueType = static_cast<TGenericProfileValueType>(Field(aBitArray, startIdx + 10, 2));
    fDataResolution = resolution;
    // Goes back to signed through int8_t: 0xF6 reads as -10.
    fEngineeringMin = static_cast<int8_t>(static_cast<uint8_t>(Field(aBitArray, startIdx + 16, 8)));
    fScalingMin = scalingMin;
    fEngineeringMax = static_cast<int8_t>(static_cast<uint8_t>(Field(aBitArray, startIdx + 28, 8)));
    fScalingMax = scalingMax;
    return true;
}

void TGenericProfileDataChannelDefn::Assign(const TGenericProfileChannelDefn& source) {
    TGenericProfileChannelDefn::Assign(source);
    // The data fields are copied only when source is also a data channel; from another kind, only
    // the shared type fields are taken.
    if (const auto* data = dynamic_cast<const TGenericProfileDataChannelDefn*>(&source)) {
        fDataSignalType = data->fDataSignalType;
        fDataResolution = data->fDataResolution;
        fEngineeringMin = data->fEngineeringMin;
        fScalingMin = data->fScalingMin;
        fEngineeringMax = data->fEngineeringMax;
        fScalingMax = data->fScalingMax;
    }
}

std::unique_ptr<TGenericProfileChannelDefn> TGenericProfileDataChannelDefn::CreateCopy() const {
    auto copy = std::make_unique<TGenericProfileDataChannelDefn>();
    copy->Assign(*this);
    return copy;
}

double TGenericProfileDataChannelDefn::ChannelMin() const {
    // The engineering limit times the factor its scaling code stands for; ChannelMax works the
    // same way.
    return fEngineeringMin * TGenericProfileScalingFactorHelper::AsDouble(fScalingMin);
}

double TGenericProfileDataChannelDefn::ChannelMax() const {
    return fEngineeringMax * TGenericProfileScalingFactorHelper::AsDouble(fScalingMax);
}

double TGenericProfileDataChannelDefn::BitArrayAsValue(const TGenericProfileDataBitArray& aBitArray) const {
    const int bits = TGenericProfileDataResolutionHelper::NumberOfBits(fDataResolution);
    const double raw = static_cast<double>(aBitArray.AsInteger());
    const double min = ChannelMin();
    // Maps the raw number linearly onto the channel range, dividing by 2 to the power of the
    // resolution width. With 8 bits, min 0 and max 100, raw 128 gives 128 / 256 * 100 = 50. The
    // array must hold only this channel's value, because AsInteger reads all of it.
    return raw / std::ldexp(1.0, bits) * (ChannelMax() - min) + min;
}

// ---- flag

TGenericProfileFlagChannelDefn::TGenericProfileFlagChannelDefn()
    : TGenericProfileChannelDefn(TGenericProfileChannelType::gpcFlag) {
    fValueType = TGenericProfileValueType::gpvCurrentValue;
}

TGenericProfileFlagChannelDefn::TGenericProfileFlagChannelDefn(TGenericProfileFlagSignalType signalType)
    : TGenericProfileFlagChannelDefn() {
    fFlagSignalType = signalType;
}

std::unique_ptr<TGenericProfileDataBitArray> TGenericProfileFlagChannelDefn::AsCdmDataBitArray() const {
    auto bits = std::make_unique<TGenericProfileDataBitArray>();
    // Flag layout, 12 bits: type 2, signal 8, value type 2.
    AddBits(*bits, static_cast<uint64_t>(fChannelType), 2);
    AddBits(*bits, static_cast<uint64_t>(fFlagSignalType), 8);
    AddBits(*bits, static_cast<uint64_t>(fValueType), 2);
    return bits;
}

bool TGenericProfileFlagChannelDefn::Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) {
    if (!CanRead(aBitArray, startIdx, 12))
        return false;
    fFlagSignalType = static_cast<TGenericProfileFlagSignalType>(Field(aBitArray, startIdx + 2, 8));
    fValueType = static_cast<TGenericProfileValueType>(Field(aBitArray, startIdx + 10, 2));
    return true;
}

void TGenericProfileFlagChannelDefn::Assign(const TGenericProfileChannelDefn& source) {
    TGenericProfileChannelDefn::Assign(source);
    if (const auto* flag = dynamic_cast<const TGenericProfileFlagChannelDefn*>(&source))
        fFlagSignalType = flag->fFlagSignalType;
}

std::unique_ptr<TGenericProfileChannelDefn> TGenericProfileFlagChannelDefn::CreateCopy() const {
    auto copy = std::make_unique<TGenericProfileFlagChannelDefn>();
    copy->Assign(*this);
    return copy;
}

// ---- enumeration

TGenericProfileEnumerationDefn::TGenericProfileEnumerationDefn()
    : TGenericProfileChannelDefn(TGenericProfileChannelType::gpcEnumeration) {
    fValueType = TGenericProfileValueType::gpvCurrentValue;
}

int TGenericProfileEnumerationDefn::GetBitsUsedForDataRepresentation() const {
    return TGenericProfileDataResolutionHelper::NumberOfBits(fDataResolution);
}

std::unique_ptr<TGenericProfileDataBitArray> TGenericProfileEnumerationDefn::AsCdmDataBitArray() const {
    auto bits = std::make_unique<TGenericProfileDataBitArray>();
    // Enumeration layout, 16 bits: type 2, signal 8, value type 2, resolution 4.
    AddBits(*bits, static_cast<uint64_t>(fChannelType), 2);
    AddBits(*bits, static_cast<uint64_t>(fEnumerationSignalType), 8);
    AddBits(*bits, static_cast<uint64_t>(fValueType), 2);
    AddBits(*bits, static_cast<uint64_t>(fDataResolution), 4);
    return bits;
}

bool TGenericProfileEnumerationDefn::Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) {
    if (!CanRead(aBitArray, startIdx, 16))
        return false;
    const auto resolution = static_cast<TGenericProfileDataResolution>(Field(aBitArray, startIdx + 12, 4));
    // Only the resolution code is checked; an invalid code leaves the object unchanged.
    if (!TGenericProfileDataResolutionHelper::IsValid(resolution))
        return false;
    fEnumerationSignalType = static_cast<TGenericProfileEnumSignalType>(Field(aBitArray, startIdx + 2, 8));
    fValueType = static_cast<TGenericProfileValueType>(Field(aBitArray, startIdx + 10, 2));
    fDataResolution = resolution;
    return true;
}

void TGenericProfileEnumerationDefn::Assign(const TGenericProfileChannelDefn& source) {
    TGenericProfileChannelDefn::Assign(source);
    if (const auto* enumeration = dynamic_cast<const TGenericProfileEnumerationDefn*>(&source)) {
        fEnumerationSignalType = enumeration->fEnumerationSignalType;
        fDataResolution = enumeration->fDataResolution;
    }
}

std::unique_ptr<TGenericProfileChannelDefn> TGenericProfileEnumerationDefn::CreateCopy() const {
    auto copy = std::make_unique<TGenericProfileEnumerationDefn>();
    copy->Assign(*this);
    return copy;
}

// ---- teach-in information

TGenericProfileTeachInChannelDefn::TGenericProfileTeachInChannelDefn()
    : TGenericProfileChannelDefn(TGenericProfileChannelType::gpcTeachIn) {}

TGenericProfileTeachInChannelDefn::TGenericProfileTeachInChannelDefn(TGenericProfileTeachInSignalType signalType)
    : TGenericProfileTeachInChannelDefn() {
    fTeachInSignalType = signalType;
    // A product-ID entry announces 4 bytes that follow it, which the requested-channel loader
    // steps over; other entries announce none.
    fInboundDefnByteCount = signalType == TGenericProfileTeachInSignalType::gptsProductId ? 4 : 0;
    fValueType = TGenericProfileValueType::gpvCurrentValue;
}

std::unique_ptr<TGenericProfileDataBitArray> TGenericProfileTeachInChannelDefn::AsCdmDataBitArray() const {
    auto bits = std::make_unique<TGenericProfileDataBitArray>();
    // Teach-in layout, 18 bits: type 2, signal 8, byte count 8.
    AddBits(*bits, static_cast<uint64_t>(fChannelType), 2);
    AddBits(*bits, static_cast<uint64_t>(fTeachInSignalType), 8);
    AddBits(*bits, fInboundDefnByteCount, 8);
    return bits;
}

bool TGenericProfileTeachInChannelDefn::Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) {
    if (!CanRead(aBitArray, startIdx, kTeachInDefnBits))
        return false;
    fTeachInSignalType = static_cast<TGenericProfileTeachInSignalType>(Field(aBitArray, startIdx + 2, 8));
    fInboundDefnByteCount = static_cast<uint8_t>(Field(aBitArray, startIdx + 10, 8));
    return true;
}

void TGenericProfileTeachInChannelDefn::Assign(const TGenericProfileChannelDefn& source) {
    TGenericProfileChannelDefn::Assign(source);
    if (const auto* teachIn = dynamic_cast<const TGenericProfileTeachInChannelDefn*>(&source)) {
        fTeachInSignalType = teachIn->fTeachInSignalType;
        fInboundDefnByteCount = teachIn->fInboundDefnByteCount;
    }
}

std::unique_ptr<TGenericProfileChannelDefn> TGenericProfileTeachInChannelDefn::CreateCopy() const {
    auto copy = std::make_unique<TGenericProfileTeachInChannelDefn>();
    copy->Assign(*this);
    return copy;
}

// ---- list

TGenericProfileChannelDefnList&
TGenericProfileChannelDefnList::operator=(const TGenericProfileChannelDefnList& source) {
    if (this != &source)
        Assign(source);
    return *this;
}

TGenericProfileChannelDefn& TGenericProfileChannelDefnList::GetItems(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TGenericProfileChannelDefnList: Index out of range");
    return *fItems[size_t(index)];
}

TGenericProfileChannelDefn& TGenericProfileChannelDefnList::Add(std::unique_ptr<TGenericProfileChannelDefn> item) {
    // Returns the stored item, so the caller can go on setting it after ownership has moved into
    // the list.
    fItems.push_back(std::move(item));
    return *fItems.back();
}

void TGenericProfileChannelDefnList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TGenericProfileChannelDefnList: Index out of range");
    fItems.erase(fItems.begin() + index);
}

void TGenericProfileChannelDefnList::Assign(const TGenericProfileChannelDefnList& source) {
    if (this == &source)
        return;
    // Copies into a new vector and replaces fItems only once every copy is made, so a failure
    // while copying leaves this list as it was; each item's CreateCopy keeps its own class.
    std::vector<std::unique_ptr<TGenericProfileChannelDefn>> items;
    items.reserve(source.fItems.size());
    for (const auto& item : source.fItems)
        items.push_back(item->CreateCopy());
    fItems = std::move(items);
}

std::unique_ptr<TGenericProfileChannelDefnList> TGenericProfileChannelDefnList::CreateCopy() const {
    return std::make_unique<TGenericProfileChannelDefnList>(*this);
}

void TGenericProfileChannelDefnList::LoadProvidedChannelsFromTeachInBitArray(
    const TGenericProfileDataBitArray& teachInBitArray) {
    // Provided channels start right after the header and follow one another without gaps. The walk
    // stops at the first code NewDefinition rejects, or at the first definition that fails Read,
    // and keeps the definitions read so far. A 2-bit code of 0, as in the zero padding from
    // PadArrayToByteBorder, also ends it, as does a tail shorter than 2 bits.
    Clear();
    int position = kHeaderBits;
    uint64_t type = 0;
    while (teachInBitArray.TryRead(position, 2, type)) {
        auto definition = NewDefinition(type);
        if (!definition || !definition->Read(teachInBitArray, position))
            return;
        // Advances by the definition's own length, so the next definition must begin exactly where
        // this one ends.
        position += definition->DefinitionBitLength();
        Add(std::move(definition));
    }
}

void TGenericProfileChannelDefnList::LoadRequestedChannelsFromTeachInBitArray(
    const TGenericProfileDataBitArray& teachInBitArray) {
    Clear();
    uint64_t bidirectional = 0;
    // Nothing is requested unless the bidirectional bit of the header is set.
    if (!teachInBitArray.TryRead(kBidirectionalBit, 1, bidirectional) || bidirectional == 0)
        return;
    int position = kHeaderBits;
    bool inbound = false;
    uint64_t type = 0;
    while (teachInBitArray.TryRead(position, 2, type)) {
        // Code 0 is taken as teach-in information. An inbound-channels entry switches on
        // collecting, and a product-ID entry is followed by its announced byte count, which is
        // stepped over. A tail too short for 18 bits, such as the padding, fails Read and ends the
        // walk.
        if (type == 0) {
            TGenericProfileTeachInChannelDefn information;
            if (!information.Read(teachInBitArray, position))
                return;
            position += kTeachInDefnBits;
            if (information.GetTeachInSignalType() == TGenericProfileTeachInSignalType::gptsInboundChannels)
                inbound = true;
            else if (information.GetTeachInSignalType() == TGenericProfileTeachInSignalType::gptsProductId)
                position += 8 * information.GetInboundDefnByteCount(); // the product ID, not channel definitions
            continue;
        }
        // Types are 2 bits and 0 is handled above, so NewDefinition returns an object for every
        // code that reaches here. Definitions before the inbound marker are only stepped over by
        // their length.
        auto definition = NewDefinition(type);
        const int length = definition->DefinitionBitLength();
        if (inbound) {
            if (!definition->Read(teachInBitArray, position))
                return;
            Add(std::move(definition));
        }
        position += length;
    }
}

int TGenericProfileChannelDefnList::CompleteDataByteOffset(int index) const {
    // Sums the data widths of the channels before index and returns a count of bits, not bytes:
    // widths 10 and 8 before index 2 give 18, and index 0 gives 0. A teach-in entry before index
    // throws EInvalidEnOceanData.
    if (index < 0 || index >= Count())
        throw EInvalidEnOceanData("TGenericProfileChannelDefnList.CompleteDataByteOffset: Index out of range");
    int bits = 0;
    for (int i = 0; i < index; ++i) {
        const auto& item = *fItems[size_t(i)];
        if (item.GetChannelType() == TGenericProfileChannelType::gpcTeachIn)
            throw EInvalidEnOceanData(
                "TGenericProfileChannelDefnList.CompleteDataByteOffset: List contains teach-in information");
        bits += item.GetBitsUsedForDataRepresentation();
    }
    return bits;
}

TGenericProfileDataBitArray BuildGpTeachInBitArray(uint16_t manufacturerId, bool bidirectional,
                                                   TGenericProfileTeachInPurpose purpose,
                                                   const TGenericProfileChannelDefnList& supplied,
                                                   const TGenericProfileChannelDefnList& requested) {
    TGenericProfileDataBitArray bits;
    // Writes the header described at kHeaderBits, with the manufacturer ID cut to 11 bits: 0x80B
    // becomes 0x00B.
    AddBits(bits, manufacturerId & 0x7FF, 11);
    AddBits(bits, bidirectional ? 1 : 0, 1);
    AddBits(bits, static_cast<uint64_t>(purpose) & 3, 2);
    AddBits(bits, 0, 2);
    for (int i = 0; i < supplied.Count(); ++i)
        bits.CopyAndAppend(*supplied.GetItems(i).AsCdmDataBitArray());
    // Requested channels follow an inbound-channels marker, which is how the requested-channel
    // loader tells them from supplied ones; when none are requested, no marker is written. The
    // bidirectional flag comes from the caller alone, and without it the loader returns nothing.
    if (requested.Count() > 0) {
        bits.CopyAndAppend(*TGenericProfileTeachInChannelDefn(TGenericProfileTeachInSignalType::gptsInboundChannels)
                                .AsCdmDataBitArray());
        for (int i = 0; i < requested.Count(); ++i)
            bits.CopyAndAppend(*requested.GetItems(i).AsCdmDataBitArray());
    }
    // Pads to whole bytes, so BitArrayToBytes gets no partial tail from this builder.
    bits.PadArrayToByteBorder();
    return bits;
}

TDynamicByteArray BitArrayToBytes(const TGenericProfileDataBitArray& bits) {
    TDynamicByteArray bytes;
    // Emits whole bytes first, each read MSB first.
    for (int i = 0; i + 8 <= bits.Count(); i += 8)
        bytes.push_back(bits.AsByte(i, i + 7));
    if (bits.Count() % 8 != 0) {
        const int start = bits.Count() - bits.Count() % 8;
        // A tail shorter than a byte is left-aligned and padded with zeros: 3 leftover bits 1, 0,
        // 1 give 5 << 5 = 0xA0. An empty array gives no bytes.
        bytes.push_back(static_cast<uint8_t>(bits.AsByte(start, bits.Count() - 1) << (8 - bits.Count() % 8)));
    }
    return bytes;
}

} // namespace brevanti

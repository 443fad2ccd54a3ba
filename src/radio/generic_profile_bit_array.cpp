/*
 * Keeps a bit sequence in a std::vector<bool> in transmission order and edits it by index. Every
 * byte goes in and comes out most significant bit first, so Add and AsByte read the same bits back
 * in the same order. Insert and Delete do their moving through ShiftHigher and ShiftLower, which
 * grow or shrink the vector in place. Bad arguments throw std::runtime_error with fixed texts,
 * while TryRead reports a bad range by returning false.
 */
#include "radio/generic_profile_bit_array.h"

#include <stdexcept>

namespace brevanti {

namespace {

// The texts name TCdmDataBitArray as they stand; Add reuses the Insert text for a bad sigBits.
constexpr const char* kInsertError = "TCdmDataBitArray : Invalid arguments to Insert method";
constexpr const char* kDeleteError = "TCdmDataBitArray : Invalid arguments to Delete method";
constexpr const char* kAsByteError = "TCdmDataBitArray : Invalid arguments to AsByte method";
constexpr const char* kReplaceError = "TCdmDataBitArray : Invalid arguments to Replace method";

} // namespace

void TGenericProfileDataBitArray::Add(uint8_t aByte, int sigBits) {
    if (sigBits < 1 || sigBits > 8)
        throw std::runtime_error(kInsertError);
    // Walks from bit sigBits - 1 down to 0: Add(0b101, 3) appends 1, 0, 1, and any higher bits of
    // aByte are ignored.
    for (int bit = sigBits - 1; bit >= 0; --bit)
        fBits.push_back(((aByte >> bit) & 1) != 0);
}

void TGenericProfileDataBitArray::Add(const TDynamicByteArray& aByteArray) {
    // Reserves eight bits per byte up front so the loop of single-byte Add calls does not keep
    // regrowing the vector.
    fBits.reserve(fBits.size() + aByteArray.size() * 8);
    for (uint8_t b : aByteArray)
        Add(b, 8);
}

void TGenericProfileDataBitArray::Insert(int position, uint8_t aByte, int sigBits) {
    // position must name an existing bit, so Insert cannot append at the end and always throws on
    // an empty array, although ShiftHigher alone would accept position == Count.
    if (position < 0 || position >= Count() || sigBits < 1 || sigBits > 8)
        throw std::runtime_error(kInsertError);
    // Opens a gap of sigBits zero bits at position, and the loop then fills it MSB first; the bit
    // that was at position moves to position + sigBits.
    ShiftHigher(position, sigBits);
    for (int i = 0; i < sigBits; ++i)
        fBits[size_t(position + i)] = ((aByte >> (sigBits - 1 - i)) & 1) != 0;
}

void TGenericProfileDataBitArray::Delete(int startIdx, int endIdx) {
    // The range is inclusive: Delete(2, 4) removes three bits.
    if (startIdx < 0 || startIdx > endIdx || endIdx >= Count())
        throw std::runtime_error(kDeleteError);
    ShiftLower(startIdx, endIdx - startIdx + 1);
}

void TGenericProfileDataBitArray::ShiftHigher(int position, int count) {
    if (position < 0 || position > Count() || count < 1)
        throw std::runtime_error("TCdmDataBitArray : Invalid arguments to ShiftHigher method");
    fBits.insert(fBits.begin() + position, size_t(count), false);
}

void TGenericProfileDataBitArray::ShiftLower(int startIdx, int count) {
    if (startIdx < 0 || count < 1 || startIdx + count > Count())
        throw std::runtime_error("TCdmDataBitArray : Invalid arguments to ShiftLower method");
    fBits.erase(fBits.begin() + startIdx, fBits.begin() + startIdx + count);
}

void TGenericProfileDataBitArray::Replace(int startIdx, const TGenericProfileDataBitArray& source) {
    if (startIdx < 0 || startIdx > Count())
        throw std::runtime_error(kReplaceError);
    // Any bits between the old end and startIdx + source length are first added as false, then
    // overwritten; startIdx == Count appends the source.
    const size_t end = size_t(startIdx) + source.fBits.size();
    if (end > fBits.size())
        fBits.resize(end);
    for (size_t i = 0; i < source.fBits.size(); ++i)
        fBits[size_t(startIdx) + i] = source.fBits[i];
}

void TGenericProfileDataBitArray::CopyAndAppend(const TGenericProfileDataBitArray& source) {
    // Copy first: the source may be this array.
    const std::vector<bool> bits = source.fBits;
    fBits.insert(fBits.end(), bits.begin(), bits.end());
}

uint8_t TGenericProfileDataBitArray::AsByte(int startIdx, int endIdx) const {
    // Takes at most eight bits, MSB first and right-aligned: bits 1, 0, 1 give 5.
    if (startIdx < 0 || startIdx > endIdx || endIdx >= Count() || endIdx - startIdx + 1 > 8)
        throw std::runtime_error(kAsByteError);
    uint8_t value = 0;
    for (int i = startIdx; i <= endIdx; ++i)
        value = static_cast<uint8_t>(value << 1 | (fBits[size_t(i)] ? 1 : 0));
    return value;
}

uint64_t TGenericProfileDataBitArray::AsInteger() const {
    // Reads the whole array as one number; an empty array gives 0, and more than 64 bits throws.
    if (fBits.size() > 64)
        throw std::runtime_error("TGenericProfileDataBitArray: Overflow.  Invalid number of bits.");
    uint64_t value = 0;
    for (bool bit : fBits)
        value = value << 1 | (bit ? 1 : 0);
    return value;
}

bool TGenericProfileDataBitArray::TryRead(int startIdx, int bitCount, uint64_t& value) const {
    // Compares startIdx with Count - bitCount rather than adding them, so a large startIdx cannot
    // overflow the sum. bitCount 0 succeeds with value 0 for any startIdx from 0 to Count. value
    // is left untouched when false is returned.
    if (startIdx < 0 || bitCount < 0 || bitCount > 64 || startIdx > Count() - bitCount)
        return false;
    value = 0;
    for (int i = startIdx; i < startIdx + bitCount; ++i)
        value = value << 1 | (fBits[size_t(i)] ? 1 : 0);
    return true;
}

std::string TGenericProfileDataBitArray::AsString() const {
    std::string text;
    text.reserve(fBits.size());
    for (bool bit : fBits)
        text.push_back(bit ? '1' : '0');
    return text;
}

void TGenericProfileDataBitArray::LoadFromBitString(std::string_view aBitString) {
    // Builds into a local vector and assigns only at the end, so an invalid character leaves the
    // array as it was; an empty string clears it.
    std::vector<bool> bits;
    bits.reserve(aBitString.size());
    for (char c : aBitString) {
        if (c != '0' && c != '1')
            throw std::runtime_error("TGenericProfileDataBitArray.LoadFromBitString:  Invalid string representation");
        bits.push_back(c == '1');
    }
    fBits = std::move(bits);
}

void TGenericProfileDataBitArray::PadArrayToByteBorder() {
    // Appends zero bits up to the next multiple of eight: 13 bits become 16, and 16 stay 16.
    while (fBits.size() % 8 != 0)
        fBits.push_back(false);
}

std::unique_ptr<TGenericProfileDataBitArray> TGenericProfileDataBitArray::CreateCopy() const {
    auto copy = std::make_unique<TGenericProfileDataBitArray>();
    copy->Assign(*this);
    return copy;
}

} // namespace brevanti

/*
 * Converts between integers and little-endian byte arrays of 1 to 8 bytes, compares and copies
 * such arrays, and turns bytes into hexadecimal text and back. The integer writers always emit at
 * least the requested length and widen only as far as the value needs. The readers take any 1 to 8
 * bytes, and the signed reader sign-extends from the last byte. THexTextParser keeps an unpaired
 * digit between Parse calls so that text may arrive in chunks, and Finish must be called at the
 * end to reject a dangling digit, as HexToBytes does.
 */
#include "radio/conversion_utils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brevanti {

namespace {

void CheckLength(int length) {
    if (length < 1 || length > 8)
        throw std::runtime_error("Invalid length");
}

} // namespace

TDynamicByteArray IntToDynamicByteArray(int64_t value, int length) {
    CheckLength(length);
    if (value >= 0)
        return IntToDynamicByteArray(static_cast<uint64_t>(value), length);
    // The fewest two's-complement bytes that still read back as this value; never fewer than asked.
    int needed = 1;
    // Example: -200 fails the one-byte test (-200 < -128) but passes the two-byte one, so with
    // length 1 it becomes 38 FF, least significant byte first.
    while (needed < 8 && value < -(int64_t(1) << (8 * needed - 1)))
        ++needed;
    const int size = std::max(length, needed);
    TDynamicByteArray result(static_cast<size_t>(size));
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < size; ++i)
        result[size_t(i)] = static_cast<uint8_t>(bits >> (8 * i));
    return result;
}

TDynamicByteArray IntToDynamicByteArray(uint64_t value, int length) {
    CheckLength(length);
    TDynamicByteArray result;
    // Bytes go out least significant first: at least length of them, and more while higher bytes
    // are nonzero. Example: 0x1234 with length 1 gives 34 12.
    for (int i = 0; i < 8 && (i < length || (value >> (8 * i)) != 0); ++i)
        result.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return result;
}

uint64_t DynamicByteArrayToUnsignedInt(const TDynamicByteArray& array) {
    if (array.empty() || array.size() > 8)
        throw std::runtime_error("DynamicByteArrayToUnsignedInt:  Invalid array passed");
    uint64_t value = 0;
    // The last array byte is the most significant.
    for (size_t i = array.size(); i-- > 0;)
        value = value << 8 | array[i];
    return value;
}

int64_t DynamicByteArrayToSignedInt(const TDynamicByteArray& array) {
    if (array.empty() || array.size() > 8)
        throw std::runtime_error("DynamicByteArrayToSignedInt:  Invalid array passed");
    uint64_t value = 0;
    for (size_t i = array.size(); i-- > 0;)
        value = value << 8 | array[i];
    // Sign-extension uses the top bit of the last byte, so {38 FF} reads as -200. An 8-byte array
    // already fills the value and needs no extension.
    if ((array.back() & 0x80) != 0 && array.size() < 8)
        value |= ~uint64_t(0) << (8 * array.size());
    return static_cast<int64_t>(value);
}

bool DynamicByteArraysEqual(const TDynamicByteArray& a, const TDynamicByteArray& b) {
    return a == b;
}

void DynamicByteArrayCopy(const TDynamicByteArray& source, TDynamicByteArray& dest) {
    dest = source;
}

void DynamicByteArrayReverse(TDynamicByteArray& array) {
    std::reverse(array.begin(), array.end());
}

json DynamicByteArrayToJSONArray(const TDynamicByteArray& array) {
    json result = json::array();
    for (uint8_t b : array)
        result.push_back(b);
    return result;
}

bool DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(const TDynamicByteArray& a, const TDynamicByteArray& b) {
    constexpr size_t kEntries = 20, kEntrySize = 12;
    // Both arrays must hold exactly 20 entries of 12 bytes each. Each entry's trailing bytes, from
    // byte 7 or byte 8 up to byte 11, are never compared.
    if (a.size() != kEntries * kEntrySize || b.size() != kEntries * kEntrySize)
        return false;
    for (size_t e = 0; e < kEntries; ++e) {
        const size_t base = e * kEntrySize;
        // Rocker entries carry their button in byte 7; every other entry is identified by its first 7 bytes.
        const bool rocker = a[base + 4] == 0xF6 && a[base + 5] == 0x02;
        const size_t compared = rocker ? 8 : 7;
        if (!std::equal(a.begin() + long(base), a.begin() + long(base + compared), b.begin() + long(base)))
            return false;
    }
    return true;
}

int HighestSetBit(const std::vector<bool>& bits) {
    for (size_t i = bits.size(); i-- > 0;)
        if (bits[i])
            return static_cast<int>(i);
    // Returns -1 when no bit is set, which includes an empty vector.
    return -1;
}

double MapValueToNewRange(double value, double fromMin, double fromMax, double toMin, double toMax) {
    // The mapping is linear: 5 from 0..10 to 0..100 gives 50. Both ranges must increase and the
    // value must lie in the source range, otherwise it raises. A point range maps only its single
    // value to the single target.
    if (fromMin < fromMax && toMin < toMax && fromMin <= value && value <= fromMax)
        return toMin + (value - fromMin) * (toMax - toMin) / (fromMax - fromMin);
    if (fromMin == fromMax && toMin == toMax && value == fromMin)
        return toMin;
    throw std::runtime_error("Invalid arguments passed to MapValueToNewRange");
}

std::string BytesToHex(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Digits are upper-case, two per byte, with no separators.
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    return text;
}

TDynamicByteArray THexTextParser::Parse(std::string_view text) {
    TDynamicByteArray bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (char c : text) {
        // Whitespace is skipped anywhere, even between the two digits of one byte.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            continue;
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            throw EConvertError(std::string("'") + c + "' is not a hexadecimal digit");
        // fPending holds the first digit of an unfinished byte, or -1 when there is none, and it
        // survives across Parse calls. When a call raises, the bytes it had already parsed are not
        // returned.
        if (fPending < 0) {
            fPending = nibble;
        } else {
            bytes.push_back(static_cast<uint8_t>(fPending << 4 | nibble));
            fPending = -1;
        }
    }
    return bytes;
}

void THexTextParser::Finish() const {
    if (fPending >= 0)
        throw EConvertError("Odd number of hexadecimal digits");
}

TDynamicByteArray HexToBytes(std::string_view text) {
    THexTextParser parser;
    TDynamicByteArray bytes = parser.Parse(text);
    parser.Finish();
    return bytes;
}

} // namespace brevanti

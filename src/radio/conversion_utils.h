#pragma once

#include "radio/enocean_ids.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brevanti {

using json = nlohmann::ordered_json;

// Little-endian conversions (element 0 least significant). A value that needs more than `length` bytes is never
// cut silently: the result is longer than asked, so the caller's length check sees it.
// A negative value is written as its two's-complement image.
TDynamicByteArray IntToDynamicByteArray(int64_t value, int length);
TDynamicByteArray IntToDynamicByteArray(uint64_t value, int length);
template <typename T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, int64_t>)&&(!std::is_same_v<T, uint64_t>)TDynamicByteArray
    IntToDynamicByteArray(T value, int length) {
    if constexpr (std::is_signed_v<T>)
        return IntToDynamicByteArray(static_cast<int64_t>(value), length);
    else
        return IntToDynamicByteArray(static_cast<uint64_t>(value), length);
}
uint64_t DynamicByteArrayToUnsignedInt(const TDynamicByteArray& array);
int64_t DynamicByteArrayToSignedInt(const TDynamicByteArray& array);
bool DynamicByteArraysEqual(const TDynamicByteArray& a, const TDynamicByteArray& b);
void DynamicByteArrayCopy(const TDynamicByteArray& source, TDynamicByteArray& dest);
void DynamicByteArrayReverse(TDynamicByteArray& array);
json DynamicByteArrayToJSONArray(const TDynamicByteArray& array);
// Legacy controller link tables: 20 entries of 12 bytes; only the identifying bytes of each entry count.
bool DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(const TDynamicByteArray& a, const TDynamicByteArray& b);
int HighestSetBit(const std::vector<bool>& bits);

double MapValueToNewRange(double value, double fromMin, double fromMax, double toMin, double toMax);

// Hex helpers shared by the CLI, the simulator and the tests.
std::string BytesToHex(const uint8_t* data, size_t size);
inline std::string BytesToHex(const TDynamicByteArray& bytes) {
    return BytesToHex(bytes.data(), bytes.size());
}
// Whitespace is ignored; raises EConvertError on anything else that is not a pair of hex digits.
TDynamicByteArray HexToBytes(std::string_view text);

// Hex text arriving in pieces (a stream read block by block): a pair of digits may be split between pieces.
class THexTextParser {
public:
    // The bytes completed by this piece; raises EConvertError on a character that is neither whitespace nor a digit.
    TDynamicByteArray Parse(std::string_view text);
    // Raises EConvertError when a digit is left without its pair.
    void Finish() const;

private:
    int fPending = -1;
};

} // namespace brevanti

/*
 * Parses integer and address texts, converts 32-bit radio addresses between byte arrays, integers
 * and 64-bit form, and keeps per-device lists of distinct profiles. StrToInt64, StringToRadioId
 * and StringToUnlockCode share one parser, ParseInteger. It only splits the text into sign, base
 * and magnitude, and each caller applies its own range. TEnOceanRadioIdEepList owns one
 * TEnOceanRadioIdEeps per address, found by linear search, and each of those holds its profiles
 * without duplicates.
 */
#include "radio/enocean_ids.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace brevanti {

namespace {

[[noreturn]] void NotAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// Sign and base are kept apart from the magnitude so each caller can apply its own range; the
// magnitude holds at most 64 bits.
struct ParsedInteger {
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
};

// Only leading spaces and tabs are skipped, so anything after the digits fails, trailing blanks
// included. One sign is allowed before the base prefix, so "-$10" parses as negative hex.
// from_chars into an unsigned type rejects a second sign and reports a magnitude above 64 bits as
// an error, so both raise EConvertError.
ParsedInteger ParseInteger(std::string_view text) {
    ParsedInteger result;
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        result.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s.front() == '$') {
        result.hex = true;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        result.hex = true;
        s.remove_prefix(2);
    }
    // Empty text, or a sign or prefix with no digits after it, is rejected here.
    if (s.empty())
        NotAnInteger(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), result.magnitude, result.hex ? 16 : 10);
    if (ec != std::errc() || end != s.data() + s.size())
        NotAnInteger(text);
    return result;
}

} // namespace

int64_t StrToInt64(std::string_view text) {
    const ParsedInteger p = ParseInteger(text);
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
    if (p.negative) {
        // Negative magnitudes may reach 2^63, the most negative int64_t. ~m + 1 forms the two's
        // complement, so "-1" gives 0xFFFFFFFFFFFFFFFF, which reads back as -1.
        if (p.magnitude > kMax + 1)
            NotAnInteger(text);
        return static_cast<int64_t>(~p.magnitude + 1);
    }
    // Hexadecimal texts may use all 64 bits, as the two's-complement image of a negative number.
    if (p.magnitude > kMax && !p.hex)
        NotAnInteger(text);
    // Example: "$FFFFFFFFFFFFFFFF" returns -1, while the same value written in decimal was
    // rejected above.
    return static_cast<int64_t>(p.magnitude);
}

// Element 3 is printed first, so the text reads most significant byte first: {04,03,02,01} gives
// "01020304".
std::string RadioIdToString(const TEnOceanRadioId& radioId) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", radioId[3], radioId[2], radioId[1], radioId[0]);
    return text;
}

TEnOceanRadioId StringToRadioId(std::string_view text) {
    // 80000000..FFFFFFFF keep their bits, and so do negative decimals down to -2^31; nothing wider is an address.
    const ParsedInteger p = ParseInteger(text);
    // Negative hex is never accepted. Example: "-1" becomes FFFFFFFF, the broadcast address, and
    // "-2147483648" becomes 80000000, while "$100000000" fails.
    const bool fits = p.negative ? !p.hex && p.magnitude <= 0x80000000ULL : p.magnitude <= 0xFFFFFFFFULL;
    if (!fits)
        NotAnInteger(text);
    return Uint32ToRadioId(p.negative ? static_cast<uint32_t>(~p.magnitude + 1) : static_cast<uint32_t>(p.magnitude));
}

// Uses the same parsing and 32-bit range as a radio address.
TEnOceanRemanSecurityCode StringToUnlockCode(std::string_view text) {
    return StringToRadioId(text);
}

uint32_t RadioIdToUint32(const TEnOceanRadioId& radioId) {
    return uint32_t(radioId[0]) | uint32_t(radioId[1]) << 8 | uint32_t(radioId[2]) << 16 | uint32_t(radioId[3]) << 24;
}

// Zero-extends the 32-bit value; the upper half is always 0.
uint64_t RadioIdToUint64(const TEnOceanRadioId& radioId) {
    return RadioIdToUint32(radioId);
}

TEnOceanRadioId Uint32ToRadioId(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The address fills the four low elements and the upper four are zero; RadioId64BitTo32Bit drops
// those again.
TEnOceanRadioId64Bit RadioIdTo64Bit(const TEnOceanRadioId& radioId) {
    return {radioId[0], radioId[1], radioId[2], radioId[3], 0, 0, 0, 0};
}

TEnOceanRadioId RadioId64BitTo32Bit(const TEnOceanRadioId64Bit& radioId) {
    return {radioId[0], radioId[1], radioId[2], radioId[3]};
}

std::string TEnOceanEEP::AsString() const {
    char text[9];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X", RORG, Func, DevType);
    return text;
}

// Every '-' is dropped wherever it stands, and the six remaining characters are read as three hex
// pairs. The fields change only after all three pairs parse, so a failure leaves the EEP as it
// was.
void TEnOceanEEP::FromString(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != '-')
            digits += c;
    if (digits.size() != 6)
        throw EInvalidEnOceanData("String cannot be converted to EEP");
    uint8_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const char* first = digits.data() + 2 * i;
        auto [end, ec] = std::from_chars(first, first + 2, parts[i], 16);
        if (ec != std::errc() || end != first + 2)
            NotAnInteger("$" + digits.substr(2 * i, 2));
    }
    SetEEP(parts[0], parts[1], parts[2]);
}

void TEnOceanEEP::SetEEP(uint8_t rorg, uint8_t func, uint8_t devType) {
    RORG = rorg;
    Func = func;
    DevType = devType;
}

// Orders by RORG, then Func, then DevType, and returns the byte difference as the sign. The
// difference always fits int because each field is 0..255.
int TEnOceanEEPComparer::Compare(const TEnOceanEEP& left, const TEnOceanEEP& right) {
    if (left.RORG != right.RORG)
        return int(left.RORG) - int(right.RORG);
    if (left.Func != right.Func)
        return int(left.Func) - int(right.Func);
    return int(left.DevType) - int(right.DevType);
}

void TEnOceanRadioIdEeps::AddEEP(const TEnOceanEEP& eep) {
    // The linear search keeps each profile at most once, in first-seen order.
    if (IndexOf(eep) < 0)
        fEEPs.push_back(eep);
}

void TEnOceanRadioIdEeps::RemoveEEP(const TEnOceanEEP& eep) {
    // Removes every equal entry, though AddEEP lets in at most one.
    std::erase(fEEPs, eep);
}

int TEnOceanRadioIdEeps::IndexOf(const TEnOceanEEP& eep) const {
    auto it = std::find(fEEPs.begin(), fEEPs.end(), eep);
    return it == fEEPs.end() ? -1 : static_cast<int>(it - fEEPs.begin());
}

void TEnOceanRadioIdEeps::SortEEPs() {
    // The comparer's "< 0" test gives ascending order by RORG, Func and DevType.
    std::stable_sort(fEEPs.begin(), fEEPs.end(), TEnOceanEEPComparer());
}

const TEnOceanEEP& TEnOceanRadioIdEeps::GetEEPs(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("Argument out of range");
    return fEEPs[size_t(index)];
}

// A linear scan that returns the first item with this address, or nullptr.
TEnOceanRadioIdEeps* TEnOceanRadioIdEepList::Find(const TEnOceanRadioId& radioId) const {
    for (const auto& item : fItems)
        if (item->GetRadioId() == radioId)
            return item.get();
    return nullptr;
}

// Each address ends up with one item. A repeated address adds to that item's profiles, and a
// repeated address and profile pair changes nothing.
void TEnOceanRadioIdEepList::AddItem(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep) {
    TEnOceanRadioIdEeps* item = Find(radioId);
    if (!item) {
        // Items are held by unique_ptr, so the pointer taken here and references handed out by
        // GetItems stay valid when fItems grows.
        fItems.push_back(std::make_unique<TEnOceanRadioIdEeps>(radioId));
        item = fItems.back().get();
    }
    item->AddEEP(eep);
}

bool TEnOceanRadioIdEepList::Contains(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep) const {
    const TEnOceanRadioIdEeps* item = Find(radioId);
    return item && item->IndexOf(eep) >= 0;
}

// Hands out a mutable item from a const list, because each item is a separate heap object.
TEnOceanRadioIdEeps& TEnOceanRadioIdEepList::GetItems(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("Argument out of range");
    return *fItems[size_t(index)];
}

} // namespace brevanti

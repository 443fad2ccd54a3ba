/*
 * Creates, parses, formats and hashes GUIDs. A new identifier takes two 64-bit words from a
 * replaceable random source guarded by one mutex, and falls back to a per-thread generator when no
 * source is set. Text conversion uses a single table of byte offsets, so parsing and formatting
 * agree on where each byte's digits sit.
 */
#include "model/guid.h"

#include "radio/enocean_errors.h"

#include <cstring>
#include <mutex>
#include <random>

namespace brevanti {

namespace {

std::mutex gRandomMutex;
TGuidRandomSource gRandomSource;

uint64_t DefaultRandom() {
    // Seeded once per thread from four operating-system values, so threads never share an engine.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine();
}

// Maps one hexadecimal digit of either case to 0..15, and anything else to -1 so the parser can
// reject it.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Offsets of the two hexadecimal digits of each byte in the unbraced 36-character form.
constexpr int kByteOffsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

// The same mutex guards the source in NewGuid, so a source is never swapped in the middle of a
// draw.
void SetGuidRandomSource(TGuidRandomSource source) {
    std::lock_guard lock(gRandomMutex);
    gRandomSource = std::move(source);
}

TGuid TGuid::NewGuid() {
    uint64_t high, low;
    {
        // Both words are drawn under one lock, so they always come from the same source.
        std::lock_guard lock(gRandomMutex);
        if (gRandomSource) {
            high = gRandomSource();
            low = gRandomSource();
        } else {
            high = DefaultRandom();
            low = DefaultRandom();
        }
    }
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        // Unpacks big-endian: i = 0 puts bits 63..56 into byte 0, and i = 7 puts bits 7..0 into
        // byte 7.
        bytes[size_t(i)] = static_cast<uint8_t>(high >> (56 - 8 * i));
        bytes[size_t(8 + i)] = static_cast<uint8_t>(low >> (56 - 8 * i));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // The version bits also keep any source, even one that yields zeros, from producing the empty GUID ("none").
    return TGuid(bytes);
}

std::optional<TGuid> TGuid::TryParse(std::string_view text) {
    // Example: "{01234567-89AB-CDEF-0123-456789ABCDEF}" is 38 characters; the unbraced form or
    // added whitespace fails here.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    const std::string_view body = text.substr(1, 36);
    if (body[8] != '-' || body[13] != '-' || body[18] != '-' || body[23] != '-')
        return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    // The digits are read at the table offsets, which skip the dashes at 8, 13, 18 and 23; "AB" at
    // offset 0 gives byte 0xAB.
    for (int i = 0; i < 16; ++i) {
        const int hi = HexValue(body[size_t(kByteOffsets[i])]);
        const int lo = HexValue(body[size_t(kByteOffsets[i] + 1)]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[size_t(i)] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return TGuid(bytes);
}

TGuid TGuid::Parse(std::string_view text) {
    if (auto guid = TryParse(text))
        return *guid;
    throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
}

std::string TGuid::ToStringNoBraces() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Filled with dashes first; the loop overwrites every digit position and leaves the dashes at
    // 8, 13, 18 and 23.
    std::string text(36, '-');
    for (int i = 0; i < 16; ++i) {
        text[size_t(kByteOffsets[i])] = kDigits[fBytes[size_t(i)] >> 4];
        text[size_t(kByteOffsets[i] + 1)] = kDigits[fBytes[size_t(i)] & 0x0F];
    }
    return text;
}

std::string TGuid::ToString() const {
    return "{" + ToStringNoBraces() + "}";
}

size_t TGuid::Hash() const noexcept {
    // Both halves folded and mixed (a 64-bit finaliser): cheap, and well spread also for structured GUIDs
    // whose variation sits in only a few bytes.
    uint64_t words[2];
    // memcpy reads the 16 bytes as two words without alignment or aliasing trouble.
    std::memcpy(words, fBytes.data(), 16);
    uint64_t hash = words[0] ^ (words[1] * 0x9E3779B97F4A7C15ull);
    // Folding the high half down keeps the variation when size_t is narrower than 64 bits.
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    hash ^= hash >> 32;
    return static_cast<size_t>(hash);
}

} // namespace brevanti

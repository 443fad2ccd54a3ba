/*
 * Encodes bytes as base64 with the standard alphabet and "=" padding, and decodes such text back
 * into bytes. The encoder packs each three input bytes into a 24-bit value and emits its four
 * 6-bit digits, then pads a one- or two-byte tail. The decoder feeds 6-bit digits into an
 * accumulator, emits three bytes per four digits and checks any leftover digits against the
 * padding count.
 */
#include "db/base64.h"

namespace brevanti {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of one alphabet character, or -1 for anything else, "=" included, which
// the decoder handles before calling this.
int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // A one-byte tail keeps two digits and two "=", e.g. 0x4D gives v = 0x4D0000, digits 19 and
    // 16, "TQ=="; a two-byte tail keeps three digits and one "=".
    if (const size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2)
            v |= uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t accumulator = 0;
    int digits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = DigitValue(c);
        if (value < 0 || padding > 0) // nothing may follow the padding
            return std::nullopt;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        if (++digits == 4) {
            out.push_back(static_cast<uint8_t>(accumulator >> 16));
            out.push_back(static_cast<uint8_t>(accumulator >> 8));
            out.push_back(static_cast<uint8_t>(accumulator));
            accumulator = 0;
            digits = 0;
        }
    }
    // Leftover digits decide the tail: one digit has only 6 bits and cannot make a byte; two
    // digits carry 12 bits, of which the top 8 are a byte; three carry 18 bits, two bytes and 2
    // spare bits. The padding must be absent or exactly fill the group.
    switch (digits) {
    case 0:
        // Padding after a complete group, as in "QUJD=", is refused.
        if (padding != 0)
            return std::nullopt;
        break;
    case 1:
        return std::nullopt;
    case 2:
        if (padding != 0 && padding != 2)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(accumulator >> 4));
        break;
    case 3:
        if (padding != 0 && padding != 1)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(accumulator >> 10));
        out.push_back(static_cast<uint8_t>(accumulator >> 2));
        break;
    }
    return out;
}

} // namespace brevanti

#include "model/json_out.h"

#include <array>
#include <cmath>

namespace brevanti {

namespace {

// Text that dump copies unchanged: valid UTF-8 without control characters, quotes or backslashes.
bool CopiedVerbatim(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\')
                return false;
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + size_t(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            code = code << 6 | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

} // namespace

void TJsonTextOut::String(std::string_view value) {
    if (CopiedVerbatim(value)) {
        fText += '"';
        fText += value;
        fText += '"';
        return;
    }
    // Escapes and invalid bytes: exactly what the value's own dump writes.
    fText += json(std::string(value)).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool JsonWholeNumber(double value, int64_t& whole) {
    // Below 2^53 every whole double is exactly an integer and the integer text reads back as that double.
    constexpr double kExactLimit = 9007199254740992.0;
    if (!(std::fabs(value) < kExactLimit) || std::trunc(value) != value)
        return false;
    whole = static_cast<int64_t>(value);
    return true;
}

void TJsonTextOut::Double(double value) {
    int64_t whole;
    if (JsonWholeNumber(value, whole)) {
        Integer(whole);
        return;
    }
    if (!std::isfinite(value)) {
        fText += "null";
        return;
    }
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    fText.append(buffer.data(), end);
}

} // namespace brevanti

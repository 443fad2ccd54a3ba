#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brevanti {

// A 128-bit identifier. The bytes are held in the order of the text form, so equality, ordering and hashing all
// agree with the text: {01234567-89AB-CDEF-0123-456789ABCDEF}.
class TGuid {
public:
    constexpr TGuid() = default;
    explicit constexpr TGuid(const std::array<uint8_t, 16>& bytes) : fBytes(bytes) {}

    // A random (version 4) identifier drawn from the current random source.
    static TGuid NewGuid();

    // The braced 38-character form; hexadecimal digits of either case. Anything else gives no value.
    static std::optional<TGuid> TryParse(std::string_view text);
    // As TryParse, raising EConvertError on malformed text.
    static TGuid Parse(std::string_view text);

    // Braced, upper-case: the form of project files and tree tags.
    std::string ToString() const;
    // 36 characters without braces: the form the library database stores.
    std::string ToStringNoBraces() const;

    bool IsEmpty() const { return fBytes == std::array<uint8_t, 16>{}; }
    const std::array<uint8_t, 16>& Bytes() const { return fBytes; }
    size_t Hash() const noexcept;

    // Two 8-byte words instead of a 16-byte memcmp: GUIDs are compared in every index look-up.
    friend bool operator==(const TGuid& left, const TGuid& right) {
        uint64_t l[2], r[2];
        std::memcpy(l, left.fBytes.data(), 16);
        std::memcpy(r, right.fBytes.data(), 16);
        return ((l[0] ^ r[0]) | (l[1] ^ r[1])) == 0;
    }
    friend std::strong_ordering operator<=>(const TGuid&, const TGuid&) = default;

private:
    std::array<uint8_t, 16> fBytes{};
};

inline constexpr TGuid kEmptyGuid{};

// Supplies 64 random bits per call. Tests install a seeded source to get repeatable identifiers; an empty function
// restores the default (a per-thread generator seeded from the operating system).
using TGuidRandomSource = std::function<uint64_t()>;
void SetGuidRandomSource(TGuidRandomSource source);

struct TGuidHash {
    size_t operator()(const TGuid& guid) const noexcept { return guid.Hash(); }
};

} // namespace brevanti

template <> struct std::hash<brevanti::TGuid> {
    size_t operator()(const brevanti::TGuid& guid) const noexcept { return guid.Hash(); }
};

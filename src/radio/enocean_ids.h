#pragma once

#include "radio/enocean_errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevanti {

using TDynamicByteArray = std::vector<uint8_t>;

// Little-endian image of the 32-bit address: element 0 is the least significant byte. The air and device memory
// carry it most significant byte first.
using TEnOceanRadioId = std::array<uint8_t, 4>;
using TEnOceanRemanSecurityCode = std::array<uint8_t, 4>;
using TEnOceanRadioId64Bit = std::array<uint8_t, 8>;
using TEnOceanRadioId64BitArray = std::vector<TEnOceanRadioId64Bit>;

inline constexpr TEnOceanRadioId kBroadcastRadioId{0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr TEnOceanRadioId kNoRadioId{0, 0, 0, 0};

std::string RadioIdToString(const TEnOceanRadioId& radioId);
// Decimal, or "$" (also "0x") followed by hexadecimal digits; the value must fit 32 bits (negative decimals keep
// their two's-complement bits). Anything else raises EConvertError.
TEnOceanRadioId StringToRadioId(std::string_view text);
TEnOceanRemanSecurityCode StringToUnlockCode(std::string_view text);
uint64_t RadioIdToUint64(const TEnOceanRadioId& radioId);
uint32_t RadioIdToUint32(const TEnOceanRadioId& radioId);
TEnOceanRadioId Uint32ToRadioId(uint32_t value);
TEnOceanRadioId64Bit RadioIdTo64Bit(const TEnOceanRadioId& radioId);
TEnOceanRadioId RadioId64BitTo32Bit(const TEnOceanRadioId64Bit& radioId);

// Parses an integer text the way every numeric field of the system does; raises EConvertError.
int64_t StrToInt64(std::string_view text);

struct TEnOceanEEP {
    uint8_t RORG = 0;
    uint8_t Func = 0;
    uint8_t DevType = 0;

    std::string AsString() const;
    // Accepts A5-02-05, A50205 and A5-0205 alike.
    void FromString(std::string_view text);
    void SetEEP(uint8_t rorg, uint8_t func, uint8_t devType);

    friend bool operator==(const TEnOceanEEP&, const TEnOceanEEP&) = default;
};

struct TEnOceanEEPComparer {
    static int Compare(const TEnOceanEEP& left, const TEnOceanEEP& right);
    bool operator()(const TEnOceanEEP& left, const TEnOceanEEP& right) const { return Compare(left, right) < 0; }
};

// One device and the distinct profiles seen for it, in insertion order until sorted.
class TEnOceanRadioIdEeps {
public:
    explicit TEnOceanRadioIdEeps(const TEnOceanRadioId& radioId) : fRadioId(radioId) {}

    const TEnOceanRadioId& GetRadioId() const { return fRadioId; }
    void AddEEP(const TEnOceanEEP& eep);
    void RemoveEEP(const TEnOceanEEP& eep);
    int IndexOf(const TEnOceanEEP& eep) const;
    void ClearEEPs() { fEEPs.clear(); }
    void SortEEPs();
    const TEnOceanEEP& GetEEPs(int index) const;
    int Count() const { return static_cast<int>(fEEPs.size()); }

private:
    TEnOceanRadioId fRadioId;
    std::vector<TEnOceanEEP> fEEPs;
};

class TEnOceanRadioIdEepList {
public:
    void AddItem(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep);
    bool Contains(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep) const;
    TEnOceanRadioIdEeps& GetItems(int index) const;
    int Count() const { return static_cast<int>(fItems.size()); }

private:
    TEnOceanRadioIdEeps* Find(const TEnOceanRadioId& radioId) const;
    std::vector<std::unique_ptr<TEnOceanRadioIdEeps>> fItems;
};

} // namespace brevanti

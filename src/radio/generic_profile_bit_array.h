#pragma once

#include "radio/enocean_ids.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevanti {

// A growable array of bits in transmission order: bit 0 is the most significant bit of the first byte read. All
// generic-profile decoding works on it. Bad arguments raise std::runtime_error with the texts callers rely on.
class TGenericProfileDataBitArray {
public:
    // Appends the low sigBits bits of aByte, most significant first (sigBits 1 to 8).
    void Add(uint8_t aByte, int sigBits);
    void Add(const TDynamicByteArray& aByteArray);
    void Insert(int position, uint8_t aByte, int sigBits);
    void Delete(int startIdx, int endIdx);
    // Overwrites from startIdx with the source's bits; the array grows when the source runs past its end.
    void Replace(int startIdx, const TGenericProfileDataBitArray& source);
    void CopyAndAppend(const TGenericProfileDataBitArray& source);
    uint8_t AsByte(int startIdx, int endIdx) const;
    uint64_t AsInteger() const;
    std::string AsString() const;
    void LoadFromBitString(std::string_view aBitString);
    void PadArrayToByteBorder();
    void Clear() { fBits.clear(); }
    void Assign(const TGenericProfileDataBitArray& source) { fBits = source.fBits; }
    std::unique_ptr<TGenericProfileDataBitArray> CreateCopy() const;

    int Count() const { return static_cast<int>(fBits.size()); }
    bool GetBits(int index) const { return fBits.at(static_cast<size_t>(index)); }
    // Reads up to 64 bits from startIdx as an unsigned number; false when they do not all lie inside the array.
    bool TryRead(int startIdx, int bitCount, uint64_t& value) const;

private:
    void ShiftHigher(int position, int count);
    void ShiftLower(int startIdx, int count);

    std::vector<bool> fBits;
};

} // namespace brevanti

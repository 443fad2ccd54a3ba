#pragma once

#include <cstdint>

namespace brevanti {

enum class TEnOceanRlcAlgorithm : uint8_t { rlcAlgoNone = 0, rlcAlgo16Bit = 1, rlcAlgo24Bit = 2, rlcAlgo32Bit = 3 };
enum class TEnOceanRlcTx : uint8_t { rlcTxNo = 0, rlcTxYes = 1 };
// A received value 3 is kept as it is.
enum class TEnOceanMacAlgorithm : uint8_t { rlcMacAlgoNone = 0, rlcMacAlgoAES128_3 = 1, rlcMacAlgoAES128_4 = 2 };
// Received values 5 to 7 are kept as they are.
enum class TEnOceanDataEncryptionMethod : uint8_t {
    demNone = 0,
    demVEAS_AES128_RND = 1,
    demNA = 2,
    demVAES_AES128_RLC = 3,
    demAES_CBC_AES128 = 4,
};

// The EnOcean security level format byte: RLC algorithm (bits 7-6), RLC transmitted (bit 5), MAC algorithm
// (bits 4-3), data encryption (bits 2-0). Each setter replaces only its field.
class TEnOceanSecurityLevelFormat {
public:
    TEnOceanSecurityLevelFormat() = default;
    explicit TEnOceanSecurityLevelFormat(uint8_t value) : fValue(value) {}

    void Clear() { fValue = 0; }
    void Assign(const TEnOceanSecurityLevelFormat& source) { fValue = source.fValue; }
    uint8_t GetAsByte() const { return fValue; }
    void SetAsByte(uint8_t value) { fValue = value; }

    TEnOceanRlcAlgorithm GetRlcAlgorithm() const { return static_cast<TEnOceanRlcAlgorithm>(fValue >> 6); }
    void SetRlcAlgorithm(TEnOceanRlcAlgorithm value) { Put(0xC0, 6, static_cast<uint8_t>(value)); }
    TEnOceanRlcTx GetRlcTx() const { return static_cast<TEnOceanRlcTx>((fValue >> 5) & 0x01); }
    void SetRlcTx(TEnOceanRlcTx value) { Put(0x20, 5, static_cast<uint8_t>(value)); }
    TEnOceanMacAlgorithm GetMacAlgorithm() const { return static_cast<TEnOceanMacAlgorithm>((fValue >> 3) & 0x03); }
    void SetMacAlgorithm(TEnOceanMacAlgorithm value) { Put(0x18, 3, static_cast<uint8_t>(value)); }
    TEnOceanDataEncryptionMethod GetDataEncryption() const {
        return static_cast<TEnOceanDataEncryptionMethod>(fValue & 0x07);
    }
    void SetDataEncryption(TEnOceanDataEncryptionMethod value) { Put(0x07, 0, static_cast<uint8_t>(value)); }

    friend bool operator==(const TEnOceanSecurityLevelFormat&, const TEnOceanSecurityLevelFormat&) = default;

private:
    void Put(uint8_t mask, int shift, uint8_t value) {
        fValue = static_cast<uint8_t>((fValue & ~mask) | ((value << shift) & mask));
    }

    uint8_t fValue = 0;
};

} // namespace brevanti

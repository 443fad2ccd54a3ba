/*
 * Maps the raw codes of generic-profile channel definitions to numbers (definition bit lengths,
 * data resolutions in bits and scaling factors) and to display names. Each look-up indexes a table
 * by the enumeration's underlying code. The numeric helpers check the code with IsValid first and
 * raise EInvalidEnOceanData for the reserved code 0 or a code past the table. The name functions
 * never raise; they answer "Unknown" for any code past their table.
 */
#include "radio/generic_profile_types.h"

#include "radio/enocean_errors.h"

#include <array>

namespace brevanti {

namespace {

// The raw code is the index, so each names table must list its entries in the order of the
// enumeration's values. Any code at or past N, e.g. 40 against the 33 data signal names, gives
// "Unknown" instead of reading past the array.
template <size_t N> std::string NameOf(const std::array<const char*, N>& names, uint8_t value) {
    return value < N ? names[value] : "Unknown";
}

// Indexed by the resolution code, so gpdr8Bit (code 6) gives kResolutionBits[6] = 8. Entry 0
// belongs to the reserved code and is never returned, because IsValid rejects 0.
constexpr std::array<int, 13> kResolutionBits{0, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};

// Indexed by the scaling code, so gpsfTen2 (code 3) gives 100 and gpsfTenNeg1 (code 9) gives 0.1.
// Entry 0 is unreachable for the same reason as in kResolutionBits.
constexpr std::array<double, 14> kScalingFactors{0, 1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 0.1, 0.01, 0.001, 1e-6, 1e-9};

} // namespace

// Teach-in information definitions, and any code beyond 3 that was decoded from received bits,
// fall through to 0.
int TGenericProfileChannelTypeHelper::BitLength(TGenericProfileChannelType type) {
    switch (type) {
    case TGenericProfileChannelType::gpcData:
        return 40;
    case TGenericProfileChannelType::gpcFlag:
        return 12;
    case TGenericProfileChannelType::gpcEnumeration:
        return 16;
    default:
        return 0;
    }
}

bool TGenericProfileDataResolutionHelper::IsValid(TGenericProfileDataResolution resolution) {
    const auto code = static_cast<uint8_t>(resolution);
    // Valid codes are 1 to 12. The upper bound comes from the table size, so a new resolution
    // member is only accepted once kResolutionBits has an entry for it.
    return code >= 1 && code < kResolutionBits.size();
}

int TGenericProfileDataResolutionHelper::NumberOfBits(TGenericProfileDataResolution resolution) {
    if (!IsValid(resolution))
        throw EInvalidEnOceanData("Invalid generic profile data resolution");
    // Only reached for a valid code, so the index is always inside the table.
    return kResolutionBits[static_cast<uint8_t>(resolution)];
}

uint64_t TGenericProfileDataResolutionHelper::BitRange(TGenericProfileDataResolution resolution) {
    // Number of distinct values the resolution can carry. For example, gpdr4Bit gives 1 << 4 = 16.
    // At most 32 bits are ever shifted, so the shift never overflows a 64-bit value.
    return uint64_t(1) << NumberOfBits(resolution);
}

bool TGenericProfileScalingFactorHelper::IsValid(TGenericProfileScalingFactor factor) {
    const auto code = static_cast<uint8_t>(factor);
    // Valid codes are 1 to 13. As with resolutions, the table size sets the upper bound.
    return code >= 1 && code < kScalingFactors.size();
}

double TGenericProfileScalingFactorHelper::AsDouble(TGenericProfileScalingFactor factor) {
    if (!IsValid(factor))
        throw EInvalidEnOceanData("Invalid generic profile scaling factor");
    return kScalingFactors[static_cast<uint8_t>(factor)];
}

std::string GenericProfileChannelTypeName(TGenericProfileChannelType value) {
    // The position in this table equals the TGenericProfileChannelType code, e.g. gpcFlag = 2
    // names "Flag".
    static constexpr std::array<const char*, 4> kNames{"Teach-in information", "Data", "Flag", "Enumeration"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileValueTypeName(TGenericProfileValueType value) {
    static constexpr std::array<const char*, 4> kNames{"Reserved", "Current value", "Set point absolute",
                                                       "Set point relative"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileDataSignalTypeName(TGenericProfileDataSignalType value) {
    // 33 entries, one for each data signal code from 0 to 32, kept in the enumeration's order.
    static constexpr std::array<const char*, 33> kNames{"Reserved",
                                                        "Acceleration",
                                                        "Angle",
                                                        "Angular velocity",
                                                        "Area",
                                                        "Concentration",
                                                        "Current",
                                                        "Distance",
                                                        "Electric field strength",
                                                        "Energy",
                                                        "Number",
                                                        "Force",
                                                        "Frequency",
                                                        "Heat flux density",
                                                        "Impulse",
                                                        "Luminance intensity",
                                                        "Magnetic field strength",
                                                        "Mass",
                                                        "Mass density",
                                                        "Mass flow",
                                                        "Power",
                                                        "Pressure",
                                                        "Relative humidity",
                                                        "Resistance",
                                                        "Temperature",
                                                        "Time",
                                                        "Torque",
                                                        "Velocity",
                                                        "Voltage",
                                                        "Volume",
                                                        "Volumetric flow",
                                                        "Sound pressure level",
                                                        "Correlated color temperature"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileFlagSignalTypeName(TGenericProfileFlagSignalType value) {
    // 15 entries for flag codes 0 to 14; the rows only lay out the table and do not group the
    // codes.
    static constexpr std::array<const char*, 15> kNames{
        "Reserved", "Auto/manual",   "Button pressed", "Button changed", "Day/night",
        "Down",     "General alarm", "Heat/cool",      "High/low",       "Occupancy",
        "On/off",   "Open/closed",   "Power alarm",    "Start/stop",     "Up"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileEnumSignalTypeName(TGenericProfileEnumSignalType value) {
    static constexpr std::array<const char*, 6> kNames{"Reserved",       "Multipurpose", "Building mode",
                                                       "Occupancy mode", "HVAC mode",    "Changeover mode"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileTeachInSignalTypeName(TGenericProfileTeachInSignalType value) {
    static constexpr std::array<const char*, 3> kNames{"Reserved", "Inbound channels", "Product ID"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

std::string GenericProfileTeachInPurposeName(TGenericProfileTeachInPurpose value) {
    // Purpose codes 0 to 2; a decoded purpose code of 3 or more answers "Unknown".
    static constexpr std::array<const char*, 3> kNames{"Teach-in", "Teach-in deletion", "Teach-in or deletion"};
    return NameOf(kNames, static_cast<uint8_t>(value));
}

} // namespace brevanti

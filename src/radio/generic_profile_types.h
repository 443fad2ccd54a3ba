#pragma once

#include <cstdint>
#include <string>

namespace brevanti {

// Value sets of the EnOcean generic-profile channel definitions. Values decoded from received bits may lie outside
// the named members; the enumerations keep them, and the name look-ups answer "Unknown" for them.

enum class TGenericProfileChannelType : uint8_t { gpcTeachIn = 0, gpcData = 1, gpcFlag = 2, gpcEnumeration = 3 };

struct TGenericProfileChannelTypeHelper {
    // Bits one definition occupies in a teach-in channel list; the teach-in information definition answers 0
    // because its decoder applies its 18 bits itself.
    static int BitLength(TGenericProfileChannelType type);
};

enum class TGenericProfileValueType : uint8_t {
    gpvReserved = 0,
    gpvCurrentValue = 1,
    gpvSetPointAbsolute = 2,
    gpvSetPointRelative = 3
};

enum class TGenericProfileDataSignalType : uint8_t {
    gpdsReserved,
    gpdsAcceleration,
    gpdsAngle,
    gpdsAngularVelocity,
    gpdsArea,
    gpdsConcentration,
    gpdsCurrent,
    gpdsDistance,
    gpdsElectricFieldStrength,
    gpdsEnergy,
    gpdsNumber,
    gpdsForce,
    gpdsFrequency,
    gpdsHeatFluxDensity,
    gpdsImpulse,
    gpdsLumanceIntensity,
    gpdsMagneticFieldStrength,
    gpdsMass,
    gpdsMassDensity,
    gpdsMassFlow,
    gpdsPower,
    gpdsPressure,
    gpdsRelativeHumidity,
    gpdsResistance,
    gpdsTemperature,
    gpdsTime,
    gpdsTorque,
    gpdsVelocity,
    gpdsVoltage,
    gpdsVolume,
    gpdsVolumetricFlow,
    gpdsSoundPressureLevel,
    gpdsCorrelatedColorTemperature
};

enum class TGenericProfileFlagSignalType : uint8_t {
    gpfsReserved,
    gpfsAutoManual,
    gpfsButtonPressed,
    gpfsButtonChanged,
    gpfsDayNight,
    gpfsDown,
    gpfsGeneralAlarm,
    gpfsHeatCool,
    gpfsHighLow,
    gpfsOccupancy,
    gpfsOnOff,
    gpfsOpenClosed,
    gpfsPowerAlarm,
    gpfsStartStop,
    gpfsUp
};

enum class TGenericProfileEnumSignalType : uint8_t {
    gpesReserved,
    gpesMultipurpose,
    gpesBuildingMode,
    gpesOccupancyMode,
    gpesHvacMode,
    gpesChangeoverMode
};

enum class TGenericProfileTeachInSignalType : uint8_t { gptsReserved = 0, gptsInboundChannels = 1, gptsProductId = 2 };

enum class TGenericProfileTeachInPurpose : uint8_t {
    gptpTeachIn = 0,
    gptpTeachInDeletion = 1,
    gptpTeachInOrDelete = 2
};

enum class TGenericProfileDataResolution : uint8_t {
    gpdrReserved = 0,
    gpdr2Bit = 1,
    gpdr3Bit = 2,
    gpdr4Bit = 3,
    gpdr5Bit = 4,
    gpdr6Bit = 5,
    gpdr8Bit = 6,
    gpdr10Bit = 7,
    gpdr12Bit = 8,
    gpdr16Bit = 9,
    dpdr20Bit = 10,
    gpdr24Bit = 11,
    gpdr32Bit = 12
};

struct TGenericProfileDataResolutionHelper {
    // Both raise EInvalidEnOceanData "Invalid generic profile data resolution" for the reserved or an unknown code.
    static int NumberOfBits(TGenericProfileDataResolution resolution);
    static uint64_t BitRange(TGenericProfileDataResolution resolution);
    static bool IsValid(TGenericProfileDataResolution resolution);
};

enum class TGenericProfileScalingFactor : uint8_t {
    gpsfReserved = 0,
    gpsfTen0 = 1,
    gpsfTen1 = 2,
    gpsfTen2 = 3,
    gpsfTen3 = 4,
    gpsfTen4 = 5,
    gpsfTen5 = 6,
    gpsfTen6 = 7,
    gpsfTen7 = 8,
    gpsfTenNeg1 = 9,
    gpsfTenNeg2 = 10,
    gpsfTenNeg3 = 11,
    gpsfTenNeg6 = 12,
    gpsfTenNeg9 = 13
};

struct TGenericProfileScalingFactorHelper {
    // Raises EInvalidEnOceanData "Invalid generic profile scaling factor" for the reserved or an unknown code.
    static double AsDouble(TGenericProfileScalingFactor factor);
    static bool IsValid(TGenericProfileScalingFactor factor);
};

// Display names for the CLI and the teach-in views; "Unknown" for values outside the named members.
std::string GenericProfileChannelTypeName(TGenericProfileChannelType value);
std::string GenericProfileValueTypeName(TGenericProfileValueType value);
std::string GenericProfileDataSignalTypeName(TGenericProfileDataSignalType value);
std::string GenericProfileFlagSignalTypeName(TGenericProfileFlagSignalType value);
std::string GenericProfileEnumSignalTypeName(TGenericProfileEnumSignalType value);
std::string GenericProfileTeachInSignalTypeName(TGenericProfileTeachInSignalType value);
std::string GenericProfileTeachInPurposeName(TGenericProfileTeachInPurpose value);

} // namespace brevanti

/*
 * Declares the parameter kinds, the user levels that gate which settings a user sees, and the
 * parameter type record with its owning list. A type carries an id, a name, a sort order and units
 * text. Copying is disabled, and Assign copies all five fields.
 */
#pragma once

#include "model/owning_list.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <string>

namespace brevanti {

// Parameter kinds; the library's parameter type ids follow these ordinals.
enum class TDbParamTypeOptions : int32_t {
    // The ordinals are explicit because stored type ids follow them, so renumbering a kind would
    // change what existing ids mean.
    ptoGeneralNumber = 0,
    ptoPercentage = 1,
    ptoBoolean = 2,
    ptoEnumeration = 3,
    ptoTemperature = 4,
    ptoVoltage = 5,
    ptoTime = 6,
    ptoIlluminance = 7,
    ptoNvxGroupMask = 8,
};

// Settings visibility: a parameter is shown to a user whose level is at least the parameter's.
enum class TDbUserLevel : uint8_t {
    // The levels are spaced 0, 3, 6 and 10 and compared by value, so a user at level 6 sees Basic,
    // Intermediate and Advanced parameters but not Factory ones.
    ulvBasic = 0,
    ulvIntermediate = 3,
    ulvAdvanced = 6,
    ulvFactory = 10,
};

class TDbParameterType {
public:
    TDbParameterType() = default;
    TDbParameterType(const TDbParameterType&) = delete;
    TDbParameterType& operator=(const TDbParameterType&) = delete;

    void Clear();
    void Assign(const TDbParameterType& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    int32_t GetId() const { return fId; }
    void SetId(int32_t value) { fId = value; }
    const std::string& GetParameterTypeName() const { return fParameterTypeName; }
    void SetParameterTypeName(const std::string& value) { fParameterTypeName = value; }
    int32_t GetOrder() const { return fOrder; }
    void SetOrder(int32_t value) { fOrder = value; }
    const std::string& GetUnits() const { return fUnits; }
    void SetUnits(const std::string& value) { fUnits = value; }
    const std::string& GetUnitsAbbreviation() const { return fUnitsAbbreviation; }
    void SetUnitsAbbreviation(const std::string& value) { fUnitsAbbreviation = value; }

private:
    int32_t fId = 0;
    std::string fParameterTypeName;
    int32_t fOrder = 0;
    std::string fUnits;
    std::string fUnitsAbbreviation;
};

class TDbParameterTypes : public TOwningList<TDbParameterType> {
public:
    int IndexOfParameterType(int32_t id) const;
};

} // namespace brevanti

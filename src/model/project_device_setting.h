#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "model/parameter_defn.h"
#include "model/parameter_instance.h"
#include "model/parameter_type.h"
#include "model/physical_setting.h"
#include "radio/conversion_utils.h"

#include <memory>

namespace brevanti {

// Raised by ValueToEngineeringByteArray for a linear value outside its parameter range.
inline constexpr const char* kValueOutOfParameterRangeMessage =
    "TProjectDeviceSetting.ValueToEngineeringByteArray:  Value out of parameter range";

// One parameter instance of a device's type together with the value the user chose for it.
class TProjectDeviceSetting {
public:
    TProjectDeviceSetting() : fUID(TGuid::NewGuid()) {}
    TProjectDeviceSetting(const TProjectDeviceSetting&) = delete;
    TProjectDeviceSetting& operator=(const TProjectDeviceSetting&) = delete;

    // Copies the four records and the value; the UID stays.
    void Assign(const TProjectDeviceSetting& source);
    // A copy with a new UID.
    std::unique_ptr<TProjectDeviceSetting> CreateCopy() const;
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    // The bytes the value occupies in device memory, most significant first when the instance is big-endian.
    // False when the value cannot be represented in StorageByteCount bytes (bytes may still be present).
    // A linear value outside ParameterMin..ParameterMax (or not a number) raises EModelError.
    bool ValueToEngineeringByteArray(TDynamicByteArray& bytes) const;
    // Sets the value from bytes read out of device memory; on false the value is unchanged.
    bool ValueFromEngineeringByteArray(const TDynamicByteArray& bytes);

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    TDbParameterInstance& ParameterInstance() { return fParameterInstance; }
    const TDbParameterInstance& ParameterInstance() const { return fParameterInstance; }
    TDbParameterDefn& ParameterDefn() { return fParameterDefn; }
    const TDbParameterDefn& ParameterDefn() const { return fParameterDefn; }
    TDbParameterType& ParameterType() { return fParameterType; }
    const TDbParameterType& ParameterType() const { return fParameterType; }
    TDbPhysicalSetting& PhysicalSetting() { return fPhysicalSetting; }
    const TDbPhysicalSetting& PhysicalSetting() const { return fPhysicalSetting; }
    double GetValue() const { return fValue; }
    void SetValue(double value) { fValue = value; }

private:
    TGuid fUID;
    TDbParameterInstance fParameterInstance;
    TDbParameterDefn fParameterDefn;
    TDbParameterType fParameterType;
    TDbPhysicalSetting fPhysicalSetting;
    double fValue = 0;
};

class TProjectDeviceSettings : public TOwningList<TProjectDeviceSetting> {
public:
    // Empties the list and appends a copy (new UID) of each source setting.
    void Assign(const TProjectDeviceSettings& source);
    int IndexOfParamInstance(const TGuid& parameterInstanceUID) const;
    json ToJSON() const;
    template <typename Out> void WriteElements(Out& out) const;
    bool FromJSON(const json& source);
};

// Rounds to the nearest integer, halfway cases to the even neighbour (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value);

} // namespace brevanti

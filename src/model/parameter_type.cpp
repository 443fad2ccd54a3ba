#include "model/parameter_type.h"

#include "model/json_fields.h"

namespace brevanti {

using namespace jsonfields;

void TDbParameterType::Clear() {
    fId = 0;
    fParameterTypeName.clear();
    fOrder = 0;
    fUnits.clear();
    fUnitsAbbreviation.clear();
}

void TDbParameterType::Assign(const TDbParameterType& source) {
    fId = source.fId;
    fParameterTypeName = source.fParameterTypeName;
    fOrder = source.fOrder;
    fUnits = source.fUnits;
    fUnitsAbbreviation = source.fUnitsAbbreviation;
}

json TDbParameterType::ToJSON() const {
    json result = json::object();
    result["Id"] = fId;
    result["ParameterTypeName"] = fParameterTypeName;
    result["Order"] = fOrder;
    result["Units"] = fUnits;
    result["UnitsAbbreviation"] = fUnitsAbbreviation;
    return result;
}

bool TDbParameterType::FromJSON(const json& source) {
    Clear();
    return ReadInt32(source, "Id", fId) && ReadString(source, "ParameterTypeName", fParameterTypeName) &&
           ReadInt32(source, "Order", fOrder) && ReadString(source, "Units", fUnits) &&
           ReadString(source, "UnitsAbbreviation", fUnitsAbbreviation);
}

int TDbParameterTypes::IndexOfParameterType(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).GetId() == id)
            return i;
    return -1;
}

} // namespace brevanti

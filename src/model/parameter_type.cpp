/*
 * Holds one parameter type, with its id, name, sort order and units text, and moves it to and from
 * JSON. FromJSON clears first and fails at the first missing key. TDbParameterTypes finds an entry
 * by id with a linear scan, returning -1 when none matches.
 */
#include "model/parameter_type.h"

#include "model/json_fields.h"
#include "model/json_out.h"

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

template <typename Out> void TDbParameterType::WriteMembers(Out& out) const {
    out.Field("Id", fId);
    out.Field("ParameterTypeName", fParameterTypeName);
    out.Field("Order", fOrder);
    out.Field("Units", fUnits);
    out.Field("UnitsAbbreviation", fUnitsAbbreviation);
}
BREVANTI_JSON_WRITERS(TDbParameterType)

json TDbParameterType::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

// The && chain stops at the first failed read, leaving the later fields at their cleared values.
bool TDbParameterType::FromJSON(const json& source) {
    Clear();
    return ReadInt32(source, "Id", fId) && ReadString(source, "ParameterTypeName", fParameterTypeName) &&
           ReadInt32(source, "Order", fOrder) && ReadString(source, "Units", fUnits) &&
           ReadString(source, "UnitsAbbreviation", fUnitsAbbreviation);
}

// Returns the first match, so with repeated ids only the earliest is found.
int TDbParameterTypes::IndexOfParameterType(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).GetId() == id)
            return i;
    return -1;
}

} // namespace brevanti

/*
 * Holds the device-independent description of a parameter and moves it to and from JSON.
 * WriteMembers writes the fields in one fixed order through any writer type, and ToJSON builds a
 * JSON object from it. FromJSON clears the object, reads the same keys back and returns false at
 * the first missing or ill-typed one. TDbParameterDefns finds a definition by UID.
 */
#include "model/parameter_defn.h"

#include "model/json_fields.h"
#include "model/json_out.h"

namespace brevanti {

using namespace jsonfields;

// Resets every field to its declared default, so a FromJSON that fails part way leaves only the
// fields it has read, never those of an earlier object.
void TDbParameterDefn::Clear() {
    fUID = TGuid{};
    fParameterName.clear();
    fParameterTypeId = 0;
    fDescription.clear();
    fUserLevel = TDbUserLevel::ulvBasic;
    fEnumerations.clear();
}

void TDbParameterDefn::Assign(const TDbParameterDefn& source) {
    // Assigning an object to itself returns at once and changes nothing.
    if (&source == this)
        return;
    fUID = source.fUID;
    fParameterName = source.fParameterName;
    fParameterTypeId = source.fParameterTypeId;
    fDescription = source.fDescription;
    fUserLevel = source.fUserLevel;
    fEnumerations = source.fEnumerations;
}

template <typename Out> void TDbParameterDefn::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("ParameterName", fParameterName);
    out.Field("ParameterTypeId", fParameterTypeId);
    out.Field("Description", fDescription);
    out.Field("UserLevel", static_cast<int>(fUserLevel));
    // Each option becomes one object, in ascending option-number order, because std::map iterates
    // its keys sorted.
    out.Array("Enumerations", [&](auto& options) {
        // Not a structured binding: a lambda may not capture one before C++20 compilers all allow it (clang 14).
        for (const auto& enumeration : fEnumerations)
            options.ElementObject([&](auto& option) {
                option.Field("OptionNumber", enumeration.first);
                option.Field("OptionDescription", enumeration.second);
            });
    });
}
BREVANTI_JSON_WRITERS(TDbParameterDefn)

json TDbParameterDefn::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbParameterDefn::FromJSON(const json& source) {
    Clear();
    uint8_t userLevel;
    if (!ReadGuid(source, "UID", fUID) || !ReadString(source, "ParameterName", fParameterName) ||
        !ReadInt32(source, "ParameterTypeId", fParameterTypeId) || !ReadString(source, "Description", fDescription) ||
        !ReadByte(source, "UserLevel", userLevel))
        return false;
    fUserLevel = static_cast<TDbUserLevel>(userLevel);
    const json* options = Member(source, "Enumerations");
    // A missing or non-array Enumerations key fails the load; an empty array is accepted and
    // leaves the map empty.
    if (options == nullptr || !options->is_array())
        return false;
    for (const json& option : *options) {
        uint32_t number;
        std::string text;
        // A repeated option number is as malformed here as in the map text.
        if (!ReadUInt32(option, "OptionNumber", number) || !ReadString(option, "OptionDescription", text) ||
            !fEnumerations.emplace(number, std::move(text)).second)
            return false;
    }
    return true;
}

// Returns the first index whose UID matches, or -1, scanning the whole list.
int TDbParameterDefns::IndexOfParamDefn(const TGuid& uid) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).GetUID() == uid)
            return i;
    return -1;
}

} // namespace brevanti

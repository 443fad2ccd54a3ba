/*
 * Declares the parameter definition and a list that owns definitions and finds them by UID. A
 * definition holds a name, a parameter type id, a description, a user level that gates who sees it
 * and a table of option texts. Copying is disabled: Assign copies every field, and the JSON
 * members write and read the same set of fields.
 */
#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "model/parameter_type.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <map>
#include <string>

namespace brevanti {

// What a parameter is, independent of device type.
class TDbParameterDefn {
public:
    TDbParameterDefn() = default;
    // Copy construction and copy assignment are deleted, so a copy goes through Assign or
    // CreateCopy-style code instead.
    TDbParameterDefn(const TDbParameterDefn&) = delete;
    TDbParameterDefn& operator=(const TDbParameterDefn&) = delete;

    void Clear();
    void Assign(const TDbParameterDefn& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const std::string& GetParameterName() const { return fParameterName; }
    void SetParameterName(const std::string& value) { fParameterName = value; }
    int32_t GetParameterTypeId() const { return fParameterTypeId; }
    void SetParameterTypeId(int32_t value) { fParameterTypeId = value; }
    const std::string& GetDescription() const { return fDescription; }
    void SetDescription(const std::string& value) { fDescription = value; }
    TDbUserLevel GetUserLevel() const { return fUserLevel; }
    void SetUserLevel(TDbUserLevel value) { fUserLevel = value; }
    // Option number to option text.
    std::map<uint32_t, std::string>& Enumerations() { return fEnumerations; }
    const std::map<uint32_t, std::string>& Enumerations() const { return fEnumerations; }

private:
    TGuid fUID;
    std::string fParameterName;
    // Holds an id of the kind TDbParameterTypes::IndexOfParameterType looks up.
    int32_t fParameterTypeId = 0;
    std::string fDescription;
    TDbUserLevel fUserLevel = TDbUserLevel::ulvBasic;
    std::map<uint32_t, std::string> fEnumerations;
};

// Deleting or clearing destroys the definitions; IndexOfParamDefn returns -1 when no UID matches.
class TDbParameterDefns : public TOwningList<TDbParameterDefn> {
public:
    int IndexOfParamDefn(const TGuid& uid) const;
};

} // namespace brevanti

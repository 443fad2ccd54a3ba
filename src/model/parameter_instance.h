#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brevanti {

// A parameter as placed in one channel of one device type: where it lives in device memory and how it is scaled.
class TDbParameterInstance {
public:
    TDbParameterInstance() = default;
    TDbParameterInstance(const TDbParameterInstance&) = delete;
    TDbParameterInstance& operator=(const TDbParameterInstance&) = delete;

    void Clear();
    void Assign(const TDbParameterInstance& source);
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    // "0:0;1:255": option number, ":", raw value, entries joined by ";". Parsing raises EModelError on malformed
    // text and leaves the map cleared.
    std::string EnumerationMapToString() const;
    void EnumerationMapFromString(std::string_view mapString);

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const TGuid& GetParameterDefnId() const { return fParamDefnId; }
    void SetParameterDefnId(const TGuid& value) { fParamDefnId = value; }
    const TGuid& GetDeviceChannelId() const { return fDeviceChannelId; }
    void SetDeviceChannelId(const TGuid& value) { fDeviceChannelId = value; }
    int32_t GetStorageByteCount() const { return fStorageByteCount; }
    void SetStorageByteCount(int32_t value);
    bool GetBigEndian() const { return fBigEndian; }
    void SetBigEndian(bool value) { fBigEndian = value; }
    const std::string& GetStartAddrOperating() const { return fStartAddrOperating; }
    void SetStartAddrOperating(const std::string& value);
    const std::string& GetStartAddrPreCommission() const { return fStartAddrPreComm; }
    void SetStartAddrPreCommission(const std::string& value);
    const std::string& GetStartAddrFactoryDefault() const { return fStartAddrFactoryDefault; }
    void SetStartAddrFactoryDefault(const std::string& value);
    // The range setters keep min <= default <= max by moving the other bounds, never by rejecting.
    double GetParameterMin() const { return fParameterMin; }
    void SetParameterMin(double value);
    double GetParameterMax() const { return fParameterMax; }
    void SetParameterMax(double value);
    double GetParameterDefault() const { return fParameterDefault; }
    void SetParameterDefault(double value);
    int32_t GetParameterDecimalPlaces() const { return fParameterDecimalPlaces; }
    void SetParamDecimalPlaces(int32_t value);
    double GetEngineeringMin() const { return fEngineeringMin; }
    void SetEngineeringMin(double value);
    double GetEngineeringMax() const { return fEngineeringMax; }
    void SetEngineeringMax(double value);
    const std::string& GetEngineeringMappingFunction() const { return fEngineeringMappingFunction; }
    void SetEngineeringMappingFunction(const std::string& value) { fEngineeringMappingFunction = value; }
    // Option number to the raw value written for it.
    std::map<uint32_t, int32_t>& EnumerationMap() { return fEnumerationMap; }
    const std::map<uint32_t, int32_t>& EnumerationMap() const { return fEnumerationMap; }

private:
    TGuid fUID;
    TGuid fParamDefnId;
    TGuid fDeviceChannelId;
    int32_t fStorageByteCount = 1;
    bool fBigEndian = true;
    std::string fStartAddrOperating;
    std::string fStartAddrPreComm;
    std::string fStartAddrFactoryDefault;
    double fParameterMin = 0;
    double fParameterMax = 0;
    double fParameterDefault = 0;
    int32_t fParameterDecimalPlaces = 0;
    double fEngineeringMin = 0;
    double fEngineeringMax = 0;
    std::string fEngineeringMappingFunction;
    std::map<uint32_t, int32_t> fEnumerationMap;
};

// A start address as the library writes it: one to eight hexadecimal digits of either case, nothing else. Callers
// decide what a value above FFFF means for them.
std::optional<uint32_t> ParseStartAddressText(const std::string& text);

class TDbParameterInstances : public TOwningList<TDbParameterInstance> {
public:
    int IndexOfParameterInstance(const TGuid& uid) const;
};

// The message both map parsers raise.
inline constexpr const char* kInvalidEnumerationMapMessage =
    "TDbParameterInstance.EnumerationMapFromString : Invalid enumeration mapping string";

} // namespace brevanti

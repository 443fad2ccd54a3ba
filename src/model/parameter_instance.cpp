/*
 * Describes one parameter as placed in a device channel: its start addresses, storage size and
 * byte order, raw range, default and decimal places, engineering range and option-to-raw-value
 * map. Setters guard the values: the byte count must be positive, decimal places non-negative,
 * addresses at most eight hex digits, and the range setters pull the other ends along so min <=
 * default <= max and engineering min <= max hold after each call. FromJSON reads every field
 * through those setters inside a try block, turns any raised error into false and refuses a stored
 * range the setters would alter. ParseStartAddressText turns an address text into a number.
 */
#include "model/parameter_instance.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/map_text.h"

#include <limits>

namespace brevanti {

using namespace jsonfields;

// Restores the declared defaults: one storage byte, big-endian, empty addresses and zero ranges.
void TDbParameterInstance::Clear() {
    fUID = TGuid{};
    fParamDefnId = TGuid{};
    fDeviceChannelId = TGuid{};
    fStorageByteCount = 1;
    fBigEndian = true;
    fStartAddrOperating.clear();
    fStartAddrPreComm.clear();
    fStartAddrFactoryDefault.clear();
    fParameterMin = fParameterMax = fParameterDefault = 0;
    fParameterDecimalPlaces = 0;
    fEngineeringMin = fEngineeringMax = 0;
    fEngineeringMappingFunction.clear();
    fEnumerationMap.clear();
}

void TDbParameterInstance::Assign(const TDbParameterInstance& source) {
    if (&source == this)
        return;
    fUID = source.fUID;
    fParamDefnId = source.fParamDefnId;
    fDeviceChannelId = source.fDeviceChannelId;
    // Copied through the setters so the same checks apply; a source built through these setters
    // passes them.
    SetStorageByteCount(source.fStorageByteCount);
    fBigEndian = source.fBigEndian;
    SetStartAddrOperating(source.fStartAddrOperating);
    SetStartAddrPreCommission(source.fStartAddrPreComm);
    SetStartAddrFactoryDefault(source.fStartAddrFactoryDefault);
    // Straight copies: the source already holds min <= default <= max.
    fParameterMin = source.fParameterMin;
    fParameterMax = source.fParameterMax;
    fParameterDefault = source.fParameterDefault;
    SetParamDecimalPlaces(source.fParameterDecimalPlaces);
    fEngineeringMin = source.fEngineeringMin;
    fEngineeringMax = source.fEngineeringMax;
    fEngineeringMappingFunction = source.fEngineeringMappingFunction;
    fEnumerationMap = source.fEnumerationMap;
}

// Zero or a negative count raises EModelError and leaves the old count in place.
void TDbParameterInstance::SetStorageByteCount(int32_t value) {
    if (value <= 0)
        throw EModelError("TDbParameterInstance.SetStorageByteCount: Value passed must be greater than zero");
    fStorageByteCount = value;
}

namespace {

// Accepts zero to eight hex digits of either case, so the empty string passes here, while
// ParseStartAddressText needs at least one digit.
bool IsHexAddress(const std::string& text) {
    if (text.size() > 8)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// setter names the calling method in the error text, for example
// "TDbParameterInstance.SetStartAddrOperating: String does not represent hexadecimal address".
void CheckAddress(const std::string& text, const char* setter) {
    if (!IsHexAddress(text))
        throw EModelError(std::string("TDbParameterInstance.") + setter +
                          ": String does not represent hexadecimal address");
}

} // namespace

// The field changes only after the check passes, so a rejected text leaves the old address.
void TDbParameterInstance::SetStartAddrOperating(const std::string& value) {
    CheckAddress(value, "SetStartAddrOperating");
    fStartAddrOperating = value;
}

void TDbParameterInstance::SetStartAddrPreCommission(const std::string& value) {
    CheckAddress(value, "SetStartAddrPreCommission");
    fStartAddrPreComm = value;
}

void TDbParameterInstance::SetStartAddrFactoryDefault(const std::string& value) {
    CheckAddress(value, "SetStartAddrFactoryDefault");
    fStartAddrFactoryDefault = value;
}

// Example: with min 0, default 5, max 10, SetParameterMin(20) gives max 20 and default 20 as well;
// SetParameterMin(3) changes only min.
void TDbParameterInstance::SetParameterMin(double value) {
    fParameterMin = value;
    if (value > fParameterMax)
        fParameterMax = value;
    if (fParameterMin > fParameterDefault)
        fParameterDefault = fParameterMin;
}

// Example: with min 0, default 5, max 10, SetParameterMax(-2) drags min down to -2 and then
// default down to -2.
void TDbParameterInstance::SetParameterMax(double value) {
    fParameterMax = value;
    if (value < fParameterMin)
        fParameterMin = value;
    if (fParameterDefault > fParameterMax)
        fParameterDefault = fParameterMax;
}

// The default is never refused: on a 0..10 range SetParameterDefault(15) raises max to 15, and
// SetParameterDefault(-1) lowers min to -1.
void TDbParameterInstance::SetParameterDefault(double value) {
    fParameterDefault = value;
    if (value < fParameterMin)
        fParameterMin = value;
    if (fParameterDefault > fParameterMax)
        fParameterMax = fParameterDefault;
}

// Zero is allowed; a negative value raises EModelError and keeps the old value.
void TDbParameterInstance::SetParamDecimalPlaces(int32_t value) {
    if (value < 0)
        throw EModelError("TDbParameterInstance.SetParamDecimalPlaces:  Value must be greater than or equal to zero.");
    fParameterDecimalPlaces = value;
}

// Same rule as the raw range, without a default: raising min above max moves max up to it, and
// lowering max below min moves min down.
void TDbParameterInstance::SetEngineeringMin(double value) {
    fEngineeringMin = value;
    if (value > fEngineeringMax)
        fEngineeringMax = value;
}

void TDbParameterInstance::SetEngineeringMax(double value) {
    fEngineeringMax = value;
    if (value < fEngineeringMin)
        fEngineeringMin = value;
}

std::string TDbParameterInstance::EnumerationMapToString() const {
    return maptext::ToText(fEnumerationMap);
}

// The bounds passed span the whole uint32_t range for option numbers and the whole int32_t range
// for raw values, unlike the 0..255 bounds of the DIP-switch map.
void TDbParameterInstance::EnumerationMapFromString(std::string_view mapString) {
    maptext::FromText(mapString, fEnumerationMap, 0, std::numeric_limits<uint32_t>::max(),
                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

template <typename Out> void TDbParameterInstance::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("ParameterDefnId", fParamDefnId);
    out.Field("DeviceChannelId", fDeviceChannelId);
    out.Field("StorageByteCount", fStorageByteCount);
    out.Field("BigEndian", fBigEndian);
    out.Field("ParameterMin", fParameterMin);
    out.Field("ParameterMax", fParameterMax);
    out.Field("ParameterDefault", fParameterDefault);
    out.Field("ParameterDecimalPlaces", fParameterDecimalPlaces);
    out.Field("EngineeringMin", fEngineeringMin);
    out.Field("EngineeringMax", fEngineeringMax);
    out.Field("EngineeringMappingFunction", fEngineeringMappingFunction);
    out.Field("StartAddrOperating", fStartAddrOperating);
    out.Field("StartAddrPreCommission", fStartAddrPreComm);
    out.Field("StartAddrFactoryDefault", fStartAddrFactoryDefault);
    // Entries come out in ascending option order, under the key names FromJSON reads back.
    out.Array("EnumerationMap", [&](auto& map) {
        for (const auto& pair : fEnumerationMap) // no structured binding: captured below (clang 14)
            map.ElementObject([&](auto& entry) {
                entry.Field("EnumValue", pair.first);
                entry.Field("EngValue", pair.second);
            });
    });
}
BREVANTI_JSON_WRITERS(TDbParameterInstance)

json TDbParameterInstance::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TDbParameterInstance::FromJSON(const json& source) {
    // Clearing first means a failed load leaves defaults in every field not yet read.
    Clear();
    // The setters raise EModelError for a bad byte count, decimal places or address; the catch
    // turns those, and any other std::exception, into false.
    try {
        int32_t count, places;
        std::string text;
        if (!ReadGuid(source, "UID", fUID) || !ReadGuid(source, "ParameterDefnId", fParamDefnId) ||
            !ReadGuid(source, "DeviceChannelId", fDeviceChannelId) || !ReadInt32(source, "StorageByteCount", count))
            return false;
        // A count of zero or below throws here and ends the load with false.
        SetStorageByteCount(count);
        if (!ReadBool(source, "BigEndian", fBigEndian))
            return false;
        // The order minimum, maximum, default, then engineering minimum, maximum brings stored ranges back as
        // they were written.
        double min = 0, max = 0, initial = 0, engineeringMin = 0, engineeringMax = 0;
        if (!ReadDouble(source, "ParameterMin", min) || !ReadDouble(source, "ParameterMax", max) ||
            !ReadDouble(source, "ParameterDefault", initial))
            return false;
        // Example: stored min 10, max 5. SetParameterMin(10) lifts max and default to 10, then
        // SetParameterMax(5) drags min and default down to 5, so fParameterMin no longer equals
        // the 10 read and the check below fails the load.
        SetParameterMin(min);
        SetParameterMax(max);
        SetParameterDefault(initial);
        if (!ReadInt32(source, "ParameterDecimalPlaces", places))
            return false;
        SetParamDecimalPlaces(places);
        if (!ReadDouble(source, "EngineeringMin", engineeringMin) ||
            !ReadDouble(source, "EngineeringMax", engineeringMax))
            return false;
        SetEngineeringMin(engineeringMin);
        SetEngineeringMax(engineeringMax);
        // The setters keep the ranges ordered by moving the other end. A stored range they would change (a maximum
        // below its minimum) is a damaged file: taking it would save other numbers than were read.
        if (fParameterMin != min || fParameterMax != max || fParameterDefault != initial ||
            fEngineeringMin != engineeringMin || fEngineeringMax != engineeringMax) {
            // The reason is left in LastFailureText for the caller, next to the false result.
            LastFailureText() = "the setting " + fUID.ToString() +
                                " has a range that does not hold together (a maximum below its minimum, or a default "
                                "below the minimum)";
            return false;
        }
        if (!ReadString(source, "EngineeringMappingFunction", fEngineeringMappingFunction))
            return false;
        // text is reused for all three addresses; each goes through its setter, so a non-hex
        // address throws and the catch returns false.
        if (!ReadString(source, "StartAddrOperating", text))
            return false;
        SetStartAddrOperating(text);
        if (!ReadString(source, "StartAddrPreCommission", text))
            return false;
        SetStartAddrPreCommission(text);
        if (!ReadString(source, "StartAddrFactoryDefault", text))
            return false;
        SetStartAddrFactoryDefault(text);
        const json* map = Member(source, "EnumerationMap");
        if (map == nullptr || !map->is_array())
            return false;
        for (const json& entry : *map) {
            uint32_t option;
            int32_t raw;
            // A repeated option number fails the load, since emplace then reports no insertion.
            if (!ReadUInt32(entry, "EnumValue", option) || !ReadInt32(entry, "EngValue", raw) ||
                !fEnumerationMap.emplace(option, raw).second)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns the first index whose UID matches, or -1, scanning the whole list.
int TDbParameterInstances::IndexOfParameterInstance(const TGuid& uid) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).GetUID() == uid)
            return i;
    return -1;
}

// Example: "1A" gives 1, then 1 << 4 | 10 = 26; "" and the nine-digit "123456789" give none. Eight
// digits at most keeps the four-bit shifts within 32 bits, so the value cannot overflow.
std::optional<uint32_t> ParseStartAddressText(const std::string& text) {
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

} // namespace brevanti

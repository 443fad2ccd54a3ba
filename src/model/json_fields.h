#pragma once

#include "model/guid.h"
#include "radio/conversion_utils.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// Strict readers of single JSON members for the FromJSON operations: each returns false, and leaves its target
// alone, when the member is missing, of another JSON type, or (for integers) not a whole number that fits the
// target type. Nothing here raises except running out of memory.
namespace brevanti::jsonfields {

inline const json* Member(const json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The last member a reader refused on this thread, for the message that follows a failed FromJSON: every refusal
// fails the whole read, so the last one is its cause.
inline std::string& LastFailureText() {
    thread_local std::string text;
    return text;
}
inline void ClearLastFailure() {
    LastFailureText().clear();
}
inline std::string LastFailure() {
    return LastFailureText();
}
inline bool Refuse(const json& object, const char* key) {
    LastFailureText() = Member(object, key) == nullptr
                            ? std::string("the member \"") + key + "\" is missing"
                            : std::string("the member \"") + key + "\" has the wrong type or an invalid value";
    return false;
}

inline bool IntegerValue(const json& value, int64_t min, int64_t max, int64_t& out) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const int64_t v = value.get<int64_t>();
        if (v < min || v > max)
            return false;
        out = v;
        return true;
    }
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        // Non-negative numbers arrive as unsigned, so the lower bound matters here too (a minimum of 1 refuses 0).
        if (max < 0 || v > static_cast<uint64_t>(max) || (min > 0 && v < static_cast<uint64_t>(min)))
            return false;
        out = static_cast<int64_t>(v);
        return true;
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction part (5.0) is still that number; 5.5 is not an integer.
        const double v = value.get<double>();
        if (!std::isfinite(v) || v != std::trunc(v) || v < static_cast<double>(min) || v > static_cast<double>(max))
            return false;
        out = static_cast<int64_t>(v);
        return true;
    }
    return false;
}

inline bool ReadInteger(const json& object, const char* key, int64_t min, int64_t max, int64_t& out) {
    const json* value = Member(object, key);
    if (value != nullptr && IntegerValue(*value, min, max, out))
        return true;
    return Refuse(object, key);
}

inline bool ReadInt32(const json& object, const char* key, int32_t& out) {
    int64_t v = 0;
    if (!ReadInteger(object, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

inline bool ReadUInt32(const json& object, const char* key, uint32_t& out) {
    int64_t v = 0;
    if (!ReadInteger(object, key, 0, std::numeric_limits<uint32_t>::max(), v))
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

inline bool ReadByte(const json& object, const char* key, uint8_t& out) {
    int64_t v = 0;
    if (!ReadInteger(object, key, 0, 255, v))
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

inline bool ReadDouble(const json& object, const char* key, double& out) {
    const json* value = Member(object, key);
    if (value == nullptr || !value->is_number())
        return Refuse(object, key);
    out = value->get<double>();
    return true;
}

inline bool ReadBool(const json& object, const char* key, bool& out) {
    const json* value = Member(object, key);
    if (value == nullptr || !value->is_boolean())
        return Refuse(object, key);
    out = value->get<bool>();
    return true;
}

inline bool ReadString(const json& object, const char* key, std::string& out) {
    const json* value = Member(object, key);
    if (value == nullptr || !value->is_string())
        return Refuse(object, key);
    out = value->get_ref<const std::string&>();
    return true;
}

inline bool ReadGuid(const json& object, const char* key, TGuid& out) {
    const json* value = Member(object, key);
    if (value == nullptr || !value->is_string())
        return Refuse(object, key);
    const auto guid = TGuid::TryParse(value->get_ref<const std::string&>());
    if (!guid)
        return Refuse(object, key);
    out = *guid;
    return true;
}

} // namespace brevanti::jsonfields

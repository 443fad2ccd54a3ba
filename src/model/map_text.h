#pragma once

#include "model/model_errors.h"
#include "model/parameter_instance.h"
#include "radio/enocean_ids.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

// The "key:value;key:value" text form of the enumeration and DIP-switch maps, as the library stores them.
namespace brevanti::maptext {

template <typename K, typename V> std::string ToText(const std::map<K, V>& map) {
    std::string text;
    for (const auto& [key, value] : map) {
        if (!text.empty())
            text += ';';
        text += std::to_string(static_cast<int64_t>(key)) + ':' + std::to_string(static_cast<int64_t>(value));
    }
    return text;
}

inline int64_t ParseNumber(std::string_view text, int64_t min, int64_t max) {
    int64_t value;
    try {
        value = StrToInt64(text);
    } catch (const std::exception&) {
        throw EModelError(kInvalidEnumerationMapMessage);
    }
    if (value < min || value > max)
        throw EModelError(kInvalidEnumerationMapMessage);
    return value;
}

// Raises EModelError with the map error text on a piece without ":", a half that is not a number of the key or
// value type, or a repeated key; the target is then left empty.
template <typename K, typename V>
void FromText(std::string_view text, std::map<K, V>& map, int64_t keyMin, int64_t keyMax, int64_t valueMin,
              int64_t valueMax) {
    map.clear();
    if (text.empty())
        return;
    std::map<K, V> parsed;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(';', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            throw EModelError(kInvalidEnumerationMapMessage);
        const auto key = static_cast<K>(ParseNumber(piece.substr(0, colon), keyMin, keyMax));
        const auto value = static_cast<V>(ParseNumber(piece.substr(colon + 1), valueMin, valueMax));
        if (!parsed.emplace(key, value).second)
            throw EModelError(kInvalidEnumerationMapMessage);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    map = std::move(parsed);
}

} // namespace brevanti::maptext

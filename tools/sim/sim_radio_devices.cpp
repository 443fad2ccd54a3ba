/*
 * Reads typed scenario members with type and range checks, and arranges chains of radio telegrams
 * before handing them to the gateway. TMemberReader keeps a reference to one JSON object and a
 * path string used in every error message. Each of its getters returns the fallback when the key
 * is absent and raises through Fail on a wrong type or range. ApplyChainFault and Interleave
 * reorder or alter whole telegrams, and SendTelegrams schedules them on the gateway at fixed
 * spacing. SimRandom gives one generator shared by all callers.
 */
#include "sim_radio_devices.h"

#include <algorithm>
#include <stdexcept>

namespace brevanti::sim {

// Only a reference to item is kept, so the JSON must outlive the reader.
TMemberReader::TMemberReader(const json& item, std::string where) : fItem(item), fWhere(std::move(where)) {
    if (!fItem.is_object())
        Fail("expected an object");
}

void TMemberReader::Fail(const std::string& what) const {
    throw std::runtime_error("scenario member " + fWhere + ": " + what);
}

void TMemberReader::Only(std::initializer_list<const char*> known) const {
    for (const auto& [key, value] : fItem.items()) {
        // Keys are matched by exact text, so a member differing only in case counts as unknown.
        if (std::none_of(known.begin(), known.end(), [&key](const char* name) { return key == name; }))
            throw std::runtime_error("scenario member " + fWhere + "." + key + ": unknown member");
    }
}

int64_t TMemberReader::Number(const char* key, int64_t fallback, int64_t min, int64_t max) const {
    if (!fItem.contains(key))
        return fallback;
    const json& value = fItem[key];
    // The value must be a JSON integer: a float such as 5.0 is rejected even though it is whole.
    if (!value.is_number_integer() || value.get<int64_t>() < min || value.get<int64_t>() > max)
        Fail(std::string(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value.get<int64_t>();
}

bool TMemberReader::Flag(const char* key, bool fallback) const {
    if (!fItem.contains(key))
        return fallback;
    if (!fItem[key].is_boolean())
        Fail(std::string(key) + " must be true or false");
    return fItem[key].get<bool>();
}

std::string TMemberReader::Text(const char* key, const std::string& fallback) const {
    if (!fItem.contains(key))
        return fallback;
    if (!fItem[key].is_string())
        Fail(std::string(key) + " must be a text");
    return fItem[key].get<std::string>();
}

TDynamicByteArray TMemberReader::Hex(const char* key, const TDynamicByteArray& fallback) const {
    if (!fItem.contains(key))
        return fallback;
    try {
        // A value that is not a string makes get throw, and that is reported the same way as bad
        // hex digits.
        return HexToBytes(fItem[key].get<std::string>());
    } catch (const std::exception&) {
        Fail(std::string(key) + " must be hexadecimal bytes");
    }
}

TEnOceanRadioId TMemberReader::RadioId(const char* key) const {
    if (!fItem.contains(key))
        Fail(std::string(key) + " is missing");
    try {
        const std::string text = fItem[key].get<std::string>();
        // Exactly eight characters are required; the text then goes to StringToRadioId with "$"
        // put in front, so the member is written without it.
        if (text.size() != 8)
            throw std::runtime_error("length");
        return StringToRadioId("$" + text);
    } catch (const std::exception&) {
        Fail(std::string(key) + " must be 8 hexadecimal digits");
    }
}

TEnOceanEEP TMemberReader::EEP(const char* key, const std::string& fallback) const {
    TEnOceanEEP eep;
    try {
        // The fallback text also passes through FromString. A wrong-typed member makes Text throw,
        // and the catch below turns that message into the profile message too.
        eep.FromString(Text(key, fallback));
    } catch (const std::exception&) {
        Fail(std::string(key) + " must be a profile such as A5-02-05");
    }
    return eep;
}

TChainFault TMemberReader::ChainFault(const char* key) const {
    // An absent member reads as "none", and the names are matched case-sensitively.
    const std::string text = Text(key, "none");
    if (text == "none")
        return TChainFault::cfNone;
    if (text == "drop")
        return TChainFault::cfDrop;
    if (text == "duplicate")
        return TChainFault::cfDuplicate;
    if (text == "reorder")
        return TChainFault::cfReorder;
    if (text == "payloadFirst")
        return TChainFault::cfPayloadFirst;
    if (text == "wrongSeq")
        return TChainFault::cfWrongSeq;
    Fail(std::string(key) + " must be none, drop, duplicate, reorder, payloadFirst or wrongSeq");
}

std::vector<TDynamicByteArray> TMemberReader::HexList(const char* key) const {
    std::vector<TDynamicByteArray> list;
    if (!fItem.contains(key))
        return list;
    if (!fItem[key].is_array())
        Fail(std::string(key) + " must be a list");
    for (const auto& entry : fItem[key]) {
        try {
            list.push_back(HexToBytes(entry.get<std::string>()));
        } catch (const std::exception&) {
            Fail(std::string(key) + " must list hexadecimal texts");
        }
    }
    return list;
}

TGenericProfileChannelDefnList TMemberReader::Channels(const char* key) const {
    TGenericProfileChannelDefnList list;
    if (!fItem.contains(key))
        return list;
    if (!fItem[key].is_array())
        Fail(std::string(key) + " must be a list of channel definitions");
    for (size_t i = 0; i < fItem[key].size(); ++i) {
        // Each entry gets its own reader with a path such as where.key[2], so an error names the
        // entry.
        const TMemberReader channel(fItem[key][i], fWhere + "." + key + "[" + std::to_string(i) + "]");
        channel.Only({"type", "signal", "valueType", "resolution", "engineeringMin", "engineeringMax", "scalingMin",
                      "scalingMax"});
        const std::string type = channel.Text("type", "data");
        // valueType is read before the kind is known, applies to all three kinds and defaults to
        // 1.
        const auto valueType = static_cast<TGenericProfileValueType>(channel.Number("valueType", 1, 0, 3));
        // Defaults by kind: a data channel uses signal 24, resolution 6, engineering 0 to 100 and
        // scaling 1 to 1; a flag uses signal 10; an enumeration uses signal 1 and resolution 3.
        if (type == "data") {
            auto data = std::make_unique<TGenericProfileDataChannelDefn>(
                static_cast<TGenericProfileDataSignalType>(channel.Number("signal", 24, 0, 255)));
            data->SetValueType(valueType);
            data->SetDataResolution(static_cast<TGenericProfileDataResolution>(channel.Number("resolution", 6, 1, 12)));
            // The range -128 to 127 is checked before the cast, so the value fits int8_t.
            data->SetEngineeringMin(static_cast<int8_t>(channel.Number("engineeringMin", 0, -128, 127)));
            data->SetEngineeringMax(static_cast<int8_t>(channel.Number("engineeringMax", 100, -128, 127)));
            data->SetScalingMin(static_cast<TGenericProfileScalingFactor>(channel.Number("scalingMin", 1, 1, 13)));
            data->SetScalingMax(static_cast<TGenericProfileScalingFactor>(channel.Number("scalingMax", 1, 1, 13)));
            list.Add(std::move(data));
        } else if (type == "flag") {
            auto flag = std::make_unique<TGenericProfileFlagChannelDefn>(
                static_cast<TGenericProfileFlagSignalType>(channel.Number("signal", 10, 0, 255)));
            flag->SetValueType(valueType);
            list.Add(std::move(flag));
        } else if (type == "enumeration") {
            auto enumeration = std::make_unique<TGenericProfileEnumerationDefn>();
            enumeration->SetEnumerationSignalType(
                static_cast<TGenericProfileEnumSignalType>(channel.Number("signal", 1, 0, 255)));
            enumeration->SetValueType(valueType);
            enumeration->SetDataResolution(
                static_cast<TGenericProfileDataResolution>(channel.Number("resolution", 3, 1, 12)));
            list.Add(std::move(enumeration));
        } else {
            channel.Fail("type must be data, flag or enumeration");
        }
    }
    return list;
}

std::vector<TDynamicByteArray> ApplyChainFault(std::vector<TDynamicByteArray> telegrams, TChainFault fault) {
    // With fewer than two telegrams there is no payload telegram to fault, so the chain passes
    // unchanged.
    if (telegrams.size() < 2)
        return telegrams;
    switch (fault) {
    case TChainFault::cfNone:
        break;
    case TChainFault::cfDrop:
        // Removes the last telegram; with only a prefix and one payload, that payload is the one
        // lost.
        telegrams.pop_back();
        break;
    case TChainFault::cfDuplicate:
        // Inserts a copy of index 1 right after it: P A B becomes P A A B.
        telegrams.insert(telegrams.begin() + 2, telegrams[1]);
        break;
    case TChainFault::cfReorder:
        // Index 0 stays in place: P A B C becomes P C B A.
        std::reverse(telegrams.begin() + 1, telegrams.end());
        break;
    case TChainFault::cfPayloadFirst:
        std::swap(telegrams[0], telegrams[1]);
        break;
    case TChainFault::cfWrongSeq:
        // The top two bits of byte 1 are taken as SEQ and replaced by (seq mod 3) + 1, so 0 and 3
        // become 1, 1 becomes 2 and 2 becomes 3. The result always differs from the old value, and
        // the low six bits are kept.
        if (telegrams[1].size() > 1) {
            const int seq = telegrams[1][1] >> 6;
            telegrams[1][1] = static_cast<uint8_t>(((seq % 3) + 1) << 6 | (telegrams[1][1] & 0x3F));
        }
        break;
    }
    return telegrams;
}

std::vector<TDynamicByteArray> Interleave(const std::vector<TDynamicByteArray>& a,
                                          const std::vector<TDynamicByteArray>& b) {
    std::vector<TDynamicByteArray> result;
    // Alternates by index, then appends what is left of the longer list: a0 a1 a2 with b0 gives a0
    // b0 a1 a2.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size())
            result.push_back(a[i]);
        if (i < b.size())
            result.push_back(b[i]);
    }
    return result;
}

void SendTelegrams(TSimGateway& gateway, const std::vector<TDynamicByteArray>& telegrams,
                   const TEnOceanRadioId& destination, uint8_t rssi, std::chrono::milliseconds delay,
                   std::chrono::milliseconds gap) {
    // Each telegram is scheduled on its own at delay plus i times gap: a delay of 100 ms and a gap
    // of 20 ms give 100, 120 and 140 ms.
    for (size_t i = 0; i < telegrams.size(); ++i)
        gateway.SendRadioTelegram(telegrams[i], destination, rssi, delay + gap * static_cast<int>(i));
}

std::mt19937& SimRandom() {
    // Created on first use with seed 1; every caller shares this generator, so the values each
    // caller gets depend on the order of calls.
    static std::mt19937 random(1);
    return random;
}

} // namespace brevanti::sim

#pragma once

#include "model/guid.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Two writers with one interface, so that every record lists its JSON members once, in order, and gets both its
// JSON value (ToJSON) and its compact text (for files) from that list:
// - TJsonDomOut builds an ordered_json value, appending members without the key search of operator[];
// - TJsonTextOut writes the compact UTF-8 text that ordered_json::dump would give, byte for byte, without
//   building the value first.
namespace brevanti {

template <typename T>
concept JsonInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Real numbers that are whole (and exact as integers) are written without a fraction part, "Value":50 rather than
// "Value":50.0, the way people and other programs write them, so that such files re-save byte for byte. They read
// back as the same double.
bool JsonWholeNumber(double value, int64_t& whole);

class TJsonDomOut {
public:
    explicit TJsonDomOut(json root) : fRoot(std::move(root)) { fStack.push_back(&fRoot); }

    template <typename F> static json BuildObject(F&& members) {
        TJsonDomOut out(json::object());
        members(out);
        return out.Take();
    }
    template <typename F> static json BuildArray(F&& elements) {
        TJsonDomOut out(json::array());
        elements(out);
        return out.Take();
    }
    json Take() { return std::move(fRoot); }

    void Field(const char* key, const std::string& value) { Append(key, json(value)); }
    void Field(const char* key, const char* value) { Append(key, json(value)); }
    void Field(const char* key, const TGuid& value) { Append(key, json(value.ToString())); }
    void Field(const char* key, bool value) { Append(key, json(value)); }
    void Field(const char* key, double value) {
        int64_t whole;
        Append(key, JsonWholeNumber(value, whole) ? json(whole) : json(value));
    }
    template <JsonInteger T> void Field(const char* key, T value) { Append(key, json(value)); }
    template <typename F> void Object(const char* key, F&& members) { Descend(Append(key, json::object()), members); }
    template <typename F> void Array(const char* key, F&& elements) { Descend(Append(key, json::array()), elements); }
    // Inside an array.
    template <typename F> void ElementObject(F&& members) {
        fStack.back()->push_back(json::object());
        Descend(fStack.back()->back(), members);
    }
    void Element(const std::string& value) { fStack.back()->push_back(value); }

private:
    json& Append(const char* key, json&& value) {
        auto& object = fStack.back()->get_ref<json::object_t&>();
        object.json::object_t::Container::emplace_back(key, std::move(value));
        return object.back().second;
    }
    template <typename F> void Descend(json& child, F& fill) {
        fStack.push_back(&child);
        fill(*this);
        fStack.pop_back();
    }

    json fRoot;
    std::vector<json*> fStack;
};

class TJsonTextOut {
public:
    explicit TJsonTextOut(std::string& text) : fText(text) {}

    template <typename F> void RootObject(F&& members) { Open('{', members, '}'); }

    void Field(const char* key, const std::string& value) {
        Key(key);
        String(value);
    }
    void Field(const char* key, const char* value) {
        Key(key);
        String(value);
    }
    void Field(const char* key, const TGuid& value) {
        Key(key);
        fText += '"';
        fText += value.ToString();
        fText += '"';
    }
    void Field(const char* key, bool value) {
        Key(key);
        fText += value ? "true" : "false";
    }
    void Field(const char* key, double value) {
        Key(key);
        Double(value);
    }
    template <JsonInteger T> void Field(const char* key, T value) {
        Key(key);
        Integer(value);
    }
    template <typename F> void Object(const char* key, F&& members) {
        Key(key);
        Open('{', members, '}');
    }
    template <typename F> void Array(const char* key, F&& elements) {
        Key(key);
        Open('[', elements, ']');
    }
    template <typename F> void ElementObject(F&& members) {
        Separator();
        Open('{', members, '}');
    }
    void Element(const std::string& value) {
        Separator();
        String(value);
    }

private:
    void Separator() {
        if (fFirst.back())
            fFirst.back() = false;
        else
            fText += ',';
    }
    void Key(const char* key) {
        Separator();
        String(key);
        fText += ':';
    }
    template <typename F> void Open(char open, F& fill, char close) {
        fText += open;
        fFirst.push_back(true);
        fill(*this);
        fFirst.pop_back();
        fText += close;
    }
    template <JsonInteger T> void Integer(T value) {
        if constexpr (std::is_signed_v<T>)
            fText += std::to_string(static_cast<long long>(value));
        else
            fText += std::to_string(static_cast<unsigned long long>(value));
    }
    void Double(double value);
    void String(std::string_view value);

    std::string& fText;
    std::vector<bool> fFirst{true};
};

// Instantiates a record's member list for both writers.
#define BREVANTI_JSON_WRITERS(Record)                                                                                  \
    template void Record::WriteMembers<TJsonDomOut>(TJsonDomOut&) const;                                               \
    template void Record::WriteMembers<TJsonTextOut>(TJsonTextOut&) const;

} // namespace brevanti

/*
 * Checks a scenario JSON document and converts it into a TSimScenario, and supplies a default
 * scenario. LoadScenario rejects unknown members at the top level and in gateway and faults. It
 * then reads each known member with type and range checks, keeping the defaults for absent ones.
 * Any problem raises std::runtime_error naming the member. The whole document is kept in Raw, so
 * members accepted here but not converted, such as send, air, controllers and memoryDump, remain
 * available from it.
 */
#include "sim_scenario.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace brevanti::sim {

namespace {

[[noreturn]] void Fail(const std::string& member, const std::string& what) {
    throw std::runtime_error("scenario member \"" + member + "\": " + what);
}

TVersion ParseVersion(const json& value, const std::string& member) {
    if (!value.is_string())
        Fail(member, "expected a text like \"2.11.1.0\"");
    TVersion version{};
    std::string text = value.get<std::string>();
    size_t start = 0;
    for (size_t part = 0; part < 4; ++part) {
        size_t end = text.find('.', start);
        // Parts 0 to 2 must end at a dot and part 3 must not; the condition is true when the two
        // disagree.
        if ((part < 3) != (end != std::string::npos))
            Fail(member, "expected four numbers joined by \".\"");
        std::string number = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Digits only, no sign or spaces, and at most three of them before stoi runs, so the
        // conversion cannot overflow.
        if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(number) > 255)
            Fail(member, "each number must be 0 to 255");
        version[part] = static_cast<uint8_t>(std::stoi(number));
        // For the last part end is npos and end + 1 wraps to 0, but the loop ends before start is
        // used again.
        start = end + 1;
    }
    return version;
}

int ParseInt(const json& object, const char* key, int fallback, int min, int max) {
    if (!object.contains(key))
        return fallback;
    const json& value = object[key];
    // The range is compared as int64_t before get<int>, so an out-of-range value is rejected
    // rather than narrowed.
    if (!value.is_number_integer() || value.get<int64_t>() < min || value.get<int64_t>() > max)
        Fail(key, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value.get<int>();
}

// Raises, naming the member's path, for a member nobody reads: a misspelt fault must not pass unnoticed.
void OnlyKnown(const json& object, const std::string& where, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(known.begin(), known.end(), [&key](const char* name) { return key == name; }))
            throw std::runtime_error("scenario member " + (where.empty() ? "" : where + ".") + "\"" + key +
                                     "\": unknown member");
    }
}

} // namespace

TSimScenario LoadScenario(const json& document) {
    if (!document.is_object())
        throw std::runtime_error("the scenario must be a JSON object");
    OnlyKnown(document, "",
              {"gateway", "silentPorts", "answerDelayMs", "faults", "send", "log", "air", "controllers", "memoryDump"});
    TSimScenario scenario;
    scenario.Raw = document;
    // Gateway members that are absent keep the defaults of the gateway identity.
    if (document.contains("gateway")) {
        const json& gw = document["gateway"];
        if (!gw.is_object())
            Fail("gateway", "expected an object");
        OnlyKnown(gw, "\"gateway\"", {"appDescription", "appVersion", "apiVersion", "chipId", "chipVersion"});
        if (gw.contains("appDescription")) {
            if (!gw["appDescription"].is_string())
                Fail("appDescription", "expected a text");
            scenario.Gateway.AppDescription = gw["appDescription"].get<std::string>();
        }
        if (gw.contains("appVersion"))
            scenario.Gateway.AppVersion = ParseVersion(gw["appVersion"], "appVersion");
        if (gw.contains("apiVersion"))
            scenario.Gateway.ApiVersion = ParseVersion(gw["apiVersion"], "apiVersion");
        if (gw.contains("chipVersion"))
            scenario.Gateway.ChipVersion = ParseVersion(gw["chipVersion"], "chipVersion");
        if (gw.contains("chipId")) {
            if (!gw["chipId"].is_string())
                Fail("chipId", "expected 8 hexadecimal digits");
            try {
                scenario.Gateway.ChipId = StringToRadioId("$" + gw["chipId"].get<std::string>());
            } catch (const std::exception&) {
                Fail("chipId", "expected 8 hexadecimal digits");
            }
        }
    }
    // silentPorts may be 0 to 16, and answerDelayMs up to 600000, that is ten minutes.
    scenario.SilentPorts = ParseInt(document, "silentPorts", 0, 0, 16);
    scenario.AnswerDelay = std::chrono::milliseconds(ParseInt(document, "answerDelayMs", 0, 0, 600000));
    if (document.contains("faults")) {
        const json& faults = document["faults"];
        if (!faults.is_object())
            Fail("faults", "expected an object");
        OnlyKnown(
            faults, "\"faults\"",
            {"chunking", "chunkGapMs", "maxChunk", "noiseBytes", "badChecksumEvery", "hangUpAfterSeconds", "seed"});
        TSimFaults& f = scenario.Faults;
        if (faults.contains("chunking")) {
            // A value that is not a string becomes empty text and fails the same check as an
            // unknown word.
            std::string chunking = faults["chunking"].is_string() ? faults["chunking"].get<std::string>() : "";
            if (chunking == "none")
                f.Chunking = TSimChunking::scNone;
            else if (chunking == "bytes")
                f.Chunking = TSimChunking::scBytes;
            else if (chunking == "random")
                f.Chunking = TSimChunking::scRandom;
            else
                Fail("chunking", "expected \"none\", \"bytes\" or \"random\"");
        }
        // These defaults apply only when a faults object is present: ChunkGap 1 ms, MaxChunk 8 and
        // Seed 1. Without that object the TSimFaults defaults remain.
        f.ChunkGap = std::chrono::milliseconds(ParseInt(faults, "chunkGapMs", 1, 0, 10000));
        f.MaxChunk = ParseInt(faults, "maxChunk", 8, 1, 4096);
        f.NoiseBytes = ParseInt(faults, "noiseBytes", 0, 0, 4096);
        f.BadChecksumEvery = ParseInt(faults, "badChecksumEvery", 0, 0, 1000000);
        // The seed's upper bound is the largest int, so get<int> holds every allowed value and the
        // cast to uint32_t keeps it unchanged.
        f.Seed = static_cast<uint32_t>(ParseInt(faults, "seed", 1, 0, 2147483647));
        if (faults.contains("hangUpAfterSeconds")) {
            // Zero and fractional values pass; only negatives and values that are not numbers
            // fail.
            if (!faults["hangUpAfterSeconds"].is_number() || faults["hangUpAfterSeconds"].get<double>() < 0)
                Fail("hangUpAfterSeconds", "expected a positive number");
            f.HangUpAfterSeconds = faults["hangUpAfterSeconds"].get<double>();
        }
    }
    if (document.contains("log")) {
        if (!document["log"].is_string())
            Fail("log", "expected a file path");
        // Only the path is stored here; no file is opened.
        scenario.LogPath = document["log"].get<std::string>();
    }
    return scenario;
}

// Returns raw JSON whose only member is send, so after LoadScenario every other setting keeps its
// default.
json DefaultScenario() {
    // A rocker pressed and released every 5 s and a temperature sensor every 3 s.
    return json::parse(R"({
        "send": [
            {"atMs": 1000, "everyMs": 5000, "telegram": "F6 30 FE F0 01 A1 30", "rssi": 58},
            {"atMs": 1200, "everyMs": 5000, "telegram": "F6 00 FE F0 01 A1 20", "rssi": 58},
            {"atMs": 2000, "everyMs": 3000, "telegram": "A5 00 00 6E 08 01 83 4C 11 00", "rssi": 71}
        ]
    })");
}

} // namespace brevanti::sim

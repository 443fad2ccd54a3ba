#pragma once

#include "sim_gateway.h"

#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"
#include "radio/generic_profile_channel_defn.h"

#include <chrono>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// Shared pieces of the simulated transmitters and controllers: reading their scenario members, and putting chains of
// telegrams on the air with the faults a real radio channel shows.
namespace brevanti::sim {

// How a chain of telegrams (prefix first) reaches the host.
enum class TChainFault {
    cfNone,
    cfDrop,         // the last payload telegram is lost
    cfDuplicate,    // the first payload telegram arrives twice
    cfReorder,      // the payload telegrams arrive in reverse order
    cfPayloadFirst, // the first payload telegram arrives before the prefix
    cfWrongSeq,     // the first payload telegram carries another SEQ
};

// Reads scenario members, raising std::runtime_error with "scenario member <where>: ..." on a bad value.
class TMemberReader {
public:
    TMemberReader(const json& item, std::string where);

    [[noreturn]] void Fail(const std::string& what) const;
    // Raises, naming the member's path, when the item has a member not in the list.
    void Only(std::initializer_list<const char*> known) const;
    int64_t Number(const char* key, int64_t fallback, int64_t min, int64_t max) const;
    bool Flag(const char* key, bool fallback) const;
    std::string Text(const char* key, const std::string& fallback) const;
    TDynamicByteArray Hex(const char* key, const TDynamicByteArray& fallback) const;
    TEnOceanRadioId RadioId(const char* key) const;
    bool HasRadioId(const char* key) const { return fItem.contains(key); }
    TEnOceanEEP EEP(const char* key, const std::string& fallback) const;
    TChainFault ChainFault(const char* key) const;
    std::vector<TDynamicByteArray> HexList(const char* key) const;
    // Channel definitions: [{"type": "data"|"flag"|"enumeration", "signal": n, "resolution": code, ...}].
    TGenericProfileChannelDefnList Channels(const char* key) const;
    const json& Item() const { return fItem; }
    const std::string& Where() const { return fWhere; }

private:
    const json& fItem;
    std::string fWhere;
};

// The telegrams in the order (and with the changes) the fault gives them. Telegrams are whole radio telegrams;
// index 0 is the prefix.
std::vector<TDynamicByteArray> ApplyChainFault(std::vector<TDynamicByteArray> telegrams, TChainFault fault);
// a0 b0 a1 b1 ...: two senders' chains on the air at once.
std::vector<TDynamicByteArray> Interleave(const std::vector<TDynamicByteArray>& a,
                                          const std::vector<TDynamicByteArray>& b);

// Puts the telegrams on the air one after another, `gap` apart, starting after `delay`.
void SendTelegrams(TSimGateway& gateway, const std::vector<TDynamicByteArray>& telegrams,
                   const TEnOceanRadioId& destination, uint8_t rssi, std::chrono::milliseconds delay,
                   std::chrono::milliseconds gap);

// The simulator's random source for SEQ numbers and answer delays; seeded from the scenario so runs repeat.
std::mt19937& SimRandom();

} // namespace brevanti::sim

// The radio services on the command line: discovery, presence, memory reads and writes, firmware identification.
#include "app/cli/cli_commands.h"
#include "app/cli/cli_gateway_session.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_options.h"

#include "gateway/device_discovery.h"
#include "gateway/firmware_version.h"
#include "gateway/mem_table.h"
#include "radio/conversion_utils.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>

namespace brevanti::cli {

namespace {

constexpr const char* kDiscoverUsage =
    "usage: brevanti-cli discover [--port PATH]... [--unlock-code HEX8] [--ping]\n"
    "  one discovery run; one line per radio ID in the order first heard (with --ping: and its ping answer)\n";
constexpr const char* kPingUsage = "usage: brevanti-cli ping [--port PATH]... ID...\n"
                                   "  pings the IDs; exit 0 when every one answered\n";
constexpr const char* kReadMemoryUsage =
    "usage: brevanti-cli read-memory [--port PATH]... [--unlock-code HEX8] [--block N] ID ADDRESS COUNT\n"
    "  ADDRESS: four hexadecimal digits; COUNT: bytes (decimal); --block: bytes per request (default 128)\n";
constexpr const char* kWriteMemoryUsage =
    "usage: brevanti-cli write-memory [--port PATH]... [--unlock-code HEX8] [--block N] [--legacy-delay] ID ADDRESS "
    "HEX\n"
    "  writes the bytes, reads the region back and compares; exit 0 only when they match\n";
constexpr const char* kFirmwareUsage = "usage: brevanti-cli firmware [--port PATH]... [--unlock-code HEX8] ID...\n"
                                       "  reads each controller's firmware identification block\n";

// "--port" may be repeated, while "--unlock-code" takes its last value. Each command adds its own
// options to these through With.
const std::vector<TOptionSpec> kCommonOptions = {{"--port", true}, {"--unlock-code", true}};

std::vector<TOptionSpec> With(std::vector<TOptionSpec> more) {
    // The command's own options come first and the shared ones are appended after them.
    more.insert(more.end(), kCommonOptions.begin(), kCommonOptions.end());
    return more;
}

std::string Line(const json& object) {
    // Each result is printed as one JSON object per output line, with invalid UTF-8 replaced.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Hex4(int address) {
    char text[8];
    // Only the low 16 bits are kept, written as four uppercase hex digits: 0x1A2 gives "01A2".
    std::snprintf(text, sizeof text, "%04X", address & 0xFFFF);
    return text;
}

// Accepts exactly eight hex digits, then goes through StringToRadioId with a "$" prefix. The
// unlock code is read the same way.
std::optional<TEnOceanRadioId> ParseRadioId(const std::string& text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return StringToRadioId("$" + text);
}

std::optional<int> ParseAddress(const std::string& text) {
    if (text.size() != 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    // After the length and digit checks, stoi cannot fail, and the largest value, FFFF, fits in an
    // int.
    return std::stoi(text, nullptr, 16);
}

// Rejects text with trailing characters ("12abc"), zero, negative numbers and values out of range
// (through the caught exception). Because stol skips leading blanks and accepts a sign, "+5" is
// taken as 5.
std::optional<long> ParsePositive(const std::string& text) {
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value > 0)
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// What every radio command shares: the ports, the unlock code and the connected session.
struct TRadioCommand {
    std::vector<std::string> Ports;
    TEnOceanRemanSecurityCode UnlockCode = kDefaultControllerUnlockCode;
    std::unique_ptr<TGatewaySession> Session;

    // Reads the shared options; false (with the reason) when one is wrong.
    bool Read(const TCommandLine& line, std::string& error) {
        // The list may be empty when no --port was given; it is passed on as is.
        Ports = line.Values("--port");
        if (auto code = line.Value("--unlock-code")) {
            const auto id = ParseRadioId(*code);
            if (!id) {
                error = "--unlock-code needs 8 hexadecimal digits";
                return false;
            }
            UnlockCode = *id;
        }
        return true;
    }

    bool Connect() {
        // The session is created anew on each call. On failure, the not-connected status is
        // printed and the caller returns 1.
        Session = std::make_unique<TGatewaySession>(Ports);
        if (Session->Connect())
            return true;
        std::cerr << kGatewayStatusNotConnected << "\n";
        return false;
    }

    // Runs the UI loop until the flag is set by a completion.
    void WaitFor(const bool& done) {
        // Pumps until done or for up to 24 hours, and returns either way. Callers then check their
        // component's own success result.
        Session->Loop().PumpUntil([&done] { return done; }, std::chrono::steady_clock::now() + std::chrono::hours(24));
    }
};

// Parses the line; on help or a usage error returns the exit code to end with.
std::optional<int> ParseLine(const Args& args, const std::vector<TOptionSpec>& options, const char* usage,
                             TCommandLine& line, TRadioCommand& command) {
    std::string error;
    auto parsed = TCommandLine::Parse(args, options, error);
    if (!parsed)
        return UsageError(error, usage);
    line = *parsed;
    if (line.HelpRequested())
        return PrintHelp(usage);
    if (!command.Read(line, error))
        return UsageError(error, usage);
    return std::nullopt;
}

std::optional<int> ParseIds(const std::vector<std::string>& texts, const char* usage,
                            std::vector<TEnOceanRadioId>& ids) {
    // Stops at the first bad text and returns a usage error. The IDs before it stay in ids.
    for (const auto& text : texts) {
        const auto id = ParseRadioId(text);
        if (!id)
            return UsageError("a radio ID is 8 hexadecimal digits: " + text, usage);
        ids.push_back(*id);
    }
    return std::nullopt;
}

// One ping run over the IDs; results in the order given.
std::vector<TEnOceanDevicePinger::TPingResult> Ping(TRadioCommand& command, const std::vector<TEnOceanRadioId>& ids,
                                                    bool& ok) {
    TEnOceanDevicePinger pinger;
    {
        // The ping list is filled under its lock, which is released at the end of the block,
        // before PingDevices runs.
        auto list = pinger.PingList.Lock();
        for (const auto& id : ids)
            list->Add(id);
    }
    bool done = false;
    pinger.OnAfterDevicePingingCompleted = [&done](TEnOceanDevicePinger&) { done = true; };
    pinger.SetEnOceanSerialInterface(&command.Session->Gateway());
    pinger.PingDevices();
    command.WaitFor(done);
    // ok reports whether the gateway took the requests. Each ID's answer, EEP and RSSI are then
    // read per ID, in the order given.
    ok = pinger.LastRunSuccessful();
    std::vector<TEnOceanDevicePinger::TPingResult> results;
    for (const auto& id : ids)
        results.push_back({id, pinger.LastPingAnswered(id), pinger.LastPingEEP(id), pinger.LastPingRSSI(id)});
    return results;
}

void AddPing(json& object, const TEnOceanDevicePinger::TPingResult& result) {
    // An ID that did not answer adds no fields.
    if (!result.Answered)
        return;
    object["eep"] = result.Eep.AsString();
    object["rssi"] = result.Rssi;
}

// One read of the region into the table; true when every block was answered.
bool Read(TRadioCommand& command, TEnOceanMemTable& table) {
    bool done = false;
    table.OnAfterLoadFromSource = [&done](TEnOceanMemTable&) { done = true; };
    table.LoadFromDevice();
    command.WaitFor(done);
    // The callback is cleared after the wait, because it refers to the local done, which ends when
    // this function returns.
    table.OnAfterLoadFromSource = nullptr;
    return table.LastReadSuccessful();
}

std::optional<int> ParseBlock(const TCommandLine& line, const char* usage, int& block) {
    if (auto text = line.Value("--block")) {
        const auto value = ParsePositive(*text);
        if (!value)
            return UsageError("--block needs a positive whole number", usage);
        // The value is capped at 255 before the int cast, so a large input cannot overflow;
        // ClampBlockSize then sets the final size. Example: 1000 is capped to 255 before clamping.
        block = ClampBlockSize(static_cast<int>(std::min(*value, 255L)));
    }
    return std::nullopt;
}

} // namespace

int CmdDiscover(const Args& args) {
    TCommandLine line;
    TRadioCommand command;
    if (auto end = ParseLine(args, With({{"--ping", false}}), kDiscoverUsage, line, command))
        return *end;
    if (!line.Positionals().empty())
        return UsageError("unexpected argument: " + line.Positionals().front(), kDiscoverUsage);
    if (!command.Connect())
        return 1;
    TEnOceanDeviceIdRequester requester;
    requester.SetUnlockCode(command.UnlockCode);
    bool done = false;
    requester.OnAfterRequestIdsComplete = [&done](TEnOceanDeviceIdRequester&) { done = true; };
    requester.SetEnOceanSerialInterface(&command.Session->Gateway());
    requester.RequestIds();
    command.WaitFor(done);
    if (!requester.LastRunSuccessful()) {
        std::cerr << "discovery failed: the gateway did not take the requests\n";
        return 1;
    }
    const auto ids = requester.GetDiscoveredIds();
    std::vector<TEnOceanDevicePinger::TPingResult> pings;
    // Pinging runs only when it was asked for and discovery found IDs. Without it, pings stays
    // empty and each line holds only the ID.
    if (line.Has("--ping") && !ids.empty()) {
        bool ok = false;
        pings = Ping(command, ids, ok);
        if (!ok) {
            std::cerr << "ping failed: the gateway did not take the requests\n";
            return 1;
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        json object = {{"radioId", RadioIdToString(ids[i])}};
        // Ping returns its results in the order of ids, so index i of pings belongs to ids[i].
        if (i < pings.size())
            AddPing(object, pings[i]);
        std::cout << Line(object) << '\n';
    }
    std::cout.flush();
    return 0;
}

int CmdPing(const Args& args) {
    TCommandLine line;
    TRadioCommand command;
    if (auto end = ParseLine(args, With({}), kPingUsage, line, command))
        return *end;
    std::vector<TEnOceanRadioId> ids;
    if (auto end = ParseIds(line.Positionals(), kPingUsage, ids))
        return *end;
    if (ids.empty())
        return UsageError("give at least one radio ID", kPingUsage);
    if (!command.Connect())
        return 1;
    bool ok = false;
    const auto results = Ping(command, ids, ok);
    if (!ok) {
        std::cerr << "ping failed: the gateway did not take the requests\n";
        return 1;
    }
    bool all = true;
    for (const auto& result : results) {
        json object = {{"radioId", RadioIdToString(result.Id)}, {"answered", result.Answered}};
        AddPing(object, result);
        all = all && result.Answered;
        std::cout << Line(object) << '\n';
    }
    std::cout.flush();
    return all ? 0 : 1;
}

int CmdReadMemory(const Args& args) {
    TCommandLine line;
    TRadioCommand command;
    if (auto end = ParseLine(args, With({{"--block", true}}), kReadMemoryUsage, line, command))
        return *end;
    const auto& positionals = line.Positionals();
    if (positionals.size() != 3)
        return UsageError("give ID, ADDRESS and COUNT", kReadMemoryUsage);
    const auto id = ParseRadioId(positionals[0]);
    const auto address = ParseAddress(positionals[1]);
    const auto count = ParsePositive(positionals[2]);
    if (!id || !address || !count)
        return UsageError("ID is 8 hexadecimal digits, ADDRESS 4, COUNT a positive whole number", kReadMemoryUsage);
    // The count is capped at 0x10001 only so that the int cast cannot overflow. Example: address
    // FFF0 with a COUNT of 32 fails here as passing FFFF.
    if (!RegionFits(static_cast<uint16_t>(*address), static_cast<int>(std::min(*count, 0x10001L))))
        return UsageError("the region passes FFFF", kReadMemoryUsage);
    // The block size defaults to kDefaultMaxReadByteCount unless --block is given.
    int block = kDefaultMaxReadByteCount;
    if (auto end = ParseBlock(line, kReadMemoryUsage, block))
        return *end;
    if (!command.Connect())
        return 1;
    TEnOceanMemTable table;
    table.SetRadioId(*id);
    table.SetUnlockCode(command.UnlockCode);
    table.SetStartAddress(static_cast<uint16_t>(*address));
    table.SetCount(static_cast<int>(*count));
    table.SetMaxReadByteCount(block);
    table.SetEnOceanSerialInterface(&command.Session->Gateway());
    if (!Read(command, table)) {
        std::cerr << "read failed: " << table.GetLastReadResult().ErrorText << "\n";
        return 1;
    }
    // The JSON "count" is the number of bytes requested, and "data" is the table's image as read.
    std::cout << Line({{"radioId", RadioIdToString(*id)},
                       {"address", Hex4(*address)},
                       {"count", *count},
                       {"data", BytesToHex(table.GetImage())}})
              << std::endl;
    return 0;
}

int CmdWriteMemory(const Args& args) {
    TCommandLine line;
    TRadioCommand command;
    if (auto end =
            ParseLine(args, With({{"--block", true}, {"--legacy-delay", false}}), kWriteMemoryUsage, line, command))
        return *end;
    const auto& positionals = line.Positionals();
    if (positionals.size() != 3)
        return UsageError("give ID, ADDRESS and HEX", kWriteMemoryUsage);
    const auto id = ParseRadioId(positionals[0]);
    const auto address = ParseAddress(positionals[1]);
    TDynamicByteArray bytes;
    try {
        // Bad hex and empty hex both leave bytes empty, which the check below turns into a usage
        // error.
        bytes = HexToBytes(positionals[2]);
    } catch (const std::exception&) {
    }
    if (!id || !address || bytes.empty())
        return UsageError("ID is 8 hexadecimal digits, ADDRESS 4, HEX at least one byte", kWriteMemoryUsage);
    if (!RegionFits(static_cast<uint16_t>(*address), static_cast<int>(bytes.size())))
        return UsageError("the region passes FFFF", kWriteMemoryUsage);
    int block = kDefaultMaxWriteByteCount;
    if (auto end = ParseBlock(line, kWriteMemoryUsage, block))
        return *end;
    if (!command.Connect())
        return 1;
    TEnOceanMemTable table;
    table.SetRadioId(*id);
    table.SetUnlockCode(command.UnlockCode);
    table.SetStartAddress(static_cast<uint16_t>(*address));
    table.SetCount(static_cast<int>(bytes.size()));
    // The bytes are placed at the start address, so the table holds exactly the region to write.
    table.SetBytes(*address, bytes);
    table.SetMaxWriteByteCount(block);
    table.SetEnOceanSerialInterface(&command.Session->Gateway());
    json result = {{"radioId", RadioIdToString(*id)}, {"address", Hex4(*address)}, {"count", bytes.size()}};
    bool written = false;
    // The write completes through its own callback and flag, separate from the read that follows.
    table.OnAfterSaveToSource = [&written](TEnOceanMemTable&) { written = true; };
    table.SaveToDevice(line.Has("--legacy-delay"));
    command.WaitFor(written);
    if (!table.LastWriteSuccessful()) {
        result["verified"] = false;
        result["error"] = "write failed: " + table.GetLastWriteResult().ErrorText;
        std::cout << Line(result) << std::endl;
        return 1;
    }
    // A write is fire and forget: only reading the region back shows what the device stored.
    if (!Read(command, table)) {
        result["verified"] = false;
        result["error"] = "read-back failed: " + table.GetLastReadResult().ErrorText;
        std::cout << Line(result) << std::endl;
        return 1;
    }
    const auto& stored = table.GetImage();
    // The first differing byte gives the address. Example: 01 02 03 written at 0100 and read back
    // as 01 FF 03 gives "0101".
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), stored.begin());
    result["verified"] = mismatch.first == bytes.end();
    if (mismatch.first != bytes.end())
        result["firstMismatch"] = Hex4(*address + static_cast<int>(mismatch.first - bytes.begin()));
    std::cout << Line(result) << std::endl;
    return mismatch.first == bytes.end() ? 0 : 1;
}

int CmdFirmware(const Args& args) {
    TCommandLine line;
    TRadioCommand command;
    if (auto end = ParseLine(args, With({}), kFirmwareUsage, line, command))
        return *end;
    std::vector<TEnOceanRadioId> ids;
    if (auto end = ParseIds(line.Positionals(), kFirmwareUsage, ids))
        return *end;
    if (ids.empty())
        return UsageError("give at least one radio ID", kFirmwareUsage);
    if (!command.Connect())
        return 1;
    bool all = true;
    for (const auto& id : ids) {
        // Each ID gets its own reader, and each read is awaited before the next one starts. A
        // failed read prints its error and the loop carries on, but the exit code becomes 1.
        TNorvaleFirmwareVersionReader reader;
        reader.SetRadioId(id);
        reader.SetUnlockCode(command.UnlockCode);
        reader.SetEoSerialInterface(&command.Session->Gateway());
        bool done = false;
        reader.OnVersionChanged = [&done](TNorvaleFirmwareVersionReader&) { done = true; };
        reader.ReadFirmwareVersionFromDevice();
        command.WaitFor(done);
        json object = {{"radioId", RadioIdToString(id)}};
        if (reader.LastReadSuccessful()) {
            object["name"] = reader.GetFirmwareName();
            object["version"] = reader.GetFirmwareVersion();
            object["rssi"] = reader.GetRSSI();
        } else {
            object["error"] = reader.GetBindSource().GetLastErrorText();
            all = false;
        }
        std::cout << Line(object) << std::endl;
    }
    return all ? 0 : 1;
}

} // namespace brevanti::cli

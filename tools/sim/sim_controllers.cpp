/*
 * Simulates the devices listed in "controllers". Configure parses each entry, including its memory
 * contents and faults, and registers Handle for the gateway's radio packets. Handle passes a
 * request to each addressed controller: Prefix handles a first telegram, and Part collects later
 * telegrams in the controller's Pending list until the message is complete. Request then acts on
 * the function code, changing lock state, LastSeq and LastReturnCode, and Answer builds the reply,
 * applies its faults and schedules it through SendTelegrams. Finish writes each memory image after
 * serving ends. Random draws come from the shared SimRandom generator.
 */
#include "sim_extension.h"
#include "sim_radio_devices.h"

#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

// The scenario's "controllers" list: devices that answer remote management. Each is unlocked and locked with its
// code (requests with another code are ignored), answers query ID (0x604 and/or 0x704, after a random delay, and
// optionally as a remote-management command packet), ping (0x606 with the level it heard the request at), query
// function, query status and get product ID, logs an action request, and holds a 64 KiB memory that remote flash
// read and write reach. Requests of more than one telegram are reassembled as a device does (one SEQ, within the
// chain period, a part that comes twice spoils the request). Answers longer than one telegram go out as a chain
// with one SEQ, optionally with a chain fault; scenario faults lose, delay, repeat or misaddress them.
namespace brevanti::sim {

namespace {

using std::chrono::milliseconds;
using Code = TRemoteMgmtCommandCode;

// Parts of one request follow each other within this period.
constexpr milliseconds kChainPeriod{1000};

// Masks to 16 bits, so 0x1FC00 prints as "FC00".
std::string Hex4(int address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address & 0xFFFF);
    return text;
}

// Prints three hexadecimal digits for the log, so code 0x604 prints as "604".
std::string FunctionText(Code code) {
    char text[8];
    std::snprintf(text, sizeof text, "%03X", static_cast<int>(code) & 0xFFF);
    return text;
}

// The members up to UnlockPeriod come from the scenario. Unlocked through LastReturnCode are state
// that requests change while the simulator serves.
struct TController {
    TEnOceanRadioId Id{};
    TEnOceanEEP Eep;
    int ManufacturerId = 4;
    // With no code, IsUnlocked is always true, and unlock or lock requests with any code succeed.
    std::optional<TEnOceanRemanSecurityCode> Code;
    uint8_t Rssi = 60;
    bool Answer604 = false;
    bool Answer704 = true;
    milliseconds QueryIdDelayMin{0};
    milliseconds QueryIdDelayMax{0};
    milliseconds AnswerDelay{5};
    milliseconds Gap{2};
    TChainFault Fault = TChainFault::cfNone;
    std::vector<std::pair<int, int>> Functions; // function number, manufacturer
    uint16_t ProductMfg = 4;
    TDynamicByteArray ProductRef{0, 0, 0, 1};

    // Memory and its faults.
    TDynamicByteArray Memory = TDynamicByteArray(0x10000, 0xFF);
    std::map<int, uint8_t> Stuck;                // address -> the value it keeps
    std::vector<std::pair<int, int>> Unanswered; // reads touching [from, to] get no answer
    int DropRequestPercent = 0;                  // per request telegram
    int DropAnswerPercent = 0;                   // per answer telegram
    milliseconds LateAnswer{0};                  // added to memory-read answers
    bool DuplicateAnswers = false;               // every answer chain goes out twice
    std::optional<TEnOceanRadioId> AnswerFrom;   // memory-read answers carry this sender
    bool Mute = false;                           // hears everything, answers nothing
    bool AnswerRmcc = false;                     // query ID answered as a command packet too
    milliseconds UnlockPeriod{300000};

    bool Unlocked = false;
    TSimScheduler::clock::time_point UnlockedAt{};
    bool LearnStarted = false;
    // A request of several telegrams that has started but is not yet complete, found by its SEQ.
    // Last is the time its newest part arrived, which kChainPeriod measures.
    struct TPendingRequest {
        std::unique_ptr<TSysExMessage> Message;
        int Seq = 0;
        TSimScheduler::clock::time_point Last;
    };
    std::vector<TPendingRequest> Pending;
    // Reported by query status. Request stores it after every request it handles, including
    // ignored and unsupported ones.
    int LastSeq = 0;
    TRemoteMgmtFunctionReturnCode LastReturnCode = TRemoteMgmtFunctionReturnCode::frOk;

    // Access lasts UnlockPeriod from the last unlock; with the default of 300000 ms, an unlock at
    // time t allows requests until t + 300 s.
    bool IsUnlocked() const { return !Code || (Unlocked && TSimScheduler::clock::now() - UnlockedAt < UnlockPeriod); }
};

// Accepts only text that decodes to exactly two bytes, so "FC00" gives 0xFC00. A non-string value,
// other text or any other length reaches Fail.
int Address(const TMemberReader& reader, const json& value, const std::string& what) {
    try {
        const TDynamicByteArray bytes = HexToBytes(value.get<std::string>());
        if (bytes.size() == 2)
            return bytes[0] << 8 | bytes[1];
    } catch (const std::exception&) {
    }
    reader.Fail(what + " must be an address of four hexadecimal digits");
}

// Rejects contents that would pass the end of memory: 3 bytes at 0xFFFE would reach 0x10001.
void Put(TController& controller, int address, const TDynamicByteArray& bytes, const TMemberReader& reader) {
    if (address + int(bytes.size()) > 0x10000)
        reader.Fail("memory contents pass FFFF");
    std::copy(bytes.begin(), bytes.end(), controller.Memory.begin() + address);
}

// Applies fill first, then patches in list order (a later patch overwrites an earlier one), then
// the firmware block, which overwrites patches at the same addresses. Stuck values are laid over
// all of these later, by ParseFaults.
void ParseMemory(TController& controller, const TMemberReader& reader) {
    if (!reader.Item().contains("memory"))
        return;
    const TMemberReader memory(reader.Item()["memory"], reader.Where() + ".memory");
    memory.Only({"fill", "patches", "firmware"});
    const TDynamicByteArray fill = memory.Hex("fill", {0xFF});
    if (fill.size() != 1)
        memory.Fail("fill must be one byte");
    std::fill(controller.Memory.begin(), controller.Memory.end(), fill[0]);
    if (memory.Item().contains("patches")) {
        const json& patches = memory.Item()["patches"];
        if (!patches.is_array())
            memory.Fail("patches must be a list");
        for (size_t i = 0; i < patches.size(); ++i) {
            const TMemberReader patch(patches[i], memory.Where() + ".patches[" + std::to_string(i) + "]");
            patch.Only({"address", "hex"});
            if (!patch.Item().contains("address"))
                patch.Fail("address is missing");
            Put(controller, Address(patch, patch.Item()["address"], "address"), patch.Hex("hex", {}), patch);
        }
    }
    if (memory.Item().contains("firmware")) {
        const TMemberReader firmware(memory.Item()["firmware"], memory.Where() + ".firmware");
        firmware.Only({"version", "name", "nameHex", "at"});
        TDynamicByteArray block;
        const std::string version = firmware.Text("version", "1.0.0.0");
        size_t start = 0;
        // Exactly four numbers are needed: each of the first three must be followed by '.', and
        // the fourth must not. "1.2.3" fails at its third part, and "1.2.3.4.5" fails at its
        // fourth.
        for (int part = 0; part < 4; ++part) {
            const size_t end = version.find('.', start);
            try {
                const int number = std::stoi(version.substr(start, end - start));
                if (number < 0 || number > 255 || (part < 3) != (end != std::string::npos))
                    throw std::out_of_range("version");
                block.push_back(static_cast<uint8_t>(number));
            } catch (const std::exception&) {
                firmware.Fail("version must be four numbers 0 to 255 joined by \".\"");
            }
            start = end + 1;
        }
        // The name as text, or as raw bytes (any byte values) with nameHex.
        const std::string name = firmware.Text("name", "");
        // nameHex, when given, replaces the name; its default is the bytes of name.
        const TDynamicByteArray nameBytes = firmware.Hex("nameHex", TDynamicByteArray(name.begin(), name.end()));
        block.insert(block.end(), nameBytes.begin(), nameBytes.end());
        // A zero byte ends the name.
        block.push_back(0);
        const std::string at = firmware.Text("at", "FC00");
        if (at != "FC00" && at != "9F08")
            firmware.Fail("at must be FC00 or 9F08");
        const size_t room = at == "FC00" ? 128 : 20;
        if (block.size() > room)
            block.resize(room);
        Put(controller, at == "FC00" ? 0xFC00 : 0x9F08, block, firmware);
    }
}

// Must run after ParseMemory, because a stuck entry's default value is the byte already in memory,
// and its value is written into memory.
void ParseFaults(TController& controller, const TMemberReader& reader) {
    if (!reader.Item().contains("faults"))
        return;
    const TMemberReader faults(reader.Item()["faults"], reader.Where() + ".faults");
    faults.Only({"stuck", "unansweredRanges", "dropRequestPercent", "dropAnswerPercent", "lateAnswerMs",
                 "duplicateAnswers", "answerFrom", "mute"});
    if (faults.Item().contains("stuck")) {
        const json& stuck = faults.Item()["stuck"];
        if (!stuck.is_array())
            faults.Fail("stuck must be a list");
        for (size_t i = 0; i < stuck.size(); ++i) {
            const TMemberReader entry(stuck[i], faults.Where() + ".stuck[" + std::to_string(i) + "]");
            entry.Only({"address", "value"});
            if (!entry.Item().contains("address"))
                entry.Fail("address is missing");
            const int address = Address(entry, entry.Item()["address"], "address");
            // With only an address, the entry freezes whatever byte memory already holds there.
            const TDynamicByteArray value = entry.Hex("value", {controller.Memory[size_t(address)]});
            if (value.size() != 1)
                entry.Fail("value must be one byte");
            controller.Stuck[address] = value[0];
            controller.Memory[size_t(address)] = value[0];
        }
    }
    if (faults.Item().contains("unansweredRanges")) {
        const json& ranges = faults.Item()["unansweredRanges"];
        if (!ranges.is_array())
            faults.Fail("unansweredRanges must be a list");
        for (size_t i = 0; i < ranges.size(); ++i) {
            const TMemberReader entry(ranges[i], faults.Where() + ".unansweredRanges[" + std::to_string(i) + "]");
            entry.Only({"from", "to"});
            if (!entry.Item().contains("from") || !entry.Item().contains("to"))
                entry.Fail("from and to are needed");
            // Both ends are inclusive; FlashRead ignores any read that overlaps a range.
            controller.Unanswered.emplace_back(Address(entry, entry.Item()["from"], "from"),
                                               Address(entry, entry.Item()["to"], "to"));
        }
    }
    controller.DropRequestPercent = static_cast<int>(faults.Number("dropRequestPercent", 0, 0, 100));
    controller.DropAnswerPercent = static_cast<int>(faults.Number("dropAnswerPercent", 0, 0, 100));
    controller.LateAnswer = milliseconds(faults.Number("lateAnswerMs", 0, 0, 60000));
    controller.DuplicateAnswers = faults.Flag("duplicateAnswers", false);
    if (faults.HasRadioId("answerFrom"))
        controller.AnswerFrom = faults.RadioId("answerFrom");
    controller.Mute = faults.Flag("mute", false);
}

// Given functions replace the whole default list and carry the controller's own manufacturer,
// while the defaults carry 0x7FF.
TController ParseController(const json& document, size_t index) {
    const TMemberReader reader(document, "\"controllers\"[" + std::to_string(index) + "]");
    reader.Only({"id", "eep", "manufacturerId", "code", "rssi", "answer604", "answer704", "answerRmcc",
                 "queryIdDelayMinMs", "queryIdDelayMaxMs", "answerDelayMs", "gapMs", "chainFault", "functions",
                 "productManufacturer", "productRef", "unlockPeriodMs", "memory", "faults"});
    TController controller;
    controller.Id = reader.RadioId("id");
    controller.Eep = reader.EEP("eep", "D2-01-12");
    controller.ManufacturerId = static_cast<int>(reader.Number("manufacturerId", 4, 0, 2047));
    if (reader.Item().contains("code")) {
        const TEnOceanRadioId code = reader.RadioId("code");
        controller.Code = code;
    }
    controller.Rssi = static_cast<uint8_t>(reader.Number("rssi", 60, 0, 255));
    controller.Answer604 = reader.Flag("answer604", false);
    controller.Answer704 = reader.Flag("answer704", true);
    controller.QueryIdDelayMin = milliseconds(reader.Number("queryIdDelayMinMs", 0, 0, 60000));
    controller.QueryIdDelayMax = milliseconds(reader.Number("queryIdDelayMaxMs", 0, 0, 60000));
    // Equal minimum and maximum give a fixed query-ID delay.
    if (controller.QueryIdDelayMax < controller.QueryIdDelayMin)
        reader.Fail("queryIdDelayMaxMs must not be below queryIdDelayMinMs");
    controller.AnswerDelay = milliseconds(reader.Number("answerDelayMs", 5, 0, 60000));
    controller.Gap = milliseconds(reader.Number("gapMs", 2, 0, 10000));
    controller.Fault = reader.ChainFault("chainFault");
    controller.Functions = {{0x204, 0x7FF}, {0x203, 0x7FF}, {0x227, 0x7FF}};
    if (reader.Item().contains("functions")) {
        controller.Functions.clear();
        for (const auto& entry : reader.HexList("functions")) {
            if (entry.size() != 2)
                reader.Fail("functions must list function numbers of two bytes, such as \"0204\"");
            // Each entry is two bytes, high byte first, so "0204" gives 0x204.
            controller.Functions.emplace_back(entry[0] << 8 | entry[1], controller.ManufacturerId);
        }
    }
    controller.ProductMfg = static_cast<uint16_t>(reader.Number("productManufacturer", 4, 0, 0xFFFF));
    controller.ProductRef = reader.Hex("productRef", {0, 0, 0, 1});
    if (controller.ProductRef.size() != 4)
        reader.Fail("productRef must be 4 bytes");
    controller.AnswerRmcc = reader.Flag("answerRmcc", false);
    controller.UnlockPeriod = milliseconds(reader.Number("unlockPeriodMs", 300000, 1, 86400000));
    ParseMemory(controller, reader);
    ParseFaults(controller, reader);
    return controller;
}

class TSimControllers final : public ISimExtension {
public:
    void Configure(TSimContext& context) override {
        // memoryDump is read even when there are no controllers; Finish then only creates the
        // folder.
        if (context.Scenario.contains("memoryDump")) {
            if (!context.Scenario["memoryDump"].is_string())
                throw std::runtime_error("scenario member \"memoryDump\": expected a folder path");
            fDumpFolder = context.Scenario["memoryDump"].get<std::string>();
        }
        if (!context.Scenario.contains("controllers"))
            return;
        const json& list = context.Scenario["controllers"];
        if (!list.is_array())
            throw std::runtime_error("scenario member \"controllers\": expected a list");
        for (size_t i = 0; i < list.size(); ++i)
            fControllers.push_back(ParseController(list[i], i));
        fGateway = &context.Gateway;
        fLog = &context.Log;
        // The same seed as the air extension, so drops, delays and SEQs repeat from run to run.
        SimRandom().seed(context.Gateway.GetScenario().Faults.Seed);
        // The handler returns true when at least one controller was addressed by the packet.
        fGateway->RegisterPacketHandler(TPacketTypeESP3::ptRadioERP1,
                                        [this](const TPacketESP3& packet) { return Handle(packet); });
    }

    // Each controller's memory as a 64 KiB file "<ID>.bin" in the dump folder.
    void Finish() override {
        if (fDumpFolder.empty())
            return;
        // Errors from creating the folder are kept rather than thrown; a failed open or write
        // shows up as "ok": false in that file's log entry.
        std::error_code error;
        std::filesystem::create_directories(fDumpFolder, error);
        for (const auto& controller : fControllers) {
            const auto path = std::filesystem::path(fDumpFolder) / (RadioIdToString(controller.Id) + ".bin");
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(controller.Memory.data()),
                      static_cast<std::streamsize>(controller.Memory.size()));
            if (fLog)
                fLog->Write("dump",
                            {{"id", RadioIdToString(controller.Id)}, {"path", path.string()}, {"ok", bool(out)}});
        }
    }

private:
    // 0 is never true and 100 always is, since the draw modulo 100 lies in 0 to 99; with 30, it is
    // true for draws 0 to 29.
    bool Chance(int percent) { return percent > 0 && int(SimRandom()() % 100) < percent; }

    // Only valid radio telegrams that parse as a remote-management first telegram or a later part
    // go further. Each addressed controller draws its own drop chance, so a broadcast request can
    // reach some controllers and miss others.
    bool Handle(const TPacketESP3& packet) {
        TPacketRadioERP1 radio;
        radio.LoadFromBytes(packet.GetByteArray());
        if (!radio.GetValid())
            return false;
        const TTelegramSysExPrefix prefix(radio);
        const TTelegramSysExPayload payload(radio);
        if (!prefix.GetValid() && !payload.GetValid())
            return false;
        const TEnOceanRadioId destination = radio.GetDestinationId();
        bool taken = false;
        for (auto& controller : fControllers) {
            if (destination != kBroadcastRadioId && destination != controller.Id)
                continue;
            taken = true;
            if (Chance(controller.DropRequestPercent)) {
                Log(controller, "dropped", {{"what", "request telegram"}});
                continue;
            }
            if (prefix.GetValid())
                Prefix(controller, radio, prefix);
            else
                Part(controller, radio, payload);
        }
        return taken;
    }

    void Log(const TController& controller, const char* event, json fields = json::object()) {
        fields["id"] = RadioIdToString(controller.Id);
        fLog->Write(event, std::move(fields));
    }

    // An unknown function code, or a message that holds telegrams and is still invalid, counts as
    // not understood.
    void Prefix(TController& controller, const TPacketRadioERP1& packet, const TTelegramSysExPrefix& prefix) {
        const Code function = prefix.GetFunctionCode();
        auto message = CreateSysExMessage(function);
        if (message)
            message->AddTelegram(packet);
        if (!message || (!message->GetValid() && message->TelegramsSet())) {
            Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "not understood"}});
            return;
        }
        if (!message->GetValid()) {
            // The first telegram of a longer request: the rest follows with the same SEQ.
            const int seq = prefix.GetSeq();
            // A new first telegram replaces any pending request with the same SEQ.
            std::erase_if(controller.Pending, [seq](const auto& pending) { return pending.Seq == seq; });
            controller.Pending.push_back({std::move(message), seq, TSimScheduler::clock::now()});
            return;
        }
        Request(controller, *message);
    }

    void Part(TController& controller, const TPacketRadioERP1& packet, const TTelegramSysExPayload& part) {
        const auto now = TSimScheduler::clock::now();
        // Parts of a chain follow each other within the chain period; older pieces are forgotten.
        std::erase_if(controller.Pending, [now](const auto& pending) { return now - pending.Last > kChainPeriod; });
        const auto it = std::find_if(controller.Pending.begin(), controller.Pending.end(),
                                     [&](const auto& pending) { return pending.Seq == part.GetSeq(); });
        if (it == controller.Pending.end()) {
            Log(controller, "ignored", {{"reason", "part without its first telegram"}, {"seq", part.GetSeq()}});
            return;
        }
        const int idx = part.GetIdx();
        // The idx < Count test comes before GetTelegramSet so that only a slot the message has is
        // asked about. A part arriving twice discards the whole pending request.
        if (idx < it->Message->Count() && it->Message->GetTelegramSet(idx)) {
            Log(controller, "ignored",
                {{"function", FunctionText(it->Message->GetFunctionCode())}, {"reason", "part received twice"}});
            controller.Pending.erase(it);
            return;
        }
        if (!it->Message->AddTelegram(packet)) {
            Log(controller, "ignored", {{"reason", "part does not fit"}, {"seq", part.GetSeq()}});
            return;
        }
        it->Last = now;
        if (!it->Message->GetValid())
            return;
        // The message is moved out before its entry is erased, so it stays alive through Request.
        auto message = std::move(it->Message);
        controller.Pending.erase(it);
        Request(controller, *message);
    }

    void Ignore(const TController& controller, Code function, const char* reason, json more = json::object()) {
        more["function"] = FunctionText(function);
        more["reason"] = reason;
        Log(controller, "ignored", std::move(more));
    }

    // The switch below decides whether and how the controller answers; LastSeq is updated after it
    // for every function code.
    void Request(TController& controller, const TSysExMessage& message) {
        const Code function = message.GetFunctionCode();
        const int seq = message.GetSeq();
        Log(controller, "request", {{"function", FunctionText(function)}, {"seq", seq}});

        switch (function) {
        case Code::rmccUnlock:
        case Code::rmccLock: {
            const auto code = dynamic_cast<const TSysExSecurityCodeMsg&>(message).GetSecurityCode();
            // A wrong code also records frWrongUnlockCode for query status; locking needs the
            // right code too.
            if (controller.Code && code != *controller.Code) {
                controller.LastReturnCode = TRemoteMgmtFunctionReturnCode::frWrongUnlockCode;
                Ignore(controller, function, "wrong code");
                break;
            }
            // Neither unlock nor lock sends an answer. A lock also restarts the timer, but
            // Unlocked is then false.
            controller.Unlocked = function == Code::rmccUnlock;
            controller.UnlockedAt = TSimScheduler::clock::now();
            controller.LastReturnCode = TRemoteMgmtFunctionReturnCode::frOk;
            Log(controller, controller.Unlocked ? "unlocked" : "locked");
            break;
        }
        case Code::rmccPing: {
            // Ping is answered even while locked, with the controller's Rssi as the level it
            // heard.
            TSysEx_PingAnswer answer;
            answer.SetTargetEEP(controller.Eep);
            answer.SetReceivedRSSI(controller.Rssi);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        // Up to three answers can go out, and each draws its own delay from the query-ID range.
        case Code::rmccQueryId: {
            if (!controller.IsUnlocked()) {
                Ignore(controller, function, "locked");
                break;
            }
            if (controller.Answer604) {
                TSysEx_QueryIdAnswer answer;
                answer.SetEEP(controller.Eep);
                Answer(controller, answer, QueryIdDelay(controller));
            }
            if (controller.Answer704) {
                TSysEx_QueryIdAnswerExt answer;
                answer.SetEEP(controller.Eep);
                Answer(controller, answer, QueryIdDelay(controller));
            }
            if (controller.AnswerRmcc)
                AnswerAsCommandPacket(controller, QueryIdDelay(controller));
            break;
        }
        case Code::rmccAction:
            if (controller.IsUnlocked())
                Log(controller, "action");
            else
                Ignore(controller, function, "locked");
            break;
        case Code::rmccQueryFunction: {
            if (!controller.IsUnlocked()) {
                Ignore(controller, function, "locked");
                break;
            }
            TSysEx_QueryFunctionAnswer answer;
            for (const auto& [number, manufacturer] : controller.Functions)
                answer.AddRPC(static_cast<Code>(number), manufacturer);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rmccQueryStatus: {
            // Query status is answered even while locked.
            TSysEx_QueryStatusAnswer answer;
            answer.SetCodeSet(controller.Code.has_value());
            answer.SetLastSequence(controller.LastSeq);
            answer.SetLastFunctionReturnCode(controller.LastReturnCode);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rpcGetProductIdQuery: {
            if (!controller.IsUnlocked()) {
                Ignore(controller, function, "locked");
                break;
            }
            TSysEx_GetProductIdResponse answer;
            answer.SetDevMfgId(controller.ProductMfg);
            // The productRef bytes are reversed: index 0 gets the last byte, so "00000001" puts 1
            // at index 0.
            for (int i = 0; i < 4; ++i)
                answer.SetDevProductRef(i, controller.ProductRef[size_t(3 - i)]);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rpcRemoteFlashRead:
            FlashRead(controller, dynamic_cast<const TSysEx_RemoteFlashRead&>(message));
            break;
        case Code::rpcRemoteFlashWrite:
            FlashWrite(controller, dynamic_cast<const TSysEx_RemoteFlashWrite&>(message));
            break;
        case Code::rpcRemoteLearn: {
            if (!controller.IsUnlocked()) {
                Ignore(controller, function, "locked");
                break;
            }
            const auto behavior = dynamic_cast<const TSysEx_RemoteLearn&>(message).GetRemoteLearnBehavior();
            // Only start and stop change LearnStarted; other behaviours are just logged.
            if (behavior == TRemoteLearnBehavior::rlbStartLearn) {
                controller.LearnStarted = true;
                Log(controller, "learn", {{"behavior", "start"}});
            } else if (behavior == TRemoteLearnBehavior::rlbStopLearn) {
                Log(controller, "learn", {{"behavior", "stop"}});
                // Learn start followed by stop is how the commissioning tool restarts a controller.
                if (controller.LearnStarted)
                    Log(controller, "reset");
                controller.LearnStarted = false;
            } else {
                Log(controller, "learn", {{"behavior", static_cast<int>(behavior)}});
            }
            break;
        }
        default:
            Ignore(controller, function, "not supported");
            break;
        }
        controller.LastSeq = seq;
    }

    // The lock is checked first, then the range, then the unanswered ranges. Address 0xFFF0 with
    // count 0x20 reaches 0x10010 and is out of range. With the range [1000, 10FF], a read of 0x20
    // bytes at 0x0FF0 covers 0x0FF0 to 0x100F, overlaps it and gets no answer.
    void FlashRead(TController& controller, const TSysEx_RemoteFlashRead& request) {
        const int address = request.GetStartAddr();
        const int count = request.GetCount();
        const json where = {{"address", Hex4(address)}, {"count", count}};
        if (!controller.IsUnlocked()) {
            Ignore(controller, Code::rpcRemoteFlashRead, "locked", where);
            return;
        }
        if (address + count > 0x10000 || count > TSysExMessage::kMaxPayloadLength) {
            Ignore(controller, Code::rpcRemoteFlashRead, "out of range", where);
            return;
        }
        for (const auto& [from, to] : controller.Unanswered) {
            if (address <= to && address + count - 1 >= from) {
                Ignore(controller, Code::rpcRemoteFlashRead, "unanswered range", where);
                return;
            }
        }
        Log(controller, "read", where);
        TSysEx_RemoteFlashReadAnswer answer;
        answer.SetPayloadLength(count);
        for (int i = 0; i < count; ++i)
            answer.SetPayload(i, controller.Memory[size_t(address + i)]);
        // Only memory-read answers get the extra delay and the answerFrom sender.
        Answer(controller, answer, controller.AnswerDelay + controller.LateAnswer, controller.AnswerFrom);
    }

    // Writes skip stuck addresses and leave them unchanged, but the log still reports the full
    // byte count.
    void FlashWrite(TController& controller, const TSysEx_RemoteFlashWrite& request) {
        const int address = request.GetStartAddr();
        const TDynamicByteArray data = request.GetDataBytes();
        const json where = {{"address", Hex4(address)}, {"count", data.size()}};
        if (!controller.IsUnlocked()) {
            Ignore(controller, Code::rpcRemoteFlashWrite, "locked", where);
            return;
        }
        if (address + int(data.size()) > 0x10000) {
            Ignore(controller, Code::rpcRemoteFlashWrite, "out of range", where);
            return;
        }
        for (size_t i = 0; i < data.size(); ++i) {
            const int at = address + int(i);
            if (controller.Stuck.count(at) == 0)
                controller.Memory[size_t(at)] = data[i];
        }
        Log(controller, "write", where);
    }

    // Draws a delay uniformly between minimum and maximum, inclusive: with 100 and 300 ms, the
    // span is 200, the draw is taken modulo 201, and the result lies between 100 and 300 ms.
    milliseconds QueryIdDelay(const TController& controller) {
        const auto span = (controller.QueryIdDelayMax - controller.QueryIdDelayMin).count();
        return controller.QueryIdDelayMin + milliseconds(span > 0 ? SimRandom()() % uint64_t(span + 1) : 0);
    }

    // A mute controller only logs. Otherwise the answer takes the manufacturer and a random SEQ of
    // 1 or 2, is addressed to the gateway's chip ID, and goes through the chain fault, then
    // duplication, then a drop draw for each telegram. Duplicate copies are therefore dropped
    // independently of the originals.
    void Answer(const TController& controller, TSysExMessage& answer, milliseconds delay,
                std::optional<TEnOceanRadioId> sender = std::nullopt) {
        if (controller.Mute) {
            Log(controller, "ignored", {{"function", FunctionText(answer.GetFunctionCode())}, {"reason", "mute"}});
            return;
        }
        answer.SetManufacturerId(controller.ManufacturerId);
        answer.SetSeq(static_cast<int>(SimRandom()() % 2) + 1);
        std::vector<TDynamicByteArray> telegrams;
        // Answers go to the gateway that asked.
        const TEnOceanRadioId gateway = fGateway->GetIdentity().ChipId;
        for (const auto& packet : SysExMessageToPackets(answer, gateway, 0, sender.value_or(controller.Id)))
            telegrams.push_back(packet->GetData());
        telegrams = ApplyChainFault(std::move(telegrams), controller.Fault);
        if (controller.DuplicateAnswers) {
            // A repeater passes the whole chain on once more.
            const auto copy = telegrams;
            telegrams.insert(telegrams.end(), copy.begin(), copy.end());
        }
        size_t dropped = 0;
        if (controller.DropAnswerPercent > 0) {
            std::vector<TDynamicByteArray> kept;
            for (auto& telegram : telegrams) {
                if (Chance(controller.DropAnswerPercent))
                    ++dropped;
                else
                    kept.push_back(std::move(telegram));
            }
            telegrams = std::move(kept);
        }
        // The telegram count logged is what is actually sent after drops; it may be zero.
        Log(controller, "answer",
            {{"function", FunctionText(answer.GetFunctionCode())},
             {"telegrams", telegrams.size()},
             {"dropped", dropped},
             {"delayMs", delay.count()}});
        SendTelegrams(*fGateway, telegrams, gateway, controller.Rssi, delay, controller.Gap);
    }

    // A query-ID answer as an ESP3 remote-management command packet, as some gateways pass answers on.
    void AnswerAsCommandPacket(const TController& controller, milliseconds delay) {
        if (controller.Mute)
            return;
        const auto manufacturer = static_cast<uint16_t>(controller.ManufacturerId);
        const TDynamicByteArray data{0x06,
                                     0x04,
                                     static_cast<uint8_t>(manufacturer >> 8),
                                     static_cast<uint8_t>(manufacturer),
                                     controller.Eep.RORG,
                                     controller.Eep.Func,
                                     controller.Eep.DevType};
        const TEnOceanRadioId gateway = fGateway->GetIdentity().ChipId;
        const auto& id = controller.Id;
        // Both IDs go in reverse index order, as WithSender writes them, followed by the
        // controller's Rssi and a zero byte.
        const TDynamicByteArray optional{gateway[3], gateway[2], gateway[1], gateway[0],      id[3],
                                         id[2],      id[1],      id[0],      controller.Rssi, 0};
        Log(controller, "answer", {{"function", "604"}, {"packet", "remoteCommand"}, {"delayMs", delay.count()}});
        fGateway->SendPacket(*MakeFrame(TPacketTypeESP3::ptRemoteCommand, data, optional), delay);
    }

    TSimGateway* fGateway = nullptr;
    TSimLog* fLog = nullptr;
    std::string fDumpFolder;
    std::vector<TController> fControllers;
};

// Registers the extension under "controllers" during static initialisation.
const TSimExtensionRegistration registration("controllers", [] { return std::make_unique<TSimControllers>(); });

} // namespace

} // namespace brevanti::sim

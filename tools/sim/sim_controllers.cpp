#include "sim_extension.h"
#include "sim_radio_devices.h"

#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <optional>
#include <stdexcept>

// The scenario's "controllers" list: devices that answer remote management. Each is unlocked and locked with its
// code (requests with another code are ignored), answers query ID (0x604 and/or 0x704, after a random delay), ping
// (0x606 with the level it heard the request at), query function, query status and get product ID, and logs an
// action request. Answers longer than one telegram go out as a chain with one SEQ, optionally with a chain fault.
namespace brevanti::sim {

namespace {

using std::chrono::milliseconds;
using Code = TRemoteMgmtCommandCode;

std::string FunctionText(Code code) {
    char text[8];
    std::snprintf(text, sizeof text, "%03X", static_cast<int>(code) & 0xFFF);
    return text;
}

struct TController {
    TEnOceanRadioId Id{};
    TEnOceanEEP Eep;
    int ManufacturerId = 4;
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

    bool Unlocked = false;
    int LastSeq = 0;
    TRemoteMgmtFunctionReturnCode LastReturnCode = TRemoteMgmtFunctionReturnCode::frOk;

    bool IsUnlocked() const { return !Code || Unlocked; }
};

TController ParseController(const json& document, size_t index) {
    const TMemberReader reader(document, "\"controllers\"[" + std::to_string(index) + "]");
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
            controller.Functions.emplace_back(entry[0] << 8 | entry[1], controller.ManufacturerId);
        }
    }
    controller.ProductMfg = static_cast<uint16_t>(reader.Number("productManufacturer", 4, 0, 0xFFFF));
    controller.ProductRef = reader.Hex("productRef", {0, 0, 0, 1});
    if (controller.ProductRef.size() != 4)
        reader.Fail("productRef must be 4 bytes");
    return controller;
}

class TSimControllers final : public ISimExtension {
public:
    void Configure(TSimContext& context) override {
        if (!context.Scenario.contains("controllers"))
            return;
        const json& list = context.Scenario["controllers"];
        if (!list.is_array())
            throw std::runtime_error("scenario member \"controllers\": expected a list");
        for (size_t i = 0; i < list.size(); ++i)
            fControllers.push_back(ParseController(list[i], i));
        fGateway = &context.Gateway;
        fLog = &context.Log;
        SimRandom().seed(context.Gateway.GetScenario().Faults.Seed);
        fGateway->RegisterPacketHandler(TPacketTypeESP3::ptRadioERP1,
                                        [this](const TPacketESP3& packet) { return Handle(packet); });
    }

private:
    bool Handle(const TPacketESP3& packet) {
        TPacketRadioERP1 radio;
        radio.LoadFromBytes(packet.GetByteArray());
        const TTelegramSysExPrefix prefix(radio);
        if (!radio.GetValid() || !prefix.GetValid())
            return false;
        const TEnOceanRadioId destination = radio.GetDestinationId();
        bool taken = false;
        for (auto& controller : fControllers) {
            if (destination != kBroadcastRadioId && destination != controller.Id)
                continue;
            taken = true;
            Request(controller, radio, prefix);
        }
        return taken;
    }

    void Log(const TController& controller, const char* event, json fields = json::object()) {
        fields["id"] = RadioIdToString(controller.Id);
        fLog->Write(event, std::move(fields));
    }

    void Request(TController& controller, const TPacketRadioERP1& packet, const TTelegramSysExPrefix& prefix) {
        const Code function = prefix.GetFunctionCode();
        auto message = CreateSysExMessage(function);
        if (message)
            message->AddTelegram(packet);
        if (!message || !message->GetValid()) {
            Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "not understood"}});
            return;
        }
        Log(controller, "request", {{"function", FunctionText(function)}, {"seq", prefix.GetSeq()}});
        const int seq = prefix.GetSeq();

        switch (function) {
        case Code::rmccUnlock:
        case Code::rmccLock: {
            const auto code = dynamic_cast<const TSysExSecurityCodeMsg&>(*message).GetSecurityCode();
            if (controller.Code && code != *controller.Code) {
                controller.LastReturnCode = TRemoteMgmtFunctionReturnCode::frWrongUnlockCode;
                Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "wrong code"}});
                break;
            }
            controller.Unlocked = function == Code::rmccUnlock;
            controller.LastReturnCode = TRemoteMgmtFunctionReturnCode::frOk;
            Log(controller, controller.Unlocked ? "unlocked" : "locked");
            break;
        }
        case Code::rmccPing: {
            TSysEx_PingAnswer answer;
            answer.SetTargetEEP(controller.Eep);
            answer.SetReceivedRSSI(controller.Rssi);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rmccQueryId: {
            if (!controller.IsUnlocked()) {
                Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "locked"}});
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
            break;
        }
        case Code::rmccAction:
            if (controller.IsUnlocked())
                Log(controller, "action");
            else
                Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "locked"}});
            break;
        case Code::rmccQueryFunction: {
            if (!controller.IsUnlocked()) {
                Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "locked"}});
                break;
            }
            TSysEx_QueryFunctionAnswer answer;
            for (const auto& [number, manufacturer] : controller.Functions)
                answer.AddRPC(static_cast<Code>(number), manufacturer);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rmccQueryStatus: {
            TSysEx_QueryStatusAnswer answer;
            answer.SetCodeSet(controller.Code.has_value());
            answer.SetLastSequence(controller.LastSeq);
            answer.SetLastFunctionReturnCode(controller.LastReturnCode);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        case Code::rpcGetProductIdQuery: {
            if (!controller.IsUnlocked()) {
                Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "locked"}});
                break;
            }
            TSysEx_GetProductIdResponse answer;
            answer.SetDevMfgId(controller.ProductMfg);
            for (int i = 0; i < 4; ++i)
                answer.SetDevProductRef(i, controller.ProductRef[size_t(3 - i)]);
            Answer(controller, answer, controller.AnswerDelay);
            break;
        }
        default:
            Log(controller, "ignored", {{"function", FunctionText(function)}, {"reason", "not supported"}});
            break;
        }
        controller.LastSeq = seq;
    }

    milliseconds QueryIdDelay(const TController& controller) {
        const auto span = (controller.QueryIdDelayMax - controller.QueryIdDelayMin).count();
        return controller.QueryIdDelayMin + milliseconds(span > 0 ? SimRandom()() % uint64_t(span + 1) : 0);
    }

    void Answer(const TController& controller, TSysExMessage& answer, milliseconds delay) {
        answer.SetManufacturerId(controller.ManufacturerId);
        answer.SetSeq(static_cast<int>(SimRandom()() % 2) + 1);
        std::vector<TDynamicByteArray> telegrams;
        // Answers go to the gateway that asked.
        const TEnOceanRadioId gateway = fGateway->GetIdentity().ChipId;
        for (const auto& packet : SysExMessageToPackets(answer, gateway, 0, controller.Id))
            telegrams.push_back(packet->GetData());
        telegrams = ApplyChainFault(std::move(telegrams), controller.Fault);
        Log(controller, "answer",
            {{"function", FunctionText(answer.GetFunctionCode())},
             {"telegrams", telegrams.size()},
             {"delayMs", delay.count()}});
        SendTelegrams(*fGateway, telegrams, gateway, controller.Rssi, delay, controller.Gap);
    }

    TSimGateway* fGateway = nullptr;
    TSimLog* fLog = nullptr;
    std::vector<TController> fControllers;
};

const TSimExtensionRegistration registration("controllers", [] { return std::make_unique<TSimControllers>(); });

} // namespace

} // namespace brevanti::sim

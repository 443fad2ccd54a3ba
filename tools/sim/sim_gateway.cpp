/*
 * Simulates the gateway side of an ESP3 serial line. Incoming frames from the gateway link go to
 * Dispatch. Dispatch offers each frame to the registered handlers, newest first, and stops at the
 * first one that claims it. Outgoing frames are turned into bytes at once, but the scheduler sends
 * them later. HangUp sets a flag that stops both dispatch and any send still waiting in the
 * scheduler.
 */
#include "sim_gateway.h"

#include "radio/enocean_errors.h"

namespace brevanti::sim {

// The header and data CRC bytes start as 0 and UpdateChecksums fills them in. Data length is
// big-endian, so 3 data bytes give 0x00 0x03. Optional length keeps only its low byte.
std::unique_ptr<TPacketESP3> MakeFrame(TPacketTypeESP3 type, const TDynamicByteArray& data,
                                       const TDynamicByteArray& optionalData) {
    TDynamicByteArray bytes = {kEsp3SyncByte,
                               static_cast<uint8_t>(data.size() >> 8),
                               static_cast<uint8_t>(data.size() & 0xFF),
                               static_cast<uint8_t>(optionalData.size()),
                               static_cast<uint8_t>(type),
                               0};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), optionalData.begin(), optionalData.end());
    bytes.push_back(0);
    auto packet = std::make_unique<TPacketESP3>();
    packet->LoadFromBytes(bytes);
    packet->UpdateChecksums();
    return packet;
}

TSimGateway::TSimGateway(TSimScheduler& scheduler, TSimLog& log, const TSimScenario& scenario)
    : fScheduler(scheduler), fLog(log), fScenario(scenario) {
    // Each silent port gets seed plus its index, so no two links share a seed.
    const uint32_t seed = scenario.Faults.Seed;
    fLinks.push_back(std::make_unique<TSimLink>("gateway", scheduler, log, scenario.Faults, seed));
    fLinks.front()->OnPacket = [this](const TPacketESP3& packet) { Dispatch(packet); };
    // Silent ports take what the host writes (it is logged) and never answer; line faults do not apply to them.
    for (int i = 1; i <= scenario.SilentPorts; ++i)
        fLinks.push_back(std::make_unique<TSimLink>("silent" + std::to_string(i), scheduler, log, TSimFaults{},
                                                    seed + static_cast<uint32_t>(i)));
    // This handler is registered first, so Dispatch tries it last, after any handler an extension
    // adds later.
    RegisterPacketHandler(TPacketTypeESP3::ptCommonCommand,
                          [this](const TPacketESP3& packet) { return HandleCommonCommand(packet); });
}

void TSimGateway::RegisterPacketHandler(TPacketTypeESP3 type, TPacketHandler handler) {
    fHandlers.emplace_back(type, std::move(handler));
}

void TSimGateway::Dispatch(const TPacketESP3& packet) {
    // Once hung up, incoming frames are ignored entirely, including the automatic radio
    // confirmation.
    if (fHungUp)
        return;
    // A gateway confirms every radio packet it is given to send, before anything is heard back.
    if (packet.GetPacketType() == TPacketTypeESP3::ptRadioERP1 && packet.GetValid())
        Respond(TResponseReturnCode::rcRetOk);
    // Handlers are tried in reverse order of registration, and a handler returning true ends the
    // search. If no handler claims the frame, it gets no further answer.
    for (auto it = fHandlers.rbegin(); it != fHandlers.rend(); ++it) {
        if (it->first == packet.GetPacketType() && it->second(packet))
            return;
    }
}

void TSimGateway::SendPacket(const TPacketESP3& packet, std::chrono::milliseconds delay) {
    TDynamicByteArray bytes = packet.GetByteArray();
    // The bytes are copied into the task, so the caller's packet may be destroyed before the delay
    // runs out. The hang-up flag is checked when the task fires, so a frame queued before HangUp
    // is still dropped.
    fScheduler.After(delay, [this, bytes] {
        if (!fHungUp)
            GetGatewayLink().SendFrame(bytes);
    });
}

void TSimGateway::SendRaw(const TDynamicByteArray& bytes, std::chrono::milliseconds delay) {
    fScheduler.After(delay, [this, bytes] {
        if (!fHungUp)
            GetGatewayLink().SendRaw(bytes);
    });
}

void TSimGateway::SendRadioTelegram(const TDynamicByteArray& telegram, const TEnOceanRadioId& destination, uint8_t rssi,
                                    std::chrono::milliseconds delay) {
    // Sub-telegram count 1, destination most significant byte first, signal strength, security level 0.
    TDynamicByteArray optional = {1, destination[3], destination[2], destination[1], destination[0], rssi, 0};
    SendPacket(*MakeFrame(TPacketTypeESP3::ptRadioERP1, telegram, optional), delay);
}

void TSimGateway::Respond(TResponseReturnCode code, const TDynamicByteArray& data) {
    TDynamicByteArray body = {static_cast<uint8_t>(code)};
    body.insert(body.end(), data.begin(), data.end());
    SendPacket(*MakeFrame(TPacketTypeESP3::ptResponse, body), fScenario.AnswerDelay);
}

TDynamicByteArray TSimGateway::ReadVersionData() const {
    const auto& id = fScenario.Gateway;
    TDynamicByteArray data(id.AppVersion.begin(), id.AppVersion.end());
    data.insert(data.end(), id.ApiVersion.begin(), id.ApiVersion.end());
    // The chip id goes out from index 3 down to index 0.
    for (int i = 3; i >= 0; --i)
        data.push_back(id.ChipId[static_cast<size_t>(i)]);
    data.insert(data.end(), id.ChipVersion.begin(), id.ChipVersion.end());
    // The description is a fixed 16 bytes. A 5-byte text gets 11 zero bytes after it, and a
    // 20-byte text keeps only its first 16.
    TDynamicByteArray description(16, 0);
    std::copy_n(id.AppDescription.begin(), std::min<size_t>(16, id.AppDescription.size()), description.begin());
    data.insert(data.end(), description.begin(), description.end());
    return data;
}

bool TSimGateway::HandleCommonCommand(const TPacketESP3& packet) {
    // Returning false leaves an invalid or empty frame unanswered by this handler.
    if (!packet.GetValid() || packet.GetDataLength() < 1)
        return false;
    // The command code is the first data byte, right after the header.
    auto code = static_cast<TCommonCommandCode>(packet.GetBytes(kEsp3HeaderSize));
    switch (code) {
    case TCommonCommandCode::ccRdVersion:
        Respond(TResponseReturnCode::rcRetOk, ReadVersionData());
        return true;
    case TCommonCommandCode::ccWrMode: {
        // WR_MODE must carry exactly two data bytes: the command code and the mode.
        if (packet.GetDataLength() != 2) {
            Respond(TResponseReturnCode::rcRetWrongParam);
            return true;
        }
        uint8_t mode = packet.GetBytes(kEsp3HeaderSize + 1);
        // Only modes 0 and 1 are accepted.
        if (mode > 1) {
            Respond(TResponseReturnCode::rcRetWrongParam);
            return true;
        }
        fMode = mode;
        fLog.Write("mode", {{"mode", mode}});
        Respond(TResponseReturnCode::rcRetOk);
        return true;
    }
    // Any other command is still claimed, so it is answered as not supported.
    default:
        Respond(TResponseReturnCode::rcRetNotSupported);
        return true;
    }
}

void TSimGateway::HangUp() {
    // The flag is set before the link hangs up, so no scheduled send gets through afterwards.
    fHungUp = true;
    GetGatewayLink().HangUp();
}

} // namespace brevanti::sim

#pragma once

#include "sim_link.h"
#include "sim_log.h"
#include "sim_scenario.h"
#include "sim_scheduler.h"

#include "radio/packet_esp3.h"

#include <functional>
#include <memory>
#include <vector>

namespace brevanti::sim {

// The simulated USB gateway: it answers the host's common commands on its port, serves the silent ports that never
// answer, and carries what simulated devices put on the air to the host.
//
// Packets from the host go to the packet handlers registered for their type, the most recently registered first,
// until one returns true; the gateway's own common-command handler is registered first and so asked last, which
// lets an extension take over any command.
class TSimGateway {
public:
    using TPacketHandler = std::function<bool(const TPacketESP3& packet)>;

    TSimGateway(TSimScheduler& scheduler, TSimLog& log, const TSimScenario& scenario);

    void RegisterPacketHandler(TPacketTypeESP3 type, TPacketHandler handler);

    // To the host on the gateway's port, after the delay.
    void SendPacket(const TPacketESP3& packet, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void SendRaw(const TDynamicByteArray& bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // A radio telegram as the gateway reports one it heard: RADIO_ERP1 with the destination and signal strength.
    void SendRadioTelegram(const TDynamicByteArray& telegram, const TEnOceanRadioId& destination, uint8_t rssi,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // A RESPONSE with the return code and any further data, after the scenario's answer delay.
    void Respond(TResponseReturnCode code, const TDynamicByteArray& data = {});

    // The transceiver mode last set by the host (0 before any set-mode command).
    uint8_t GetMode() const { return fMode; }
    const TSimGatewayIdentity& GetIdentity() const { return fScenario.Gateway; }
    const TSimScenario& GetScenario() const { return fScenario; }
    TSimScheduler& GetScheduler() const { return fScheduler; }
    TSimLog& GetLog() const { return fLog; }

    // The gateway's port first, then the silent ones.
    const std::vector<std::unique_ptr<TSimLink>>& GetLinks() const { return fLinks; }
    TSimLink& GetGatewayLink() const { return *fLinks.front(); }
    void HangUp();
    bool IsHungUp() const { return fHungUp; }

private:
    void Dispatch(const TPacketESP3& packet);
    bool HandleCommonCommand(const TPacketESP3& packet);
    TDynamicByteArray ReadVersionData() const;

    TSimScheduler& fScheduler;
    TSimLog& fLog;
    TSimScenario fScenario;
    std::vector<std::unique_ptr<TSimLink>> fLinks;
    std::vector<std::pair<TPacketTypeESP3, TPacketHandler>> fHandlers;
    uint8_t fMode = 0;
    bool fHungUp = false;
};

// A frame around the data and optional data, checksums computed.
std::unique_ptr<TPacketESP3> MakeFrame(TPacketTypeESP3 type, const TDynamicByteArray& data,
                                       const TDynamicByteArray& optionalData = {});

} // namespace brevanti::sim

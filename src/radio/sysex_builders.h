#pragma once

#include "radio/enocean_ids.h"
#include "radio/packet_esp3.h"
#include "radio/sysex_messages.h"

#include <cstdint>

namespace brevanti {

// Radio packets that carry a single-telegram remote-management request. Each builds the message, then loads its one
// telegram into the packet addressed to the destination (security level 0 or 1, else LoadTelegram raises).

void AsSysExUnlock(TPacketRadioERP1& packet, const TEnOceanRemanSecurityCode& unlockCode, const TEnOceanRadioId& destId,
                   uint8_t securityLevel);
void AsSysExLock(TPacketRadioERP1& packet, const TEnOceanRemanSecurityCode& unlockCode, const TEnOceanRadioId& destId,
                 uint8_t securityLevel);
// Broadcast, no profile filter, target 00-00-00.
void AsSysExQueryId(TPacketRadioERP1& packet, uint8_t securityLevel);
void AsSysExPing(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel);
void AsSysExQueryFunction(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel);
void AsSysExAction(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel);
void AsSysExRemoteLearn(TPacketRadioERP1& packet, const TEnOceanEEP& learnInEEP, TRemoteLearnBehavior learnBehavior,
                        const TEnOceanRadioId& destId, uint8_t securityLevel);
void AsSysExRemoteFlashRead(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint16_t startAddr, uint16_t count,
                            uint8_t securityLevel);
void AsSysExGetProductIdQuery(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel);

// One radio packet per telegram of any message, in telegram order (multi-telegram requests, and the simulator's
// answers, which carry the answering device's ID as sender).
std::vector<std::unique_ptr<TPacketRadioERP1>> SysExMessageToPackets(const TSysExMessage& message,
                                                                     const TEnOceanRadioId& destId,
                                                                     uint8_t securityLevel,
                                                                     const TEnOceanRadioId& senderId = kNoRadioId);

} // namespace brevanti

/*
 * Builds ERP1 radio packets for remote-management requests. Each single-request builder constructs
 * a message object and sets its fields. It then passes telegram 0, with the caller's destination
 * and security level, to LoadTelegram on the packet the caller owns. SysExMessageToPackets instead
 * allocates one new packet per telegram and hands their ownership to the returned vector.
 */
#include "radio/sysex_builders.h"

namespace brevanti {

namespace {

void Load(TPacketRadioERP1& packet, const TSysExMessage& message, const TEnOceanRadioId& destId,
          uint8_t securityLevel) {
    // Only telegram 0 is loaded. It carries payload bytes 0 to 3, which covers the requests these
    // builders make.
    packet.LoadTelegram(message.GetTelegrams(0), destId, securityLevel);
}

} // namespace

void AsSysExUnlock(TPacketRadioERP1& packet, const TEnOceanRemanSecurityCode& unlockCode, const TEnOceanRadioId& destId,
                   uint8_t securityLevel) {
    TSysEx_Unlock message;
    message.SetSecurityCode(unlockCode);
    Load(packet, message, destId, securityLevel);
}

void AsSysExLock(TPacketRadioERP1& packet, const TEnOceanRemanSecurityCode& unlockCode, const TEnOceanRadioId& destId,
                 uint8_t securityLevel) {
    TSysEx_Lock message;
    message.SetSecurityCode(unlockCode);
    Load(packet, message, destId, securityLevel);
}

void AsSysExQueryId(TPacketRadioERP1& packet, uint8_t securityLevel) {
    TSysEx_QueryId message;
    // The filter bit goes in first: SetTargetEEP keeps the low three bits of payload byte 2, so
    // writing the EEP afterwards does not clear it.
    message.SetFilterByEEP(false);
    message.SetTargetEEP(TEnOceanEEP{});
    Load(packet, message, kBroadcastRadioId, securityLevel);
}

void AsSysExPing(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel) {
    Load(packet, TSysEx_Ping(), destId, securityLevel);
}

void AsSysExQueryFunction(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel) {
    Load(packet, TSysEx_QueryFunction(), destId, securityLevel);
}

void AsSysExAction(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel) {
    Load(packet, TSysEx_Action(), destId, securityLevel);
}

void AsSysExRemoteLearn(TPacketRadioERP1& packet, const TEnOceanEEP& learnInEEP, TRemoteLearnBehavior learnBehavior,
                        const TEnOceanRadioId& destId, uint8_t securityLevel) {
    TSysEx_RemoteLearn message;
    message.SetLearnInEEP(learnInEEP);
    message.SetRemoteLearnBehavior(learnBehavior);
    Load(packet, message, destId, securityLevel);
}

void AsSysExRemoteFlashRead(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint16_t startAddr, uint16_t count,
                            uint8_t securityLevel) {
    // The constructor writes the start address and the count as big-endian words into payload
    // bytes 0 to 3.
    Load(packet, TSysEx_RemoteFlashRead(startAddr, count), destId, securityLevel);
}

void AsSysExGetProductIdQuery(TPacketRadioERP1& packet, const TEnOceanRadioId& destId, uint8_t securityLevel) {
    Load(packet, TSysEx_GetProductIdQuery(), destId, securityLevel);
}

std::vector<std::unique_ptr<TPacketRadioERP1>> SysExMessageToPackets(const TSysExMessage& message,
                                                                     const TEnOceanRadioId& destId,
                                                                     uint8_t securityLevel,
                                                                     const TEnOceanRadioId& senderId) {
    std::vector<std::unique_ptr<TPacketRadioERP1>> packets;
    // The loop always runs at least once, since every message holds its prefix.
    for (int i = 0; i < message.Count(); ++i) {
        // A copy, so the sender can be set per packet; the message's own SetSenderId ignores its
        // argument.
        TTelegramSysEx telegram(message.GetTelegrams(i));
        telegram.SetSenderId(senderId);
        auto packet = std::make_unique<TPacketRadioERP1>();
        packet->LoadTelegram(telegram, destId, securityLevel);
        packets.push_back(std::move(packet));
    }
    return packets;
}

} // namespace brevanti

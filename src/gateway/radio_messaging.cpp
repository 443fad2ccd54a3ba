/*
 * Sends radio requests by filling a TPacketRadioERP1 through a builder and passing it to the
 * interface's SendPacket; the security level goes in as its byte form. Only the flash write
 * produces several packets. It places them in the outbound queue itself under one lock and then
 * has the interface send them.
 */
#include "gateway/radio_messaging.h"

#include "gateway/enocean_serial_interface.h"
#include "radio/sysex_builders.h"

namespace brevanti {

void SendTelegramViaERP1(TEnOceanSerialInterface& serialInterface, const TRadioTelegram& telegram,
                         const TEnOceanRadioId& destination, const TEnOceanSecurityLevelFormat& securityLevel) {
    // Checked before building, so an invalid telegram never reaches LoadTelegram or the port.
    if (!telegram.GetValid())
        return;
    TPacketRadioERP1 packet;
    packet.LoadTelegram(telegram, destination, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExUnlock(TEnOceanSerialInterface& serialInterface, const TEnOceanRemanSecurityCode& unlockCode,
                 const TEnOceanRadioId& destId, const TEnOceanSecurityLevelFormat& securityLevel) {
    // Unlock and Lock differ only in which builder fills the packet; both take the same code and
    // destination.
    TPacketRadioERP1 packet;
    AsSysExUnlock(packet, unlockCode, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExLock(TEnOceanSerialInterface& serialInterface, const TEnOceanRemanSecurityCode& unlockCode,
               const TEnOceanRadioId& destId, const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    AsSysExLock(packet, unlockCode, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExQueryId(TEnOceanSerialInterface& serialInterface, const TEnOceanSecurityLevelFormat& securityLevel) {
    // No destination is passed here, unlike the other requests.
    TPacketRadioERP1 packet;
    AsSysExQueryId(packet, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExQueryFunction(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                        const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    AsSysExQueryFunction(packet, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExPing(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
               const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    AsSysExPing(packet, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExAction(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                 const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    AsSysExAction(packet, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExGetProductIdQry(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                          const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    AsSysExGetProductIdQuery(packet, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExRemoteLearn(TEnOceanSerialInterface& serialInterface, const TEnOceanEEP& learnInEEP,
                      TRemoteLearnBehavior learnBehavior, const TEnOceanRadioId& destId,
                      const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    // The EEP and the learn behavior go straight to the builder; nothing is checked here.
    AsSysExRemoteLearn(packet, learnInEEP, learnBehavior, destId, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExRemoteFlashRead(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId, uint16_t startAddr,
                          uint16_t count, const TEnOceanSecurityLevelFormat& securityLevel) {
    TPacketRadioERP1 packet;
    // startAddr and count go to the builder as given; this function checks neither.
    AsSysExRemoteFlashRead(packet, destId, startAddr, count, securityLevel.GetAsByte());
    serialInterface.SendPacket(packet);
}

void SysExRemoteFlashWrite(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId, uint16_t startAddr,
                           const TDynamicByteArray& bytes, const TEnOceanSecurityLevelFormat& securityLevel) {
    // The message holds the address and the data. SysExMessageToPackets splits it into the packets
    // queued below, in the order it returns them.
    const TSysEx_RemoteFlashWrite message(startAddr, bytes);
    auto packets = SysExMessageToPackets(message, destId, securityLevel.GetAsByte());
    // The TAccess lives until the function returns, so the queue stays locked from the first Add
    // through the send.
    auto out = serialInterface.GetPacketQueueOut().Lock();
    for (auto& packet : packets)
        out.Add(std::move(packet));
    // Runs under the lock still held here (it is re-entrant), so the write goes out as one run.
    serialInterface.SendPacketsInOutboundQueue();
}

} // namespace brevanti

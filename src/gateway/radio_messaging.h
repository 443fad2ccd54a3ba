#pragma once

#include "radio/enocean_ids.h"
#include "radio/security_level_format.h"
#include "radio/sysex_messages.h"
#include "radio/telegram.h"

#include <cstdint>

namespace brevanti {

class TEnOceanSerialInterface;

// Senders of radio telegrams and remote-management requests, callable from any thread. Each builds ERP1 packets and
// hands them to the interface's outbound queue (SendPacket), so EComError from the port propagates to the caller.
// Radio packets carry security level 0 or 1; any other level raises EInvalidEnOceanData.

// An invalid telegram is silently not sent.
void SendTelegramViaERP1(TEnOceanSerialInterface& serialInterface, const TRadioTelegram& telegram,
                         const TEnOceanRadioId& destination, const TEnOceanSecurityLevelFormat& securityLevel);

void SysExUnlock(TEnOceanSerialInterface& serialInterface, const TEnOceanRemanSecurityCode& unlockCode,
                 const TEnOceanRadioId& destId, const TEnOceanSecurityLevelFormat& securityLevel);
void SysExLock(TEnOceanSerialInterface& serialInterface, const TEnOceanRemanSecurityCode& unlockCode,
               const TEnOceanRadioId& destId, const TEnOceanSecurityLevelFormat& securityLevel);
// Broadcast.
void SysExQueryId(TEnOceanSerialInterface& serialInterface, const TEnOceanSecurityLevelFormat& securityLevel);
void SysExQueryFunction(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                        const TEnOceanSecurityLevelFormat& securityLevel);
void SysExPing(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
               const TEnOceanSecurityLevelFormat& securityLevel);
void SysExAction(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                 const TEnOceanSecurityLevelFormat& securityLevel);
void SysExGetProductIdQry(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId,
                          const TEnOceanSecurityLevelFormat& securityLevel);
void SysExRemoteLearn(TEnOceanSerialInterface& serialInterface, const TEnOceanEEP& learnInEEP,
                      TRemoteLearnBehavior learnBehavior, const TEnOceanRadioId& destId,
                      const TEnOceanSecurityLevelFormat& securityLevel);
void SysExRemoteFlashRead(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId, uint16_t startAddr,
                          uint16_t count, const TEnOceanSecurityLevelFormat& securityLevel);
// One packet per telegram, queued together under the outbound lock so that no other packet comes between them,
// then sent with the outbound spacing. Raises "Number of bytes to write to flash data exceeds maximum." for more
// than 504 bytes.
void SysExRemoteFlashWrite(TEnOceanSerialInterface& serialInterface, const TEnOceanRadioId& destId, uint16_t startAddr,
                           const TDynamicByteArray& bytes, const TEnOceanSecurityLevelFormat& securityLevel);

} // namespace brevanti

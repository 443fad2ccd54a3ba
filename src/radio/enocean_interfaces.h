#pragma once

#include "radio/enocean_ids.h"
#include "radio/esp3_types.h"

#include <cstdint>

namespace brevanti {

// Small capabilities that packets, telegrams and messages offer; callers ask for them with dynamic_cast.

class IEnOceanPacket {
public:
    virtual ~IEnOceanPacket() = default;
    virtual TPacketTypeESP3 GetPacketType() const = 0;
    virtual void SetPacketType(TPacketTypeESP3 value) = 0;
};

class IEnOceanSignalStrength {
public:
    virtual ~IEnOceanSignalStrength() = default;
    // Received level as a positive number of -dBm; 255 when unknown.
    virtual uint8_t GetRSSI() const = 0;
};

class IEnOceanDestinationIdentified {
public:
    virtual ~IEnOceanDestinationIdentified() = default;
    virtual TEnOceanRadioId GetDestinationId() const = 0;
    virtual void SetDestinationId(const TEnOceanRadioId& radioId) = 0;
};

class IEnOceanSenderIdentified {
public:
    virtual ~IEnOceanSenderIdentified() = default;
    virtual TEnOceanRadioId GetSenderId() const = 0;
    virtual void SetSenderId(const TEnOceanRadioId& radioId) = 0;
};

} // namespace brevanti

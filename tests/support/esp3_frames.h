#pragma once

#include "radio/enocean_ids.h"
#include "radio/esp3_types.h"

#include <array>
#include <string>

namespace brevanti::test {

// A whole ESP3 frame around the data and optional data, both checksums right.
TDynamicByteArray Esp3Frame(TPacketTypeESP3 type, const TDynamicByteArray& data,
                            const TDynamicByteArray& optionalData = {});

// The gateway's answer to the read-version command.
TDynamicByteArray ReadVersionAnswer(const std::string& description, std::array<uint8_t, 4> appVersion, uint32_t chipId);

// The read-version command and the set-mode command as the host writes them.
TDynamicByteArray ReadVersionCommand();
TDynamicByteArray SetModeCommand(uint8_t mode);

// A RADIO_ERP1 frame carrying the telegram, as a gateway reports it (broadcast, signal strength given).
TDynamicByteArray RadioFrame(const TDynamicByteArray& telegram, uint8_t rssi = 60);

} // namespace brevanti::test

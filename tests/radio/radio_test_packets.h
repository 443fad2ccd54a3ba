/*
 * Builds a received RADIO_ERP1 packet from telegram bytes or hex text, with a chosen destination
 * and signal strength, for the radio tests.
 */
#pragma once

#include "radio/conversion_utils.h"
#include "radio/packet_esp3.h"

#include <memory>

namespace brevanti::testing {

// A received RADIO_ERP1 packet: the telegram bytes with the given destination and signal strength.
inline std::unique_ptr<TPacketRadioERP1> RadioPacket(const TDynamicByteArray& telegram,
                                                     const TEnOceanRadioId& destination = kBroadcastRadioId,
                                                     uint8_t rssi = 0x40) {
    auto packet = std::make_unique<TPacketRadioERP1>();
    packet->LoadTelegram(telegram, destination, 0);
    TDynamicByteArray frame = packet->GetByteArray();
    // In the ESP3 frame the data follows 6 header bytes, and byte 5 of the RADIO_ERP1 optional
    // data is the dBm field. Patching that byte breaks the checksums, so the frame is reloaded and
    // they are recomputed.
    frame[6 + telegram.size() + 5] = rssi;
    packet->LoadFromBytes(frame);
    packet->UpdateChecksums();
    return packet;
}

inline std::unique_ptr<TPacketRadioERP1>
RadioPacket(const char* hex, const TEnOceanRadioId& destination = kBroadcastRadioId, uint8_t rssi = 0x40) {
    return RadioPacket(HexToBytes(hex), destination, rssi);
}

} // namespace brevanti::testing

/*
 * Builds byte-exact ESP3 frames for tests. Esp3Frame wraps data and optional data in the sync
 * byte, the lengths, the packet type and two CRC8 checksums, and the other helpers fill in the
 * payloads of particular commands and answers before handing them to it.
 */
#include "support/esp3_frames.h"

namespace brevanti::test {

TDynamicByteArray Esp3Frame(TPacketTypeESP3 type, const TDynamicByteArray& data,
                            const TDynamicByteArray& optionalData) {
    // The data length is written big-endian in two bytes, so 300 bytes gives 0x01 0x2C; the
    // optional length is cut to one byte.
    TDynamicByteArray frame = {kEsp3SyncByte, static_cast<uint8_t>(data.size() >> 8),
                               static_cast<uint8_t>(data.size() & 0xFF), static_cast<uint8_t>(optionalData.size()),
                               static_cast<uint8_t>(type)};
    frame.push_back(CRC8(&frame[1], 4));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.insert(frame.end(), optionalData.begin(), optionalData.end());
    // Covers data and optional data when kEsp3HeaderSize equals the six bytes built above.
    frame.push_back(CRC8(frame.data() + kEsp3HeaderSize, data.size() + optionalData.size()));
    return frame;
}

TDynamicByteArray ReadVersionAnswer(const std::string& description, std::array<uint8_t, 4> appVersion,
                                    uint32_t chipId) {
    TDynamicByteArray data = {0};
    data.insert(data.end(), appVersion.begin(), appVersion.end());
    data.insert(data.end(), {2, 6, 3, 0});
    // The chip id goes most significant byte first, so 0x01020304 gives 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<uint8_t>(chipId >> shift));
    data.insert(data.end(), {69, 79, 4, 0});
    // The description is padded with zeros or cut to exactly 16 bytes.
    TDynamicByteArray text(16, 0);
    for (size_t i = 0; i < description.size() && i < 16; ++i)
        text[i] = static_cast<uint8_t>(description[i]);
    data.insert(data.end(), text.begin(), text.end());
    return Esp3Frame(TPacketTypeESP3::ptResponse, data);
}

TDynamicByteArray ReadVersionCommand() {
    return Esp3Frame(TPacketTypeESP3::ptCommonCommand, {3});
}

TDynamicByteArray SetModeCommand(uint8_t mode) {
    return Esp3Frame(TPacketTypeESP3::ptCommonCommand, {28, mode});
}

TDynamicByteArray RadioFrame(const TDynamicByteArray& telegram, uint8_t rssi) {
    return Esp3Frame(TPacketTypeESP3::ptRadioERP1, telegram, {1, 0xFF, 0xFF, 0xFF, 0xFF, rssi, 0});
}

} // namespace brevanti::test

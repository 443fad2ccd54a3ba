#pragma once

#include "radio/enocean_ids.h"
#include "radio/esp3_types.h"
#include "radio/packet_esp3.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace brevanti {

// ESP3 inter-character time-out: a frame that receives no byte for longer than this is abandoned.
inline constexpr std::chrono::milliseconds kEsp3InterByteTimeout{100};

// Gathers the bytes of one frame as they arrive. AddByte refuses a byte that cannot continue the frame (a first
// byte other than 0x55, a wrong CRC8H or CRC8D, anything after a complete frame).
class TEnOceanSerialData {
public:
    TEnOceanSerialData();

    bool AddByte(uint8_t value);
    // Appends without looking at the byte.
    void AppendByte(uint8_t value) { fBytes.push_back(value); }
    void Clear();

    uint8_t GetBytes(int index) const { return fBytes.at(static_cast<size_t>(index)); }
    const TDynamicByteArray& GetByteArray() const { return fBytes; }
    int GetCount() const { return static_cast<int>(fBytes.size()); }
    TPacketTypeESP3 GetPacketType() const { return fPacketType; }
    int GetDataLength() const { return fDataLength; }
    int GetOptionalDataLength() const { return fOptionalDataLength; }
    bool GetValid() const { return fValid; }

    // Data and optional-data bytes still expected before the data checksum (0 outside the body), and a way to
    // take several of them at once; both let the broker copy a frame body in one step.
    size_t BodyBytesWanted() const;
    void AppendBody(const uint8_t* data, size_t size);

private:
    TDynamicByteArray fBytes;
    TPacketTypeESP3 fPacketType = TPacketTypeESP3::ptUnknown;
    int fDataLength = 0;
    int fOptionalDataLength = 0;
    bool fValid = false;
};

// The packet factory: the class follows the packet type (and, for common commands, the code). Returns the created
// packet's own validity; leaves `packet` alone and returns false when the accumulator holds no complete frame.
bool CreatePacketFromSerialData(const TEnOceanSerialData& serialData, std::unique_ptr<TPacketESP3>& packet);

class TEnOceanPacketBroker;
using TEnOceanPacketNotifyEvent = std::function<void(TEnOceanPacketBroker& sender, const TPacketESP3& packet)>;

// Turns the received byte stream into packets and hands outgoing packets to the transport.
//
// Framing follows the ESP3 receiver: when a header checksum fails, the hunt for the next 0x55 resumes right after
// the rejected sync byte, among the bytes already received; a frame with a wrong data checksum is dropped whole
// (a 0x55 where its checksum should be may begin the next frame);
// a frame that gets no byte for longer than kEsp3InterByteTimeout is abandoned before the next byte is taken.
class TEnOceanPacketBroker {
public:
    using TClock = std::function<TPacketTimeStamp()>;

    TEnOceanPacketBroker();

    // Called for every complete frame with a packet of the factory's class. The packet lives only for the call;
    // keep a CreateCopy. An exception from the handler leaves the broker ready for the next frame and propagates
    // out of AddByte / AddBytes once the whole chunk has been taken in.
    TEnOceanPacketNotifyEvent OnPacketReceived;
    // Called by SendPacket; the handler writes the bytes to the port.
    TEnOceanPacketNotifyEvent OnPacketSend;

    // One byte as it arrives; the time is read from the clock.
    void AddByte(uint8_t value);
    void AddByte(uint8_t value, TPacketTimeStamp now);
    // A chunk of bytes that arrived together: one clock reading (or the time given) for all of them.
    void AddBytes(const uint8_t* data, size_t size);
    void AddBytes(const uint8_t* data, size_t size, TPacketTimeStamp now);
    void AddBytes(const TDynamicByteArray& bytes) { AddBytes(bytes.data(), bytes.size()); }
    // Drops a partly received frame (for instance when the port is reopened).
    void Reset();

    // Passes the packet to OnPacketSend when assigned; the caller keeps the packet.
    void SendPacket(const TPacketESP3& packet);

    // Frames the line spoiled, counted once their header had checked out (a failed header is taken for noise, not
    // a frame): a wrong data checksum, or no byte for longer than the inter-byte time-out.
    struct TDropCounts {
        uint64_t DataChecksum = 0;
        uint64_t TimedOut = 0;
        uint64_t Total() const { return DataChecksum + TimedOut; }
    };
    const TDropCounts& GetDropCounts() const { return fDropCounts; }
    // True while a frame whose header checked out is incomplete: at the end of a recording, a truncated frame.
    bool HasPartialFrame() const { return fSerialData.GetCount() >= 6; }

    // Steady clock by default; tests inject their own.
    void SetClock(TClock clock);
    const TEnOceanSerialData& GetSerialData() const { return fSerialData; }

    // The gateway's identity, kept here for the connection code; the broker never reads them.
    const std::string& GetConnectionName() const { return fConnectionName; }
    void SetConnectionName(const std::string& value) { fConnectionName = value; }
    const std::string& GetConnectionDeviceName() const { return fConnectionDeviceName; }
    void SetConnectionDeviceName(const std::string& value) { fConnectionDeviceName = value; }
    const std::string& GetConnectionDeviceId() const { return fConnectionDeviceId; }
    void SetConnectionDeviceId(const std::string& value) { fConnectionDeviceId = value; }

private:
    void Take(const uint8_t* data, size_t size, TPacketTimeStamp now, std::exception_ptr& failure);
    void TakeByte(uint8_t value, std::exception_ptr& failure);
    void Deliver(std::exception_ptr& failure);

    TEnOceanSerialData fSerialData;
    TDropCounts fDropCounts;
    TClock fClock;
    TPacketTimeStamp fLastByteTime{};
    std::string fConnectionName;
    std::string fConnectionDeviceName;
    std::string fConnectionDeviceId;
};

} // namespace brevanti

#include "radio/esp3_broker.h"

#include <array>
#include <cstring>

namespace brevanti {

namespace {

constexpr std::array<uint8_t, 256> MakeCrc8Table() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = static_cast<uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kCrc8Table = MakeCrc8Table();

// Count of the accumulator when the header checksum byte arrives.
constexpr int kHeaderChecksumPosition = 5;

} // namespace

uint8_t CRC8(const uint8_t* data, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = kCrc8Table[crc ^ data[i]];
    return crc;
}

TPacketTypeESP3 IntToESP3PacketType(int value) {
    if ((value >= 1 && value <= 7) || value == 9 || value == 10 || value == 16 || value == 17)
        return static_cast<TPacketTypeESP3>(value);
    return TPacketTypeESP3::ptUnknown;
}

// ---------------------------------------------------------------------------------------------------------------------
// TEnOceanSerialData

TEnOceanSerialData::TEnOceanSerialData() {
    fBytes.reserve(64);
    Clear();
}

void TEnOceanSerialData::Clear() {
    fBytes.clear();
    fDataLength = 0;
    fOptionalDataLength = 0;
    fPacketType = TPacketTypeESP3::ptUnknown;
    fValid = false;
}

bool TEnOceanSerialData::AddByte(uint8_t value) {
    const int n = GetCount();
    const int last = fDataLength + fOptionalDataLength + 6;
    switch (n) {
    case 0:
        if (value != kEsp3SyncByte)
            return false;
        break;
    case 1:
        break;
    case 2:
        fDataLength = fBytes[1] * 256 + value;
        break;
    case 3:
        fOptionalDataLength = value;
        break;
    case 4:
        fPacketType = IntToESP3PacketType(value);
        break;
    case kHeaderChecksumPosition:
        if (CRC8(&fBytes[1], 4) != value)
            return false;
        break;
    default:
        if (n > last)
            return false;
        if (n == last) {
            if (CRC8(&fBytes[6], static_cast<size_t>(last - 6)) != value)
                return false;
            fValid = true;
        }
        break;
    }
    fBytes.push_back(value);
    return true;
}

size_t TEnOceanSerialData::BodyBytesWanted() const {
    const int n = GetCount();
    const int last = fDataLength + fOptionalDataLength + 6;
    return n > kHeaderChecksumPosition && n < last ? static_cast<size_t>(last - n) : 0;
}

void TEnOceanSerialData::AppendBody(const uint8_t* data, size_t size) {
    fBytes.insert(fBytes.end(), data, data + size);
}

// ---------------------------------------------------------------------------------------------------------------------
// Factory

namespace {

// The factory's choice of class; the caller decides whether validity is worth computing.
std::unique_ptr<TPacketESP3> CreatePacket(const TEnOceanSerialData& serialData) {
    switch (serialData.GetPacketType()) {
    case TPacketTypeESP3::ptRadioERP1:
        return std::make_unique<TPacketRadioERP1>(serialData);
    case TPacketTypeESP3::ptResponse:
        return std::make_unique<TPacketResponse>(serialData);
    case TPacketTypeESP3::ptRadioSubTel:
        return std::make_unique<TPacketRadioSubTel>(serialData);
    case TPacketTypeESP3::ptCommonCommand: {
        const uint8_t code = serialData.GetCount() > kEsp3HeaderSize && serialData.GetDataLength() > 0
                                 ? serialData.GetBytes(kEsp3HeaderSize)
                                 : 0;
        // The two commands a host sends are rebuilt in their canonical form rather than taken as received.
        if (code == static_cast<uint8_t>(TCommonCommandCode::ccRdVersion) ||
            code == static_cast<uint8_t>(TCommonCommandCode::ccGetFrequencyInfo))
            return std::make_unique<TPacketCommonCmdNoData>(static_cast<TCommonCommandCode>(code));
        return std::make_unique<TPacketCommonCommand>(serialData);
    }
    case TPacketTypeESP3::ptRemoteCommand:
        return std::make_unique<TPacketRemoteCommand>(serialData);
    default:
        return std::make_unique<TPacketESP3>(serialData);
    }
}

} // namespace

bool CreatePacketFromSerialData(const TEnOceanSerialData& serialData, std::unique_ptr<TPacketESP3>& packet) {
    if (!serialData.GetValid())
        return false;
    packet = CreatePacket(serialData);
    return packet->GetValid();
}

// ---------------------------------------------------------------------------------------------------------------------
// TEnOceanPacketBroker

TEnOceanPacketBroker::TEnOceanPacketBroker() : fClock([] { return TPacketClock::now(); }) {}

void TEnOceanPacketBroker::SetClock(TClock clock) {
    fClock = clock ? std::move(clock) : TClock([] { return TPacketClock::now(); });
}

void TEnOceanPacketBroker::AddByte(uint8_t value) {
    AddBytes(&value, 1, fClock());
}

void TEnOceanPacketBroker::AddByte(uint8_t value, TPacketTimeStamp now) {
    AddBytes(&value, 1, now);
}

void TEnOceanPacketBroker::AddBytes(const uint8_t* data, size_t size) {
    if (size > 0)
        AddBytes(data, size, fClock());
}

void TEnOceanPacketBroker::AddBytes(const uint8_t* data, size_t size, TPacketTimeStamp now) {
    if (size == 0)
        return;
    std::exception_ptr failure;
    Take(data, size, now, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void TEnOceanPacketBroker::Reset() {
    fSerialData.Clear();
}

void TEnOceanPacketBroker::SendPacket(const TPacketESP3& packet) {
    if (OnPacketSend)
        OnPacketSend(*this, packet);
}

void TEnOceanPacketBroker::Take(const uint8_t* data, size_t size, TPacketTimeStamp now, std::exception_ptr& failure) {
    if (fSerialData.GetCount() > 0 && now - fLastByteTime > kEsp3InterByteTimeout) {
        if (HasPartialFrame())
            ++fDropCounts.TimedOut;
        fSerialData.Clear();
    }
    fLastByteTime = now;

    size_t i = 0;
    while (i < size) {
        if (fSerialData.GetCount() == 0) {
            // Between frames: skip straight to the next candidate sync byte.
            const void* sync = std::memchr(data + i, kEsp3SyncByte, size - i);
            if (sync == nullptr)
                return;
            i = static_cast<size_t>(static_cast<const uint8_t*>(sync) - data);
        }
        if (const size_t wanted = fSerialData.BodyBytesWanted(); wanted > 0) {
            const size_t take = std::min(wanted, size - i);
            fSerialData.AppendBody(data + i, take);
            i += take;
            continue;
        }
        TakeByte(data[i++], failure);
    }
}

void TEnOceanPacketBroker::TakeByte(uint8_t value, std::exception_ptr& failure) {
    const int before = fSerialData.GetCount();
    if (fSerialData.AddByte(value)) {
        if (fSerialData.GetValid())
            Deliver(failure);
        return;
    }
    if (before != kHeaderChecksumPosition) {
        // A stray byte between frames, or a frame whose data checksum failed: a header that checked out marks a real
        // frame, and its bytes are not searched again. The byte that failed the data checksum is another matter: a
        // frame that lost a byte on the line takes the next frame's sync byte as its CRC8D, so a 0x55 there may
        // begin the next frame, as the ESP3 receiver takes it.
        if (before > kHeaderChecksumPosition)
            ++fDropCounts.DataChecksum;
        fSerialData.Clear();
        if (before > kHeaderChecksumPosition && value == kEsp3SyncByte)
            fSerialData.AddByte(value);
        return;
    }
    // The header checksum failed, so the 0x55 was no sync byte. Search again from the byte after it, through the
    // rejected byte. At most five bytes go back in, too few to reach another checksum, so this cannot recurse.
    std::array<uint8_t, kHeaderChecksumPosition> rest{};
    for (int k = 1; k < kHeaderChecksumPosition; ++k)
        rest[static_cast<size_t>(k - 1)] = fSerialData.GetBytes(k);
    rest[kHeaderChecksumPosition - 1] = value;
    fSerialData.Clear();
    for (uint8_t b : rest) {
        if (fSerialData.GetCount() == 0 && b != kEsp3SyncByte)
            continue;
        fSerialData.AddByte(b);
    }
}

void TEnOceanPacketBroker::Deliver(std::exception_ptr& failure) {
    if (!OnPacketReceived) {
        fSerialData.Clear();
        return;
    }
    // The handler asks for validity if it cares; the frame's checksums have already been checked once.
    const std::unique_ptr<TPacketESP3> packet = CreatePacket(fSerialData);
    // Cleared before the handler runs, so a handler that raises cannot leave a complete frame behind.
    fSerialData.Clear();
    try {
        OnPacketReceived(*this, *packet);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

} // namespace brevanti

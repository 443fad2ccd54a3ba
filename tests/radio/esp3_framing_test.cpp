/*
 * Checks the ESP3 serial layer from CRC8 up to delivered frames. TEnOceanSerialData accepts bytes
 * one at a time and refuses any byte that cannot continue the frame it holds. TEnOceanPacketBroker
 * sits on top: it resynchronises after noise and false sync bytes, abandons frames that stall
 * longer than 100 ms, and counts spoiled frames. It hands each complete frame to OnPacketReceived.
 * Feed replays one stream whole, byte by byte and in 3-byte chunks, so framing must not depend on
 * where reads split the stream.
 */
#include "radio/conversion_utils.h"
#include "radio/esp3_broker.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// Empty input gives 0, and the ASCII string "123456789" gives the usual CRC-8 check value. The
// four-byte rows are frame headers after the sync byte, e.g. 00 01 00 02 gives 0x65, the CRC8H
// that kResponse carries.
TEST(Crc8, MatchesTheCheckValueAndTheStandardsFrames) {
    const struct {
        const char* bytes;
        uint8_t crc;
    } cases[] = {
        {"", 0x00},
        {"313233343536373839", 0xF4}, // "123456789"
        {"00 01 00 02", 0x65},        // RESPONSE header
        {"00 01 00 05", 0x70},        // COMMON_COMMAND header
        {"02", 0x0E},                 // CO_WR_RESET
        {"08", 0x38},                 // CO_RD_IDBASE
        {"00 05 00 02", 0xCE},
        {"00 FF 80 00 00", 0xDA},
        {"00 14 0A 07", 0x9E},
        {"00 04 00 07", 0xBE},
        {"00 04 07 FF", 0x33},
    };
    for (const auto& c : cases) {
        const TDynamicByteArray bytes = HexToBytes(c.bytes);
        EXPECT_EQ(CRC8(bytes.data(), bytes.size()), c.crc) << c.bytes;
    }
}

// AddByte returns false for a refused byte and keeps what it already holds, so the right byte can
// still follow a wrong one. After 55 00 01 00 02 the lengths read as 1 and 0 and the type as a
// response, even before CRC8H arrives.
TEST(Accumulator, TakesOneFrameAndRefusesWhatCannotContinueIt) {
    TEnOceanSerialData data;
    EXPECT_FALSE(data.AddByte(0x00)) << "a frame begins with 0x55";
    EXPECT_EQ(data.GetCount(), 0);
    for (uint8_t b : HexToBytes("55 00 01 00 02"))
        ASSERT_TRUE(data.AddByte(b));
    EXPECT_EQ(data.GetDataLength(), 1);
    EXPECT_EQ(data.GetOptionalDataLength(), 0);
    EXPECT_EQ(data.GetPacketType(), TPacketTypeESP3::ptResponse);
    EXPECT_FALSE(data.AddByte(0x66)) << "wrong CRC8H";
    ASSERT_TRUE(data.AddByte(0x65));
    ASSERT_TRUE(data.AddByte(0x00));
    // The one data byte is in but CRC8D is not, so the frame is not yet valid.
    EXPECT_FALSE(data.GetValid());
    EXPECT_FALSE(data.AddByte(0x01)) << "wrong CRC8D";
    ASSERT_TRUE(data.AddByte(0x00));
    EXPECT_TRUE(data.GetValid());
    // A complete frame refuses every further byte, even a sync byte, until Clear empties the
    // accumulator.
    EXPECT_FALSE(data.AddByte(0x55)) << "nothing after a complete frame";
    data.Clear();
    EXPECT_EQ(data.GetCount(), 0);
    EXPECT_FALSE(data.GetValid());
    EXPECT_EQ(data.GetPacketType(), TPacketTypeESP3::ptUnknown);

    for (uint8_t b : HexToBytes("55 00 01 00 0B 5A 01"))
        ASSERT_TRUE(data.AddByte(b));
    // The accumulator takes a well-formed frame of type 0x0B byte by byte but reports its type as
    // ptUnknown.
    EXPECT_EQ(data.GetPacketType(), TPacketTypeESP3::ptUnknown) << "type 11 is not produced from a stream";
}

// Collects what a broker delivers, as hex frames.
struct Receiver {
    TEnOceanPacketBroker broker;
    std::vector<std::string> frames;
    Receiver() {
        broker.OnPacketReceived = [this](TEnOceanPacketBroker&, const TPacketESP3& packet) {
            frames.push_back(BytesToHex(packet.GetByteArray()));
        };
    }
};

enum class Delivery { Whole, ByteByByte, ChunksOf3 };

// All bytes share one timestamp, so no stall timeout can fire here, and only chunking differs
// between the three deliveries.
std::vector<std::string> Feed(const TDynamicByteArray& stream, Delivery delivery) {
    Receiver r;
    const auto t = TPacketClock::now();
    switch (delivery) {
    case Delivery::Whole:
        r.broker.AddBytes(stream.data(), stream.size(), t);
        break;
    case Delivery::ByteByByte:
        for (uint8_t b : stream)
            r.broker.AddByte(b, t);
        break;
    case Delivery::ChunksOf3:
        // The last chunk is clipped, e.g. an 8-byte stream goes in as 3, 3 and 2 bytes.
        for (size_t i = 0; i < stream.size(); i += 3)
            r.broker.AddBytes(stream.data() + i, std::min<size_t>(3, stream.size() - i), t);
        break;
    }
    return r.frames;
}

const char* const kResponse = "5500010002650000";
const char* const kRdIdBase = "5500010005700838";
const char* const kIdBaseAnswer = "5500050002CE00FF800000DA";
const char* const kRemoteExample = "5500140A079E087607FF000102030405060708090A0B0C0D0E0FFFFFFFFF00000000FF0086";

// The rows put 0x55 where noise, a header byte, a CRC or a data byte was expected. Whatever the
// broker throws away, it must still find every later real frame, and a header whose CRC8H fails
// must never deliver data.
TEST(Broker, FramesTheStreamHoweverItIsChunked) {
    const struct {
        const char* name;
        std::string stream;
        std::vector<std::string> frames;
    } cases[] = {
        {"one response", kResponse, {kResponse}},
        {"header checksum that does not match", "550000000EF300", {}},
        {"frame without data", "55000000FFF300", {"55000000FFF300"}},
        {"noise before the frame", std::string("0102") + kResponse, {kResponse}},
        {"doubled sync byte", std::string("55") + kResponse, {kResponse}},
        {"stray 0x55 in the noise", std::string("551255") + "0001000265" + "0000", {kResponse}},
        {"sync byte where CRC8H was expected", std::string("5501020304") + kResponse, {kResponse}},
        {"several false starts", std::string("55555555555555") + kResponse, {kResponse}},
        {"bad CRC8H, then a frame", std::string("5500010002660000") + kResponse, {kResponse}},
        {"bad CRC8D drops the whole frame", std::string("5500010002650001") + kResponse, {kResponse}},
        {"bad CRC8D with a 0x55 in the body", std::string("5500010002655501") + kRdIdBase, {kRdIdBase}},
        {"frame that lost its CRC8D byte, next frame right after",
         std::string("55000100057008") + kResponse,
         {kResponse}},
        {"false header without data, next frame right after", std::string("550000000107") + kRdIdBase, {kRdIdBase}},
        {"back to back with noise between",
         std::string(kRdIdBase) + "00FF13" + kIdBaseAnswer + kRemoteExample + "AA" + kResponse,
         {kRdIdBase, kIdBaseAnswer, kRemoteExample, kResponse}},
        {"partial frame at the end", std::string(kResponse) + "55000100", {kResponse}},
    };
    for (const auto& c : cases) {
        // Each row must give the same frames under all three deliveries.
        for (Delivery d : {Delivery::Whole, Delivery::ByteByByte, Delivery::ChunksOf3})
            EXPECT_EQ(Feed(HexToBytes(c.stream), d), c.frames) << c.name << " delivery " << static_cast<int>(d);
    }
}

// The truncated header announces 10 data and 7 optional bytes, and only 4 data bytes follow. After
// a gap of exactly 100 ms the frame is still open, and the 8 bytes of kResponse only continue it,
// so nothing is delivered. After 101 ms the frame is abandoned and the response framed.
TEST(Broker, AbandonsAFrameThatStopsForMoreThan100Ms) {
    const TDynamicByteArray truncated = HexToBytes("55000A0701EBA5082846");
    const TDynamicByteArray next = HexToBytes(kResponse);
    const auto t0 = TPacketClock::now();
    for (auto gap : {100ms, 101ms}) {
        Receiver r;
        r.broker.AddBytes(truncated.data(), truncated.size(), t0);
        r.broker.AddBytes(next.data(), next.size(), t0 + gap);
        EXPECT_EQ(r.frames.size(), gap > 100ms ? 1u : 0u) << gap.count() << " ms";
    }

    // The injected clock drives single bytes the same way.
    Receiver r;
    auto now = t0;
    // AddByte without a time reads the injected clock: a 150 ms pause before the next frame
    // abandons the stalled one, while the 5 ms steps inside the response stay far below the limit.
    r.broker.SetClock([&now] { return now; });
    for (uint8_t b : truncated)
        r.broker.AddByte(b);
    now += 150ms;
    for (uint8_t b : next) {
        r.broker.AddByte(b);
        now += 5ms;
    }
    EXPECT_EQ(r.frames, std::vector<std::string>{kResponse});
}

// Only frames that got past a good header count as dropped.
TEST(Broker, CountsTheFramesTheLineSpoiledButNotNoise) {
    const auto t0 = TPacketClock::now();
    Receiver r;
    // Noise and a header that fails its checksum are no frames; a wrong data checksum and a frame that stops are.
    const TDynamicByteArray noise = HexToBytes("00 13 55 00 01 00 02 00");
    const TDynamicByteArray badData = HexToBytes("5500010002650001");
    const TDynamicByteArray stopped = HexToBytes("55000A0701EBA5082846");
    const TDynamicByteArray good = HexToBytes(kResponse);
    r.broker.AddBytes(noise.data(), noise.size(), t0);
    r.broker.AddBytes(badData.data(), badData.size(), t0);
    r.broker.AddBytes(stopped.data(), stopped.size(), t0);
    // The stalled frame stays pending until the 150 ms gap before the good frame abandons it,
    // which counts as TimedOut.
    EXPECT_TRUE(r.broker.HasPartialFrame());
    r.broker.AddBytes(good.data(), good.size(), t0 + 150ms);
    EXPECT_FALSE(r.broker.HasPartialFrame());
    EXPECT_EQ(r.frames, std::vector<std::string>{kResponse});
    EXPECT_EQ(r.broker.GetDropCounts().DataChecksum, 1u);
    EXPECT_EQ(r.broker.GetDropCounts().TimedOut, 1u);
    EXPECT_EQ(r.broker.GetDropCounts().Total(), 2u);
}

// When the handler throws on the first frame, the broker still frames the rest of the chunk before
// letting the exception out, and leaves the accumulator empty.
TEST(Broker, AHandlerThatRaisesLosesNoFrame) {
    TEnOceanPacketBroker broker;
    std::vector<std::string> frames;
    broker.OnPacketReceived = [&](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        frames.push_back(BytesToHex(packet.GetByteArray()));
        if (frames.size() == 1)
            throw std::runtime_error("handler failed");
    };
    const TDynamicByteArray two = HexToBytes(std::string(kResponse) + kRdIdBase);
    // Both frames arrive in one chunk, so the second is delivered before the exception from the
    // first reaches the caller.
    EXPECT_THROW(broker.AddBytes(two), std::runtime_error);
    EXPECT_EQ(frames, (std::vector<std::string>{kResponse, kRdIdBase})) << "the rest of the chunk is still framed";
    EXPECT_EQ(broker.GetSerialData().GetCount(), 0);

    frames.clear();
    const TDynamicByteArray one = HexToBytes(kResponse);
    // Byte by byte, the exception comes from the AddByte that completes the frame, since frames
    // was cleared and the handler throws on its first entry again.
    for (size_t i = 0; i < one.size(); ++i) {
        if (i + 1 == one.size())
            EXPECT_THROW(broker.AddByte(one[i]), std::runtime_error);
        else
            broker.AddByte(one[i]);
    }
    EXPECT_EQ(broker.GetSerialData().GetCount(), 0);
    broker.AddBytes(HexToBytes(kIdBaseAnswer));
    EXPECT_EQ(frames, (std::vector<std::string>{kResponse, kIdBaseAnswer})) << "the byte after the failure is kept";
}

TEST(Broker, WithoutHandlersFramesAreDroppedAndSendIsANoOp) {
    TEnOceanPacketBroker broker;
    // With no OnPacketReceived the complete frame is discarded, but the trailing 55 00 stays
    // accumulated as the start of the next.
    broker.AddBytes(HexToBytes(std::string(kResponse) + "5500"));
    EXPECT_EQ(broker.GetSerialData().GetCount(), 2);
    broker.Reset();
    EXPECT_EQ(broker.GetSerialData().GetCount(), 0);
    TPacketResponse packet;
    // Without OnPacketSend, SendPacket does nothing and raises nothing.
    broker.SendPacket(packet);

    const TPacketESP3* sent = nullptr;
    broker.OnPacketSend = [&](TEnOceanPacketBroker& sender, const TPacketESP3& p) {
        EXPECT_EQ(&sender, &broker);
        sent = &p;
    };
    broker.SendPacket(packet);
    EXPECT_EQ(sent, &packet) << "the caller's packet itself, not a copy";
}

// Frames of every type and odd lengths, some bytes flipped, noise rich in 0x55: every delivered packet is a frame
// with both checksums right, and every accessor of its class reads it without leaving the frame.
TEST(Broker, GarbledStreamsYieldOnlyChecksummedFramesAndSafeAccessors) {
    // The fixed seed makes the garbled stream the same on every run.
    std::mt19937 random(7);
    auto byte = [&random] { return static_cast<uint8_t>(random()); };
    TDynamicByteArray stream;
    for (int frame = 0; frame < 3000; ++frame) {
        const size_t start = stream.size();
        // Lengths below 24 and 12 and types below 12 cover named and unnamed packet types with
        // data that is short for their class.
        const size_t dataLength = random() % 24, optionalLength = random() % 12;
        stream.insert(stream.end(), {0x55, 0x00, static_cast<uint8_t>(dataLength), static_cast<uint8_t>(optionalLength),
                                     static_cast<uint8_t>(random() % 12)});
        // CRC8H covers the four header bytes after the sync byte, and CRC8D covers data plus
        // optional data, so every frame is intact before corruption.
        stream.push_back(CRC8(&stream[start + 1], 4));
        for (size_t i = 0; i < dataLength + optionalLength; ++i)
            stream.push_back(random() % 4 == 0 ? 0x55 : byte());
        stream.push_back(CRC8(&stream[start + 6], dataLength + optionalLength));
        // About one frame in five gets one byte XORed with a value from 1 to 255, so that byte
        // always changes.
        if (random() % 5 == 0)
            stream[start + random() % (stream.size() - start)] ^= static_cast<uint8_t>(1 + random() % 255);
        // Up to three noise bytes follow each frame, half of them 0x55.
        for (unsigned noise = random() % 4; noise > 0; --noise)
            stream.push_back(random() % 2 ? 0x55 : byte());
    }

    int delivered = 0;
    TEnOceanPacketBroker broker;
    broker.OnPacketReceived = [&](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        ++delivered;
        EXPECT_TRUE(packet.IsValidESP3()) << BytesToHex(packet.GetByteArray());
        // The results are discarded: each getter only has to read within the frame it was given.
        packet.GetValid();
        packet.GetData();
        packet.GetOptionalData();
        if (const auto* radio = dynamic_cast<const TPacketAbstractSecurityRadio*>(&packet)) {
            radio->GetRSSI();
            radio->GetDestinationId();
            radio->GetSecurityLevel();
            radio->GetSubTelegramNumber();
        }
        if (const auto* subTel = dynamic_cast<const TPacketRadioSubTel*>(&packet)) {
            subTel->GetTimeStamp();
            for (int i = 0; i < subTel->GetSubTelegramDataCount(); ++i)
                subTel->GetSubTelegramData(i);
        }
        if (const auto* remote = dynamic_cast<const TPacketRemoteCommand*>(&packet)) {
            remote->GetFunctionNumber();
            remote->GetManufacturerId();
            remote->GetMessageData();
            remote->GetSenderId();
            remote->GetDestinationId();
            remote->GetRSSI();
            remote->GetSendWithDelay();
        }
        if (const auto* response = dynamic_cast<const TPacketResponse*>(&packet)) {
            response->GetReturnCode();
            TPacketReadVersionResponse version;
            // Any response is read as a version response, so its fixed-position fields are read
            // from frames far too short for them.
            version.Assign(*response);
            version.GetAppVersion();
            version.GetApiVersion();
            version.GetChipId();
            version.GetAppDescription();
        }
        if (const auto* command = dynamic_cast<const TPacketCommonCommand*>(&packet))
            command->GetCommandCode();
    };
    // Chunks of 1 to 40 bytes, the last one clipped to the stream's end.
    for (size_t i = 0, n = 0; i < stream.size(); i += n) {
        n = std::min<size_t>(1 + random() % 40, stream.size() - i);
        broker.AddBytes(stream.data() + i, n);
    }
    // Noise this dense now and then forms a header that passes its checksum and swallows what follows until its
    // length is reached; only the count of intact frames delivered is lower for it.
    EXPECT_GT(delivered, 300);
}

} // namespace
} // namespace brevanti

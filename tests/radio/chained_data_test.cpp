/*
 * Checks chained-data (CDM) messages, whose payload is cut into a prefix telegram and numbered
 * payload telegrams and put back together by AddTelegram. It also checks the error texts raised
 * for bad indices, sequences and field values, and the decoding of single generic-profile teach-in
 * telegrams. BuildRequest makes a teach-in request, AsTelegrams cuts its payload as a device
 * would, and the tests feed the pieces, in several lengths and orders, to a message made by
 * CreateCdmMessage. With 20-byte telegrams the prefix carries 10 payload bytes and each later
 * telegram 13, so 829 bytes fill the 64 telegrams an index can number.
 */
#include "radio/radio_test_packets.h"

#include "radio/cdm_message.h"
#include "radio/enocean_errors.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_rps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace brevanti {
namespace {

using testing::RadioPacket;

// Returns the text of the EInvalidEnOceanData that f throws, or an empty string if it throws
// nothing; other exceptions pass through.
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EInvalidEnOceanData& e) {
        return e.what();
    }
    return "";
}

// Its four bytes 05 11 22 33 are also what AsTelegrams appends as the sender.
const TEnOceanRadioId kDevice = Uint32ToRadioId(0x05112233);

// A temperature sensor that supplies `channels` data channels and asks for one flag: a CDM teach-in request.
std::unique_ptr<TCdm_GpTeachInRequest> BuildRequest(int channels) {
    auto owner = std::make_unique<TCdm_GpTeachInRequest>();
    auto& request = *owner;
    request.SetManufacturerId(0x00B);
    request.SetBidirectional(true);
    for (int i = 0; i < channels; ++i) {
        TGenericProfileDataChannelDefn channel(TGenericProfileDataSignalType::gpdsTemperature);
        channel.SetEngineeringMax(static_cast<int8_t>(10 + i));
        request.AddSuppliedChannel(channel);
    }
    request.AddRequestedChannel(TGenericProfileFlagChannelDefn(TGenericProfileFlagSignalType::gpfsOnOff));
    // Sequence 3, the same value AsTelegrams puts in the upper two bits of each telegram's second
    // byte.
    request.SetSeq(3);
    request.SetSenderId(kDevice);
    return owner;
}

// The request as a device would send it, cut into telegrams of `length` bytes.
std::vector<std::unique_ptr<TPacketRadioERP1>> AsTelegrams(const TCdmMessage& request, int length) {
    const TDynamicByteArray payload = request.GetPayloadBytes();
    std::vector<std::unique_ptr<TPacketRadioERP1>> packets;
    // Each telegram starts with 0x40 and a byte holding sequence 3 in its upper two bits and the
    // index in its lower six; the prefix, index 0, then carries the payload length most
    // significant byte first and 0xB0. Payload fills each telegram up to length - 5, zeros pad
    // after the last byte, and the sender id and 0x80 close it, so every telegram is exactly
    // length bytes. The idx == 0 test makes even an empty payload yield a prefix.
    size_t next = 0;
    for (int idx = 0; next < payload.size() || idx == 0; ++idx) {
        TDynamicByteArray telegram{0x40, static_cast<uint8_t>(3 << 6 | idx)};
        if (idx == 0) {
            telegram.push_back(static_cast<uint8_t>(payload.size() >> 8));
            telegram.push_back(static_cast<uint8_t>(payload.size()));
            telegram.push_back(0xB0);
        }
        while (int(telegram.size()) < length - 5 && next < payload.size())
            telegram.push_back(payload[next++]);
        while (int(telegram.size()) < length - 5)
            telegram.push_back(0);
        for (uint8_t b : {0x05, 0x11, 0x22, 0x33, 0x80})
            telegram.push_back(b);
        packets.push_back(RadioPacket(telegram));
    }
    return packets;
}

TEST(CdmMessage, TelegramCountAndPayloadPlacement) {
    TCdm_GpTeachInRequest message;
    // 10 bytes fit the prefix alone, 11 to 23 need a second telegram, 24 a third, and 829 = 10 +
    // 63 * 13 fills all 64.
    const std::pair<int, int> counts[] = {{10, 1}, {11, 2}, {23, 2}, {24, 3}, {829, 64}};
    for (const auto& [length, count] : counts) {
        message.SetPayloadLength(length);
        EXPECT_EQ(message.Count(), count) << length;
    }
    EXPECT_EQ(ErrorOf([&] { message.SetPayloadLength(830); }), "Invalid CDM Telegram Idx");
    message.SetPayloadLength(24);
    struct Place {
        int index, telegram, byte;
    } const places[] = {{0, 0, 5}, {9, 0, 14}, {10, 1, 2}, {22, 1, 14}, {23, 2, 2}};
    // Payload index 0 lands at byte 5 of the prefix and index 10 at byte 2 of telegram 1; each
    // payload telegram holds 13 bytes, bytes 2 to 14.
    for (const auto& p : places) {
        message.SetPayload(p.index, static_cast<uint8_t>(0xC0 + p.index));
        EXPECT_EQ(message.GetTelegrams(p.telegram).GetTelegram(p.byte), 0xC0 + p.index) << p.index;
    }
    // Prefix bytes 2 and 3 hold the payload length 24, most significant first.
    EXPECT_EQ(message.GetTelegrams(0).GetTelegram(2), 0);
    EXPECT_EQ(message.GetTelegrams(0).GetTelegram(3), 24);
    EXPECT_EQ(message.GetTelegrams(0).GetTelegram(4), 0xB0);
    EXPECT_EQ(message.GetTelegrams(2).GetIdx(), 2);
    EXPECT_EQ(message.GetTelegrams(2).GetStatus(), 0x8F);
    EXPECT_EQ(message.GetTelegrams(1).GetMessageData(0), 0xC0 + 22); // counted from the end
    // Indices outside 0..23 are refused with an error, not clamped.
    for (int index : {-1, 24})
        EXPECT_EQ(ErrorOf([&] { message.GetPayload(index); }), "CDM data index out of bounds");
}

// In the hex packets the second byte carries sequence and index: 40 is sequence 1 index 0, 41
// sequence 1 index 1, 01 sequence 0. The invalid variants lack the B0 byte or a byte of the sender
// id.
TEST(CdmTelegram, ChecksAndMessages) {
    TTelegramCdmPrefix prefix;
    EXPECT_EQ(prefix.GetCount(), 20);
    EXPECT_FALSE(prefix.GetValid()); // SEQ 0
    prefix.SetSeq(1);
    EXPECT_TRUE(prefix.GetValid());
    EXPECT_TRUE(TTelegramCdmPrefix(*RadioPacket("4040000AB0051122338F")).GetValid());
    EXPECT_FALSE(TTelegramCdmPrefix(*RadioPacket("4040000A051122338F")).GetValid());
    EXPECT_TRUE(TTelegramCdmPayload(*RadioPacket("4041051122338F")).GetValid());
    EXPECT_FALSE(TTelegramCdmPayload(*RadioPacket("40410511228F")).GetValid());
    EXPECT_FALSE(TTelegramCdmPayload(*RadioPacket("4001AA051122338F")).GetValid()); // SEQ 0

    TCdm_GpTeachInRequest request;
    TTelegramGpTeachInRequest gp;
    // Each call must throw EInvalidEnOceanData with exactly this text; the single telegram's
    // messages differ from the CDM request's only by the class name in front.
    const std::pair<std::function<void()>, std::string> errors[] = {
        {[&] { prefix.SetIdx(64); }, "Invalid CDM Telegram Idx"},
        {[&] { prefix.SetSeq(4); }, "Invalid CDM Telegram Seq"},
        {[&] { prefix.Assign(TTelegramRPS()); }, "Incompatible type for Assign method"},
        {[&] { prefix.GetMessageData(13); }, "CDM data index out of bounds"},
        {[&] { request.SetManufacturerId(2048); }, "Manufacturer Id out of range"},
        {[&] { request.SetRequestPurpose(static_cast<TGenericProfileTeachInPurpose>(4)); },
         "Request purpose out of range"},
        {[&] { gp.SetManufacturerId(2048); }, "TTelegramGpTeachInRequest: Manufacturer Id out of range"},
        {[&] { gp.SetRequestPurpose(static_cast<TGenericProfileTeachInPurpose>(4)); },
         "TTelegramGpTeachInRequest: Request purpose out of range"},
        {[&] { gp.GetMessageData(2); }, "GP Complete Data index out of bounds"},
    };
    for (const auto& [call, message] : errors)
        EXPECT_EQ(ErrorOf(call), message);
    // With no supplied channel, index 0 throws std::out_of_range rather than EInvalidEnOceanData.
    EXPECT_THROW(request.SuppliedChannels(0), std::out_of_range);
}

TEST(CdmMessage, GpTeachInRequestReassemblesFromTelegramsOfAnyLength) {
    const auto owner = BuildRequest(4);
    const TCdm_GpTeachInRequest& sent = *owner;
    ASSERT_TRUE(sent.GetValid());
    // Header, four data channels, inbound information and a flag: 16 + 160 + 18 + 12 bits.
    ASSERT_EQ(sent.GetPayloadLength(), 26);
    ASSERT_EQ(sent.Count(), 3);

    struct Case {
        const char* name;
        int length;
        bool reverse; // payload telegrams newest first
    } const cases[] = {{"as built", 20, false}, {"15 bytes", 15, false}, {"11 bytes reversed", 11, true}};
    // At 15 bytes the prefix carries 5 payload bytes and later telegrams 8 each, four telegrams in
    // all; at 11 bytes it is 1 and 4, eight telegrams. Reversing all but the prefix checks that
    // payload telegrams are placed by index, not by arrival order.
    for (const auto& c : cases) {
        auto packets = AsTelegrams(sent, c.length);
        if (c.reverse)
            std::reverse(packets.begin() + 1, packets.end());
        // The message stays invalid until the last missing telegram arrives, and accepts every
        // piece until then.
        auto received = CreateCdmMessage(TCdmMessageType::cdmtGpTeachInRequest);
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_FALSE(received->GetValid()) << c.name << " before telegram " << i;
            EXPECT_TRUE(received->AddTelegram(*packets[i])) << c.name << " telegram " << i;
        }
        ASSERT_TRUE(received->GetValid()) << c.name;
        EXPECT_EQ(received->GetPayloadBytes(), sent.GetPayloadBytes()) << c.name;
        // Count follows the telegrams actually received, not the 20-byte layout the sender used.
        EXPECT_EQ(received->Count(), int(packets.size())) << c.name;
        const auto& request = dynamic_cast<const TCdm_GpTeachInRequest&>(*received);
        EXPECT_EQ(request.GetManufacturerId(), 0x00B);
        EXPECT_TRUE(request.GetBidirectional());
        ASSERT_EQ(request.SuppliedChannelCount(), 4) << c.name;
        // The fourth channel was built with engineering maximum 10 + 3.
        EXPECT_DOUBLE_EQ(dynamic_cast<const TGenericProfileDataChannelDefn&>(request.SuppliedChannels(3)).ChannelMax(),
                         13);
        EXPECT_EQ(request.RequestedChannelCount(), 1) << c.name;
        EXPECT_EQ(RadioIdToString(received->GetSenderId()), "05112233");
        EXPECT_EQ(received->GetRSSI(), 0x40);
        // No further telegram is taken once the chain is complete.
        EXPECT_FALSE(received->AddTelegram(*packets.back()));
        // A copy keeps both the validity and the channels.
        const auto copy = received->CreateCopy();
        EXPECT_TRUE(copy->GetValid());
        EXPECT_EQ(dynamic_cast<const TCdm_GpTeachInRequest&>(*copy).SuppliedChannelCount(), 4);
    }
}

TEST(CdmMessage, IncompleteMismatchedAndOverlongChainsStayInvalid) {
    // Six channels give 16 + 240 + 18 + 12 = 286 bits, 36 bytes, exactly 10 + 13 + 13, so three
    // telegrams.
    const auto packets = AsTelegrams(*BuildRequest(6), 20);
    ASSERT_EQ(packets.size(), 3u);
    TDynamicByteArray otherSeq = TTelegramCdmPayload(*packets[2]).GetTelegramBytes();
    // 0x82 is sequence 2 with the same index 2, so only the sequence differs from the chain.
    otherSeq[1] = 0x82;

    auto missing = CreateCdmMessage(TCdmMessageType::cdmtGpTeachInRequest);
    missing->AddTelegram(*packets[0]);
    missing->AddTelegram(*packets[2]);
    EXPECT_FALSE(missing->GetValid());
    // A telegram of another sequence is refused, and the gap at index 1 stays open.
    EXPECT_FALSE(missing->AddTelegram(*RadioPacket(otherSeq)));

    auto beforePrefix = CreateCdmMessage(TCdmMessageType::cdmtGpTeachInRequest);
    // A payload telegram is refused when no prefix came first.
    EXPECT_FALSE(beforePrefix->AddTelegram(*packets[1]));

    TDynamicByteArray overlong = TTelegramCdmPrefix(*packets[0]).GetTelegramBytes();
    overlong[2] = 0x04; // 0x04xx bytes: more than 64 telegrams can carry
    auto tooLong = CreateCdmMessage(TCdmMessageType::cdmtGpTeachInRequest);
    // The prefix itself is taken, but its announced length is more than 64 telegrams hold, so the
    // next telegram is refused and the message never becomes valid.
    EXPECT_TRUE(tooLong->AddTelegram(*RadioPacket(overlong)));
    EXPECT_FALSE(tooLong->AddTelegram(*packets[1]));
    EXPECT_FALSE(tooLong->GetValid());
    EXPECT_EQ(tooLong->Count(), 1);

    // CreateCdmMessage returns nullptr for the complete-data type.
    EXPECT_EQ(CreateCdmMessage(TCdmMessageType::cdmtGpCompleteData), nullptr);
}

TEST(GpTelegram, TeachInRequestDecodesItsChannels) {
    const auto packet = RadioPacket("B0002046160016410181A2B380");
    const TTelegramGpTeachInRequest request(*packet);
    EXPECT_TRUE(request.GetValid());
    EXPECT_EQ(request.GetManufacturerId(), 1);
    EXPECT_FALSE(request.GetBidirectional());
    EXPECT_EQ(request.GetRequestPurpose(), TGenericProfileTeachInPurpose::gptpTeachIn);
    ASSERT_EQ(request.SuppliedChannelCount(), 1);
    EXPECT_EQ(request.RequestedChannelCount(), 0);
    EXPECT_EQ(request.GetMessageDataCount(), 7);
    EXPECT_EQ(request.GetMessageData(0), 0x41);
    EXPECT_EQ(RadioIdToString(request.GetSenderId()), "0181A2B3");
    const auto copy = request.CreateCopy();
    EXPECT_EQ(dynamic_cast<const TTelegramGpTeachInRequest&>(*copy).SuppliedChannelCount(), 1);

    // A default teach-in request telegram already has a fixed 8-byte form and counts as valid,
    // while the same start cut to 6 bytes does not.
    const TTelegramGpTeachInRequest cleared;
    EXPECT_EQ(BytesToHex(cleared.GetTelegramBytes()), "B000100000000000");
    EXPECT_TRUE(cleared.GetValid());
    EXPECT_FALSE(TTelegramGpTeachInRequest(*RadioPacket("B00010000000")).GetValid());
    // The same bytes make a valid complete-data telegram but not a valid selective-data one, so
    // validity depends on the class that reads them.
    EXPECT_TRUE(TTelegramGpCompleteData(*RadioPacket("B20181A2B380")).GetValid());
    EXPECT_FALSE(TTelegramGpSelectiveData(*RadioPacket("B20181A2B380")).GetValid());
}

} // namespace
} // namespace brevanti

/*
 * Checks how TEnOceanMessage wraps each kind of ESP3 content. Radio packets whose first telegram
 * byte names a known RORG are replaced by a telegram object of the matching class. Other RORGs,
 * responses, commands and remote commands keep their packet, and SysEx and chained-data messages
 * are held as they are. Sender, destination and RSSI come from that content, and the handled flag
 * is kept by the envelope. CreateCopy must give a deep copy of the same dynamic type, and content
 * that fits no kind raises EInvalidEnOceanData.
 */
#include "radio/radio_test_packets.h"

#include "radio/enocean_errors.h"
#include "radio/enocean_message.h"
#include "radio/sysex_messages.h"
#include "radio/telegram_4bs.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_rmcc.h"
#include "radio/telegram_rps.h"
#include "radio/telegram_ute.h"
#include "radio/telegram_vld.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace brevanti {
namespace {

using testing::RadioPacket;

// Every row is built with one destination and RSSI 0x33, and every telegram ends in the sender
// 0181A2B3 and a status byte, so each check below is the same for every row.
TEST(Envelope, RadioPacketsBecomeTheTelegramOfTheirRorg) {
    const TEnOceanRadioId destination = Uint32ToRadioId(0x01020304);
    struct Case {
        const char* telegram;
        const std::type_info& type;
    } const cases[] = {
        {"A5082846800181A2B300", typeid(TTelegram4BSTeachIn)},
        {"A5082846080181A2B300", typeid(TTelegram4BS)},
        {"F6300181A2B330", typeid(TTelegramRPS)},
        {"D100401234560181A2B300", typeid(TTelegramMSC)},
        {"D2AA0181A2B300", typeid(TTelegramVLD)},
        {"D4A0010B000502A50181A2B300", typeid(TTelegramUTE)},
        {"B0002046160016410181A2B380", typeid(TTelegramGpTeachInRequest)},
        {"B2AA0181A2B300", typeid(TTelegramGpCompleteData)},
        {"B3AA0181A2B300", typeid(TTelegramGpSelectiveData)},
    };
    for (const auto& c : cases) {
        // The packet is moved into the envelope, which is why GetPacket is expected to be null
        // afterwards.
        const TEnOceanMessage envelope(RadioPacket(c.telegram, destination, 0x33));
        ASSERT_EQ(envelope.GetMessageType(), TEnOceanMessageType::emtRadioTelegram) << c.telegram;
        ASSERT_NE(envelope.GetTelegram(), nullptr);
        EXPECT_EQ(typeid(*envelope.GetTelegram()), c.type) << c.telegram;
        // The reference hex is taken from a plain RPS telegram over the same packet, whatever the
        // expected class, so this holds only if the envelope kept the telegram bytes unchanged.
        EXPECT_EQ(envelope.GetTelegram()->AsHexString(), TTelegramRPS(*RadioPacket(c.telegram)).AsHexString());
        EXPECT_EQ(RadioIdToString(envelope.GetSenderId()), "0181A2B3") << c.telegram;
        EXPECT_EQ(envelope.GetDestinationId(), destination);
        EXPECT_EQ(envelope.GetRSSI(), 0x33);
        EXPECT_EQ(envelope.GetPacket(), nullptr); // the packet lives on as its telegram only
        EXPECT_FALSE(envelope.GetHandled());

        // The copy must own a new telegram object (pointers differ) of the same dynamic type and
        // bytes, not share the original's.
        const auto copy = envelope.CreateCopy();
        EXPECT_NE(copy->GetTelegram(), envelope.GetTelegram());
        EXPECT_EQ(typeid(*copy->GetTelegram()), c.type);
        EXPECT_EQ(copy->GetTelegram()->GetTelegramBytes(), envelope.GetTelegram()->GetTelegramBytes());
        EXPECT_EQ(copy->GetSenderId(), envelope.GetSenderId());
        EXPECT_EQ(copy->GetRSSI(), 0x33);
    }
}

TEST(Envelope, OtherRorgsAndPacketsKeepThePacket) {
    // A RORG without a telegram class gets a kind of its own, never a chained-data envelope without content.
    const TEnOceanMessage oneByte(RadioPacket("D5090181A2B300"));
    EXPECT_EQ(oneByte.GetMessageType(), TEnOceanMessageType::emtRadioPacket);
    ASSERT_NE(oneByte.GetPacket(), nullptr);
    EXPECT_EQ(oneByte.GetCdmMessage(), nullptr);
    // A copy of the kept packet carries the same bytes.
    EXPECT_EQ(oneByte.CreateCopy()->GetPacket()->GetByteArray(), oneByte.GetPacket()->GetByteArray());

    // A response carries no radio fields, so the envelope reports kNoRadioId for both IDs and 255
    // as RSSI.
    const TEnOceanMessage response(std::make_unique<TPacketResponse>());
    EXPECT_EQ(response.GetMessageType(), TEnOceanMessageType::emtResponse);
    EXPECT_EQ(response.GetSenderId(), kNoRadioId);
    EXPECT_EQ(response.GetDestinationId(), kNoRadioId);
    EXPECT_EQ(response.GetRSSI(), 255);

    const TEnOceanMessage command(std::make_unique<TPacketCommonCmdNoData>(TCommonCommandCode::ccRdVersion));
    EXPECT_EQ(command.GetMessageType(), TEnOceanMessageType::emtCommonCommand);

    // The remote command is built as for sending, to 0xFFFFFFFF, and then given the sender and
    // RSSI a received one would carry.
    auto remote = std::make_unique<TPacketRemoteCommand>();
    TTelegramRMCC rmcc;
    rmcc.SetFunctionNumber(TRemoteMgmtCommandCode::rmccPingAnswer);
    remote->LoadCommandTelegram(rmcc, Uint32ToRadioId(0xFFFFFFFF), false);
    remote->SetSenderId(Uint32ToRadioId(0x0181A2B3));
    remote->SetRSSI(0x2A);
    TEnOceanMessage remoteEnvelope(std::move(remote));
    EXPECT_EQ(remoteEnvelope.GetMessageType(), TEnOceanMessageType::emtRemoteCommand);
    EXPECT_EQ(RadioIdToString(remoteEnvelope.GetSenderId()), "0181A2B3");
    // The 0xFFFFFFFF given to LoadCommandTelegram comes back as kBroadcastRadioId.
    EXPECT_EQ(remoteEnvelope.GetDestinationId(), kBroadcastRadioId);
    EXPECT_EQ(remoteEnvelope.GetRSSI(), 0x2A);
    // Handled lives in the envelope and CreateCopy carries it, while the sender lives in the
    // content and the envelope's setter leaves it as it was.
    remoteEnvelope.SetHandled(true);
    remoteEnvelope.SetSenderId(kNoRadioId); // fixed by the content
    EXPECT_EQ(RadioIdToString(remoteEnvelope.GetSenderId()), "0181A2B3");
    EXPECT_TRUE(remoteEnvelope.CreateCopy()->GetHandled());

    // FAIL is reached only if the constructor accepts a bare TPacketESP3; the exception's text
    // must name the constructor.
    try {
        TEnOceanMessage plain(std::make_unique<TPacketESP3>());
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), "TEnOceanMessage: Invalid EnOcean message type");
    }
    try {
        // Here the exception comes from CreateCopy, and its text says so.
        TEnOceanMessage(true).CreateCopy();
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), "TEnOceanMessage.CreateCopy: Invalid EnOcean message type");
    }
}

// The ping answer takes sender, destination 7 and RSSI 0x3C from the radio packet it was filled
// from, and the envelope reports those.
TEST(Envelope, MultiPartMessagesCarryTheirOrigin) {
    auto answer = std::make_unique<TSysEx_PingAnswer>();
    ASSERT_TRUE(answer->AddTelegram(*RadioPacket("C54002004606A508283C0181A2B38F", Uint32ToRadioId(7), 0x3C)));
    const TSysExMessage* raw = answer.get();
    const TEnOceanMessage owned(std::move(answer));
    EXPECT_EQ(owned.GetMessageType(), TEnOceanMessageType::emtSysEx);
    // Given ownership, the envelope holds the very same object.
    EXPECT_EQ(owned.GetSysExMessage(), raw);
    EXPECT_EQ(RadioIdToString(owned.GetSenderId()), "0181A2B3");
    EXPECT_EQ(owned.GetDestinationId(), Uint32ToRadioId(7));
    EXPECT_EQ(owned.GetRSSI(), 0x3C);

    // Not given ownership, the envelope keeps a copy of its own.
    const TEnOceanMessage observed(*raw, false);
    // The copy made without ownership must still be valid and must copy as the derived class.
    EXPECT_NE(observed.GetSysExMessage(), raw);
    EXPECT_TRUE(observed.GetSysExMessage()->GetValid());
    const auto copy = observed.CreateCopy();
    EXPECT_EQ(typeid(*copy->GetSysExMessage()), typeid(TSysEx_PingAnswer));

    // A chained-data message needs no content to get its kind, and copies keep its class.
    const TEnOceanMessage chained(std::make_unique<TCdm_GpTeachInRequest>());
    EXPECT_EQ(chained.GetMessageType(), TEnOceanMessageType::emtChainedData);
    EXPECT_EQ(typeid(*chained.CreateCopy()->GetCdmMessage()), typeid(TCdm_GpTeachInRequest));
}

} // namespace
} // namespace brevanti

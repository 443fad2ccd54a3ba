/*
 * Checks that requests and telegrams handed to the serial interface reach the port as ERP1 radio
 * packets, and that frames read from the port reach the interface's clients. The fixture builds a
 * TEnOceanSerialInterface over a TFakeSerialPort with a 5 ms outbound delay and opens it before
 * each test. The tests then read the port's recorded writes back through WrittenTelegrams, which
 * decodes each one and checks it is addressed to kDevice.
 */
#include "gateway/dispatch_fixture.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/radio_messaging.h"
#include "radio/telegram_rps.h"
#include "radio/telegram_sysex.h"
#include "support/esp3_frames.h"
#include "support/fake_serial_port.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;
using testing::TCountingClient;

// Every written packet must carry this destination; WrittenTelegrams checks it on each write.
const TEnOceanRadioId kDevice = Uint32ToRadioId(0x0181A2B3);

struct RadioMessaging : ::testing::Test {
    TUiLoop loop;
    // Plain observer pointer: the port itself is moved into the gateway, so this stays valid only
    // while gateway is alive.
    test::TFakeSerialPort* port = nullptr;
    std::unique_ptr<TEnOceanSerialInterface> gateway;

    void SetUp() override {
        auto fake = std::make_unique<test::TFakeSerialPort>(loop);
        port = fake.get();
        // The device is registered before the interface exists so that SetSerialDeviceName and
        // ConnectAndOpen below can find it.
        port->AddDevice("dev", {});
        TGatewayOptions options;
        // Writes must end up at least this far apart; the flash-write test checks that spacing
        // between consecutive writes.
        options.Timing.OutboundTimeDelay = 5ms;
        gateway = std::make_unique<TEnOceanSerialInterface>(loop, std::move(fake), options);
        port->SetSerialDeviceName("dev");
        // An assertion in SetUp stops the test here if the port fails to open.
        ASSERT_TRUE(port->ConnectAndOpen());
    }

    // The telegrams written to the port, in order.
    std::vector<TDynamicByteArray> WrittenTelegrams() {
        // A write that does not decode, or has the wrong destination, is flagged but still added,
        // so the counts in the tests stay aligned with the writes.
        std::vector<TDynamicByteArray> telegrams;
        for (const auto& write : port->Writes()) {
            TPacketRadioERP1 packet;
            packet.LoadFromBytes(write.Bytes);
            EXPECT_TRUE(packet.GetValid());
            EXPECT_EQ(packet.GetDestinationId(), kDevice);
            telegrams.push_back(packet.GetData());
        }
        return telegrams;
    }
};

TEST_F(RadioMessaging, RequestsGoOutAsRadioPackets) {
    // A default security level is used for every request in this test.
    const TEnOceanSecurityLevelFormat level;
    SysExUnlock(*gateway, StringToUnlockCode("$0000ABCD"), kDevice, level);
    SysExPing(*gateway, kDevice, level);
    SysExRemoteFlashRead(*gateway, kDevice, 0x0200, 0x0040, level);
    TTelegramRPS invalid;
    invalid.SetRORG(TEnOceanRORG::ro4BS);
    SendTelegramViaERP1(*gateway, invalid, kDevice, level); // not sent
    TTelegramRPS press;
    press.SetSenderId(Uint32ToRadioId(0xFFAA0001));
    SendTelegramViaERP1(*gateway, press, kDevice, level);

    const auto telegrams = WrittenTelegrams();
    // Four writes: the three SysEx requests and the press. The telegram with the mismatched RORG
    // produces none.
    ASSERT_EQ(telegrams.size(), 4u);
    // The expected bytes 2 to 9 of the first three telegrams, in the order they were sent.
    const char* expected[] = {"027FF0010000ABCD", "007FF00600000000", "027FF20402000040"};
    for (size_t i = 0; i < 3; ++i) {
        const TTelegramSysExPrefix prefix(*testing::RadioPacket(telegrams[i]));
        EXPECT_TRUE(prefix.GetValid());
        // The slice [2, 10) is eight bytes, which gives sixteen hex characters.
        EXPECT_EQ(BytesToHex(TDynamicByteArray(telegrams[i].begin() + 2, telegrams[i].begin() + 10)), expected[i]);
    }
    // The press goes out last, as an RPS telegram whose first data byte is 0xF6.
    EXPECT_EQ(telegrams[3][0], 0xF6);
}

TEST_F(RadioMessaging, FlashWriteGoesOutAsOneSpacedRunInTelegramOrder) {
    // Counting bytes 0 to 39 make any loss or reordering visible when the device side reassembles
    // them.
    TDynamicByteArray data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    SysExRemoteFlashWrite(*gateway, kDevice, 0x1000, data, TEnOceanSecurityLevelFormat());
    const auto writes = port->Writes();
    ASSERT_EQ(writes.size(), 6u); // payload 44: prefix and five more
    // Each pair of neighbouring writes must be at least OutboundTimeDelay (5 ms) apart.
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i].Time - writes[i - 1].Time, 5ms);

    // The device side puts them together again.
    TSysEx_RemoteFlashWrite received;
    received.Clear();
    const auto telegrams = WrittenTelegrams();
    for (size_t i = 0; i < telegrams.size(); ++i) {
        const auto packet = testing::RadioPacket(telegrams[i]);
        // The telegram index follows the write order, starting at 0 for the prefix.
        EXPECT_EQ(TTelegramSysEx(*packet).GetIdx(), int(i));
        received.AddTelegram(*packet);
    }
    ASSERT_TRUE(received.GetValid());
    EXPECT_EQ(received.GetStartAddr(), 0x1000);
    EXPECT_EQ(received.GetDataBytes(), data);
    // A 505-byte payload is refused by throwing.
    EXPECT_THROW(SysExRemoteFlashWrite(*gateway, kDevice, 0, TDynamicByteArray(505), TEnOceanSecurityLevelFormat()),
                 EInvalidEnOceanData);
}

TEST_F(RadioMessaging, ReceivedTelegramsReachClientsOfTheInterface) {
    TCountingClient client;
    client.SetEnOceanSerialInterface(gateway.get());
    EXPECT_EQ(client.GetEnOceanSerialInterface(), gateway.get());
    // A 30-byte flash-read answer, split into telegrams sent from kDevice.
    const auto answer = testing::FlashReadAnswer(30);
    for (const auto& packet : testing::AnswerTelegrams(*answer, kDevice, 2))
        port->Receive(packet->GetByteArray());
    // A single radio frame arrives after the SysEx chain.
    port->Receive(test::RadioFrame({0xF6, 0x30, 0x01, 0x81, 0xA2, 0xB3, 0x30}));
    // The whole chain counts as one message, so two messages and two notifications mean both
    // arrived. The pump gives up after 5 s.
    ASSERT_TRUE(loop.PumpFor([&] { return client.Count() == 2 && client.Notifications == 2; }, 5s));
    // Take hands messages over in arrival order: the SysEx chain first, then the radio telegram.
    EXPECT_EQ(client.Take()->GetMessageType(), TEnOceanMessageType::emtSysEx);
    EXPECT_EQ(client.Take()->GetMessageType(), TEnOceanMessageType::emtRadioTelegram);
    EXPECT_EQ(gateway->GetUnProcessedPacketCount(), 0);

    // Destroying the interface detaches its clients; they can be destroyed later.
    gateway.reset();
    // After the reset the client holds no interface pointer, so it can safely outlive the
    // interface.
    EXPECT_EQ(client.GetEnOceanSerialInterface(), nullptr);
}

} // namespace
} // namespace brevanti

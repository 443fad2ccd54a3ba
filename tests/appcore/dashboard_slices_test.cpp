/*
 * Tests how received telegrams fill the transmitter list and how that list becomes the dashboard's
 * chart slices, one chart by telegram type and one by signal class. Heard builds an ERP1 radio
 * packet for a given type, sender, RSSI and time. The tests feed these packets through
 * UpdateTransmittersFromMessage and then compare whole slice vectors, colours included.
 */
#include "appcore/dashboard_slices.h"
#include "gateway/transmitter_list.h"
#include "radio/enocean_message.h"
#include "radio/enocean_rorg.h"
#include "support/esp3_frames.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// A received radio telegram from the sender, heard at the time given.
std::unique_ptr<TEnOceanMessage> Heard(uint8_t rorg, uint32_t sender, uint8_t rssi, TPacketTimeStamp at) {
    // The telegram is the type byte, then data bytes (four for 0xA5, one otherwise), then the
    // sender ID most significant byte first, then one trailing byte; sender 0x01000001 adds 01 00
    // 00 01.
    TDynamicByteArray telegram{rorg};
    telegram.insert(telegram.end(), rorg == 0xA5 ? 4 : 1, 0x08);
    for (int shift = 24; shift >= 0; shift -= 8)
        telegram.push_back(static_cast<uint8_t>(sender >> shift));
    telegram.push_back(0x30);
    auto packet = std::make_unique<TPacketRadioERP1>();
    packet->LoadFromBytes(test::RadioFrame(telegram, rssi));
    packet->SetTimeStamp(at);
    return std::make_unique<TEnOceanMessage>(std::move(packet));
}

TEST(Dashboard, BeforeAnythingIsHeardOneGreyNoDataSliceAndFourEmptyClasses) {
    TEnOceanTransmitterList none;
    // An empty list gives the type chart a single grey placeholder, while the signal chart keeps
    // all four classes at zero.
    EXPECT_EQ(ComputeRorgSlices(none), (std::vector<TChartSlice>{{"No Data", 0, 0xFF909090}}));
    EXPECT_EQ(
        ComputeSignalSlices(none, TPacketClock::now()),
        (std::vector<TChartSlice>{
            {"Good", 0, 0xFF8FBC8F}, {"Fair", 0, 0xFFFFD700}, {"Poor", 0, 0xFFFF0000}, {"Unknown", 0, 0xFF808080}}));
}

TEST(Dashboard, TransmittersCountOncePerSenderWithTheirLastTelegram) {
    const auto now = TPacketClock::now();
    TEnOceanTransmitterList list;
    const std::vector<std::unique_ptr<TEnOceanMessage>> heard = [&] {
        std::vector<std::unique_ptr<TEnOceanMessage>> m;
        m.push_back(Heard(0xF6, 0x01000001, 90, now - 2min));
        m.push_back(Heard(0xF6, 0x01000001, 80, now - 1min));
        m.push_back(Heard(0xA5, 0x01000001, 40, now)); // same sender, last telegram wins
        m.push_back(Heard(0xF6, 0x01000002, 75, now));
        m.push_back(Heard(0xF6, 0x01000003, 100, now));
        m.push_back(Heard(0xA5, 0x01000004, 40, now - 6min)); // silent too long
        m.push_back(Heard(0xA5, 0x01000005, 40, now - 359s)); // five whole minutes: still fresh
        m.push_back(Heard(0xF6, 0x00000000, 40, now));        // no sender: ignored
        return m;
    }();
    for (const auto& message : heard)
        UpdateTransmittersFromMessage(list, *message);
    TEnOceanMessage notRadio;
    EXPECT_FALSE(UpdateTransmittersFromMessage(list, notRadio));

    // Five senders remain, 0x01000001 to 0x01000005: the zero sender is dropped, but the one
    // silent for six minutes still counts.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.GetItems(0).GetRORG(), 0xA5);
    EXPECT_EQ(list.GetItems(0).GetLastRSSI(), 40);
    const std::string rps = TEnOceanRORGHelper::ShortDescription(TEnOceanRORG::roRPS);
    const std::string fourBs = TEnOceanRORGHelper::ShortDescription(TEnOceanRORG::ro4BS);
    // Type slices carry no colour. Here the larger count comes first: three 4BS senders (1, 4 and
    // 5) before two RPS senders (2 and 3).
    EXPECT_EQ(ComputeRorgSlices(list), (std::vector<TChartSlice>{{fourBs, 3, 0}, {rps, 2, 0}}));
    // Sender 4, last heard six minutes ago, falls under Unknown. The others are classed by their
    // last RSSI: 40 and 40 Good, 75 Fair, 100 Poor.
    EXPECT_EQ(
        ComputeSignalSlices(list, now),
        (std::vector<TChartSlice>{
            {"Good", 2, 0xFF8FBC8F}, {"Fair", 1, 0xFFFFD700}, {"Poor", 1, 0xFFFF0000}, {"Unknown", 1, 0xFF808080}}));
}

} // namespace
} // namespace brevanti

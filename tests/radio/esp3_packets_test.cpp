/*
 * Checks the ESP3 packet classes one by one. Each class's cleared form must be a valid ESP3 frame,
 * and GetValid applies that class's length and content rules. CreatePacketFromSerialData chooses
 * the class from a complete accumulator by type and, for common commands, by command code. Loaders
 * build frames from telegrams, getters return neutral values on packets too short for their
 * fields, and setters keep the checksums right. ExpectMessage checks the exact text of
 * EInvalidEnOceanData.
 */
#include "radio/conversion_utils.h"
#include "radio/enocean_errors.h"
#include "radio/esp3_broker.h"
#include "radio/packet_esp3.h"
#include "radio/telegram_rmcc.h"
#include "radio/telegram_rps.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace brevanti {
namespace {

// Runs a frame through an accumulator, as the broker would.
TEnOceanSerialData Accumulate(const std::string& hex) {
    TEnOceanSerialData data;
    for (uint8_t b : HexToBytes(hex))
        data.AddByte(b);
    return data;
}

// Returned through the base pointer so that loaders of different classes fit one std::function
// type in the tables.
template <typename T> std::unique_ptr<TPacketESP3> Loaded(const std::string& hex) {
    auto packet = std::make_unique<T>();
    packet->LoadFromBytes(HexToBytes(hex));
    return packet;
}

template <typename T> std::unique_ptr<TPacketESP3> Make() {
    return std::make_unique<T>();
}

// The REMOTE_MAN_COMMAND example of the ESP3 standard.
constexpr const char* kRemoteExample = "5500140A079E087607FF000102030405060708090A0B0C0D0E0FFFFFFFFF00000000FF0086";

std::string Hex(const TPacketESP3& packet) {
    return BytesToHex(packet.GetByteArray());
}

// Passes only for EInvalidEnOceanData with exactly this text; any other exception type is not
// caught here and escapes.
void ExpectMessage(const std::function<void()>& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

// Spaces in the expected hex are only for reading, since HexToBytes and BytesToHex normalise them
// away. The version response's cleared form has data length 0x21, so 33 zero data bytes follow
// CRC8H 26, plus a zero CRC8D: 34 zero bytes in all.
TEST(Packet, ClearedFormsAreValidFrames) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<TPacketESP3>()> make;
        std::string bytes;
    } cases[] = {
        {"ESP3", Make<TPacketESP3>, "55000000FFF300"},
        {"ERP1", Make<TPacketRadioERP1>, "5500000701 6C 03FFFFFFFFFF00 DD"},
        {"SubTel", Make<TPacketRadioSubTel>, "5500000903 B4 00FFFFFFFFFF000000 D8"},
        {"RemoteCommand", Make<TPacketRemoteCommand>, "5500040A07 3C 00000000 FFFFFFFF00000000FF00 6A"},
        {"Response", Make<TPacketResponse>, "5500010002 65 00 00"},
        {"ReadVersionResponse", Make<TPacketReadVersionResponse>, "5500210002 26" + std::string(34 * 2, '0')},
        {"CommonCommand", Make<TPacketCommonCommand>, "55000000FFF300"},
        {"CommonCmdNoData", Make<TPacketCommonCmdNoData>, "5500010005 70 00 00"},
        {"CommonCmdSetMode", Make<TPacketCommonCmdSetMode>, "5500020005 CD 1C00 AB"},
    };
    for (const auto& c : cases) {
        const auto packet = c.make();
        EXPECT_EQ(Hex(*packet), BytesToHex(HexToBytes(c.bytes))) << c.name;
        EXPECT_TRUE(packet->IsValidESP3()) << c.name;
        // The no-data command with code 0 is the one cleared form its own class refuses.
        EXPECT_EQ(packet->GetValid(), std::string(c.name) != "CommonCmdNoData") << c.name;
        // Copies keep the dynamic class, the bytes and the time stamp.
        const auto copy = packet->CreateCopy();
        EXPECT_EQ(typeid(*copy), typeid(*packet)) << c.name;
        EXPECT_EQ(Hex(*copy), Hex(*packet)) << c.name;
        EXPECT_EQ(copy->GetTimeStamp(), packet->GetTimeStamp()) << c.name;
    }
}

// Each class adds rules on top of the ESP3 checksums. Sub-telegram optional data grows from 9
// bytes in 3-byte entries, so 10 is refused and 12 holds one entry. A remote command needs 10
// optional bytes and at least 4 data bytes. A response needs a return code and no optional data. A
// no-data command takes only its code byte.
TEST(Packet, ValidityOfEachClass) {
    using F = std::function<std::unique_ptr<TPacketESP3>(const std::string&)>;
    const F esp3 = Loaded<TPacketESP3>, erp1 = Loaded<TPacketRadioERP1>, subTel = Loaded<TPacketRadioSubTel>,
            remote = Loaded<TPacketRemoteCommand>, response = Loaded<TPacketResponse>,
            version = Loaded<TPacketReadVersionResponse>, noData = Loaded<TPacketCommonCmdNoData>,
            setMode = Loaded<TPacketCommonCmdSetMode>;
    const struct {
        const char* name;
        F load;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ESP3 minimal", esp3, "55000000FFF300", true},
        {"ESP3 six bytes", esp3, "55000000FFF3", false},
        {"ESP3 wrong sync", esp3, "54000000FFF300", false},
        {"ESP3 one byte too many", esp3, "5500010002650000 00", false},
        {"ESP3 wrong CRC8H", esp3, "5500010002640000", false},
        {"ESP3 wrong CRC8D", esp3, "5500010002650001", false},
        {"ERP1 received RPS", erp1, "5500070701 7A F630 0181A2B3 30 01FFFFFFFF2D00 63", true},
        {"ERP1 without optional data", erp1, "5500030001 BA F63001 EF", false},
        {"ERP1 of another type", erp1, "5500010005 70 08 38", false},
        {"SubTel OL 9", subTel, "5500070903 A2 F6300181A2B330 01FFFFFFFF2D001234 3B", true},
        {"SubTel OL 10", subTel, "5500070A03 9D F6300181A2B330 01FFFFFFFF2D00123405 BA", false},
        {"SubTel OL 12", subTel, "5500070C03 E3 F6300181A2B330 01FFFFFFFF2D001234052D30 1A", true},
        {"Remote DL 3", remote, "5500030A07 2A 087607 FFFFFFFF00000000FF00 3D", false},
        {"Remote OL 9", remote, "5500040907 03 087607FF FFFFFFFF00000000FF B6", false},
        {"Remote standard example", remote, kRemoteExample, true},
        {"Response OL 1", response, "5500010102 70 00 00 00", false},
        {"Response without return code", response, "5500000002 0E 00", false},
        {"Response IDBASE answer", response, "5500050002CE00FF800000DA", true},
        {"Version response as a plain response", version, "5500010002650000", false},
        {"NoData code 3", noData, "5500010005 70 03 09", true},
        {"NoData code 1 (needs data)", noData, "5500010005 70 01 07", false},
        {"NoData code 3 with a data byte", noData, "5500020005 CD 0301 38", false},
        {"SetMode mode 1", setMode, "5500020005 CD 1C01 AC", true},
        {"SetMode without mode byte", setMode, "5500010005 70 1C 54", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.load(c.bytes)->GetValid(), c.valid) << c.name;
}

// Creation happens even when the packet then fails its class's rules: the return value reports
// validity, not whether a packet was made. The extra data byte after the read-version code is cut
// off and CRC8D recomputed, which is why this row's delivered bytes differ from its frame.
TEST(Packet, FactoryChoosesTheClassByTypeAndCommand) {
    const struct {
        const char* name;
        const char* frame;
        const std::type_info& type;
        bool valid;
        const char* bytes; // the delivered bytes when they differ from the frame
    } cases[] = {
        {"ERP1", "5500070701 7A F6300181A2B330 01FFFFFFFF2D00 63", typeid(TPacketRadioERP1), true, nullptr},
        {"ERP1 without optional data", "5500030001 BA F63001 EF", typeid(TPacketRadioERP1), false, nullptr},
        {"response", "5500010002650000", typeid(TPacketResponse), true, nullptr},
        {"response OL 1", "5500010102 70 00 00 00", typeid(TPacketResponse), false, nullptr},
        {"sub-telegram", "5500070C03 E3 F6300181A2B330 01FFFFFFFF2D001234052D30 1A", typeid(TPacketRadioSubTel), true,
         nullptr},
        {"event", "5500010004 77 02 0E", typeid(TPacketESP3), true, nullptr},
        {"read version, extra byte", "5500020005 CD 0301 38", typeid(TPacketCommonCmdNoData), true, "5500010005700309"},
        {"frequency info", "5500010005 70 25 FB", typeid(TPacketCommonCmdNoData), true, nullptr},
        {"other common command", "5500010005 70 08 38", typeid(TPacketCommonCommand), true, nullptr},
        {"remote command", kRemoteExample, typeid(TPacketRemoteCommand), true, nullptr},
        {"type 8", "5500010008 53 01 07", typeid(TPacketESP3), true, nullptr},
        {"type 11", "550001000B 5A 01 07", typeid(TPacketESP3), true, nullptr},
        {"type 12", "550001000C 4F 01 07", typeid(TPacketESP3), true, nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TPacketESP3> packet;
        const TEnOceanSerialData data = Accumulate(c.frame);
        ASSERT_TRUE(data.GetValid()) << c.name;
        EXPECT_EQ(CreatePacketFromSerialData(data, packet), c.valid) << c.name;
        ASSERT_TRUE(packet) << c.name;
        EXPECT_EQ(typeid(*packet), c.type) << c.name;
        EXPECT_EQ(Hex(*packet), BytesToHex(HexToBytes(c.bytes ? c.bytes : c.frame))) << c.name;
        // The packet reports the raw type byte, 11 included, although IntToESP3PacketType and the
        // accumulator turn 11 into unknown.
        EXPECT_EQ(static_cast<int>(packet->GetPacketType()), data.GetByteArray()[4]) << c.name;
    }

    std::unique_ptr<TPacketESP3> untouched;
    // A header without its data is not a complete frame: the result is false and the pointer is
    // left empty.
    EXPECT_FALSE(CreatePacketFromSerialData(Accumulate("55000100"), untouched));
    EXPECT_FALSE(untouched);
}

// Only 1 to 7, 9, 10, 16 and 17 map to themselves; every other value, from negatives to past 255,
// gives 0xFF, e.g. 8 and 256.
TEST(Packet, IntToESP3PacketType) {
    for (int value = -2; value < 300; ++value) {
        const bool named = (value >= 1 && value <= 7) || value == 9 || value == 10 || value == 16 || value == 17;
        EXPECT_EQ(static_cast<int>(IntToESP3PacketType(value)), named ? value : 0xFF) << value;
    }
}

// A 7-byte telegram gets 7 optional bytes: sub-telegram number 3, destination, RSSI 0xFF and the
// security level. That makes 6 + 7 + 7 + 1 = 21 bytes with both checksums.
TEST(Packet, LoadTelegramBuildsTheRadioFrame) {
    TTelegramRPS rps;
    rps.SetTelegramBytes(HexToBytes("F6 30 01 81 A2 B3 30"));
    TPacketRadioERP1 packet;
    packet.LoadTelegram(rps, StringToRadioId("$0181A2B3"), 0);
    EXPECT_EQ(Hex(packet), BytesToHex(HexToBytes("5500070701 7A F6300181A2B330 030181A2B3FF00 7E")));
    EXPECT_TRUE(packet.GetValid());
    EXPECT_EQ(packet.GetCount(), 21);
    EXPECT_EQ(RadioIdToString(packet.GetDestinationId()), "0181A2B3");
    EXPECT_EQ(packet.GetRSSI(), 0xFF);
    EXPECT_EQ(packet.GetSubTelegramNumber(), 3);

    // The destination setter recomputes CRC8D, so the packet stays valid.
    packet.SetDestinationId(kBroadcastRadioId);
    EXPECT_TRUE(packet.GetValid());
    EXPECT_EQ(packet.GetDestinationId(), kBroadcastRadioId);
    packet.LoadTelegram(rps, kBroadcastRadioId, 1);
    EXPECT_EQ(packet.GetSecurityLevel(), 1);

    // Only security levels 0 and 1 are taken, and the data length field holds at most 65535, so a
    // telegram of 65536 bytes is refused while 65535 is loaded.
    ExpectMessage([&] { packet.LoadTelegram(rps, kBroadcastRadioId, 2); },
                  "Invalid security level passed to TPacketRadioERP1.LoadTelegram");
    ExpectMessage([&] { packet.LoadTelegram(TDynamicByteArray(65536), kBroadcastRadioId, 0); },
                  "Invalid telegram length");
    packet.LoadTelegram(TDynamicByteArray(65535), kBroadcastRadioId, 0);
    EXPECT_TRUE(packet.GetValid());
    EXPECT_EQ(packet.GetDataLength(), 65535);
}

// A 20-byte RMCC telegram with function 0x876, manufacturer 0x7FF and message bytes 0 to 15 gives
// the standard's example frame, once RSSI is set to 0xFF.
TEST(Packet, LoadCommandTelegramMatchesTheStandardsExample) {
    TTelegramRMCC command;
    command.SetTelegramBytes(TDynamicByteArray(20));
    command.SetFunctionNumber(static_cast<TRemoteMgmtCommandCode>(0x876));
    command.SetManufacturerId(0x7FF);
    for (int i = 0; i < 16; ++i)
        command.SetMessageData(i, static_cast<uint8_t>(i));

    TPacketRemoteCommand packet;
    packet.LoadCommandTelegram(command, kBroadcastRadioId, false);
    EXPECT_TRUE(packet.GetValid());
    // LoadCommandTelegram writes RSSI 0, as for a packet to be sent.
    EXPECT_EQ(packet.GetRSSI(), 0) << "built for sending";
    packet.SetRSSI(0xFF);
    EXPECT_EQ(Hex(packet), kRemoteExample);

    packet.SetSenderId(StringToRadioId("$0181A2B3"));
    packet.SetSendWithDelay(true);
    EXPECT_TRUE(packet.GetValid());
    EXPECT_EQ(RadioIdToString(packet.GetSenderId()), "0181A2B3");
    EXPECT_TRUE(packet.GetSendWithDelay());
    EXPECT_EQ(packet.GetFunctionNumber(), 0x876);
    EXPECT_EQ(packet.GetManufacturerId(), 0x7FF);
    EXPECT_EQ(packet.GetMessageData().size(), 16u);

    // A 4-byte telegram is no valid RMCC telegram, so loading it throws.
    command.SetTelegramBytes(HexToBytes("FFFF07FF"));
    ExpectMessage([&] { packet.LoadCommandTelegram(command, kBroadcastRadioId, false); },
                  "Cannot create packet from invalid RMCC telegram");
}

TEST(Packet, ReadVersionResponseFields) {
    const std::string header = "55002100022600020B0100020500010181A2B3450001 00";
    const struct {
        const char* name;
        std::string frame;
        const char* description;
    } cases[] = {
        {"zero padded", header + "4757" + std::string(28, '0') + "F2", "GW"},
        {"blanks and inner zeros", header + "20204757203100002020000000000000" + "7A", "GW 1"},
    };
    for (const auto& c : cases) {
        auto response = std::make_unique<TPacketResponse>();
        response->LoadFromBytes(HexToBytes(c.frame));
        ASSERT_TRUE(response->GetValid()) << c.name;
        TPacketReadVersionResponse version;
        version.Assign(*response);
        ASSERT_TRUE(version.GetValid()) << c.name;
        EXPECT_EQ(version.GetAppVersion(), "2.11.1.0");
        EXPECT_EQ(version.GetApiVersion(), "2.5.0.1");
        EXPECT_EQ(RadioIdToString(version.GetChipId()), "0181A2B3");
        EXPECT_EQ(version.GetAppDescription(), c.description) << c.name;
        EXPECT_EQ(version.GetTimeStamp(), response->GetTimeStamp());
    }
}

// Getters never read past the frame. Missing fields give "", kNoRadioId, RSSI 255, security level
// 0 or function 0xFFFF.
TEST(Packet, ShortPacketsReadNeutralValues) {
    TPacketReadVersionResponse version;
    version.LoadFromBytes(HexToBytes("5500010002650000"));
    EXPECT_EQ(version.GetAppVersion(), "");
    EXPECT_EQ(version.GetApiVersion(), "");
    EXPECT_EQ(version.GetChipId(), kNoRadioId);
    EXPECT_EQ(version.GetAppDescription(), "");
    EXPECT_EQ(version.GetReturnCode(), TResponseReturnCode::rcRetOk);

    TPacketResponse response;
    response.LoadFromBytes(HexToBytes("5500000002 0E 00"));
    // A missing return code reads as rcRetError, never as success.
    EXPECT_EQ(response.GetReturnCode(), TResponseReturnCode::rcRetError) << "no return code is no success";

    for (const char* frame : {"5500030001 BA F63001 EF", "", "55", "5500070701"}) {
        TPacketRadioERP1 radio;
        radio.LoadFromBytes(HexToBytes(frame));
        EXPECT_FALSE(radio.GetValid()) << frame;
        EXPECT_EQ(radio.GetRSSI(), 255) << frame;
        EXPECT_EQ(radio.GetDestinationId(), kNoRadioId) << frame;
        EXPECT_EQ(radio.GetSecurityLevel(), 0) << frame;
        EXPECT_LE(radio.GetData().size(), 3u) << frame;
        // On these short frames the destination setter must leave the bytes untouched.
        radio.SetDestinationId(kBroadcastRadioId);
        EXPECT_EQ(Hex(radio), BytesToHex(HexToBytes(frame))) << "nothing written outside the frame";
    }

    TPacketRemoteCommand remote;
    remote.LoadFromBytes(HexToBytes("5500010007 0E 08 00"));
    EXPECT_EQ(remote.GetFunctionNumber(), 0xFFFF);
    EXPECT_EQ(remote.GetSenderId(), kNoRadioId);
    EXPECT_EQ(remote.GetRSSI(), 255);
    EXPECT_TRUE(remote.GetMessageData().empty());

    TPacketRadioSubTel subTel;
    EXPECT_EQ(subTel.GetSubTelegramDataCount(), 0);
    // An index at or past GetSubTelegramDataCount throws std::out_of_range, even on an empty
    // packet.
    EXPECT_THROW(subTel.GetSubTelegramData(0), std::out_of_range);
}

// The optional bytes after the 7 radio bytes give time stamp 0x1234, and the one 3-byte entry
// gives tick 05, RSSI 2D and status 30. The packet's RSSI 0x2D comes from its own optional field.
TEST(Packet, SubTelegramEntriesAndTimeStamp) {
    const TEnOceanSerialData data = Accumulate("5500070C03 E3 F6300181A2B330 01FFFFFFFF2D001234052D30 1A");
    TPacketRadioSubTel packet(data);
    ASSERT_TRUE(packet.GetValid());
    EXPECT_EQ(packet.GetTimeStamp(), 0x1234);
    EXPECT_EQ(packet.GetRSSI(), 0x2D);
    ASSERT_EQ(packet.GetSubTelegramDataCount(), 1);
    EXPECT_EQ(packet.GetSubTelegramData(0).Tick, 0x05);
    EXPECT_EQ(packet.GetSubTelegramData(0).RSSI, 0x2D);
    EXPECT_EQ(packet.GetSubTelegramData(0).Status, 0x30);
    EXPECT_THROW(packet.GetSubTelegramData(1), std::out_of_range);

    const auto copy = packet.CreateCopy();
    EXPECT_EQ(dynamic_cast<TPacketRadioSubTel&>(*copy).GetSubTelegramDataCount(), 1);
    // Clear removes the sub-telegram entries as well.
    packet.Clear();
    EXPECT_EQ(packet.GetSubTelegramDataCount(), 0);
}

TEST(Packet, SettersKeepThePacketValid) {
    TPacketCommonCmdNoData readVersion(TCommonCommandCode::ccRdVersion);
    EXPECT_EQ(Hex(readVersion), "5500010005700309");
    EXPECT_TRUE(readVersion.GetValid());
    EXPECT_TRUE(TPacketCommonCmdNoData::IsNoDataCommonCommand(TCommonCommandCode::ccRdRemanRepeating));
    EXPECT_FALSE(TPacketCommonCmdNoData::IsNoDataCommonCommand(TCommonCommandCode::ccWrMode));

    TPacketCommonCmdSetMode mode(0);
    EXPECT_EQ(Hex(mode), "5500020005CD1C00AB");
    mode.SetMode(1);
    EXPECT_EQ(mode.GetMode(), 1);
    EXPECT_TRUE(mode.GetValid());
    // Only modes 0 and 1 are taken, both by the setter and by the constructor.
    ExpectMessage([&] { mode.SetMode(2); }, "Invalid tranceiver mode");
    ExpectMessage([] { TPacketCommonCmdSetMode bad(2); }, "Invalid tranceiver mode");

    TPacketCommonCommand command;
    command.SetCommandCode(TCommonCommandCode::ccRdIdBase);
    EXPECT_EQ(command.GetCommandCode(), TCommonCommandCode::ccRdIdBase);
    EXPECT_TRUE(command.GetValid());

    TPacketResponse response;
    // SetPacketType does not recompute CRC8H, so the frame fails IsValidESP3 until UpdateChecksums
    // is called.
    response.SetPacketType(TPacketTypeESP3::ptEvent);
    EXPECT_EQ(response.GetPacketType(), TPacketTypeESP3::ptEvent);
    EXPECT_FALSE(response.IsValidESP3()) << "the type setter leaves the checksums alone";
    response.UpdateChecksums();
    EXPECT_TRUE(response.IsValidESP3());
}

} // namespace
} // namespace brevanti

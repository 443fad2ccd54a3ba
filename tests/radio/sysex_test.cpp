/*
 * Tests the SYS_EX remote management telegrams and messages: the prefix fields and their range
 * checks, and how a message spreads its payload over chained telegrams. It also covers the
 * single-telegram request layouts, decoding of answers heard over radio, reassembly of chained
 * answers, and the factory and packet builders. Helpers render a telegram's data bytes as hex,
 * catch EInvalidEnOceanData messages, and pin the sequence number source. Another helper wraps
 * answer bytes in a received radio packet, so each test can feed AddTelegram the way a receiver
 * would.
 */
#include "radio/radio_test_packets.h"

#include "radio/enocean_errors.h"
#include "radio/sequence_number.h"
#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace brevanti {
namespace {

using testing::RadioPacket;
using Code = TRemoteMgmtCommandCode;

// Only EInvalidEnOceanData is caught; any other exception escapes and fails the test. An empty
// string means nothing was thrown.
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EInvalidEnOceanData& e) {
        return e.what();
    }
    return "";
}

// Renders D0 to D7 of one telegram as 16 hex digits.
std::string DataBytes(const TTelegramSysEx& telegram) {
    TDynamicByteArray bytes;
    for (int i = 0; i < TTelegramSysEx::kDataCount; ++i)
        bytes.push_back(telegram.GetMessageData(i));
    return BytesToHex(bytes);
}

// Fixes the random SEQ for the life of a test.
class FixedSeq {
public:
    // Replaces the sequence number source with one returning seq for as long as the object lives.
    // The destructor passes nullptr, so later tests are back on the default source.
    explicit FixedSeq(int seq) {
        SetMessageSequenceNumberSource([seq] { return seq; });
    }
    ~FixedSeq() { SetMessageSequenceNumberSource(nullptr); }
};

TEST(SysExTelegram, PrefixFieldsAndArgumentChecks) {
    TTelegramSysExPrefix prefix;
    // The first four bytes hold a 9-bit payload length, an 11-bit manufacturer id and a 12-bit
    // function code, highest bits first.
    EXPECT_EQ(DataBytes(prefix), "007FFFFF00000000"); // length 0, manufacturer 7FF, function FFF
    prefix.SetPayloadLength(300);
    prefix.SetManufacturerId(0x7FF);
    prefix.SetFunctionCode(Code::rpcRemoteFlashReadAnswer);
    // Length 300 is 100101100 in 9 bits. With manufacturer 7FF following, the first byte is
    // 10010110, or 96, and the function code fills the last 12 bits as 804.
    EXPECT_EQ(DataBytes(prefix).substr(0, 8), "967FF804");
    EXPECT_EQ(prefix.GetPayloadLength(), 300);
    EXPECT_EQ(prefix.GetFunctionCode(), Code::rpcRemoteFlashReadAnswer);
    // A prefix is valid only with a SEQ from 1 to 3 and IDX 0. The same bytes read as a payload
    // telegram are valid at IDX 1.
    EXPECT_FALSE(prefix.GetValid()); // SEQ 0
    prefix.SetSeq(3);
    EXPECT_TRUE(prefix.GetValid());
    prefix.SetIdx(1);
    EXPECT_FALSE(prefix.GetValid());
    EXPECT_TRUE(TTelegramSysExPayload(prefix).GetValid());

    // IDX must fit 0 to 63, SEQ 1 to 3, the manufacturer 11 bits, and the data index 0 to 7.
    const std::pair<std::function<void()>, std::string> errors[] = {
        {[&] { prefix.SetIdx(64); }, "Invalid SYS_EX Telegram Idx"},
        {[&] { prefix.SetSeq(0); }, "Invalid SYS_EX Telegram Seq"},
        {[&] { prefix.SetSeq(4); }, "Invalid SYS_EX Telegram Seq"},
        {[&] { prefix.SetManufacturerId(2048); }, "Invalid Manufacturer ID"},
        {[&] { prefix.GetMessageData(8); }, "SysEx data index out of bounds"},
    };
    for (const auto& [call, message] : errors)
        EXPECT_EQ(ErrorOf(call), message);
}

TEST(SysExMessage, TelegramCountFollowsPayloadLength) {
    // The prefix carries 4 payload bytes and each later telegram carries 8. So 5 bytes need 2
    // telegrams, 13 need 3, and 508 = 4 + 63 * 8 fills IDX 0 to 63.
    const std::pair<int, int> cases[] = {{0, 1}, {4, 1}, {5, 2}, {12, 2}, {13, 3}, {508, 64}};
    TSysEx_RemoteFlashReadAnswer message;
    for (const auto& [length, count] : cases) {
        message.SetPayloadLength(length);
        EXPECT_EQ(message.Count(), count) << length;
        // Each added telegram gets its own IDX, the message's SEQ and status 0x8F.
        for (int i = 1; i < message.Count(); ++i) {
            EXPECT_EQ(message.GetTelegrams(i).GetIdx(), i);
            EXPECT_EQ(message.GetTelegrams(i).GetSeq(), message.GetSeq());
            EXPECT_EQ(message.GetTelegrams(i).GetStatus(), 0x8F);
        }
    }
    // 509 bytes would need IDX 64, so the call throws, and the length and count stay at 508 and
    // 64.
    EXPECT_EQ(ErrorOf([&] { message.SetPayloadLength(509); }), "Invalid SYS_EX Telegram Idx");
    EXPECT_EQ(message.GetPayloadLength(), 508);
    EXPECT_EQ(message.Count(), 64);
}

TEST(SysExMessage, PayloadPlacementAndBounds) {
    struct Place {
        int index, telegram, data;
    } const places[] = {{0, 0, 4}, {3, 0, 7}, {4, 1, 0}, {11, 1, 7}, {12, 2, 0}, {20, 3, 0}};
    // For i below 4, payload byte i sits in telegram 0 at D(i + 4). Otherwise it sits in telegram
    // 1 + (i - 4) / 8 at D((i - 4) % 8); byte 20 gives telegram 3, D0.
    TSysEx_RemoteFlashReadAnswer message;
    message.SetPayloadLength(21);
    for (const auto& p : places) {
        message.SetPayload(p.index, static_cast<uint8_t>(0xA0 + p.index));
        EXPECT_EQ(message.GetTelegrams(p.telegram).GetMessageData(p.data), 0xA0 + p.index) << p.index;
        EXPECT_EQ(message.GetPayload(p.index), 0xA0 + p.index);
    }
    // A length of 21 allows indices 0 to 20 only.
    for (int index : {-1, 21})
        EXPECT_EQ(ErrorOf([&] { message.GetPayload(index); }), "SysEx data index out of bounds") << index;
    EXPECT_EQ(ErrorOf([&] { message.SetPayload(21, 0); }), "SysEx data index out of bounds");
    // Bytes past the length in the last telegram stay 0.
    EXPECT_EQ(message.GetTelegrams(3).GetMessageData(1), 0);
}

struct RequestCase {
    const char* name;
    // Builds a fresh request; the table compares its single telegram.
    std::function<std::unique_ptr<TSysExMessage>()> make;
    const char* data; // D0..D7 of the single telegram
};

TEST(SysExRequests, LayoutsMatchTheRemoteManagementStandard) {
    // The unlock code appears in D4 to D7 as 12 34 56 78, most significant first, although
    // StringToUnlockCode stores it as 78 56 34 12.
    const auto code = StringToUnlockCode("$12345678");
    TEnOceanEEP eep;
    // The filtered id query packs this EEP into bit fields, while the remote learn request places
    // A5, 02 and 05 in whole bytes.
    eep.FromString("A5-02-05");
    const RequestCase cases[] = {
        {"unlock",
         [&] {
             auto m = std::make_unique<TSysEx_Unlock>();
             m->SetSecurityCode(code);
             return m;
         },
         "027FF00112345678"},
        {"lock",
         [&] {
             auto m = std::make_unique<TSysEx_Lock>();
             m->SetSecurityCode(code);
             return m;
         },
         "027FF00212345678"},
        {"set code",
         [&] {
             auto m = std::make_unique<TSysEx_SetCode>();
             m->SetSecurityCode(code);
             return m;
         },
         "027FF00312345678"},
        {"query id", [] { return std::make_unique<TSysEx_QueryId>(); }, "01FFF00400000000"},
        {"query id filtered",
         [&] {
             auto m = std::make_unique<TSysEx_QueryId>();
             m->SetFilterByEEP(true);
             m->SetTargetEEP(eep);
             return m;
         },
         "01FFF004A5082900"},
        {"action", [] { return std::make_unique<TSysEx_Action>(); }, "007FF00500000000"},
        {"ping", [] { return std::make_unique<TSysEx_Ping>(); }, "007FF00600000000"},
        {"query function", [] { return std::make_unique<TSysEx_QueryFunction>(); }, "007FF00700000000"},
        {"query status", [] { return std::make_unique<TSysEx_QueryStatus>(); }, "007FF00800000000"},
        {"remote learn",
         [&] {
             auto m = std::make_unique<TSysEx_RemoteLearn>();
             m->SetLearnInEEP(eep);
             m->SetRemoteLearnBehavior(TRemoteLearnBehavior::rlbStartLearn);
             return m;
         },
         "027FF201A5020501"},
        {"flash read", [] { return std::make_unique<TSysEx_RemoteFlashRead>(0x1234, 0x0010); }, "027FF20412340010"},
        {"link table metadata", [] { return std::make_unique<TSysEx_GetLinkTableMetadataQuery>(); },
         "007FF21000000000"},
        {"link table outbound", [] { return std::make_unique<TSysEx_GetLinkTableQuery>(false, 1, 5); },
         "01FFF21180010500"},
        {"gp entry", [] { return std::make_unique<TSysEx_GetLinkTableGpEntryQuery>(true, 7); }, "017FF21300070000"},
        {"product id", [] { return std::make_unique<TSysEx_GetProductIdQuery>(); }, "007FF22700000000"},
        {"commissioning ack", [] { return std::make_unique<TSysEx_RemoteCommissioningAck>(); }, "007FF24000000000"},
    };
    for (const auto& c : cases) {
        const auto message = c.make();
        ASSERT_EQ(message->Count(), 1) << c.name;
        const auto& telegram = message->GetTelegrams(0);
        EXPECT_EQ(DataBytes(telegram), c.data) << c.name;
        EXPECT_TRUE(message->GetValid()) << c.name;
        // The default source is not fixed here, so the test accepts SEQ 1 or 2.
        EXPECT_TRUE(message->GetSeq() == 1 || message->GetSeq() == 2) << c.name;
        EXPECT_EQ(telegram.GetIdx(), 0);
        EXPECT_EQ(telegram.GetStatus(), 0x8F);
        // A built request has kNoRadioId as its sender.
        EXPECT_EQ(telegram.GetSenderId(), kNoRadioId);
        // A copy is a separate message of the same class.
        const auto copy = message->CreateCopy();
        EXPECT_EQ(typeid(*copy), typeid(*message)) << c.name;
        EXPECT_EQ(copy->GetTelegrams(0).GetTelegramBytes(), telegram.GetTelegramBytes());
    }
}

// An answer from device 0181A2B3 of manufacturer 004, heard at -60 dBm on destination 00000001.
std::unique_ptr<TSysExMessage> Receive(Code code, const char* data, int seq = 1) {
    auto message = CreateSysExMessage(code);
    // The status byte holds SEQ in its top two bits and IDX 0 below, so SEQ 1, 2 and 3 give 40, 80
    // and C0.
    const std::string idx = seq == 1 ? "40" : seq == 2 ? "80" : "C0";
    // The telegram bytes are RORG C5, that byte, the eight data bytes, the sender and status 8F.
    message->AddTelegram(*RadioPacket(("C5" + idx + data + "0181A2B38F").c_str(), Uint32ToRadioId(1), 60));
    return message;
}

TEST(SysExAnswers, SingleTelegramAnswersDecode) {
    // The prefix 02004606 decodes as payload length 4, manufacturer 004 and function 606.
    const auto ping = Receive(Code::rmccPingAnswer, "02004606A508283C");
    ASSERT_TRUE(ping->GetValid());
    const auto& pingAnswer = dynamic_cast<const TSysEx_PingAnswer&>(*ping);
    EXPECT_EQ(pingAnswer.GetTargetEEP().AsString(), "A5-02-05");
    // ReadReceivedRSSI is the value carried in the payload, 0x3C, separate from the packet's own
    // RSSI of 60.
    EXPECT_EQ(pingAnswer.ReadReceivedRSSI(), 0x3C);
    EXPECT_EQ(ping->GetManufacturerId(), 4);
    EXPECT_EQ(RadioIdToString(ping->GetSenderId()), "0181A2B3");
    EXPECT_EQ(ping->GetDestinationId(), Uint32ToRadioId(1));
    EXPECT_EQ(ping->GetRSSI(), 60);

    const auto query = Receive(Code::rmccQueryIdAnswer, "01804604D2040800", 2);
    ASSERT_TRUE(query->GetValid());
    EXPECT_EQ(dynamic_cast<const TSysEx_QueryIdAnswer&>(*query).GetEEP().AsString(), "D2-01-01");

    const auto extended = Receive(Code::rmccQueryIdAnswerExt, "02004704D2040880");
    ASSERT_TRUE(extended->GetValid());
    EXPECT_TRUE(dynamic_cast<const TSysEx_QueryIdAnswerExt&>(*extended).GetLockedByOtherManager());

    const auto status = Receive(Code::rmccQueryStatusAnswer, "0200460882000102");
    ASSERT_TRUE(status->GetValid());
    const auto& statusAnswer = dynamic_cast<const TSysEx_QueryStatusAnswer&>(*status);
    EXPECT_TRUE(statusAnswer.GetCodeSet());
    EXPECT_EQ(statusAnswer.GetLastSequence(), 2);
    EXPECT_EQ(statusAnswer.GetLastFunctionReturnCode(), TRemoteMgmtFunctionReturnCode::frWrongUnlockCode);

    // Wrong length or function makes the class's own answer invalid; requests also demand manufacturer 7FF.
    EXPECT_FALSE(Receive(Code::rmccPingAnswer, "01804606A5082800")->GetValid());
    EXPECT_FALSE(Receive(Code::rmccPingAnswer, "02004604A508283C")->GetValid());
    // AddTelegram returns false for a telegram one byte longer than the 15 bytes of a SYS_EX
    // telegram.
    EXPECT_FALSE(TSysEx_Ping().AddTelegram(*RadioPacket("C540007FF00600000000000000008F00"))); // 16 bytes
    EXPECT_FALSE(Receive(Code::rmccPing, "0000400600000000")->GetValid());
    EXPECT_TRUE(Receive(Code::rmccPing, "007FF00600000000")->GetValid());
}

// A query-function answer of three entries (payload 12, two telegrams) from 0181A2B3 with SEQ 3.
std::vector<std::unique_ptr<TPacketRadioERP1>> FunctionListTelegrams(int seq = 3) {
    TSysEx_QueryFunctionAnswer answer;
    answer.AddRPC(Code::rpcRemoteFlashRead, 0x7FF);
    answer.AddRPC(Code::rpcRemoteFlashWrite, 0x7FF);
    answer.AddRPC(static_cast<Code>(0xABC), 0x004);
    answer.SetManufacturerId(0x004);
    answer.SetSeq(seq);
    return SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(0x0181A2B3));
}

TEST(SysExChained, ReassemblyTakesOnlyMatchingTelegrams) {
    const auto good = FunctionListTelegrams();
    ASSERT_EQ(good.size(), 2u);
    const auto otherSeq = FunctionListTelegrams(2);
    // Byte 0 of the telegram bytes is the RORG, byte 1 is the SEQ/IDX byte, and byte 2 is D0.
    TDynamicByteArray beyond = TTelegramSysExPayload(*good[1]).GetTelegramBytes();
    beyond[1] = 0xC2; // SEQ 3, IDX 2
    TDynamicByteArray corrupt = TTelegramSysExPayload(*good[1]).GetTelegramBytes();
    // Flipping D0 of the second telegram gives a conflicting duplicate of IDX 1.
    corrupt[2] ^= 0xFF;
    TDynamicByteArray shortened = corrupt;
    shortened.pop_back();

    struct Case {
        const char* name;
        std::vector<const TPacketESP3*> packets;
        bool valid;
    };
    // Each case replays its packets in order into a fresh message, as a receiver would.
    const auto beyondPacket = RadioPacket(beyond);
    const auto corruptPacket = RadioPacket(corrupt);
    const auto shortPacket = RadioPacket(shortened);
    // Reassembly keeps the first prefix and drops payload telegrams heard before a prefix or
    // carrying another SEQ. It also ignores an IDX past the count, short telegrams, and later
    // copies of an IDX already held.
    const Case cases[] = {
        {"prefix then payload", {good[0].get(), good[1].get()}, true},
        {"payload before prefix is not kept", {good[1].get(), good[0].get()}, false},
        {"payload of another SEQ", {good[0].get(), otherSeq[1].get()}, false},
        {"index beyond the count", {good[0].get(), beyondPacket.get(), good[1].get()}, true},
        {"first copy stays", {good[0].get(), good[1].get(), corruptPacket.get()}, true},
        {"short telegram ignored", {good[0].get(), shortPacket.get(), good[1].get()}, true},
        {"second prefix ignored", {good[0].get(), otherSeq[0].get(), good[1].get()}, true},
    };
    for (const auto& c : cases) {
        auto message = CreateSysExMessage(Code::rmccQueryFunctionAnswer);
        for (const auto* packet : c.packets)
            message->AddTelegram(*packet);
        EXPECT_EQ(message->GetValid(), c.valid) << c.name;
        if (!c.valid)
            continue;
        const auto& answer = dynamic_cast<const TSysEx_QueryFunctionAnswer&>(*message);
        ASSERT_EQ(answer.GetFunctionCount(), 3) << c.name;
        EXPECT_EQ(answer.GetRPC(1), Code::rpcRemoteFlashWrite) << c.name;
        EXPECT_EQ(answer.GetRPC(2), static_cast<Code>(0xABC)) << c.name;
        EXPECT_EQ(answer.GetRPCManufacturer(2), 4) << c.name;
        // Index 3 is past the three entries.
        EXPECT_EQ(ErrorOf([&] { answer.GetRPC(3); }), "Index out of range");
    }
}

// 511 exceeds the 508 bytes that 64 telegrams can carry. So the message neither becomes valid nor
// adds telegrams, and reading byte 4, beyond the prefix, fails.
TEST(SysExChained, OverlongPrefixStaysInvalidWithoutGrowing) {
    TTelegramSysExPrefix prefix;
    prefix.SetSeq(1);
    prefix.SetPayloadLength(511);
    prefix.SetFunctionCode(Code::rpcRemoteFlashReadAnswer);
    auto message = CreateSysExMessage(Code::rpcRemoteFlashReadAnswer);
    message->AddTelegram(*RadioPacket(prefix.GetTelegramBytes()));
    EXPECT_FALSE(message->GetValid());
    EXPECT_EQ(message->Count(), 1);
    EXPECT_EQ(ErrorOf([&] { message->GetPayload(4); }), "SysEx data index out of bounds");
}

TEST(SysExMessages, LinkTableResponse) {
    TSysEx_GetLinkTableResponse response;
    TEnOceanEEP eep;
    eep.FromString("F6-02-01");
    response.SetInboundTable(false);
    // Two links give a payload length of 19.
    response.AddLink(0, Uint32ToRadioId(0x0181A2B3), eep, 1);
    response.AddLink(1, Uint32ToRadioId(0xFFAA5501), eep, 2);
    // Validity is checked after MarkAllTelegramsSet, both here and after the length changes.
    response.MarkAllTelegramsSet();
    EXPECT_EQ(response.GetPayloadLength(), 19);
    EXPECT_TRUE(response.GetValid());
    EXPECT_EQ(response.GetLinkCount(), 2);
    EXPECT_FALSE(response.GetInboundTable());
    EXPECT_EQ(RadioIdToString(response.GetDeviceId(1)), "FFAA5501");
    EXPECT_EQ(response.GetEEP(0).AsString(), "F6-02-01");
    EXPECT_EQ(response.GetChannel(1), 2);
    EXPECT_EQ(ErrorOf([&] { response.GetDeviceId(2); }), "Index out of range");

    // At 18 bytes the response fails validation and reports no links at all.
    response.SetPayloadLength(18);
    response.MarkAllTelegramsSet();
    EXPECT_FALSE(response.GetValid());
    EXPECT_EQ(response.GetLinkCount(), 0);
}

TEST(SysExMessages, ConstructorAndSetterChecks) {
    // The flash write payload puts 4 bytes ahead of the data, so 4 data bytes make 8 and take 2
    // telegrams, and 504 data bytes reach the 508 maximum.
    const TSysEx_RemoteFlashWrite small(0x0100, {1, 2, 3, 4});
    EXPECT_EQ(small.GetPayloadLength(), 8);
    EXPECT_EQ(small.Count(), 2);
    EXPECT_TRUE(small.TelegramsSet());
    EXPECT_TRUE(small.GetValid());
    EXPECT_EQ(small.GetDataBytes(), (TDynamicByteArray{1, 2, 3, 4}));

    const TSysEx_RemoteFlashWrite largest(0, TDynamicByteArray(504, 0x5A));
    EXPECT_EQ(largest.Count(), 64);
    EXPECT_TRUE(largest.GetValid());

    TSysEx_QueryStatusAnswer status;
    TSysEx_GetProductIdResponse product;
    // Each call throws with its own message: too much flash data, an end before the start, a
    // sequence of 4, product reference index 4, and a negative manufacturer.
    const std::pair<std::function<void()>, std::string> errors[] = {
        {[] { TSysEx_RemoteFlashWrite(0, TDynamicByteArray(505)); },
         "Number of bytes to write to flash data exceeds maximum."},
        {[] { TSysEx_GetLinkTableQuery(true, 5, 3); }, "End index preceeds start index"},
        {[&] { status.SetLastSequence(4); }, "Invalid sequence number"},
        {[&] { product.GetDevProductRef(4); }, "Index out of range"},
        {[&] { product.SetManufacturerId(-1); }, "Invalid Manufacturer ID"},
    };
    for (const auto& [call, message] : errors)
        EXPECT_EQ(ErrorOf(call), message);

    product.SetDevMfgId(0x0004);
    for (int i = 0; i < 4; ++i)
        product.SetDevProductRef(i, static_cast<uint8_t>(0x10 + i));
    // The manufacturer id comes first as two bytes, highest first, then the four references in
    // reverse index order, 13 down to 10.
    EXPECT_EQ(BytesToHex(product.GetPayloadBytes()), "000413121110");
}

TEST(SysExMessages, FactoryPicksTheClassOfTheFunction) {
    const std::pair<Code, const std::type_info*> classes[] = {
        {Code::rmccPingAnswer, &typeid(TSysEx_PingAnswer)},
        {Code::rmccQueryIdAnswerExt, &typeid(TSysEx_QueryIdAnswerExt)},
        {Code::rpcRemoteFlashWrite, &typeid(TSysEx_RemoteFlashWrite)},
        {Code::rpcRemoteFlashReadAnswer, &typeid(TSysEx_RemoteFlashReadAnswer)},
        {Code::rpcGetProductIdResponse, &typeid(TSysEx_GetProductIdResponse)},
    };
    // Each supported code yields its class, and the object reports that code.
    for (const auto& [code, type] : classes) {
        const auto message = CreateSysExMessage(code);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(typeid(*message), *type);
        EXPECT_EQ(message->GetFunctionCode(), code);
    }
    // Codes without a class give nullptr instead of throwing.
    for (int code : {0x999, 0x205, 0x206, 0x212, 0x805, 0x806, 0x000})
        EXPECT_EQ(CreateSysExMessage(static_cast<Code>(code)), nullptr) << code;
    // Parameterless forms start without payload: a flash write is not valid until filled.
    EXPECT_EQ(CreateSysExMessage(Code::rpcRemoteFlashWrite)->GetPayloadLength(), 0);
}

TEST(SysExBuilders, PacketsCarryTheRequestToItsDestination) {
    // With SEQ fixed at 2, the SEQ/IDX byte of the first telegram is 80.
    FixedSeq seq(2);
    const TEnOceanRadioId device = Uint32ToRadioId(0x0181A2B3);
    TPacketRadioERP1 packet;
    AsSysExQueryId(packet, 0);
    EXPECT_TRUE(packet.GetValid());
    EXPECT_EQ(packet.GetDestinationId(), kBroadcastRadioId);
    // The packet data is RORG C5, the SEQ/IDX byte, D0 to D7, a zero sender and status 8F.
    EXPECT_EQ(BytesToHex(packet.GetData()), "C58001FFF00400000000000000008F");

    AsSysExUnlock(packet, StringToUnlockCode("$00000007"), device, 1);
    EXPECT_EQ(packet.GetDestinationId(), device);
    EXPECT_EQ(packet.GetSecurityLevel(), 1);
    EXPECT_EQ(BytesToHex(packet.GetData()), "C580027FF00100000007000000008F");

    // AsSysExPing rejects 2 as its last argument, whereas the other builders here accepted 0 and
    // 1.
    EXPECT_THROW(AsSysExPing(packet, device, 2), EInvalidEnOceanData);

    // 12 data bytes plus 4 give a 16-byte payload: 4 bytes in the prefix and 12 over two more
    // telegrams. That makes three packets, with IDX 0 to 2 and the fixed SEQ.
    const auto write = SysExMessageToPackets(TSysEx_RemoteFlashWrite(0x10, TDynamicByteArray(12, 1)), device, 0);
    ASSERT_EQ(write.size(), 3u);
    EXPECT_EQ(TTelegramSysEx(*write[2]).GetIdx(), 2);
    EXPECT_EQ(TTelegramSysEx(*write[2]).GetSeq(), 2);
}

} // namespace
} // namespace brevanti

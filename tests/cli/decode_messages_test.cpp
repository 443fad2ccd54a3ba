/*
 * Runs the real command-line decoder as a child process and checks the JSON it prints, one object
 * per output line. Frame wraps telegrams into ERP1 frames with a chosen RSSI and fresh checksums,
 * and these are passed as hex arguments; Decode collects the parsed lines. The tests cover how
 * each telegram kind is described and how --messages reassembles SysEx and chained-data messages
 * from interleaved, out-of-order frames. They also cover live streaming from stdin with
 * dropped-frame counts on stderr, and how chains whose function or type has no message class are
 * reported.
 */
#include "support/child_process.h"

#include "radio/cdm_message.h"
#include "radio/conversion_utils.h"
#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;

// Wraps a telegram in a broadcast ERP1 packet and returns the frame as hex. The byte index skips
// the six bytes before the data and then the telegram itself, landing five bytes into the optional
// data where the RSSI is written; for a 7-byte rocker telegram that is index 18. The edited bytes
// no longer match the checksums, so they are loaded back and the checksums recomputed.
std::string Frame(const TDynamicByteArray& telegram, uint8_t rssi = 0x40) {
    TPacketRadioERP1 packet;
    packet.LoadTelegram(telegram, kBroadcastRadioId, 0);
    TDynamicByteArray bytes = packet.GetByteArray();
    bytes[6 + telegram.size() + 5] = rssi;
    packet.LoadFromBytes(bytes);
    packet.UpdateChecksums();
    return BytesToHex(packet.GetByteArray());
}

// Same, for a telegram given as hex text, with the default RSSI.
std::string Frame(const char* telegramHex) {
    return Frame(HexToBytes(telegramHex));
}

// Prefixes the CLI path and the decode subcommand, runs the process with a 20 s limit and expects
// exit code 0. Only text ended by a newline is parsed, each line as one JSON object; trailing text
// without a newline is dropped.
std::vector<json> Decode(std::vector<std::string> args) {
    args.insert(args.begin(), {BREVANTI_CLI_PATH, "decode"});
    const auto result = test::RunProcess(args, 20s);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    std::vector<json> objects;
    size_t start = 0;
    for (size_t end; (end = result.Stdout.find('\n', start)) != std::string::npos; start = end + 1)
        objects.push_back(json::parse(result.Stdout.substr(start, end - start)));
    return objects;
}

TEST(DecodeTelegram, EachKindIsDescribed) {
    struct Case {
        const char* telegram;
        json expected; // members that must be there with these values
    } const cases[] = {
        {"F6300181A2B330", {{"kind", "RPS"}, {"valid", true}, {"t21", 1}, {"nu", 1}}},
        {"D5090181A2B300", {{"kind", "1BS"}, {"valid", true}}},
        {"A5082846800181A2B300", {{"kind", "4BS"}, {"teachIn", true}, {"eep", "A5-02-05"}, {"manufacturerId", 0x46}}},
        {"A5082846080181A2B300", {{"kind", "4BS"}, {"valid", true}, {"teachIn", false}}},
        {"D2AA0181A2B300", {{"kind", "VLD"}, {"valid", true}}},
        {"D100B01234560181A2B300", {{"kind", "MSC"}, {"valid", true}, {"manufacturerId", 0x00B}}},
        {"D1004004000001000501FEF001A100",
         {{"kind", "MSC"},
          {"manufacturerId", 4},
          {"teach",
           {{"isPresetTransmitter", true},
            {"isTemporaryConfigurationTransmitter", false},
            {"sendsHighPriorityEvents", true},
            {"sendsManualEvents", false},
            {"sendsScheduledEvents", true},
            {"sendsOccupancyEvents", false},
            {"sendsPhotosensorEvents", false}}}}},
        {"D4A0010B000502A50181A2B300",
         {{"kind", "UTE"},
          {"valid", true},
          {"command", 0},
          {"bidirectional", true},
          {"responseExpected", true},
          {"channels", 1},
          {"manufacturerId", 11},
          {"eep", "A5-02-05"}}},
        {"C5C200000000000000000181A2B38F", {{"kind", "SYS_EX"}, {"valid", true}, {"seq", 3}, {"idx", 2}}},
        {"4041AABBCC0181A2B38F", {{"kind", "CDM"}, {"valid", true}, {"seq", 1}, {"idx", 1}}},
        {"B0002046160016410181A2B380", {{"kind", "GP"}, {"valid", true}, {"manufacturerId", 1}}},
        {"30AABBCC0181A2B300", {{"kind", "unknown"}, {"valid", false}}},
    };
    // All frames go to one decoder run, so the output order must follow the case order for the
    // index pairing below.
    std::vector<std::string> frames;
    for (const auto& c : cases)
        frames.push_back(Frame(c.telegram));
    const auto objects = Decode(frames);
    // ASSERT rather than EXPECT, since pairing each case with the output at the same position is
    // only valid when the counts agree.
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < objects.size(); ++i) {
        const json& telegram = objects[i]["telegram"];
        // Only the members listed in a case are compared, so the decoder may print others.
        for (const auto& [key, value] : cases[i].expected.items())
            EXPECT_EQ(telegram[key], value) << cases[i].telegram << " " << key;
    }
    // The unknown kind must carry nothing beyond its two listed members, kind and valid.
    EXPECT_EQ(objects.back()["telegram"].size(), 2u);
}

TEST(DecodeMessages, ChainsAreReassembledAmidOtherTraffic) {
    // A 128-byte flash read answer becomes a chain of 17 SysEx telegrams from 0181A2B3.
    TSysEx_RemoteFlashReadAnswer answer;
    answer.SetManufacturerId(0x004);
    answer.SetPayloadLength(128);
    for (int i = 0; i < 128; ++i)
        answer.SetPayload(i, static_cast<uint8_t>(i));
    answer.SetSeq(2);
    const auto chain = SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(0x0181A2B3));
    ASSERT_EQ(chain.size(), 17u);
    // The same answer, renumbered to sequence 1 and sent from another ID, forms a second chain.
    // Its telegram 3 is never sent, so that chain cannot complete and must yield no message.
    answer.SetSeq(1);
    const auto broken = SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(0x05112233));

    // A generic-profile teach-in request with three supplied channels and one requested channel,
    // sent as chained data from 01020304.
    TCdm_GpTeachInRequest request;
    request.SetManufacturerId(0x00B);
    request.SetBidirectional(true);
    for (int i = 0; i < 3; ++i)
        request.AddSuppliedChannel(TGenericProfileDataChannelDefn(TGenericProfileDataSignalType::gpdsTemperature));
    request.AddRequestedChannel(TGenericProfileFlagChannelDefn(TGenericProfileFlagSignalType::gpfsOnOff));
    request.SetSeq(3);
    request.SetSenderId(Uint32ToRadioId(0x01020304));

    std::vector<std::string> stream;
    // Chain telegram 5 is sent first and skipped in the loop, so the answer can only be
    // reassembled if a payload telegram that arrives before its prefix is kept.
    stream.push_back(Frame(TTelegramSysEx(*chain[5]).GetTelegramBytes())); // payload before its prefix
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i != 5)
            stream.push_back(Frame(TTelegramSysEx(*chain[i]).GetTelegramBytes()));
        // Rocker telegrams are interleaved after every fourth chain telegram.
        if (i % 4 == 0)
            stream.push_back(Frame("F6300181A2B330"));
        if (i == 7)
            stream.push_back(Frame("D5090181A2B300")); // no message
        if (i < broken.size() && i != 3)
            stream.push_back(Frame(TTelegramSysEx(*broken[i]).GetTelegramBytes())); // never complete
    }
    // The chained-data telegrams are sent last to first, so their reassembly cannot depend on
    // arrival order.
    for (int i = request.Count() - 1; i >= 0; --i)
        stream.push_back(Frame(request.GetTelegrams(i).GetTelegramBytes()));
    // A raw response frame, not wrapped by Frame, which must come out as a packet of type 2.
    stream.push_back("5500010002650000"); // a response

    std::vector<std::string> args{"--messages"};
    args.insert(args.end(), stream.begin(), stream.end());
    const auto objects = Decode(args);

    int radio = 0;
    std::vector<json> sysEx, chained, packets;
    // Objects are sorted by their kind member: radio for plain telegrams, sysEx and chainedData
    // for reassembled messages, and anything else as a packet.
    for (const auto& object : objects) {
        const std::string kind = object["kind"];
        if (kind == "radio") {
            ++radio;
            // The telegram's data, as sent, and what the rocker's byte means.
            EXPECT_TRUE(object["data"] == "30" || object["data"] == "09") << object.dump();
            if (object["rorg"] == "F6") {
                EXPECT_EQ(object["telegram"]["button"], "A0");
                EXPECT_EQ(object["telegram"]["pressed"], true);
            }
        } else if (kind == "sysEx")
            sysEx.push_back(object);
        else if (kind == "chainedData")
            chained.push_back(object);
        else
            packets.push_back(object);
    }
    EXPECT_EQ(radio, 5);
    // Exactly one SysEx message, from the complete chain, and none from the broken one.
    ASSERT_EQ(sysEx.size(), 1u);
    EXPECT_EQ(sysEx[0]["senderId"], "0181A2B3");
    EXPECT_EQ(sysEx[0]["functionNumber"], 0x804);
    EXPECT_EQ(sysEx[0]["function"], "0x804"); // as the standards write it, beside the number
    EXPECT_EQ(sysEx[0]["manufacturerId"], 4);
    EXPECT_EQ(sysEx[0]["manufacturer"], "0x004");
    EXPECT_EQ(sysEx[0]["valid"], true);
    // The reassembled payload must equal the 128 bytes set above, including the telegram that came
    // before its prefix.
    EXPECT_EQ(sysEx[0]["payload"], BytesToHex(answer.GetPayloadBytes()));
    ASSERT_EQ(chained.size(), 1u);
    EXPECT_EQ(chained[0]["messageType"], "B0");
    EXPECT_EQ(chained[0]["senderId"], "01020304");
    EXPECT_EQ(chained[0]["suppliedChannels"].size(), 3u);
    // Signal types are printed by name.
    EXPECT_EQ(chained[0]["suppliedChannels"][0]["signalType"], "Temperature");
    ASSERT_EQ(chained[0]["requestedChannels"].size(), 1u);
    EXPECT_EQ(chained[0]["requestedChannels"][0]["signalType"], "On/off");
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]["packetType"], 2);
}

} // namespace
} // namespace brevanti

namespace brevanti {
namespace {

TEST(DecodeStream, StdinIsDecodedAsEachLineArrivesAndSpoiledFramesAreCountedOnStderr) {
    const std::string good = Frame("F6300181A2B330");
    std::string badChecksum = good;
    // Flips the last hex digit, which lies in the data checksum at the end of the frame, so only
    // the checksum is wrong.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    // Unlike Decode, this keeps the child's stdin open, so lines can be written and their output
    // read back one at a time.
    test::TChildProcess decode({BREVANTI_CLI_PATH, "decode"});
    // The first line is printed while stdin is still open: nothing waits for a buffer to fill.
    ASSERT_TRUE(decode.WriteStdin(good + "\n"));
    const auto first = decode.ReadStdoutLine(5s);
    ASSERT_TRUE(first);
    EXPECT_EQ(json::parse(*first)["rorg"], "F6");
    // A frame split over two lines, with a pause between them, is still one frame.
    ASSERT_TRUE(decode.WriteStdin(good.substr(0, 20) + "\n"));
    std::this_thread::sleep_for(300ms);
    // The rest of the split frame is followed by the corrupted copy and then by a half frame that
    // stays open until stdin closes.
    ASSERT_TRUE(decode.WriteStdin(good.substr(20) + "\n" + badChecksum + "\n" + good.substr(0, 20) + "\n"));
    // The second line is the rejoined frame; the corrupted copy yields no line.
    const auto second = decode.ReadStdoutLine(5s);
    ASSERT_TRUE(second);
    EXPECT_EQ(json::parse(*second)["bytes"], good);
    // Closing stdin leaves the half frame unfinished, which is counted as truncated.
    decode.CloseStdin();
    EXPECT_FALSE(decode.ReadStdoutLine(5s)); // the spoiled frames have no line
    EXPECT_EQ(decode.Wait(5s), 0);
    // Reads what stderr holds after the exit, at most 4096 bytes; a failed read returning -1 is
    // clamped to an empty string.
    std::string errors(4096, '\0');
    errors.resize(
        static_cast<size_t>(std::max<ssize_t>(0, ::read(decode.GetStderrFd(), errors.data(), errors.size()))));
    // Two drops in total: the checksum failure and the half frame left at end of input.
    EXPECT_EQ(errors, "decode: 2 frame(s) dropped: 1 failed the data checksum, 0 timed out, 1 ended truncated\n");
}

} // namespace
} // namespace brevanti

namespace brevanti {
namespace {

TEST(DecodeMessages, ChainsOfAnUnknownFunctionOrTypeAreShownAsUnknownWithTheirPayload) {
    // A 20-byte answer from 0181A2B3 becomes three SysEx telegrams.
    TSysEx_RemoteFlashReadAnswer answer;
    answer.SetManufacturerId(0x00B);
    answer.SetPayloadLength(20);
    for (int i = 0; i < 20; ++i)
        answer.SetPayload(i, static_cast<uint8_t>(0xA0 + i));
    answer.SetSeq(1);
    const auto sysEx = SysExMessageToPackets(answer, kBroadcastRadioId, 0, Uint32ToRadioId(0x0181A2B3));
    ASSERT_EQ(sysEx.size(), 3u);
    TCdm_GpTeachInRequest request;
    request.SetManufacturerId(0x00B);
    for (int i = 0; i < 3; ++i)
        request.AddSuppliedChannel(TGenericProfileDataChannelDefn(TGenericProfileDataSignalType::gpdsTemperature));
    request.SetSeq(2);
    request.SetSenderId(Uint32ToRadioId(0x01020304));
    // The request must span several telegrams so that its first one can be altered alone.
    ASSERT_GT(request.Count(), 1);

    std::vector<std::string> stream{"--messages"};
    for (size_t i = 0; i < sysEx.size(); ++i) {
        // Only telegram 0 gets the replaced function code; the other telegrams still join it, so
        // the whole chain completes under the unknown function.
        TTelegramSysExPrefix telegram(*sysEx[i]);
        if (i == 0) // a function the system has no class for
            telegram.SetFunctionCode(static_cast<TRemoteMgmtCommandCode>(0x7AB));
        stream.push_back(Frame(telegram.GetTelegramBytes()));
    }
    for (int i = 0; i < request.Count(); ++i) {
        TTelegramCdmPrefix telegram(request.GetTelegrams(i));
        if (i == 0) // complete data: a type without a message class
            telegram.SetCdmMessageType(TCdmMessageType::cdmtGpCompleteData);
        stream.push_back(Frame(telegram.GetTelegramBytes()));
    }
    // A second prefix with the unknown function and no following telegrams.
    TTelegramSysExPrefix alone(*sysEx[0]);
    alone.SetFunctionCode(static_cast<TRemoteMgmtCommandCode>(0x7AB));
    stream.push_back(Frame(alone.GetTelegramBytes())); // a prefix whose rest never comes
    const auto objects = Decode(stream);
    // Three objects: the unknown SysEx chain, the chained-data chain of the unknown type, and the
    // unfinished prefix reported at end of input.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["kind"], "unknown");
    EXPECT_EQ(objects[0]["chain"], "sysEx");
    EXPECT_EQ(objects[0]["function"], "0x7AB");
    EXPECT_EQ(objects[0]["manufacturer"], "0x00B");
    EXPECT_EQ(objects[0]["senderId"], "0181A2B3");
    EXPECT_EQ(objects[0]["complete"], true);
    EXPECT_EQ(objects[0]["payload"], BytesToHex(answer.GetPayloadBytes()));
    EXPECT_EQ(objects[1]["chain"], "chainedData");
    // The message type set above is printed as B2.
    EXPECT_EQ(objects[1]["messageType"], "B2");
    EXPECT_EQ(objects[1]["complete"], true);
    EXPECT_EQ(objects[1]["payload"], BytesToHex(request.GetPayloadBytes()));
    // Reported at the end of the input as incomplete, with the payload bytes its prefix carried.
    EXPECT_EQ(objects[2]["kind"], "unknown");
    EXPECT_EQ(objects[2]["complete"], false);
    EXPECT_EQ(objects[2]["payload"], "A0A1A2A3");
}

} // namespace
} // namespace brevanti

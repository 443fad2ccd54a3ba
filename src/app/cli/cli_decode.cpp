/*
 * Implements the decode command. Hex arguments, hex text from stdin, or raw stdin bytes all feed
 * one packet broker, and each packet it delivers is printed as one JSON line. With --messages the
 * packets go to a message decoder instead, which prints messages and unknown items. PacketToJson
 * builds each packet's object from the frame header, then adds the fields of whichever radio,
 * response, remote-command or common-command class the packet turns out to be, and only the fields
 * its bytes actually cover. When input ends, the decoder is finished and the broker's drop counts,
 * plus any partial frame, are reported on stderr.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_options.h"

#include "radio/conversion_utils.h"
#include "radio/esp3_broker.h"
#include "radio/packet_esp3.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace brevanti::cli {

namespace {

constexpr const char* kDecodeUsage = "usage: brevanti-cli decode [--raw] [--messages] [HEX ...]\n"
                                     "  Decodes ESP3 bytes given as hex arguments, or read from stdin (hex text;\n"
                                     "  raw bytes with --raw), and prints one JSON object per packet.\n"
                                     "  --messages: one JSON object per message instead, multi-part messages\n"
                                     "  reassembled as on a live gateway.\n"
                                     "  Standard input is decoded as it arrives (a pipe or a terminal, line by line).\n"
                                     "  Frames the line spoiled (a wrong data checksum, truncated) give no line;\n"
                                     "  their count goes to stderr at the end.\n";

// Returns the hex of bytes [from, to), or an empty string when the range is empty, reversed or
// runs past the end. Callers can therefore pass offsets worked out from short data; for example,
// with 3 bytes, Hex(data, 1, 4) gives "".
std::string Hex(const TDynamicByteArray& bytes, size_t from, size_t to) {
    return from < to && to <= bytes.size() ? BytesToHex(bytes.data() + from, to - from) : std::string();
}

// The ERP1 telegram: RORG, user data, sender (4 bytes) and status; only the parts the data field really holds.
void AddRadioMembers(const TPacketRadioERP1& packet, json& out) {
    const TDynamicByteArray data = packet.GetData();
    const TDynamicByteArray optional = packet.GetOptionalData();
    if (!data.empty())
        out["rorg"] = Hex(data, 0, 1);
    // Sender and status need at least RORG, 4 sender bytes and a status byte, which is 6 bytes.
    // With 7 bytes: rorg is byte 0, data is byte 1, senderId is bytes 2 to 5 and status is byte 6.
    // With exactly 6 bytes, data is the empty string.
    if (data.size() >= 6) {
        out["senderId"] = Hex(data, data.size() - 5, data.size() - 1);
        out["status"] = data.back();
        out["data"] = Hex(data, 1, data.size() - 5);
    }
    // Short optional data gives fewer members instead of reads past its end. For example, 5
    // optional bytes give subTelegramNumber and destinationId, but no rssi and no securityLevel.
    if (optional.size() > 0)
        out["subTelegramNumber"] = packet.GetSubTelegramNumber();
    if (optional.size() > 4)
        out["destinationId"] = RadioIdToString(packet.GetDestinationId());
    if (optional.size() > 5)
        out["rssi"] = packet.GetRSSI();
    if (optional.size() > 6)
        out["securityLevel"] = packet.GetSecurityLevel();
}

void AddResponseMembers(const TPacketResponse& packet, json& out) {
    // A response without even the return-code byte adds nothing.
    if (packet.GetDataLength() < 1)
        return;
    out["returnCode"] = static_cast<int>(packet.GetReturnCode());
    // Every response is also tried as a read-version reply. When that reading is not valid, only
    // returnCode is added.
    TPacketReadVersionResponse version;
    version.Assign(packet);
    if (!version.GetValid())
        return;
    out["appVersion"] = version.GetAppVersion();
    out["apiVersion"] = version.GetApiVersion();
    out["chipId"] = RadioIdToString(version.GetChipId());
    out["appDescription"] = version.GetAppDescription();
}

void AddRemoteCommandMembers(const TPacketRemoteCommand& packet, json& out) {
    const int dataLength = packet.GetDataLength();
    const int optionalLength = packet.GetOptionalDataLength();
    // Each member waits for enough bytes. With 3 data bytes and 4 optional bytes, for example,
    // only functionNumber and destinationId appear.
    if (dataLength >= 2)
        out["functionNumber"] = packet.GetFunctionNumber();
    if (dataLength >= 4) {
        out["manufacturerId"] = packet.GetManufacturerId();
        out["data"] = BytesToHex(packet.GetMessageData());
    }
    if (optionalLength >= 4)
        out["destinationId"] = RadioIdToString(packet.GetDestinationId());
    if (optionalLength >= 8)
        out["sourceId"] = RadioIdToString(packet.GetSenderId());
}

} // namespace

// One JSON object per delivered packet: the frame's header fields and bytes, then what its class reads from it.
json PacketToJson(const TPacketESP3& packet) {
    json out;
    out["packetType"] = static_cast<int>(packet.GetPacketType());
    out["dataLength"] = packet.GetDataLength();
    out["optionalDataLength"] = packet.GetOptionalDataLength();
    out["valid"] = packet.GetValid();
    out["bytes"] = BytesToHex(packet.GetByteArray());
    // The casts are tried in this order, and only the first class that matches adds its members. A
    // common command adds commandCode only when it has at least one data byte.
    if (const auto* radio = dynamic_cast<const TPacketRadioERP1*>(&packet)) {
        AddRadioMembers(*radio, out);
        // Only radio packets get the decoded telegram object, beside their raw members.
        out["telegram"] = TelegramToJson(packet);
    } else if (const auto* response = dynamic_cast<const TPacketResponse*>(&packet))
        AddResponseMembers(*response, out);
    else if (const auto* remote = dynamic_cast<const TPacketRemoteCommand*>(&packet))
        AddRemoteCommandMembers(*remote, out);
    else if (const auto* command = dynamic_cast<const TPacketCommonCommand*>(&packet);
             command != nullptr && packet.GetDataLength() >= 1)
        out["commandCode"] = static_cast<int>(command->GetCommandCode());
    return out;
}

int CmdDecode(const Args& args) {
    std::string error;
    // Both options are flags; false marks an option that takes no value.
    const auto line = TCommandLine::Parse(args, {{"--raw", false}, {"--messages", false}}, error);
    if (!line)
        return UsageError("decode: " + error, kDecodeUsage);
    if (line->HelpRequested())
        return PrintHelp(kDecodeUsage);
    const bool raw = line->Has("--raw");
    const bool messages = line->Has("--messages");
    const std::vector<std::string>& hexArgs = line->Positionals();
    // Raw bytes can only come from stdin, so --raw with HEX arguments is refused.
    if (raw && !hexArgs.empty())
        return UsageError("decode: --raw reads stdin and takes no HEX arguments", kDecodeUsage);

    // All input goes through one broker, so a frame may span arguments or reads.
    TEnOceanPacketBroker broker;
    broker.OnPacketReceived = [](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        // The replace handler turns invalid UTF-8 inside strings into replacement characters, so
        // dump does not throw on them.
        std::cout << PacketToJson(packet).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    };
    std::unique_ptr<TMessageDecoder> decoder;
    if (messages) {
        decoder = std::make_unique<TMessageDecoder>(
            [](const TEnOceanMessage& message) {
                std::cout << MessageToJson(message).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
            },
            [](const json& unknown) {
                std::cout << unknown.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
            });
        // This replaces the printing callback, so with --messages packets reach only the decoder.
        // The decoder is captured by reference and lives until CmdDecode returns.
        broker.OnPacketReceived = [&decoder](TEnOceanPacketBroker&, const TPacketESP3& packet) {
            decoder->Receive(packet);
        };
    }

    try {
        if (!hexArgs.empty()) {
            // All arguments are joined before a single AddBytes call, so a frame split across
            // arguments is still found. An EConvertError raised here or by the stdin parser below
            // ends the command with code 1.
            TDynamicByteArray stream;
            for (const auto& arg : hexArgs) {
                const TDynamicByteArray bytes = HexToBytes(arg);
                stream.insert(stream.end(), bytes.begin(), bytes.end());
            }
            broker.AddBytes(stream);
        } else {
            // read(2), not a buffered stream: a pipe or a terminal is decoded as each line arrives. The broker's
            // clock is the stream's: it moves with the time between reads but never by more than a moment, so a
            // frame typed over two lines is not abandoned by the inter-byte time-out.
            THexTextParser parser;
            TPacketTimeStamp streamTime = TPacketClock::now();
            auto lastRead = streamTime;
            char buffer[65536];
            for (;;) {
                // EINTR retries the read. Any other error stops with code 1, after flushing the
                // lines already printed. A read of 0 bytes means end of input.
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    std::cout.flush();
                    std::cerr << "decode: cannot read stdin: " << std::strerror(errno) << "\n";
                    return 1;
                }
                if (n == 0)
                    break;
                const auto now = TPacketClock::now();
                // The gap added between reads is capped at 20 ms. Reads 5 ms apart advance the
                // stream clock by 5 ms, but a 3 s pause between typed lines advances it by only 20
                // ms.
                streamTime += std::min<TPacketClock::duration>(now - lastRead, std::chrono::milliseconds(20));
                lastRead = now;
                const size_t size = static_cast<size_t>(n);
                if (raw) {
                    broker.AddBytes(reinterpret_cast<const uint8_t*>(buffer), size, streamTime);
                } else {
                    const TDynamicByteArray bytes = parser.Parse(std::string_view(buffer, size));
                    broker.AddBytes(bytes.data(), bytes.size(), streamTime);
                }
                // Flushed after every read, so a reader sees each line's packets before more input
                // arrives.
                std::cout.flush();
            }
            parser.Finish();
        }
    } catch (const EConvertError& e) {
        std::cout.flush();
        std::cerr << "decode: " << e.what() << "\n";
        return 1;
    }
    // Finish is called only after all input has passed through the broker.
    if (decoder)
        decoder->Finish();
    std::cout.flush();
    // Spoiled frames are no packets and get no line of their own; a count on stderr says that some were there.
    const auto& dropped = broker.GetDropCounts();
    // A frame still partial at end of input counts as one truncated drop, on top of the broker's
    // own counts. For example, 2 checksum failures and a partial frame report 3.
    const uint64_t truncated = broker.HasPartialFrame() ? 1 : 0;
    if (dropped.Total() + truncated > 0)
        std::cerr << "decode: " << dropped.Total() + truncated << " frame(s) dropped: " << dropped.DataChecksum
                  << " failed the data checksum, " << dropped.TimedOut << " timed out, " << truncated
                  << " ended truncated\n";
    // Dropped frames are reported but do not change the exit code.
    return 0;
}

} // namespace brevanti::cli

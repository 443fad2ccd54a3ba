#include "app/cli/cli_commands.h"
#include "app/cli/cli_gateway_session.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_options.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_list.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "radio/conversion_utils.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

namespace brevanti::cli {

// Defined beside the decode command: monitor prints packets exactly as decode does.
json PacketToJson(const TPacketESP3& packet);

namespace {

constexpr const char* kPortsUsage = "usage: brevanti-cli ports\n"
                                    "  Lists the serial ports, one JSON object per port.\n";
constexpr const char* kConnectUsage =
    "usage: brevanti-cli connect [--port PATH]...\n"
    "  Searches the listed serial ports (or the --port ones) for the gateway and prints its identity.\n"
    "  The search's progress, and why each port was not the gateway, go to stderr.\n";
constexpr const char* kMonitorUsage =
    "usage: brevanti-cli monitor [--port PATH]... [--seconds N] [--count N] [--messages]\n"
    "  Connects as connect does and prints every packet received until N seconds passed or N packets came\n"
    "  (answers to our own commands are printed but not counted). At the end, the number of frames the line\n"
    "  spoiled goes to stderr.\n"
    "  --messages: print the messages the gateway delivers (as decode --messages) instead of packets\n";

struct TGatewayArgs {
    std::vector<std::string> Ports;
    std::optional<long> Seconds;
    std::optional<long> Count;
    bool Messages = false;
};

std::optional<long> PositiveNumber(const std::string& text) {
    try {
        size_t used = 0;
        long value = std::stol(text, &used);
        if (used == text.size() && value > 0)
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Nothing (after printing the usage as the convention says) when the arguments are wrong or help was asked for;
// `exitCode` then holds the code to return.
std::optional<TGatewayArgs> ParseGatewayArgs(const char* command, const Args& args, bool withLimits, const char* usage,
                                             int& exitCode) {
    std::vector<TOptionSpec> specs{{"--port", true}};
    if (withLimits)
        specs.insert(specs.end(), {{"--seconds", true}, {"--count", true}, {"--messages", false}});
    std::string error;
    const auto line = TCommandLine::Parse(args, specs, error);
    if (!line) {
        exitCode = UsageError(std::string(command) + ": " + error, usage);
        return std::nullopt;
    }
    if (line->HelpRequested()) {
        exitCode = PrintHelp(usage);
        return std::nullopt;
    }
    if (!line->Positionals().empty()) {
        exitCode = UsageError(std::string(command) + ": unexpected argument: " + line->Positionals().front(), usage);
        return std::nullopt;
    }
    TGatewayArgs out;
    out.Ports = line->Values("--port");
    out.Messages = line->Has("--messages");
    for (const char* name : {"--seconds", "--count"}) {
        if (const auto text = line->Value(name)) {
            const auto value = PositiveNumber(*text);
            if (!value) {
                exitCode = UsageError(std::string(command) + ": " + name + " needs a positive whole number", usage);
                return std::nullopt;
            }
            (std::string(name) == "--seconds" ? out.Seconds : out.Count) = value;
        }
    }
    return out;
}

std::string Line(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

int CmdPorts(const Args& args) {
    std::string error;
    const auto line = TCommandLine::Parse(args, {}, error);
    if (!line)
        return UsageError("ports: " + error, kPortsUsage);
    if (line->HelpRequested())
        return PrintHelp(kPortsUsage);
    if (!line->Positionals().empty())
        return UsageError("ports: unexpected argument: " + line->Positionals().front(), kPortsUsage);
    for (const auto& port : ListSerialPorts())
        std::cout << Line({{"port", port.Port}, {"description", port.Description}}) << '\n';
    std::cout.flush();
    return 0;
}

int CmdConnect(const Args& args) {
    int exitCode = 0;
    const auto options = ParseGatewayArgs("connect", args, false, kConnectUsage, exitCode);
    if (!options)
        return exitCode;
    TGatewaySession session(options->Ports);
    if (!session.Connect())
        return 1;
    TGatewayIdentity identity = session.Gateway().GetConnectionIdentity();
    std::cout << Line({{"port", identity.Port}, {"deviceName", identity.DeviceName}, {"chipId", identity.DeviceId}})
              << std::endl;
    return 0;
}

int CmdMonitor(const Args& args) {
    int exitCode = 0;
    const auto parsed = ParseGatewayArgs("monitor", args, true, kMonitorUsage, exitCode);
    if (!parsed)
        return exitCode;
    const TGatewayArgs& options = *parsed;
    TGatewaySession session(options.Ports);
    if (!session.Connect())
        return 1;
    long counted = 0;
    bool lost = false;
    session.Controller().OnStatusChanged = [&] { lost = !session.Controller().IsConnected(); };
    TEnOceanMessageMonitor monitor;
    const auto full = [&] { return options.Count && counted >= *options.Count; };
    TUnknownChains unknown([&](const json& chain) {
        if (full())
            return;
        std::cout << Line(chain) << std::endl;
        ++counted;
    });
    if (options.Messages) {
        monitor.OnMessageReceived = [&](TEnOceanSerialInterfaceClient&) {
            auto queue = monitor.GetMessages().Lock();
            while (!queue.IsEmpty()) {
                auto message = queue.Extract(0);
                if (full())
                    continue;
                std::cout << Line(MessageToJson(*message)) << std::endl;
                // The answer to our own mode command is no message the line brought.
                if (message->GetMessageType() != TEnOceanMessageType::emtResponse)
                    ++counted;
            }
        };
        monitor.SetListening(true);
        monitor.SetEnOceanSerialInterface(&session.Gateway());
        // Chains the router drops for want of a message class are shown as unknown, with their payload.
        session.Gateway().OnPacketReceived = [&](const TPacketESP3& packet) { unknown.Receive(packet); };
    } else {
        session.Gateway().OnPacketReceived = [&](const TPacketESP3& packet) {
            if (full())
                return;
            std::cout << Line(PacketToJson(packet)) << std::endl;
            // Only what was received counts: a response answers a command of ours (the mode command).
            if (packet.GetPacketType() != TPacketTypeESP3::ptResponse)
                ++counted;
        };
    }
    auto deadline = options.Seconds ? std::chrono::steady_clock::now() + std::chrono::seconds(*options.Seconds)
                                    : std::chrono::steady_clock::time_point::max();
    // Waits on the loop's condition variable between packets: a quiet gateway costs no CPU.
    auto done = [&] { return lost || full(); };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::hours(24));
        session.Loop().PumpUntil(done, slice);
    }
    if (options.Messages)
        unknown.Finish();
    const auto dropped = session.Gateway().GetDroppedFrames();
    std::cerr << "monitor: " << dropped.Total() << " frame(s) dropped by the line (" << dropped.DataChecksum
              << " failed the data checksum, " << dropped.TimedOut << " timed out)\n";
    if (lost) {
        std::cerr << kGatewayStatusNotConnected << "\n";
        return 1;
    }
    return 0;
}

} // namespace brevanti::cli

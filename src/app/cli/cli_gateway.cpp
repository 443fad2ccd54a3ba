/*
 * Implements the ports, connect and monitor commands. connect and monitor parse their options with
 * ParseGatewayArgs, then open a TGatewaySession that searches the given ports, or the default list
 * when none are given, for a gateway. monitor then prints each packet in the same JSON as decode,
 * or each delivered message with --messages. It pumps the session's loop until a time limit, a
 * count limit or a lost connection. Output is one compact JSON object per line, and errors go to
 * stderr with exit code 1.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_gateway_session.h"
#include "app/cli/cli_messages.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_list.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "radio/conversion_utils.h"

#include <chrono>
#include <iostream>
#include <optional>

namespace brevanti::cli {

// Defined beside the decode command: monitor prints packets exactly as decode does.
json PacketToJson(const TPacketESP3& packet);

namespace {

constexpr const char* kConnectUsage = "usage: brevanti-cli connect [--port PATH]...\n";
constexpr const char* kMonitorUsage =
    "usage: brevanti-cli monitor [--port PATH]... [--seconds N] [--count N] [--messages]\n"
    "  --messages: print the messages the gateway delivers (as decode --messages) instead of packets\n";

// Empty Ports leaves the session's default port listing. An empty Seconds or Count means no limit
// of that kind.
struct TGatewayArgs {
    std::vector<std::string> Ports;
    std::optional<long> Seconds;
    std::optional<long> Count;
    bool Messages = false;
};

// Accepts only a whole string that is a number above zero. "5" gives 5, while "5s", "0", "-2" and
// "" give nothing. The exceptions stol throws are swallowed into that same empty result.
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

// False (after saying why on stderr) when the arguments are wrong.
bool ParseGatewayArgs(const Args& args, bool withLimits, const char* usage, TGatewayArgs& out) {
    // Options may come in any order, and --port may repeat. A later --seconds or --count
    // overwrites an earlier one. An option missing its value, and any limit option when withLimits
    // is false, ends up in the unexpected-argument branch.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--port" && hasValue) {
            out.Ports.push_back(args[++i]);
        } else if (withLimits && arg == "--messages") {
            out.Messages = true;
        } else if (withLimits && (arg == "--seconds" || arg == "--count") && hasValue) {
            auto value = PositiveNumber(args[++i]);
            if (!value) {
                std::cerr << arg << " needs a positive whole number\n" << usage;
                return false;
            }
            (arg == "--seconds" ? out.Seconds : out.Count) = value;
        } else {
            std::cerr << "unexpected argument: " << arg << "\n" << usage;
            return false;
        }
    }
    return true;
}

// Compact dump that replaces invalid UTF-8, so device names or descriptions cannot make it throw.
std::string Line(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

int CmdPorts(const Args& args) {
    // ports takes no arguments; it prints one JSON line per serial port found.
    if (!args.empty()) {
        std::cerr << "usage: brevanti-cli ports\n";
        return 1;
    }
    for (const auto& port : ListSerialPorts())
        std::cout << Line({{"port", port.Port}, {"description", port.Description}}) << '\n';
    std::cout.flush();
    return 0;
}

int CmdConnect(const Args& args) {
    TGatewayArgs options;
    if (!ParseGatewayArgs(args, false, kConnectUsage, options))
        return 1;
    TGatewaySession session(options.Ports);
    if (!session.Connect()) {
        std::cerr << kGatewayStatusNotConnected << "\n";
        return 1;
    }
    TGatewayIdentity identity = session.Gateway().GetConnectionIdentity();
    std::cout << Line({{"port", identity.Port}, {"deviceName", identity.DeviceName}, {"chipId", identity.DeviceId}})
              << std::endl;
    return 0;
}

int CmdMonitor(const Args& args) {
    TGatewayArgs options;
    if (!ParseGatewayArgs(args, true, kMonitorUsage, options))
        return 1;
    TGatewaySession session(options.Ports);
    if (!session.Connect()) {
        std::cerr << kGatewayStatusNotConnected << "\n";
        return 1;
    }
    long printed = 0;
    bool lost = false;
    // Records whether the controller still reports a connection after each status change. That
    // flag ends the monitor loop and sets exit code 1.
    session.Controller().OnStatusChanged = [&] { lost = !session.Controller().IsConnected(); };
    TEnOceanMessageMonitor monitor;
    if (options.Messages) {
        // Drains the whole queue under its lock on each notification. Messages past the count
        // limit are still extracted, just not printed, so the queue keeps emptying.
        monitor.OnMessageReceived = [&](TEnOceanSerialInterfaceClient&) {
            auto queue = monitor.GetMessages().Lock();
            while (!queue.IsEmpty()) {
                auto message = queue.Extract(0);
                if (options.Count && printed >= *options.Count)
                    continue;
                std::cout << Line(MessageToJson(*message)) << std::endl;
                ++printed;
            }
        };
        monitor.SetListening(true);
        monitor.SetEnOceanSerialInterface(&session.Gateway());
    } else {
        session.Gateway().OnPacketReceived = [&](const TPacketESP3& packet) {
            if (options.Count && printed >= *options.Count)
                return;
            // endl flushes each line, so a reader of the pipe sees every packet as it comes.
            std::cout << Line(PacketToJson(packet)) << std::endl;
            ++printed;
        };
    }
    // Without --seconds the deadline is time_point::max and only the count or a lost connection
    // ends the loop.
    auto deadline = options.Seconds ? std::chrono::steady_clock::now() + std::chrono::seconds(*options.Seconds)
                                    : std::chrono::steady_clock::time_point::max();
    // Waits on the loop's condition variable between packets: a quiet gateway costs no CPU.
    auto done = [&] { return lost || (options.Count && printed >= *options.Count); };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // PumpUntil never receives time_point::max. Each slice lasts at most 24 hours, and the
        // outer loop starts another until done or the deadline.
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::hours(24));
        session.Loop().PumpUntil(done, slice);
    }
    // A lost connection returns 1 even after some lines were printed.
    if (lost) {
        std::cerr << kGatewayStatusNotConnected << "\n";
        return 1;
    }
    return 0;
}

} // namespace brevanti::cli

#pragma once

#include <chrono>
#include <cstddef>

// Every interval the gateway layer waits for, in one place. Production code reads TGatewayTiming (defaults below);
// logic tests shorten the members they need and keep a few timing tests on the real values.
namespace brevanti {

namespace timing {

using std::chrono::milliseconds;

// Pause between two consecutive outbound packets of one send run.
inline constexpr milliseconds kOutboundTimeDelay{100};
// Interval of the connection check that starts a new search while no gateway is connected.
inline constexpr milliseconds kReSearchInterval{3000};
// How long the search waits on each port for the answer to the read-version command.
inline constexpr milliseconds kSearchAnswerWindow{1000};
// Received packets older than this are dropped from the inbound queue when the next packet arrives.
inline constexpr milliseconds kInboundPacketMaxAge{10000};
// The most packets the inbound queue keeps: ten seconds of a busy line are a few thousand, so only a flood that
// nobody reads reaches it, and then the oldest go.
inline constexpr std::size_t kInboundPacketMaxCount = 20000;
// A write that cannot be handed to the driver within this time fails as a serial error.
inline constexpr milliseconds kSerialWriteTimeout{2000};
// Pause after each remote-management request (unlock, request, lock).
inline constexpr milliseconds kRemanPause{250};
// Answer windows of the background operations.
inline constexpr milliseconds kPingAnswerWindow{1000};
inline constexpr milliseconds kFlashReadAnswerWindow{2000};
inline constexpr milliseconds kMultiPartMessageTimeout{3000};

} // namespace timing

struct TGatewayTiming {
    std::chrono::milliseconds OutboundTimeDelay = timing::kOutboundTimeDelay;
    std::chrono::milliseconds ReSearchInterval = timing::kReSearchInterval;
    std::chrono::milliseconds SearchAnswerWindow = timing::kSearchAnswerWindow;
    std::chrono::milliseconds InboundPacketMaxAge = timing::kInboundPacketMaxAge;
    std::chrono::milliseconds SerialWriteTimeout = timing::kSerialWriteTimeout;
    std::chrono::milliseconds RemanPause = timing::kRemanPause;
    std::chrono::milliseconds PingAnswerWindow = timing::kPingAnswerWindow;
    std::chrono::milliseconds FlashReadAnswerWindow = timing::kFlashReadAnswerWindow;
    std::chrono::milliseconds MultiPartMessageTimeout = timing::kMultiPartMessageTimeout;
};

} // namespace brevanti

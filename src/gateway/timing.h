#pragma once

#include <chrono>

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
// A write that cannot be handed to the driver within this time fails as a serial error.
inline constexpr milliseconds kSerialWriteTimeout{2000};
// Pause after each remote-management request (unlock, request, lock).
inline constexpr milliseconds kRemanPause{250};
// Answer windows of the background operations.
inline constexpr milliseconds kPingAnswerWindow{1000};
inline constexpr milliseconds kFlashReadAnswerWindow{2000};
inline constexpr milliseconds kMultiPartMessageTimeout{3000};
// Telegrams of one remote-management chain follow each other within this period; older ones belong to another answer.
inline constexpr milliseconds kRemanChainPeriod{1000};

// Remote memory access. Devices get no acknowledgement of an unlock or of a programmed block, so the pauses after
// them stay; the pause after a lock only spaces one exchange from the next.
inline constexpr milliseconds kRemanUnlockPause{250};
inline constexpr milliseconds kRemanLockPause{250};
inline constexpr milliseconds kFlashWritePause{250};        // after each written block (flash programming)
inline constexpr milliseconds kLegacyControllerDelay{1000}; // after the marker byte of legacy controllers
// Discovery: the broadcast unlock reaches every device before the query; answers come 0 to 2000 ms after it.
inline constexpr milliseconds kDiscoveryUnlockPause{100};
inline constexpr milliseconds kDiscoveryInactivity{2000};
inline constexpr milliseconds kDiscoveryMaxRun{30000};
// Presence: pings go out this far apart; the run ends this long after the last answer, or when all have answered.
inline constexpr milliseconds kPingSpacing{100};
inline constexpr milliseconds kPingInactivity{1000};
// A ping run never lasts longer than this plus kPingSpacing per listed ID.
inline constexpr milliseconds kPingMaxRunBase{10000};
// Firmware identification: the pause between the two places the block is looked for.
inline constexpr milliseconds kFirmwareTryPause{250};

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
    std::chrono::milliseconds RemanChainPeriod = timing::kRemanChainPeriod;
    std::chrono::milliseconds RemanUnlockPause = timing::kRemanUnlockPause;
    std::chrono::milliseconds RemanLockPause = timing::kRemanLockPause;
    std::chrono::milliseconds FlashWritePause = timing::kFlashWritePause;
    std::chrono::milliseconds LegacyControllerDelay = timing::kLegacyControllerDelay;
    std::chrono::milliseconds DiscoveryUnlockPause = timing::kDiscoveryUnlockPause;
    std::chrono::milliseconds DiscoveryInactivity = timing::kDiscoveryInactivity;
    std::chrono::milliseconds DiscoveryMaxRun = timing::kDiscoveryMaxRun;
    std::chrono::milliseconds PingSpacing = timing::kPingSpacing;
    std::chrono::milliseconds PingInactivity = timing::kPingInactivity;
    std::chrono::milliseconds PingMaxRunBase = timing::kPingMaxRunBase;
    std::chrono::milliseconds FirmwareTryPause = timing::kFirmwareTryPause;
};

} // namespace brevanti

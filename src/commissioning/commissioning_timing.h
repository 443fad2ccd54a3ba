#pragma once

#include "gateway/timing.h"

#include <chrono>

// The pauses device-facing sequences keep (devices need them to change learn mode or to take an unlock) and the
// margin every workflow deadline adds to an operation's own worst case.
namespace brevanti {

namespace timing {
using std::chrono::milliseconds;
// Reset: unlock, pause, learn start, pause, learn stop, pause, lock.
inline constexpr milliseconds kResetAfterUnlock{200};
inline constexpr milliseconds kResetAfterLearnStart{1000};
inline constexpr milliseconds kResetAfterLearnStop{1000};
// Identify: unlock, pause, action, pause, lock.
inline constexpr milliseconds kIdentifyAfterUnlock{250};
inline constexpr milliseconds kIdentifyAfterAction{250};
// Send learn: unlock, pause, learn start (no lock: the device stays in learn mode).
inline constexpr milliseconds kLearnAfterUnlock{200};
// Added to every computed worst case before a workflow gives up waiting for an operation.
inline constexpr milliseconds kDeadlineMargin{5000};
// The firmware reader's answer window in the find-controllers workflow.
inline constexpr milliseconds kFindFirmwareTimeout{2000};
} // namespace timing

struct TCommissioningTiming {
    std::chrono::milliseconds ResetAfterUnlock = timing::kResetAfterUnlock;
    std::chrono::milliseconds ResetAfterLearnStart = timing::kResetAfterLearnStart;
    std::chrono::milliseconds ResetAfterLearnStop = timing::kResetAfterLearnStop;
    std::chrono::milliseconds IdentifyAfterUnlock = timing::kIdentifyAfterUnlock;
    std::chrono::milliseconds IdentifyAfterAction = timing::kIdentifyAfterAction;
    std::chrono::milliseconds LearnAfterUnlock = timing::kLearnAfterUnlock;
    std::chrono::milliseconds DeadlineMargin = timing::kDeadlineMargin;
    std::chrono::milliseconds FindFirmwareTimeout = timing::kFindFirmwareTimeout;
};

} // namespace brevanti

#pragma once

#include "support/child_process.h"

#include "gateway/timing.h"

#include "radio/conversion_utils.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brevanti::test {

// brevanti-sim running a scenario: its ports (the gateway's and the silent ones, from the lines it prints) and its
// log (the JSON lines on its stderr, collected as they come).
class TSimProcess {
public:
    // Starts the simulator; raises std::runtime_error when it does not print its ports within a few seconds.
    explicit TSimProcess(const json& scenario = json::object());
    ~TSimProcess(); // ends it by closing its stdin (killing it if it lingers)

    const std::string& GetGatewayPort() const { return fGatewayPort; }
    const std::vector<std::string>& GetSilentPorts() const { return fSilentPorts; }

    // The first log line (from the start) that satisfies the predicate; nothing after the time-out.
    std::optional<json> WaitForLog(const std::function<bool(const json&)>& predicate,
                                   std::chrono::milliseconds timeout);
    std::vector<json> GetLog() const;
    // Ends the simulator at once; the host sees its ports hang up.
    void Kill();
    // The exit code once it ended by itself (for example after a scheduled hang-up).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout) { return fChild.Wait(timeout); }

private:
    TChildProcess fChild;
    std::string fGatewayPort;
    std::vector<std::string> fSilentPorts;
    mutable std::mutex fMutex;
    std::condition_variable fLogGrew;
    std::vector<json> fLog;
    std::jthread fLogReader;
};

// A simulated controller answering to the default unlock code, heard at RSSI 50, its memory erased (FF); members of
// `extra` replace or add to these (faults, memory, rssi, delays).
json SimController(const std::string& id, const json& extra = json::object());

// Radio pauses short enough for a run of several devices in a test, long enough for the simulator on a loaded machine.
TGatewayTiming SimQuickTiming();

// Log predicates.
std::function<bool(const json&)> IsRx(const std::string& port, int commonCommand);
std::function<bool(const json&)> IsEvent(const std::string& event);

} // namespace brevanti::test

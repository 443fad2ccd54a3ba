/*
 * Runs the simulator as a child process with the scenario JSON as its one argument. It learns the
 * port paths from the simulator's first stdout lines and collects stderr as a JSON event log on a
 * background thread. Tests wait on that log through fMutex and fLogGrew, using predicates such as
 * IsRx and IsEvent. SimController and SimQuickTiming build scenario pieces and short gateway
 * timings.
 */
#include "support/sim_process.h"

#include "gateway/mem_table.h"
#include "radio/enocean_ids.h"

#include <csignal>
#include <stdexcept>
#include <unistd.h>

namespace brevanti::test {

TSimProcess::TSimProcess(const json& scenario) : fChild({BREVANTI_SIM_PATH, scenario.dump()}) {
    int silent = scenario.value("silentPorts", 0);
    // The gateway port comes first, then one line per silent port; silentPorts 2 reads three
    // lines, each within 10 seconds.
    for (int i = 0; i <= silent; ++i) {
        auto line = fChild.ReadStdoutLine(std::chrono::seconds(10));
        if (!line)
            throw std::runtime_error("brevanti-sim did not print its ports");
        (i == 0 ? fGatewayPort : fSilentPorts.emplace_back()) = *line;
    }
    fLogReader = std::jthread([this, fd = fChild.GetStderrFd()] {
        std::string pending;
        char buffer[4096];
        ssize_t n;
        // Ends when the simulator has ended and its stderr closed.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n <= 0)
                continue;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                // Parsed without exceptions. A line that is not a JSON object is stored as
                // {"event":"text"}, so the number of entries still matches the number of lines.
                json line = json::parse(pending.substr(0, end), nullptr, false);
                pending.erase(0, end + 1);
                {
                    std::lock_guard lock(fMutex);
                    fLog.push_back(line.is_object() ? std::move(line) : json{{"event", "text"}});
                }
                fLogGrew.notify_all();
            }
        }
    });
}

TSimProcess::~TSimProcess() {
    // Stdin is closed before waiting; only a simulator still running after three seconds is
    // killed.
    fChild.CloseStdin();
    if (!fChild.Wait(std::chrono::seconds(3)))
        Kill();
}

void TSimProcess::Kill() {
    fChild.Signal(SIGKILL);
    fChild.Wait(std::chrono::seconds(5));
}

std::optional<json> TSimProcess::WaitForLog(const std::function<bool(const json&)>& predicate,
                                            std::chrono::milliseconds timeout) {
    std::unique_lock lock(fMutex);
    // checked persists across wakeups, so each entry is tested once, and entries logged before the
    // call count too. Nothing is returned if the time-out passes without a match.
    size_t checked = 0;
    std::optional<json> found;
    fLogGrew.wait_for(lock, timeout, [&] {
        for (; checked < fLog.size(); ++checked) {
            if (predicate(fLog[checked])) {
                found = fLog[checked];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<json> TSimProcess::GetLog() const {
    std::lock_guard lock(fMutex);
    return fLog;
}

std::function<bool(const json&)> IsRx(const std::string& port, int commonCommand) {
    return [=](const json& line) {
        // Missing keys fall back to defaults, so a line without them does not throw.
        return line.value("event", "") == "rx" && line.value("port", "") == port &&
               line.value("commonCommand", -1) == commonCommand;
    };
}

std::function<bool(const json&)> IsEvent(const std::string& event) {
    return [=](const json& line) { return line.value("event", "") == event; };
}

json SimController(const std::string& id, const json& extra) {
    json controller = {{"id", id},
                       {"code", RadioIdToString(kDefaultControllerUnlockCode)},
                       {"rssi", 50},
                       {"memory", {{"fill", "FF"}}}};
    // update replaces top-level keys, so extra can override any default, such as {"rssi", 70}.
    controller.update(extra);
    return controller;
}

TGatewayTiming SimQuickTiming() {
    using namespace std::chrono_literals;
    // Only these fields are shortened; the rest keep TGatewayTiming's defaults.
    TGatewayTiming timing;
    timing.RemanUnlockPause = 20ms;
    timing.RemanLockPause = 5ms;
    timing.FlashWritePause = 5ms;
    timing.OutboundTimeDelay = 5ms;
    timing.LegacyControllerDelay = 20ms;
    timing.PingInactivity = 300ms;
    return timing;
}

} // namespace brevanti::test

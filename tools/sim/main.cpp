// brevanti-sim: a simulated gateway on pseudo-terminals, driven by a JSON scenario (see README.md here).
#include "sim_extension.h"
#include "sim_gateway.h"
#include "sim_log.h"
#include "sim_scenario.h"
#include "sim_scheduler.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

using namespace brevanti;
using namespace brevanti::sim;

namespace {

// Goes to stdout with status 0 for --help or -h, and to stderr with status 2 when a second
// scenario argument is given.
const char* kUsage =
    "usage: brevanti-sim [--ignore-stdin] [SCENARIO]\n"
    "  SCENARIO  a JSON scenario file, or the JSON text itself when it begins with '{'\n"
    "Prints the gateway's port on the first line of stdout, then one line per silent port; serves until killed,\n"
    "until SIGTERM or until stdin reaches its end (unless --ignore-stdin), then writes the controllers' memory\n"
    "to the scenario's memoryDump folder.\n";

// Takes the whole argument as inline JSON only when its first character is '{'; otherwise it reads
// the whole named file. json::parse reports malformed text by throwing, and main turns that into
// status 2.
json ReadScenarioDocument(const std::string& argument) {
    if (!argument.empty() && argument.front() == '{')
        return json::parse(argument);
    std::ifstream in(argument);
    if (!in)
        throw std::runtime_error("cannot read scenario file " + argument);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// Written only by the SIGTERM handler and read at the top of each Serve pass; volatile
// sig_atomic_t lets the handler's store be seen by the loop.
volatile std::sig_atomic_t gTerminate = 0;

void OnTerminate(int) {
    gTerminate = 1;
}

// Rebuilds the poll set on every pass, because links can be open on one pass and not on the next.
// The timeout is the scheduler's time to its next task, so due tasks run even when nothing
// arrives. Returns 0 after SIGTERM, end of stdin or a hung-up gateway, and 1 after a failed poll.
int Serve(TSimGateway& gateway, TSimScheduler& scheduler, TSimLog& log, bool watchStdin) {
    for (;;) {
        if (gTerminate) {
            log.Write("exit", {{"reason", "SIGTERM"}});
            return 0;
        }
        // fds and links run in parallel: link i sits at fds[first + i], and stdin, when watched,
        // takes index 0.
        std::vector<pollfd> fds;
        std::vector<TSimLink*> links;
        if (watchStdin)
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (auto& link : gateway.GetLinks()) {
            if (!link->IsOpen())
                continue;
            fds.push_back({link->GetFd(), POLLIN, 0});
            links.push_back(link.get());
        }
        // SIGTERM interrupts the wait with EINTR; ready is then negative, so no input is read and
        // the flag is seen on the next pass.
        int ready = ::poll(fds.data(), fds.size(), scheduler.MillisecondsUntilNext());
        if (ready < 0 && errno != EINTR) {
            log.Write("error", {{"message", std::string("poll: ") + std::strerror(errno)}});
            return 1;
        }
        size_t first = 0;
        if (watchStdin) {
            first = 1;
            // The bytes read are thrown away; only the end of stdin or a hard read error counts,
            // while EINTR and EAGAIN simply wait for the next pass.
            if (ready > 0 && fds[0].revents != 0) {
                char buffer[256];
                ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    log.Write("exit", {{"reason", "stdin closed"}});
                    return 0;
                }
            }
        }
        // The ready > 0 test skips the reads after a timeout or an interrupted poll.
        for (size_t i = 0; ready > 0 && i < links.size(); ++i) {
            // POLLHUP on a master only means no host has the port open right now; nothing to read then.
            if (fds[first + i].revents & POLLIN)
                links[i]->ReadFromHost();
        }
        scheduler.RunDue();
        // Checked after RunDue because the HangUp task scheduled in main runs inside RunDue.
        if (gateway.IsHungUp()) {
            log.Write("exit", {{"reason", "hung up"}});
            return 0;
        }
    }
}

} // namespace

// Accepts --help or -h, --ignore-stdin and at most one scenario argument, in any order.
int main(int argc, char** argv) {
    bool watchStdin = true;
    std::string scenarioArgument;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--ignore-stdin")
            watchStdin = false;
        else if (scenarioArgument.empty())
            scenarioArgument = arg;
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // With SIGPIPE ignored, a write to a pipe or terminal with no reader fails with an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Without SA_RESTART, so that the wait in poll() ends and the simulator can leave its results behind.
    struct sigaction terminate {};
    terminate.sa_handler = OnTerminate;
    sigemptyset(&terminate.sa_mask);
    sigaction(SIGTERM, &terminate, nullptr);
    try {
        // With no scenario argument, the built-in DefaultScenario is used.
        json document = scenarioArgument.empty() ? DefaultScenario() : ReadScenarioDocument(scenarioArgument);
        TSimScenario scenario = LoadScenario(document);
        TSimLog log;
        if (!scenario.LogPath.empty() && !log.OpenFile(scenario.LogPath))
            throw std::runtime_error("cannot open log file " + scenario.LogPath);
        TSimScheduler scheduler;
        TSimGateway gateway(scheduler, log, scenario);
        TSimContext context{gateway, scheduler, log, scenario.Raw};
        std::vector<std::unique_ptr<ISimExtension>> extensions;
        // Extensions are created and configured in registry order, before anything is printed; an
        // error while configuring one throws, and main exits with status 2.
        for (auto& entry : SimExtensions()) {
            extensions.push_back(entry.Create());
            extensions.back()->Configure(context);
        }
        // The seconds may be fractional; duration_cast truncates them, so 2.5 becomes 2500 ms.
        if (scenario.Faults.HangUpAfterSeconds > 0) {
            auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::duration<double>(scenario.Faults.HangUpAfterSeconds));
            // Capturing gateway by reference holds because the scheduler runs tasks only inside
            // Serve, while gateway is still in scope.
            scheduler.After(after, [&gateway] { gateway.HangUp(); });
        }
        json ports = json::array();
        for (auto& link : gateway.GetLinks()) {
            std::printf("%s\n", link->GetPath().c_str());
            ports.push_back({{"name", link->GetName()}, {"path", link->GetPath()}});
        }
        // The port paths are flushed before serving, so a process reading this pipe gets them at
        // once.
        std::fflush(stdout);
        log.Write("start", {{"ports", ports}});
        // Finish runs only when Serve returns (after SIGTERM, end of stdin or hang-up), so a
        // process killed any other way writes no memory dump.
        const int status = Serve(gateway, scheduler, log, watchStdin);
        for (auto& extension : extensions)
            extension->Finish();
        return status;
    } catch (const std::exception& error) {
        std::cerr << "brevanti-sim: " << error.what() << "\n";
        return 2;
    }
}

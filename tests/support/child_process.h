#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brevanti::test {

struct TProcessResult {
    int ExitCode = -1; // -1 when it had to be killed
    std::string Stdout;
    std::string Stderr;
};

// A program started with its stdin, stdout and stderr on pipes of ours.
class TChildProcess {
public:
    // Raises std::runtime_error when the program cannot be started.
    explicit TChildProcess(const std::vector<std::string>& argv);
    ~TChildProcess(); // kills the program if it still runs
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t GetPid() const { return fPid; }
    int GetStdoutFd() const { return fStdout; }
    int GetStderrFd() const { return fStderr; }

    // One line of stdout without its line end; nothing when the time-out passed or stdout ended first.
    std::optional<std::string> ReadStdoutLine(std::chrono::milliseconds timeout);
    // Writes all of it to the program's stdin; false when the pipe is closed.
    bool WriteStdin(const std::string& text);
    void CloseStdin();
    void Signal(int signal);
    // The exit code once the program ended (signals give 128 + the signal), nothing when it runs past the time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    pid_t fPid = -1;
    int fStdin = -1;
    int fStdout = -1;
    int fStderr = -1;
    std::string fStdoutBuffer;
    std::optional<int> fExitCode;
};

// Runs the program to its end (killing it after the time-out) and collects both outputs.
TProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

} // namespace brevanti::test

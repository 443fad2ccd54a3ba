/*
 * Starts a program with its three standard streams on pipes, then lets a test feed its stdin, read
 * its stdout line by line and reap it with a time-out. TChildProcess owns the pid, the parent's
 * pipe ends and a buffer of stdout bytes read past the last returned line. Wait caches the exit
 * code, and Signal and the destructor check that cache so a reaped child is not signalled again.
 * RunProcess drains stdout and stderr together until both close or the deadline passes, then reaps
 * the child.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace brevanti::test {

namespace {

// Closes only a descriptor still held and then marks it closed, so a second call, as the
// destructor makes after CloseStdin, closes nothing.
void ClosePipe(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& argv) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the parent's ends of all three pipes out of the child; the dup2 actions
    // give the child copies on 0, 1 and 2, and dup2 leaves those without the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // args[0] is used as a path, not searched for on PATH, and the child inherits this process's
    // environment. posix_spawn reports failure through its return value, which is why strerror
    // gets rc and not errno.
    int rc = posix_spawn(&fPid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends were closed just above, so reading stdout or stderr sees end of file once
    // the child exits.
    fStdin = in[1];
    fStdout = out[0];
    fStderr = err[0];
    if (rc != 0) {
        ClosePipe(fStdin);
        ClosePipe(fStdout);
        ClosePipe(fStderr);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

TChildProcess::~TChildProcess() {
    // fExitCode is set only once Wait has reaped the child, so a child never waited for is killed
    // and reaped here.
    if (!fExitCode) {
        Signal(SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    ClosePipe(fStdin);
    ClosePipe(fStdout);
    ClosePipe(fStderr);
}

std::optional<std::string> TChildProcess::ReadStdoutLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already buffered are handed out before any deadline check, so even a zero time-out
        // returns a line read earlier.
        size_t end = fStdoutBuffer.find('\n');
        if (end != std::string::npos) {
            std::string line = fStdoutBuffer.substr(0, end);
            fStdoutBuffer.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fStdout < 0)
            return std::nullopt;
        pollfd pfd{fStdout, POLLIN, 0};
        // A poll time-out or interruption goes round again, and the deadline check then ends the
        // call.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        ssize_t n = ::read(fStdout, buffer, sizeof buffer);
        // End of file returns nothing even when the buffer holds an unterminated tail, which stays
        // buffered. Example: the child writes "ready\nabc" and exits; the first call gives
        // "ready", the second gives nothing.
        if (n == 0)
            return std::nullopt;
        if (n > 0)
            fStdoutBuffer.append(buffer, static_cast<size_t>(n));
    }
}

bool TChildProcess::WriteStdin(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // Loops over partial writes. After CloseStdin, fStdin is -1, so write fails and the call
        // returns false.
        const ssize_t n = ::write(fStdin, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void TChildProcess::CloseStdin() {
    ClosePipe(fStdin);
}

void TChildProcess::Signal(int signal) {
    // The check on fExitCode means a reaped child is never signalled.
    if (fPid > 0 && !fExitCode)
        ::kill(fPid, signal);
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (fExitCode || fPid <= 0)
        return fExitCode;
    // The child's end is awaited on a pidfd, which poll() reports readable once the child has exited.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, fPid, 0));
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // Checked before each wait, so a child that already exited is reaped at once; a zero
        // time-out makes exactly one check.
        pid_t done = ::waitpid(fPid, &status, WNOHANG);
        if (done == fPid) {
            // Example: exit(3) gives 3, and death by SIGKILL (9) gives 137.
            fExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            ::poll(&pfd, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // kernels without pidfd
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return fExitCode;
}

TProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    TChildProcess child(argv);
    // Stdin is closed at once, so a child reading it sees end of file instead of waiting for
    // input.
    child.CloseStdin();
    TProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{child.GetStdoutFd(), POLLIN, 0}, {child.GetStderrFd(), POLLIN, 0}};
    std::string* sinks[2] = {&result.Stdout, &result.Stderr};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // A zero or failed read retires that stream; poll skips entries whose fd is
                // negative.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (open > 0)
        child.Signal(SIGKILL);
    auto code = child.Wait(std::chrono::seconds(5));
    // ExitCode is -1 when a stream was still open at the deadline, even if the child then exited
    // normally, and also when the child did not end within five seconds of the kill.
    result.ExitCode = open > 0 ? -1 : code.value_or(-1);
    return result;
}

} // namespace brevanti::test

/*
 * Creates a pseudo-terminal pair and plays the device side: the test writes and reads the master
 * while the code under test opens the terminal by path. The pair also opens the terminal itself in
 * raw mode. HangUp closes both ends, after which Write does nothing.
 */
#include "support/pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace brevanti::test {

TPtyPair::TPtyPair() {
    fMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // grantpt and unlockpt must succeed before the terminal side can be opened; ptsname_r writes
    // its path into the 128-byte buffer.
    if (fMaster < 0 || grantpt(fMaster) != 0 || unlockpt(fMaster) != 0 || ptsname_r(fMaster, name, sizeof name) != 0)
        throw std::runtime_error(std::string("cannot create a pty: ") + std::strerror(errno));
    fPath = name;
    fTerminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fTerminal < 0)
        throw std::runtime_error("cannot open " + fPath);
    termios tio{};
    tcgetattr(fTerminal, &tio);
    // Raw mode lets bytes pass without echo, line editing or translation.
    cfmakeraw(&tio);
    tcsetattr(fTerminal, TCSANOW, &tio);
}

TPtyPair::~TPtyPair() {
    HangUp();
}

void TPtyPair::Write(const TDynamicByteArray& bytes) {
    size_t done = 0;
    // A closed master ends the loop quietly. EINTR retries, and any other failure throws.
    while (fMaster >= 0 && done < bytes.size()) {
        ssize_t n = ::write(fMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (errno != EINTR)
            throw std::runtime_error("pty write failed");
    }
}

TDynamicByteArray TPtyPair::Read(size_t count, std::chrono::milliseconds timeout) {
    TDynamicByteArray bytes;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{fMaster, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        uint8_t buffer[256];
        // Each read asks for no more than is still missing, so the result never exceeds count;
        // with count 10, at most 10 bytes are read. A time-out returns whatever arrived so far.
        ssize_t n = ::read(fMaster, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// A second call closes nothing; the destructor also calls it.
void TPtyPair::HangUp() {
    if (fTerminal >= 0)
        ::close(fTerminal);
    if (fMaster >= 0)
        ::close(fMaster);
    fTerminal = -1;
    fMaster = -1;
}

} // namespace brevanti::test

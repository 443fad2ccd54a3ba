/*
 * Creates a pseudo-terminal pair, opens the terminal side itself and sets it raw at 57600 baud,
 * and writes to or closes the master side. Each failure during construction closes whatever was
 * already opened before throwing.
 */
#include "sim_pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace brevanti::sim {

TSimPty::TSimPty() {
    // Non-blocking, so reads and writes on the master never wait for the host.
    fMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fMaster < 0)
        throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    if (grantpt(fMaster) != 0 || unlockpt(fMaster) != 0) {
        Close();
        throw std::runtime_error(std::string("unlockpt: ") + std::strerror(errno));
    }
    char name[128];
    if (ptsname_r(fMaster, name, sizeof name) != 0) {
        Close();
        throw std::runtime_error("ptsname failed");
    }
    fPath = name;
    fHeldTerminal = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fHeldTerminal < 0) {
        Close();
        throw std::runtime_error("cannot open " + fPath + ": " + std::strerror(errno));
    }
    // Raw from the start: no echo of what the host writes, no line editing, before the host sets its own mode.
    termios tio{};
    // If the attributes cannot be read, the line keeps its default settings and no error is
    // raised.
    if (tcgetattr(fHeldTerminal, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B57600);
        cfsetospeed(&tio, B57600);
        tcsetattr(fHeldTerminal, TCSANOW, &tio);
    }
}

TSimPty::~TSimPty() {
    Close();
}

size_t TSimPty::Write(const uint8_t* data, size_t count) {
    size_t done = 0;
    // A write that returns zero or fails with anything but EINTR stops the loop, for example
    // EAGAIN when the host's queue is full, and the remaining bytes are left unwritten.
    while (fMaster >= 0 && done < count) {
        ssize_t n = ::write(fMaster, data + done, count - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return done;
}

void TSimPty::Close() {
    if (fHeldTerminal >= 0)
        ::close(fHeldTerminal);
    if (fMaster >= 0)
        ::close(fMaster);
    // Set to -1 so that a later Close, such as the destructor's after a hang-up, closes nothing
    // twice.
    fHeldTerminal = -1;
    fMaster = -1;
}

} // namespace brevanti::sim

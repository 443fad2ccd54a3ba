/*
 * Drives one serial device at a time through POSIX calls. ConnectAndOpen opens the device without
 * blocking and claims it with flock and TIOCEXCL. It then sets a raw line and starts a reader
 * thread that polls the device and an eventfd. The reader appends bytes to the shared TReceived
 * buffer and keeps at most one delivery pending on the UI thread; on an error it posts the error
 * and ends, and DeliverError then closes the port and reports. Every open gets a new serial, and a
 * delivery whose serial is no longer the open one is dropped.
 */
#include "gateway/platform/serial_port_posix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace brevanti {

namespace {

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// EACCES and EPERM count as refused access, ENXIO and ENODEV as a vanished device; every other
// code is a plain I/O error.
TComErrorKind KindOfErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return TComErrorKind::cekPermission;
    case ENXIO:
    case ENODEV:
        return TComErrorKind::cekHangUp;
    default:
        return TComErrorKind::cekIo;
    }
}

bool ConfigureLine(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CSIZE is cleared before CS8 is set. Clearing PARENB, CSTOPB and CRTSCTS gives no parity, one
    // stop bit and no hardware flow control.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0, read returns at once with whatever is buffered, which suits the
    // poll-driven reader.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B57600) != 0 || cfsetospeed(&tio, B57600) != 0)
        return false;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    // Whatever the device sent before we opened it belongs to nobody.
    tcflush(fd, TCIOFLUSH);
    return true;
}

} // namespace

TSerialPort::TSerialPort(IUiDispatcher& ui, std::chrono::milliseconds writeTimeout)
    : fUi(ui), fWriteTimeout(writeTimeout) {}

TSerialPort::~TSerialPort() {
    // Closing under the mutex joins the reader before the members are destroyed. Once fReceived is
    // released, deliveries still queued on the UI thread find their weak pointer expired and do
    // nothing.
    std::lock_guard lock(fPortMutex);
    CloseLocked();
}

void TSerialPort::SetSerialDeviceName(const std::string& name) {
    std::lock_guard lock(fPortMutex);
    fDeviceName = name;
}

std::string TSerialPort::GetSerialDeviceName() const {
    std::lock_guard lock(fPortMutex);
    return fDeviceName;
}

bool TSerialPort::ConnectAndOpen() {
    std::lock_guard lock(fPortMutex);
    CloseLocked();
    fLastError.clear();
    if (fDeviceName.empty()) {
        fLastError = "No serial device name";
        return false;
    }
    // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking. O_NOCTTY keeps the
    // device from becoming the controlling terminal.
    int fd = ::open(fDeviceName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        fLastError = error == EBUSY ? fDeviceName + ": in use by another program (" + std::strerror(error) + ")"
                                    : ErrnoText(fDeviceName, error);
        return false;
    }
    if (!isatty(fd)) {
        fLastError = ErrnoText(fDeviceName + " is not a usable serial line", errno);
        ::close(fd);
        return false;
    }
    // Another program on the gateway's line would read our answers and we its: the advisory lock keeps out every
    // program that asks for it (the superuser too), TIOCEXCL every further open by anyone else. Taken before the
    // line is set up, so a second opener does not flush or reconfigure the line of the first.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        fLastError = error == EWOULDBLOCK ? fDeviceName + ": in use by another program (it holds the port's lock)"
                                          : ErrnoText(fDeviceName + ": cannot lock the port", error);
        ::close(fd);
        return false;
    }
    if (!ConfigureLine(fd)) {
        fLastError = ErrnoText(fDeviceName + " is not a usable serial line", errno);
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        fLastError = ErrnoText(fDeviceName + ": cannot open the port exclusively", errno);
        ::close(fd);
        return false;
    }
    // The eventfd only wakes the reader's poll, which otherwise waits with no timeout, when
    // CloseLocked asks it to stop.
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        fLastError = ErrnoText("eventfd", errno);
        ::close(fd);
        return false;
    }
    fFd = fd;
    fWakeFd = wakeFd;
    uint64_t serial = ++fSerialCounter;
    {
        std::lock_guard received(fReceived->Mutex);
        // Set before the reader starts, so every byte the reader stores is reported by
        // ReadEnOceanBytes under this serial.
        fReceived->Serial = serial;
    }
    fOpenSerial = serial;
    fReader = std::jthread([this, fd, wakeFd, serial](std::stop_token stop) { ReaderLoop(stop, fd, wakeFd, serial); });
    return true;
}

bool TSerialPort::CloseAndDisconnect() {
    std::lock_guard lock(fPortMutex);
    CloseLocked();
    return true;
}

void TSerialPort::CloseLocked() {
    // Cleared first, so from now on a delivery reaching the UI thread sees a mismatch and is
    // dropped.
    fOpenSerial = 0;
    if (fReader.joinable()) {
        fReader.request_stop();
        uint64_t one = 1;
        // A stop request alone cannot interrupt poll. Writing 1 to the eventfd makes it readable,
        // and the reader then returns.
        [[maybe_unused]] auto written = ::write(fWakeFd, &one, sizeof one);
        // Joined before the descriptors are closed, so the reader never polls or reads a closed or
        // reused number.
        fReader.join();
    }
    if (fFd >= 0)
        ::close(fFd);
    if (fWakeFd >= 0)
        ::close(fWakeFd);
    fFd = -1;
    fWakeFd = -1;
    // Bytes of the old connection are dropped and the flag is reset, so the next connection can
    // queue a delivery again.
    std::lock_guard received(fReceived->Mutex);
    fReceived->Bytes.clear();
    fReceived->DeliveryQueued = false;
}

bool TSerialPort::IsOpen() const {
    return fOpenSerial.load() != 0;
}

uint64_t TSerialPort::GetConnectionSerial() const {
    std::lock_guard lock(fPortMutex);
    return fSerialCounter;
}

std::string TSerialPort::GetLastErrorText() const {
    std::lock_guard lock(fPortMutex);
    return fLastError;
}

TDynamicByteArray TSerialPort::ReadEnOceanBytes(uint64_t& connectionSerial) {
    std::lock_guard lock(fReceived->Mutex);
    connectionSerial = fReceived->Serial;
    TDynamicByteArray bytes;
    bytes.swap(fReceived->Bytes);
    return bytes;
}

void TSerialPort::WriteEnOceanBytes(const uint8_t* data, size_t count) {
    // The mutex is held for the whole write, so two writes never interleave and a close waits
    // until the write ends.
    std::lock_guard lock(fPortMutex);
    if (fFd < 0)
        throw EComError(TComErrorKind::cekNotOpen, "Serial port not open");
    // One deadline covers the whole buffer: with a 100 ms timeout and 40 ms already spent, the
    // next poll waits at most 60 ms.
    auto deadline = std::chrono::steady_clock::now() + fWriteTimeout;
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fFd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw EComError(KindOfErrno(errno), ErrnoText("Write to " + fDeviceName + " failed", errno));
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw EComError(TComErrorKind::cekTimeout, "Write to " + fDeviceName + " timed out");
        pollfd pfd{fFd, POLLOUT, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            throw EComError(TComErrorKind::cekHangUp, "Serial device " + fDeviceName + " hung up");
    }
}

void TSerialPort::ReaderLoop(std::stop_token stop, int fd, int wakeFd, uint64_t serial) {
    uint8_t buffer[4096];
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            QueueError(serial, EComError(KindOfErrno(errno), ErrnoText("Waiting on serial port failed", errno)));
            return;
        }
        if (fds[1].revents != 0 || stop.stop_requested())
            return;
        if (fds[0].revents & POLLNVAL) {
            QueueError(serial, EComError(TComErrorKind::cekIo, "Serial port handle is no longer valid"));
            return;
        }
        // Drain what is readable even on a hang-up: the last bytes before an unplug still count.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            {
                std::lock_guard lock(fReceived->Mutex);
                fReceived->Bytes.insert(fReceived->Bytes.end(), buffer, buffer + n);
            }
            QueueDelivery(serial);
            continue;
        }
        // EAGAIN with nothing to read is a spurious wake-up, unless poll also flagged a hang-up or
        // an error.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (fds[0].revents & (POLLHUP | POLLERR)) {
                QueueError(serial, EComError(TComErrorKind::cekHangUp, "Serial device hung up"));
                return;
            }
            continue;
        }
        if (n == 0) {
            QueueError(serial, EComError(TComErrorKind::cekHangUp, "Serial device hung up"));
            return;
        }
        // Every error path posts one error and ends the thread; DeliverError closes the port later
        // on the UI thread.
        QueueError(serial, EComError(KindOfErrno(errno), ErrnoText("Read from serial port failed", errno)));
        return;
    }
}

void TSerialPort::QueueDelivery(uint64_t serial) {
    {
        std::lock_guard lock(fReceived->Mutex);
        // Only one delivery is pending at a time. If three reads land before the UI thread runs,
        // the first read posts a delivery and the other two return here. That one delivery then
        // sees all their bytes.
        if (fReceived->DeliveryQueued)
            return;
        fReceived->DeliveryQueued = true;
    }
    std::weak_ptr<TReceived> alive = fReceived;
    fUi.Post([this, alive, serial] {
        if (auto keep = alive.lock())
            DeliverBytes(serial);
    });
}

void TSerialPort::QueueError(uint64_t serial, const EComError& error) {
    std::weak_ptr<TReceived> alive = fReceived;
    fUi.Post([this, alive, serial, error] {
        if (auto keep = alive.lock())
            DeliverError(serial, error);
    });
}

void TSerialPort::DeliverBytes(uint64_t serial) {
    // Runs on the UI thread; the serial of a closed or replaced connection no longer matches, so
    // it is ignored.
    if (serial != fOpenSerial.load())
        return;
    {
        std::lock_guard lock(fReceived->Mutex);
        // Cleared before the callback, so bytes that arrive while the callback runs post a fresh
        // delivery.
        fReceived->DeliveryQueued = false;
        if (fReceived->Bytes.empty())
            return;
    }
    if (OnEnOceanBytesRx)
        OnEnOceanBytesRx();
}

void TSerialPort::DeliverError(uint64_t serial, const EComError& error) {
    if (serial != fOpenSerial.load())
        return;
    // Bytes read just before the failure are delivered before the port closes.
    DeliverBytes(serial);
    {
        std::lock_guard lock(fPortMutex);
        // Checked again under the mutex, because the bytes callback may have closed or reopened
        // the port.
        if (serial != fOpenSerial.load())
            return;
        CloseLocked();
    }
    // Called after the mutex is released, so the handler can reopen the port.
    if (OnComError)
        OnComError(error);
}

} // namespace brevanti

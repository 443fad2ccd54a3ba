/*
 * Exercises the POSIX serial port against a pseudo-terminal pair, and the sysfs-based port listing
 * against a fake directory tree built under the temp directory. The fixture opens the port on the
 * pty's path in SetUp and routes received bytes into `received` and errors into `error`. Tests
 * write on the pty side and then pump the UI loop until a predicate holds, because both callbacks
 * are reached only through that loop. The listing test builds class/tty entries whose device links
 * lead to USB, PnP and platform devices, then checks which ports are listed, in what order, and
 * how each is described.
 */
#include "gateway/platform/serial_port_list.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace brevanti;
using namespace brevanti::test;
using namespace std::chrono_literals;

namespace {

// Members are constructed in declaration order and destroyed in reverse, so the port is built
// after the loop and pty it uses and is torn down before them.
struct PortOnPty : ::testing::Test {
    TUiLoop loop;
    TPtyPair pty;
    TSerialPort port{loop};
    TDynamicByteArray received;
    std::optional<EComError> error;

    void SetUp() override {
        // The callback carries no bytes itself; it drains ReadEnOceanBytes and appends the result,
        // so several arrivals pile up in `received`.
        port.OnEnOceanBytesRx = [this] {
            auto bytes = port.ReadEnOceanBytes();
            received.insert(received.end(), bytes.begin(), bytes.end());
        };
        port.OnComError = [this](const EComError& e) { error = e; };
        port.SetSerialDeviceName(pty.GetPath());
        // An ASSERT in SetUp ends the test before its body runs, and the port's own error text is
        // printed as the reason.
        ASSERT_TRUE(port.ConnectAndOpen()) << port.GetLastErrorText();
    }
};

} // namespace

// The terminal side of the pty reports the settings the port applied: 57600 baud in both
// directions, eight data bits, no parity, one stop bit, no RTS/CTS or XON/XOFF, and raw mode with
// no input translation, echo, signals or output processing.
TEST_F(PortOnPty, OpensAt57600EightNoneOneRawWithoutFlowControl) {
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.GetTerminalFd(), &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), B57600);
    EXPECT_EQ(cfgetospeed(&tio), B57600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

// All 256 byte values must pass unchanged, including the ones a cooked terminal would translate or
// swallow.
TEST_F(PortOnPty, CarriesEveryByteValueBothWays) {
    TDynamicByteArray all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    pty.Write(all);
    // PumpFor runs queued UI tasks until the predicate is true (returning true) or until 2 s have
    // passed (returning false).
    EXPECT_TRUE(loop.PumpFor([&] { return received.size() >= all.size(); }, 2s));
    EXPECT_EQ(received, all);

    // This is the other direction: the port writes, and the pty reads back exactly 256 bytes
    // within 2 s.
    port.WriteEnOceanBytes(all.data(), all.size());
    EXPECT_EQ(pty.Read(all.size(), 2s), all);
}

// After a hang-up the port reports a cekHangUp error through OnComError and no longer counts as
// open, and a later write throws instead of being dropped.
TEST_F(PortOnPty, AHangUpClosesThePortAndIsReportedAsASerialError) {
    pty.Write({1, 2, 3});
    pty.HangUp();
    EXPECT_TRUE(loop.PumpFor([&] { return error.has_value(); }, 2s));
    EXPECT_EQ(error->GetKind(), TComErrorKind::cekHangUp);
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0x55;
    EXPECT_THROW(port.WriteEnOceanBytes(&byte, 1), EComError);
}

TEST_F(PortOnPty, BytesOfAClosedConnectionAreNeverDelivered) {
    bool delivered = false;
    port.OnEnOceanBytesRx = [&] { delivered = true; };
    pty.Write({0x55, 0x00});
    // Let the reader thread take the bytes and queue their delivery, then leave the port before the UI runs it.
    std::this_thread::sleep_for(50ms);
    // Closing must cancel a delivery the reader thread already queued. The predicate below is
    // never true, so the pump runs every queued task for the full 50 ms, and the flag shows that
    // none of them reached the callback.
    port.CloseAndDisconnect();
    loop.PumpFor([] { return false; }, 50ms);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(port.ReadEnOceanBytes().empty());
}

TEST_F(PortOnPty, IsOpenedExclusivelyAndASecondOpenerIsToldItIsTaken) {
    // Set for everyone else: a further open(2) by a user without privileges fails with EBUSY.
    const int other = ::open(pty.GetPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0); // the test may run as the superuser, whom the flag does not stop
    int exclusive = 0;
    // TIOCGEXCL reads the terminal's exclusive-open flag, so a nonzero value shows the port set it
    // on open.
    EXPECT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0);
    ::close(other);

    // The lock stops every program that asks for it, the superuser too; the line of the first is left alone.
    TSerialPort second(loop);
    second.SetSerialDeviceName(pty.GetPath());
    // The second open fails with a message naming the path. The pty write that follows proves the
    // first port still receives.
    EXPECT_FALSE(second.ConnectAndOpen());
    EXPECT_EQ(second.GetLastErrorText(), pty.GetPath() + ": in use by another program (it holds the port's lock)");
    pty.Write({0x55});
    EXPECT_TRUE(loop.PumpFor([&] { return received.size() == 1; }, 2s));

    port.CloseAndDisconnect();
    // Once the first port closes, the lock is released and a new opener succeeds.
    EXPECT_TRUE(second.ConnectAndOpen()) << second.GetLastErrorText();
}

TEST(SerialPort, APortThatCannotBeOpenedSaysWhyAndRefusesWrites) {
    TUiLoop loop;
    TSerialPort port(loop);
    // One port object is reused for a missing path and for a device that is not a terminal. Each
    // failure must name its path, and each write must throw cekNotOpen.
    for (const char* path : {"/nonexistent/ttyUSB9", "/dev/null"}) {
        SCOPED_TRACE(path);
        port.SetSerialDeviceName(path);
        EXPECT_FALSE(port.ConnectAndOpen());
        EXPECT_NE(port.GetLastErrorText().find(path), std::string::npos);
        uint8_t byte = 0;
        try {
            port.WriteEnOceanBytes(&byte, 1);
            ADD_FAILURE() << "write to a closed port succeeded";
        } catch (const EComError& e) {
            EXPECT_EQ(e.GetKind(), TComErrorKind::cekNotOpen);
        }
    }
}

TEST(SerialPortList, ListsTtysWithADeviceInNaturalOrderWithDescriptions) {
    namespace fs = std::filesystem;
    // The process ID in the directory name keeps parallel runs apart. The tree is removed before
    // it is built and again at the end.
    fs::path root = fs::temp_directory_path() / ("brevanti-sysfs-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Writes a text plus a newline, in the way sysfs attribute files hold their values, and
    // creates the parent directories first.
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    };
    // USB adapters keep maker and product in the USB device two levels above the tty's device.
    fs::path usb = root / "devices/usb1/1-1";
    // Both adapters hang under the same USB device, so both get the same maker-and-product
    // description.
    for (const char* name : {"ttyUSB10", "ttyUSB2"}) {
        fs::create_directories(usb / (std::string("1-1:1.0/") + name));
        write(usb / "manufacturer", "FTDI");
        write(usb / "product", "FT232R USB UART");
        fs::create_directories(root / "class/tty" / name);
        fs::create_directory_symlink(usb / "1-1:1.0" / name, root / "class/tty" / name / "device");
    }
    // A PC serial port: described by its driver.
    fs::path pnp = root / "devices/pnp0/00:01";
    fs::create_directories(pnp);
    fs::create_directories(root / "bus/pnp");
    fs::create_directories(root / "drivers/serial");
    fs::create_directory_symlink(root / "bus/pnp", pnp / "subsystem");
    fs::create_directory_symlink(root / "drivers/serial", pnp / "driver");
    fs::create_directories(root / "class/tty/ttyS0");
    fs::create_directory_symlink(pnp, root / "class/tty/ttyS0/device");
    // A placeholder port of the platform driver and a virtual console: not listed.
    fs::path platform = root / "devices/platform/serial8250";
    fs::create_directories(platform);
    fs::create_directories(root / "bus/platform");
    fs::create_directory_symlink(root / "bus/platform", platform / "subsystem");
    fs::create_directories(root / "class/tty/ttyS3");
    fs::create_directory_symlink(platform, root / "class/tty/ttyS3/device");
    fs::create_directories(root / "class/tty/tty1");

    // The names are sorted with digit runs compared as numbers, so ttyUSB2 comes before ttyUSB10
    // although "10" sorts first as a string. Each port path is the given "/dev" joined with the
    // tty name.
    auto ports = ListSerialPorts((root / "class/tty").string(), "/dev");
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& p : ports)
        got.emplace_back(p.Port, p.Description);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"/dev/ttyS0", "serial"},
                                                                     {"/dev/ttyUSB2", "FTDI FT232R USB UART"},
                                                                     {"/dev/ttyUSB10", "FTDI FT232R USB UART"}}));
    // A class directory that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(ListSerialPorts((root / "missing").string()).empty());
    fs::remove_all(root);
}

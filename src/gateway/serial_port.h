#pragma once

#include "gateway/com_error.h"
#include "radio/enocean_ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace brevanti {

// The gateway's serial line: one device at a time, opened and closed by name. Implementations are safe to call from
// any thread (open, close and write are serialised); the two events run on the UI thread.
class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    // The device path to open next (for example /dev/ttyUSB0 or a pty of the simulator).
    virtual void SetSerialDeviceName(const std::string& name) = 0;
    virtual std::string GetSerialDeviceName() const = 0;

    // Opens the named device at 57600 8N1 without flow control. False when it cannot be opened; the reason is kept
    // in GetLastErrorText. Opening an open port closes it first.
    virtual bool ConnectAndOpen() = 0;
    // Closes the port; bytes not yet read are discarded and no event of the closed connection is delivered later.
    virtual bool CloseAndDisconnect() = 0;
    virtual bool IsOpen() const = 0;
    // Counts the opens; bytes and events of an earlier connection can be told apart from the current one by it.
    virtual uint64_t GetConnectionSerial() const = 0;
    virtual std::string GetLastErrorText() const = 0;

    // All bytes received and not yet read, with the serial of the connection they came from.
    virtual TDynamicByteArray ReadEnOceanBytes(uint64_t& connectionSerial) = 0;
    TDynamicByteArray ReadEnOceanBytes() {
        uint64_t serial = 0;
        return ReadEnOceanBytes(serial);
    }
    // Raise EComError when the port is not open or the write fails.
    virtual void WriteEnOceanByte(uint8_t value) { WriteEnOceanBytes(&value, 1); }
    virtual void WriteEnOceanBytes(const uint8_t* data, size_t count) = 0;

    // New bytes are waiting (UI thread).
    std::function<void()> OnEnOceanBytesRx;
    // The open port failed while nobody was writing: hang-up, I/O or permission error (UI thread). The port is
    // already closed when this runs.
    std::function<void(const EComError&)> OnComError;
};

} // namespace brevanti

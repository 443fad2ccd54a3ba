#pragma once

#include "gateway/serial_port.h"
#include "gateway/timing.h"
#include "gateway/ui_dispatcher.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace brevanti {

// The gateway port over POSIX termios: 57600 baud, 8 data bits, no parity, 1 stop bit, raw, no flow control.
// Works on USB serial devices and on pseudo-terminals alike. An owned reader thread waits in poll() and hands the
// bytes to the UI thread; a hang-up, an I/O error or a refused access on the open port closes it and is reported
// through OnComError as EComError.
class TSerialPort final : public ISerialPort {
public:
    explicit TSerialPort(IUiDispatcher& ui, std::chrono::milliseconds writeTimeout = timing::kSerialWriteTimeout);
    ~TSerialPort() override;
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    void SetSerialDeviceName(const std::string& name) override;
    std::string GetSerialDeviceName() const override;
    bool ConnectAndOpen() override;
    bool CloseAndDisconnect() override;
    bool IsOpen() const override;
    uint64_t GetConnectionSerial() const override;
    std::string GetLastErrorText() const override;
    TDynamicByteArray ReadEnOceanBytes(uint64_t& connectionSerial) override;
    using ISerialPort::ReadEnOceanBytes;
    void WriteEnOceanBytes(const uint8_t* data, size_t count) override;

private:
    // What the reader thread and the UI thread share; the UI-thread deliveries hold it weakly, so a delivery queued
    // before the port was destroyed does nothing.
    struct TReceived {
        std::mutex Mutex;
        TDynamicByteArray Bytes;
        uint64_t Serial = 0; // the connection the bytes came from
        bool DeliveryQueued = false;
    };

    void CloseLocked();
    void ReaderLoop(std::stop_token stop, int fd, int wakeFd, uint64_t serial);
    void QueueDelivery(uint64_t serial);
    void QueueError(uint64_t serial, const EComError& error);
    void DeliverBytes(uint64_t serial);
    void DeliverError(uint64_t serial, const EComError& error);

    IUiDispatcher& fUi;
    const std::chrono::milliseconds fWriteTimeout;
    mutable std::mutex fPortMutex; // open, close, write and the device name
    std::string fDeviceName;
    std::string fLastError;
    int fFd = -1;
    int fWakeFd = -1;
    uint64_t fSerialCounter = 0;
    std::atomic<uint64_t> fOpenSerial{0}; // serial of the open connection, 0 while closed
    std::shared_ptr<TReceived> fReceived = std::make_shared<TReceived>();
    std::jthread fReader;
};

} // namespace brevanti

#pragma once

#include "gateway/serial_port.h"
#include "gateway/ui_dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brevanti::test {

// An in-memory serial port with scripted devices behind its names. A device can refuse to open, fail every write,
// and answer what is written to it after a delay. Received bytes reach the UI thread the way the real port delivers
// them (posted, tagged with their connection), so the gateway code under test runs unchanged.
class TFakeSerialPort final : public ISerialPort {
public:
    struct TReply {
        std::chrono::milliseconds Delay{0};
        TDynamicByteArray Bytes;
    };
    using TResponder = std::function<std::vector<TReply>(const TDynamicByteArray& written)>;

    struct TDevice {
        bool OpenFails = false;
        bool WriteFails = false;
        TResponder Responder;
        // A reply that falls due after the port left this device is still delivered, tagged with the old connection:
        // bytes a real port had read just before closing and the UI thread handles after.
        bool LateRepliesSurviveClose = false;
    };

    struct TWrite {
        std::string Device;
        TDynamicByteArray Bytes;
        std::chrono::steady_clock::time_point Time;
    };

    explicit TFakeSerialPort(IUiDispatcher& ui);
    ~TFakeSerialPort() override;

    void AddDevice(const std::string& name, TDevice device);
    // Bytes from the open device, from any thread.
    void Receive(const TDynamicByteArray& bytes);
    // The open device goes away: on the UI thread the port closes and OnComError runs.
    void HangUp();
    std::vector<TWrite> Writes() const;
    std::vector<TWrite> WritesTo(const std::string& device) const;
    int OpenCount(const std::string& device) const;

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
    struct TPending {
        std::chrono::steady_clock::time_point Due;
        uint64_t Serial;
        bool SurvivesClose;
        TDynamicByteArray Bytes;
    };
    struct TChunk {
        uint64_t Serial;
        TDynamicByteArray Bytes;
    };

    void PushChunk(uint64_t serial, TDynamicByteArray bytes); // with fMutex held
    void LineLoop(std::stop_token stop);

    IUiDispatcher& fUi;
    mutable std::mutex fMutex;
    std::condition_variable_any fLineWake;
    std::map<std::string, TDevice> fDevices;
    std::map<std::string, int> fOpenCounts;
    std::string fName;
    std::string fOpenDevice;
    uint64_t fSerialCounter = 0;
    uint64_t fOpenSerial = 0;
    std::deque<TChunk> fChunks;
    std::vector<TPending> fPending;
    std::vector<TWrite> fWrites;
    TLifetime fLifetime;
    std::jthread fLine;
};

} // namespace brevanti::test

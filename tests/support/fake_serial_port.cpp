/*
 * Simulates a serial port in memory. Bytes pushed by the test or produced by a device's responder
 * are queued as chunks tagged with a connection serial, and the UI dispatcher is asked to fire
 * OnEnOceanBytesRx, so the code under test calls ReadEnOceanBytes. Writes are recorded and, when
 * the device has a responder, turned into replies due after a delay; a background thread running
 * LineLoop moves due replies into the chunk queue. fMutex guards all shared state. Each successful
 * open takes a new serial, so replies and hang-ups meant for an earlier connection can be told
 * apart.
 */
#include "support/fake_serial_port.h"

#include <algorithm>

namespace brevanti::test {

TFakeSerialPort::TFakeSerialPort(IUiDispatcher& ui) : fUi(ui) {
    // Started in the body, after every other member exists, since the loop at once locks fMutex
    // and reads fPending.
    fLine = std::jthread([this](std::stop_token stop) { LineLoop(stop); });
}

TFakeSerialPort::~TFakeSerialPort() {
    // Stopping and joining here ends LineLoop before any member it uses is destroyed; the stop
    // request also wakes its condition wait.
    fLine.request_stop();
    fLine.join();
}

void TFakeSerialPort::AddDevice(const std::string& name, TDevice device) {
    std::lock_guard lock(fMutex);
    fDevices[name] = std::move(device);
}

void TFakeSerialPort::PushChunk(uint64_t serial, TDynamicByteArray bytes) {
    // The caller holds fMutex. The callback is posted rather than called, so a handler that calls
    // ReadEnOceanBytes, which locks fMutex again, runs later on the UI thread instead of
    // deadlocking here.
    fChunks.push_back({serial, std::move(bytes)});
    PostIfAlive(fUi, fLifetime.Watch(), [this] {
        if (OnEnOceanBytesRx)
            OnEnOceanBytesRx();
    });
}

void TFakeSerialPort::Receive(const TDynamicByteArray& bytes) {
    std::lock_guard lock(fMutex);
    // Bytes received while nothing is open are dropped.
    if (fOpenSerial != 0)
        PushChunk(fOpenSerial, bytes);
}

void TFakeSerialPort::HangUp() {
    uint64_t serial;
    {
        std::lock_guard lock(fMutex);
        // The serial is read now, so the posted task acts only if the same connection is still
        // open when it runs; a port closed or reopened in the meantime ignores the hang-up.
        serial = fOpenSerial;
    }
    PostIfAlive(fUi, fLifetime.Watch(), [this, serial] {
        {
            std::lock_guard lock(fMutex);
            if (serial == 0 || serial != fOpenSerial)
                return;
        }
        CloseAndDisconnect();
        if (OnComError)
            OnComError(EComError(TComErrorKind::cekHangUp, "Serial device hung up"));
    });
}

std::vector<TFakeSerialPort::TWrite> TFakeSerialPort::Writes() const {
    std::lock_guard lock(fMutex);
    return fWrites;
}

std::vector<TFakeSerialPort::TWrite> TFakeSerialPort::WritesTo(const std::string& device) const {
    std::lock_guard lock(fMutex);
    std::vector<TWrite> writes;
    std::copy_if(fWrites.begin(), fWrites.end(), std::back_inserter(writes),
                 [&](const TWrite& w) { return w.Device == device; });
    return writes;
}

int TFakeSerialPort::OpenCount(const std::string& device) const {
    std::lock_guard lock(fMutex);
    auto it = fOpenCounts.find(device);
    return it == fOpenCounts.end() ? 0 : it->second;
}

void TFakeSerialPort::SetSerialDeviceName(const std::string& name) {
    std::lock_guard lock(fMutex);
    fName = name;
}

std::string TFakeSerialPort::GetSerialDeviceName() const {
    std::lock_guard lock(fMutex);
    return fName;
}

bool TFakeSerialPort::ConnectAndOpen() {
    std::lock_guard lock(fMutex);
    // Whatever was open is forgotten first, so a failed open leaves the port closed.
    fOpenSerial = 0;
    fOpenDevice.clear();
    auto it = fDevices.find(fName);
    if (it == fDevices.end() || it->second.OpenFails)
        return false;
    ++fOpenCounts[fName];
    fOpenDevice = fName;
    // Example: three successful opens give serials 1, 2 and 3, while 0 stays reserved for "not
    // open".
    fOpenSerial = ++fSerialCounter;
    return true;
}

bool TFakeSerialPort::CloseAndDisconnect() {
    std::lock_guard lock(fMutex);
    // fPending is left alone here; LineLoop later drops replies meant for this connection unless
    // they survive close.
    fOpenSerial = 0;
    fOpenDevice.clear();
    // Bytes not yet read are gone with the connection, as the real port drops them.
    fChunks.clear();
    return true;
}

bool TFakeSerialPort::IsOpen() const {
    std::lock_guard lock(fMutex);
    return fOpenSerial != 0;
}

uint64_t TFakeSerialPort::GetConnectionSerial() const {
    std::lock_guard lock(fMutex);
    // Reports the last serial handed out, even after close.
    return fSerialCounter;
}

std::string TFakeSerialPort::GetLastErrorText() const {
    return {};
}

TDynamicByteArray TFakeSerialPort::ReadEnOceanBytes(uint64_t& connectionSerial) {
    std::lock_guard lock(fMutex);
    // Empty bytes with serial 0 mean no chunk is waiting.
    connectionSerial = 0;
    if (fChunks.empty())
        return {};
    TChunk chunk = std::move(fChunks.front());
    fChunks.pop_front();
    connectionSerial = chunk.Serial;
    return chunk.Bytes;
}

void TFakeSerialPort::WriteEnOceanBytes(const uint8_t* data, size_t count) {
    TResponder responder;
    TDynamicByteArray bytes(data, data + count);
    uint64_t serial;
    bool survives;
    {
        std::lock_guard lock(fMutex);
        if (fOpenSerial == 0)
            throw EComError(TComErrorKind::cekNotOpen, "Serial port not open");
        // The lookup finds the open device, since fOpenDevice is set only to a name found in
        // fDevices.
        const TDevice& device = fDevices[fOpenDevice];
        if (device.WriteFails)
            throw EComError(TComErrorKind::cekIo, "Write failed");
        fWrites.push_back({fOpenDevice, bytes, std::chrono::steady_clock::now()});
        responder = device.Responder;
        serial = fOpenSerial;
        survives = device.LateRepliesSurviveClose;
    }
    if (!responder)
        return;
    // The responder runs without fMutex held, so it may call Receive, Writes or other locking
    // members without deadlocking; the serial captured above ties its replies to the connection
    // that was open at the write.
    auto replies = responder(bytes);
    std::lock_guard lock(fMutex);
    for (auto& reply : replies)
        fPending.push_back({std::chrono::steady_clock::now() + reply.Delay, serial, survives, std::move(reply.Bytes)});
    fLineWake.notify_all();
}

void TFakeSerialPort::LineLoop(std::stop_token stop) {
    std::unique_lock lock(fMutex);
    while (!stop.stop_requested()) {
        auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        // Due replies leave fPending in order. A reply whose connection is no longer open is
        // dropped unless it survives close, in which case it keeps its old serial.
        for (size_t i = 0; i < fPending.size();) {
            if (fPending[i].Due <= now) {
                TPending due = std::move(fPending[i]);
                fPending.erase(fPending.begin() + static_cast<std::ptrdiff_t>(i));
                if (due.Serial == fOpenSerial || due.SurvivesClose)
                    PushChunk(due.Serial, std::move(due.Bytes));
            } else {
                next = std::min(next, fPending[i].Due);
                ++i;
            }
        }
        // The predicate wakes the wait only when a write has added replies. Otherwise the loop
        // sleeps until the next due time, or indefinitely when nothing is pending, and a stop
        // request ends either wait. Example: replies due in 10 and 50 ms make it wait until the 10
        // ms one.
        size_t pending = fPending.size();
        if (next == std::chrono::steady_clock::time_point::max())
            fLineWake.wait(lock, stop, [&] { return fPending.size() != pending; });
        else
            fLineWake.wait_until(lock, stop, next, [&] { return fPending.size() != pending; });
    }
}

} // namespace brevanti::test

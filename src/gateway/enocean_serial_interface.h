#pragma once

#include "gateway/com_error.h"
#include "gateway/packet_queue.h"
#include "gateway/serial_port.h"
#include "gateway/steady_clock.h"
#include "gateway/timing.h"
#include "gateway/ui_dispatcher.h"
#include "radio/esp3_broker.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brevanti {

class TConnectToSerialInterfaceThread;
class TEnOceanMessageRouter;

// Who the connected gateway is, as the last search found it. All empty while no gateway is connected, except Port,
// which keeps the last port tried.
struct TGatewayIdentity {
    std::string Port;       // the port path
    std::string DeviceName; // application description, one blank, application version; empty: not connected
    std::string DeviceId;   // chip ID in radio-ID text form (8 hexadecimal digits)
    std::string AppDescription;
    std::string AppVersion;
    std::string ApiVersion;
};

struct TGatewayOptions {
    TGatewayTiming Timing;
    std::shared_ptr<ISteadyClock> Clock = TSteadyClock::Default();
    // The ports the search tries, in order; runs on the UI thread. Default: the machine's serial ports.
    std::function<std::vector<std::string>()> ListPorts;
    // What the search does, for a user watching it; both run on the search thread. OnPortTrying before a port is
    // tried, OnPortTried after, with why it is not the gateway (the system's error when it cannot be opened, or
    // that no answer came), or nothing when the gateway answered there.
    std::function<void(const std::string& port)> OnPortTrying;
    std::function<void(const std::string& port, const std::string& failure)> OnPortTried;
};

// The one object through which the system talks to the gateway. It owns the serial port and the packet broker,
// spaces outbound packets, keeps received packets in the inbound queue for the operations that wait for them, and
// runs the connection search.
//
// Threads: the receive path and the events run on the UI thread; SendPacket may be called from any thread.
// Destroy the interface on the UI thread.
class TEnOceanSerialInterface {
public:
    TEnOceanSerialInterface(IUiDispatcher& ui, std::unique_ptr<ISerialPort> port, TGatewayOptions options = {});
    ~TEnOceanSerialInterface();
    TEnOceanSerialInterface(const TEnOceanSerialInterface&) = delete;
    TEnOceanSerialInterface& operator=(const TEnOceanSerialInterface&) = delete;

    // --- send side (any thread)

    // Queues a copy of the packet and runs the outbound queue. EComError from the port propagates; the packets
    // still queued behind the failed one are dropped first, so nothing stale is sent after a reconnect.
    void SendPacket(const TPacketESP3& packet);
    // Sends every queued packet in order under the outbound lock, pausing OutboundTimeDelay between two of them;
    // invalid packets are dropped unsent.
    void SendPacketsInOutboundQueue();
    std::chrono::milliseconds GetOutboundTimeDelay() const { return fOutboundTimeDelay.load(); }
    void SetOutboundTimeDelay(std::chrono::milliseconds value) { fOutboundTimeDelay = value; }

    // --- receive side (UI thread)

    // The port's receive event: all waiting bytes go to the broker.
    void DoComPortRxChar();
    // The broker's packet event: offered to the packet router, then kept in the inbound queue unless the router
    // turned it into a message (responses are kept in any case); packets older than InboundPacketMaxAge go.
    void DoPacketReceived(const TPacketESP3& packet);

    // The seam where received packets are turned into messages. The router runs on the UI thread for every received
    // packet and returns true when the packet became a message; a packet it does not take (and every response) is
    // kept in the inbound queue. Without a router every packet is kept.
    using TPacketRouter = std::function<bool(const TPacketESP3& packet)>;
    void SetPacketRouter(TPacketRouter router) { fPacketRouter = std::move(router); }

    // Turns received packets into messages for the registered clients (gateway/message_router.h); installed as the
    // packet router when the interface is created.
    const std::shared_ptr<TEnOceanMessageRouter>& GetMessageRouter() const { return fMessageRouter; }

    // Sees every received packet before the router (monitors, traffic views). UI thread.
    std::function<void(const TPacketESP3& packet)> OnPacketReceived;

    TPacketQueue& GetPacketQueue() { return fPacketQueue; }
    TPacketQueue& GetPacketQueueOut() { return fPacketQueueOut; }
    int GetUnProcessedPacketCount() { return fPacketQueue.Count(); }

    // --- connection (identity readable from any thread)

    std::string GetConnectionName() const;
    void SetConnectionName(const std::string& value);
    std::string GetConnectionDeviceName() const;
    void SetConnectionDeviceName(const std::string& value);
    std::string GetConnectionDeviceId() const;
    void SetConnectionDeviceId(const std::string& value);
    TGatewayIdentity GetConnectionIdentity() const;
    void SetConnectionIdentity(const TGatewayIdentity& identity);
    // The chip ID as a radio ID; FFFFFFFF while it is not known.
    TEnOceanRadioId GetRadioId() const;

    // Starts a search for the gateway on a worker and returns at once; OnConnection fires on the UI thread when it
    // ends, found or not. Ignored while a search is running. UI thread.
    void AutoConnect();
    bool IsSearching() const { return fSearching.load(); }
    std::function<void(TEnOceanSerialInterface& sender)> OnConnection;

    // The open port failed on its own (hang-up, I/O or permission error); the port is closed already. UI thread.
    std::function<void(const EComError& error)> OnComError;

    // Writes the packet to the port at once, past the outbound queue and its spacing. Only the search uses it, for
    // the read-version command. Raises EComError.
    void SendPacketDirect(const TPacketESP3& packet);

    IUiDispatcher& GetUiDispatcher() const { return fUi; }
    ISerialPort& GetComPort() const { return *fComPort; }
    const TGatewayTiming& GetTiming() const { return fOptions.Timing; }
    const TGatewayOptions& GetOptions() const { return fOptions; }
    // Frames the line spoiled since the interface was made (UI thread).
    TEnOceanPacketBroker::TDropCounts GetDroppedFrames() const { return fPacketBroker.GetDropCounts(); }
    ISteadyClock& GetClock() const { return *fOptions.Clock; }
    std::vector<std::string> ListPorts() const;

private:
    friend class TConnectToSerialInterfaceThread;
    void DoPacketSend(const TPacketESP3& packet);
    void AutoConnectSynchronize();

    IUiDispatcher& fUi;
    TGatewayOptions fOptions;
    std::unique_ptr<ISerialPort> fComPort;
    TEnOceanPacketBroker fPacketBroker;
    uint64_t fBrokerConnection = 0; // the port connection whose bytes the broker is framing
    TPacketQueue fPacketQueue;
    TPacketQueue fPacketQueueOut;
    std::atomic<std::chrono::milliseconds> fOutboundTimeDelay;
    TPacketRouter fPacketRouter;

    mutable std::mutex fIdentityMutex;
    TGatewayIdentity fIdentity;

    std::atomic<bool> fSearching{false};
    std::unique_ptr<TConnectToSerialInterfaceThread> fSearch;
    TLifetime fLifetime;
    std::shared_ptr<TEnOceanMessageRouter> fMessageRouter;
};

} // namespace brevanti

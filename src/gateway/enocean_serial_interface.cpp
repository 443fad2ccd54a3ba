#include "gateway/enocean_serial_interface.h"

#include "gateway/connect_to_serial_interface_thread.h"
#include "gateway/message_router.h"
#include "gateway/platform/serial_port_list.h"
#include "radio/enocean_errors.h"

#include <thread>

namespace brevanti {

TEnOceanSerialInterface::TEnOceanSerialInterface(IUiDispatcher& ui, std::unique_ptr<ISerialPort> port,
                                                 TGatewayOptions options)
    : fUi(ui), fOptions(std::move(options)), fComPort(std::move(port)),
      fOutboundTimeDelay(fOptions.Timing.OutboundTimeDelay) {
    if (!fOptions.Clock)
        fOptions.Clock = TSteadyClock::Default();
    if (!fOptions.ListPorts)
        fOptions.ListPorts = [] { return EnumSerialComPorts(); };
    fPacketQueue.Lock().SetCapacity(timing::kInboundPacketMaxCount);
    fPacketBroker.SetClock([clock = fOptions.Clock] { return clock->Now(); });
    fPacketBroker.OnPacketReceived = [this](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        DoPacketReceived(packet);
    };
    fPacketBroker.OnPacketSend = [this](TEnOceanPacketBroker&, const TPacketESP3& packet) { DoPacketSend(packet); };
    fComPort->OnEnOceanBytesRx = [this] { DoComPortRxChar(); };
    fComPort->OnComError = [this](const EComError& error) {
        if (OnComError)
            OnComError(error);
    };
    fMessageRouter = TEnOceanMessageRouter::Create(*this);
}

TEnOceanSerialInterface::~TEnOceanSerialInterface() {
    // Clients are detached, not freed; the router leaves the receive path before anything else goes.
    fMessageRouter->Shutdown();
    // The search uses the port and the queues: it goes first.
    fSearch.reset();
    fComPort->OnEnOceanBytesRx = nullptr;
    fComPort->OnComError = nullptr;
    fComPort->CloseAndDisconnect();
}

// ---------------------------------------------------------------------------------------------------- send side

void TEnOceanSerialInterface::SendPacket(const TPacketESP3& packet) {
    fPacketQueueOut.Lock().Add(packet.CreateCopy());
    SendPacketsInOutboundQueue();
}

void TEnOceanSerialInterface::SendPacketsInOutboundQueue() {
    // The lock is held across the pauses: packets queued by other threads meanwhile wait for this run to end (or
    // are sent by it), and the telegrams of one multi-part write stay together.
    auto out = fPacketQueueOut.Lock();
    while (!out.IsEmpty()) {
        auto packet = out.Extract(0);
        if (!packet->GetValid())
            continue;
        try {
            fPacketBroker.SendPacket(*packet);
        } catch (...) {
            // The gateway is gone; what is still queued was meant for that connection and must not surface after
            // a reconnect.
            out.Clear();
            throw;
        }
        if (!out.IsEmpty())
            std::this_thread::sleep_for(GetOutboundTimeDelay());
    }
}

void TEnOceanSerialInterface::DoPacketSend(const TPacketESP3& packet) {
    const auto& bytes = packet.GetByteArray();
    fComPort->WriteEnOceanBytes(bytes.data(), bytes.size());
}

void TEnOceanSerialInterface::SendPacketDirect(const TPacketESP3& packet) {
    DoPacketSend(packet);
}

// ------------------------------------------------------------------------------------------------- receive side

void TEnOceanSerialInterface::DoComPortRxChar() {
    uint64_t connection = 0;
    TDynamicByteArray bytes = fComPort->ReadEnOceanBytes(connection);
    if (bytes.empty())
        return;
    // Bytes of a connection that is closed by now belong to a port we left; a frame begun on another port must not
    // swallow the first bytes of this one.
    if (!fComPort->IsOpen() || connection != fComPort->GetConnectionSerial())
        return;
    if (connection != fBrokerConnection) {
        fPacketBroker.Reset();
        fBrokerConnection = connection;
    }
    fPacketBroker.AddBytes(bytes);
}

void TEnOceanSerialInterface::DoPacketReceived(const TPacketESP3& packet) {
    if (OnPacketReceived)
        OnPacketReceived(packet);
    bool handled = fPacketRouter ? fPacketRouter(packet) : false;
    bool isResponse = dynamic_cast<const TPacketResponse*>(&packet) != nullptr;
    auto now = fOptions.Clock->Now();
    auto inbound = fPacketQueue.Lock();
    if (!handled || isResponse) {
        auto copy = packet.CreateCopy();
        copy->SetTimeStamp(now);
        inbound.Add(std::move(copy));
    }
    inbound.DeletePacketsOlderThan(now - fOptions.Timing.InboundPacketMaxAge);
}

// --------------------------------------------------------------------------------------------------- connection

std::string TEnOceanSerialInterface::GetConnectionName() const {
    std::lock_guard lock(fIdentityMutex);
    return fIdentity.Port;
}

void TEnOceanSerialInterface::SetConnectionName(const std::string& value) {
    std::lock_guard lock(fIdentityMutex);
    fIdentity.Port = value;
}

std::string TEnOceanSerialInterface::GetConnectionDeviceName() const {
    std::lock_guard lock(fIdentityMutex);
    return fIdentity.DeviceName;
}

void TEnOceanSerialInterface::SetConnectionDeviceName(const std::string& value) {
    std::lock_guard lock(fIdentityMutex);
    fIdentity.DeviceName = value;
    if (value.empty()) {
        fIdentity.AppDescription.clear();
        fIdentity.AppVersion.clear();
        fIdentity.ApiVersion.clear();
    }
}

std::string TEnOceanSerialInterface::GetConnectionDeviceId() const {
    std::lock_guard lock(fIdentityMutex);
    return fIdentity.DeviceId;
}

void TEnOceanSerialInterface::SetConnectionDeviceId(const std::string& value) {
    std::lock_guard lock(fIdentityMutex);
    fIdentity.DeviceId = value;
}

TGatewayIdentity TEnOceanSerialInterface::GetConnectionIdentity() const {
    std::lock_guard lock(fIdentityMutex);
    return fIdentity;
}

void TEnOceanSerialInterface::SetConnectionIdentity(const TGatewayIdentity& identity) {
    std::lock_guard lock(fIdentityMutex);
    fIdentity = identity;
}

TEnOceanRadioId TEnOceanSerialInterface::GetRadioId() const {
    std::string id = GetConnectionDeviceId();
    try {
        return StringToRadioId("$" + id);
    } catch (const EConvertError&) {
        return kBroadcastRadioId;
    }
}

std::vector<std::string> TEnOceanSerialInterface::ListPorts() const {
    return fOptions.ListPorts();
}

void TEnOceanSerialInterface::AutoConnect() {
    // A search can outlast the re-search interval when several ports stay silent; two searches would fight over
    // the one port, so a second request is ignored.
    if (fSearching.exchange(true))
        return;
    fSearch.reset(); // the previous search has ended; this joins its thread
    fSearch = std::make_unique<TConnectToSerialInterfaceThread>(*this);
    fSearch->OnSynchronize = [this](TEnOceanPacketQueueThread&) { AutoConnectSynchronize(); };
    fSearch->Start();
}

void TEnOceanSerialInterface::AutoConnectSynchronize() {
    fSearching = false;
    if (OnConnection)
        OnConnection(*this);
}

} // namespace brevanti

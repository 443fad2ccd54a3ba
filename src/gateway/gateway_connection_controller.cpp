/*
 * Keeps the gateway connection status for the main window. Start searches at once, then runs a
 * timer that searches again while nothing is connected. The gateway's OnConnection ends each
 * search in DoOnEnOceanConnection, which sets the flag from the device name, updates the lamp and
 * text, and sends the mode command. Serial errors reach ProcessUnhandledException from OnComError
 * and from the mode command; a gateway loss there calls GatewayLost, so the next tick searches
 * again.
 */
#include "gateway/gateway_connection_controller.h"

#include <algorithm>
#include <cctype>

namespace brevanti {

TGatewayConnectionController::TGatewayConnectionController(TEnOceanSerialInterface& gateway)
    : fGateway(gateway), fTimer(gateway.GetUiDispatcher()) {
    fGateway.OnConnection = [this](TEnOceanSerialInterface&) { DoOnEnOceanConnection(); };
    fGateway.OnComError = [this](const EComError& error) { ProcessUnhandledException(error); };
}

TGatewayConnectionController::~TGatewayConnectionController() {
    Stop();
    // The gateway's callbacks capture this, so they are cleared before the controller goes away.
    fGateway.OnConnection = nullptr;
    fGateway.OnComError = nullptr;
}

void TGatewayConnectionController::Start() {
    fGateway.AutoConnect();
    fTimer.Start(fGateway.GetTiming().ReSearchInterval, [this] { TimerTick(); });
}

void TGatewayConnectionController::Stop() {
    fTimer.Stop();
}

void TGatewayConnectionController::TimerTick() {
    if (!fSerialInterfaceConnected)
        fGateway.AutoConnect();
}

void TGatewayConnectionController::DoOnEnOceanConnection() {
    // An empty device name means the search found no gateway.
    fSerialInterfaceConnected = !fGateway.GetConnectionDeviceName().empty();
    UpdateEnOceanConnectionStatusUI();
    try {
        SetDongleCompatibilityMode();
    } catch (const std::exception& error) {
        // Sent after a failed search too, to a port that may be gone: a serial error here is one more sign that
        // there is no gateway, anything else is a fault of ours.
        if (!ProcessUnhandledException(error))
            throw;
    }
    if (OnSearchFinished)
        OnSearchFinished();
}

void TGatewayConnectionController::UpdateEnOceanConnectionStatusUI() {
    if (fSerialInterfaceConnected) {
        fLamp = TGatewayLamp::glOn;
        fStatusText = kGatewayStatusActivePrefix + fGateway.GetConnectionName();
    } else {
        fLamp = TGatewayLamp::glOff;
        fStatusText = kGatewayStatusNotConnected;
    }
    if (OnStatusChanged)
        OnStatusChanged();
}

void TGatewayConnectionController::SetDongleCompatibilityMode() {
    fGateway.SendPacket(TPacketCommonCmdSetMode(0));
}

bool TGatewayConnectionController::ProcessUnhandledException(const std::exception& error) {
    std::string message = error.what();
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The message is upper-cased first, so "access is denied" matches in any letter case.
    if (message != "ACCESS IS DENIED" && dynamic_cast<const EComError*>(&error) == nullptr)
        return false;
    GatewayLost();
    return true;
}

bool TGatewayConnectionController::ProcessUnhandledException(std::exception_ptr error) {
    try {
        // A null pointer, or an exception not derived from std::exception, counts as no gateway
        // loss.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ProcessUnhandledException(e);
    } catch (...) {
    }
    return false;
}

void TGatewayConnectionController::GatewayLost() {
    fSerialInterfaceConnected = false;
    // With both names empty, the next search result starts from a cleared connection.
    fGateway.SetConnectionDeviceName("");
    fGateway.SetConnectionName("");
    UpdateEnOceanConnectionStatusUI();
}

} // namespace brevanti

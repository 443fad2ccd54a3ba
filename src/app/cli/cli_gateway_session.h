#pragma once

#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace brevanti::cli {

// The gateway, its connection controller and the loop that plays the UI thread, for one command's life.
class TGatewaySession {
public:
    explicit TGatewaySession(const std::vector<std::string>& ports)
        : fGateway(fLoop, std::make_unique<TSerialPort>(fLoop), Options(ports)), fController(fGateway) {
        // As in the desktop application: a serial error that escapes to the loop means the gateway is lost.
        fLoop.SetUnhandledExceptionHandler(
            [this](std::exception_ptr error) { fController.ProcessUnhandledException(error); });
        fController.OnSearchFinished = [this] { fSearchFinished = true; };
    }

    // One search over the ports, then the mode command; true when a gateway answered.
    bool Connect() {
        fGateway.AutoConnect();
        fLoop.PumpUntil([this] { return fSearchFinished; }, std::chrono::steady_clock::now() + std::chrono::hours(24));
        return fController.IsConnected();
    }

    TUiLoop& Loop() { return fLoop; }
    TEnOceanSerialInterface& Gateway() { return fGateway; }
    TGatewayConnectionController& Controller() { return fController; }

private:
    static TGatewayOptions Options(const std::vector<std::string>& ports) {
        TGatewayOptions options;
        if (!ports.empty())
            options.ListPorts = [ports] { return ports; };
        return options;
    }

    TUiLoop fLoop;
    TEnOceanSerialInterface fGateway;
    TGatewayConnectionController fController;
    bool fSearchFinished = false;
};

} // namespace brevanti::cli

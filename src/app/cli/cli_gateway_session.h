#pragma once

#include "app/cli/cli_messages.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brevanti::cli {

// The gateway, its connection controller and the loop that plays the UI thread, for one command's life.
class TGatewaySession {
public:
    explicit TGatewaySession(const std::vector<std::string>& ports)
        : fGateway(fLoop, std::make_unique<TSerialPort>(fLoop), Options(ports, fReport)), fController(fGateway) {
        // As in the desktop application: a serial error that escapes to the loop means the gateway is lost.
        fLoop.SetUnhandledExceptionHandler(
            [this](std::exception_ptr error) { fController.ProcessUnhandledException(error); });
        fController.OnSearchFinished = [this] { fSearchFinished = true; };
    }

    // One search over the ports, then the mode command; true when a gateway answered. Otherwise says on stderr
    // which ports were tried and why none was the gateway.
    bool Connect() {
        fGateway.AutoConnect();
        fLoop.PumpUntil([this] { return fSearchFinished; }, std::chrono::steady_clock::now() + std::chrono::hours(24));
        if (fController.IsConnected())
            return true;
        std::lock_guard lock(fReport->Mutex);
        std::cerr << kGatewayStatusNotConnected << "\n";
        if (fReport->Tried.empty())
            std::cerr
                << "  no serial port to try (brevanti-cli ports lists them; name the gateway's with --port PATH)\n";
        for (const auto& [port, failure] : fReport->Tried)
            std::cerr << "  " << port << ": " << failure << "\n";
        return false;
    }

    TUiLoop& Loop() { return fLoop; }
    TEnOceanSerialInterface& Gateway() { return fGateway; }
    TGatewayConnectionController& Controller() { return fController; }

private:
    // What the search did, written on its thread and read once it finished.
    struct TSearchReport {
        std::mutex Mutex;
        std::vector<std::pair<std::string, std::string>> Tried; // port, why it is not the gateway
    };

    static TGatewayOptions Options(const std::vector<std::string>& ports,
                                   const std::shared_ptr<TSearchReport>& report) {
        TGatewayOptions options;
        if (!ports.empty())
            options.ListPorts = [ports] { return ports; };
        // The search can take a second per port: say what it is doing.
        options.OnPortTrying = [](const std::string& port) { std::cerr << "searching " << port << " ...\n"; };
        options.OnPortTried = [report](const std::string& port, const std::string& failure) {
            if (failure.empty())
                return;
            std::string text = failure;
            if (failure.find(std::strerror(EACCES)) != std::string::npos)
                text += " (serial ports belong to the group dialout: sudo usermod -aG dialout $USER, then log in "
                        "again)";
            std::lock_guard lock(report->Mutex);
            report->Tried.emplace_back(port, text);
        };
        return options;
    }

    std::shared_ptr<TSearchReport> fReport = std::make_shared<TSearchReport>();
    TUiLoop fLoop;
    TEnOceanSerialInterface fGateway;
    TGatewayConnectionController fController;
    bool fSearchFinished = false;
};

} // namespace brevanti::cli

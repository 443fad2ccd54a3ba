#pragma once

#include "gateway/enocean_serial_interface.h"
#include "gateway/interval_timer.h"

#include <exception>
#include <functional>
#include <string>

namespace brevanti {

enum class TGatewayLamp {
    glOff, // red: no gateway
    glOn,  // green: gateway connected
};

inline constexpr const char* kGatewayStatusActivePrefix = "Serial interface active on ";
inline constexpr const char* kGatewayStatusNotConnected = "No serial interface connected";

// The main window's side of the gateway connection without the window: the connected flag, the status text and
// lamp, the connection check that searches again while no gateway is connected, the switch to the ESP3-compatible
// mode after every search, and the rule that takes the gateway as lost on a serial error. The window binds its
// label and lamp to OnStatusChanged. Everything runs on the UI thread.
class TGatewayConnectionController {
public:
    explicit TGatewayConnectionController(TEnOceanSerialInterface& gateway);
    ~TGatewayConnectionController();
    TGatewayConnectionController(const TGatewayConnectionController&) = delete;
    TGatewayConnectionController& operator=(const TGatewayConnectionController&) = delete;

    // Starts the first search at once and the connection check every ReSearchInterval.
    void Start();
    // Stops the connection check (the window closes, the application exits).
    void Stop();

    bool IsConnected() const { return fSerialInterfaceConnected; }
    // Empty until the first search has ended.
    const std::string& GetStatusText() const { return fStatusText; }
    TGatewayLamp GetLamp() const { return fLamp; }

    // After every change of the status display.
    std::function<void()> OnStatusChanged;
    // After each search has been evaluated and the mode command sent.
    std::function<void()> OnSearchFinished;

    // The check's tick: a search while not connected (ignored while one is running).
    void TimerTick();
    // The end of a search: connected when the gateway has a device name; then the status and the mode command.
    void DoOnEnOceanConnection();
    void UpdateEnOceanConnectionStatusUI();
    // Sends the set-mode command with mode 0 (radio telegrams as ERP1).
    void SetDongleCompatibilityMode();

    // The application-wide handler's rule: a serial-port error (EComError) or an error whose message is "access is
    // denied" in any letter case means the gateway is lost; returns true then. Other errors change nothing.
    bool ProcessUnhandledException(const std::exception& error);
    bool ProcessUnhandledException(std::exception_ptr error);
    // Clears the connection and shows it; the next tick searches again.
    void GatewayLost();

private:
    TEnOceanSerialInterface& fGateway;
    TIntervalTimer fTimer;
    bool fSerialInterfaceConnected = false;
    std::string fStatusText;
    TGatewayLamp fLamp = TGatewayLamp::glOff;
};

} // namespace brevanti

/*
 * Searches the serial ports for the gateway on a worker thread. Execute gets the port list through
 * the UI dispatcher and tries each port until one answers. Each try reuses the gateway's one
 * serial port object: it closes the object, points it at the next port and opens it, sends the
 * read-version command directly, and waits on the gateway's packet queue for a valid version
 * response. A port that answers stores its identity on the gateway and sets fFound. The failure
 * text goes to the OnPortTried callback, and Execute ends with DoSynchronize either way.
 */
#include "gateway/connect_to_serial_interface_thread.h"

#include "gateway/enocean_serial_interface.h"

namespace brevanti {

TConnectToSerialInterfaceThread::TConnectToSerialInterfaceThread(TEnOceanSerialInterface& gateway)
    : TEnOceanPacketQueueThread(gateway.GetUiDispatcher(), &gateway.GetPacketQueue()), fGateway(gateway) {}

TConnectToSerialInterfaceThread::~TConnectToSerialInterfaceThread() {
    Terminate();
}

void TConnectToSerialInterfaceThread::Execute(std::stop_token stop) {
    // The identity is cleared first, so a search that finds nothing leaves no identity from an
    // earlier connection behind.
    fGateway.SetConnectionIdentity({});
    std::vector<std::string> ports;
    try {
        // The port list may come from UI-thread state (explicitly given ports, a settings page).
        GetUiDispatcher().Invoke([&] { ports = fGateway.ListPorts(); }, stop);
    } catch (...) {
        // If listing the ports fails, the search has no ports. The loop is skipped and the search
        // ends as not found, still through DoSynchronize.
        ports.clear();
    }
    for (const auto& port : ports) {
        if (stop.stop_requested())
            break;
        // The first port that answers wins and later ports are not tried. When several gateways
        // could answer, the order from ListPorts decides which one is kept.
        if (TryPort(port, stop)) {
            fFound = true;
            break;
        }
    }
    DoSynchronize();
}

bool TConnectToSerialInterfaceThread::TryPort(const std::string& port, std::stop_token stop) {
    const TGatewayOptions& options = fGateway.GetOptions();
    if (options.OnPortTrying)
        options.OnPortTrying(port);
    std::string failure;
    // OnPortTried gets the failure text only when the port did not answer. A found port reports an
    // empty string.
    const bool found = TryPort(port, stop, failure);
    if (options.OnPortTried)
        options.OnPortTried(port, found ? std::string() : failure);
    return found;
}

bool TConnectToSerialInterfaceThread::TryPort(const std::string& port, std::stop_token stop, std::string& failure) {
    ISerialPort& comPort = fGateway.GetComPort();
    TPacketQueue& queue = *GetPacketQueue();
    try {
        // Closing first releases the port of the previous try, because the same serial object
        // serves every port.
        comPort.CloseAndDisconnect();
        comPort.SetSerialDeviceName(port);
        fGateway.SetConnectionName(port);
        if (!comPort.ConnectAndOpen()) {
            failure = comPort.GetLastErrorText();
            return false;
        }
        // Everything in the queue now, including an answer of an earlier port, is older than the command.
        uint64_t sentAfter = queue.Lock().GetLastSequence();
        fGateway.SendPacketDirect(TPacketCommonCmdNoData(TCommonCommandCode::ccRdVersion));
        auto deadline = std::chrono::steady_clock::now() + fGateway.GetTiming().SearchAnswerWindow;
        TGatewayIdentity identity;
        bool answered = queue.WaitFor(
            [&](TPacketQueue::TAccess& access) {
                for (int i = 0; i < access.Count(); ++i) {
                    // Sequences at or below sentAfter were queued before the command. For example,
                    // with sentAfter 41, a late answer numbered 41 from the previous port is
                    // skipped, and only 42 onward can match.
                    if (access.GetSequence(i) <= sentAfter)
                        continue;
                    // Packets that are not responses, and responses that do not parse as a valid
                    // version, stay in the queue untouched.
                    const auto* response = dynamic_cast<const TPacketResponse*>(&access.GetPackets(i));
                    if (!response)
                        continue;
                    TPacketReadVersionResponse version;
                    version.Assign(*response);
                    if (!version.GetValid())
                        continue;
                    identity.Port = port;
                    identity.AppDescription = version.GetAppDescription();
                    identity.AppVersion = version.GetAppVersion();
                    identity.ApiVersion = version.GetApiVersion();
                    identity.DeviceName = identity.AppDescription + " " + identity.AppVersion;
                    identity.DeviceId = RadioIdToString(version.GetChipId());
                    // Only the matched answer is removed, and the predicate returns true, which
                    // ends the wait.
                    access.Delete(i);
                    return true;
                }
                return false;
            },
            deadline, stop);
        if (answered) {
            fGateway.SetConnectionIdentity(identity);
            return true;
        }
        // A stop and an expired answer window both give false. The text tells them apart, and the
        // window is reported by its count.
        failure = stop.stop_requested() ? "the search was stopped"
                                        : "no answer to the read-version command within " +
                                              std::to_string(fGateway.GetTiming().SearchAnswerWindow.count()) + " ms";
        return false;
    } catch (const std::exception& e) {
        failure = e.what();
        // Closing after an exception may throw again. That is swallowed, so TryPort still returns
        // false and the loop moves on to the next port.
        try {
            if (comPort.IsOpen())
                comPort.CloseAndDisconnect();
        } catch (...) {
        }
        return false;
    } catch (...) {
        failure = "an unknown error";
        // A port whose attempt fails is skipped silently; only the status shows the outcome of the search.
        try {
            if (comPort.IsOpen())
                comPort.CloseAndDisconnect();
        } catch (...) {
        }
        return false;
    }
}

} // namespace brevanti

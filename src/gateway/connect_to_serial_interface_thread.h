#pragma once

#include "gateway/packet_queue_thread.h"

#include <string>
#include <vector>

namespace brevanti {

class TEnOceanSerialInterface;

// One search for the gateway: each port in turn is opened and sent the read-version command; the first port that
// answers within the answer window keeps the connection and gives the gateway's identity. Only an answer that
// arrived after the command to the port being tried counts, so a late answer of one port is never credited to the
// next. Ends with DoSynchronize, found or not.
class TConnectToSerialInterfaceThread final : public TEnOceanPacketQueueThread {
public:
    explicit TConnectToSerialInterfaceThread(TEnOceanSerialInterface& gateway);
    ~TConnectToSerialInterfaceThread() override;

    bool GetFound() const { return fFound.load(); }

protected:
    void Execute(std::stop_token stop) override;

private:
    bool TryPort(const std::string& port, std::stop_token stop);
    bool TryPort(const std::string& port, std::stop_token stop, std::string& failure);

    TEnOceanSerialInterface& fGateway;
    std::atomic<bool> fFound{false};
};

} // namespace brevanti

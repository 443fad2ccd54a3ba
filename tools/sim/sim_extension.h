#pragma once

#include "sim_gateway.h"
#include "sim_log.h"
#include "sim_scheduler.h"

#include "radio/conversion_utils.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brevanti::sim {

// What an extension of the simulator (air traffic, simulated controllers and transmitters) gets to work with.
struct TSimContext {
    TSimGateway& Gateway;     // register packet handlers, send to the host
    TSimScheduler& Scheduler; // timed actions
    TSimLog& Log;
    const json& Scenario; // the whole scenario document; each extension reads its own members
};

class ISimExtension {
public:
    virtual ~ISimExtension() = default;
    // Called once after the ports exist and before the paths are printed. Raise std::runtime_error for a scenario
    // member that is wrong: the simulator reports it and exits with status 2.
    virtual void Configure(TSimContext& context) = 0;
    // Called once when the simulator ends by itself (stdin closed, SIGTERM, a hang-up): leave results behind.
    virtual void Finish() {}
};

using TSimExtensionFactory = std::function<std::unique_ptr<ISimExtension>()>;

struct TSimExtensionEntry {
    std::string Name;
    TSimExtensionFactory Create;
};

// Every extension linked into the simulator. A new file adds itself with a namespace-scope
//     static TSimExtensionRegistration registration("name", [] { return std::make_unique<TMyExtension>(); });
std::vector<TSimExtensionEntry>& SimExtensions();

struct TSimExtensionRegistration {
    TSimExtensionRegistration(std::string name, TSimExtensionFactory create) {
        SimExtensions().push_back({std::move(name), std::move(create)});
    }
};

} // namespace brevanti::sim

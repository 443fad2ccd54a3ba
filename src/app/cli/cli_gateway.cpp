#include "app/cli/cli_commands.h"

#include <iostream>

namespace brevanti::cli {

int CmdPorts(const Args&) {
    std::cerr << "not available yet\n";
    return 1;
}

int CmdConnect(const Args&) {
    std::cerr << "not available yet\n";
    return 1;
}

int CmdMonitor(const Args&) {
    std::cerr << "not available yet\n";
    return 1;
}

} // namespace brevanti::cli

#include "app/cli/cli_commands.h"

#include <iostream>

namespace brevanti::cli {

int CmdDecode(const Args&) {
    std::cerr << "not available yet\n";
    return 1;
}

} // namespace brevanti::cli

/*
 * Entry point of the command-line tool. The first argument picks one entry of a fixed command
 * table, and the remaining arguments go to that entry's handler as Args. Help and version flags
 * are answered before the table is searched, and a missing or unknown command prints every usage
 * line. The exit status is the handler's own return, 1 when it throws a std::exception, 2 for bad
 * usage and 0 for help or version.
 */
#include "app/cli/cli_commands.h"

#include <cstring>
#include <exception>
#include <iostream>

namespace {

// Binds a command word to its handler and to the usage line that Usage prints; main matches the
// name exactly with strcmp, so case matters.
struct Command {
    const char* name;
    int (*run)(const brevanti::cli::Args&);
    const char* usage;
};

// main searches this table in order, so a repeated name would only ever reach its first entry; the
// order here is also the order of the usage listing.
const Command kCommands[] = {
    {"decode", brevanti::cli::CmdDecode,
     "decode [--raw] [--messages] [HEX ...]   decode ESP3 bytes (arguments or stdin)"},
    {"ports", brevanti::cli::CmdPorts, "ports                                   list serial ports"},
    {"connect", brevanti::cli::CmdConnect, "connect [--port PATH]...                find the gateway and report it"},
    {"monitor", brevanti::cli::CmdMonitor,
     "monitor [--port PATH]... [--seconds N] [--count N] [--messages]   print what the gateway receives"},
    {"project", brevanti::cli::CmdProject, "project info FILE | resave IN OUT | check FILE   project files"},
    {"library", brevanti::cli::CmdLibrary,
     "library list | show ID|NAME | update [--host H] [--port P] | build DOC.json OUT.sdb | repair   the device "
     "library"},
    {"discover", brevanti::cli::CmdDiscover,
     "discover [--port PATH]... [--unlock-code HEX8] [--ping]   find controllers"},
    {"ping", brevanti::cli::CmdPing, "ping [--port PATH]... ID...              ping devices"},
    {"read-memory", brevanti::cli::CmdReadMemory,
     "read-memory [--port PATH]... [--unlock-code HEX8] [--block N] ID ADDRESS COUNT   read device memory"},
    {"write-memory", brevanti::cli::CmdWriteMemory,
     "write-memory [--port PATH]... [--unlock-code HEX8] [--block N] [--legacy-delay] ID ADDRESS HEX   write and "
     "verify"},
    {"firmware", brevanti::cli::CmdFirmware,
     "firmware [--port PATH]... [--unlock-code HEX8] ID...   read controllers' firmware identification"},
    {"images", brevanti::cli::CmdImages,
     "images PROJECT.bpf DEVICE               the entries and images an upload writes"},
    {"link-table", brevanti::cli::CmdLinkTable, "link-table decode TYPE HEX              decode a link-table image"},
    {"upload", brevanti::cli::CmdUpload,
     "upload --port PTY [--unlock-code HEX8] [--strict] PROJECT.bpf DEVICE   write, verify and reset a device"},
    {"download-settings", brevanti::cli::CmdDownloadSettings,
     "download-settings --port PTY [--unlock-code HEX8] PROJECT.bpf DEVICE --out OUT.bpf   read settings"},
    {"download-links", brevanti::cli::CmdDownloadLinks,
     "download-links --port PTY [--unlock-code HEX8] PROJECT.bpf DEVICE --out OUT.bpf   read links"},
    {"find", brevanti::cli::CmdFind,
     "find --port PTY [--unlock-code HEX8] [PROJECT.bpf]   find controllers on the air"},
    {"identify", brevanti::cli::CmdIdentify,
     "identify --port PTY [--unlock-code HEX8] (RADIO-ID | PROJECT.bpf DEVICE)   make a device show itself"},
    {"learn", brevanti::cli::CmdLearn,
     "learn --port PTY [--unlock-code HEX8] (RADIO-ID | PROJECT.bpf DEVICE)   put a device into learn mode"},
    {"commission", brevanti::cli::CmdCommission,
     "commission --port PTY [--unlock-code HEX8] [--strict] PROJECT.bpf [DEVICE...]   upload a whole site"},
};

// Writes the general usage and every command's usage line to the given stream and returns 2, the
// bad-usage status; for help, main prints to stdout and returns 0 instead.
int Usage(std::ostream& out) {
    out << "usage: brevanti-cli COMMAND [ARGS]   (brevanti-cli COMMAND --help: the command's usage)\n"
           "       brevanti-cli --version\n\ncommands:\n";
    for (const auto& c : kCommands)
        out << "  " << c.usage << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // With no command at all, usage goes to stderr with status 2.
    if (argc < 2)
        return Usage(std::cerr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        Usage(std::cout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::cout << "brevanti-cli " << BREVANTI_VERSION << "\n";
        return 0;
    }
    for (const auto& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            try {
                // Args gets only the words after the command name: for "brevanti-cli ping 1A 2B",
                // argc is 4 and argv+2 to argv+4 holds the two IDs.
                return c.run(brevanti::cli::Args(argv + 2, argv + argc));
            } catch (const std::exception& e) {
                std::cerr << e.what() << "\n";
                return 1;
            }
        }
    }
    std::cerr << "unknown command: " << argv[1] << "\n\n";
    return Usage(std::cerr);
}

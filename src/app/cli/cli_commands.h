#pragma once

#include <string>
#include <vector>

// Each command of brevanti-cli lives in its own file; args exclude the program and command names.
// Commands print JSON Lines on stdout, errors on stderr, and return the process exit code.
namespace brevanti::cli {

using Args = std::vector<std::string>;

int CmdDecode(const Args& args);           // cli_decode.cpp
int CmdPorts(const Args& args);            // cli_gateway.cpp
int CmdConnect(const Args& args);          // cli_gateway.cpp
int CmdMonitor(const Args& args);          // cli_gateway.cpp
int CmdProject(const Args& args);          // cli_project.cpp
int CmdLibrary(const Args& args);          // cli_library.cpp
int CmdDiscover(const Args& args);         // cli_radio.cpp
int CmdPing(const Args& args);             // cli_radio.cpp
int CmdReadMemory(const Args& args);       // cli_radio.cpp
int CmdWriteMemory(const Args& args);      // cli_radio.cpp
int CmdFirmware(const Args& args);         // cli_radio.cpp
int CmdDecode(const Args& args);           // cli_decode.cpp
int CmdPorts(const Args& args);            // cli_gateway.cpp
int CmdConnect(const Args& args);          // cli_gateway.cpp
int CmdMonitor(const Args& args);          // cli_gateway.cpp
int CmdProject(const Args& args);          // cli_project.cpp
int CmdLibrary(const Args& args);          // cli_library.cpp
int CmdImages(const Args& args);           // cli_commissioning.cpp
int CmdLinkTable(const Args& args);        // cli_commissioning.cpp
int CmdUpload(const Args& args);           // cli_transfer.cpp
int CmdDownloadSettings(const Args& args); // cli_transfer.cpp
int CmdDownloadLinks(const Args& args);    // cli_transfer.cpp
int CmdFind(const Args& args);             // cli_transfer.cpp
int CmdIdentify(const Args& args);         // cli_transfer.cpp
int CmdLearn(const Args& args);            // cli_transfer.cpp
int CmdCommission(const Args& args);       // cli_transfer.cpp

} // namespace brevanti::cli

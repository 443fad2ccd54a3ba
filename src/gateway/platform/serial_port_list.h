#pragma once

#include <string>
#include <vector>

namespace brevanti {

struct TSerialPortInfo {
    std::string Port;        // device path, for example /dev/ttyUSB0
    std::string Description; // maker and product of a USB device, else the driver name; may be empty
};

// The serial ports that have a device behind them (/sys/class/tty/*/device), in natural name order (ttyUSB2 before
// ttyUSB10). The placeholder ports that a PC's serial driver registers without hardware are left out. The roots
// are parameters so that tests can point them at a made-up tree.
std::vector<TSerialPortInfo> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty",
                                             const std::string& devDir = "/dev");

// The port paths of ListSerialPorts, in the same order.
std::vector<std::string> EnumSerialComPorts();

} // namespace brevanti

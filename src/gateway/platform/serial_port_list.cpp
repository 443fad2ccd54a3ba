/*
 * Builds the port list from a sysfs tty root. Each entry with a device link becomes a path under
 * the device root plus a description, except entries whose device is in the platform subsystem.
 * The description comes from nearby USB manufacturer and product files, else from the name of the
 * driver link. The list is sorted with digit runs read as numbers.
 */
#include "gateway/platform/serial_port_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace brevanti {

namespace fs = std::filesystem;

namespace {

std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // Strips trailing whitespace such as a carriage return; a missing file gives an empty string.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

std::string LinkName(const fs::path& link) {
    std::error_code ec;
    auto target = fs::read_symlink(link, ec);
    // Only the last part of the target counts; when there is no link, the result is an empty
    // string.
    return ec ? std::string() : target.filename().string();
}

// USB serial adapters keep "manufacturer" and "product" a few levels above the tty's device (the interface of
// ttyACM, the port of ttyUSB).
std::string UsbDescription(const fs::path& device) {
    std::error_code ec;
    fs::path dir = fs::canonical(device, ec);
    if (ec)
        return {};
    // Checks the resolved device directory, then at most three parents, and stops early at the
    // root.
    for (int level = 0; level < 4 && !dir.empty() && dir != dir.root_path(); ++level, dir = dir.parent_path()) {
        if (fs::exists(dir / "product", ec)) {
            std::string maker = ReadFirstLine(dir / "manufacturer");
            std::string product = ReadFirstLine(dir / "product");
            // When both files are present this gives "maker product"; when one is empty, it gives
            // just the other.
            return maker.empty() ? product : product.empty() ? maker : maker + " " + product;
        }
    }
    return {};
}

// "ttyUSB10" after "ttyUSB2": digit runs compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // Leading zeros are dropped, so "007" equals "7" and the scan goes on. After that, "9"
            // sorts before "10" because its length of 1 is less than 2.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one name runs out, the one with less left is smaller, so "tty" comes before "tty0".
    // Equal leftovers give false.
    return a.size() - i < b.size() - j;
}

} // namespace

std::vector<TSerialPortInfo> ListSerialPorts(const std::string& sysClassTty, const std::string& devDir) {
    std::vector<TSerialPortInfo> ports;
    std::error_code ec;
    // An iterator error ends the loop; the ports gathered so far are still sorted and returned.
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path device = it->path() / "device";
        if (!fs::exists(device, ec))
            continue;
        // The PC serial driver registers ports that may have no hardware behind them as platform devices.
        if (LinkName(device / "subsystem") == "platform")
            continue;
        std::string description = UsbDescription(device);
        if (description.empty())
            description = LinkName(device / "driver");
        ports.push_back({(fs::path(devDir) / it->path().filename()).string(), description});
    }
    std::sort(ports.begin(), ports.end(),
              [](const TSerialPortInfo& a, const TSerialPortInfo& b) { return NaturalLess(a.Port, b.Port); });
    return ports;
}

std::vector<std::string> EnumSerialComPorts() {
    std::vector<std::string> names;
    for (auto& port : ListSerialPorts())
        names.push_back(port.Port);
    return names;
}

} // namespace brevanti

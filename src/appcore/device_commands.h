#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevanti {

class TDbDevice;
class TDbDevices;

// Which commands of a device's menu can run now. Commands that talk to the device need its radio ID, and those
// that only send need a connected gateway as well: they are disabled rather than skipped without a word.
struct TDeviceCommandStates {
    bool IdentifyDevice = false;
    bool SendLearnCommand = false;
    bool UploadLinksAndSettings = false;
    bool DownloadSettings = false;
    bool DownloadLinks = false;
    bool RemoveAllLinks = false;
    bool RestoreDefaultSettings = false;
    bool DuplicateSettings = false;
    bool DeleteDevice = true;
};
TDeviceCommandStates DeviceCommandStatesFor(const TDbDevices& devices, const TDbDevice& device, bool gatewayConnected);

// Which ways of setting the device's radio ID apply to it.
struct TRadioIdMethodStates {
    bool ManualEntry = true;
    bool TeachButton = false;
    bool SwitchPress = false;
    bool DiscoveredControllers = false;
};
TRadioIdMethodStates RadioIdMethodStatesFor(const TDbDevice& device);

// Text colours (ARGB) of a signal level: strong, fair, too weak to commission over (or never heard).
inline constexpr uint32_t kStrongSignalColor = 0xFF348C4B;
inline constexpr uint32_t kFairSignalColor = 0xFFDBBF34;
inline constexpr uint32_t kWeakSignalColor = 0xFFE1424A;
// RSSI is a positive number of -dBm, so smaller is stronger; 0 means the controller has not answered (yet), which
// must not read as the strongest signal.
uint32_t SignalColorFor(uint8_t rssi);
int SignalSortKey(uint8_t rssi);

// One entry of the "Discovered Controllers" list.
struct TDiscoveredEntry {
    std::string UID;
    std::string Text;   // type name, ", Version ", version
    std::string Detail; // "(ID: ", radio ID, ") ", type description
    uint8_t Rssi = 0;
    uint32_t Color = 0;
};
// The unassigned controllers as the list shows them: strongest signal first, then by text as names sort.
std::vector<TDiscoveredEntry> DiscoveredEntriesFor(const TDbDevices& unassigned);

} // namespace brevanti

#pragma once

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

} // namespace brevanti

#include "appcore/device_commands.h"

#include "model/project_device.h"
#include "model/project_devices.h"

namespace brevanti {

TDeviceCommandStates DeviceCommandStatesFor(const TDbDevices& devices, const TDbDevice& device, bool gatewayConnected) {
    TDeviceCommandStates states;
    const bool talks = (device.IsLightingController() || device.HasSettings()) && device.GetBaseRadioId() != kNoRadioId;
    states.IdentifyDevice = talks && gatewayConnected;
    states.SendLearnCommand = talks && gatewayConnected;
    states.UploadLinksAndSettings = talks && devices.SendersToDeviceHaveRadioIds(device.GetDeviceUID());
    states.DownloadSettings = talks;
    states.DownloadLinks = talks;
    states.RemoveAllLinks = devices.DeviceIsLinked(device.GetDeviceUID());
    states.RestoreDefaultSettings = device.HasSettings();
    states.DuplicateSettings = device.HasSettings();
    return states;
}

TRadioIdMethodStates RadioIdMethodStatesFor(const TDbDevice& device) {
    TRadioIdMethodStates states;
    const bool controller = device.IsLightingController();
    states.TeachButton = !controller;
    states.SwitchPress = !controller && (device.IsRockerSwitch() || device.IsKeycardSwitch());
    states.DiscoveredControllers = controller || device.HasSettings();
    return states;
}

} // namespace brevanti

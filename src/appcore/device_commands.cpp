/*
 * Derives UI state from a device's model data: which of its menu commands are enabled, which ways
 * of setting its radio ID apply, and how discovered controllers are coloured and ordered by
 * signal. DiscoveredEntriesFor uses SignalColorFor and SignalSortKey per entry and then sorts by
 * those keys. DeleteDevice and ManualEntry keep their struct defaults in every case.
 */
#include "appcore/device_commands.h"

#include "model/project_device.h"
#include "model/name_compare.h"
#include "model/project_devices.h"
#include "radio/enocean_ids.h"

#include <algorithm>

namespace brevanti {

TDeviceCommandStates DeviceCommandStatesFor(const TDbDevices& devices, const TDbDevice& device, bool gatewayConnected) {
    TDeviceCommandStates states;
    // Only a lighting controller or a device with settings, and only one with a radio ID, can be
    // addressed over the air.
    const bool talks = (device.IsLightingController() || device.HasSettings()) && device.GetBaseRadioId() != kNoRadioId;
    states.IdentifyDevice = talks && gatewayConnected;
    states.SendLearnCommand = talks && gatewayConnected;
    // Upload needs no gateway here; instead, every sender linked to the device must have a radio
    // ID of its own.
    states.UploadLinksAndSettings = talks && devices.SendersToDeviceHaveRadioIds(device.GetDeviceUID());
    states.DownloadSettings = talks;
    states.DownloadLinks = talks;
    // Links can be removed in the model alone, so neither a radio ID nor a gateway is needed.
    states.RemoveAllLinks = devices.DeviceIsLinked(device.GetDeviceUID());
    states.RestoreDefaultSettings = device.HasSettings();
    states.DuplicateSettings = device.HasSettings();
    return states;
}

TRadioIdMethodStates RadioIdMethodStatesFor(const TDbDevice& device) {
    TRadioIdMethodStates states;
    const bool controller = device.IsLightingController();
    // A lighting controller cannot be set by its teach button, but it can be picked from the
    // discovered controllers.
    states.TeachButton = !controller;
    states.SwitchPress = !controller && (device.IsRockerSwitch() || device.IsKeycardSwitch());
    states.DiscoveredControllers = controller || device.HasSettings();
    return states;
}

uint32_t SignalColorFor(uint8_t rssi) {
    // For example, 70 is strong, 71 to 85 is fair, and 86 or more is weak. 0 (not answered) is
    // weak too.
    if (rssi == 0 || rssi > 85)
        return kWeakSignalColor;
    return rssi <= 70 ? kStrongSignalColor : kFairSignalColor;
}

int SignalSortKey(uint8_t rssi) {
    // 0 maps to 256, past the weakest real value 255, so silent controllers sort last.
    return rssi == 0 ? 256 : rssi;
}

std::vector<TDiscoveredEntry> DiscoveredEntriesFor(const TDbDevices& unassigned) {
    struct TKeyed {
        int Signal;
        std::string TextKey;
        TDiscoveredEntry Entry;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(unassigned.Count());
    for (const auto& device : unassigned) {
        const TDbDeviceType& type = device->DeviceType();
        TDiscoveredEntry entry;
        entry.UID = device->GetDeviceUID().ToString();
        entry.Text = type.GetDeviceTypeName() + ", Version " + type.GetVersion();
        entry.Detail = "(ID: " + RadioIdToString(device->GetBaseRadioId()) + ") " + type.GetDescription();
        // The device's tag byte holds the RSSI last seen for an unassigned controller.
        entry.Rssi = device->GetTagByte();
        entry.Color = SignalColorFor(entry.Rssi);
        // Both keys are computed once per entry rather than in every comparison.
        keyed.push_back({SignalSortKey(entry.Rssi), NameSortKey(entry.Text), std::move(entry)});
    }
    // Ties on both keys keep the order of the unassigned list, because the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        return a.Signal != b.Signal ? a.Signal < b.Signal : a.TextKey < b.TextKey;
    });
    std::vector<TDiscoveredEntry> entries;
    entries.reserve(keyed.size());
    for (auto& k : keyed)
        entries.push_back(std::move(k.Entry));
    return entries;
}

} // namespace brevanti

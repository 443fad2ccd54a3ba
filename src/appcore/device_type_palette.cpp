/*
 * Keeps device-type lists free of duplicate UIDs and makes the palette of default devices match a
 * chosen set of types. AddDeviceTypeCopy is where uniqueness is enforced, so DeviceTypesOfDevices
 * gets it too. ApplyDeviceTypesToPalette adds through the library first and prunes second, so a
 * failed addition cannot remove a device whose type is still chosen.
 */
#include "appcore/device_type_palette.h"

#include "appcore/wizard_texts.h"
#include "model/device_library.h"
#include "model/device_type.h"
#include "model/project_device.h"
#include "model/project_devices.h"

namespace brevanti {

TDbDeviceType* AddDeviceTypeCopy(TDbDeviceTypes& types, const TDbDeviceType& type) {
    // A type already present gives nullptr, so callers can tell an addition from a duplicate.
    if (types.DeviceTypeByUID(type.GetUID()) != nullptr)
        return nullptr;
    return types.Add(type.CreateCopy());
}

bool RemoveDeviceType(TDbDeviceTypes& types, const TGuid& uid) {
    bool removed = false;
    // The walk runs from the end so that deleting entry i leaves the indices still to visit
    // unchanged. Every match goes, not only the first.
    for (int i = types.Count() - 1; i >= 0; --i) {
        if (types.Items(i).GetUID() == uid) {
            types.Delete(i);
            removed = true;
        }
    }
    return removed;
}

void DeviceTypesOfDevices(const TDbDevices& devices, TDbDeviceTypes& types) {
    types.Clear();
    // Three devices of one type yield a single entry, because AddDeviceTypeCopy skips the repeats.
    for (const auto& device : devices)
        AddDeviceTypeCopy(types, device->DeviceType());
}

std::string DeviceTypeEntryText(const TDbDeviceType& type) {
    return type.GetDeviceTypeName();
}

std::string DeviceTypeEntryDetail(const TDbDeviceType& type) {
    return texts::kVersionPrefix + type.GetVersion();
}

TDbOperationResult ApplyDeviceTypesToPalette(IDeviceLibrary& library, const TDbDeviceTypes& chosen,
                                             TDbDevices& defaultDevices) {
    const TDbOperationResult added = AddDefaultDevicesOfDeviceType(library, chosen, defaultDevices);
    // The walk runs backwards so that RemoveDevice(i) does not shift the devices still to be
    // checked.
    for (int i = defaultDevices.Count() - 1; i >= 0; --i)
        if (chosen.DeviceTypeByUID(defaultDevices.Items(i).DeviceType().GetUID()) == nullptr)
            defaultDevices.RemoveDevice(i);
    return added;
}

} // namespace brevanti

/*
 * Helpers built on the library interface. One fills a project's device list with a default device
 * for each type it lacks. The other maps a firmware name and version to the library type they
 * stand for.
 */
#include "model/device_library.h"

#include "model/device_type.h"
#include "model/nvx_version.h"
#include "model/project_devices.h"

namespace brevanti {

TDbOperationResult AddDefaultDevicesOfDeviceType(IDeviceLibrary& library, const TDbDeviceTypes& deviceTypes,
                                                 TDbDevices& devices) {
    // A failed type must not be hidden by a later one that reads: the first failure is what the caller sees, while
    // every type that reads is still added.
    TDbOperationResult result;
    for (const auto& type : deviceTypes) {
        // A type already in the list is skipped, so calling again adds no duplicates.
        if (devices.IndexOfDeviceType(type->GetUID()) >= 0)
            continue;
        auto device = std::make_unique<TDbDevice>();
        TDbOperationResult read;
        try {
            read = library.SqliteProjectDeviceReadAsDefault(type->GetUID(), *device);
        } catch (const std::exception& error) {
            read.LoadFromException(error);
        }
        if (read.NoError) {
            device->SetDeviceDescription(type->GetDeviceTypeName());
            devices.Add(std::move(device));
        } else if (result.NoError) {
            result = read;
        }
    }
    return result;
}

std::optional<TFirmwareTypeMatch> LibraryTypeForFirmware(IDeviceLibrary& library, const std::string& firmwareName,
                                                         const std::string& firmwareVersion) {
    TNvxVersionList versions;
    if (!library.FirmwareVersionsForFirmwareName(firmwareName, versions).NoError || versions.Count() == 0)
        return std::nullopt;
    // Example: with library versions 1.0, 1.2 and 2.0, firmware 1.5 matches 1.2, while firmware
    // 0.9 matches nothing.
    const TNvxVersion* match = versions.GreatestVersionLessThanOrEqualTo(firmwareVersion);
    if (!match)
        return std::nullopt;
    return TFirmwareTypeMatch{match->GetTagGUID(), match->ToString()};
}

} // namespace brevanti

#include "model/device_library.h"

#include "model/device_type.h"
#include "model/project_devices.h"

namespace brevanti {

TDbOperationResult AddDefaultDevicesOfDeviceType(IDeviceLibrary& library, const TDbDeviceTypes& deviceTypes,
                                                 TDbDevices& devices) {
    TDbOperationResult result;
    for (const auto& type : deviceTypes) {
        if (devices.IndexOfDeviceType(type->GetUID()) >= 0)
            continue;
        auto device = std::make_unique<TDbDevice>();
        try {
            result = library.SqliteProjectDeviceReadAsDefault(type->GetUID(), *device);
        } catch (const std::exception& error) {
            result.LoadFromException(error);
        }
        if (result.NoError) {
            device->SetDeviceDescription(type->GetDeviceTypeName());
            devices.Add(std::move(device));
        }
    }
    return result;
}

} // namespace brevanti

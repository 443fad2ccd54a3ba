#pragma once

#include "model/db_operation_result.h"
#include "model/guid.h"

#include <optional>
#include <string>

namespace brevanti {

class TDbDevice;
class TDbDevices;
class TDbDeviceImages;
class TDbDeviceType;
class TDbDeviceTypes;
class TDbParameterDefn;
class TNvxVersionList;
class TProjectDeviceChannels;

// The read side of the device-type library, as the rest of the system uses it. Every operation catches its own
// errors and reports them in the result; none raises.
class IDeviceLibrary {
public:
    virtual ~IDeviceLibrary() = default;

    // Fills one type. A UID that is not in the library succeeds and leaves the type cleared.
    virtual TDbOperationResult DeviceTypeRead(const TGuid& deviceTypeUID, TDbDeviceType& deviceType) = 0;
    // Empties the list, then fills it with the types offered for projects (those with an active part template
    // when onlyActive, else those with any part template), in ascending type name.
    virtual TDbOperationResult DeviceTypesByActiveLevelRead(TDbDeviceTypes& deviceTypes, bool onlyActive) = 0;
    // Empties the list, then appends one project channel (new project channel UID, no settings) per library
    // channel of the type, in ascending channel index.
    virtual TDbOperationResult ProjectChannelsForDeviceTypeRead(const TDbDeviceType& deviceType,
                                                                TProjectDeviceChannels& channels) = 0;
    // Adds the option texts of an enumeration parameter to its Enumerations map (not cleared first).
    virtual TDbOperationResult EnumerationsRead(TDbParameterDefn& parameterDefn) = 0;
    // Clears the list, then adds one version per library type of that firmware family, tagged with the type UID.
    virtual TDbOperationResult FirmwareVersionsForFirmwareName(const std::string& firmwareName,
                                                               TNvxVersionList& versions) = 0;
    // Empties the list, then adds every device picture.
    virtual TDbOperationResult DeviceImagesRead(TDbDeviceImages& deviceImages) = 0;
    // Replaces the device's type and channels with the library's type and channels, each channel carrying its
    // settings at their default values; the device's UID, radio ID and description stay.
    virtual TDbOperationResult SqliteProjectDeviceReadAsDefault(const TGuid& deviceTypeUID, TDbDevice& device) = 0;
};

// For each listed type, in order, that the device list does not yet hold: reads its default device from the
// library and, on success, names it after the type and appends it. Returns the first failed read, else success.
TDbOperationResult AddDefaultDevicesOfDeviceType(IDeviceLibrary& library, const TDbDeviceTypes& deviceTypes,
                                                 TDbDevices& devices);

// The library type a controller's firmware stands for: of the types of that firmware family, the one whose version
// is the greatest not newer than the firmware read. Nothing when the family is unknown or every type is newer.
struct TFirmwareTypeMatch {
    TGuid TypeUID;
    std::string Version; // the matched library version as text
};
std::optional<TFirmwareTypeMatch> LibraryTypeForFirmware(IDeviceLibrary& library, const std::string& firmwareName,
                                                         const std::string& firmwareVersion);

} // namespace brevanti

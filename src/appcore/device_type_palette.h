#pragma once

#include "model/db_operation_result.h"
#include "model/guid.h"

#include <string>

namespace brevanti {

class IDeviceLibrary;
class TDbDevices;
class TDbDeviceType;
class TDbDeviceTypes;

// A copy of the type appended unless the list holds one with its UID: the copy, or none.
TDbDeviceType* AddDeviceTypeCopy(TDbDeviceTypes& types, const TDbDeviceType& type);
// Removes every type with that UID; false when there was none.
bool RemoveDeviceType(TDbDeviceTypes& types, const TGuid& uid);
// Empties the list, then appends one copy of each distinct device type of the devices, in their order.
void DeviceTypesOfDevices(const TDbDevices& devices, TDbDeviceTypes& types);
// The text an entry of a device-type list shows, and its second line.
std::string DeviceTypeEntryText(const TDbDeviceType& type);
std::string DeviceTypeEntryDetail(const TDbDeviceType& type);

// Makes the palette of default devices follow the chosen types: a default device is added for every chosen type that
// has none, then every default device of a type no longer chosen is removed (with its links). A type whose default
// device the library cannot supply does not stop the rest; the first such failure is returned.
TDbOperationResult ApplyDeviceTypesToPalette(IDeviceLibrary& library, const TDbDeviceTypes& chosen,
                                             TDbDevices& defaultDevices);

} // namespace brevanti

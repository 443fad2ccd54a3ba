#pragma once

#include "model/db_operation_result.h"

#include <string_view>

namespace brevanti {

class TdmBrevanti;

// The sample library document built into the program (the data service's document shape).
std::string_view ShippedLibraryDocument();

// The start-up step for the library: when the application's library file is missing it is built from the shipped
// document (with the update's own builder), then the connection is opened. A failure is returned for the caller to
// report once; the program then goes on without device types.
TDbOperationResult PrepareDeviceLibrary(TdmBrevanti& application);

} // namespace brevanti

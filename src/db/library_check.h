#pragma once

#include "db/sqlite_database.h"
#include "model/db_operation_result.h"

#include <string>
#include <vector>

namespace brevanti {

// A table the library readers use, with every column they read from it.
struct TLibraryTableColumns {
    const char* Table;
    std::vector<const char*> Columns;
};
const std::vector<TLibraryTableColumns>& LibraryReaderSchema();

// What the readers need that the database lacks ("table X", "column X.Y"), or the empty text.
std::string MissingLibrarySchema(TSqliteConnection& connection);

// The check a newly built library passes before it takes the old one's place: every table and column the readers
// use is present, there is at least one device type, and one device type reads whole as a default device.
TDbOperationResult CheckLibraryFile(const std::string& path);

} // namespace brevanti

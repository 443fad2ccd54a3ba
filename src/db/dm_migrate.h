#pragma once

#include "db/library_fetch.h"
#include "db/sqlite_database.h"
#include "model/db_operation_result.h"
#include "radio/conversion_utils.h"

#include <functional>
#include <string>
#include <string_view>

namespace brevanti {

class TdmBrevanti;

// Texts of the update window.
inline constexpr const char* kUpdateWindowCaption = "Update Brevanti Database";
inline constexpr const char* kUpdateWindowTitle = "Updating Brevanti Database";
inline constexpr const char* kUpdateRunningText = "This may take a few moments...";
inline constexpr const char* kUpdateFailedText = "Update failed";

// Replaces the device library with one built from the data service's document. The new library is built into a
// temporary file beside the old one and checked before it takes the old one's place, so a failure at any step leaves
// the old library untouched and in use.
class TdmMigrate {
public:
    // application: the module whose library connection is closed while the files move and reopened afterwards;
    // may be none (the build command, tests).
    explicit TdmMigrate(TdmBrevanti* application = nullptr) : fApplication(application) {}

    // Percent done: 10 once the document is at hand, then a step per table of the document.
    std::function<void(int percent)> OnCompletionLevelNotice;

    // Fetches the document once and installs a library built from it at the application's library path (the
    // working folder's "NorvaleData.sdb" without an application module).
    TDbOperationResult UpdateDatabase(const TLibraryEndpoint& endpoint);
    // Builds a library from a document at hand, checks it and puts it at libraryPath.
    TDbOperationResult InstallLibraryFromDocument(const json& document, const std::string& libraryPath);

    // Builds a library file at path (which must not exist or be removable). A failed build leaves no file.
    TDbOperationResult CreateNewSQLiteNorvaleProductDb(const std::string& path, const json& document);
    // Creates every table of the document and inserts its rows, all in one transaction.
    TDbOperationResult CreateTablesFromSchemaJSON(TSqliteConnection& connection, const json& document);

    // The table's name in the database: its "SourceName" without "dbo."; raises unless a plain identifier.
    static std::string TableNameFromDefn(const json& table);
    static std::string JSONTableDefnToSqlTableCreate(const json& table);
    // The INSERT of one row with a bound parameter per column.
    static std::string JSONTableDefnToSqlInsertHeader(const json& table);
    static std::string SQLLiteDataTypeFromSchemaType(std::string_view name);

private:
    void Notify(int percent);
    void InsertRows(TSqliteConnection& connection, const json& table);
    static void CreateLookupIndexes(TSqliteConnection& connection);

    TdmBrevanti* fApplication;
};

// The "TableList" array of a document, or none when the document does not have the service's shape.
const json* LibraryDocumentTableList(const json& document);

} // namespace brevanti

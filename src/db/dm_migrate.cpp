/*
 * Rebuilds the device library from a JSON library document and installs it in place of the library
 * file. The document's FDBS/Manager/TableList entries each become a CREATE TABLE statement and a
 * prepared positional INSERT, run for every row inside one transaction, followed by lookup
 * indexes; the transaction is committed only when every table succeeded. Installation builds into
 * a fresh file beside the library, checks it, closes the application's connection when it uses the
 * same path, renames the new file over the old one and reopens. Progress goes to
 * OnCompletionLevelNotice from 10 up to at most 100.
 */
#include "db/dm_migrate.h"

#include "db/base64.h"
#include "db/dm_brevanti.h"
#include "db/library_check.h"
#include "db/working_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdlib.h>
#include <unistd.h>

namespace brevanti {

namespace {

// Document faults raised inside one table; CreateTablesFromSchemaJSON turns them into a result
// naming that table.
class EMigrateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string WithoutSchemaPrefix(std::string name) {
    // Each search restarts at the start of the name, so every prefix, wherever it is, is removed.
    for (size_t at = name.find("dbo."); at != std::string::npos; at = name.find("dbo."))
        name.erase(at, 4);
    return name;
}

std::string ColumnSourceName(const json& column) {
    // Every column must name itself, and only a plain identifier is accepted; the name is still
    // quoted where it is used.
    if (!column.is_object() || !column.contains("SourceName") || !column["SourceName"].is_string())
        throw EMigrateError("TdmMigrate.JSONTableDefnToSqlInsertHeader:  No Column Name Supplied");
    const std::string name = column["SourceName"].get<std::string>();
    if (!IsPlainSqlIdentifier(name))
        throw EMigrateError("Invalid column name in library document: " + name);
    return name;
}

// The key of the column's values inside a row: its "Name", else its "SourceName".
std::string ColumnRowKey(const json& column) {
    // A column without a string "Name" looks its row values up under "SourceName", which
    // ColumnSourceName has already checked.
    if (auto it = column.find("Name"); it != column.end() && it->is_string())
        return it->get<std::string>();
    return column["SourceName"].get<std::string>();
}

const json& ColumnListOf(const json& table, const std::string& tableName) {
    auto it = table.find("ColumnList");
    // An empty or missing list is rejected: a table without columns could be neither created nor
    // filled.
    if (it == table.end() || !it->is_array() || it->empty())
        throw EMigrateError("Table " + tableName + " has no columns");
    return *it;
}

// Round half to even, as the progress step is specified.
int ProgressStep(size_t elements) {
    // Spreads 90 points over the tables after the starting 10. Four tables: 22 rest 2, exactly
    // half, and 22 is even, so 22; seven tables: 12 rest 6, over half, so 13. The caller never
    // passes zero.
    const size_t whole = 90 / elements;
    const size_t rest = 90 % elements;
    if (2 * rest > elements || (2 * rest == elements && whole % 2 == 1))
        return static_cast<int>(whole + 1);
    return static_cast<int>(whole);
}

void RemoveDatabaseFiles(const std::string& path) {
    std::error_code ec;
    // Removes the file with its SQLite side files; a file that is absent or cannot be removed is
    // ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
}

void SyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    // Syncing the folder makes the rename itself durable, not only the file contents; a folder
    // that cannot be opened is skipped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh, unused name beside the library, so the build never touches the library itself.
std::string TemporaryPathBeside(const std::string& libraryPath) {
    std::string pattern = libraryPath + ".new-XXXXXX";
    // mkstemp replaces the X's with a unique suffix and creates the file empty, so no other caller
    // can take the same name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EMigrateError("Unable to create a temporary file beside " + libraryPath);
    ::close(fd);
    // The empty file stays behind; CreateNewSQLiteNorvaleProductDb removes it before creating the
    // database.
    return pattern;
}

} // namespace

// Returns a pointer into the document, valid for as long as the document lives, or null when any
// level is missing or of the wrong type.
const json* LibraryDocumentTableList(const json& document) {
    if (!document.is_object())
        return nullptr;
    auto fdbs = document.find("FDBS");
    if (fdbs == document.end() || !fdbs->is_object())
        return nullptr;
    auto manager = fdbs->find("Manager");
    if (manager == fdbs->end() || !manager->is_object())
        return nullptr;
    auto tables = manager->find("TableList");
    if (tables == manager->end() || !tables->is_array())
        return nullptr;
    return &*tables;
}

std::string TdmMigrate::SQLLiteDataTypeFromSchemaType(std::string_view name) {
    // ASCII lower-casing makes the match case-blind: "WideString" gives "TEXT".
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower == "widestring" || lower == "widememo" || lower == "ansistring")
        return "TEXT";
    if (lower == "int16" || lower == "int32")
        return "INTEGER";
    if (lower == "boolean")
        return "BOOLEAN";
    if (lower == "bytestring")
        return "BLOB";
    // An unknown type gives an empty string, and the column is created without a declared type.
    return "";
}

std::string TdmMigrate::TableNameFromDefn(const json& table) {
    auto it = table.find("SourceName");
    if (it == table.end() || !it->is_string())
        throw EMigrateError("A table of the library document has no name");
    // "dbo.DeviceType" becomes "DeviceType", the name the SQLite readers use.
    const std::string name = WithoutSchemaPrefix(it->get<std::string>());
    if (!IsPlainSqlIdentifier(name))
        throw EMigrateError("Invalid table name in library document: " + name);
    return name;
}

std::string TdmMigrate::JSONTableDefnToSqlTableCreate(const json& table) {
    const std::string tableName = TableNameFromDefn(table);
    const json& columns = ColumnListOf(table, tableName);
    // IF NOT EXISTS keeps the statement from failing on a table already present, so a repeated
    // name is caught by the duplicate check instead.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + QuoteSqlIdentifier(tableName) + "\n(\n";
    for (size_t i = 0; i < columns.size(); ++i) {
        const json& column = columns[i];
        sql += QuoteSqlIdentifier(ColumnSourceName(column));
        const auto dataType = column.find("DataType");
        const std::string type = dataType != column.end() && dataType->is_string()
                                     ? SQLLiteDataTypeFromSchemaType(dataType->get<std::string>())
                                     : "";
        if (!type.empty())
            sql += " " + type;
        const auto allowNull = column.find("AllowNull");
        // Only an explicit true allows nulls; a missing or non-boolean AllowNull gives NOT NULL.
        if (allowNull == column.end() || !allowNull->is_boolean() || !allowNull->get<bool>())
            sql += " NOT NULL";
        // Closes the last column with ")" and separates the others with ",\n".
        sql += i + 1 < columns.size() ? ",\n" : ")";
    }
    return sql;
}

std::string TdmMigrate::JSONTableDefnToSqlInsertHeader(const json& table) {
    const std::string tableName = TableNameFromDefn(table);
    const json& columns = ColumnListOf(table, tableName);
    std::string names;
    std::string values;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            names += ", ";
            values += ", ";
        }
        names += QuoteSqlIdentifier(ColumnSourceName(columns[i]));
        // Placeholders are positional, in column order, matching the indexes InsertRows binds.
        values += "?";
    }
    return "INSERT INTO " + QuoteSqlIdentifier(tableName) + "\n(" + names + ")\nVALUES (" + values + ")";
}

void TdmMigrate::Notify(int percent) {
    if (OnCompletionLevelNotice)
        OnCompletionLevelNotice(percent);
}

void TdmMigrate::InsertRows(TSqliteConnection& connection, const json& table) {
    const std::string tableName = TableNameFromDefn(table);
    auto rowList = table.find("RowList");
    // A table without a RowList, or with an empty one, is created empty.
    if (rowList == table.end())
        return;
    if (!rowList->is_array())
        throw EMigrateError("Table " + tableName + ": \"RowList\" is not an array");
    if (rowList->empty())
        return;
    const json& columns = ColumnListOf(table, tableName);
    std::vector<std::string> keys;
    std::vector<bool> blobs;
    for (const json& column : columns) {
        // Called for its checks only, so a bad column is rejected before any row is bound.
        ColumnSourceName(column);
        keys.push_back(ColumnRowKey(column));
        const auto dataType = column.find("DataType");
        // BLOB columns are marked by their declared type, since their values arrive as base64
        // strings.
        blobs.push_back(dataType != column.end() && dataType->is_string() &&
                        SQLLiteDataTypeFromSchemaType(dataType->get<std::string>()) == "BLOB");
    }
    TSqliteStatement insert = connection.Prepare(JSONTableDefnToSqlInsertHeader(table));
    size_t rowNumber = 0;
    for (const json& row : *rowList) {
        ++rowNumber;
        const auto original = row.is_object() ? row.find("Original") : row.end();
        if (!row.is_object() || original == row.end() || !original->is_object())
            throw EMigrateError("Table " + tableName + ": row " + std::to_string(rowNumber) +
                                " has no \"Original\" values");
        for (size_t i = 0; i < keys.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            const auto field = original->find(keys[i]);
            // A missing key and a JSON null both bind NULL; a NOT NULL column then rejects the
            // row.
            if (field == original->end() || field->is_null()) {
                insert.BindNull(index);
                continue;
            }
            // Every index is either bound or raises, so no value from the previous row survives
            // the Reset.
            switch (field->type()) {
            case json::value_t::boolean:
                // Booleans are stored as 0 and 1.
                insert.BindInt64(index, field->get<bool>() ? 1 : 0);
                break;
            case json::value_t::number_integer:
                insert.BindInt64(index, field->get<int64_t>());
                break;
            case json::value_t::number_unsigned: {
                const uint64_t value = field->get<uint64_t>();
                // Unsigned numbers above INT64_MAX have no SQLite integer to go into and are
                // rejected.
                if (value > static_cast<uint64_t>(INT64_MAX))
                    throw EMigrateError("Table " + tableName + ", column " + keys[i] + ": number out of range");
                insert.BindInt64(index, static_cast<int64_t>(value));
                break;
            }
            case json::value_t::number_float:
                insert.BindDouble(index, field->get<double>());
                break;
            case json::value_t::string:
                if (blobs[i]) {
                    const auto bytes = Base64Decode(field->get_ref<const std::string&>());
                    // A string in a BLOB column that is not valid base64 fails the table rather
                    // than storing text.
                    if (!bytes)
                        throw EMigrateError("Table " + tableName + ", column " + keys[i] + ": invalid base64 data");
                    insert.BindBlob(index, *bytes);
                } else {
                    insert.BindText(index, field->get_ref<const std::string&>());
                }
                break;
            default:
                // Arrays and objects have no column value and are rejected.
                throw EMigrateError("Table " + tableName + ", column " + keys[i] + ": unsupported value");
            }
        }
        insert.Step();
        // Reset lets one prepared statement serve every row.
        insert.Reset();
    }
}

void TdmMigrate::CreateLookupIndexes(TSqliteConnection& connection) {
    // The readers look rows up by these columns; without indexes every look-up scans its table.
    static const std::pair<const char*, const char*> kIndexes[] = {
        {"DeviceType", "DeviceTypeId"},
        {"DeviceType", "FirmwareName"},
        {"ProductGroup", "ProductGroupId"},
        {"DeviceChannel", "DeviceTypeId"},
        {"DeviceChannelType", "DeviceChannelTypeId"},
        {"NvxChannelFuncRx", "DeviceChannelId"},
        {"NvxChannelEepRx", "DeviceChannelId"},
        {"NvxChannelEepTx", "DeviceChannelId"},
        {"ParamInstance", "DeviceChannelId"},
        {"ParamDefn", "ParamDefnId"},
        {"ParamType", "ParamTypeId"},
        {"Enumeration", "ParamDefnId"},
        {"DeviceTypePartTemplate", "DeviceTypeId"},
    };
    for (const auto& [table, column] : kIndexes) {
        bool present = false;
        {
            // Lists the table's columns; a table absent from the document gives no rows, and its
            // index is skipped.
            auto info = connection.Prepare("SELECT name FROM pragma_table_info(?)");
            info.BindText(1, table);
            while (info.Step())
                if (info.AsText("name") == column)
                    present = true;
        }
        // Index names take the form ix_Table_Column, and IF NOT EXISTS keeps a repeated pair
        // harmless.
        if (present)
            connection.Execute("CREATE INDEX IF NOT EXISTS " +
                               QuoteSqlIdentifier(std::string("ix_") + table + "_" + column) + " ON " +
                               QuoteSqlIdentifier(table) + " (" + QuoteSqlIdentifier(column) + ")");
    }
}

TDbOperationResult TdmMigrate::CreateTablesFromSchemaJSON(TSqliteConnection& connection, const json& document) {
    TDbOperationResult result;
    Notify(10);
    const json* tables = LibraryDocumentTableList(document);
    // A document of the wrong shape fails before the transaction starts, so nothing is written.
    if (tables == nullptr) {
        result.LoadFromError("The library document does not have the expected shape (FDBS/Manager/TableList)");
        return result;
    }
    try {
        TSqliteTransaction transaction(connection);
        // An empty table list has no steps; progress then stays at 10 until the caller finishes.
        const int step = tables->empty() ? 0 : ProgressStep(tables->size());
        int progress = 10;
        // A table given twice would list every row twice; an entry that is not a table would be one missing. Either
        // way the document is not what its maker meant, and the library built from it would be wrong.
        std::set<std::string> seen;
        size_t index = 0;
        for (const json& table : *tables) {
            ++index;
            // After the first failure the remaining entries are skipped, but progress is still
            // reported for each.
            if (result.NoError && !table.is_object()) {
                result.LoadFromError("Entry " + std::to_string(index) + " of the library document's table list is " +
                                     "not a table");
            } else if (result.NoError) {
                // Stays "?" when the table has no usable name, so the error can still say which
                // kind of fault it was.
                std::string name = "?";
                try {
                    name = TableNameFromDefn(table);
                    std::string folded = name; // the engine's names ignore ASCII case
                    for (char& c : folded)
                        if (c >= 'A' && c <= 'Z')
                            c = static_cast<char>(c - 'A' + 'a');
                    // Folding first makes "DeviceType" and "devicetype" count as the same table.
                    if (!seen.insert(folded).second)
                        throw EMigrateError("given twice in the library document");
                    connection.Execute(JSONTableDefnToSqlTableCreate(table));
                    InsertRows(connection, table);
                } catch (const std::exception& e) {
                    result.LoadFromError("Table " + name + ": " + e.what());
                }
            }
            progress = std::min(100, progress + step);
            Notify(progress);
        }
        // Indexes are built and the transaction committed only when every table succeeded.
        if (result.NoError) {
            CreateLookupIndexes(connection);
            transaction.Commit();
        }
    } catch (const std::exception& e) {
        result.LoadFromError(e.what());
    }
    return result;
}

TDbOperationResult TdmMigrate::CreateNewSQLiteNorvaleProductDb(const std::string& path, const json& document) {
    TDbOperationResult result;
    std::error_code ec;
    // The file is removed first so the build starts from an empty database, never from old tables.
    std::filesystem::remove(path, ec);
    if (ec || std::filesystem::exists(path)) {
        result.LoadFromError("Unable to remove " + path);
        return result;
    }
    try {
        TSqliteConnection connection;
        connection.Open(path, TSqliteConnection::TOpenMode::omCreate);
        result = CreateTablesFromSchemaJSON(connection, document);
        connection.Close();
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    if (!result.NoError)
        RemoveDatabaseFiles(path);
    return result;
}

TDbOperationResult TdmMigrate::InstallLibraryFromDocument(const json& document, const std::string& libraryPath) {
    TDbOperationResult result;
    std::string temporary;
    try {
        temporary = TemporaryPathBeside(libraryPath);
    } catch (const std::exception& e) {
        result.LoadFromException(e);
        return result;
    }
    result = CreateNewSQLiteNorvaleProductDb(temporary, document);
    // A built file is checked as a library before it may replace the current one.
    if (result.NoError)
        result = CheckLibraryFile(temporary);
    if (!result.NoError) {
        RemoveDatabaseFiles(temporary);
        return result;
    }

    // Nothing may hold the library open while it is replaced.
    const bool ownsConnection = fApplication != nullptr && fApplication->DatabasePath() == libraryPath;
    const bool wasOpen = ownsConnection && fApplication->IsConnected();
    if (ownsConnection)
        fApplication->CloseConnection();
    std::error_code ec;
    // The new file lies in the library's own folder, so the rename replaces the library in one
    // step.
    std::filesystem::rename(temporary, libraryPath, ec);
    if (ec) {
        // On failure the old library stays as it was and the new file is discarded.
        RemoveDatabaseFiles(temporary);
        result.LoadFromError("Unable to replace " + libraryPath + ": " + ec.message());
    } else {
        SyncFolderOf(libraryPath);
    }
    if (wasOpen) {
        const TDbOperationResult reopened = fApplication->OpenConnection();
        // A reopen failure is reported only when the replacement itself succeeded, so a rename
        // error is not hidden.
        if (result.NoError && !reopened.NoError)
            result = reopened;
    }
    return result;
}

TDbOperationResult TdmMigrate::UpdateDatabase(const TLibraryEndpoint& endpoint) {
    const std::string libraryPath = fApplication != nullptr ? fApplication->DatabasePath() : WorkingLibraryPath();
    json document;
    // Without a library path there is nowhere to install, so nothing is fetched.
    if (libraryPath.empty()) {
        TDbOperationResult result;
        result.LoadFromError(kNoWorkingFolderText);
        return result;
    }
    TDbOperationResult result = FetchLibraryDocument(endpoint, document);
    if (!result.NoError)
        return result;
    return InstallLibraryFromDocument(document, libraryPath);
}

} // namespace brevanti

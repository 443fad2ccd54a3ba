#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brevanti {

// Every failure of the engine or of a column conversion; the library readers load its text into their results.
class ESqliteError : public std::runtime_error {
public:
    explicit ESqliteError(const std::string& message, int code = 0) : std::runtime_error(message), fCode(code) {}
    int Code() const { return fCode; }

private:
    int fCode;
};

// One prepared statement. Finalized by its destructor, so no cursor outlives the scope that ran it.
class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* db, std::string_view sql);
    ~TSqliteStatement();
    TSqliteStatement(TSqliteStatement&& other) noexcept;
    TSqliteStatement& operator=(TSqliteStatement&&) = delete;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Parameters by 1-based position, or by name (":NAME", matched without regard to case).
    int ParameterCount() const;
    int ParameterIndex(std::string_view name) const;
    void BindNull(int index);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, std::span<const uint8_t> value);
    void BindText(std::string_view name, std::string_view value) { BindText(ParameterIndex(name), value); }
    void BindInt64(std::string_view name, int64_t value) { BindInt64(ParameterIndex(name), value); }

    // True while a row is available; false once the statement is done.
    bool Step();
    void Reset();

    // Columns of the current row, by name without regard to case. Values convert the way the library's fields
    // do: NULL reads as 0, 0.0, false, the empty text or no bytes; anything that does not convert raises.
    int ColumnCount() const;
    std::string ColumnName(int index) const;
    int ColumnIndex(std::string_view name) const;
    bool HasColumn(std::string_view name) const;
    bool IsNull(std::string_view name) const;
    int64_t AsInt64(std::string_view name) const;
    int32_t AsInteger(std::string_view name) const;
    double AsDouble(std::string_view name) const;
    bool AsBoolean(std::string_view name) const;
    std::string AsText(std::string_view name) const;
    std::vector<uint8_t> AsBlob(std::string_view name) const;

private:
    void Check(int rc, const char* what) const;

    sqlite3* fDb = nullptr;
    sqlite3_stmt* fStmt = nullptr;
};

// A connection to one database file. Opening never creates a file unless asked to: a missing library must not
// turn into an empty one behind the reader's back.
class TSqliteConnection {
public:
    enum class TOpenMode { omReadOnly, omReadWrite, omCreate };

    TSqliteConnection() = default;
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    void Open(const std::string& path, TOpenMode mode);
    // Every statement of this connection must be finalized first; then the file may be moved or deleted.
    void Close();
    bool IsOpen() const { return fDb != nullptr; }
    const std::string& Path() const { return fPath; }

    // Runs every statement of the text (our own SQL only: nothing from outside is ever part of it).
    void Execute(std::string_view sql);
    TSqliteStatement Prepare(std::string_view sql);
    bool TableExists(std::string_view name);
    sqlite3* Handle() const { return fDb; }

private:
    sqlite3* fDb = nullptr;
    std::string fPath;
};

// Rolled back by its destructor unless committed.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteConnection& connection);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    void Commit();

private:
    TSqliteConnection& fConnection;
    bool fDone = false;
};

// Table and column names from outside must look like plain identifiers; they are then quoted.
bool IsPlainSqlIdentifier(std::string_view name);
std::string QuoteSqlIdentifier(std::string_view name);

} // namespace brevanti

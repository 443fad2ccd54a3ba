/*
 * Thin C++ wrapper over the SQLite C API. TSqliteConnection owns one sqlite3 handle opened
 * read-only, read-write or create. TSqliteStatement owns one prepared statement on that handle: it
 * binds parameters by index, steps through rows and converts columns looked up by name.
 * TSqliteTransaction issues BEGIN when built and ROLLBACK when destroyed unless Commit ran.
 * Library failures are raised as ESqliteError with SQLite's message and result code. A statement
 * keeps the raw handle, not the connection, so it must be destroyed before its connection closes.
 */
#include "db/sqlite_database.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace brevanti {

namespace {

// Folds only ASCII A–Z; other bytes, including UTF-8 sequences, must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

// Only spaces and tabs are stripped, so a value such as "12\n" still fails numeric conversion.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string FieldError(std::string_view column, std::string_view text, const char* kind) {
    return "'" + std::string(text) + "' is not a valid " + kind + " value for field '" + std::string(column) + "'";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : fDb(db) {
    if (db == nullptr)
        throw ESqliteError("The library database is not open");
    // On failure SQLite leaves the statement pointer null and finalizing null does nothing; the
    // message is copied before the throw.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &fStmt, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(fStmt);
        fStmt = nullptr;
        throw ESqliteError(message, rc);
    }
    // SQL made only of blanks or a comment prepares without error but yields no statement, which
    // is refused here.
    if (fStmt == nullptr)
        throw ESqliteError("Empty SQL statement");
}

TSqliteStatement::~TSqliteStatement() {
    if (fStmt != nullptr)
        sqlite3_finalize(fStmt);
}

// The moved-from statement keeps its handle but loses its statement, so its destructor finalizes
// nothing.
TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept : fDb(other.fDb), fStmt(other.fStmt) {
    other.fStmt = nullptr;
}

void TSqliteStatement::Check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        throw ESqliteError(std::string(what) + ": " + sqlite3_errmsg(fDb), rc);
}

int TSqliteStatement::ParameterCount() const {
    return sqlite3_bind_parameter_count(fStmt);
}

// Both names are compared without their leading sign and regardless of case: ":Id", "@id" and "id"
// all find a parameter written :ID. Unnamed "?" parameters have no name and are skipped; a name
// that is never found raises.
int TSqliteStatement::ParameterIndex(std::string_view name) const {
    const int count = ParameterCount();
    for (int i = 1; i <= count; ++i) {
        const char* p = sqlite3_bind_parameter_name(fStmt, i);
        if (p == nullptr)
            continue;
        std::string_view candidate(p);
        if (!candidate.empty())
            candidate.remove_prefix(1); // the ":", "@" or "$" sign
        std::string_view wanted = name;
        if (!wanted.empty() && (wanted.front() == ':' || wanted.front() == '@' || wanted.front() == '$'))
            wanted.remove_prefix(1);
        if (EqualsNoCase(candidate, wanted))
            return i;
    }
    throw ESqliteError("Parameter '" + std::string(name) + "' not found");
}

void TSqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(fStmt, index), "bind");
}

void TSqliteStatement::BindInt64(int index, int64_t value) {
    Check(sqlite3_bind_int64(fStmt, index, value), "bind");
}

void TSqliteStatement::BindDouble(int index, double value) {
    Check(sqlite3_bind_double(fStmt, index, value), "bind");
}

void TSqliteStatement::BindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be a view of a temporary that
    // ends right after the call.
    Check(sqlite3_bind_text64(fStmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), "bind");
}

void TSqliteStatement::BindBlob(int index, std::span<const uint8_t> value) {
    // A zero-length blob must stay a blob, not turn into NULL through a null data pointer.
    static const uint8_t kEmpty = 0;
    const void* data = value.empty() ? &kEmpty : value.data();
    Check(sqlite3_bind_blob64(fStmt, index, data, value.size(), SQLITE_TRANSIENT), "bind");
}

// Returns true for each row and false once the statement is done; any other result code raises
// with the connection's message.
bool TSqliteStatement::Step() {
    const int rc = sqlite3_step(fStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw ESqliteError(sqlite3_errmsg(fDb), rc);
}

// Rewinds and clears all bindings, so parameters not bound again before the next Step read as
// NULL. Reset's return code repeats the last Step error, which Step has already raised.
void TSqliteStatement::Reset() {
    sqlite3_reset(fStmt);
    sqlite3_clear_bindings(fStmt);
}

int TSqliteStatement::ColumnCount() const {
    return sqlite3_column_count(fStmt);
}

std::string TSqliteStatement::ColumnName(int index) const {
    const char* name = sqlite3_column_name(fStmt, index);
    return name != nullptr ? name : "";
}

// Searches the result columns by name, ignoring case, and the first match wins. Every As call
// repeats this search, so the cost of each read grows with the column count.
int TSqliteStatement::ColumnIndex(std::string_view name) const {
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        const char* p = sqlite3_column_name(fStmt, i);
        if (p != nullptr && EqualsNoCase(p, name))
            return i;
    }
    throw ESqliteError("Field '" + std::string(name) + "' not found");
}

bool TSqliteStatement::HasColumn(std::string_view name) const {
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        const char* p = sqlite3_column_name(fStmt, i);
        if (p != nullptr && EqualsNoCase(p, name))
            return true;
    }
    return false;
}

bool TSqliteStatement::IsNull(std::string_view name) const {
    return sqlite3_column_type(fStmt, ColumnIndex(name)) == SQLITE_NULL;
}

// NULL reads as 0. A float is accepted only when whole and within about ±9.2e18, inside the int64
// range: 3.0 gives 3, while 3.5 raises. Text is trimmed and a leading '+' skipped, because
// from_chars rejects it: " +42 " gives 42. "42abc" raises because parsing stops before the end. A
// blob raises.
int64_t TSqliteStatement::AsInt64(std::string_view name) const {
    const int col = ColumnIndex(name);
    switch (sqlite3_column_type(fStmt, col)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(fStmt, col);
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(fStmt, col);
        if (!std::isfinite(v) || v != std::floor(v) || v < -9.2e18 || v > 9.2e18)
            throw ESqliteError(FieldError(name, std::to_string(v), "integer"));
        return static_cast<int64_t>(v);
    }
    case SQLITE_TEXT: {
        const std::string text = AsText(name);
        const std::string_view t = Trimmed(text);
        int64_t value = 0;
        const char* first = t.data();
        if (!t.empty() && t.front() == '+')
            ++first;
        const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
        if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
            throw ESqliteError(FieldError(name, text, "integer"));
        return value;
    }
    default:
        throw ESqliteError(FieldError(name, "(blob)", "integer"));
    }
}

// Narrows with a range test: a stored 3000000000 raises instead of wrapping.
int32_t TSqliteStatement::AsInteger(std::string_view name) const {
    const int64_t v = AsInt64(name);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ESqliteError(FieldError(name, std::to_string(v), "integer"));
    return static_cast<int32_t>(v);
}

double TSqliteStatement::AsDouble(std::string_view name) const {
    const int col = ColumnIndex(name);
    switch (sqlite3_column_type(fStmt, col)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(fStmt, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(fStmt, col);
    case SQLITE_TEXT: {
        const std::string text = AsText(name);
        const std::string_view t = Trimmed(text);
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        // from_chars accepts "inf" and "nan", so the isfinite test is what refuses them.
        if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(value))
            throw ESqliteError(FieldError(name, text, "floating point"));
        return value;
    }
    default:
        throw ESqliteError(FieldError(name, "(blob)", "floating point"));
    }
}

// Numbers are true when nonzero. Text must be, after trimming, "true" or "false" in any letter
// case, or "1" or "0"; "yes" or "2" raises.
bool TSqliteStatement::AsBoolean(std::string_view name) const {
    const int col = ColumnIndex(name);
    switch (sqlite3_column_type(fStmt, col)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(fStmt, col) != 0;
    case SQLITE_FLOAT:
        return sqlite3_column_double(fStmt, col) != 0.0;
    case SQLITE_TEXT: {
        const std::string text = AsText(name);
        const std::string_view t = Trimmed(text);
        if (EqualsNoCase(t, "true") || t == "1")
            return true;
        if (EqualsNoCase(t, "false") || t == "0")
            return false;
        throw ESqliteError(FieldError(name, text, "boolean"));
    }
    default:
        throw ESqliteError(FieldError(name, "(blob)", "boolean"));
    }
}

// NULL and the empty text both read as ""; IsNull tells them apart. Exactly the reported byte
// count is copied, so embedded zero bytes are kept. The text is fetched before the byte count so
// that the count describes the converted text.
std::string TSqliteStatement::AsText(std::string_view name) const {
    const int col = ColumnIndex(name);
    if (sqlite3_column_type(fStmt, col) == SQLITE_NULL)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, col));
    const int size = sqlite3_column_bytes(fStmt, col);
    return text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// NULL and a zero-length blob both read as an empty vector.
std::vector<uint8_t> TSqliteStatement::AsBlob(std::string_view name) const {
    const int col = ColumnIndex(name);
    if (sqlite3_column_type(fStmt, col) == SQLITE_NULL)
        return {};
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(fStmt, col));
    const int size = sqlite3_column_bytes(fStmt, col);
    if (data == nullptr || size <= 0)
        return {};
    return std::vector<uint8_t>(data, data + size);
}

// ---------------------------------------------------------------------------------------------------------------

TSqliteConnection::~TSqliteConnection() {
    // The v2 close defers when statements are still alive rather than failing, so destruction
    // never leaves the handle open.
    if (fDb != nullptr)
        sqlite3_close_v2(fDb);
}

// Any handle already held is closed first, so calling Open again moves the object to the new file.
// FULLMUTEX opens the handle in serialized threading mode.
void TSqliteConnection::Open(const std::string& path, TOpenMode mode) {
    Close();
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case TOpenMode::omReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case TOpenMode::omReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case TOpenMode::omCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and that handle must be closed;
        // it is null only when no memory could be allocated.
        std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw ESqliteError(message + ": " + path, rc);
    }
    fDb = db;
    fPath = path;
    // With extended codes on, a code in ESqliteError can be a precise one such as a
    // unique-constraint failure rather than the plain constraint code.
    sqlite3_extended_result_codes(fDb, 1);
    // Page size takes effect only on a new, empty database, hence only in create mode and before
    // any table exists.
    if (mode == TOpenMode::omCreate)
        Execute("PRAGMA page_size=4096");
}

void TSqliteConnection::Close() {
    if (fDb == nullptr)
        return;
    // sqlite3_close refuses while a statement is alive: that would be a statement outliving its operation, and the
    // file must not be moved under it. Fall back to the deferred close so the handle is never leaked.
    if (sqlite3_close(fDb) != SQLITE_OK)
        sqlite3_close_v2(fDb);
    fDb = nullptr;
    fPath.clear();
}

void TSqliteConnection::Execute(std::string_view sql) {
    if (fDb == nullptr)
        throw ESqliteError("The library database is not open");
    // Runs every statement of the text in turn.
    const char* next = sql.data();
    const char* end = sql.data() + sql.size();
    while (next < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(fDb, next, static_cast<int>(end - next), &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw ESqliteError(sqlite3_errmsg(fDb), rc);
        }
        // tail points just past the statement that was prepared, so each pass consumes one
        // statement of the text.
        next = tail != nullptr ? tail : end;
        if (stmt == nullptr) // only blanks or a comment remained
            continue;
        // Rows are stepped through and dropped, so a SELECT in the text runs but returns nothing
        // to the caller.
        do
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
        // The message is copied before finalize, which can change the connection's error text.
        std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(fDb);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw ESqliteError(message, rc);
    }
}

// With no connection open, the statement constructor raises rather than preparing on a null
// handle.
TSqliteStatement TSqliteConnection::Prepare(std::string_view sql) {
    return TSqliteStatement(fDb, sql);
}

bool TSqliteConnection::TableExists(std::string_view name) {
    // The match ignores case, as SQLite identifiers do, and counts tables only, not views.
    auto statement = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    statement.BindText(1, name);
    return statement.Step();
}

// ---------------------------------------------------------------------------------------------------------------

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& connection) : fConnection(connection) {
    // SQLite does not nest transactions, so a second live transaction on the same connection fails
    // at this BEGIN.
    fConnection.Execute("BEGIN");
}

// If Commit raised, fDone is still false and a rollback is tried here. Any error from ROLLBACK is
// swallowed, so the destructor never throws during stack unwinding.
TSqliteTransaction::~TSqliteTransaction() {
    if (!fDone) {
        try {
            fConnection.Execute("ROLLBACK");
        } catch (...) {
        }
    }
}

void TSqliteTransaction::Commit() {
    fConnection.Execute("COMMIT");
    fDone = true;
}

// ---------------------------------------------------------------------------------------------------------------

bool IsPlainSqlIdentifier(std::string_view name) {
    // ASCII only: a letter or underscore first, then letters, digits or underscores; "dbo.Table",
    // "2nd" and "" are refused.
    if (name.empty())
        return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(name.front()))
        return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string QuoteSqlIdentifier(std::string_view name) {
    // The name is quoted only after it passes the check, so it cannot contain a quote; quoting
    // lets keywords such as Order serve as names.
    if (!IsPlainSqlIdentifier(name))
        throw ESqliteError("Invalid identifier: " + std::string(name));
    return "\"" + std::string(name) + "\"";
}

} // namespace brevanti

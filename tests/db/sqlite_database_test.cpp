/*
 * Exercises the SQLite wrapper through one-row SELECTs of literals. The tests cover typed column
 * reads, lookup of columns and named parameters regardless of case, transactions that roll back
 * unless committed, open modes that must not create a file, and identifier quoting. Each test
 * opens its own in-memory database, so no state passes from one test to the next.
 */
#include "db/sqlite_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace brevanti {
namespace {

// One stored value read back through each conversion: the expected result, or none when the read must raise.
TEST(SqliteDatabaseTest, ColumnConversionsAcceptWhatTheLibraryStoresAndRejectTheRest) {
    // Text is not optional, so AsText must succeed on every literal. NULL reads as the empty
    // string, and the one-byte blob must keep its zero byte and its length of one.
    struct Case {
        const char* Literal;
        std::optional<int64_t> Integer;
        std::optional<double> Real;
        std::optional<bool> Boolean;
        std::string Text;
    };
    // Worked rows: ' 12 ' is text with spaces and still reads as integer 12, but not as a boolean.
    // 4.0 reads as integer 4 while 2.5 makes AsInt64 throw, so an integer read accepts a real only
    // when it has no fraction. 'true' and 'False' read as booleans whatever their case, but
    // '-3.25' does not. NULL reads as zero and false everywhere.
    const std::vector<Case> cases = {
        {"NULL", 0, 0.0, false, ""},
        {"1", 1, 1.0, true, "1"},
        {"0", 0, 0.0, false, "0"},
        {"'true'", std::nullopt, std::nullopt, true, "true"},
        {"'False'", std::nullopt, std::nullopt, false, "False"},
        {"' 12 '", 12, 12.0, std::nullopt, " 12 "},
        {"'1x'", std::nullopt, std::nullopt, std::nullopt, "1x"},
        {"2.5", std::nullopt, 2.5, true, "2.5"},
        {"4.0", 4, 4.0, true, "4.0"},
        {"'-3.25'", std::nullopt, -3.25, std::nullopt, "-3.25"},
        {"''", std::nullopt, std::nullopt, std::nullopt, ""},
        {"x'00'", std::nullopt, std::nullopt, std::nullopt, std::string(1, '\0')},
    };
    // The in-memory database lives only as long as this connection object.
    TSqliteConnection connection;
    connection.Open(":memory:", TSqliteConnection::TOpenMode::omCreate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Literal);
        // The literal is spliced into the SQL text. Aliasing it to Value gives every case the same
        // column name to look up.
        auto query = connection.Prepare(std::string("SELECT ") + c.Literal + " AS Value");
        // Step must produce the single row before any As reader is called.
        ASSERT_TRUE(query.Step());
        // Generic lambda: each call is built for that optional's type and the reader's return
        // type, so EXPECT_EQ compares like with like. An empty optional turns the check into
        // EXPECT_THROW.
        auto check = [&](auto expected, auto read) {
            if (expected)
                EXPECT_EQ(read(), *expected);
            else
                EXPECT_THROW(read(), ESqliteError);
        };
        // The three reads spell the column as value, VALUE and Value, so each one also checks that
        // column lookup ignores case.
        check(c.Integer, [&] { return query.AsInt64("value"); });
        check(c.Real, [&] { return query.AsDouble("VALUE"); });
        check(c.Boolean, [&] { return query.AsBoolean("Value"); });
        EXPECT_EQ(query.AsText("Value"), c.Text);
    }
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value. It fits AsInt64, but
    // AsInteger must throw rather than wrap.
    auto big = connection.Prepare("SELECT 4294967296 AS Value");
    ASSERT_TRUE(big.Step());
    EXPECT_THROW(big.AsInteger("Value"), ESqliteError);
    // An unknown column name throws, even from AsText, which succeeds for every stored value
    // above.
    EXPECT_THROW(big.AsText("Missing"), ESqliteError);
}

// Both the leading colon and the letter case of a parameter name are ignored: "activeLevel" binds
// :ACTIVELEVEL. A quote inside a bound text value comes back unchanged. An absent name makes
// ParameterIndex throw.
TEST(SqliteDatabaseTest, ParametersBindByNameWithoutRegardToCase) {
    TSqliteConnection connection;
    connection.Open(":memory:", TSqliteConnection::TOpenMode::omCreate);
    auto query = connection.Prepare("SELECT :DeviceTypeId AS A, :ACTIVELEVEL AS B");
    query.BindText(":DEVICETYPEID", "x'y");
    query.BindInt64("activeLevel", 1);
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.AsText("A"), "x'y");
    EXPECT_EQ(query.AsInt64("B"), 1);
    EXPECT_THROW(query.ParameterIndex(":Other"), ESqliteError);
}

// The first transaction goes out of scope without Commit and so rolls back. group_concat returning
// exactly "2" shows that row 1 is gone and row 2 is kept.
TEST(SqliteDatabaseTest, TransactionRollsBackUnlessCommitted) {
    TSqliteConnection connection;
    connection.Open(":memory:", TSqliteConnection::TOpenMode::omCreate);
    connection.Execute("CREATE TABLE T (A INTEGER)");
    {
        TSqliteTransaction transaction(connection);
        connection.Execute("INSERT INTO T VALUES (1)");
    }
    {
        TSqliteTransaction transaction(connection);
        connection.Execute("INSERT INTO T VALUES (2)");
        transaction.Commit();
    }
    auto query = connection.Prepare("SELECT group_concat(A) AS Rows FROM T");
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.AsText("Rows"), "2");
}

TEST(SqliteDatabaseTest, OpeningNeverCreatesAFileUnlessAsked) {
    const std::string path = "/tmp/brevanti-no-such-library.sdb";
    TSqliteConnection connection;
    // Neither read-only nor read-write mode may create the missing file. Both opens must throw,
    // and the connection must stay closed afterwards.
    EXPECT_THROW(connection.Open(path, TSqliteConnection::TOpenMode::omReadOnly), ESqliteError);
    EXPECT_THROW(connection.Open(path, TSqliteConnection::TOpenMode::omReadWrite), ESqliteError);
    EXPECT_FALSE(connection.IsOpen());
}

TEST(SqliteDatabaseTest, OnlyPlainIdentifiersAreAccepted) {
    // Accepted names start with an ASCII letter or underscore and continue with letters, digits or
    // underscores. Empty names, a leading digit, spaces, quotes, semicolons, dots and non-ASCII
    // bytes are all rejected.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"DeviceType", true},   {"_x1", true},   {"Param_Instance2", true}, {"", false},      {"1Table", false},
        {"Device Type", false}, {"a\"b", false}, {"x;DROP", false},         {"dbo.T", false}, {"T\xC3\xA4", false},
    };
    for (const auto& [name, plain] : cases) {
        EXPECT_EQ(IsPlainSqlIdentifier(name), plain) << name;
        // QuoteSqlIdentifier wraps an accepted name in double quotes unchanged and throws for
        // every rejected one.
        if (plain)
            EXPECT_EQ(QuoteSqlIdentifier(name), "\"" + std::string(name) + "\"");
        else
            EXPECT_THROW(QuoteSqlIdentifier(name), ESqliteError) << name;
    }
}

} // namespace
} // namespace brevanti

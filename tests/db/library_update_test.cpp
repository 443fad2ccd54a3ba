/*
 * Exercises building the device library from a JSON document and updating it over HTTP. Small
 * helpers build documents shaped as FDBS, Manager, TableList, with each table's ColumnList and
 * RowList. The builder tests check the generated SQL, how values are stored, the progress notices,
 * rollback and indexes. The update tests serve a reply from a LibraryTestServer and run
 * UpdateDatabase against it. Each failing case must keep the old library file and connection in
 * use, while a success replaces and reopens the library.
 */
#include "library_fixture.h"
#include "library_server.h"

#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "db/library_fetch.h"
#include "model/device_type.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace brevanti::testing {
namespace {

json Column(const std::string& name, const std::string& type, bool allowNull) {
    return {{"Name", name}, {"SourceName", name}, {"DataType", type}, {"AllowNull", allowNull}};
}

// Each row is wrapped with a RowID that counts from 0 in list order, taken as the size before each
// push. SourceName gets the "dbo." prefix.
json Table(const std::string& name, json columns, json rows = json::array()) {
    json rowList = json::array();
    for (auto& row : rows)
        rowList.push_back({{"RowID", rowList.size()}, {"Original", row}});
    return {{"Name", name}, {"SourceName", "dbo." + name}, {"ColumnList", columns}, {"RowList", rowList}};
}

json Document(json tables) {
    return {{"FDBS", {{"Version", 15}, {"Manager", {{"TableList", tables}}}}}};
}

TEST(LibraryBuilderTest, CreateStatementFollowsTheColumnDefinitions) {
    const json table = Table("dbo.Sample", {Column("Id", "WideString", false), Column("Count", "Int32", true),
                                            Column("Small", "int16", false), Column("Memo", "WideMemo", true),
                                            Column("Flag", "Boolean", false), Column("Picture", "ByteString", true),
                                            Column("Ratio", "Double", true)});
    // Types map as the expected text shows: WideString and WideMemo to TEXT, Int32 and int16 to
    // INTEGER, Boolean to BOOLEAN, ByteString to BLOB, and Double to no declared type. AllowNull
    // false adds NOT NULL.
    EXPECT_EQ(TdmMigrate::JSONTableDefnToSqlTableCreate(table),
              "CREATE TABLE IF NOT EXISTS \"Sample\"\n(\n\"Id\" TEXT NOT NULL,\n\"Count\" INTEGER,\n"
              "\"Small\" INTEGER NOT NULL,\n\"Memo\" TEXT,\n\"Flag\" BOOLEAN NOT NULL,\n\"Picture\" BLOB,\n\"Ratio\")");
    // The insert lists every column in order with one ? each, so values are bound rather than
    // written into the SQL.
    EXPECT_EQ(TdmMigrate::JSONTableDefnToSqlInsertHeader(table),
              "INSERT INTO \"Sample\"\n(\"Id\", \"Count\", \"Small\", \"Memo\", \"Flag\", \"Picture\", \"Ratio\")\n"
              "VALUES (?, ?, ?, ?, ?, ?, ?)");
}

TEST(LibraryBuilderTest, RowValuesAreStoredExactlyAsTheDocumentCarriesThem) {
    const json columns = {Column("Text", "WideString", true), Column("Number", "Int32", true),
                          Column("Real", "Double", true), Column("Flag", "Boolean", true),
                          Column("Picture", "ByteString", true)};
    // Each row: values in the document, then the stored value and storage class, per column.
    struct Case {
        json Original;
        std::vector<std::pair<std::string, std::string>> Stored;
    };
    // The SQL-like text comes back verbatim, which shows that values are bound. Boolean true and
    // false become integers 1 and 0. ByteString text is base64 and is stored decoded, as the hex
    // column shows. An empty string gives a zero-length blob, not NULL.
    const std::vector<Case> cases = {
        {{{"Text", "O'Brien's \"room\"; DROP TABLE Sample; --"},
          {"Number", 42},
          {"Real", 2.5},
          {"Flag", true},
          {"Picture", "iVBORw0K"}},
         {{"O'Brien's \"room\"; DROP TABLE Sample; --", "text"},
          {"42", "integer"},
          {"2.5", "real"},
          {"1", "integer"},
          {"89504E470D0A", "blob"}}},
        {{{"Text", nullptr}, {"Number", -7}, {"Real", nullptr}, {"Flag", false}, {"Picture", ""}},
         {{"", "null"}, {"-7", "integer"}, {"", "null"}, {"0", "integer"}, {"", "blob"}}},
        {{{"Text", "\u00B0C"}, {"Number", "12"}}, // absent members are NULL; digits in text stay numbers
         {{"\u00B0C", "text"}, {"12", "integer"}, {"", "null"}, {"", "null"}, {"", "null"}}},
    };
    json rows = json::array();
    for (const auto& c : cases)
        rows.push_back(c.Original);
    char folder[] = "/tmp/brevanti-build-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/values.sdb";
    TdmMigrate migrate;
    const auto result = migrate.CreateNewSQLiteNorvaleProductDb(path, Document({Table("Sample", columns, rows)}));
    ASSERT_TRUE(result.NoError) << result.ErrorMessage;

    TSqliteConnection connection;
    connection.Open(path, TSqliteConnection::TOpenMode::omReadOnly);
    // typeof gives each value's storage class and hex prints blobs, so both can be compared as
    // text.
    auto query = connection.Prepare("SELECT Text, typeof(Text) AS t0, Number, typeof(Number) AS t1, Real, "
                                    "typeof(Real) AS t2, Flag, typeof(Flag) AS t3, hex(Picture) AS Picture, "
                                    "typeof(Picture) AS t4 FROM Sample ORDER BY rowid");
    const char* names[] = {"Text", "Number", "Real", "Flag", "Picture"};
    for (size_t row = 0; row < cases.size(); ++row) {
        ASSERT_TRUE(query.Step());
        for (size_t col = 0; col < 5; ++col) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + names[col]);
            EXPECT_EQ(query.AsText(names[col]), cases[row].Stored[col].first);
            EXPECT_EQ(query.AsText("t" + std::to_string(col)), cases[row].Stored[col].second);
        }
    }
    // No extra rows: exactly one row is stored per document row.
    EXPECT_FALSE(query.Step());
    connection.Close();
    std::filesystem::remove_all(folder);
}

TEST(LibraryBuilderTest, ProgressAdvancesPerTableAndStopsAtOneHundred) {
    // Each expected list starts at 10 and then adds a fixed step per table, capped at 100. Two
    // tables step 45, giving 55 and 100. Four tables step 22 and end at 98 with no 100. Seven
    // tables step 13, and the last value, 10 plus 13 times 7 or 101, is cut to 100.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {2, {10, 55, 100}},
        {4, {10, 32, 54, 76, 98}},
        {7, {10, 23, 36, 49, 62, 75, 88, 100}},
    };
    for (const auto& [count, expected] : cases) {
        json tables = json::array();
        for (int i = 0; i < count; ++i)
            tables.push_back(Table("T" + std::to_string(i), {Column("A", "Int32", true)}));
        TSqliteConnection connection;
        connection.Open(":memory:", TSqliteConnection::TOpenMode::omCreate);
        TdmMigrate migrate;
        std::vector<int> seen;
        migrate.OnCompletionLevelNotice = [&](int percent) { seen.push_back(percent); };
        EXPECT_TRUE(migrate.CreateTablesFromSchemaJSON(connection, Document(tables)).NoError);
        EXPECT_EQ(seen, expected) << count << " tables";
        // Tables without rows are created all the same.
        EXPECT_TRUE(connection.TableExists("T" + std::to_string(count - 1)));
    }
}

TEST(LibraryBuilderTest, AFailingTableUndoesTheWholeBuildAndSkipsTheRest) {
    // Second declares A NOT NULL and its second row is null, so the build fails in the middle
    // table.
    const json tables = {Table("First", {Column("A", "Int32", true)}, {{{"A", 1}}}),
                         Table("Second", {Column("A", "Int32", false)}, {{{"A", 1}}, {{"A", nullptr}}}),
                         Table("Third", {Column("A", "Int32", true)}, {{{"A", 3}}})};
    TSqliteConnection connection;
    connection.Open(":memory:", TSqliteConnection::TOpenMode::omCreate);
    TdmMigrate migrate;
    std::vector<int> seen;
    migrate.OnCompletionLevelNotice = [&](int percent) { seen.push_back(percent); };
    const TDbOperationResult result = migrate.CreateTablesFromSchemaJSON(connection, Document(tables));
    EXPECT_FALSE(result.NoError);
    EXPECT_NE(result.ErrorMessage.find("Table Second: NOT NULL constraint failed"), std::string::npos)
        << result.ErrorMessage;
    // With three tables the step is 30, and the notices still reach 100 after the failure.
    EXPECT_EQ(seen, (std::vector<int>{10, 40, 70, 100}));
    // All three tables are gone, First included, so the whole build is undone together.
    for (const char* name : {"First", "Second", "Third"})
        EXPECT_FALSE(connection.TableExists(name)) << name;
}

TEST(LibraryBuilderTest, BuiltLibraryIndexesTheReadersLookups) {
    char folder[] = "/tmp/brevanti-build-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/NorvaleData.sdb";
    BuildLibrary(SampleDocument(), path);
    TSqliteConnection connection;
    connection.Open(path, TSqliteConnection::TOpenMode::omReadOnly);
    for (const char* index :
         {"ix_DeviceChannel_DeviceTypeId", "ix_ParamInstance_DeviceChannelId", "ix_NvxChannelEepRx_DeviceChannelId",
          "ix_NvxChannelEepTx_DeviceChannelId", "ix_NvxChannelFuncRx_DeviceChannelId", "ix_Enumeration_ParamDefnId",
          "ix_DeviceType_FirmwareName"}) {
        // Each index name must be present in sqlite_master after the build.
        auto query = connection.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
        query.BindText(1, index);
        EXPECT_TRUE(query.Step()) << index;
    }
    connection.Close();
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------------------------

class LibraryUpdateTest : public WorkingFolderTest {
protected:
    void SetUp() override {
        WorkingFolderTest::SetUp();
        fEndpoint.Host = "127.0.0.1";
        // Short time-outs on the loopback address. The time-out case lowers ReadTimeout further.
        fEndpoint.ConnectTimeout = std::chrono::milliseconds(2000);
        fEndpoint.ReadTimeout = std::chrono::milliseconds(2000);
    }

    int OfferedTypeCount(TdmBrevanti& app) {
        TDbDeviceTypes types;
        const auto result = app.DeviceTypesByActiveLevelRead(types, true);
        // A failed read is reported, but the count is still returned, so the caller's count check
        // fails as well.
        EXPECT_TRUE(result.NoError) << result.ErrorMessage;
        return types.Count();
    }

    TLibraryEndpoint fEndpoint;
};

TEST_F(LibraryUpdateTest, EveryFailureLeavesTheOldLibraryInPlaceAndInUse) {
    json sample = SampleDocument();
    // Copies the sample, applies one change and serialises it, so each case starts from an intact
    // document.
    auto with = [&](const std::function<void(json&)>& change) {
        json document = sample;
        change(document);
        return document.dump();
    };
    struct Case {
        const char* Name;
        LibraryTestServer::Reply Reply;
        std::string Expected; // part of the failure message
        // Applied after the port is set to the test server's, so a case can replace the port or
        // lower a limit.
        std::function<void(TLibraryEndpoint&)> Endpoint;
    };
    // Each case breaks one step: the HTTP reply, the connection, parsing, the size cap, identifier
    // checks, row inserts, base64 decoding, the required tables or the DeviceType values.
    const std::vector<Case> cases = {
        {"server error", {500, "internal error"}, "HTTP status 500", {}},
        {"connection refused",
         {},
         "cannot connect",
         [](TLibraryEndpoint& e) { e.Port = LibraryTestServer::RefusingPort(); }},
        {"malformed JSON", {200, "{\"FDBS\": {\"Manager\": ["}, "not a JSON object", {}},
        {"wrong shape", {200, R"({"FDBS": {"Manager": {"Tables": []}}})"}, "expected shape", {}},
        {"reply slower than the time-out",
         {200, sample.dump(), true},
         "no answer in time",
         [](TLibraryEndpoint& e) { e.ReadTimeout = std::chrono::milliseconds(200); }},
        {"document over the size cap",
         {200, sample.dump()},
         "larger than",
         [](TLibraryEndpoint& e) { e.MaxDocumentBytes = 4096; }},
        {"bad table identifier",
         {200, with([](json& d) { DocumentTable(d, "UserLevel")["SourceName"] = "dbo.User\"Level; DROP TABLE x"; })},
         "Invalid table name",
         {}},
        {"bad column identifier",
         {200, with([](json& d) { DocumentTable(d, "ProductGroup")["ColumnList"][1]["SourceName"] = "Name)--"; })},
         "Invalid column name",
         {}},
        {"constraint violation in the last table",
         {200, with([](json& d) {
              // The null goes into the last row of the last table, so the failure comes late in
              // the build.
              d["FDBS"]["Manager"]["TableList"].back()["RowList"].back()["Original"]["LinkTableTypeName"] = nullptr;
          })},
         "NOT NULL constraint failed",
         {}},
        {"blob that is not base64",
         {200, with([](json& d) { DocumentTable(d, "DeviceImage")["RowList"][0]["Original"]["DeviceImage"] = "*"; })},
         "invalid base64",
         {}},
        {"a table the readers need is missing",
         {200, with([](json& d) {
              auto& tables = d["FDBS"]["Manager"]["TableList"];
              // Drops the ParamInstance entry, so the built library lacks a table the readers use.
              for (size_t i = 0; i < tables.size(); ++i)
                  if (tables[i]["Name"] == "ParamInstance")
                      tables.erase(i);
          })},
         "lacks table ParamInstance",
         {}},
        {"empty table list", {200, R"({"FDBS": {"Manager": {"TableList": []}}})"}, "lacks table DeviceType", {}},
        {"no device type reads",
         {200, with([](json& d) {
              // Zero in every DeviceType row, so the document fails the BlockSizeTx check.
              for (auto& row : DocumentTable(d, "DeviceType")["RowList"])
                  row["Original"]["BlockSizeTx"] = 0;
          })},
         "BlockSizeTx must be greater than zero",
         {}},
    };

    // One old library serves all cases; its bytes are the reference each case compares against.
    BuildLibrary(sample, LibraryPath());
    const std::string before = FileBytes(LibraryPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TdmBrevanti app(LibraryPath());
        ASSERT_TRUE(app.OpenConnection().NoError);
        // A fresh server per case, so Requests counts only this case's fetch.
        LibraryTestServer server(c.Reply);
        TLibraryEndpoint endpoint = fEndpoint;
        endpoint.Port = server.Port();
        if (c.Endpoint)
            c.Endpoint(endpoint);

        TdmMigrate migrate(&app);
        const TDbOperationResult result = migrate.UpdateDatabase(endpoint);
        // Stopping here releases a stalled reply before the checks and the next case.
        server.Stop();

        EXPECT_FALSE(result.NoError);
        EXPECT_NE(result.ErrorMessage.find(c.Expected), std::string::npos) << result.ErrorMessage;
        EXPECT_EQ(FileBytes(LibraryPath()), before);
        // No temporary or partial file is left next to the library.
        EXPECT_EQ(FolderEntries(WorkingFolder()), std::set<std::string>{"NorvaleData.sdb"});
        EXPECT_TRUE(app.IsConnected());
        EXPECT_EQ(OfferedTypeCount(app), 22);
        // When a case swaps in the refusing port, this server sees no request, so the count is
        // checked only when it was the target.
        if (endpoint.Port == server.Port()) {
            EXPECT_EQ(server.Requests(), 1);
        }
    }
}

TEST_F(LibraryUpdateTest, SuccessfulUpdateReplacesTheLibraryAndReopensIt) {
    json old = SampleDocument();
    // Old descriptions mark the first build, so the check on types[0] shows the library was
    // replaced.
    for (auto& row : DocumentTable(old, "DeviceType")["RowList"])
        row["Original"]["Description"] = "old";
    BuildLibrary(old, LibraryPath());
    TdmBrevanti app(LibraryPath());
    ASSERT_TRUE(app.OpenConnection().NoError);

    LibraryTestServer server({200, std::string(ShippedLibraryDocument())});
    TLibraryEndpoint endpoint = fEndpoint;
    endpoint.Port = server.Port();
    TdmMigrate migrate(&app);
    std::vector<int> progress;
    migrate.OnCompletionLevelNotice = [&](int percent) { progress.push_back(percent); };
    const TDbOperationResult result = migrate.UpdateDatabase(endpoint);

    ASSERT_TRUE(result.NoError) << result.ErrorMessage;
    EXPECT_EQ(server.Requests(), 1);
    // The app is connected to the new file without the test reopening it.
    EXPECT_TRUE(app.IsConnected());
    TDbDeviceTypes types;
    ASSERT_TRUE(app.DeviceTypesByActiveLevelRead(types, true).NoError);
    ASSERT_EQ(types.Count(), 22);
    EXPECT_NE(types[0].GetDescription(), "old");
    EXPECT_EQ(FolderEntries(WorkingFolder()), std::set<std::string>{"NorvaleData.sdb"});
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 10);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(LibraryUpdateTest, WithoutAnOldLibraryOnlyASuccessLeavesAFile) {
    std::filesystem::create_directories(WorkingFolder());
    {
        // Scoped so this server and app are gone before the second attempt.
        LibraryTestServer server({500, "down"});
        TLibraryEndpoint endpoint = fEndpoint;
        endpoint.Port = server.Port();
        TdmBrevanti app(LibraryPath());
        EXPECT_FALSE(TdmMigrate(&app).UpdateDatabase(endpoint).NoError);
        // The failed fetch leaves the created folder empty: no library and no partial file.
        EXPECT_TRUE(FolderEntries(WorkingFolder()).empty());
    }
    LibraryTestServer server({200, std::string(ShippedLibraryDocument())});
    TLibraryEndpoint endpoint = fEndpoint;
    endpoint.Port = server.Port();
    TdmBrevanti app(LibraryPath());
    const auto result = TdmMigrate(&app).UpdateDatabase(endpoint);
    ASSERT_TRUE(result.NoError) << result.ErrorMessage;
    EXPECT_EQ(FolderEntries(WorkingFolder()), std::set<std::string>{"NorvaleData.sdb"});
    // The app reads the new library's 22 types without an explicit OpenConnection.
    EXPECT_EQ(OfferedTypeCount(app), 22);
}

} // namespace
} // namespace brevanti::testing

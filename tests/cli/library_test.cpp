/*
 * Runs the real library subcommand in a shell, each test with its own temporary data home, and
 * checks its JSON lines, exit code, stderr and the files it leaves behind. LibraryCliTest creates
 * that folder in SetUp and removes it in TearDown, and Library points XDG_DATA_HOME at it unless a
 * test supplies its own environment. OneReplyServer serves the update command on a loopback port,
 * either answering one request with a prepared HTTP reply or refusing connections. The tests cover
 * building the working library on first use, listing and showing types, repairing a damaged file,
 * falling back when the data home is unusable, building from a document and updating from the
 * service.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// ExitCode stays -1 when popen fails or the shell does not exit normally.
struct CliResult {
    int ExitCode = -1;
    std::vector<std::string> Lines;
    std::string Errors;
};

// Returns the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A loopback data service for one request: answers it with a canned reply, then closes. Without a reply the port
// is bound but never listens, so a connection is refused.
class OneReplyServer {
public:
    // The address is zeroed, so its port is 0 and bind lets the system pick a free one, which
    // getsockname reads back. Returning before listen leaves the port bound but not listening.
    explicit OneReplyServer(std::optional<std::string> reply) {
        fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        if (!reply)
            return;
        ::listen(fSocket, 1);
        // The reply is moved into the thread, which serves one client. It waits up to 10 s for a
        // connection, then reads until the blank line that ends the request headers or until 5 s
        // pass without data. After that it sends the whole reply and closes the connection.
        fThread = std::thread([this, text = std::move(*reply)] {
            pollfd waiting{fSocket, POLLIN, 0};
            if (::poll(&waiting, 1, 10000) != 1)
                return;
            const int client = ::accept(fSocket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            pollfd readable{client, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&readable, 1, 5000) == 1) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            for (size_t sent = 0; sent < text.size();) {
                // MSG_NOSIGNAL stops a client that has already closed from raising SIGPIPE in the
                // test process; send fails instead and the loop ends.
                const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::close(client);
        });
    }
    // The thread is joined before the socket closes because it may still be polling or accepting
    // on it. A server nobody connects to holds the destructor for up to the 10 s poll.
    ~OneReplyServer() {
        if (fThread.joinable())
            fThread.join();
        ::close(fSocket);
    }
    OneReplyServer(const OneReplyServer&) = delete;
    OneReplyServer& operator=(const OneReplyServer&) = delete;

    int Port() const { return fPort; }

    // Builds a complete HTTP/1.1 reply: reason text OK for 200 and Error otherwise, a JSON content
    // type, the body's length and Connection: close.
    static std::string Http(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    int fSocket = -1;
    int fPort = 0;
    std::thread fThread;
};

class LibraryCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the Xs in place, so pattern ends up holding the new folder's name.
        char pattern[] = "/tmp/brevanti-cli-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(fRoot); }

    // Runs the real brevanti-cli with its own data home; stdout split into lines, stderr kept whole.
    // `environment` replaces the data home setting (and may change folder first).
    CliResult Library(const std::string& args, const std::string& environment = "") {
        // The stderr file sits beside fRoot rather than in it, so it never counts when tests count
        // the entries of fRoot.
        const std::filesystem::path errors = fRoot.parent_path() / (fRoot.filename().string() + ".stderr");
        // A given environment replaces the whole XDG_DATA_HOME assignment and may start with other
        // shell commands, such as a cd, before the CLI runs.
        const std::string command = (environment.empty() ? "XDG_DATA_HOME='" + fRoot.string() + "'" : environment) +
                                    " '" + BREVANTI_CLI_PATH + "' library " + args + " 2>'" + errors.string() + "'";
        CliResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        std::string output;
        char buffer[4096];
        // Reads until fread returns 0 at the end of the output.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            result.Lines.push_back(line);
        result.Errors = FileBytes(errors);
        std::filesystem::remove(errors);
        return result;
    }

    std::filesystem::path fRoot;
};

TEST_F(LibraryCliTest, ListAndShowUseTheWorkingLibraryBuiltOnFirstUse) {
    // The first command creates the working library under the data home.
    const CliResult list = Library("list");
    ASSERT_EQ(list.ExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(fRoot / "Brevanti" / "Working" / "NorvaleData.sdb"));
    // The library built on first use holds 22 device types, printed one JSON line each.
    ASSERT_EQ(list.Lines.size(), 22u);
    std::string dimmerId;
    for (const auto& line : list.Lines) {
        const json type = json::parse(line);
        for (const char* member : {"id", "name", "version", "productGroup", "linkTableType", "channels", "parameters"})
            EXPECT_TRUE(type.contains(member)) << line;
        if (type["name"] == "Tessaro TD2 Dimming Controller") {
            dimmerId = type["id"];
            EXPECT_EQ(type["linkTableType"], 1);
            EXPECT_EQ(type["channels"], 3);
            // 5 + 2 * 8 = 21 parameters, the same total that the channel settings from show must
            // add up to below.
            EXPECT_EQ(type["parameters"], 5 + 2 * 8);
        }
    }
    ASSERT_FALSE(dimmerId.empty());

    const CliResult show = Library("show '" + dimmerId + "'");
    ASSERT_EQ(show.ExitCode, 0);
    ASSERT_EQ(show.Lines.size(), 1u);
    const json type = json::parse(show.Lines[0]);
    EXPECT_EQ(type["UID"], dimmerId);
    EXPECT_EQ(type["DeviceTypeName"], "Tessaro TD2 Dimming Controller");
    EXPECT_EQ(type["ProductGroup"]["GroupName"], "Lighting Controllers");
    // With the channels and parameters a new device of the type gets, as list counts them.
    ASSERT_EQ(type["Channels"].size(), 3u);
    size_t parameters = 0;
    for (const auto& channel : type["Channels"])
        parameters += channel["Settings"].size();
    EXPECT_EQ(parameters, 5u + 2 * 8);
    // By name as well, letter case aside.
    const CliResult byName = Library("show 'tessaro td2 dimming controller'");
    ASSERT_EQ(byName.ExitCode, 0) << byName.Errors;
    ASSERT_EQ(byName.Lines.size(), 1u);
    EXPECT_EQ(json::parse(byName.Lines[0])["UID"], dimmerId);

    // Neither an unknown ID nor an unknown name matches, and stderr must begin with the message.
    for (const char* missing : {"00000000-0000-0000-0000-000000000001", "nonsense"}) {
        const CliResult none = Library(std::string("show ") + missing);
        EXPECT_EQ(none.ExitCode, 1);
        EXPECT_EQ(none.Errors.rfind("no device type ", 0), 0u) << none.Errors;
    }
}

TEST_F(LibraryCliTest, ADamagedLibraryNamesItsPathAndRepairKeepsItAsideAndRebuildsIt) {
    ASSERT_EQ(Library("list").ExitCode, 0);
    const std::filesystem::path library = fRoot / "Brevanti" / "Working" / "NorvaleData.sdb";
    // Overwrites the library with text that is not a library.
    std::ofstream(library, std::ios::binary | std::ios::trunc) << "not a library at all";
    const CliResult damaged = Library("list");
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_NE(damaged.Errors.find(library.string()), std::string::npos) << damaged.Errors;
    EXPECT_NE(damaged.Errors.find("brevanti-cli library repair"), std::string::npos) << damaged.Errors;

    // repair prints the library path and where the damaged file was kept. That copy keeps the old
    // bytes, and a fresh library with all 22 types takes its place.
    const CliResult repaired = Library("repair");
    ASSERT_EQ(repaired.ExitCode, 0) << repaired.Errors;
    ASSERT_EQ(repaired.Lines.size(), 1u);
    const json line = json::parse(repaired.Lines[0]);
    EXPECT_EQ(line["library"], library.string());
    const std::string keptAs = line["keptAs"];
    EXPECT_EQ(keptAs.rfind(library.string() + ".damaged-", 0), 0u);
    EXPECT_EQ(FileBytes(keptAs), "not a library at all");
    const CliResult list = Library("list");
    EXPECT_EQ(list.ExitCode, 0) << list.Errors;
    EXPECT_EQ(list.Lines.size(), 22u);
}

TEST_F(LibraryCliTest, ADataHomeThatIsAFileFallsBackAndNoLibraryLandsInTheCurrentFolder) {
    const std::string file = (fRoot / "file").string();
    std::ofstream(file) << "x";
    // This first changes into fRoot, so a library written to the current folder would land there.
    const std::string in = "cd '" + fRoot.string() + "' && XDG_DATA_HOME='" + file + "'";
    // With the data home being a file, HOME is used instead, giving .local/share under fRoot.
    const CliResult fallback = Library("list", in + " HOME='" + fRoot.string() + "'");
    EXPECT_EQ(fallback.ExitCode, 0) << fallback.Errors;
    EXPECT_TRUE(std::filesystem::exists(fRoot / ".local/share/Brevanti/Working/NorvaleData.sdb"));

    // With HOME also a file, no folder is usable, and the command fails without writing
    // NorvaleData.sdb into the current folder.
    const CliResult none = Library("list", in + " HOME='" + file + "'");
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_NE(none.Errors.find("No working folder for the device library"), std::string::npos) << none.Errors;
    EXPECT_FALSE(std::filesystem::exists(fRoot / "NorvaleData.sdb"));
}

TEST_F(LibraryCliTest, BuildMakesALibraryFileOnlyFromAGoodDocument) {
    const std::string sample = std::string(BREVANTI_SOURCE_DIR) + "/data/library/sample_library.json";
    // The output goes into fRoot, whose entries are counted at the end.
    const std::string out = (fRoot / "built.sdb").string();
    const CliResult built = Library("build '" + sample + "' '" + out + "'");
    ASSERT_EQ(built.ExitCode, 0);
    ASSERT_EQ(built.Lines.size(), 1u);
    EXPECT_EQ(json::parse(built.Lines[0])["library"], out);
    EXPECT_GT(std::filesystem::file_size(out), 0u);

    // A bad document fails the build with a message and leaves the library that was there.
    json twice = json::parse(FileBytes(sample));
    auto& tables = twice["FDBS"]["Manager"]["TableList"];
    tables.push_back(tables[6]);
    json notATable = json::parse(FileBytes(sample));
    notATable["FDBS"]["Manager"]["TableList"].push_back(42);
    json sameNameOtherCase = json::parse(FileBytes(sample));
    auto& other = sameNameOtherCase["FDBS"]["Manager"]["TableList"];
    other.push_back(other[0]);
    // A lowercase source name, which must still be reported as given twice.
    other.back()["SourceName"] = "dbo.productgroup";
    const struct {
        const char* name;
        std::string text;
        const char* message; // a part of it
    } cases[] = {
        {"table list not an array", R"({"FDBS": {"Manager": {"TableList": "no"}}})", "expected shape"},
        {"a table given twice", twice.dump(), "Table DeviceType: given twice"},
        {"a table given twice, other case", sameNameOtherCase.dump(), "given twice"},
        {"an entry that is not a table", notATable.dump(), "Entry 17 of the library document's table list"},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 64 levels"},
    };
    const std::string bad = (fRoot / "bad.json").string();
    const std::string before = FileBytes(out);
    // Each bad document is written to the same bad.json and built into the good output path. The
    // message must appear and the output must keep its earlier bytes.
    for (const auto& c : cases) {
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << c.text;
        const CliResult result = Library("build '" + bad + "' '" + out + "'");
        EXPECT_EQ(result.ExitCode, 1) << c.name;
        EXPECT_NE(result.Errors.find(c.message), std::string::npos) << c.name << ": " << result.Errors;
        EXPECT_TRUE(FileBytes(out) == before) << c.name;
    }
    const std::string badOut = (fRoot / "bad.sdb").string();
    // A missing input fails and creates no output file.
    EXPECT_EQ(Library("build '" + (fRoot / "missing.json").string() + "' '" + badOut + "'").ExitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(badOut));
    // Only built.sdb and bad.json remain in fRoot, so the failed builds left no temporary files
    // there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fRoot), std::filesystem::directory_iterator()), 2);
}

TEST_F(LibraryCliTest, UpdateReplacesTheLibraryOnlyFromAGoodReply) {
    ASSERT_EQ(Library("list").ExitCode, 0);
    const std::filesystem::path working = fRoot / "Brevanti" / "Working";
    // The working library as first built, compared against after each failed update.
    const std::string before = FileBytes(working / "NorvaleData.sdb");

    json document = json::parse(FileBytes(std::string(BREVANTI_SOURCE_DIR) + "/data/library/sample_library.json"));
    std::string dimmerId;
    // Every DeviceType row gets the description Updated, and the dimmer's ID is kept so it can be
    // shown after the update.
    for (auto& table : document["FDBS"]["Manager"]["TableList"])
        if (table["Name"] == "DeviceType")
            for (auto& row : table["RowList"]) {
                row["Original"]["Description"] = "Updated";
                if (row["Original"]["TypeName"] == "Tessaro TD2 Dimming Controller")
                    dimmerId = row["Original"]["DeviceTypeId"];
            }
    ASSERT_FALSE(dimmerId.empty());

    struct Case {
        const char* Name;
        std::optional<std::string> Reply; // none: nothing listens
        std::string Options;              // after the host and port
        int ExitCode;
        std::string Errors; // part of stderr
    };
    const std::vector<Case> cases = {
        {"server error", OneReplyServer::Http(500, "down"), "", 1, "Update failed: "},
        {"connection refused", std::nullopt, "", 1, "Update failed: "},
        {"not the service's document", OneReplyServer::Http(200, R"({"FDBS": {}})"), "", 1, "Update failed: "},
        {"nested too deep", OneReplyServer::Http(200, std::string(100000, '[') + std::string(100000, ']')), "", 1,
         "nested deeper than 64 levels"},
        {"port out of range", std::nullopt, " --port 65536", 2, "invalid port"},
        {"unknown option", std::nullopt, " --hots x", 2, "usage"},
    };
    // Each case gets its own server, whose destructor waits for its thread at the end of the
    // iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OneReplyServer server(c.Reply);
        // Options are appended after the server's port, so the out-of-range case passes --port a
        // second time.
        const CliResult update = Library("update --host 127.0.0.1 --port " + std::to_string(server.Port()) + c.Options);
        EXPECT_EQ(update.ExitCode, c.ExitCode);
        EXPECT_NE(update.Errors.find(c.Errors), std::string::npos) << update.Errors;
        EXPECT_TRUE(update.Lines.empty());
        // After any failure, the library is byte for byte unchanged and the working folder holds
        // only that one file.
        EXPECT_EQ(FileBytes(working / "NorvaleData.sdb"), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(working), std::filesystem::directory_iterator()),
                  1);
    }

    // A 200 reply carrying the altered sample.
    OneReplyServer server(OneReplyServer::Http(200, document.dump()));
    const CliResult update = Library("update --host 127.0.0.1 --port " + std::to_string(server.Port()));
    ASSERT_EQ(update.ExitCode, 0) << update.Errors;
    ASSERT_EQ(update.Lines.size(), 1u);
    EXPECT_EQ(json::parse(update.Lines[0])["updated"], true);
    // The download says where it goes and how far it came (the document is a few hundred KiB).
    EXPECT_EQ(update.Errors.rfind("fetching the library from 127.0.0.1:" + std::to_string(server.Port()) + " ...\n", 0),
              0u)
        << update.Errors;
    // After the fetching line, stderr must report the bytes received and percentage progress up to
    // 100%.
    EXPECT_NE(update.Errors.find("\nreceived 2"), std::string::npos) << update.Errors;
    EXPECT_NE(update.Errors.find("progress 10%"), std::string::npos) << update.Errors;
    EXPECT_NE(update.Errors.find("progress 100%"), std::string::npos) << update.Errors;
    // show returns the new description, so the downloaded document replaced the working library.
    const CliResult show = Library("show " + dimmerId);
    ASSERT_EQ(show.ExitCode, 0);
    EXPECT_EQ(json::parse(show.Lines.at(0))["Description"], "Updated");
}

} // namespace

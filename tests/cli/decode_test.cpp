/*
 * Runs the real decoder through a shell with popen, feeding stdin from a temporary file and
 * sending stderr to another, and checks the exact JSON lines it prints. The cases cover framing
 * from arguments, hex text and raw bytes on stdin, and which members each packet kind prints and
 * in what order. They also cover exit codes and stderr text for bad input, and how long a large
 * flood takes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// exitCode stays -1 when popen fails or the shell does not exit normally.
struct Result {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string errors;
};

// Creates a unique file under /tmp holding contents and returns its path. If mkstemp fails, the
// test is marked failed and the unfilled template name is returned.
std::string TempFile(const std::string& contents) {
    char name[] = "/tmp/brevanti-decode-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
    }
    return name;
}

// Runs the real brevanti-cli decode with these arguments and this standard input.
Result Decode(const std::string& args, const std::string& input = "") {
    // Arguments are pasted into the shell command as they are, so the cases use shell quoting
    // themselves, as in the frame split across quoted words below.
    const std::string in = TempFile(input), err = TempFile("");
    const std::string command =
        std::string("'") + BREVANTI_CLI_PATH + "' decode " + args + " <'" + in + "' 2>'" + err + "'";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return result;
    }
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose yields the shell's wait status, which WIFEXITED and WEXITSTATUS turn into the exit
    // code.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        result.lines.push_back(line);
    std::ifstream errors(err);
    result.errors.assign(std::istreambuf_iterator<char>(errors), {});
    // Both temporary files are removed before returning.
    std::remove(in.c_str());
    std::remove(err.c_str());
    return result;
}

// A complete ERP1 frame from 0181A2B3. Its expected JSON below is compared as exact text, so
// member order and spacing matter.
const std::string kErp1 = "55000707017AF6300181A2B33001FFFFFFFF2D0063";
const std::string kErp1Json = R"({"packetType":1,"dataLength":7,"optionalDataLength":7,"valid":true,"bytes":")" +
                              kErp1 +
                              R"(","rorg":"F6","senderId":"0181A2B3","status":48,"data":"30","subTelegramNumber":1,)"
                              R"("destinationId":"FFFFFFFF","rssi":45,"securityLevel":0,)"
                              R"("telegram":{"kind":"RPS","valid":true,"t21":1,"nu":1,"button":"A0","pressed":true}})";
// The response frame used across these tests, exactly as it must print.
const std::string kResponseJson =
    R"({"packetType":2,"dataLength":1,"optionalDataLength":0,"valid":true,"bytes":"5500010002650000","returnCode":0})";

TEST(CliDecode, StreamsFromArgumentsAndStdinThroughOneBroker) {
    const struct {
        const char* name;
        std::string args;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"a frame split across arguments, with spaces",
         "'55 00 07 07' 017AF630 '0181A2B3 30' 01FFFFFFFF2D0063",
         "",
         {kErp1Json}},
        {"hex text on stdin, noise and a false sync between frames",
         "",
         "01 02\n55\n" + kErp1.substr(0, 20) + "\n" + kErp1.substr(20) + "\r\n  5500010002650000 550001\n",
         {kErp1Json, kResponseJson}},
        {"raw bytes on stdin", "--raw", std::string("\x55\x00\x01\x00\x02\x65\x00\x00", 8), {kResponseJson}},
        {"nothing framed", "", "00 11 22 55 00", {}},
        {"empty input", "", "", {}},
    };
    // Each case runs its own process and must exit 0 with empty stderr, including the cases with
    // noise, a false sync and a partial frame at the end.
    for (const auto& c : cases) {
        const Result r = Decode(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.errors;
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.errors, "") << c.name;
    }
}

TEST(CliDecode, MembersFollowThePacketKind) {
    const struct {
        const char* name;
        const char* frame;
        nlohmann::ordered_json expected; // members beyond the five every packet has
    } cases[] = {
        {"radio packet too short for a sender",
         "5500030001BAF63001EF",
         {{"rorg", "F6"}, {"telegram", {{"kind", "RPS"}, {"valid", false}}}}},
        {"version response",
         "55002100022600020B0100020500010181A2B34500010047570000000000000000000000000000F2",
         {{"returnCode", 0},
          {"appVersion", "2.11.1.0"},
          {"apiVersion", "2.5.0.1"},
          {"chipId", "0181A2B3"},
          {"appDescription", "GW"}}},
        {"common command", "5500010005700838", {{"commandCode", 8}}},
        {"remote-management command",
         "5500140A079E087607FF000102030405060708090A0B0C0D0E0FFFFFFFFF00000000FF0086",
         {{"functionNumber", 0x876},
          {"manufacturerId", 0x7FF},
          {"data", "000102030405060708090A0B0C0D0E0F"},
          {"destinationId", "FFFFFFFF"},
          {"sourceId", "00000000"}}},
        {"response with optional data (not a valid response)", "550001010270000000", {{"returnCode", 0}}},
        {"event", "55000100047702 0E", nlohmann::ordered_json::object()},
    };
    // Each frame is one quoted argument, so the space inside the event frame reaches the decoder,
    // which must skip it.
    for (const auto& c : cases) {
        const Result r = Decode(std::string("'") + c.frame + "'");
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.errors;
        ASSERT_EQ(r.lines.size(), 1u) << c.name;
        // ordered_json keeps members in printed order, so both the five leading members and the
        // rest are checked in order.
        const auto line = nlohmann::ordered_json::parse(r.lines[0]);
        std::vector<std::string> keys;
        for (const auto& item : line.items())
            keys.push_back(item.key());
        ASSERT_GE(keys.size(), 5u) << c.name;
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
                  (std::vector<std::string>{"packetType", "dataLength", "optionalDataLength", "valid", "bytes"}))
            << c.name;
        nlohmann::ordered_json rest = nlohmann::ordered_json::object();
        for (size_t i = 5; i < keys.size(); ++i)
            rest[keys[i]] = line[keys[i]];
        // Comparing dumps checks member order as well as values.
        EXPECT_EQ(rest.dump(), c.expected.dump()) << c.name;
    }
}

TEST(CliDecode, BadInputIsAnErrorOnStderr) {
    const struct {
        const char* name;
        std::string args;
        std::string input;
        int exitCode; // 2 for a usage error
    } cases[] = {
        {"not hex in an argument", "55x0", "", 1}, {"odd digits in an argument", "555", "", 1},
        {"not hex on stdin", "", "55 00 zz", 1},   {"odd digits on stdin", "", "5500010002650000 5", 1},
        {"unknown option", "--frobnicate", "", 2}, {"raw with arguments", "--raw 55", "", 2},
    };
    // Bad data gives exit code 1 and usage errors give 2, and the usage errors must also print the
    // usage line; every case must write something to stderr.
    for (const auto& c : cases) {
        const Result r = Decode(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_NE(r.errors, "") << c.name;
        if (c.exitCode == 2) {
            EXPECT_NE(r.errors.find("usage: brevanti-cli decode"), std::string::npos) << c.name;
        }
    }
}

} // namespace

namespace {

TEST(CliDecode, AFloodThatNobodyConsumesCostsTimeInProportion) {
    // Every event frame waits in the inbound queue, as nothing takes it; the queue's upkeep per frame must not grow
    // with the queue (this took a quarter of a minute when each frame walked the whole queue).
    std::string flood;
    // Each frame is 16 hex digits with no separator, so the stream is 1,920,000 characters long.
    for (int i = 0; i < 120000; ++i)
        flood += "5500010004770107";
    const auto start = std::chrono::steady_clock::now();
    const Result r = Decode("--messages", flood);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // Five seconds bounds the whole run, process start included.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

struct CliResult {
    int ExitCode = -1;
    std::vector<std::string> Lines;
};

class LibraryCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/brevanti-cli-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(fRoot); }

    // Runs the real brevanti-cli with its own data home; stderr is dropped, stdout split into lines.
    CliResult Library(const std::string& args) {
        const std::string command = "XDG_DATA_HOME='" + fRoot.string() + "' '" + BREVANTI_CLI_PATH + "' library " +
                                    args + " 2>/dev/null";
        CliResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        std::string output;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            result.Lines.push_back(line);
        return result;
    }

    std::filesystem::path fRoot;
};

TEST_F(LibraryCliTest, ListAndShowUseTheWorkingLibraryBuiltOnFirstUse) {
    const CliResult list = Library("list");
    ASSERT_EQ(list.ExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(fRoot / "Brevanti" / "Working" / "NorvaleData.sdb"));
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

    EXPECT_EQ(Library("show 00000000-0000-0000-0000-000000000001").ExitCode, 1);
    EXPECT_EQ(Library("show nonsense").ExitCode, 1);
}

TEST_F(LibraryCliTest, BuildMakesALibraryFileOnlyFromAGoodDocument) {
    const std::string sample = std::string(BREVANTI_SOURCE_DIR) + "/data/library/sample_library.json";
    const std::string out = (fRoot / "built.sdb").string();
    const CliResult built = Library("build '" + sample + "' '" + out + "'");
    ASSERT_EQ(built.ExitCode, 0);
    ASSERT_EQ(built.Lines.size(), 1u);
    EXPECT_EQ(json::parse(built.Lines[0])["library"], out);
    EXPECT_GT(std::filesystem::file_size(out), 0u);

    const std::string bad = (fRoot / "bad.json").string();
    std::FILE* file = std::fopen(bad.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"FDBS": {"Manager": {"TableList": "no"}}})", file);
    std::fclose(file);
    const std::string badOut = (fRoot / "bad.sdb").string();
    EXPECT_EQ(Library("build '" + bad + "' '" + badOut + "'").ExitCode, 1);
    EXPECT_EQ(Library("build '" + (fRoot / "missing.json").string() + "' '" + badOut + "'").ExitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(badOut));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fRoot), std::filesystem::directory_iterator()), 2);
}

} // namespace

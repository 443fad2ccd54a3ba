/*
 * Runs the command-line tool as a child process and checks its output with no gateway attached.
 * Cli puts the tool's path in front of the given arguments, runs it with a thirty-second limit,
 * and keeps the exit code, stderr and every stdout line that parses as JSON. Each test writes a
 * project file into a scratch folder, or passes hex text directly, and runs the images or
 * link-table subcommand. It then compares the exit code, selected JSON fields and the wording on
 * stderr.
 */
#include "project_fixture.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brevanti {
namespace {

using test::CliRun;
using test::ProjectBuilder;

// Callers get the exit code, stderr and the JSON lines in output order, so tests can index Lines
// by position and read the closing result object through Result().
CliRun Cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BREVANTI_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::TProcessResult run = test::RunProcess(argv, std::chrono::seconds(30));
    CliRun result;
    result.ExitCode = run.ExitCode;
    result.Stderr = run.Stderr;
    std::istringstream lines(run.Stdout);
    // Only lines starting with '{' are parsed, so help text leaves Lines empty; nlohmann parse
    // throws if such a line is not valid JSON, which fails the test.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '{') // usage text is not JSON
            result.Lines.push_back(nlohmann::ordered_json::parse(line));
    return result;
}

// The rocker links both paddles into output 1 of the receiver, so both links end up in one entry;
// the receiver has two settings at 0010 and 0012.
TEST(CliImages, PrintsEntriesWithTheirLinksAndTheImages) {
    test::ScratchFolder folder;
    ProjectBuilder project;
    const TDbDevice& receiver =
        project.Add("Office controller", TLinkTableType::lttLegacySubprocessor, 0x01A0B0C0, test::Outputs(2),
                    {{0, "Level", "0010", 1, 200}, {1, "Delay", "0012", 2, 0x0102}});
    const TDbDevice& rocker = project.Add("Door rocker", TLinkTableType::lttNone, 0x0180A2C4, test::Rocker());
    project.Link(rocker, 1, receiver, 1);
    project.Link(rocker, 2, receiver, 1);
    const std::string uid = receiver.GetDeviceUID().ToString();
    const std::string file = folder.File("site.bpf");
    test::SaveProject(project, file);

    // The same device is looked up three ways: by its radio ID in hex, by its full UID text, and
    // by the 36 characters that follow the first one.
    for (const std::string& device : {std::string("01A0B0C0"), uid, uid.substr(1, 36)}) {
        const CliRun run = Cli({"images", file, device});
        ASSERT_EQ(run.ExitCode, 0) << device << run.Stderr;
        ASSERT_EQ(run.Lines.size(), 5u);
        // The two paddles' masks combine as 3 | 12 = 15; the LinkCodes test shows that rocker
        // channels 1 and 2 give these two values.
        EXPECT_EQ(run.Lines[0]["ptmMask"], 15);
        // The entry's bytes begin with the sender's radio ID 0180A2C4.
        EXPECT_EQ(run.Lines[0]["bytes"], "0180A2C4F602010F00000000");
        EXPECT_EQ(run.Lines[0]["links"].size(), 2u);
        EXPECT_EQ(run.Lines[1]["region"], "linkTable");
        EXPECT_EQ(run.Lines[1]["address"], "B100");
        EXPECT_EQ(run.Lines[1]["writeBlock"], 16);
        EXPECT_EQ(run.Lines[2]["region"], "operatingSettings");
        EXPECT_EQ(run.Lines[2]["address"], "0010");
        // Level's value 200 (C8) is one byte at 0010 and 0011 stays 00. Delay's 0x0102 then fills
        // 0012 and 0013 high byte first, which gives C8000102.
        EXPECT_EQ(run.Lines[2]["hex"], "C8000102");
        EXPECT_EQ(run.Result()["result"], "ok");
    }
}

// Exit code 4 marks a problem with the project or the file, and 2 marks bad arguments; in every
// case stderr must contain the given text.
TEST(CliImages, RefusalsAndUsage) {
    test::ScratchFolder folder;
    ProjectBuilder project;
    const TDbDevice& receiver = project.Add("ctl", TLinkTableType::lttTessaro0, 0x01A0B0C0, test::Outputs(2));
    // Two devices share radio ID 01A0B0C1, so looking it up is ambiguous and is refused with "2
    // project devices".
    project.Add("twin", TLinkTableType::lttTessaro0, 0x01A0B0C1, test::Outputs(2));
    project.Add("twin", TLinkTableType::lttTessaro0, 0x01A0B0C1, test::Outputs(2));
    // A sender with radio ID 0 is linked into the receiver, so building images for 01A0B0C0 is
    // refused and the sender is named.
    const TDbDevice& rocker = project.Add("Rocker without ID", TLinkTableType::lttNone, 0, test::Rocker());
    project.Link(rocker, 1, receiver, 1);
    const std::string file = folder.File("site.bpf");
    test::SaveProject(project, file);
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Mentioned;
    };
    const Case cases[] = {
        {{"images", file, "01A0B0C0"}, 4, "Rocker without ID"},
        {{"images", file, "01A0B0C1"}, 4, "2 project devices"},
        {{"images", file, "0BADCAFE"}, 4, "No project device"},
        {{"images", folder.File("missing.bpf"), "01A0B0C0"}, 4, "Unable to read the file"},
        {{"images", file}, 2, "expected"},
        {{"images", file, "xyz", "--bogus"}, 2, "--bogus"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.Args);
        // The last argument labels each failing case in the test output.
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Args.back();
        EXPECT_NE(run.Stderr.find(c.Mentioned), std::string::npos) << c.Args.back() << ": " << run.Stderr;
    }
    // Help exits with success and prints no JSON line at all.
    const CliRun help = Cli({"images", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Lines.empty());
}

TEST(CliLinkTable, DecodesImagesAndRefusesWhatDoesNotDecode) {
    const std::string zeros(2 * 228, '0');
    // The VZA image is one entry, with radio ID, profile bytes and the channel bytes 01 and FF,
    // followed by 279 bytes of FF. The output holds one entry line and one result line, and the
    // result counts one entry.
    const CliRun vza = Cli({"link-table", "decode", "vza", "0180A2C4F6020201FF" + std::string(2 * 279, 'F')});
    ASSERT_EQ(vza.ExitCode, 0) << vza.Stderr;
    ASSERT_EQ(vza.Lines.size(), 2u);
    EXPECT_EQ(vza.Lines[0]["linkChannel1"], 1);
    EXPECT_EQ(vza.Lines[0]["linkChannel2"], 255);
    EXPECT_EQ(vza.Result()["entries"], 1);

    // The first case feeds this image to table type "1" and expects exit 1, a decode that runs but
    // fails.
    const std::string badGp = "02000000000199AABB40000000000000000000" + std::string(2 * 380, '0');
    struct Case {
        std::vector<std::string> Args;
        int Exit;
    };
    // Type "3" with one byte fails to decode (exit 1); type "9", the non-hex "0G" and the encode
    // subcommand are refused as arguments (exit 2).
    for (const Case& c :
         {Case{{"link-table", "decode", "1", badGp}, 1}, Case{{"link-table", "decode", "3", "00"}, 1},
          Case{{"link-table", "decode", "9", "00"}, 2}, Case{{"link-table", "decode", "legacy", "0G"}, 2},
          Case{{"link-table", "encode", "legacy", "00"}, 2}}) {
        const CliRun run = Cli(c.Args);
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Args[2];
        // Only decode failures are checked for a final result object reading "failed"; argument
        // refusals are not expected to print one.
        if (c.Exit == 1) {
            EXPECT_EQ(run.Result()["result"], "failed");
        }
    }
}

} // namespace
} // namespace brevanti

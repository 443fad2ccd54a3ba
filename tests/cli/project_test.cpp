/*
 * Runs the built brevanti-cli "project" subcommands (info, check, resave) as child processes on
 * project files built here as JSON, then checks their exit codes, the JSON lines they print and
 * their stderr text. SmallProject assembles a whole project from the Device, Channel and Setting
 * builders, whose GUIDs all come from Guid, so references between objects line up by number.
 * ProjectCliTest gives each test a fresh temporary folder: Write puts input files there, Project
 * runs one command with stderr sent to a file in that folder, and TearDown deletes the folder
 * again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// ExitCode stays -1 when the command cannot be started or does not end with a normal exit; Lines
// holds one parsed JSON value per line of stdout.
struct CliResult {
    int ExitCode = -1;
    std::vector<json> Lines;
    std::string Stderr;
};

// Builds a GUID-shaped string from one number, for example Guid(20) gives
// "{00000014-0000-4000-8000-000000000014}", so tests can name objects by small integers and
// rebuild the same text for references.
std::string Guid(int n) {
    // 38 characters of braces, hex digits and dashes plus the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-0000-4000-8000-%012X}", n, n);
    return text;
}
const std::string kNone = "{00000000-0000-0000-0000-000000000000}";

json ChannelType(int id, const char* name) {
    return {{"DeviceChannelTypeId", id}, {"DeviceChannelTypeName", name}, {"IsMsc", false}};
}

// libraryUid is the UID of the inner "Channel" object, so two project channels can share one
// library channel, as the default device does with 500.
json Channel(int uid, int libraryUid, int index, int type, const std::string& controlPoint, std::vector<std::string> rx,
             std::vector<std::string> tx, json settings = json::array()) {
    // Only channels of type 1 list a processed receive type; all other channels get an empty
    // array.
    json processed = json::array();
    if (type == 1)
        processed.push_back(ChannelType(3, "HMI"));
    // TagString is left empty when the channel has no control point (controlPoint equals kNone),
    // and DeviceTypeUID is derived from the channel type as Guid(900 + type).
    return {{"UID", Guid(uid)},
            {"TagString", controlPoint == kNone ? "" : "Raum 1\u22C5Zone 1\u22C5a"},
            {"Channel",
             {{"UID", Guid(libraryUid)},
              {"DeviceChannelName", "Kanal " + std::to_string(index)},
              {"DeviceChannelIndex", index},
              {"DeviceChannelType", ChannelType(type, type == 1 ? "Ausgang" : "Wippe")},
              {"DeviceTypeUID", Guid(900 + type)},
              {"RadioIdType", 0},
              {"MSCFunctionsRxMask", 0},
              {"MSCFunctionsTxMask", 0},
              {"RxChannelTypesProcessed", processed},
              {"RxEEPs", rx},
              {"TxEEPs", tx}}},
            {"Settings", settings},
            {"ControlPointUID", controlPoint}};
}

// Real numbers as a person writes them: whole ones without a fraction part.
json Setting(int uid, int channelUid) {
    // One setting takes three consecutive GUIDs: uid for the setting, uid + 1 for the parameter
    // instance and uid + 2 for the definition, which ParameterDefnId repeats; Setting(600, 500)
    // thus uses 600, 601 and 602.
    return {{"UID", Guid(uid)},
            {"ParameterInstance",
             {{"UID", Guid(uid + 1)},
              {"ParameterDefnId", Guid(uid + 2)},
              {"DeviceChannelId", Guid(channelUid)},
              {"StorageByteCount", 1},
              {"BigEndian", true},
              {"ParameterMin", 0},
              {"ParameterMax", 100},
              {"ParameterDefault", 50},
              {"ParameterDecimalPlaces", 0},
              {"EngineeringMin", 0},
              {"EngineeringMax", 255},
              {"EngineeringMappingFunction", ""},
              {"StartAddrOperating", "0010"},
              {"StartAddrPreCommission", ""},
              {"StartAddrFactoryDefault", ""},
              {"EnumerationMap", json::array()}}},
            {"ParameterDefn",
             {{"UID", Guid(uid + 2)},
              {"ParameterName", "Helligkeit"},
              {"ParameterTypeId", 1},
              {"Description", ""},
              {"UserLevel", 0},
              {"Enumerations", json::array()}}},
            {"ParameterType",
             {{"Id", 1},
              {"ParameterTypeName", "Percentage"},
              {"Order", 1},
              {"Units", "percent"},
              {"UnitsAbbreviation", "%"}}},
            {"PhysicalSetting",
             {{"PhysicalSettingUID", kNone},
              {"DeviceTypeUID", kNone},
              {"ParamInstanceUID", kNone},
              {"PhysicalControlType", 0},
              {"SwitchBankNumber", 1},
              {"DIPSwitchesUsedMask", 0},
              {"DIPSwitchEnumerationMap", json::array()}}},
            {"Value", 33.3}};
}

// Type 1 gives the "LC" device type with LinkTableType 1; every other type gives "WT" with
// LinkTableType 0, and the DeviceType UID is Guid(900 + type).
json Device(int uid, const std::string& space, int type, const char* radioId, json channels) {
    return {{"DeviceUID", Guid(uid)},
            {"SpaceUID", space},
            {"DeviceDescription", type == 1 ? "Contrôleur" : "Taster"},
            {"PartNumber", ""},
            {"PartNumberTemplate", ""},
            {"BaseRadioId", radioId},
            {"Labeling", ""},
            {"InSalesOrder", false},
            {"Precommissioned", false},
            {"DeviceType",
             {{"UID", Guid(900 + type)},
              {"DeviceTypeName", type == 1 ? "LC" : "WT"},
              {"Version", "1.0.0.0"},
              {"Description", ""},
              {"ProductGroup", {{"GroupId", 2}, {"GroupName", "G"}}},
              {"LabelAbbreviation", ""},
              {"MaxBlockSizeTx", 128},
              {"MaxBlockSizeRx", 128},
              {"ControlPowerSupplied", 0},
              {"ControlPowerConsumed", 0},
              {"OutputPowerSupplied", 0},
              {"OutputPowerConsumed", 0},
              {"AuxPowerSupplied", 0},
              {"AuxPowerConsumed", 0},
              {"LinkTableType", type == 1 ? 1 : 0},
              {"HasAddressWheel", false},
              {"HasSpaceWheel", false},
              {"HasZoneWheel", false},
              {"DeviceImageUID", kNone},
              {"FirmwareName", ""},
              {"MaxLinkEntries", 0}}},
            {"Channels", channels}};
}

// One building, floor, space, two zones with a control point each; a controller whose output serves the first
// control point, a wall station linked to it, and one default device.
json SmallProject() {
    // The site hierarchy uses Guid(1) to Guid(4); zones take 10 and 11, their lighting connections
    // 20 and 21.
    const std::string site = Guid(1), building = Guid(2), floor = Guid(3), space = Guid(4);
    json zones = json::array();
    // Zone 1's single connection points to the controller's output channel Guid(101); zone 2's
    // connection points to kNone.
    for (int z = 0; z < 2; ++z)
        zones.push_back({{"UID", Guid(10 + z)},
                         {"PhysicalSpaceUID", space},
                         {"ZoneName", "Zone " + std::to_string(z + 1)},
                         {"Tag", -1},
                         {"DaylightType", z},
                         {"LightingConnections",
                          {{{"UID", Guid(20 + z)},
                            {"ChannelUID", z == 0 ? Guid(101) : kNone},
                            {"LightingZoneUID", Guid(10 + z)},
                            {"ConnectionName", "a"},
                            {"Tag", -1}}}}});
    // Each level repeats the UID of its parent (SiteUID, BuildingUID, FloorUID, PhysicalSpaceUID),
    // with one object per level.
    json siteObject = {{"UID", site},
                       {"SiteName", "Werk Süd"},
                       {"Tag", -1},
                       {"Buildings",
                        {{{"UID", building},
                          {"SiteUID", site},
                          {"BuildingName", "Halle"},
                          {"Tag", -1},
                          {"Floors",
                           {{{"UID", floor},
                             {"BuildingUID", building},
                             {"FloorName", "EG"},
                             {"Tag", -1},
                             {"PhysicalSpaces",
                              {{{"UID", space},
                                {"FloorUID", floor},
                                {"SpaceName", "Raum 1"},
                                {"Tag", -1},
                                {"LightingZones", zones}}}}}}}}}}};
    // Channel 150 (index 0) carries the one setting, and output channel 101 (index 1, type 1) is
    // tied to Guid(20), zone 1's connection, and receives "F6-02-01".
    json controller = Device(100, space, 1, "0181A2B3",
                             {Channel(150, 500, 0, 0, kNone, {}, {}, {Setting(600, 500)}),
                              Channel(101, 501, 1, 1, Guid(20), {"F6-02-01"}, {})});
    // The station's channel 201 (index 1, type 3) transmits "F6-02-01", the profile channel 101
    // receives.
    json station = Device(200, space, 3, "00000000",
                          {Channel(250, 510, 0, 0, kNone, {}, {}), Channel(201, 511, 1, 3, kNone, {}, {"F6-02-01"})});
    // The only project link, from station channel 201 to controller channel 101.
    json links = {{{"SenderChannelId", Guid(201)}, {"ReceiverChannelId", Guid(101)}}};
    // The default device belongs to no space and reuses library channel 500, which the
    // controller's first channel also uses.
    json defaultDevice = Device(300, kNone, 1, "00000000", {Channel(350, 500, 0, 0, kNone, {}, {})});
    // Default devices sit in their own section with their own empty link list, so info counts them
    // apart from project devices.
    return {{"Site", siteObject},
            {"ProjectDevices", {{"ChannelLinks", links}, {"Devices", {controller, station}}}},
            {"DefaultDevices", {{"ChannelLinks", json::array()}, {"Devices", {defaultDevice}}}}};
}

class ProjectCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created
        // folder's path.
        char pattern[] = "/tmp/brevanti-cli-project-XXXXXX";
        // An ASSERT in SetUp ends the test before the body runs when no folder could be made.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(fRoot); }

    std::string Write(const std::string& name, const std::string& bytes) {
        // Files are written in binary mode so the bytes reach disk unchanged, including the NUL
        // bytes one test appends.
        const std::string path = (fRoot / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Runs "brevanti-cli project <args>"; args is pasted into the shell line as it stands, so
    // callers quote paths themselves.
    CliResult Project(const std::string& args) {
        const std::string errors = (fRoot / "stderr.txt").string();
        // The program path is single-quoted and stderr is redirected to stderr.txt in the test
        // folder, since popen only captures stdout.
        const std::string command = "'" + std::string(BREVANTI_CLI_PATH) + "' project " + args + " 2>'" + errors + "'";
        CliResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        std::string output;
        char buffer[4096];
        // fread returns 0 at end of output, which ends the loop.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        // A process ended by a signal has no exit status and is reported as -1.
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(output);
        // Every stdout line must be one JSON value; json::parse throws on any other text, which
        // fails the test.
        for (std::string line; std::getline(lines, line);)
            result.Lines.push_back(json::parse(line));
        result.Stderr = Read(errors);
        return result;
    }

    std::filesystem::path fRoot;
};

TEST_F(ProjectCliTest, InfoCountsTheProject) {
    const std::string file = Write("small.bpf", SmallProject().dump());
    const CliResult info = Project("info '" + file + "'");
    ASSERT_EQ(info.ExitCode, 0) << info.Stderr;
    ASSERT_EQ(info.Lines.size(), 1u);
    // Two zones with one connection each give two control points; devices and channels count only
    // the two project devices with two channels each, while the default device is counted
    // separately.
    EXPECT_EQ(info.Lines[0], (json{{"file", file},
                                   {"site", "Werk Süd"},
                                   {"buildings", 1},
                                   {"floors", 1},
                                   {"spaces", 1},
                                   {"zones", 2},
                                   {"controlPoints", 2},
                                   {"devices", 2},
                                   {"channels", 4},
                                   {"links", 1},
                                   {"defaultDevices", 1}}));
}

TEST_F(ProjectCliTest, ResaveReproducesACanonicalFileByteForByte) {
    const std::string canonical = SmallProject().dump();
    // Three NUL bytes trail the JSON; the resaved file must equal the plain dump, so they may not
    // appear in the output.
    const std::string in = Write("in.bpf", canonical + std::string(3, '\0'));
    const std::string out = (fRoot / "out.bpf").string();
    const CliResult resave = Project("resave '" + in + "' '" + out + "'");
    ASSERT_EQ(resave.ExitCode, 0) << resave.Stderr;
    // ordered_json keeps members in insertion order, so SmallProject().dump() is the exact byte
    // sequence resave is expected to write.
    EXPECT_EQ(Read(out), canonical);

    // The output path lies under an existing file, so it cannot be created, and resave must exit 1
    // with this exact message.
    const CliResult failed = Project("resave '" + in + "' '" + in + "/x.bpf'");
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Stderr, "Unable to save project to file: " + in + "/x.bpf\n");
}

TEST_F(ProjectCliTest, CheckReportsBrokenReferences) {
    const CliResult sound = Project("check '" + Write("sound.bpf", SmallProject().dump()) + "'");
    ASSERT_EQ(sound.ExitCode, 0) << sound.Stderr;
    // The last stdout line of check is a summary whose "problems" count is 0 for the sound
    // project.
    EXPECT_EQ(sound.Lines.back()["problems"], 0);

    json broken = SmallProject();
    // A link from Guid(777), a channel that exists nowhere in the project.
    broken["ProjectDevices"]["ChannelLinks"].push_back(
        {{"SenderChannelId", Guid(777)}, {"ReceiverChannelId", Guid(101)}});
    // Renames zone 2 so it differs from "Zone 1" only in letter case; check is expected to report
    // that name as used twice.
    broken["Site"]["Buildings"][0]["Floors"][0]["PhysicalSpaces"][0]["LightingZones"][1]["ZoneName"] = "ZONE 1";
    const CliResult check = Project("check '" + Write("broken.bpf", broken.dump()) + "'");
    EXPECT_EQ(check.ExitCode, 1);
    // One line per problem, in the order asserted below, then the summary line with the count; any
    // problem makes the exit code 1.
    ASSERT_EQ(check.Lines.size(), 3u);
    EXPECT_NE(check.Lines[0]["problem"].get<std::string>().find("used twice"), std::string::npos);
    EXPECT_NE(check.Lines[1]["problem"].get<std::string>().find("names no channel"), std::string::npos);
    EXPECT_EQ(check.Lines[2]["problems"], 2);
}

TEST_F(ProjectCliTest, UnreadableFilesAreReportedOnStderrWithTheCause) {
    json noZoneName = SmallProject();
    noZoneName["Site"]["Buildings"][0]["Floors"][0]["PhysicalSpaces"][0]["LightingZones"][1].erase("ZoneName");
    json textTag = SmallProject();
    textTag["Site"]["Tag"] = "minus one";
    json linkTwice = SmallProject();
    linkTwice["ProjectDevices"]["ChannelLinks"].push_back(linkTwice["ProjectDevices"]["ChannelLinks"][0]);
    // Each case is a file content that cannot be loaded, with the text stderr must show after the
    // fixed prefix and the path.
    const struct {
        const char* name;
        std::string bytes;
        std::string cause; // what follows the fixed text and the path
    } cases[] = {
        {"truncated", SmallProject().dump().substr(0, 300), "parse error at line 1, column 301: "},
        {"a member missing", noZoneName.dump(), "the member \"ZoneName\" is missing"},
        {"a member of the wrong type", textTag.dump(), "the member \"Tag\" has the wrong type"},
        {"a link given twice", linkTwice.dump(), "the link " + Guid(201) + " -> " + Guid(101) + " is given twice"},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']'),
         "nested deeper than 64 levels at line 1, column 65"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("case.bpf", c.bytes);
        // Every unreadable file must fail the same way under all three commands; resave also gets
        // an output path next to the input.
        for (const std::string command : {"info", "check", "resave"}) {
            const CliResult result =
                Project(command + " '" + file + "'" + (command == "resave" ? " '" + file + ".out'" : ""));
            EXPECT_EQ(result.ExitCode, 1) << c.name << ", " << command;
            EXPECT_TRUE(result.Lines.empty()) << c.name << ", " << command;
            // rfind with position 0 only matches at the start, so stderr must begin with the
            // prefix, path and cause.
            EXPECT_EQ(result.Stderr.rfind("Unable to read the file: " + file + ": " + c.cause, 0), 0u)
                << c.name << ", " << command << ": " << result.Stderr;
        }
    }
    // With no file operand, info exits 2 rather than the 1 used for unreadable files.
    EXPECT_EQ(Project("info").ExitCode, 2);
}

} // namespace

namespace {

TEST_F(ProjectCliTest, TheSampleProjectTheReadmePointsToOpensChecksCleanAndResavesUnchanged) {
    // The sample project is read from the source tree.
    const std::string sample = std::string(BREVANTI_SOURCE_DIR) + "/data/projects/sample.bpf";
    const CliResult info = Project("info '" + sample + "'");
    ASSERT_EQ(info.ExitCode, 0) << info.Stderr;
    ASSERT_EQ(info.Lines.size(), 1u);
    EXPECT_GT(info.Lines[0]["devices"], 0);
    EXPECT_GT(info.Lines[0]["links"], 0);
    const CliResult check = Project("check '" + sample + "'");
    EXPECT_EQ(check.ExitCode, 0);
    const std::string out = (fRoot / "resaved.bpf").string();
    ASSERT_EQ(Project("resave '" + sample + "' '" + out + "'").ExitCode, 0);
    // The resaved copy must equal the sample byte for byte, so the sample has to be stored in
    // exactly the form resave writes.
    EXPECT_TRUE(Read(out) == Read(sample));
}

} // namespace

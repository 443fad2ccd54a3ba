/*
 * Implements the project command with its three subcommands, info, resave and check, each working
 * on a project file, printing JSON lines on stdout and returning an exit code. CmdProject parses
 * with an empty option list, so only help and positional words pass, and dispatches on the first
 * word and the exact word count. A file that fails to load is reported on stderr with the reader's
 * cause and gives exit 1.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"

#include "model/brevanti_project.h"
#include "model/json_file.h"
#include "model/project_document.h"
#include "model/project_invariants.h"

#include <iostream>

namespace brevanti::cli {

namespace {

constexpr const char* kProjectUsage =
    "usage: brevanti-cli project info FILE        counts the project file's contents\n"
    "       brevanti-cli project resave IN OUT    opens IN and saves it as OUT\n"
    "       brevanti-cli project check FILE       prints every broken reference or name clash\n"
    "  A sample project: data/projects/sample.bpf\n";

// Project files are self-contained (every device carries its own copy of its type), so reading one needs no
// device library.
bool Open(TBrevantiProject& project, const std::string& fileName) {
    std::string cause;
    // cause is filled by the reader and printed after the file name, so the user sees why loading
    // failed.
    if (ReadProjectFromFile(project, fileName, cause))
        return true;
    std::cerr << kLoadErrorMessage << fileName << ": " << cause << "\n";
    return false;
}

int Info(const std::string& fileName) {
    TBrevantiProject project;
    if (!Open(project, fileName))
        return 1;
    // Floors, spaces, zones and control points are summed over every building. Channels are summed
    // over every device.
    int floors = 0, spaces = 0, zones = 0, points = 0, channels = 0;
    for (const auto& building : project.Site().Buildings())
        for (const auto& floor : building->Floors()) {
            ++floors;
            for (const auto& space : floor->PhysicalSpaces()) {
                ++spaces;
                zones += space->LightingZones().Count();
                // The count of lighting connections in each space is reported as "controlPoints".
                points += space->LightingConnectionCount();
            }
        }
    for (const auto& device : project.Devices())
        channels += device->Channels().Count();
    json line;
    line["file"] = fileName;
    line["site"] = project.Site().GetSiteName();
    line["buildings"] = project.Site().Buildings().Count();
    line["floors"] = floors;
    line["spaces"] = spaces;
    line["zones"] = zones;
    line["controlPoints"] = points;
    line["devices"] = project.Devices().Count();
    line["channels"] = channels;
    line["links"] = project.Devices().ChannelLinks().Count();
    line["defaultDevices"] = project.DefaultDevices().Count();
    // An indent of -1 keeps the object on one line. error_handler_t::replace writes invalid UTF-8
    // in names as a replacement character instead of throwing.
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

int Resave(const std::string& in, const std::string& out) {
    TBrevantiProject project;
    if (!Open(project, in))
        return 1;
    // The output is written only after the input has loaded, so a file that cannot be read never
    // produces a new file.
    if (!WriteProjectToFile(project, out)) {
        std::cerr << kSaveErrorMessage << out << "\n";
        return 1;
    }
    json line;
    line["file"] = in;
    line["savedAs"] = out;
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

int Check(const std::string& fileName) {
    TBrevantiProject project;
    if (!Open(project, fileName))
        return 1;
    // Prints one line per problem, then a summary line with the count. The exit code is 1 when any
    // problem was found, even though the file loaded.
    const std::vector<std::string> problems = CheckProjectInvariants(project);
    for (const std::string& problem : problems)
        std::cout << json{{"problem", problem}}.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    json line;
    line["file"] = fileName;
    line["problems"] = problems.size();
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return problems.empty() ? 0 : 1;
}

} // namespace

int CmdProject(const Args& args) {
    std::string error;
    // With no options given, any option other than -h or --help is a usage error.
    const auto line = TCommandLine::Parse(args, {}, error);
    if (!line)
        return UsageError("project: " + error, kProjectUsage);
    if (line->HelpRequested())
        return PrintHelp(kProjectUsage);
    const std::vector<std::string>& words = line->Positionals();
    // A known word with the wrong number of arguments falls through to the checks below, which
    // tell the user which mistake was made.
    if (words.size() == 2 && words[0] == "info")
        return Info(words[1]);
    if (words.size() == 3 && words[0] == "resave")
        return Resave(words[1], words[2]);
    if (words.size() == 2 && words[0] == "check")
        return Check(words[1]);
    if (words.empty())
        return UsageError("project: which command?", kProjectUsage);
    if (words[0] != "info" && words[0] != "resave" && words[0] != "check")
        return UsageError("project: unknown command: " + words[0], kProjectUsage);
    // Reached only for a known subcommand whose word count did not match.
    return UsageError("project " + words[0] + ": wrong number of arguments", kProjectUsage);
}

} // namespace brevanti::cli

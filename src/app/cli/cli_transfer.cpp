/*
 * Implements the radio commands of the command-line tool: upload, download-settings,
 * download-links, find, identify, learn and commission. Each command runs the same sequence.
 * ReadCommand parses its options together with --port and --unlock-code, and any project or device
 * is resolved before the radio is touched. TGatewayLink then connects, and the workflow is built,
 * given a progress callback and started. Finally TGatewayLink::RunToEnd pumps the loop until the
 * workflow ends or the gateway drops. The outcome is printed as one JSON result line, and ExitFor
 * or the gateway check turns it into the process exit code.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_commissioning.h"
#include "app/cli/cli_options.h"

#include "commissioning/site_commissioning.h"
#include "commissioning/transfer_workflows.h"
#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "gateway/enocean_serial_interface.h"
#include "gateway/gateway_connection_controller.h"
#include "gateway/platform/serial_port_posix.h"
#include "gateway/ui_loop.h"
#include "model/json_file.h"
#include "model/project_document.h"

#include <chrono>
#include <iostream>

// The radio commands of commissioning: each connects to the gateway given by --port, runs one workflow (or, for
// commission, the whole-site run) and reports progress and one result object as JSON lines.
namespace brevanti::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The gateway, its connection controller and the loop that plays the UI thread, for one command's life.
class TGatewayLink {
public:
    // Members are built in declaration order (fLoop, fGateway, fController), not in the order of
    // this initializer list, so the loop already exists when the gateway and serial port are given
    // it.
    explicit TGatewayLink(const std::vector<std::string>& ports)
        : fGateway(fLoop, std::make_unique<TSerialPort>(fLoop), Options(ports)), fController(fGateway) {
        // Exceptions that escape loop callbacks go to the controller, which decides what a failure
        // means for the connection.
        fLoop.SetUnhandledExceptionHandler(
            [this](std::exception_ptr error) { fController.ProcessUnhandledException(error); });
        // Connect waits on this flag, so it must be installed before AutoConnect starts the
        // search.
        fController.OnSearchFinished = [this] { fSearchFinished = true; };
    }

    // Starts the gateway search and waits for its end; the 24-hour deadline only bounds the wait.
    // Returns false when the search ended without a connection.
    bool Connect() {
        fGateway.AutoConnect();
        fLoop.PumpUntil([this] { return fSearchFinished; }, Clock::now() + std::chrono::hours(24));
        if (!fController.IsConnected())
            return false;
        // Installed only after a successful connect, so status changes during the search never
        // count as a loss. Once set, fLost stays true for the life of the link.
        fController.OnStatusChanged = [this] { fLost = fLost || !fController.IsConnected(); };
        return true;
    }

    // Pumps the loop until the workflow ends or the gateway is lost; false when it was lost.
    bool RunToEnd(TWorkflow& workflow) {
        // One pump returns at the one-hour deadline even while the workflow still runs, so the
        // loop pumps again until the workflow stops or the gateway is lost. The caller must
        // already have called Start.
        while (workflow.IsRunning() && !fLost)
            fLoop.PumpUntil([&] { return !workflow.IsRunning() || fLost; }, Clock::now() + std::chrono::hours(1));
        // A loss wins even when the workflow also finished before it was noticed.
        return !fLost;
    }

    // The whole-site run: on a lost gateway the running upload is dropped and the rest is not reached.
    bool RunToEnd(TSiteCommissioningWorkflow& site) {
        // Unlike the single-workflow overload, this one starts the site run itself, so callers
        // must not call Start first.
        site.Start();
        while (site.IsRunning() && !fLost)
            fLoop.PumpUntil([&] { return !site.IsRunning() || fLost; }, Clock::now() + std::chrono::hours(1));
        if (fLost)
            site.StopForLostGateway();
        return !fLost;
    }

    TEnOceanSerialInterface& Gateway() { return fGateway; }
    TUiLoop& Loop() { return fLoop; }
    bool Lost() const { return fLost; }

private:
    // With no ports given, ListPorts is left as the default options have it; otherwise the copied
    // list is what the gateway searches.
    static TGatewayOptions Options(const std::vector<std::string>& ports) {
        TGatewayOptions options;
        if (!ports.empty())
            options.ListPorts = [ports] { return ports; };
        return options;
    }

    TUiLoop fLoop;
    TEnOceanSerialInterface fGateway;
    TGatewayConnectionController fController;
    bool fSearchFinished = false;
    bool fLost = false;
};

// Appended to every command's own options. The flag beside each name matches how --out (takes a
// value) and --strict (takes none) are declared.
const std::vector<TOptionSpec> kRadioOptions = {{"--port", true}, {"--unlock-code", true}};

// Without --unlock-code the default controller code is used. Otherwise the text must be exactly 8
// hex digits: "01A2B3C4" passes, while "01A2B3C" (7 digits) or "01A2B3CG" fails with an error text
// and nullopt. The text is converted with a "$" prefix.
std::optional<TEnOceanRemanSecurityCode> UnlockCode(const TCommandLine& line, std::string& error) {
    const auto text = line.Value("--unlock-code");
    if (!text)
        return kDefaultControllerUnlockCode;
    bool hex = text->size() == 8;
    // The unsigned char cast keeps std::isxdigit defined for bytes above 127.
    for (char c : *text)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) {
        error = "--unlock-code needs 8 hexadecimal digits";
        return std::nullopt;
    }
    return StringToUnlockCode("$" + *text);
}

// Maps a finished workflow to the exit code: success gives kExitOk, gateway failures kExitGateway,
// project failures kExitProject, and any other failure kExitDevice.
int ExitFor(const TWorkflow& workflow) {
    if (workflow.Succeeded())
        return kExitOk;
    switch (workflow.GetFailure()) {
    case TWorkflowFailure::wfGateway:
        return kExitGateway;
    case TWorkflowFailure::wfProject:
        return kExitProject;
    default:
        return kExitDevice;
    }
}

// Replaces the workflow's OnChange. The lambda keeps its own copies of the last status and
// progress, so a change that repeats both prints nothing. Because lastProgress starts at -1, the
// first real progress value always prints. The "device" key is written only when a name is given.
void ReportProgress(TWorkflow& workflow, const std::string& device = "") {
    std::string lastStatus;
    int lastProgress = -1;
    workflow.OnChange = [lastStatus, lastProgress, device](TWorkflow& w) mutable {
        if (w.GetStatusText() == lastStatus && w.GetProgress() == lastProgress)
            return;
        lastStatus = w.GetStatusText();
        lastProgress = w.GetProgress();
        json line;
        if (!device.empty())
            line["device"] = device;
        line["status"] = lastStatus;
        line["progress"] = lastProgress;
        PrintLine(line);
    };
}

// "result" is "failed" whenever the workflow did not succeed, but failedStage and error are added
// only when Failed() reports true.
void AddOutcome(json& result, const TWorkflow& workflow) {
    result["result"] = workflow.Succeeded() ? "ok" : "failed";
    if (workflow.Failed()) {
        result["failedStage"] = workflow.GetFailedStage();
        result["error"] = workflow.GetFailureText();
    }
    result["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(workflow.Elapsed()).count();
}

// Takes the result by value so a caller's object is not changed. It prints the JSON line and also
// writes the reason to stderr.
int GatewayMissing(json result, const std::string& why) {
    result["result"] = "failed";
    result["error"] = why;
    PrintLine(result);
    std::cerr << why << "\n";
    return kExitGateway;
}

// Used before any radio traffic. It marks the command as refused and exits with kExitProject.
int ProjectProblem(const std::string& why) {
    json result;
    result["result"] = "refused";
    result["error"] = why;
    PrintLine(result);
    std::cerr << why << "\n";
    return kExitProject;
}

// AddOutcome writes "ok" first, and a successful upload then overwrites it with "verified". The
// regions are listed whether or not the upload succeeded, so a failure shows which region stopped.
json UploadResult(const TUploadWorkflow& upload) {
    json result;
    result["device"] = upload.GetDeviceName();
    result["linkTableType"] = LinkTableTypeName(upload.GetLinkTableType());
    AddOutcome(result, upload);
    if (upload.Succeeded())
        result["result"] = "verified";
    result["regions"] = json::array();
    for (const TRegionReport& region : upload.GetRegions())
        result["regions"].push_back({{"region", region.Region},
                                     {"address", Hex4(region.Address)},
                                     {"size", region.Size},
                                     {"readBlock", region.ReadBlock},
                                     {"writeBlock", region.WriteBlock},
                                     {"outcome", region.Outcome}});
    // Nothing confirms a reset; "sent" means every request of it was handed to the gateway.
    result["reset"] = upload.GetResetSent() ? "sent (not confirmed)" : "not sent";
    result["pingRssi"] = upload.GetPingRssi();
    result["warnings"] = upload.GetWarnings();
    return result;
}

constexpr const char* kUploadUsage =
    "usage: brevanti-cli upload --port PTY [--unlock-code HEX8] [--strict] PROJECT.bpf DEVICE\n"
    "  Writes the device's link table, operating settings and channel/zone assignments, reads each back, then\n"
    "  resets it. DEVICE: radio ID or UID. Exit 0 only when every region verified; 1 device or radio failure;\n"
    "  3 no gateway; 4 project problem or refusal (--strict: settings that cannot be encoded refuse).\n";

constexpr const char* kDownloadSettingsUsage =
    "usage: brevanti-cli download-settings --port PTY [--unlock-code HEX8] PROJECT.bpf DEVICE --out OUT.bpf\n"
    "  Reads the device's settings into a copy of the project written to OUT.bpf (only on success).\n";

constexpr const char* kDownloadLinksUsage =
    "usage: brevanti-cli download-links --port PTY [--unlock-code HEX8] PROJECT.bpf DEVICE --out OUT.bpf\n"
    "  Reads the device's link table, reconciles the project's links into it and writes OUT.bpf (only on\n"
    "  success): links identified, removed and added, and senders outside the project.\n";

constexpr const char* kFindUsage = "usage: brevanti-cli find --port PTY [--unlock-code HEX8] [PROJECT.bpf]\n"
                                   "  Finds controllers on the air, reads their firmware and matches the library.\n";

constexpr const char* kIdentifyUsage =
    "usage: brevanti-cli identify --port PTY [--unlock-code HEX8] (RADIO-ID | PROJECT.bpf DEVICE)\n";
constexpr const char* kLearnUsage =
    "usage: brevanti-cli learn --port PTY [--unlock-code HEX8] (RADIO-ID | PROJECT.bpf DEVICE)\n";

constexpr const char* kCommissionUsage =
    "usage: brevanti-cli commission --port PTY [--unlock-code HEX8] [--strict] PROJECT.bpf [DEVICE...]\n"
    "  Uploads every device of the project that has a link table or settings and a radio ID (or the ones named)\n"
    "  over one connection, goes on past a failed device, and ends with a report line per device and a\n"
    "  summary. Exit 0 only when every device verified.\n";

// Reads what every command needs: options, the gateway port(s) and the unlock code.
struct TRadioCommand {
    // Empty until ReadCommand parses the arguments; commands dereference it only after ReadCommand
    // returned nullopt.
    std::optional<TCommandLine> Line;
    TEnOceanRemanSecurityCode Code = kDefaultControllerUnlockCode;
};

// Returns the exit code to stop with, or nullopt when the command may go on with command filled
// in. The options vector is taken by value, so appending the radio options does not touch the
// caller's list. Help is checked before --port, so --help works without a port.
std::optional<int> ReadCommand(const Args& args, std::vector<TOptionSpec> options, const char* usage,
                               TRadioCommand& command) {
    std::string error;
    options.insert(options.end(), kRadioOptions.begin(), kRadioOptions.end());
    command.Line = TCommandLine::Parse(args, options, error);
    if (!command.Line)
        return UsageError(error, usage);
    if (command.Line->HelpRequested())
        return PrintHelp(usage);
    if (!command.Line->Has("--port"))
        return UsageError("--port is required", usage);
    const auto code = UnlockCode(*command.Line, error);
    if (!code)
        return UsageError(error, usage);
    command.Code = *code;
    return std::nullopt;
}

// The project and device are checked before connecting, so a bad project or unknown device exits
// with kExitProject without opening the serial port.
int Upload(const Args& args) {
    TRadioCommand command;
    if (const auto exit = ReadCommand(args, {{"--strict", false}}, kUploadUsage, command))
        return *exit;
    const auto& positionals = command.Line->Positionals();
    if (positionals.size() != 2)
        return UsageError("expected PROJECT.bpf and DEVICE", kUploadUsage);
    TBrevantiProject project;
    std::string error;
    if (!OpenProjectFile(project, positionals[0], error))
        return ProjectProblem(error);
    const TDbDevice* device = FindProjectDevice(project.Devices(), positionals[1], error);
    if (!device)
        return ProjectProblem(error);
    // Every --port value is passed; with several, the gateway search chooses among them.
    TGatewayLink link(command.Line->Values("--port"));
    if (!link.Connect())
        return GatewayMissing(json::object(), "No gateway found");
    TUploadWorkflow upload(&link.Gateway(), project.Devices(), device->GetDeviceUID());
    upload.SetUnlockCode(command.Code);
    upload.SetStrict(command.Line->Has("--strict"));
    // Progress must be hooked before Start, or the first status changes would not be printed.
    ReportProgress(upload);
    upload.Start();
    const bool kept = link.RunToEnd(upload);
    // The report is built even when the gateway was lost, so the lines below only override result
    // and error and keep the regions and stages reached.
    json result = UploadResult(upload);
    result["radioId"] = RadioIdToString(device->GetBaseRadioId());
    // A lost gateway gives kExitGateway whatever the workflow itself reported.
    if (!kept) {
        result["result"] = "failed";
        result["error"] = "The gateway was lost";
        PrintLine(result);
        return kExitGateway;
    }
    PrintLine(result);
    if (upload.Failed())
        std::cerr << upload.GetFailureText() << "\n";
    return ExitFor(upload);
}

// Shared by both download commands. Workflow must take (gateway, devices, device UID), accept an
// unlock code and be a TWorkflow. report runs only after success and adds the command's own fields
// to result before the project is written.
template <typename Workflow, typename Report> int Download(const Args& args, const char* usage, Report report) {
    TRadioCommand command;
    if (const auto exit = ReadCommand(args, {{"--out", true}}, usage, command))
        return *exit;
    const auto& positionals = command.Line->Positionals();
    if (positionals.size() != 2)
        return UsageError("expected PROJECT.bpf and DEVICE", usage);
    const auto out = command.Line->Value("--out");
    // An empty value is refused the same as a missing one, so a path is always written.
    if (!out || out->empty())
        return UsageError("--out OUT.bpf is required (the project file is never changed in place)", usage);
    TBrevantiProject project;
    std::string error;
    if (!OpenProjectFile(project, positionals[0], error))
        return ProjectProblem(error);
    const TDbDevice* device = FindProjectDevice(project.Devices(), positionals[1], error);
    if (!device)
        return ProjectProblem(error);
    TGatewayLink link(command.Line->Values("--port"));
    if (!link.Connect())
        return GatewayMissing(json::object(), "No gateway found");
    Workflow workflow(&link.Gateway(), project.Devices(), device->GetDeviceUID());
    workflow.SetUnlockCode(command.Code);
    ReportProgress(workflow);
    workflow.Start();
    const bool kept = link.RunToEnd(workflow);
    json result;
    result["device"] = device->GetDeviceDescription();
    result["radioId"] = RadioIdToString(device->GetBaseRadioId());
    AddOutcome(result, workflow);
    if (!kept) {
        result["result"] = "failed";
        result["error"] = "The gateway was lost";
        PrintLine(result);
        return kExitGateway;
    }
    // Only on success is anything saved. A failed read leaves --out untouched and prints the
    // failure text on stderr, and the result line still carries the outcome.
    if (workflow.Succeeded()) {
        report(workflow, project, result);
        // When saving fails, the result turns to failed with kExitProject, and savedAs is not
        // added.
        if (!WriteProjectToFile(project, *out)) {
            result["result"] = "failed";
            result["error"] = std::string(kSaveErrorMessage) + *out;
            PrintLine(result);
            return kExitProject;
        }
        result["savedAs"] = *out;
    } else {
        std::cerr << workflow.GetFailureText() << "\n";
    }
    PrintLine(result);
    return ExitFor(workflow);
}

// The project is optional here. Without it no project devices are passed, so none can be reported
// as heard. A library that cannot be opened only loses the type column; the command still runs.
int Find(const Args& args) {
    TRadioCommand command;
    if (const auto exit = ReadCommand(args, {}, kFindUsage, command))
        return *exit;
    const auto& positionals = command.Line->Positionals();
    if (positionals.size() > 1)
        return UsageError("expected at most PROJECT.bpf", kFindUsage);
    TBrevantiProject project;
    std::string error;
    if (!positionals.empty() && !OpenProjectFile(project, positionals[0], error))
        return ProjectProblem(error);
    TdmBrevanti library;
    const bool haveLibrary = PrepareDeviceLibrary(library).NoError;
    if (!haveLibrary)
        std::cerr << "The device library cannot be opened; controllers are listed without their type\n";
    TGatewayLink link(command.Line->Values("--port"));
    if (!link.Connect())
        return GatewayMissing(json::object(), "No gateway found");
    // The callback turns a firmware name and version into a library device type name and library
    // version. It returns nullopt when there is no library, no match, the type cannot be read, or
    // its name is empty. It captures library and haveLibrary by reference, and both outlive
    // RunToEnd below.
    TFindControllersWorkflow find(
        &link.Gateway(), positionals.empty() ? nullptr : &project.Devices(),
        [&](const std::string& name, const std::string& version) -> std::optional<std::pair<std::string, std::string>> {
            if (!haveLibrary)
                return std::nullopt;
            const auto match = LibraryTypeForFirmware(library, name, version);
            TDbDeviceType type;
            if (!match || !library.DeviceTypeRead(match->TypeUID, type).NoError || type.GetDeviceTypeName().empty())
                return std::nullopt;
            return std::make_pair(type.GetDeviceTypeName(), match->Version);
        });
    find.SetUnlockCode(command.Code);
    ReportProgress(find);
    find.Start();
    const bool kept = link.RunToEnd(find);
    // Controller lines are printed before the result line, even when the gateway was lost, so
    // controllers already found are not hidden.
    for (const TFoundController& found : find.GetControllers()) {
        json line;
        line["radioId"] = RadioIdToString(found.RadioId);
        line["firmwareRead"] = found.FirmwareRead;
        line["firmware"] = found.FirmwareName;
        line["firmwareVersion"] = found.FirmwareVersion;
        line["deviceType"] = found.DeviceType;
        line["libraryVersion"] = found.LibraryVersion;
        line["rssi"] = found.Rssi;
        PrintLine(line);
    }
    json result;
    AddOutcome(result, find);
    result["controllers"] = find.GetControllers().size();
    result["projectDevicesHeard"] = json::array();
    for (const auto& id : find.GetKnownDevices())
        result["projectDevicesHeard"].push_back(RadioIdToString(id));
    if (!kept) {
        result["result"] = "failed";
        result["error"] = "The gateway was lost";
        PrintLine(result);
        return kExitGateway;
    }
    PrintLine(result);
    return ExitFor(find);
}

// Shared by identify and learn. One positional is taken as a raw radio ID; two are a project and a
// device, whose base radio ID is used. Any other count is a usage error.
int RemanCommand(const Args& args, TRemanCommandWorkflow::TCommand kind, const char* usage) {
    TRadioCommand command;
    if (const auto exit = ReadCommand(args, {}, usage, command))
        return *exit;
    const auto& positionals = command.Line->Positionals();
    TEnOceanRadioId id = kNoRadioId;
    std::string error;
    if (positionals.size() == 1) {
        const std::string& text = positionals[0];
        bool hex = text.size() == 8;
        for (char c : text)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex)
            return UsageError("RADIO-ID must be 8 hexadecimal digits", usage);
        // The same 8-hex-digit rule as the unlock code, for example "01A2B3C4" becomes "$01A2B3C4"
        // before conversion.
        id = StringToRadioId("$" + text);
    } else if (positionals.size() == 2) {
        // The project lives only inside this branch because only the radio ID is kept from it.
        TBrevantiProject project;
        if (!OpenProjectFile(project, positionals[0], error))
            return ProjectProblem(error);
        const TDbDevice* device = FindProjectDevice(project.Devices(), positionals[1], error);
        if (!device)
            return ProjectProblem(error);
        id = device->GetBaseRadioId();
    } else {
        return UsageError("expected RADIO-ID or PROJECT.bpf DEVICE", usage);
    }
    TGatewayLink link(command.Line->Values("--port"));
    if (!link.Connect())
        return GatewayMissing(json::object(), "No gateway found");
    TRemanCommandWorkflow workflow(&link.Gateway(), kind, id);
    workflow.SetUnlockCode(command.Code);
    ReportProgress(workflow);
    workflow.Start();
    const bool kept = link.RunToEnd(workflow);
    json result;
    result["radioId"] = RadioIdToString(id);
    AddOutcome(result, workflow);
    if (!kept) {
        result["result"] = "failed";
        result["error"] = "The gateway was lost";
        PrintLine(result);
        return kExitGateway;
    }
    result["confirmed"] = false; // the device shows itself or learns by its own means
    PrintLine(result);
    return ExitFor(workflow);
}

// Positionals after the project name devices to commission. One unknown name refuses the whole
// command before connecting.
int Commission(const Args& args) {
    TRadioCommand command;
    if (const auto exit = ReadCommand(args, {{"--strict", false}}, kCommissionUsage, command))
        return *exit;
    const auto& positionals = command.Line->Positionals();
    if (positionals.empty())
        return UsageError("expected PROJECT.bpf", kCommissionUsage);
    TBrevantiProject project;
    std::string error;
    if (!OpenProjectFile(project, positionals[0], error))
        return ProjectProblem(error);
    std::vector<TGuid> named;
    for (size_t i = 1; i < positionals.size(); ++i) {
        const TDbDevice* device = FindProjectDevice(project.Devices(), positionals[i], error);
        if (!device)
            return ProjectProblem(error);
        named.push_back(device->GetDeviceUID());
    }
    TGatewayLink link(command.Line->Values("--port"));
    if (!link.Connect())
        return GatewayMissing(json::object(), "No gateway found");
    // Taken after connecting, so the summary duration leaves out the gateway search.
    const auto started = Clock::now();
    // No named devices means the whole-project constructor; otherwise only the named UIDs are
    // given to the run.
    std::unique_ptr<TSiteCommissioningWorkflow> site =
        named.empty() ? std::make_unique<TSiteCommissioningWorkflow>(link.Loop(), &link.Gateway(), project)
                      : std::make_unique<TSiteCommissioningWorkflow>(link.Loop(), &link.Gateway(), project.Devices(),
                                                                     named);
    site->SetUnlockCode(command.Code);
    site->SetStrict(command.Line->Has("--strict"));
    // One progress line per change of an upload's status or progress, as the single upload prints them.
    int lastRow = -1;
    std::string lastStatus;
    int lastProgress = -1;
    // The callback captures these locals and project by reference, and all of them outlive the
    // run. A repeat is suppressed only when the row also matches, so the same status on the next
    // device still prints. row indexes GetRows() to find the device it reports.
    site->OnUploadChanged = [&](int row, const TUploadWorkflow& upload) {
        if (row == lastRow && upload.GetStatusText() == lastStatus && upload.GetProgress() == lastProgress)
            return;
        lastRow = row;
        lastStatus = upload.GetStatusText();
        lastProgress = upload.GetProgress();
        const TDbDevice* device = project.Devices().DeviceByUID(site->GetRows()[size_t(row)].DeviceUID);
        json line;
        line["device"] = device->GetDeviceDescription() + " " + RadioIdToString(device->GetBaseRadioId());
        line["status"] = lastStatus;
        line["progress"] = lastProgress;
        PrintLine(line);
    };
    // RunToEnd starts the site run itself; see the TSiteCommissioningWorkflow overload.
    const bool kept = link.RunToEnd(*site);
    int devices = 0, verified = 0, failed = 0, refused = 0;
    for (const TSiteDeviceRow& row : site->GetRows()) {
        // The command line names the devices without a radio ID nowhere: it never had them in its run.
        if (row.Outcome == TSiteOutcome::soSkipped)
            continue;
        ++devices;
        const TDbDevice* device = project.Devices().DeviceByUID(row.DeviceUID);
        json report;
        report["report"] = "device";
        report["device"] = device->GetDeviceDescription();
        report["radioId"] = RadioIdToString(device->GetBaseRadioId());
        report["deviceUID"] = device->GetDeviceUID().ToString();
        // A device that was never tried counts as failed, with its reason as the error.
        if (!row.Attempted) {
            report["result"] = "not attempted";
            report["error"] = row.Reason;
            ++failed;
            PrintLine(report);
            continue;
        }
        report["linkTableType"] = LinkTableTypeName(row.LinkTableType);
        report["result"] = row.Outcome == TSiteOutcome::soVerified ? "verified" : "failed";
        if (!row.FailedStage.empty())
            report["failedStage"] = row.FailedStage;
        if (row.Outcome != TSiteOutcome::soVerified)
            report["error"] = row.Reason;
        report["durationMs"] = row.Duration.count();
        report["reset"] = row.ResetSent ? "sent (not confirmed)" : "not sent";
        report["warnings"] = row.Warnings;
        int regionsVerified = 0;
        json regions = json::array();
        for (const TRegionReport& region : row.Regions) {
            // The bool adds one for each region whose outcome text is exactly "verified".
            regionsVerified += region.Outcome == "verified";
            regions.push_back({{"region", region.Region},
                               {"address", Hex4(region.Address)},
                               {"size", region.Size},
                               {"readBlock", region.ReadBlock},
                               {"writeBlock", region.WriteBlock},
                               {"outcome", region.Outcome}});
        }
        report["regionsVerified"] = regionsVerified;
        report["regions"] = regions;
        // Refusals are the rows that failed for a project reason; every other failure counts as
        // failed.
        if (row.Outcome == TSiteOutcome::soVerified)
            ++verified;
        else if (row.Failure == TWorkflowFailure::wfProject)
            ++refused;
        else
            ++failed;
        PrintLine(report);
    }
    json summary;
    // With no devices left after skipping, 0 == 0 gives "ok" and exit 0.
    summary["result"] = verified == devices ? "ok" : "failed";
    summary["project"] = positionals[0];
    summary["devices"] = devices;
    summary["verified"] = verified;
    summary["failed"] = failed;
    summary["refused"] = refused;
    summary["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    PrintLine(summary);
    // A lost gateway overrides every tally. Otherwise any failed device gives kExitDevice, and
    // only refusals give kExitProject. For example, 3 devices with 2 verified and 1 refused exit
    // with kExitProject, while 1 failed and 1 refused exit with kExitDevice.
    if (!kept)
        return kExitGateway;
    if (verified == devices)
        return kExitOk;
    return failed > 0 ? kExitDevice : kExitProject;
}

// Turns each link reference into JSON against the same device list the links point into.
json LinksJson(const TDbDevices& devices, const std::vector<TProjectLinkRef>& links) {
    json out = json::array();
    for (const auto& link : links)
        out.push_back(LinkToJson(devices, link));
    return out;
}

} // namespace

int CmdUpload(const Args& args) {
    return Upload(args);
}

int CmdDownloadSettings(const Args& args) {
    // The report runs only after a successful read. It adds whether settings were read, each
    // changed setting with its channel and its old and new values, and the workflow's warnings.
    return Download<TDownloadSettingsWorkflow>(
        args, kDownloadSettingsUsage, [](const TDownloadSettingsWorkflow& w, const TBrevantiProject&, json& result) {
            result["settingsRead"] = w.GetSettingsRead();
            result["changed"] = json::array();
            for (const TSettingChange& change : w.GetChanges())
                result["changed"].push_back({{"setting", change.Setting},
                                             {"channel", change.Channel},
                                             {"old", change.OldValue},
                                             {"new", change.NewValue}});
            result["warnings"] = w.GetWarnings();
        });
}

int CmdDownloadLinks(const Args& args) {
    // The report lists the links identified, removed and added by the reconciliation, and every
    // sender in the table that is not in the project, with its EEPs. Senders that matched more
    // than one project device are listed apart.
    return Download<TDownloadLinksWorkflow>(
        args, kDownloadLinksUsage, [](const TDownloadLinksWorkflow& w, const TBrevantiProject& project, json& result) {
            const TLinkTableInterpretation& meaning = w.GetInterpretation();
            result["entries"] = w.GetEntriesRead();
            result["identified"] = LinksJson(project.Devices(), meaning.IdentifiedLinks);
            result["removed"] = LinksJson(project.Devices(), meaning.LinksRemoved);
            result["added"] = LinksJson(project.Devices(), meaning.LinksAdded);
            result["unknownSenders"] = json::array();
            for (const auto& [id, eeps] : meaning.UnknownSenders) {
                json sender;
                // Unknown senders are keyed by a raw 32-bit value and turned back into a radio ID
                // for printing.
                sender["radioId"] = RadioIdToString(Uint32ToRadioId(id));
                sender["eeps"] = json::array();
                for (const TEnOceanEEP& eep : eeps)
                    sender["eeps"].push_back(eep.AsString());
                result["unknownSenders"].push_back(sender);
            }
            result["ambiguousSenders"] = json::array();
            for (const auto& id : meaning.AmbiguousSenders)
                result["ambiguousSenders"].push_back(RadioIdToString(id));
        });
}

int CmdFind(const Args& args) {
    return Find(args);
}

int CmdIdentify(const Args& args) {
    // Identify and learn differ only in the command kind sent and the usage text shown.
    return RemanCommand(args, TRemanCommandWorkflow::TCommand::rcIdentify, kIdentifyUsage);
}

int CmdLearn(const Args& args) {
    return RemanCommand(args, TRemanCommandWorkflow::TCommand::rcLearn, kLearnUsage);
}

int CmdCommission(const Args& args) {
    return Commission(args);
}

} // namespace brevanti::cli

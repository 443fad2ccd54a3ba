/*
 * Implements the library command and its list, show, update, build and repair subcommands over the
 * working folder's device-type library. CmdLibrary parses --host, --port and the positional words,
 * rejects server options outside update, and dispatches on the word and the word count. list and
 * show need a usable working library. update reports a failed preparation and carries on. repair
 * moves the existing file aside before preparing it again. build only writes a new file from a
 * JSON document. Results go to stdout as JSON lines, while errors and progress go to stderr.
 */
#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"

#include "model/json_file.h"

#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "db/library_fetch.h"
#include "db/shipped_library.h"
#include "db/working_folder.h"
#include "model/device_type.h"
#include "model/project_device.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

namespace brevanti::cli {

namespace {

constexpr const char* kLibraryUsage =
    "usage: brevanti-cli library list                     the device types on offer\n"
    "       brevanti-cli library show ID|NAME             one device type with its channels and parameters\n"
    "       brevanti-cli library update [--host HOST] [--port PORT]   rebuild it from the library server\n"
    "       brevanti-cli library build DOCUMENT.json OUT.sdb          make a library file from a document\n"
    "       brevanti-cli library repair                   rebuild it from the shipped document, keeping the\n"
    "                                                     damaged file aside\n"
    "  The library is the working folder's: $XDG_DATA_HOME/Brevanti/Working/NorvaleData.sdb\n";

// The working folder's library, built from the shipped document when it is missing.
bool OpenWorkingLibrary(TdmBrevanti& app) {
    const TDbOperationResult result = PrepareDeviceLibrary(app);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        // The repair hint appears only when a working folder path exists, because repair fails
        // without one.
        if (!app.DatabasePath().empty())
            std::cerr << "brevanti-cli library repair rebuilds it from the shipped document and keeps the damaged file "
                         "aside\n";
        return false;
    }
    return true;
}

// Folds ASCII capitals only; other bytes, including UTF-8 sequences, stay as they are.
std::string Folded(const std::string& text) {
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

int List() {
    TdmBrevanti app;
    if (!OpenWorkingLibrary(app))
        return 1;
    TDbDeviceTypes types;
    TDbOperationResult result = app.DeviceTypesByActiveLevelRead(types, true);
    for (const auto& type : types) {
        TDbDevice device;
        // A type whose default device cannot be read is still printed, with 0 channels and 0
        // parameters. Its error is kept, printed again after the loop, and makes the exit code 1.
        const TDbOperationResult read = app.SqliteProjectDeviceReadAsDefault(type->GetUID(), device);
        if (!read.NoError) {
            std::cerr << type->GetDeviceTypeName() << ": " << read.ErrorMessage << "\n";
            result = read;
        }
        int parameters = 0;
        // The parameter count is the sum of settings over all channels. Two channels with 3 and 4
        // settings give 7.
        for (const auto& channel : device.Channels())
            parameters += channel->Settings().Count();
        json line;
        line["id"] = type->GetUID().ToString();
        line["name"] = type->GetDeviceTypeName();
        line["version"] = type->GetVersion();
        line["productGroup"] = type->GetProductGroup().GroupName;
        line["linkTableType"] = static_cast<int>(type->GetLinkTableType());
        line["channels"] = device.Channels().Count();
        line["parameters"] = parameters;
        std::cout << line.dump() << "\n";
    }
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return 1;
    }
    return 0;
}

// By its GUID (with or without braces) or by its name (letter case aside), as `list` prints them.
int Show(const std::string& id) {
    TdmBrevanti app;
    if (!OpenWorkingLibrary(app))
        return 1;
    // The text is tried first as a GUID as given, then wrapped in braces, so the bare form also
    // parses. Only when both fail is it taken as a name.
    auto uid = TGuid::TryParse(id);
    if (!uid)
        uid = TGuid::TryParse("{" + id + "}");
    if (!uid) {
        TDbDeviceTypes types;
        const TDbOperationResult read = app.DeviceTypesByActiveLevelRead(types, true);
        if (!read.NoError) {
            std::cerr << read.ErrorMessage << "\n";
            return 1;
        }
        // The scan does not stop at the first match, so a name shared by two types is refused
        // rather than one of them being picked.
        for (const auto& type : types)
            if (Folded(type->GetDeviceTypeName()) == Folded(id)) {
                if (uid) {
                    std::cerr << "more than one device type is called " << id << ": give its id\n";
                    return 1;
                }
                uid = type->GetUID();
            }
        if (!uid) {
            std::cerr << "no device type " << id << " in the library (brevanti-cli library list shows them)\n";
            return 1;
        }
    }
    TDbDeviceType type;
    const TDbOperationResult result = app.DeviceTypeRead(*uid, type);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return 1;
    }
    // A read that succeeds but leaves the UID empty means no type with that GUID exists.
    if (type.GetUID().IsEmpty()) {
        std::cerr << "no device type " << uid->ToString() << " in the library\n";
        return 1;
    }
    // The channels and their parameters as a new device of the type gets them.
    TDbDevice device;
    const TDbOperationResult channels = app.SqliteProjectDeviceReadAsDefault(type.GetUID(), device);
    if (!channels.NoError) {
        std::cerr << channels.ErrorMessage << "\n";
        return 1;
    }
    json out = type.ToJSON();
    // Only the Channels member is taken from the default device and added to the type's own JSON.
    out["Channels"] = device.ToJSON()["Channels"];
    std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

// Keeps the damaged library aside (beside it, with the time in its name) and builds a new one from the shipped
// document.
int Repair() {
    TdmBrevanti app;
    const std::string path = app.DatabasePath();
    if (path.empty()) {
        std::cerr << kNoWorkingFolderText << "\n";
        return 1;
    }
    json line{{"library", path}};
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, is simply rebuilt, and the output
    // has no keptAs member.
    if (std::filesystem::exists(path, ec)) {
        const std::time_t now = std::time(nullptr);
        char stamp[32];
        // The stamp has 15 characters (8 date digits, a dash, 6 time digits) in local time, well
        // within the 32-byte buffer.
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        const std::string aside = path + ".damaged-" + stamp;
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            std::cerr << "cannot move " << path << " aside: " << ec.message() << "\n";
            return 1;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) // the engine's side files belong to the old file
            std::filesystem::remove(path + suffix, ec);
        line["keptAs"] = aside;
    }
    const TDbOperationResult result = PrepareDeviceLibrary(app);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return 1;
    }
    line["repaired"] = true;
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

int Update(const std::optional<std::string>& host, const std::optional<std::string>& portText) {
    TLibraryEndpoint endpoint;
    if (host)
        endpoint.Host = *host;
    if (portText) {
        const std::string& text = *portText;
        int port = 0;
        // The whole text must be a decimal number from 1 to 65535. "8080" passes; "80x", "0" and
        // "70000" are usage errors.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
            return UsageError("library update: invalid port: " + text, kLibraryUsage);
        endpoint.Port = port;
    }
    std::cerr << "fetching the library from " << endpoint.Host << ":" << endpoint.Port << " ...\n";
    // Progress is printed in whole KiB, so 1500 bytes received prints 1.
    endpoint.OnProgress = [](size_t received) { std::cerr << "received " << received / 1024 << " KiB\n"; };
    TdmBrevanti app;
    // A library that cannot be used is exactly what an update mends, so it does not stop the update.
    if (const TDbOperationResult prepared = PrepareDeviceLibrary(app); !prepared.NoError)
        std::cerr << prepared.ErrorMessage << "\n";
    // The migration gets the working library's app, so the update rebuilds that library in place.
    TdmMigrate migrate(&app);
    migrate.OnCompletionLevelNotice = [](int percent) { std::cerr << "progress " << percent << "%\n"; };
    const TDbOperationResult result = migrate.UpdateDatabase(endpoint);
    if (!result.NoError) {
        std::cerr << kUpdateFailedText << ": " << result.ErrorMessage << "\n";
        return 1;
    }
    std::cout << json{{"library", app.DatabasePath()}, {"updated", true}}.dump() << "\n";
    return 0;
}

int Build(const std::string& documentPath, const std::string& outPath) {
    std::ifstream in(documentPath, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << documentPath << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json document;
    std::string error;
    if (!ParseJSONText(text, document, error)) {
        std::cerr << documentPath << " is not a readable JSON document: " << error << "\n";
        return 1;
    }
    // No working library is prepared here; the result goes only to outPath.
    TdmMigrate migrate;
    migrate.OnCompletionLevelNotice = [](int percent) { std::cerr << "progress " << percent << "%\n"; };
    const TDbOperationResult result = migrate.InstallLibraryFromDocument(document, outPath);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return 1;
    }
    std::cout << json{{"library", outPath}, {"built", true}}.dump() << "\n";
    return 0;
}

} // namespace

int CmdLibrary(const Args& args) {
    std::string error;
    // Both options take a value; they are accepted here for every subcommand and checked below.
    const auto line = TCommandLine::Parse(args, {{"--host", true}, {"--port", true}}, error);
    if (!line)
        return UsageError("library: " + error, kLibraryUsage);
    if (line->HelpRequested())
        return PrintHelp(kLibraryUsage);
    const std::vector<std::string>& words = line->Positionals();
    if (words.empty())
        return UsageError("library: which command?", kLibraryUsage);
    const std::string& sub = words[0];
    const bool serverOptions = line->Has("--host") || line->Has("--port");
    // Server options given to any subcommand other than update are a usage error, not silently
    // ignored.
    if (serverOptions && sub != "update")
        return UsageError("library " + sub + ": --host and --port belong to update", kLibraryUsage);
    if (sub == "list" && words.size() == 1)
        return List();
    if (sub == "show" && words.size() == 2)
        return Show(words[1]);
    if (sub == "update" && words.size() == 1)
        return Update(line->Value("--host"), line->Value("--port"));
    if (sub == "build" && words.size() == 3)
        return Build(words[1], words[2]);
    if (sub == "repair" && words.size() == 1)
        return Repair();
    // A known subcommand with the wrong word count gets its own message, separate from an unknown
    // word.
    for (const char* known : {"list", "show", "update", "build", "repair"})
        if (sub == known)
            return UsageError("library " + sub + ": wrong number of arguments", kLibraryUsage);
    return UsageError("library: unknown command: " + sub, kLibraryUsage);
}

} // namespace brevanti::cli

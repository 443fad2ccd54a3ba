#include "app/cli/cli_commands.h"

#include "model/json_file.h"

#include "db/dm_brevanti.h"
#include "db/dm_migrate.h"
#include "db/library_fetch.h"
#include "db/shipped_library.h"
#include "model/device_type.h"
#include "model/project_device.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>

namespace brevanti::cli {

namespace {

int LibraryUsage() {
    std::cerr << "usage: brevanti-cli library list\n"
                 "       brevanti-cli library show DEVICE-TYPE-ID\n"
                 "       brevanti-cli library update [--host HOST] [--port PORT]\n"
                 "       brevanti-cli library build DOCUMENT.json OUT.sdb\n";
    return 2;
}

// The working folder's library, built from the shipped document when it is missing.
bool OpenWorkingLibrary(TdmBrevanti& app) {
    const TDbOperationResult result = PrepareDeviceLibrary(app);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return false;
    }
    return true;
}

int List() {
    TdmBrevanti app;
    if (!OpenWorkingLibrary(app))
        return 1;
    TDbDeviceTypes types;
    TDbOperationResult result = app.DeviceTypesByActiveLevelRead(types, true);
    for (const auto& type : types) {
        TDbDevice device;
        const TDbOperationResult read = app.SqliteProjectDeviceReadAsDefault(type->GetUID(), device);
        if (!read.NoError) {
            std::cerr << type->GetDeviceTypeName() << ": " << read.ErrorMessage << "\n";
            result = read;
        }
        int parameters = 0;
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

int Show(const std::string& id) {
    auto uid = TGuid::TryParse(id);
    if (!uid)
        uid = TGuid::TryParse("{" + id + "}");
    if (!uid) {
        std::cerr << "not a device type id: " << id << "\n";
        return 1;
    }
    TdmBrevanti app;
    if (!OpenWorkingLibrary(app))
        return 1;
    TDbDeviceType type;
    const TDbOperationResult result = app.DeviceTypeRead(*uid, type);
    if (!result.NoError) {
        std::cerr << result.ErrorMessage << "\n";
        return 1;
    }
    if (type.GetUID().IsEmpty()) {
        std::cerr << "no device type " << uid->ToString() << " in the library\n";
        return 1;
    }
    std::cout << type.ToJSON().dump() << "\n";
    return 0;
}

int Update(const Args& args) {
    TLibraryEndpoint endpoint;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--host" && i + 1 < args.size()) {
            endpoint.Host = args[++i];
        } else if (args[i] == "--port" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            int port = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
                std::cerr << "invalid port: " << text << "\n";
                return 2;
            }
            endpoint.Port = port;
        } else {
            return LibraryUsage();
        }
    }
    TdmBrevanti app;
    // A library that cannot be used is exactly what an update mends, so it does not stop the update.
    if (const TDbOperationResult prepared = PrepareDeviceLibrary(app); !prepared.NoError)
        std::cerr << prepared.ErrorMessage << "\n";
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
    if (args.empty())
        return LibraryUsage();
    const std::string& sub = args[0];
    if (sub == "list" && args.size() == 1)
        return List();
    if (sub == "show" && args.size() == 2)
        return Show(args[1]);
    if (sub == "update")
        return Update(args);
    if (sub == "build" && args.size() == 3)
        return Build(args[1], args[2]);
    return LibraryUsage();
}

} // namespace brevanti::cli

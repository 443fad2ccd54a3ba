/*
 * Implements two brevanti-cli commands that print JSON Lines. `images` opens a project file, finds
 * one device by UID or radio ID, builds the configuration an upload would write, and prints each
 * link-table entry with its project links, then each memory image and a summary line. `link-table
 * decode` joins hex arguments into bytes, decodes them as the named table type and prints the
 * entries. The shared helpers turn entries, images and links into JSON objects, and PrintLine
 * writes each object as one line. A project or device lookup failure ends in a "refused" line and
 * kExitProject.
 */
#include "app/cli/cli_commissioning.h"

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "commissioning/link_table_codec.h"
#include "model/json_file.h"
#include "model/project_document.h"

#include <cstdio>
#include <iostream>

namespace brevanti::cli {

// The text is first tried as a UID, wrapped in braces when it does not start with one. Only when
// that fails is it read as an 8-digit hex radio ID. Null is returned with error set when nothing
// matches, or when several devices share the radio ID.
const TDbDevice* FindProjectDevice(const TDbDevices& devices, const std::string& text, std::string& error) {
    std::string braced = text;
    if (!braced.empty() && braced.front() != '{')
        braced = "{" + braced + "}";
    if (const auto uid = TGuid::TryParse(braced)) {
        if (const TDbDevice* device = devices.DeviceByUID(*uid))
            return device;
        error = "No project device has the UID " + text;
        return nullptr;
    }
    // The text must be exactly 8 characters, each a hex digit: "0180abcd" passes, while "0180abc"
    // (7 characters) and "0180abcg" do not.
    bool hex = text.size() == 8;
    for (char c : text)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) {
        error = "DEVICE must be a radio ID (8 hexadecimal digits) or a device UID: " + text;
        return nullptr;
    }
    const TEnOceanRadioId id = StringToRadioId("$" + text);
    // Radio IDs are compared against each device's base radio ID, so more than one device can
    // match. That case is refused below instead of picking one, and the message asks for the UID.
    std::vector<const TDbDevice*> found;
    for (const auto& device : devices)
        if (device->GetBaseRadioId() == id)
            found.push_back(device.get());
    if (found.empty()) {
        error = "No project device has the radio ID " + RadioIdToString(id);
        return nullptr;
    }
    if (found.size() > 1) {
        error = std::to_string(found.size()) + " project devices have the radio ID " + RadioIdToString(id) +
                "; name the device by its UID";
        return nullptr;
    }
    return found.front();
}

// Turns a failed read into a message: the shared load-error text followed by the file name.
bool OpenProjectFile(TBrevantiProject& project, const std::string& fileName, std::string& error) {
    if (ReadProjectFromFile(project, fileName))
        return true;
    error = std::string(kLoadErrorMessage) + fileName;
    return false;
}

// Prints at least four upper-case hex digits, zero-padded: 0x1F0 gives "01F0", and larger values
// print more digits.
std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The entry's concrete class is found by trying dynamic_cast in this order. An entry of none of
// these classes is reported as "empty" but still gets "bytes". Those bytes are the entry
// re-encoded for the given table type.
json EntryToJson(TLinkTableType type, const TEnOceanLinkEntry& entry) {
    json out;
    out["radioId"] = RadioIdToString(entry.GetRadioId());
    if (const auto* legacy = dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry*>(&entry)) {
        out["class"] = "legacy";
        out["eep"] = entry.GetEEP().AsString();
        out["ptmMask"] = legacy->GetPtmMask();
    } else if (const auto* vza = dynamic_cast<const TNorvaleVZALinkTableEntry*>(&entry)) {
        out["class"] = "vza";
        out["eep"] = entry.GetEEP().AsString();
        out["linkChannel1"] = vza->GetLinkChannel1();
        out["linkChannel2"] = vza->GetLinkChannel2();
    } else if (const auto* eep = dynamic_cast<const TTessaroEntryEEP*>(&entry)) {
        out["class"] = "eep";
        out["eep"] = entry.GetEEP().AsString();
        out["outputChannel"] = eep->GetOutputChannel();
        out["deviceSubtypeMask"] = eep->GetDeviceSubtypeMask();
    } else if (const auto* msc = dynamic_cast<const TTessaroEntryMSC*>(&entry)) {
        out["class"] = "msc";
        out["outputChannel"] = msc->GetOutputChannel();
        out["functionalityMask"] = msc->GetFunctionalityMask();
        // The event set is printed as an integer bit mask rather than as a list.
        out["eventTypes"] = NorvaleMscEventSetToBitMask(msc->GetEventTypes());
    } else if (const auto* gp = dynamic_cast<const TTessaroGPEntry*>(&entry)) {
        out["class"] = "generic-profile";
        out["inputChannel"] = gp->GetInputChannel();
        out["outputChannel"] = gp->GetOutputChannel();
        out["signalType"] = static_cast<int>(gp->GenericProfileDataChannelDefn().GetDataSignalType());
        out["completeDataOffset"] = gp->GetCompleteDataOffset();
    } else {
        out["class"] = "empty";
    }
    out["bytes"] = BytesToHex(EncodeLinkTableEntry(type, entry));
    return out;
}

// The address prints as hex text, while size and block sizes print as numbers. The raw bytes are
// added only when withBytes is set.
json ImageToJson(const char* region, const TMemoryImage& image, bool withBytes) {
    json out;
    out["region"] = region;
    out["address"] = Hex4(image.StartAddress);
    out["size"] = image.Count();
    out["readBlock"] = image.ReadByteCount;
    out["writeBlock"] = image.WriteByteCount;
    if (withBytes)
        out["hex"] = BytesToHex(image.Bytes);
    return out;
}

// Both ends of a link are resolved from their channel UIDs. An unknown device yields empty strings
// and an unknown channel yields index -1, so a dangling UID still prints together with its UID.
json LinkToJson(const TDbDevices& devices, const TProjectLinkRef& link) {
    json out;
    const auto end = [&](const TGuid& channelUID) {
        json side;
        const TDbDevice* device = devices.DeviceByChannelUID(channelUID);
        const TProjectDeviceChannel* channel = devices.ChannelByUID(channelUID);
        side["device"] = device ? device->GetDeviceDescription() : "";
        side["radioId"] = device ? RadioIdToString(device->GetBaseRadioId()) : "";
        side["channel"] = channel ? channel->Channel().GetDeviceChannelIndex() : -1;
        side["channelUID"] = channelUID.ToString();
        return side;
    };
    out["sender"] = end(link.first);
    out["receiver"] = end(link.second);
    return out;
}

// Each type value from 0 to kLinkTableTypeMax is accepted either as its number or as its name,
// e.g. "4" or the VZA name. The none type also parses here, and the caller rejects it.
std::optional<TLinkTableType> ParseLinkTableType(const std::string& text) {
    for (int value = 0; value <= kLinkTableTypeMax; ++value) {
        const auto type = static_cast<TLinkTableType>(value);
        if (text == std::to_string(value) || text == LinkTableTypeName(type))
            return type;
    }
    return std::nullopt;
}

// The replace handler keeps invalid UTF-8 in names from throwing during dump. std::endl flushes
// each line, so a reader on a pipe gets it at once.
void PrintLine(const json& line) {
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

namespace {

constexpr const char* kImagesUsage =
    "usage: brevanti-cli images PROJECT.bpf DEVICE\n"
    "  Prints the link-table entries and the memory images an upload would write to\n"
    "  the device (radio ID or UID); nothing is sent. Exit 4 when they cannot be built.\n";

constexpr const char* kLinkTableUsage =
    "usage: brevanti-cli link-table decode TYPE HEX\n"
    "  Decodes a link-table image read from a device. TYPE: 1 or tessaro (400 bytes), 2 or legacy-subprocessor,\n"
    "  3 or legacy (240 bytes each), 4 or vza (288 bytes). Exit 1 when the image does not decode.\n";

// A refusal goes to stdout as one JSON line with every error, and to stderr as one plain line per
// error.
int Refused(const std::vector<std::string>& errors) {
    json result;
    result["result"] = "refused";
    result["errors"] = errors;
    PrintLine(result);
    for (const auto& e : errors)
        std::cerr << e << "\n";
    return kExitProject;
}

} // namespace

int CmdImages(const Args& args) {
    std::string error;
    const auto line = TCommandLine::Parse(args, {}, error);
    if (!line)
        return UsageError(error, kImagesUsage);
    if (line->HelpRequested())
        return PrintHelp(kImagesUsage);
    if (line->Positionals().size() != 2)
        return UsageError("expected PROJECT.bpf and DEVICE", kImagesUsage);
    TBrevantiProject project;
    if (!OpenProjectFile(project, line->Positionals()[0], error))
        return Refused({error});
    const TDbDevice* device = FindProjectDevice(project.Devices(), line->Positionals()[1], error);
    if (!device)
        return Refused({error});
    // Configuration errors from the builder are passed on as the refusal's error list.
    const TDeviceConfigurationResult built = BuildDeviceConfiguration(device->GetDeviceUID(), project.Devices());
    if (!built.Configuration)
        return Refused(built.Errors);
    const TDeviceConfiguration& config = *built.Configuration;
    // Entries are numbered from 0. EntryLinks is read at the same index to list the project links
    // given for entry k.
    for (int k = 0; k < config.LinkTable->EntryCount(); ++k) {
        json entry = EntryToJson(config.LinkTableType, config.LinkTable->Entries(k));
        entry["entry"] = k;
        entry["links"] = json::array();
        for (const auto& link : config.EntryLinks[size_t(k)])
            entry["links"].push_back(LinkToJson(project.Devices(), link));
        PrintLine(entry);
    }
    // After the entries come the images: link table, operating settings and precommissioned
    // settings are always printed.
    PrintLine(ImageToJson("linkTable", config.LinkTableImage, true));
    PrintLine(ImageToJson("operatingSettings", config.OperatingSettings, true));
    PrintLine(ImageToJson("precommissionedSettings", config.PrecommissionedSettings, true));
    // A channel-zone assignment image is printed only for VZA link tables.
    if (config.LinkTableType == TLinkTableType::lttVZA)
        PrintLine(ImageToJson("channelZoneAssignments", config.ChannelZoneAssignmentsVZA, true));
    json result;
    result["result"] = "ok";
    result["device"] = config.DeviceName;
    result["radioId"] = RadioIdToString(config.RadioId);
    result["linkTableType"] = LinkTableTypeName(config.LinkTableType);
    result["entries"] = config.LinkTable->EntryCount();
    result["warnings"] = config.Warnings;
    PrintLine(result);
    return kExitOk;
}

int CmdLinkTable(const Args& args) {
    std::string error;
    const auto line = TCommandLine::Parse(args, {}, error);
    if (!line)
        return UsageError(error, kLinkTableUsage);
    if (line->HelpRequested())
        return PrintHelp(kLinkTableUsage);
    const auto& positionals = line->Positionals();
    // Arguments after "decode TYPE" are not limited in number, because all of them make up the
    // HEX.
    if (positionals.size() < 3 || positionals[0] != "decode")
        return UsageError("expected decode TYPE HEX", kLinkTableUsage);
    const auto type = ParseLinkTableType(positionals[1]);
    if (!type || *type == TLinkTableType::lttNone)
        return UsageError("unknown link table type: " + positionals[1], kLinkTableUsage);
    // HEX split across several arguments is joined without separators, so "0A0B" "0C0D" decodes
    // the same as "0A0B0C0D".
    std::string hexText;
    for (size_t i = 2; i < positionals.size(); ++i)
        hexText += positionals[i];
    TDynamicByteArray bytes;
    // Malformed hex text makes HexToBytes throw. This is reported as a usage error, not as a
    // failed decode.
    try {
        bytes = HexToBytes(hexText);
    } catch (const std::exception& e) {
        return UsageError(std::string("HEX: ") + e.what(), kLinkTableUsage);
    }
    auto table = CreateLinkTable(*type);
    json result;
    result["linkTableType"] = LinkTableTypeName(*type);
    // A well-formed image that does not decode prints a "failed" line with the decoder's error and
    // exits with kExitDevice. This keeps it apart from usage errors.
    if (!DecodeLinkTable(*type, bytes, *table, error)) {
        result["result"] = "failed";
        result["error"] = error;
        PrintLine(result);
        std::cerr << error << "\n";
        return kExitDevice;
    }
    for (int k = 0; k < table->EntryCount(); ++k) {
        json entry = EntryToJson(*type, table->Entries(k));
        entry["entry"] = k;
        PrintLine(entry);
    }
    result["result"] = "ok";
    result["entries"] = table->EntryCount();
    PrintLine(result);
    return kExitOk;
}

} // namespace brevanti::cli

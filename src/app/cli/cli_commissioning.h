#pragma once

#include "commissioning/device_configuration.h"
#include "model/brevanti_project.h"
#include "radio/conversion_utils.h"

#include <optional>
#include <string>
#include <vector>

// What the commissioning commands share: finding the device a command names, and the JSON forms of entries,
// images and links.
namespace brevanti::cli {

// Exit codes of the commissioning commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitGateway = 3;
inline constexpr int kExitProject = 4;

// DEVICE is a project device's radio ID (8 hexadecimal digits) or UID (braces optional). Nothing, with the reason,
// when no device or more than one device answers to it.
const TDbDevice* FindProjectDevice(const TDbDevices& devices, const std::string& text, std::string& error);

// Reads a project file; nothing, with the reason, when it cannot be read.
bool OpenProjectFile(TBrevantiProject& project, const std::string& fileName, std::string& error);

std::string Hex4(uint32_t value);
json EntryToJson(TLinkTableType type, const TEnOceanLinkEntry& entry);
json ImageToJson(const char* region, const TMemoryImage& image, bool withBytes);
json LinkToJson(const TDbDevices& devices, const TProjectLinkRef& link);
std::optional<TLinkTableType> ParseLinkTableType(const std::string& text);

// One JSON line on stdout, flushed (progress is read while a command runs).
void PrintLine(const json& line);

} // namespace brevanti::cli

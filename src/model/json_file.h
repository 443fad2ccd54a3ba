#pragma once

#include "radio/conversion_utils.h"

#include <string>
#include <string_view>

namespace brevanti {

class TBrevantiProject;

// Writes the JSON value compactly as UTF-8 without byte-order mark. The file is replaced atomically: the text goes
// to a temporary file in the same folder, is flushed to disk and renamed over the target, so a failure leaves the
// previous file byte for byte and no temporary file behind. A read-only file is not replaced. False on any failure;
// never raises.
bool WriteJSONToFile(const json& object, const std::string& fileName);
// The same replacement for any bytes.
bool WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// Reads the file whole and parses one JSON object from its start; bytes after the object's closing brace are
// ignored. False (and `object` untouched) when the file cannot be read or does not start with a JSON object.
bool ReadJSONFromFile(const std::string& fileName, json& object);

// The project file: "Site", "ProjectDevices", "DefaultDevices".
bool WriteProjectToFile(const TBrevantiProject& project, const std::string& fileName);
// Reads into a scratch project and takes it over only when the whole file read; on failure the project is left
// exactly as it was.
bool ReadProjectFromFile(TBrevantiProject& project, const std::string& fileName);

} // namespace brevanti

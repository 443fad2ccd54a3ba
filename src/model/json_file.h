#pragma once

#include "radio/conversion_utils.h"

#include <string>
#include <string_view>

namespace brevanti {

class TBrevantiProject;

// The deepest nesting of arrays and objects a document of ours may have. Ours nest a dozen levels; deeper text is
// refused before any value is built, as building, copying and writing a deep value all recurse.
inline constexpr int kMaxJSONDepth = 64;

// Parses the text as one JSON value. With `ignoreTrailing`, parsing stops after the first complete value and the
// bytes after it are ignored. On failure (a syntax error, nesting beyond kMaxJSONDepth) `value` is left alone and
// `error` says why and where: "syntax error at line 3, column 7: ...". Never raises.
bool ParseJSONText(std::string_view text, json& value, std::string& error, bool ignoreTrailing = false);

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
// The same, with the reason for a failure.
bool ReadJSONFromFile(const std::string& fileName, json& object, std::string& error);

// The project file: "Site", "ProjectDevices", "DefaultDevices".
bool WriteProjectToFile(const TBrevantiProject& project, const std::string& fileName);
// Reads into a scratch project and takes it over only when the whole file read; on failure the project is left
// exactly as it was.
bool ReadProjectFromFile(TBrevantiProject& project, const std::string& fileName);
// The same, with the reason for a failure (the text's fault with line and column, or the member that is missing or
// of the wrong type).
bool ReadProjectFromFile(TBrevantiProject& project, const std::string& fileName, std::string& error);

} // namespace brevanti

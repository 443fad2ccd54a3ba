#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanti {

// Standard alphabet with "=" padding. Decoding skips line breaks and blanks (services wrap long blobs), accepts
// missing padding and rejects everything else.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

} // namespace brevanti

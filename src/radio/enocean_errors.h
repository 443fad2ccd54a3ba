#pragma once

#include <stdexcept>
#include <string>

namespace brevanti {

// Raised by packet, telegram, message and profile code on invalid arguments or contents; the message names the
// failing check with a fixed English text.
class EInvalidEnOceanData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a number where a number is required.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace brevanti

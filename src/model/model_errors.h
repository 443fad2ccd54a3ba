#pragma once

#include <stdexcept>
#include <string>

namespace brevanti {

// Raised by model setters and constructors on rejected values; the message names the class and operation with a
// fixed English text. FromJSON never lets it escape.
class EModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace brevanti

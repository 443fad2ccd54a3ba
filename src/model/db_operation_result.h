#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace brevanti {

// Class of a library database failure. The system itself sets only ekOther, ekNoDataFound and ekFKViolated.
enum class TDbErrorKind : uint8_t {
    ekOther = 0,
    ekNoDataFound = 1,
    ekTooManyRows = 2,
    ekRecordLocked = 3,
    ekUKViolated = 4,
    ekFKViolated = 5,
};

// Every library operation returns one of these instead of raising.
struct TDbOperationResult {
    bool NoError = true;
    TDbErrorKind ErrorKind = TDbErrorKind::ekOther;
    int32_t ErrorCode = 0;
    std::string ErrorMessage;

    void Clear() { *this = TDbOperationResult{}; }
    void LoadFromError(const std::string& message) {
        NoError = false;
        ErrorKind = TDbErrorKind::ekOther;
        ErrorCode = 0;
        ErrorMessage = message;
    }
    void LoadFromException(const std::exception& error) { LoadFromError(error.what()); }
    void SetFailure(TDbErrorKind kind, const std::string& message) {
        NoError = false;
        ErrorKind = kind;
        ErrorCode = 0;
        ErrorMessage = message;
    }
};

} // namespace brevanti

#pragma once

#include <stdexcept>
#include <string>

namespace brevanti {

enum class TComErrorKind {
    cekOpen,       // the port could not be opened or configured
    cekNotOpen,    // a write to a port that is not open
    cekHangUp,     // the device went away (unplugged, or the other end of a pty closed)
    cekIo,         // a read or write failed
    cekPermission, // access to the device was refused
    cekTimeout,    // the driver did not take the bytes in time
};

// The serial port's error. Whoever catches it where the gateway is managed takes the gateway as lost.
class EComError : public std::runtime_error {
public:
    EComError(TComErrorKind kind, const std::string& message) : std::runtime_error(message), fKind(kind) {}
    TComErrorKind GetKind() const { return fKind; }

private:
    TComErrorKind fKind;
};

} // namespace brevanti

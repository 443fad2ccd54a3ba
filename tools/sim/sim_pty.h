#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brevanti::sim {

// One pseudo-terminal served by the simulator. The simulator keeps a descriptor of the terminal side open itself,
// so that a host closing and reopening the port is no hang-up for the simulator and the raw line settings persist.
class TSimPty {
public:
    TSimPty(); // raises std::runtime_error when no pty can be made
    ~TSimPty();
    TSimPty(const TSimPty&) = delete;
    TSimPty& operator=(const TSimPty&) = delete;

    const std::string& GetPath() const { return fPath; }
    int GetMasterFd() const { return fMaster; }
    bool IsOpen() const { return fMaster >= 0; }

    // Writes what the line takes now; returns the count written (bytes beyond a full input queue of a host that
    // does not read are dropped, as a radio gateway drops them).
    size_t Write(const uint8_t* data, size_t count);
    // Hangs up: the host's side of the line reports the hang-up.
    void Close();

private:
    int fMaster = -1;
    int fHeldTerminal = -1;
    std::string fPath;
};

} // namespace brevanti::sim

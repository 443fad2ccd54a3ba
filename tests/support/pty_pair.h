#pragma once

#include "radio/enocean_ids.h"

#include <chrono>
#include <string>

namespace brevanti::test {

// A pseudo-terminal whose terminal side the code under test opens by path; the test plays the device on the master
// side. The pair keeps a terminal descriptor of its own (in raw mode) so that the line exists before the code opens
// it and survives the code closing it.
class TPtyPair {
public:
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    const std::string& GetPath() const { return fPath; }
    int GetMasterFd() const { return fMaster; }
    // The terminal descriptor the pair keeps, to read the line settings the code under test set.
    int GetTerminalFd() const { return fTerminal; }

    void Write(const TDynamicByteArray& bytes);
    // Reads what the code wrote until `count` bytes arrived or the time-out passed.
    TDynamicByteArray Read(size_t count, std::chrono::milliseconds timeout);
    // The device goes away: the code's side sees a hang-up.
    void HangUp();

private:
    int fMaster = -1;
    int fTerminal = -1;
    std::string fPath;
};

} // namespace brevanti::test

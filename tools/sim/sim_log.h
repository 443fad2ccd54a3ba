#pragma once

#include "radio/conversion_utils.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace brevanti::sim {

// One JSON object per line, to stderr or to the scenario's log file; "t" is milliseconds since the start.
class TSimLog {
public:
    TSimLog();
    ~TSimLog();
    TSimLog(const TSimLog&) = delete;
    TSimLog& operator=(const TSimLog&) = delete;

    // Switches to the file (appending); false when it cannot be opened.
    bool OpenFile(const std::string& path);
    void Write(const std::string& event, json fields = json::object());

private:
    std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
    std::FILE* fOut = stderr;
};

} // namespace brevanti::sim

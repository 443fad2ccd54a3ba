#pragma once

#include "sim_log.h"
#include "sim_pty.h"
#include "sim_scenario.h"
#include "sim_scheduler.h"

#include "radio/esp3_broker.h"

#include <deque>
#include <functional>
#include <random>
#include <string>

namespace brevanti::sim {

// One served port: the pty, the framing of what the host sends, and the output with the scenario's line faults
// (chunking, noise between frames, wrong checksums). Output leaves in order; chunks are paced by the scheduler.
class TSimLink {
public:
    TSimLink(std::string name, TSimScheduler& scheduler, TSimLog& log, const TSimFaults& faults, uint32_t seed);

    const std::string& GetName() const { return fName; }
    const std::string& GetPath() const { return fPty.GetPath(); }
    int GetFd() const { return fPty.GetMasterFd(); }
    bool IsOpen() const { return fPty.IsOpen(); }

    // Every complete frame the host sent.
    std::function<void(const TPacketESP3& packet)> OnPacket;

    // Reads what the host wrote (call when the fd is readable).
    void ReadFromHost();
    // A frame to the host, with the line faults applied.
    void SendFrame(const TDynamicByteArray& frame);
    // Bytes to the host as they are (chunking still applies).
    void SendRaw(const TDynamicByteArray& bytes);
    void HangUp();

private:
    void Enqueue(const TDynamicByteArray& bytes);
    void Drain();
    TDynamicByteArray MakeNoise(const TDynamicByteArray& frame);

    std::string fName;
    TSimScheduler& fScheduler;
    TSimLog& fLog;
    TSimFaults fFaults;
    std::mt19937 fRandom;
    TSimPty fPty;
    TEnOceanPacketBroker fBroker;
    std::deque<TDynamicByteArray> fChunks;
    bool fDrainScheduled = false;
    uint64_t fFramesSent = 0;
};

} // namespace brevanti::sim

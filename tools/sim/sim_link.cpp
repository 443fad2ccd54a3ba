/*
 * Carries bytes between one pseudo-terminal and the simulator in both directions. Bytes the host
 * writes are read from the master descriptor into a packet broker. The broker's callback logs each
 * complete frame and passes it to OnPacket. Output from SendFrame or SendRaw goes to Enqueue,
 * which cuts it into chunks by the chunking fault. Drain then writes one chunk per scheduler
 * callback, so chunks leave in order and spaced by the chunk gap. At most one drain is pending at
 * a time, tracked by fDrainScheduled, and HangUp empties the queue before closing the pty.
 */
#include "sim_link.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace brevanti::sim {

TSimLink::TSimLink(std::string name, TSimScheduler& scheduler, TSimLog& log, const TSimFaults& faults, uint32_t seed)
    : fName(std::move(name)), fScheduler(scheduler), fLog(log), fFaults(faults), fRandom(seed) {
    fBroker.OnPacketReceived = [this](TEnOceanPacketBroker&, const TPacketESP3& packet) {
        json fields = {{"port", fName},
                       {"packetType", static_cast<int>(packet.GetPacketType())},
                       {"hex", BytesToHex(packet.GetByteArray())}};
        // For a common command the first data byte, right after the header, is the command code,
        // logged as its own field.
        if (packet.GetPacketType() == TPacketTypeESP3::ptCommonCommand && packet.GetDataLength() > 0)
            fields["commonCommand"] = packet.GetBytes(kEsp3HeaderSize);
        fLog.Write("rx", fields);
        if (OnPacket)
            OnPacket(packet);
    };
}

void TSimLink::ReadFromHost() {
    uint8_t buffer[4096];
    for (;;) {
        // The master descriptor is non-blocking, so this loop reads until nothing is left and then
        // returns.
        ssize_t n = ::read(fPty.GetMasterFd(), buffer, sizeof buffer);
        if (n > 0) {
            // A broker error on malformed input is logged and reading goes on, so one bad byte
            // sequence does not stop the port.
            try {
                fBroker.AddBytes(buffer, static_cast<size_t>(n));
            } catch (const std::exception& error) {
                fLog.Write("error", {{"port", fName}, {"message", error.what()}});
            }
            continue;
        }
        // An interrupted read is retried; any other result, end of file included, ends the loop.
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read; EIO: no host has the port open
    }
}

void TSimLink::SendFrame(const TDynamicByteArray& frame) {
    TDynamicByteArray bytes;
    if (fFaults.NoiseBytes > 0)
        bytes = MakeNoise(frame);
    // start marks where the frame begins after any noise; the size check below keeps the flip off
    // an empty frame.
    size_t start = bytes.size();
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    ++fFramesSent;
    // Every n-th frame has its last byte inverted, which is the frame's own last byte since the
    // frame ends the buffer: with BadChecksumEvery 3, frames 3, 6 and 9 are corrupted.
    if (fFaults.BadChecksumEvery > 0 && fFramesSent % static_cast<uint64_t>(fFaults.BadChecksumEvery) == 0 &&
        bytes.size() > start)
        bytes.back() ^= 0xFF;
    // The log shows the frame as meant, without the noise or the inverted byte.
    fLog.Write("tx", {{"port", fName}, {"hex", BytesToHex(frame)}});
    Enqueue(bytes);
}

void TSimLink::SendRaw(const TDynamicByteArray& bytes) {
    fLog.Write("tx", {{"port", fName}, {"hex", BytesToHex(bytes)}, {"raw", true}});
    Enqueue(bytes);
}

// Random bytes, stray sync bytes included, but never a false header whose checksum holds: such a header would
// announce a frame of up to 64 KB and swallow the real frames behind it on any receiver, which is a different
// fault from line noise.
TDynamicByteArray TSimLink::MakeNoise(const TDynamicByteArray& frame) {
    std::uniform_int_distribution<int> byte(0, 255);
    // Up to 1000 tries; if every try forms a false header, the frame goes out with no noise at
    // all.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        TDynamicByteArray noise;
        for (int i = 0; i < fFaults.NoiseBytes; ++i)
            noise.push_back(static_cast<uint8_t>(i % 7 == 3 ? kEsp3SyncByte : byte(fRandom)));
        TDynamicByteArray line = noise;
        line.insert(line.end(), frame.begin(), frame.end());
        bool falseHeader = false;
        // Only starts inside the noise are checked, but the six-byte window may reach into the
        // frame, since noise followed by the frame's first bytes can also form a header with a
        // valid CRC8.
        for (size_t p = 0; p < noise.size() && !falseHeader; ++p)
            falseHeader = line[p] == kEsp3SyncByte && p + 5 < line.size() && CRC8(&line[p + 1], 4) == line[p + 5];
        if (!falseHeader)
            return noise;
    }
    return {};
}

void TSimLink::Enqueue(const TDynamicByteArray& bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        // scNone keeps the rest as one chunk, scBytes makes one-byte chunks, and scRandom draws 1
        // to MaxChunk, capped at what remains: 20 bytes with MaxChunk 8 might become 5, 8 and 7.
        size_t size = bytes.size() - pos;
        if (fFaults.Chunking == TSimChunking::scBytes)
            size = 1;
        else if (fFaults.Chunking == TSimChunking::scRandom)
            size =
                std::min(size, static_cast<size_t>(std::uniform_int_distribution<int>(1, fFaults.MaxChunk)(fRandom)));
        fChunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                             bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
        pos += size;
    }
    // Only an enqueue onto an idle queue schedules a drain; later bytes join the queue that the
    // pending drain will reach.
    if (!fDrainScheduled) {
        fDrainScheduled = true;
        fScheduler.After(std::chrono::milliseconds(0), [this] { Drain(); });
    }
}

void TSimLink::Drain() {
    fDrainScheduled = false;
    // The queue is empty here after a HangUp cleared it while a drain was pending.
    if (fChunks.empty())
        return;
    TDynamicByteArray chunk = std::move(fChunks.front());
    fChunks.pop_front();
    // A closed pty discards the chunk without logging; a short write logs the chunk's full size as
    // dropped.
    if (fPty.IsOpen() && fPty.Write(chunk.data(), chunk.size()) < chunk.size())
        fLog.Write("dropped", {{"port", fName}, {"bytes", chunk.size()}});
    if (!fChunks.empty()) {
        fDrainScheduled = true;
        // Without chunking there is no gap, but queued sends still leave one chunk per scheduler
        // callback.
        auto gap = fFaults.Chunking == TSimChunking::scNone ? std::chrono::milliseconds(0) : fFaults.ChunkGap;
        fScheduler.After(gap, [this] { Drain(); });
    }
}

void TSimLink::HangUp() {
    // Clearing the queue first means a pending drain finds nothing to write.
    fChunks.clear();
    fPty.Close();
    fLog.Write("hangup", {{"port", fName}});
}

} // namespace brevanti::sim

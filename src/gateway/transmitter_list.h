#pragma once

#include "radio/enocean_ids.h"
#include "radio/packet_esp3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevanti {

// One device heard on the air.
class TEnOceanTransmitter {
public:
    explicit TEnOceanTransmitter(const TEnOceanRadioId& radioId)
        : fRadioId(radioId), fLastMessageReceived(TPacketClock::now()) {}

    const TEnOceanRadioId& GetRadioId() const { return fRadioId; }
    TPacketTimeStamp GetLastMessageReceived() const { return fLastMessageReceived; }
    void SetLastMessageReceived(TPacketTimeStamp value) { fLastMessageReceived = value; }
    uint8_t GetLastRSSI() const { return fLastRSSI; }
    void SetLastRSSI(uint8_t value) { fLastRSSI = value; }
    uint8_t GetRORG() const { return fRORG; }
    void SetRORG(uint8_t value) { fRORG = value; }
    const std::string& GetFirmwareName() const { return fFirmwareName; }
    void SetFirmwareName(const std::string& value) { fFirmwareName = value; }
    const std::string& GetFirmwareVersion() const { return fFirmwareVersion; }
    void SetFirmwareVersion(const std::string& value) { fFirmwareVersion = value; }
    bool GetIsController() const { return fIsController; }
    void SetIsController(bool value) { fIsController = value; }
    bool FirmwareIdentified() const { return !fFirmwareName.empty() && !fFirmwareVersion.empty(); }

private:
    TEnOceanRadioId fRadioId;
    TPacketTimeStamp fLastMessageReceived;
    uint8_t fLastRSSI = 255;
    uint8_t fRORG = 0;
    std::string fFirmwareName;
    std::string fFirmwareVersion;
    bool fIsController = false;
};

// The devices heard, one entry per radio ID. Kept by its owner on the UI thread.
class TEnOceanTransmitterList {
public:
    // Appends a transmitter for an ID not yet listed, otherwise overwrites its time, RSSI and RORG; returns its index.
    int UpdateTransmitter(const TEnOceanRadioId& radioId, TPacketTimeStamp time, uint8_t rssi, uint8_t rorg);
    int IndexOfTransmitter(const TEnOceanRadioId& radioId) const;
    void DeleteTransmitter(const TEnOceanRadioId& radioId);
    // Raises std::out_of_range outside 0 .. Count-1.
    TEnOceanTransmitter& GetItems(int index) const { return *fItems.at(static_cast<size_t>(index)); }
    int Count() const { return static_cast<int>(fItems.size()); }
    void Clear() { fItems.clear(); }
    // Ascending by the radio ID's numeric value.
    void SortByRadioId();
    // Descending by the RSSI byte: the largest value (the weakest signal) first.
    void SortByRSSI();
    void ReverseList();

private:
    std::vector<std::unique_ptr<TEnOceanTransmitter>> fItems;
};

} // namespace brevanti

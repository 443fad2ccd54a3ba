#pragma once

#include "radio/telegram.h"

namespace brevanti {

// Manufacturer-specific data: RORG D1; the first 12 bits of the user data are the manufacturer ID.
class TTelegramMSC : public TRadioTelegram {
public:
    TTelegramMSC();
    explicit TTelegramMSC(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramMSC(const TTelegram& source) : TRadioTelegram(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return VariableDataCount(); }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return GetTrailingSenderId(); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { SetTrailingSenderId(radioId); }
    uint8_t GetStatus() const override { return GetTrailingStatus(); }
    void SetStatus(uint8_t value) override { SetTrailingStatus(value); }

    // Byte 1 and the high nibble of byte 2.
    int GetManufacturerId() const;
    // Accepts 0 .. 2046 on a telegram with at least two data bytes; raises
    // "TTelegramMSC: Manufacturer id out of range" otherwise. Keeps the low nibble of byte 2.
    void SetManufacturerId(int value);
};

inline constexpr int kNorvaleManufacturerId = 4;

enum class TNorvaleMscMsgType : uint8_t {
    nvxMscTeach = 4,
    nvxMscTeachResponse = 5,
    nvxMscPresetActivate = 6,
    nvxMscZoneRaiseLower = 7,
    nvxMscEndZoneRaiseLower = 8,
    nvxMscZoneSetLevel = 9,
    nvxMscPresetCapture = 10,
    nvxMscOnOffLockout = 11,
    nvxMscSetZoneMask = 12,
};

// The maker's own MSC telegrams (manufacturer ID 4); byte 3 is the message type.
class TTelegramNorvaleMsc : public TTelegramMSC {
public:
    TTelegramNorvaleMsc();
    explicit TTelegramNorvaleMsc(const TPacketESP3& packet) : TTelegramMSC(packet) {}
    explicit TTelegramNorvaleMsc(const TTelegram& source) : TTelegramMSC(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    TNorvaleMscMsgType GetNorvaleMscMsgType() const { return static_cast<TNorvaleMscMsgType>(ByteAt(3)); }
    void SetNorvaleMscMsgType(TNorvaleMscMsgType value) { PutByte(3, static_cast<uint8_t>(value)); }
};

enum class TNorvaleMscEventType : uint8_t {
    nvxEventHighPriority = 0,
    nvxEventManual = 1,
    nvxEventScheduled = 2,
    nvxEventOccupancy = 3,
    nvxEventPhotosensor = 4,
};

// The teach telegram the maker's transmitters send: what kind of transmitter it is and which events it sends.
class TTelegramNvxMscTeach : public TTelegramNorvaleMsc {
public:
    TTelegramNvxMscTeach();
    explicit TTelegramNvxMscTeach(const TPacketESP3& packet) : TTelegramNorvaleMsc(packet) {}
    explicit TTelegramNvxMscTeach(const TTelegram& source) : TTelegramNorvaleMsc(source) {}

    // Nine data bytes and manufacturer ID 4; the message type byte is not looked at.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    bool GetIsPresetTransmitter() const { return (ByteAt(6) & 0x01) != 0; }
    void SetIsPresetTransmitter(bool value) { PutBits(6, 0x01, value ? 0x01 : 0); }
    bool GetIsTemporaryConfigurationTransmitter() const { return (ByteAt(6) & 0x02) != 0; }
    void SetIsTemporaryConfigurationTransmitter(bool value) { PutBits(6, 0x02, value ? 0x02 : 0); }

    // Each reads false unless byte 9 says that the event set in byte 8 is present.
    bool GetSendsHighPriorityEvents() const { return SendsEvent(TNorvaleMscEventType::nvxEventHighPriority); }
    void SetSendsHighPriorityEvents(bool value) { SetSendsEvent(TNorvaleMscEventType::nvxEventHighPriority, value); }
    bool GetSendsManualEvents() const { return SendsEvent(TNorvaleMscEventType::nvxEventManual); }
    void SetSendsManualEvents(bool value) { SetSendsEvent(TNorvaleMscEventType::nvxEventManual, value); }
    bool GetSendsScheduledEvents() const { return SendsEvent(TNorvaleMscEventType::nvxEventScheduled); }
    void SetSendsScheduledEvents(bool value) { SetSendsEvent(TNorvaleMscEventType::nvxEventScheduled, value); }
    bool GetSendsOccupancyEvents() const { return SendsEvent(TNorvaleMscEventType::nvxEventOccupancy); }
    void SetSendsOccupancyEvents(bool value) { SetSendsEvent(TNorvaleMscEventType::nvxEventOccupancy, value); }
    bool getSendsPhotosensorEvents() const { return SendsEvent(TNorvaleMscEventType::nvxEventPhotosensor); }
    void SetSendsPhotosensorEvents(bool value) { SetSendsEvent(TNorvaleMscEventType::nvxEventPhotosensor, value); }

    bool SendsEvent(TNorvaleMscEventType event) const;
    void SetSendsEvent(TNorvaleMscEventType event, bool value);
};

} // namespace brevanti

#pragma once

#include "radio/cdm_message.h"
#include "radio/enocean_interfaces.h"
#include "radio/packet_esp3.h"
#include "radio/sysex_message.h"
#include "radio/telegram.h"

#include <cstdint>
#include <memory>

namespace brevanti {

enum class TEnOceanMessageType : uint8_t {
    emtChainedData = 0,
    emtSysEx = 1,
    emtRadioTelegram = 2,
    emtCommonCommand = 3,
    emtResponse = 4,
    emtRemoteCommand = 5,
    emtUnknown = 6,
    // A radio packet whose RORG has no telegram class here; the content is the packet itself.
    emtRadioPacket = 7,
};

// The envelope in which a received packet, radio telegram or reassembled multi-part message travels to the
// listeners: its kind, when it was received, who sent it to whom and how strongly.
//
// Ownership: an envelope always owns what it creates itself (the telegram built from a radio packet, the copy of a
// remote-management message it was not given); content handed over as unique_ptr is owned, content given by
// reference is only observed and must outlive the envelope.
class TEnOceanMessage : public IEnOceanDestinationIdentified,
                        public IEnOceanSignalStrength,
                        public IEnOceanSenderIdentified {
public:
    // An empty envelope: emtUnknown, RSSI 255, sender and destination 00000000.
    explicit TEnOceanMessage(bool ownsObject = true);
    // Raise EInvalidEnOceanData for content it cannot carry ("TEnOceanMessage: Invalid EnOcean message type",
    // "TEnOceanMessage.CreateAsRadioTelegramData: Invalid packet contents").
    explicit TEnOceanMessage(std::unique_ptr<TPacketESP3> packet);
    explicit TEnOceanMessage(std::unique_ptr<TSysExMessage> message);
    explicit TEnOceanMessage(std::unique_ptr<TCdmMessage> message);
    TEnOceanMessage(const TPacketESP3& packet, bool ownsObject);
    TEnOceanMessage(const TSysExMessage& message, bool ownsObject);
    TEnOceanMessage(const TCdmMessage& message, bool ownsObject);
    TEnOceanMessage(const TEnOceanMessage&) = delete;
    TEnOceanMessage& operator=(const TEnOceanMessage&) = delete;
    ~TEnOceanMessage() override;

    // An envelope that owns a copy of the content; raises "TEnOceanMessage.CreateCopy: Invalid EnOcean message
    // type" for an empty one.
    std::unique_ptr<TEnOceanMessage> CreateCopy() const;

    TEnOceanMessageType GetMessageType() const { return fMessageType; }
    TPacketTimeStamp GetTimeStamp() const { return fTimeStamp; }
    TEnOceanRadioId GetSenderId() const override { return fSenderId; }
    // The sender is fixed by the content.
    void SetSenderId(const TEnOceanRadioId&) override {}
    TEnOceanRadioId GetDestinationId() const override { return fDestinationId; }
    void SetDestinationId(const TEnOceanRadioId& radioId) override { fDestinationId = radioId; }
    uint8_t GetRSSI() const override { return fRSSI; }
    bool GetHandled() const { return fHandled; }
    void SetHandled(bool value) { fHandled = value; }
    bool GetOwnsObject() const { return fOwnsObject; }

    // The content, by kind; nullptr when the envelope holds another kind.
    const TPacketESP3* GetPacket() const { return fPacket; }
    const TRadioTelegram* GetTelegram() const { return fTelegram.get(); }
    const TSysExMessage* GetSysExMessage() const { return fSysEx.get(); }
    const TCdmMessage* GetCdmMessage() const { return fCdm; }

protected:
    void CreateAsCommonCommand(const TPacketESP3& packet);
    void CreateAsResponse(const TPacketESP3& packet);
    void CreateAsRadioTelegramData(const TPacketESP3& packet);
    void CreateAsRemoteCommand(const TPacketESP3& packet);
    void CreateAsSysEx(const TSysExMessage& message);
    void CreateAsCdm(const TCdmMessage& message);

private:
    void CreateFromPacket(const TPacketESP3& packet);

    TEnOceanMessageType fMessageType = TEnOceanMessageType::emtUnknown;
    TPacketTimeStamp fTimeStamp;
    TEnOceanRadioId fSenderId = kNoRadioId;
    TEnOceanRadioId fDestinationId = kNoRadioId;
    bool fHandled = false;
    uint8_t fRSSI = 255;
    bool fOwnsObject = true;

    std::unique_ptr<TPacketESP3> fOwnedPacket;
    const TPacketESP3* fPacket = nullptr;
    std::unique_ptr<TRadioTelegram> fTelegram;
    std::unique_ptr<TSysExMessage> fSysEx;
    std::unique_ptr<TCdmMessage> fOwnedCdm;
    const TCdmMessage* fCdm = nullptr;
};

// Builds the telegram class that reads a radio telegram of this RORG (A5 by its learn bit), or nullptr for a RORG
// the envelope does not read.
std::unique_ptr<TRadioTelegram> CreateRadioTelegramForPacket(const TPacketESP3& packet);
// RORGs the envelope turns into telegrams: F6, A5, D1, B2, B0, D4, D2, B3.
bool IsEnvelopedRORG(uint8_t rorg);

} // namespace brevanti

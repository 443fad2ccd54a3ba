#pragma once

#include "radio/enocean_interfaces.h"
#include "radio/generic_profile_channel_defn.h"
#include "radio/packet_esp3.h"
#include "radio/telegram_cdm.h"

#include <memory>
#include <vector>

namespace brevanti {

// A chained-data message: CDM telegrams sharing one SEQ, the prefix (IDX 0) first. The payload is the telegrams'
// payload bytes in IDX order: for the 20-byte telegrams the system builds, byte i lies in the prefix at byte i+5
// for i < 10 and otherwise in telegram (i-10)/13+1 at byte (i-10)%13+2. Received telegrams may be shorter; their
// share is the bytes they carry, and the chain is complete once its telegrams, without a gap, carry the announced
// length. A message never grows past the 64 telegrams IDX can address.
class TCdmMessage : public IEnOceanSignalStrength, public IEnOceanSenderIdentified {
public:
    static constexpr int kMaxPayloadLength = 10 + 63 * TTelegramChainedDataMessage::kDataCount;
    static constexpr int kMaxTelegrams = 64;

    ~TCdmMessage() override = default;
    TCdmMessage(const TCdmMessage&) = delete;
    TCdmMessage& operator=(const TCdmMessage&) = delete;

    virtual bool GetValid() const = 0;
    // Payload length 0, a cleared prefix with a new random SEQ (1 or 2), status 0x8F, time stamp now, destination
    // 00000000, RSSI 255.
    virtual void Clear();
    // Takes a valid CDM telegram: the first prefix, or a payload telegram with the prefix's SEQ whose place is still
    // empty. Returns whether it was taken.
    virtual bool AddTelegram(const TPacketESP3& packet);
    virtual void Assign(const TCdmMessage& source);
    virtual std::unique_ptr<TCdmMessage> CreateCopy() const = 0;

    int GetPayloadLength() const { return Prefix().GetPayloadLength(); }
    // Raises "Invalid CDM Telegram Idx" (changing nothing) for a length 64 telegrams cannot carry.
    void SetPayloadLength(int length);
    TCdmMessageType GetCdmMessageType() const { return Prefix().GetCdmMessageType(); }
    void SetCdmMessageType(TCdmMessageType value) { Prefix().SetCdmMessageType(value); }
    int GetSeq() const { return Prefix().GetSeq(); }
    void SetSeq(int seq);

    // Raise "CDM data index out of bounds" outside 0 .. PayloadLength-1.
    uint8_t GetPayload(int index) const;
    void SetPayload(int index, uint8_t value);
    TDynamicByteArray GetPayloadBytes() const;
    // Clears the bit array and appends every payload byte with 8 bits.
    void PayloadToCdmBitArray(TGenericProfileDataBitArray& aBitArray) const;

    int Count() const { return static_cast<int>(fTelegrams.size()); }
    const TTelegramChainedDataMessage& GetTelegrams(int index) const {
        return *fTelegrams.at(static_cast<size_t>(index));
    }
    const TTelegramCdmPrefix& GetPrefixTelegram() const { return Prefix(); }
    bool GetTelegramSet(int index) const { return fTelegramSet.at(static_cast<size_t>(index)); }
    void MarkAllTelegramsSet();

    bool SeqNumbersMatch() const;
    bool TelegramsSet() const;
    void ClearTelegramSetFlags();
    bool TelegramsValid() const;

    TEnOceanRadioId GetSenderId() const override { return Prefix().GetSenderId(); }
    // Writes the ID into every telegram.
    void SetSenderId(const TEnOceanRadioId& radioId) override;
    uint8_t GetRSSI() const override { return fRSSI; }
    TEnOceanRadioId GetDestinationId() const { return fDestinationId; }
    TPacketTimeStamp GetTimeStamp() const { return fTimeStamp; }

protected:
    TCdmMessage();

    TTelegramCdmPrefix& Prefix() { return static_cast<TTelegramCdmPrefix&>(*fTelegrams.front()); }
    const TTelegramCdmPrefix& Prefix() const { return static_cast<const TTelegramCdmPrefix&>(*fTelegrams.front()); }
    // Complete, consistent and not longer than a chain can carry.
    bool ValidChain() const;
    // Telegram and byte within its payload share, or {-1, -1}.
    std::pair<int, int> Locate(int index) const;

private:
    void AppendPlaceholder();
    void TakeTelegram(int index, const TTelegramChainedDataMessage& telegram, const TPacketESP3& packet);
    // Trims the chain to the telegrams that carry the announced length, or adds a place for the next one.
    void Normalize();

    std::vector<std::unique_ptr<TTelegramChainedDataMessage>> fTelegrams;
    std::vector<bool> fTelegramSet;
    TPacketTimeStamp fTimeStamp;
    bool fReceived = false;
    TEnOceanRadioId fDestinationId = kNoRadioId;
    uint8_t fRSSI = 255;
};

// A generic-profile teach-in request carried in a CDM. Payload header: manufacturer ID (11 bits), bidirectional
// (1 bit), purpose (2 bits), 2 reserved bits; channel definitions follow.
class TCdm_GpTeachInRequest : public TCdmMessage {
public:
    TCdm_GpTeachInRequest() { TCdm_GpTeachInRequest::Clear(); }

    // Complete, one SEQ, message type B0 and at least one supplied channel decoded.
    bool GetValid() const override;
    // Message type B0 and a zero header.
    void Clear() override;
    // Re-decodes the channel lists from what has arrived so far.
    bool AddTelegram(const TPacketESP3& packet) override;
    void Assign(const TCdmMessage& source) override;
    std::unique_ptr<TCdmMessage> CreateCopy() const override;

    int GetManufacturerId() const;
    // Raises "Manufacturer Id out of range" outside 0 .. 2047.
    void SetManufacturerId(int value);
    bool GetBidirectional() const;
    void SetBidirectional(bool value);
    TGenericProfileTeachInPurpose GetRequestPurpose() const;
    // Raises "Request purpose out of range" above 3.
    void SetRequestPurpose(TGenericProfileTeachInPurpose value);

    int SuppliedChannelCount() const { return fSuppliedChannels.Count(); }
    // Raise std::out_of_range outside the list.
    const TGenericProfileChannelDefn& SuppliedChannels(int index) const { return fSuppliedChannels.GetItems(index); }
    int RequestedChannelCount() const { return fRequestedChannels.Count(); }
    const TGenericProfileChannelDefn& RequestedChannels(int index) const { return fRequestedChannels.GetItems(index); }
    const TGenericProfileChannelDefnList& GetSuppliedChannels() const { return fSuppliedChannels; }
    const TGenericProfileChannelDefnList& GetRequestedChannels() const { return fRequestedChannels; }

    // Building a request: each call re-encodes the payload from the header and both lists and marks the chain set.
    void AddSuppliedChannel(const TGenericProfileChannelDefn& channel);
    void AddRequestedChannel(const TGenericProfileChannelDefn& channel);

    void ParseMessageForChannels();

private:
    uint8_t HeaderByte(int index) const;
    void Encode();

    TGenericProfileChannelDefnList fSuppliedChannels;
    TGenericProfileChannelDefnList fRequestedChannels;
};

// A new message for the type (the GP teach-in request for B0), or nullptr.
std::unique_ptr<TCdmMessage> CreateCdmMessage(TCdmMessageType messageType);

} // namespace brevanti

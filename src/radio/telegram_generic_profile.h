#pragma once

#include "radio/generic_profile_channel_defn.h"
#include "radio/telegram.h"

#include <memory>

namespace brevanti {

// A generic-profile telegram of n bytes: RORG, data bytes 1 .. n-6, sender ID, status. MessageData counts the data
// from the end; indices outside 0 .. n-7 raise "GP Complete Data index out of bounds".
class TTelegramGenericProfile : public TRadioTelegram {
public:
    uint8_t GetMessageData(int index) const override;
    int GetMessageDataCount() const override { return VariableDataCount(); }
    void SetMessageData(int index, uint8_t value) override;
    TEnOceanRadioId GetSenderId() const override { return GetTrailingSenderId(); }
    void SetSenderId(const TEnOceanRadioId& radioId) override { SetTrailingSenderId(radioId); }
    uint8_t GetStatus() const override { return GetTrailingStatus(); }
    void SetStatus(uint8_t value) override { SetTrailingStatus(value); }

    // Clears the bit array and appends the data bytes, 8 bits each, in transmission order.
    void GenericProfileTelegramDataToBitArray(TGenericProfileDataBitArray& aBitArray) const;

protected:
    TTelegramGenericProfile() = default;
    explicit TTelegramGenericProfile(const TPacketESP3& packet) : TRadioTelegram(packet) {}
    explicit TTelegramGenericProfile(const TTelegram& source) : TRadioTelegram(source) {}
    TTelegramGenericProfile(const TTelegramGenericProfile&) = default;
    TTelegramGenericProfile& operator=(const TTelegramGenericProfile&) = default;
};

// RORG B0: the header (manufacturer ID, bidirectional, purpose) in data bytes 1-2, then the channel definitions,
// decoded when the telegram is built from received bytes.
class TTelegramGpTeachInRequest : public TTelegramGenericProfile {
public:
    TTelegramGpTeachInRequest();
    explicit TTelegramGpTeachInRequest(const TPacketESP3& packet);
    explicit TTelegramGpTeachInRequest(const TTelegram& source);
    TTelegramGpTeachInRequest(const TTelegramGpTeachInRequest& source);

    // RORG B0 and at least 8 bytes.
    bool GetValid() const override;
    // 8 bytes: RORG B0, manufacturer 0, bidirectional, purpose 0, sender 00000000, status 0.
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
    // Copies the bytes and decodes the channel lists again.
    void Assign(const TTelegram& source) override;

    int GetManufacturerId() const { return ByteAt(1) << 3 | ByteAt(2) >> 5; }
    // Raises "TTelegramGpTeachInRequest: Manufacturer Id out of range" outside 0 .. 2047.
    void SetManufacturerId(int value);
    bool GetBidirectional() const { return (ByteAt(2) & 0x10) != 0; }
    void SetBidirectional(bool value) { PutBits(2, 0x10, value ? 0x10 : 0); }
    TGenericProfileTeachInPurpose GetRequestPurpose() const {
        return static_cast<TGenericProfileTeachInPurpose>(ByteAt(2) >> 2 & 0x03);
    }
    // Raises "TTelegramGpTeachInRequest: Request purpose out of range" above 3.
    void SetRequestPurpose(TGenericProfileTeachInPurpose value);

    int SuppliedChannelCount() const { return fSuppliedChannels.Count(); }
    const TGenericProfileChannelDefn& SuppliedChannels(int index) const { return fSuppliedChannels.GetItems(index); }
    int RequestedChannelCount() const { return fRequestedChannels.Count(); }
    const TGenericProfileChannelDefn& RequestedChannels(int index) const { return fRequestedChannels.GetItems(index); }
    const TGenericProfileChannelDefnList& GetSuppliedChannels() const { return fSuppliedChannels; }
    const TGenericProfileChannelDefnList& GetRequestedChannels() const { return fRequestedChannels; }

    void DecodeChannels();

private:
    TGenericProfileChannelDefnList fSuppliedChannels;
    TGenericProfileChannelDefnList fRequestedChannels;
};

// RORG B2: complete data of every channel.
class TTelegramGpCompleteData : public TTelegramGenericProfile {
public:
    TTelegramGpCompleteData();
    explicit TTelegramGpCompleteData(const TPacketESP3& packet) : TTelegramGenericProfile(packet) {}
    explicit TTelegramGpCompleteData(const TTelegram& source) : TTelegramGenericProfile(source) {}

    // RORG B2 and at least 6 bytes.
    bool GetValid() const override;
    // 7 bytes: RORG B2, the rest 0.
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
};

// RORG B3: data of selected channels.
class TTelegramGpSelectiveData : public TTelegramGenericProfile {
public:
    TTelegramGpSelectiveData();
    explicit TTelegramGpSelectiveData(const TPacketESP3& packet) : TTelegramGenericProfile(packet) {}
    explicit TTelegramGpSelectiveData(const TTelegram& source) : TTelegramGenericProfile(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;
};

} // namespace brevanti

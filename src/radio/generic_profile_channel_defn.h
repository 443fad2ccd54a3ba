#pragma once

#include "radio/generic_profile_bit_array.h"
#include "radio/generic_profile_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brevanti {

// One channel of a generic-profile teach-in channel list. Read never raises: received bits that do not form a
// definition of this kind (too few bits, other type bits, a reserved resolution or scaling code) leave it unchanged
// and answer false, which ends the decoding of the list.
class TGenericProfileChannelDefn {
public:
    virtual ~TGenericProfileChannelDefn() = default;

    virtual int GetBitsUsedForDataRepresentation() const = 0;
    virtual std::unique_ptr<TGenericProfileDataBitArray> AsCdmDataBitArray() const = 0;
    virtual bool Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) = 0;
    virtual void Assign(const TGenericProfileChannelDefn& source);
    virtual std::unique_ptr<TGenericProfileChannelDefn> CreateCopy() const = 0;

    TGenericProfileChannelType GetChannelType() const { return fChannelType; }
    TGenericProfileValueType GetValueType() const { return fValueType; }
    void SetValueType(TGenericProfileValueType value) { fValueType = value; }
    // Bits of the definition itself in a teach-in list (40, 12, 16 or 18).
    int DefinitionBitLength() const;

protected:
    explicit TGenericProfileChannelDefn(TGenericProfileChannelType type) : fChannelType(type) {}
    // The type bits at startIdx name this kind and bitLength bits remain.
    bool CanRead(const TGenericProfileDataBitArray& aBitArray, int startIdx, int bitLength) const;

    TGenericProfileChannelType fChannelType;
    TGenericProfileValueType fValueType = TGenericProfileValueType::gpvReserved;
};

class TGenericProfileDataChannelDefn : public TGenericProfileChannelDefn {
public:
    TGenericProfileDataChannelDefn();
    explicit TGenericProfileDataChannelDefn(TGenericProfileDataSignalType signalType);

    int GetBitsUsedForDataRepresentation() const override;
    std::unique_ptr<TGenericProfileDataBitArray> AsCdmDataBitArray() const override;
    bool Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) override;
    void Assign(const TGenericProfileChannelDefn& source) override;
    std::unique_ptr<TGenericProfileChannelDefn> CreateCopy() const override;

    TGenericProfileDataSignalType GetDataSignalType() const { return fDataSignalType; }
    void SetDataSignalType(TGenericProfileDataSignalType value) { fDataSignalType = value; }
    TGenericProfileDataResolution GetDataResolution() const { return fDataResolution; }
    void SetDataResolution(TGenericProfileDataResolution value) { fDataResolution = value; }
    int8_t GetEngineeringMin() const { return fEngineeringMin; }
    void SetEngineeringMin(int8_t value) { fEngineeringMin = value; }
    int8_t GetEngineeringMax() const { return fEngineeringMax; }
    void SetEngineeringMax(int8_t value) { fEngineeringMax = value; }
    TGenericProfileScalingFactor GetScalingMin() const { return fScalingMin; }
    void SetScalingMin(TGenericProfileScalingFactor value) { fScalingMin = value; }
    TGenericProfileScalingFactor GetScalingMax() const { return fScalingMax; }
    void SetScalingMax(TGenericProfileScalingFactor value) { fScalingMax = value; }

    double ChannelMin() const;
    double ChannelMax() const;
    // The channel's bits (as sent in complete data) scaled into the engineering range; the divisor is 2^bits.
    double BitArrayAsValue(const TGenericProfileDataBitArray& aBitArray) const;

private:
    TGenericProfileDataSignalType fDataSignalType = TGenericProfileDataSignalType::gpdsReserved;
    TGenericProfileDataResolution fDataResolution = TGenericProfileDataResolution::gpdr8Bit;
    int8_t fEngineeringMin = 0;
    TGenericProfileScalingFactor fScalingMin = TGenericProfileScalingFactor::gpsfTen0;
    int8_t fEngineeringMax = 100;
    TGenericProfileScalingFactor fScalingMax = TGenericProfileScalingFactor::gpsfTen0;
};

class TGenericProfileFlagChannelDefn : public TGenericProfileChannelDefn {
public:
    TGenericProfileFlagChannelDefn();
    explicit TGenericProfileFlagChannelDefn(TGenericProfileFlagSignalType signalType);

    int GetBitsUsedForDataRepresentation() const override { return 1; }
    std::unique_ptr<TGenericProfileDataBitArray> AsCdmDataBitArray() const override;
    bool Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) override;
    void Assign(const TGenericProfileChannelDefn& source) override;
    std::unique_ptr<TGenericProfileChannelDefn> CreateCopy() const override;

    TGenericProfileFlagSignalType GetFlagSignalType() const { return fFlagSignalType; }
    void SetFlagSignalType(TGenericProfileFlagSignalType value) { fFlagSignalType = value; }

private:
    TGenericProfileFlagSignalType fFlagSignalType = TGenericProfileFlagSignalType::gpfsReserved;
};

class TGenericProfileEnumerationDefn : public TGenericProfileChannelDefn {
public:
    TGenericProfileEnumerationDefn();

    int GetBitsUsedForDataRepresentation() const override;
    std::unique_ptr<TGenericProfileDataBitArray> AsCdmDataBitArray() const override;
    bool Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) override;
    void Assign(const TGenericProfileChannelDefn& source) override;
    std::unique_ptr<TGenericProfileChannelDefn> CreateCopy() const override;

    TGenericProfileEnumSignalType GetEnumerationSignalType() const { return fEnumerationSignalType; }
    void SetEnumerationSignalType(TGenericProfileEnumSignalType value) { fEnumerationSignalType = value; }
    TGenericProfileDataResolution GetDataResolution() const { return fDataResolution; }
    void SetDataResolution(TGenericProfileDataResolution value) { fDataResolution = value; }

private:
    TGenericProfileEnumSignalType fEnumerationSignalType = TGenericProfileEnumSignalType::gpesMultipurpose;
    TGenericProfileDataResolution fDataResolution = TGenericProfileDataResolution::gpdr4Bit;
};

class TGenericProfileTeachInChannelDefn : public TGenericProfileChannelDefn {
public:
    TGenericProfileTeachInChannelDefn();
    explicit TGenericProfileTeachInChannelDefn(TGenericProfileTeachInSignalType signalType);

    int GetBitsUsedForDataRepresentation() const override { return 0; }
    std::unique_ptr<TGenericProfileDataBitArray> AsCdmDataBitArray() const override;
    bool Read(const TGenericProfileDataBitArray& aBitArray, int startIdx) override;
    void Assign(const TGenericProfileChannelDefn& source) override;
    std::unique_ptr<TGenericProfileChannelDefn> CreateCopy() const override;

    TGenericProfileTeachInSignalType GetTeachInSignalType() const { return fTeachInSignalType; }
    void SetTeachInSignalType(TGenericProfileTeachInSignalType value) { fTeachInSignalType = value; }
    uint8_t GetInboundDefnByteCount() const { return fInboundDefnByteCount; }
    void SetInboundDefnByteCount(uint8_t value) { fInboundDefnByteCount = value; }

private:
    TGenericProfileTeachInSignalType fTeachInSignalType = TGenericProfileTeachInSignalType::gptsInboundChannels;
    uint8_t fInboundDefnByteCount = 0;
};

// An owning, ordered list of channel definitions.
class TGenericProfileChannelDefnList {
public:
    TGenericProfileChannelDefnList() = default;
    TGenericProfileChannelDefnList(const TGenericProfileChannelDefnList& source) { Assign(source); }
    TGenericProfileChannelDefnList& operator=(const TGenericProfileChannelDefnList& source);

    int Count() const { return static_cast<int>(fItems.size()); }
    // Raises std::out_of_range outside 0 ... Count - 1.
    TGenericProfileChannelDefn& GetItems(int index) const;
    TGenericProfileChannelDefn& Add(std::unique_ptr<TGenericProfileChannelDefn> item);
    void Delete(int index);
    void Clear() { fItems.clear(); }
    void Assign(const TGenericProfileChannelDefnList& source);
    std::unique_ptr<TGenericProfileChannelDefnList> CreateCopy() const;

    // The channels a device supplies: from bit 16 up to the first teach-in information definition.
    void LoadProvidedChannelsFromTeachInBitArray(const TGenericProfileDataBitArray& teachInBitArray);
    // The channels a bidirectional device asks for: those after a teach-in information definition that announces
    // inbound channels.
    void LoadRequestedChannelsFromTeachInBitArray(const TGenericProfileDataBitArray& teachInBitArray);
    // Bits the channels before index occupy in a complete-data telegram.
    int CompleteDataByteOffset(int index) const;

private:
    std::vector<std::unique_ptr<TGenericProfileChannelDefn>> fItems;
};

// The bits a generic-profile teach-in request carries (header, supplied channels and, when requested channels are
// given, a teach-in information definition announcing them), padded to whole bytes. Used to build requests, e.g. by
// the simulator.
TGenericProfileDataBitArray BuildGpTeachInBitArray(uint16_t manufacturerId, bool bidirectional,
                                                   TGenericProfileTeachInPurpose purpose,
                                                   const TGenericProfileChannelDefnList& supplied,
                                                   const TGenericProfileChannelDefnList& requested);
TDynamicByteArray BitArrayToBytes(const TGenericProfileDataBitArray& bits);

} // namespace brevanti

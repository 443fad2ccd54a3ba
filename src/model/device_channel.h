/*
 * Describes the library's device channels: a channel type record, the type numbers and radio-ID
 * choices the logic tests, and a channel class with a subclass that lists EEPs. Channels cannot be
 * copied by construction or assignment, so copies go through the virtual CreateCopy or Assign, and
 * AsEepChannel reaches the subclass without a cast. Each channel also keeps a list of the receive
 * channel types it processes, added one at a time and queried by id. The protected base helpers
 * let the subclass override Assign, Clear, WriteMembers and FromJSON while reusing the handling of
 * the base fields.
 */
#pragma once

#include "model/guid.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevanti {

// One channel type as the library names it; a default-constructed value has id -1, meaning no
// type.
struct TDbDeviceChannelType {
    int32_t DeviceChannelTypeId = -1; // -1: none
    std::string DeviceChannelTypeName;
    bool IsMSC = false;

    // Resets every field by assigning a fresh default value, so the id returns to -1 and IsMSC to
    // false.
    void Clear() { *this = TDbDeviceChannelType{}; }
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);
};

using TDbDeviceChannelTypes = std::vector<TDbDeviceChannelType>;

// Channel type numbers the logic tests; the names come from the library.
inline constexpr int32_t kChannelTypeLightingController = 1;
inline constexpr int32_t kChannelTypeOccupancySensor = 2;
inline constexpr int32_t kChannelTypeHmi = 3;
inline constexpr int32_t kChannelTypePhotosensor = 4;
inline constexpr int32_t kChannelTypeMscBit0 = 11;
inline constexpr int32_t kChannelTypeMscBit1 = 12;

// Which radio ID a channel transmits with; byte ordinal, other values transmit with no ID.
enum class TDbRadioIdType : uint8_t {
    // The ordinal is the stored value, so each enumerator must keep its number; a byte above 9
    // means the channel transmits with no ID, as stated above.
    ritBase = 0,
    ritDerivedId1 = 1,
    ritDerivedId2 = 2,
    ritDerivedId3 = 3,
    ritDerivedId4 = 4,
    ritDerivedId5 = 5,
    ritDerivedId6 = 6,
    ritDerivedId7 = 7,
    ritDerivedId8 = 8,
    ritMPM = 9,
};

// Equals 16777215, the low 24 bits set.
inline constexpr uint32_t kMscMaskMax = 0xFFFFFF;

class TDbDeviceChannelEep;
class TJsonDomOut;
class TJsonTextOut;

// A channel of a device type.
class TDbDeviceChannel {
public:
    // The qualified call runs this class's Clear directly; during construction a derived override
    // would not run anyway, and the qualification makes that explicit.
    TDbDeviceChannel() { TDbDeviceChannel::Clear(); }
    virtual ~TDbDeviceChannel() = default;
    // Copying is deleted because the class is polymorphic: a copy through a base reference would
    // slice off the EEP lists, so copies use CreateCopy or Assign.
    TDbDeviceChannel(const TDbDeviceChannel&) = delete;
    TDbDeviceChannel& operator=(const TDbDeviceChannel&) = delete;

    virtual void Assign(const TDbDeviceChannel& source);
    virtual void Clear();
    virtual json ToJSON() const;
    // The members of the JSON object, for either writer.
    virtual void WriteMembers(TJsonDomOut& out) const;
    virtual void WriteMembers(TJsonTextOut& out) const;
    virtual bool FromJSON(const json& source);
    // Returns a new object of the same dynamic type, so an EEP channel copied through a base
    // pointer keeps its lists.
    virtual std::unique_ptr<TDbDeviceChannel> CreateCopy() const;
    // The channel with EEP lists, or none for a plain channel.
    virtual const TDbDeviceChannelEep* AsEepChannel() const { return nullptr; }
    virtual TDbDeviceChannelEep* AsEepChannel() { return nullptr; }

    void AddRxChannelTypeProcessed(const TDbDeviceChannelType& channelType);
    bool ProcessesRxChannelType(int32_t id) const;
    void ClearRxChannelTypesProcessed() { fRxChannelTypesProcessed.clear(); }
    const TDbDeviceChannelTypes& GetRxChannelTypesProcessed() const { return fRxChannelTypesProcessed; }

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const std::string& GetDeviceChannelName() const { return fDeviceChannelName; }
    void SetDeviceChannelName(const std::string& value) { fDeviceChannelName = value; }
    int32_t GetDeviceChannelIndex() const { return fDeviceChannelIndex; }
    void SetDeviceChannelIndex(int32_t value) { fDeviceChannelIndex = value; }
    const TDbDeviceChannelType& GetDeviceChannelType() const { return fDeviceChannelType; }
    void SetDeviceChannelType(const TDbDeviceChannelType& value) { fDeviceChannelType = value; }
    const TGuid& GetDeviceTypeUID() const { return fDeviceTypeUID; }
    void SetDeviceTypeUID(const TGuid& value) { fDeviceTypeUID = value; }
    TDbRadioIdType GetRadioIdType() const { return fRadioIdType; }
    void SetRadioIdType(TDbRadioIdType value) { fRadioIdType = value; }
    uint32_t GetMSCFunctionsTxMask() const { return fMscFunctionsTxMask; }
    void SetMSCFunctionsTxMask(uint32_t value);
    uint32_t GetMSCFunctionsRxMask() const { return fMscFunctionsRxMask; }
    void SetMSCFunctionsRxMask(uint32_t value);

protected:
    // These copy, reset, write and read only the base fields, so a subclass override can call them
    // and then handle its own members.
    void AssignBase(const TDbDeviceChannel& source);
    void ClearBase();
    template <typename Out> void WriteBaseMembers(Out& out) const;
    bool FromJSONBase(const json& source);

private:
    TGuid fUID;
    std::string fDeviceChannelName;
    // Stays -1 until an index is set.
    int32_t fDeviceChannelIndex = -1;
    TDbDeviceChannelType fDeviceChannelType;
    TGuid fDeviceTypeUID;
    TDbRadioIdType fRadioIdType = TDbRadioIdType::ritBase;
    uint32_t fMscFunctionsTxMask = 0;
    uint32_t fMscFunctionsRxMask = 0;
    // Receive channel types this channel processes; grown by AddRxChannelTypeProcessed and emptied
    // only by ClearRxChannelTypesProcessed or Clear.
    TDbDeviceChannelTypes fRxChannelTypesProcessed;
};

// A channel that lists the EEPs it receives and transmits (text form such as F6-02-01).
class TDbDeviceChannelEep : public TDbDeviceChannel {
public:
    // The base constructor has already cleared the base fields, and both EEP lists start empty.
    TDbDeviceChannelEep() = default;

    void Assign(const TDbDeviceChannel& source) override;
    void Clear() override;
    void WriteMembers(TJsonDomOut& out) const override;
    void WriteMembers(TJsonTextOut& out) const override;
    bool FromJSON(const json& source) override;
    std::unique_ptr<TDbDeviceChannel> CreateCopy() const override;
    const TDbDeviceChannelEep* AsEepChannel() const override { return this; }
    TDbDeviceChannelEep* AsEepChannel() override { return this; }

    // The non-const forms hand out the vectors themselves, so callers edit the lists in place.
    std::vector<std::string>& RxEEPs() { return fRxEEPs; }
    const std::vector<std::string>& RxEEPs() const { return fRxEEPs; }
    std::vector<std::string>& TxEEPs() { return fTxEEPs; }
    const std::vector<std::string>& TxEEPs() const { return fTxEEPs; }

private:
    std::vector<std::string> fRxEEPs;
    std::vector<std::string> fTxEEPs;
};

} // namespace brevanti

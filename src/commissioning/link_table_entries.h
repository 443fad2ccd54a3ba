#pragma once

#include "radio/enocean_ids.h"
#include "radio/generic_profile_channel_defn.h"
#include "radio/telegram_msc.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace brevanti {

// Raised by link-table entries and tables on invalid arguments; the message names the class and operation.
class ELinkTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TLinkTableEntryDirection : uint8_t { ledInbound = 0, ledOutbound = 1 };

// Which sender one entry of a receiver's link table obeys.
class TEnOceanLinkEntry {
public:
    TEnOceanLinkEntry() = default;
    virtual ~TEnOceanLinkEntry() = default;
    TEnOceanLinkEntry(const TEnOceanLinkEntry&) = delete;
    TEnOceanLinkEntry& operator=(const TEnOceanLinkEntry&) = delete;

    // Radio ID FFFFFFFF, EEP 00-00-00, inbound.
    virtual void Clear();
    // Radio ID, EEP and direction, plus the subclass fields when the source is of the same class.
    virtual void Assign(const TEnOceanLinkEntry& source);
    virtual std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const = 0;

    const TEnOceanRadioId& GetRadioId() const { return fRadioId; }
    // Also sets the 8-byte ID: the four bytes and four zero bytes above them.
    void SetRadioId(const TEnOceanRadioId& value);
    const TEnOceanRadioId64Bit& GetRadioId64() const { return fRadioId64; }
    // Also sets the 4-byte ID from the low four bytes.
    void SetRadioId64(const TEnOceanRadioId64Bit& value);
    const TEnOceanEEP& GetEEP() const { return fEEP; }
    void SetEEP(const TEnOceanEEP& value) { fEEP = value; }
    TLinkTableEntryDirection GetEntryDirection() const { return fEntryDirection; }
    void SetEntryDirection(TLinkTableEntryDirection value) { fEntryDirection = value; }

protected:
    template <typename T> std::unique_ptr<TEnOceanLinkEntry> CopyAs() const {
        auto copy = std::make_unique<T>();
        copy->Assign(*this);
        return copy;
    }

private:
    TEnOceanRadioId fRadioId = kBroadcastRadioId;
    TEnOceanRadioId64Bit fRadioId64 = RadioIdTo64Bit(kBroadcastRadioId);
    TEnOceanEEP fEEP;
    TLinkTableEntryDirection fEntryDirection = TLinkTableEntryDirection::ledInbound;
};

// Which rocker paddles of an F6-02 sender a legacy entry covers.
enum TLegacyLinkTableEntryPtmMask : uint8_t {
    ptmNoPaddle = 0x00,
    ptmPaddleA = 0x03,
    ptmPaddleB = 0x0C,
    ptmPaddleBoth = 0x0F,
};

class TNorvaleLegacyControllerLinkTableEntry : public TEnOceanLinkEntry {
public:
    TNorvaleLegacyControllerLinkTableEntry() { TNorvaleLegacyControllerLinkTableEntry::Clear(); }
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override;

    uint8_t GetPtmMask() const { return fPtmMask; }
    void SetPtmMask(uint8_t value) { fPtmMask = value; }

private:
    uint8_t fPtmMask = ptmNoPaddle;
};

// Channel codes of a channel/zone assignment entry.
enum TVZALinkTableEntryIOChannel : uint8_t {
    vzioInput1 = 0x00,
    vzioInput2 = 0x01,
    vzioInput3 = 0x02,
    vzioInput4 = 0x03,
    vzioOutput1 = 0x80,
    vzioOutput2 = 0x81,
    vzioOutput3 = 0x82,
    vzioOutput4 = 0x83,
    vzioUnused = 0xFF,
};

struct TVZALinkTableEntryIOChannelHelper {
    // The receiver's device channel index a code stands for (outputs 1-4, then inputs 5-8), -1 for any other code.
    static int AsDeviceChannel(uint8_t code);
    // The code for a receiver channel index 1-8; vzioUnused for any other index.
    static uint8_t FromDeviceChannel(int deviceChannel);
};

class TNorvaleVZALinkTableEntry : public TEnOceanLinkEntry {
public:
    TNorvaleVZALinkTableEntry() { TNorvaleVZALinkTableEntry::Clear(); }
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override;

    uint8_t GetLinkChannel1() const { return fLinkChannel1; }
    void SetLinkChannel1(uint8_t value) { fLinkChannel1 = value; }
    uint8_t GetLinkChannel2() const { return fLinkChannel2; }
    void SetLinkChannel2(uint8_t value) { fLinkChannel2 = value; }

private:
    uint8_t fLinkChannel1 = vzioUnused;
    uint8_t fLinkChannel2 = vzioUnused;
};

// Entries of the branded table: each names the receiver channel (a bit code) it drives.
class TTessaroEntry : public TEnOceanLinkEntry {
public:
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    virtual void SetInputChannel(int value);
    virtual void SetOutputChannel(int value);
    virtual uint8_t EntryClass() const = 0;

    int GetInputChannel() const { return fInputChannel; }
    int GetOutputChannel() const { return fOutputChannel; }

protected:
    int fInputChannel = 0;
    int fOutputChannel = 0;
};

class TTessaroEntryEmpty : public TTessaroEntry {
public:
    TTessaroEntryEmpty() { TTessaroEntryEmpty::Clear(); }
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override { return CopyAs<TTessaroEntryEmpty>(); }
    void SetInputChannel(int value) override;
    void SetOutputChannel(int value) override;
    uint8_t EntryClass() const override { return 0; }
};

class TTessaroEntryEEP : public TTessaroEntry {
public:
    TTessaroEntryEEP() { TTessaroEntryEEP::Clear(); }
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override { return CopyAs<TTessaroEntryEEP>(); }
    uint8_t EntryClass() const override { return 1; }

    uint8_t GetDeviceSubtypeMask() const { return fDeviceSubtypeMask; }
    void SetDeviceSubtypeMask(uint8_t value) { fDeviceSubtypeMask = value; }

private:
    uint8_t fDeviceSubtypeMask = 0;
};

class TTessaroGPEntry : public TTessaroEntry {
public:
    TTessaroGPEntry() { TTessaroGPEntry::Clear(); }
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override { return CopyAs<TTessaroGPEntry>(); }
    uint8_t EntryClass() const override { return 2; }

    TGenericProfileDataChannelDefn& GenericProfileDataChannelDefn() { return fDefn; }
    const TGenericProfileDataChannelDefn& GenericProfileDataChannelDefn() const { return fDefn; }
    uint8_t GetCompleteDataOffset() const { return fCompleteDataOffset; }
    void SetCompleteDataOffset(uint8_t value) { fCompleteDataOffset = value; }

private:
    TGenericProfileDataChannelDefn fDefn;
    uint8_t fCompleteDataOffset = 0;
};

// Events an MSC sender reports, bit i for event kind i (bits 0 to 4).
using TNorvaleMscEventSet = uint8_t;
inline constexpr TNorvaleMscEventSet kMscEventBits = 0x1F;
inline constexpr TNorvaleMscEventSet MscEvent(TNorvaleMscEventType type) {
    return static_cast<TNorvaleMscEventSet>(1u << static_cast<unsigned>(type));
}
inline uint8_t NorvaleMscEventSetToBitMask(TNorvaleMscEventSet set) {
    return set & kMscEventBits;
}
inline TNorvaleMscEventSet NorvaleEventBitMaskToEventSet(uint8_t mask) {
    return mask & kMscEventBits;
}

class TTessaroEntryMSC : public TTessaroEntry {
public:
    TTessaroEntryMSC() { TTessaroEntryMSC::Clear(); }
    void Clear() override;
    void Assign(const TEnOceanLinkEntry& source) override;
    std::unique_ptr<TEnOceanLinkEntry> CreateCopy() const override { return CopyAs<TTessaroEntryMSC>(); }
    uint8_t EntryClass() const override { return 3; }

    uint32_t GetFunctionalityMask() const { return fFunctionalityMask; }
    void SetFunctionalityMask(uint32_t value);
    TNorvaleMscEventSet GetEventTypes() const { return fEventTypes; }
    void SetEventTypes(TNorvaleMscEventSet value) { fEventTypes = value & kMscEventBits; }

private:
    uint32_t fFunctionalityMask = 0;
    TNorvaleMscEventSet fEventTypes = 0;
};

} // namespace brevanti

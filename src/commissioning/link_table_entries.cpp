/*
 * Implements the behaviour shared by link-table entries. Each class's Clear resets its own fields
 * after its base's. Assign copies the base fields, then copies the subclass fields only when the
 * source has the same class. CreateCopy builds a fresh, cleared entry of the right class and
 * assigns into it, so a copy keeps its subclass data. Both ID setters keep the 32-bit and 64-bit
 * sender IDs in step.
 */
#include "commissioning/link_table_entries.h"

namespace brevanti {

void TEnOceanLinkEntry::Clear() {
    // Set through SetRadioId so the 8-byte ID is reset too.
    SetRadioId(kBroadcastRadioId);
    fEEP = TEnOceanEEP{};
    fEntryDirection = TLinkTableEntryDirection::ledInbound;
}

void TEnOceanLinkEntry::Assign(const TEnOceanLinkEntry& source) {
    // Both IDs are copied directly instead of through the setters, so an 8-byte ID with non-zero
    // upper bytes survives the copy.
    fRadioId = source.fRadioId;
    fRadioId64 = source.fRadioId64;
    fEEP = source.fEEP;
    fEntryDirection = source.fEntryDirection;
}

void TEnOceanLinkEntry::SetRadioId(const TEnOceanRadioId& value) {
    fRadioId = value;
    fRadioId64 = RadioIdTo64Bit(value);
}

void TEnOceanLinkEntry::SetRadioId64(const TEnOceanRadioId64Bit& value) {
    fRadioId64 = value;
    fRadioId = RadioId64BitTo32Bit(value);
}

void TNorvaleLegacyControllerLinkTableEntry::Clear() {
    TEnOceanLinkEntry::Clear();
    fPtmMask = ptmNoPaddle;
}

void TNorvaleLegacyControllerLinkTableEntry::Assign(const TEnOceanLinkEntry& source) {
    TEnOceanLinkEntry::Assign(source);
    // Against an entry of another class the mask keeps its current value.
    if (const auto* same = dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry*>(&source))
        fPtmMask = same->fPtmMask;
}

std::unique_ptr<TEnOceanLinkEntry> TNorvaleLegacyControllerLinkTableEntry::CreateCopy() const {
    // The copy is default-constructed, which clears it, then assigned from this entry.
    return CopyAs<TNorvaleLegacyControllerLinkTableEntry>();
}

int TVZALinkTableEntryIOChannelHelper::AsDeviceChannel(uint8_t code) {
    // Output codes 0x80-0x83 give 1-4: 0x82 gives 3.
    if (code >= vzioOutput1 && code <= vzioOutput4)
        return code - vzioOutput1 + 1;
    // Input codes 0x00-0x03 give 5-8: 0x02 gives 7; codes 0x04-0x7F and above 0x83 give -1.
    if (code <= vzioInput4)
        return code + 5;
    return -1;
}

uint8_t TVZALinkTableEntryIOChannelHelper::FromDeviceChannel(int deviceChannel) {
    if (deviceChannel >= 1 && deviceChannel <= 4)
        return static_cast<uint8_t>(vzioOutput1 + deviceChannel - 1);
    // Inverse of AsDeviceChannel: index 6 gives vzioInput2.
    if (deviceChannel >= 5 && deviceChannel <= 8)
        return static_cast<uint8_t>(vzioInput1 + deviceChannel - 5);
    return vzioUnused;
}

void TNorvaleVZALinkTableEntry::Clear() {
    TEnOceanLinkEntry::Clear();
    fLinkChannel1 = vzioUnused;
    fLinkChannel2 = vzioUnused;
}

void TNorvaleVZALinkTableEntry::Assign(const TEnOceanLinkEntry& source) {
    TEnOceanLinkEntry::Assign(source);
    if (const auto* same = dynamic_cast<const TNorvaleVZALinkTableEntry*>(&source)) {
        fLinkChannel1 = same->fLinkChannel1;
        fLinkChannel2 = same->fLinkChannel2;
    }
}

std::unique_ptr<TEnOceanLinkEntry> TNorvaleVZALinkTableEntry::CreateCopy() const {
    return CopyAs<TNorvaleVZALinkTableEntry>();
}

void TTessaroEntry::Clear() {
    TEnOceanLinkEntry::Clear();
    fInputChannel = 0;
    fOutputChannel = 0;
}

void TTessaroEntry::Assign(const TEnOceanLinkEntry& source) {
    TEnOceanLinkEntry::Assign(source);
    if (const auto* same = dynamic_cast<const TTessaroEntry*>(&source)) {
        fInputChannel = same->fInputChannel;
        fOutputChannel = same->fOutputChannel;
    }
}

void TTessaroEntry::SetInputChannel(int value) {
    // Negative channels are refused; the codec passes only byte values, which cannot be negative.
    if (value < 0)
        throw ELinkTableError("TTessaroEntry.SetInputChannel: Input channel value must be non-negative");
    fInputChannel = value;
}

void TTessaroEntry::SetOutputChannel(int value) {
    if (value < 0)
        throw ELinkTableError("TTessaroEntry.SetOutputChannel: Output channel value must be non-negative");
    fOutputChannel = value;
}

// The empty entry ignores the value and keeps both channels at 0.
void TTessaroEntryEmpty::SetInputChannel(int) {
    fInputChannel = 0;
}

void TTessaroEntryEmpty::SetOutputChannel(int) {
    fOutputChannel = 0;
}

void TTessaroEntryEEP::Clear() {
    TTessaroEntry::Clear();
    fDeviceSubtypeMask = 0;
}

void TTessaroEntryEEP::Assign(const TEnOceanLinkEntry& source) {
    TTessaroEntry::Assign(source);
    if (const auto* same = dynamic_cast<const TTessaroEntryEEP*>(&source))
        fDeviceSubtypeMask = same->fDeviceSubtypeMask;
}

void TTessaroGPEntry::Clear() {
    TTessaroEntry::Clear();
    // A GP entry starts with a reserved signal type, an 8-bit current value, an engineering range
    // of 0 to 100 and both scaling factors at gpsfTen0.
    fDefn = TGenericProfileDataChannelDefn(TGenericProfileDataSignalType::gpdsReserved);
    fDefn.SetValueType(TGenericProfileValueType::gpvCurrentValue);
    fDefn.SetDataResolution(TGenericProfileDataResolution::gpdr8Bit);
    fDefn.SetEngineeringMin(0);
    fDefn.SetEngineeringMax(100);
    fDefn.SetScalingMin(TGenericProfileScalingFactor::gpsfTen0);
    fDefn.SetScalingMax(TGenericProfileScalingFactor::gpsfTen0);
    fCompleteDataOffset = 0;
}

void TTessaroGPEntry::Assign(const TEnOceanLinkEntry& source) {
    TTessaroEntry::Assign(source);
    if (const auto* same = dynamic_cast<const TTessaroGPEntry*>(&source)) {
        fDefn.Assign(same->fDefn);
        fCompleteDataOffset = same->fCompleteDataOffset;
    }
}

void TTessaroEntryMSC::Clear() {
    TTessaroEntry::Clear();
    fFunctionalityMask = 0;
    fEventTypes = 0;
    // An MSC entry carries EEP D1-00-00 by default; Assign later replaces it with the source's EEP
    // through the base class.
    SetEEP(TEnOceanEEP{0xD1, 0x00, 0x00});
}

void TTessaroEntryMSC::Assign(const TEnOceanLinkEntry& source) {
    TTessaroEntry::Assign(source);
    if (const auto* same = dynamic_cast<const TTessaroEntryMSC*>(&source)) {
        fFunctionalityMask = same->fFunctionalityMask;
        fEventTypes = same->fEventTypes;
    }
}

void TTessaroEntryMSC::SetFunctionalityMask(uint32_t value) {
    // The mask must fit 24 bits, the three bytes the branded slot gives it.
    if (value > 0xFFFFFF)
        throw ELinkTableError("TTessaroEntryMSC.SetFunctionalityMask: Value out of range");
    fFunctionalityMask = value;
}

} // namespace brevanti

/*
 * Converts link tables to and from the byte images stored in device memory, one fixed-size slot
 * per entry. EncodeLinkTable lays entries from the start of a zeroed image through
 * EncodeLinkTableEntry, which chooses the slot layout by table type and entry class.
 * DecodeLinkTable walks every slot of the format's region, skips empty ones and rebuilds entries
 * through their setters. A slot left at zero decodes to no entry in every layout, so unused
 * capacity reads back as nothing. The branded layout holds a class byte and an 8-byte ID; the
 * other layouts share a 4-byte ID and 3-byte EEP header.
 */
#include "commissioning/link_table_codec.h"

#include "radio/conversion_utils.h"
#include "radio/generic_profile_bit_array.h"

#include <algorithm>

namespace brevanti {

namespace {

// Writes the four ID bytes in reverse of their order in TEnOceanRadioId; GetRadioId below reverses
// them again, so an ID survives a round trip.
void PutRadioId(TDynamicByteArray& out, size_t at, const TEnOceanRadioId& id) {
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = id[3 - i];
}

TEnOceanRadioId GetRadioId(const uint8_t* at) {
    return {at[3], at[2], at[1], at[0]};
}

void PutEep(TDynamicByteArray& out, size_t at, const TEnOceanEEP& eep) {
    out[at] = eep.RORG;
    out[at + 1] = eep.Func;
    out[at + 2] = eep.DevType;
}

TEnOceanEEP GetEep(const uint8_t* at) {
    TEnOceanEEP eep;
    eep.SetEEP(at[0], at[1], at[2]);
    return eep;
}

// Both values count as an unused slot, so a zeroed slot and one whose sender bytes are all FF both
// read as empty.
bool IsEmptySender(const TEnOceanRadioId& id) {
    return id == kNoRadioId || id == kBroadcastRadioId;
}

TDynamicByteArray EncodeTessaro(const TEnOceanLinkEntry& entry) {
    // Twenty bytes: the class byte at 0, the 8-byte ID reversed in bytes 1-8, then class fields
    // from byte 9; bytes a class does not use stay 00.
    TDynamicByteArray out(20, 0);
    const auto* tessaro = dynamic_cast<const TTessaroEntry*>(&entry);
    // Non-branded entries and class 0 give an all-zero slot, which DecodeTessaroSlot turns back
    // into no entry.
    if (!tessaro || tessaro->EntryClass() < 1 || tessaro->EntryClass() > 3)
        return out;
    out[0] = tessaro->EntryClass();
    const TEnOceanRadioId64Bit& id64 = entry.GetRadioId64();
    for (size_t i = 0; i < 8; ++i)
        out[1 + i] = id64[7 - i];
    if (const auto* eep = dynamic_cast<const TTessaroEntryEEP*>(&entry)) {
        PutEep(out, 9, eep->GetEEP());
        out[12] = eep->GetDeviceSubtypeMask();
        // Byte 13 is left 00 for this class.
        out[14] = static_cast<uint8_t>(eep->GetOutputChannel());
    } else if (const auto* gp = dynamic_cast<const TTessaroGPEntry*>(&entry)) {
        // Each of the eight definition fields is cut to one byte in bytes 9-16; the decoder reads
        // those same eight bytes back as a bit array.
        const TGenericProfileDataChannelDefn& defn = gp->GenericProfileDataChannelDefn();
        out[9] = static_cast<uint8_t>(defn.GetChannelType());
        out[10] = static_cast<uint8_t>(defn.GetDataSignalType());
        out[11] = static_cast<uint8_t>(defn.GetValueType());
        out[12] = static_cast<uint8_t>(defn.GetDataResolution());
        out[13] = static_cast<uint8_t>(defn.GetEngineeringMin());
        out[14] = static_cast<uint8_t>(defn.GetEngineeringMax());
        out[15] = static_cast<uint8_t>(defn.GetScalingMin());
        out[16] = static_cast<uint8_t>(defn.GetScalingMax());
        out[17] = static_cast<uint8_t>(gp->GetInputChannel());
        out[18] = static_cast<uint8_t>(gp->GetOutputChannel());
        out[19] = gp->GetCompleteDataOffset();
    } else if (const auto* msc = dynamic_cast<const TTessaroEntryMSC*>(&entry)) {
        const uint32_t mask = msc->GetFunctionalityMask();
        // The 24-bit mask goes high byte first: 0x123456 gives 12 34 56 in bytes 9-11.
        out[9] = static_cast<uint8_t>(mask >> 16);
        out[10] = static_cast<uint8_t>(mask >> 8);
        out[11] = static_cast<uint8_t>(mask);
        out[12] = static_cast<uint8_t>(msc->GetOutputChannel());
        // Byte 13 flags whether event bits follow in byte 15; when it is 00 the decoder ignores
        // byte 15 and sets no events.
        out[13] = msc->GetEventTypes() != 0 ? 1 : 0;
        out[15] = NorvaleMscEventSetToBitMask(msc->GetEventTypes());
    }
    return out;
}

std::unique_ptr<TEnOceanLinkEntry> DecodeTessaroSlot(const uint8_t* slot, int slotIndex, std::string& error) {
    TEnOceanRadioId64Bit id64{};
    for (size_t i = 0; i < 8; ++i)
        id64[7 - i] = slot[1 + i];
    // An output-channel byte of 0 stands for the first channel.
    const auto output = [](uint8_t code) { return code == 0 ? 1 : int(code); };
    switch (slot[0]) {
    case 1: {
        auto entry = std::make_unique<TTessaroEntryEEP>();
        entry->SetRadioId64(id64);
        entry->SetEEP(GetEep(slot + 9));
        entry->SetDeviceSubtypeMask(slot[12]);
        entry->SetInputChannel(slot[13]);
        // An encoded output channel of 0 therefore reads back as 1.
        entry->SetOutputChannel(output(slot[14]));
        return entry;
    }
    case 2: {
        auto entry = std::make_unique<TTessaroGPEntry>();
        entry->SetRadioId64(id64);
        TGenericProfileDataBitArray bits;
        bits.Add(TDynamicByteArray(slot + 9, slot + 17));
        // A definition that cannot be read fails the whole slot: the message is set and
        // DecodeLinkTable abandons the table.
        if (!entry->GenericProfileDataChannelDefn().Read(bits, 0)) {
            error = "TNorvaleCommissioner.PopulateTessaroTableFromBindSource: Error reading GP channel definition"
                    " (slot " +
                    std::to_string(slotIndex) + ")";
            return nullptr;
        }
        entry->SetInputChannel(slot[17]);
        entry->SetOutputChannel(output(slot[18]));
        entry->SetCompleteDataOffset(slot[19]);
        return entry;
    }
    case 3: {
        auto entry = std::make_unique<TTessaroEntryMSC>();
        entry->SetRadioId64(id64);
        entry->SetFunctionalityMask(uint32_t(slot[9]) << 16 | uint32_t(slot[10]) << 8 | slot[11]);
        entry->SetOutputChannel(output(slot[12]));
        entry->SetEventTypes(slot[13] != 0 ? NorvaleEventBitMaskToEventSet(slot[15]) : 0);
        return entry;
    }
    // Class 0 and any unknown class byte give no entry and no error, so the slot is skipped as
    // empty.
    default:
        return nullptr;
    }
}

} // namespace

TDynamicByteArray EncodeLinkTableEntry(TLinkTableType type, const TEnOceanLinkEntry& entry) {
    const TLinkTableFormat format = LinkTableFormat(type);
    // Sized for the type's format and returned all zero when the entry is not of the type's class.
    TDynamicByteArray out(size_t(format.EntrySize), 0);
    switch (type) {
    case TLinkTableType::lttTessaro0:
        // The branded layout builds its own twenty-byte buffer.
        return EncodeTessaro(entry);
    case TLinkTableType::lttLegacySubprocessor:
    case TLinkTableType::lttLegacyNoSubprocessor:
        if (const auto* legacy = dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry*>(&entry)) {
            PutRadioId(out, 0, entry.GetRadioId());
            PutEep(out, 4, entry.GetEEP());
            out[7] = legacy->GetPtmMask();
        }
        break;
    case TLinkTableType::lttVZA:
        if (const auto* vza = dynamic_cast<const TNorvaleVZALinkTableEntry*>(&entry)) {
            PutRadioId(out, 0, entry.GetRadioId());
            PutEep(out, 4, entry.GetEEP());
            out[7] = vza->GetLinkChannel1();
            out[8] = vza->GetLinkChannel2();
        }
        break;
    case TLinkTableType::lttNone:
        break;
    }
    return out;
}

void EncodeLinkTable(TLinkTableType type, const TEnOceanLinkTable& table, uint16_t& startAddress,
                     TDynamicByteArray& bytes) {
    const TLinkTableFormat format = LinkTableFormat(type);
    if (type == TLinkTableType::lttNone) {
        startAddress = 0;
        bytes.clear();
        return;
    }
    startAddress = format.StartAddress;
    // The branded image follows the table's capacity; the others have a fixed region.
    const int slots = type == TLinkTableType::lttTessaro0 ? table.GetMaxEntries() : format.MaxEntries;
    // Every byte starts at 00 so slots after the last entry read back as empty.
    bytes.assign(size_t(slots * format.EntrySize), 0);
    // Entries beyond the slot count are not written.
    for (int k = 0; k < table.EntryCount() && k < slots; ++k) {
        const TDynamicByteArray slot = EncodeLinkTableEntry(type, table.Entries(k));
        // Slot k starts at k times the entry size: with 9-byte slots, the third entry (k 2) fills
        // bytes 18-26.
        std::copy(slot.begin(), slot.end(), bytes.begin() + k * format.EntrySize);
    }
}

bool DecodeLinkTable(TLinkTableType type, const TDynamicByteArray& bytes, TEnOceanLinkTable& table,
                     std::string& error) {
    // Cleared first, so a non-empty error after a branded slot means that slot failed.
    error.clear();
    table.Clear();
    if (type == TLinkTableType::lttNone)
        return true;
    const TLinkTableFormat format = LinkTableFormat(type);
    // An image of the wrong size is refused before any slot is read, so a partial image is never
    // decoded.
    if (static_cast<int>(bytes.size()) != format.ByteCount()) {
        error = "Link table image has " + std::to_string(bytes.size()) + " bytes, expected " +
                std::to_string(format.ByteCount());
        return false;
    }
    try {
        // A branded table is given version 1 and the format's capacity before entries are added.
        if (auto* tessaro = dynamic_cast<TTessaroTable*>(&table)) {
            tessaro->SetLinkTableVersion(1);
            tessaro->SetMaxEntries(format.MaxEntries);
        }
        // Every slot of the region is visited; an empty slot does not end the walk, so entries
        // after a gap are still found.
        for (int k = 0; k < format.MaxEntries; ++k) {
            const uint8_t* slot = bytes.data() + k * format.EntrySize;
            std::unique_ptr<TEnOceanLinkEntry> entry;
            if (type == TLinkTableType::lttTessaro0) {
                entry = DecodeTessaroSlot(slot, k, error);
                if (!error.empty()) {
                    table.Clear();
                    return false;
                }
            } else {
                // Legacy and VZA slots share a header: sender ID in bytes 0-3, EEP in bytes 4-6,
                // then channel bytes from 7.
                const TEnOceanRadioId sender = GetRadioId(slot);
                if (IsEmptySender(sender))
                    continue;
                if (type == TLinkTableType::lttVZA) {
                    auto vza = std::make_unique<TNorvaleVZALinkTableEntry>();
                    vza->SetLinkChannel1(slot[7]);
                    vza->SetLinkChannel2(slot[8]);
                    entry = std::move(vza);
                } else {
                    auto legacy = std::make_unique<TNorvaleLegacyControllerLinkTableEntry>();
                    legacy->SetPtmMask(slot[7]);
                    entry = std::move(legacy);
                }
                entry->SetRadioId(sender);
                entry->SetEEP(GetEep(slot + 4));
            }
            if (entry)
                table.AddEntry(std::move(entry));
        }
    } catch (const std::exception& e) {
        // Setters and table calls may throw; the table is cleared so a failed decode never leaves
        // a partial table behind.
        table.Clear();
        error = e.what();
        return false;
    }
    return true;
}

} // namespace brevanti

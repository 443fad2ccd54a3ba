/*
 * Keeps a receiver's link table as owned entries up to a capacity, and gives each link table type
 * its table class, device start address, entry size and entry count. Every change first calls
 * Changing, which fires OnBeforeLinkTableChange so an owner can drop state that depends on the
 * entries; an append refused for capacity throws before that callback. The legacy-controller and
 * branded tables override AddEntry to fold a new entry into a matching partner by OR-ing masks,
 * and append only when no partner exists. CreateLinkTable sizes each table from LinkTableFormat,
 * so the capacity and the device region agree.
 */
#include "commissioning/link_tables.h"

namespace brevanti {

namespace {
constexpr const char* kTableFullMessage =
    "TEnOceanLinkTable.AddEntry: Adding entry would exceed maximum number of entries";
constexpr const char* kLegacyFullMessage =
    "TNorvaleLegacyControllerLinkTable.AddEntry: Adding entry would exceed maximum number of entries";
} // namespace

// Zero is allowed and gives a table that refuses every new slot.
TEnOceanLinkTable::TEnOceanLinkTable(int maxEntries) : fMaxEntries(maxEntries) {
    if (maxEntries < 0)
        throw ELinkTableError("TEnOceanLinkTable.Create: Table capacity must be non-negative");
}

void TEnOceanLinkTable::Changing() const {
    // An unset handler is skipped, so a table with no owner changes without notice.
    if (OnBeforeLinkTableChange)
        OnBeforeLinkTableChange();
}

int TEnOceanLinkTable::Append(std::unique_ptr<TEnOceanLinkEntry> entry, const char* fullMessage) {
    // Capacity is checked before Changing, so a refused append throws without firing the change
    // event. The answer is the new last slot, e.g. 3 when the table held 3 entries.
    if (EntryCount() >= fMaxEntries)
        throw ELinkTableError(fullMessage);
    Changing();
    fEntries.push_back(std::move(entry));
    return EntryCount() - 1;
}

int TEnOceanLinkTable::AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry) {
    // A null entry does nothing, answers -1 and fires no event.
    if (!entry)
        return -1;
    return Append(std::move(entry), kTableFullMessage);
}

void TEnOceanLinkTable::Clear() {
    Changing();
    fEntries.clear();
}

int TEnOceanLinkTable::IndexOfEntry(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep) const {
    // Linear scan; when there are duplicates only the first match is found.
    for (int i = 0; i < EntryCount(); ++i)
        if (fEntries[size_t(i)]->GetRadioId() == radioId && fEntries[size_t(i)]->GetEEP() == eep)
            return i;
    return -1;
}

void TEnOceanLinkTable::DeleteEntry(int index) {
    // Out-of-range indices are ignored and fire no change event.
    if (index < 0 || index >= EntryCount())
        return;
    Changing();
    fEntries.erase(fEntries.begin() + index);
}

void TEnOceanLinkTable::SetMaxEntries(int value) {
    if (value < 0)
        throw ELinkTableError("TEnOceanLinkTable.SetMaxEntries: Number of entries must be non-negative");
    // The event fires even when the value is unchanged. Shrinking destroys the entries at the end:
    // 5 entries with a new capacity of 3 keep indices 0 to 2 and drop 3 and 4.
    Changing();
    fMaxEntries = value;
    if (EntryCount() > value)
        fEntries.resize(static_cast<size_t>(value));
}

int TNorvaleLegacyControllerLinkTable::AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry) {
    if (!entry)
        return -1;
    auto* legacy = dynamic_cast<TNorvaleLegacyControllerLinkTableEntry*>(entry.get());
    if (!legacy)
        throw ELinkTableError(
            "TNorvaleLegacyControllerLinkTable.AddEntry: Entry must be TNorvaleLegacyControllerLinkTableEntry type");
    // The partner is the first entry with the same radio ID and EEP; if it is not a legacy entry,
    // the new entry takes a fresh slot. Example: masks 0x01 and 0x04 give 0x05 on the partner, and
    // the passed entry is destroyed here.
    const int index = IndexOfEntry(legacy->GetRadioId(), legacy->GetEEP());
    if (index >= 0) {
        if (auto* partner = dynamic_cast<TNorvaleLegacyControllerLinkTableEntry*>(fEntries[size_t(index)].get())) {
            Changing();
            partner->SetPtmMask(partner->GetPtmMask() | legacy->GetPtmMask());
            return index;
        }
    }
    return Append(std::move(entry), kLegacyFullMessage);
}

int TTessaroTable::AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry) {
    if (!entry)
        return -1;
    if (!dynamic_cast<TTessaroEntry*>(entry.get()))
        throw ELinkTableError("TEnOceanLinkTable.AddEntry: Entry must be a Tessaro entry type");
    // MSC entries merge with an MSC entry of the same radio ID and output channel, OR-ing
    // functionality masks and event types. A branded entry that is neither MSC nor EEP is always
    // appended.
    if (const auto* msc = dynamic_cast<const TTessaroEntryMSC*>(entry.get())) {
        for (int index = 0; index < EntryCount(); ++index) {
            auto* partner = dynamic_cast<TTessaroEntryMSC*>(fEntries[size_t(index)].get());
            if (partner && partner->GetRadioId() == msc->GetRadioId() &&
                partner->GetOutputChannel() == msc->GetOutputChannel()) {
                Changing();
                partner->SetFunctionalityMask(partner->GetFunctionalityMask() | msc->GetFunctionalityMask());
                partner->SetEventTypes(partner->GetEventTypes() | msc->GetEventTypes());
                return index;
            }
        }
    } else if (const auto* eep = dynamic_cast<const TTessaroEntryEEP*>(entry.get())) {
        for (int index = 0; index < EntryCount(); ++index) {
            auto* partner = dynamic_cast<TTessaroEntryEEP*>(fEntries[size_t(index)].get());
            // EEP entries must match radio ID, EEP and both channels; entries whose RORG is 0xD1
            // never merge and always take their own slot.
            if (partner && partner->GetRadioId() == eep->GetRadioId() && partner->GetEEP() == eep->GetEEP() &&
                partner->GetInputChannel() == eep->GetInputChannel() &&
                partner->GetOutputChannel() == eep->GetOutputChannel() && partner->GetEEP().RORG != 0xD1) {
                Changing();
                partner->SetDeviceSubtypeMask(partner->GetDeviceSubtypeMask() | eep->GetDeviceSubtypeMask());
                return index;
            }
        }
    }
    return Append(std::move(entry), kTableFullMessage);
}

void TTessaroTable::Clear() {
    TEnOceanLinkTable::Clear();
    // Clearing also zeroes class and version, so a cleared table matches a newly constructed one.
    fLinkTableClass = 0;
    fLinkTableVersion = 0;
}

TLinkTableFormat LinkTableFormat(TLinkTableType type) {
    switch (type) {
    case TLinkTableType::lttTessaro0:
        return {0x4004, 20, 20};
    case TLinkTableType::lttLegacySubprocessor:
        return {0xB100, 12, 20};
    case TLinkTableType::lttLegacyNoSubprocessor:
        return {0x7E00, 12, 20};
    case TLinkTableType::lttVZA:
        return {0x7D00, 9, 32};
    case TLinkTableType::lttNone:
        break;
    }
    // lttNone and values outside the enumerators get no region (ByteCount 0) but a 20-entry
    // capacity. Byte counts: 400 for lttTessaro0, 240 for both legacy types, 288 for VZA.
    return {0, 0, 20};
}

std::unique_ptr<TEnOceanLinkTable> CreateLinkTable(TLinkTableType type) {
    const int capacity = LinkTableFormat(type).MaxEntries;
    // Only the branded and legacy-subprocessor types merge entries; legacy without subprocessor,
    // VZA and none get the plain table.
    switch (type) {
    case TLinkTableType::lttTessaro0:
        return std::make_unique<TTessaroTable>(capacity);
    case TLinkTableType::lttLegacySubprocessor:
        return std::make_unique<TNorvaleLegacyControllerLinkTable>(capacity);
    default:
        return std::make_unique<TEnOceanLinkTable>(capacity);
    }
}

const char* LinkTableTypeName(TLinkTableType type) {
    switch (type) {
    case TLinkTableType::lttNone:
        return "none";
    case TLinkTableType::lttTessaro0:
        return "tessaro";
    case TLinkTableType::lttLegacySubprocessor:
        return "legacy-subprocessor";
    case TLinkTableType::lttLegacyNoSubprocessor:
        return "legacy";
    case TLinkTableType::lttVZA:
        return "vza";
    }
    // Reached only for values outside the enumerators.
    return "unknown";
}

} // namespace brevanti

#pragma once

#include "commissioning/link_table_entries.h"
#include "model/device_type.h"

#include <functional>
#include <memory>
#include <vector>

namespace brevanti {

// A receiver's link table: entries in insertion order, up to a capacity.
class TEnOceanLinkTable {
public:
    explicit TEnOceanLinkTable(int maxEntries);
    virtual ~TEnOceanLinkTable() = default;
    TEnOceanLinkTable(const TEnOceanLinkTable&) = delete;
    TEnOceanLinkTable& operator=(const TEnOceanLinkTable&) = delete;

    // Takes ownership. Tables that merge look for a merge partner first, so an entry that merges into a full table
    // is accepted; only an entry that needs a new slot raises when the table is full. Answers the index of the
    // entry that now stands for the added one (its merge partner or the new slot); -1 for no entry.
    virtual int AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry);
    virtual void Clear();
    // Index of the first entry with that radio ID and EEP, -1 when absent.
    int IndexOfEntry(const TEnOceanRadioId& radioId, const TEnOceanEEP& eep) const;
    void DeleteEntry(int index);

    int EntryCount() const { return static_cast<int>(fEntries.size()); }
    const TEnOceanLinkEntry& Entries(int index) const { return *fEntries.at(static_cast<size_t>(index)); }
    TEnOceanLinkEntry& Entries(int index) { return *fEntries.at(static_cast<size_t>(index)); }
    int GetMaxEntries() const { return fMaxEntries; }
    void SetMaxEntries(int value);

    // Fired before every change (add, delete, clear, capacity change).
    std::function<void()> OnBeforeLinkTableChange;

protected:
    void Changing() const;
    int Append(std::unique_ptr<TEnOceanLinkEntry> entry, const char* fullMessage);

    std::vector<std::unique_ptr<TEnOceanLinkEntry>> fEntries;
    int fMaxEntries;
};

// Merges entries of one sender and EEP by OR-ing their paddle masks.
class TNorvaleLegacyControllerLinkTable : public TEnOceanLinkTable {
public:
    explicit TNorvaleLegacyControllerLinkTable(int maxEntries) : TEnOceanLinkTable(maxEntries) {}
    int AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry) override;
};

class TTessaroTable : public TEnOceanLinkTable {
public:
    explicit TTessaroTable(int maxEntries) : TEnOceanLinkTable(maxEntries) {}
    int AddEntry(std::unique_ptr<TEnOceanLinkEntry> entry) override;
    void Clear() override;

    uint8_t GetLinkTableClass() const { return fLinkTableClass; }
    void SetLinkTableClass(uint8_t value) { fLinkTableClass = value; }
    uint8_t GetLinkTableVersion() const { return fLinkTableVersion; }
    void SetLinkTableVersion(uint8_t value) { fLinkTableVersion = value; }

private:
    uint8_t fLinkTableClass = 0;
    uint8_t fLinkTableVersion = 0;
};

// The table object, entry layout and device region of each link table type.
struct TLinkTableFormat {
    uint16_t StartAddress;
    int EntrySize;
    int MaxEntries;
    int ByteCount() const { return EntrySize * MaxEntries; }
};
TLinkTableFormat LinkTableFormat(TLinkTableType type);
std::unique_ptr<TEnOceanLinkTable> CreateLinkTable(TLinkTableType type);
const char* LinkTableTypeName(TLinkTableType type);

// Where the branded table keeps its precommissioned copy.
inline constexpr uint16_t kTessaroPrecommissionedLinkTableStart = 0x4198;

} // namespace brevanti

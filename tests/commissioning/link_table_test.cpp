/*
 * Tests for link table encoding, decoding and the table classes' rules. They check that single
 * entries and whole images encode byte for byte per TLinkTableType, and that decoding handles
 * erased and zero slots and fails without leaving stale entries. They also cover how AddEntry
 * merges entries and checks capacity, and the change callback, field validation, channel codes and
 * the legacy image comparison. The helpers build entries from readable values and print bytes as
 * hex, so a failed expectation shows the bytes themselves.
 */
#include "commissioning/link_table_codec.h"
#include "commissioning/link_tables.h"

#include "radio/conversion_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace brevanti {
namespace {

// Spaces are dropped and the rest is read two hex digits at a time; a trailing odd digit is
// ignored, and std::stoi throws on a non-hex pair.
TDynamicByteArray Hex(const std::string& text) {
    TDynamicByteArray out;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

TEnOceanEEP Eep(const char* text) {
    TEnOceanEEP eep;
    eep.FromString(text);
    return eep;
}

// Each helper returns a unique_ptr so the entry can be handed straight to AddEntry or stored in a
// case.
std::unique_ptr<TNorvaleLegacyControllerLinkTableEntry> Legacy(uint32_t id, const char* eep, uint8_t mask) {
    auto entry = std::make_unique<TNorvaleLegacyControllerLinkTableEntry>();
    entry->SetRadioId(Uint32ToRadioId(id));
    entry->SetEEP(Eep(eep));
    entry->SetPtmMask(mask);
    return entry;
}

std::unique_ptr<TTessaroEntryEEP> TessaroEep(uint32_t id, const char* eep, int input, int output, uint8_t subtype) {
    auto entry = std::make_unique<TTessaroEntryEEP>();
    entry->SetRadioId(Uint32ToRadioId(id));
    entry->SetEEP(Eep(eep));
    entry->SetInputChannel(input);
    entry->SetOutputChannel(output);
    entry->SetDeviceSubtypeMask(subtype);
    return entry;
}

std::unique_ptr<TTessaroEntryMSC> TessaroMsc(uint32_t id, int output, uint32_t mask, TNorvaleMscEventSet events) {
    auto entry = std::make_unique<TTessaroEntryMSC>();
    entry->SetRadioId(Uint32ToRadioId(id));
    entry->SetOutputChannel(output);
    entry->SetFunctionalityMask(mask);
    entry->SetEventTypes(events);
    return entry;
}

std::unique_ptr<TNorvaleVZALinkTableEntry> Vza(uint32_t id, const char* eep, uint8_t ch1, uint8_t ch2) {
    auto entry = std::make_unique<TNorvaleVZALinkTableEntry>();
    entry->SetRadioId(Uint32ToRadioId(id));
    entry->SetEEP(Eep(eep));
    entry->SetLinkChannel1(ch1);
    entry->SetLinkChannel2(ch2);
    return entry;
}

// Prints uppercase two-digit bytes separated by single spaces, with no trailing space; an empty
// array gives "".
std::string HexOf(const TDynamicByteArray& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One entry of each class and format, byte for byte.
TEST(LinkTableEncoding, EntryVectorsForEveryFormat) {
    const TNorvaleMscEventSet manualAndOccupancy =
        MscEvent(TNorvaleMscEventType::nvxEventManual) | MscEvent(TNorvaleMscEventType::nvxEventOccupancy);
    // Built apart from the helpers and moved into the cases array below, so gp is empty
    // afterwards.
    auto gp = std::make_unique<TTessaroGPEntry>();
    gp->SetRadioId(Uint32ToRadioId(0x0199AABB));
    gp->SetInputChannel(5);
    gp->SetOutputChannel(4);
    gp->SetCompleteDataOffset(9);
    struct Case {
        const char* Name;
        TLinkTableType Type;
        std::unique_ptr<TEnOceanLinkEntry> Entry;
        const char* Expected;
    };
    // Each expected string is the entry's whole encoding: 12 bytes for both legacy formats, 20 for
    // branded, and 9 for channel/zone. The branded EEP case sets input channel 3, which does not
    // appear in its bytes. The last case shows that an entry of the wrong class encodes as zeros
    // rather than failing.
    Case cases[] = {
        {"legacy rocker", TLinkTableType::lttLegacySubprocessor, Legacy(0x0180A2C4, "F6-02-01", ptmPaddleB),
         "01 80 A2 C4 F6 02 01 0C 00 00 00 00"},
        {"legacy without subprocessor", TLinkTableType::lttLegacyNoSubprocessor, Legacy(0x05060708, "A5-07-01", 0),
         "05 06 07 08 A5 07 01 00 00 00 00 00"},
        {"branded EEP: input channel not written", TLinkTableType::lttTessaro0,
         TessaroEep(0x0180A2C4, "A5-07-02", 3, 2, 9), "01 00 00 00 00 01 80 A2 C4 A5 07 02 09 00 02 00 00 00 00 00"},
        {"branded MSC", TLinkTableType::lttTessaro0, TessaroMsc(0xFFFF8007, 4, 0x123456, manualAndOccupancy),
         "03 00 00 00 00 FF FF 80 07 12 34 56 04 01 00 0A 00 00 00 00"},
        {"branded MSC without events", TLinkTableType::lttTessaro0, TessaroMsc(0x01020304, 1, 1, 0),
         "03 00 00 00 00 01 02 03 04 00 00 01 01 00 00 00 00 00 00 00"},
        {"branded generic profile", TLinkTableType::lttTessaro0, std::move(gp),
         "02 00 00 00 00 01 99 AA BB 01 00 01 06 00 64 01 01 05 04 09"},
        {"branded empty entry", TLinkTableType::lttTessaro0, std::make_unique<TTessaroEntryEmpty>(),
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"channel/zone", TLinkTableType::lttVZA, Vza(0x0180A2C4, "F6-02-02", vzioInput2, vzioUnused),
         "01 80 A2 C4 F6 02 02 01 FF"},
        {"entry of another family is zeros", TLinkTableType::lttVZA, Legacy(0x01, "F6-02-01", 3),
         "00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexOf(EncodeLinkTableEntry(c.Type, *c.Entry)), c.Expected) << c.Name;
}

TEST(LinkTableEncoding, WholeImagesHaveTheFormatsRegionAndZeroTails) {
    struct Case {
        TLinkTableType Type;
        uint16_t Start;
        size_t Size;
    };
    // Start is the image's start address that EncodeLinkTable writes, and Size is the image
    // length; lttNone gives 0 and an empty image.
    for (const Case& c :
         {Case{TLinkTableType::lttTessaro0, 0x4004, 400}, Case{TLinkTableType::lttLegacySubprocessor, 0xB100, 240},
          Case{TLinkTableType::lttLegacyNoSubprocessor, 0x7E00, 240}, Case{TLinkTableType::lttVZA, 0x7D00, 288},
          Case{TLinkTableType::lttNone, 0, 0}}) {
        auto table = CreateLinkTable(c.Type);
        // Start 1 and seven 0xEE bytes are preset to prove that EncodeLinkTable overwrites both
        // instead of appending or keeping them.
        uint16_t start = 1;
        TDynamicByteArray bytes(7, 0xEE);
        EncodeLinkTable(c.Type, *table, start, bytes);
        EXPECT_EQ(start, c.Start) << LinkTableTypeName(c.Type);
        EXPECT_EQ(bytes, TDynamicByteArray(c.Size, 0)) << LinkTableTypeName(c.Type);
        // Zeros decode as an empty table.
        std::string error;
        // The table is decoded in place; an all-zero image must leave it empty.
        EXPECT_TRUE(DecodeLinkTable(c.Type, bytes, *table, error)) << error;
        EXPECT_EQ(table->EntryCount(), 0);
    }
    // The second entry's slot lies at bytes 12 to 23; the 216 bytes after it, up to 240, must be
    // zero.
    TNorvaleLegacyControllerLinkTable table(20);
    table.AddEntry(Legacy(0x01, "F6-02-01", 3));
    table.AddEntry(Legacy(0x02, "A5-07-01", 0));
    uint16_t start = 0;
    TDynamicByteArray bytes;
    EncodeLinkTable(TLinkTableType::lttLegacySubprocessor, table, start, bytes);
    // Radio ID 0x02 appears as 00 00 00 02, most significant byte first.
    EXPECT_EQ(HexOf(TDynamicByteArray(bytes.begin() + 12, bytes.begin() + 24)), "00 00 00 02 A5 07 01 00 00 00 00 00");
    EXPECT_EQ(TDynamicByteArray(bytes.begin() + 24, bytes.end()), TDynamicByteArray(216, 0));
}

// Encode, decode, encode again: the same bytes; the decoded entries carry what the format holds.
TEST(LinkTableDecoding, RoundTripsEveryFormat) {
    struct Case {
        TLinkTableType Type;
        std::vector<std::unique_ptr<TEnOceanLinkEntry>> Entries;
    };
    std::vector<Case> cases;
    // Cases are filled with push_back because a braced initializer list can only copy, and
    // unique_ptr entries cannot be copied.
    cases.push_back({TLinkTableType::lttLegacySubprocessor, {}});
    cases.back().Entries.push_back(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleBoth));
    cases.back().Entries.push_back(Legacy(0x0180A2C5, "A5-30-82", 0));
    cases.push_back({TLinkTableType::lttLegacyNoSubprocessor, {}});
    cases.back().Entries.push_back(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleA));
    // The plain legacy format does not merge paddles, so both entries stay and the round trip must
    // keep a count of 2.
    cases.back().Entries.push_back(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleB));
    cases.push_back({TLinkTableType::lttTessaro0, {}});
    cases.back().Entries.push_back(TessaroEep(0x01, "A5-06-01", 0, 128, 4));
    cases.back().Entries.push_back(TessaroMsc(0x02, 2, 0x3, MscEvent(TNorvaleMscEventType::nvxEventScheduled)));
    cases.push_back({TLinkTableType::lttVZA, {}});
    cases.back().Entries.push_back(Vza(0x0180A2C4, "F6-02-02", vzioOutput1, vzioInput4));
    for (auto& c : cases) {
        auto table = CreateLinkTable(c.Type);
        for (auto& entry : c.Entries)
            table->AddEntry(entry->CreateCopy());
        uint16_t start = 0;
        TDynamicByteArray bytes;
        EncodeLinkTable(c.Type, *table, start, bytes);
        auto decoded = CreateLinkTable(c.Type);
        std::string error;
        ASSERT_TRUE(DecodeLinkTable(c.Type, bytes, *decoded, error)) << error;
        // Instead of comparing entries field by field, the decoded table is encoded again and
        // compared byte for byte. Fields that a format does not store, such as the branded input
        // channel, would otherwise differ.
        ASSERT_EQ(decoded->EntryCount(), table->EntryCount()) << LinkTableTypeName(c.Type);
        TDynamicByteArray again;
        EncodeLinkTable(c.Type, *decoded, start, again);
        EXPECT_EQ(again, bytes) << LinkTableTypeName(c.Type);
    }
}

TEST(LinkTableDecoding, BrandedFieldsAsTheFormatKeepsThem) {
    TTessaroTable table(20);
    table.AddEntry(TessaroEep(0x0180A2C4, "A5-07-01", 3, 2, 1));
    table.AddEntry(TessaroEep(0x0180A2C5, "A5-07-01", 0, 0, 1));
    uint16_t start = 0;
    TDynamicByteArray bytes;
    EncodeLinkTable(TLinkTableType::lttTessaro0, table, start, bytes);
    // The decode target is created with 5 entries, but decoding must set the maximum to 20 and the
    // version to 1.
    TTessaroTable decoded(5);
    std::string error;
    ASSERT_TRUE(DecodeLinkTable(TLinkTableType::lttTessaro0, bytes, decoded, error)) << error;
    EXPECT_EQ(decoded.GetLinkTableVersion(), 1);
    EXPECT_EQ(decoded.GetMaxEntries(), 20);
    const auto& first = dynamic_cast<const TTessaroEntryEEP&>(decoded.Entries(0));
    // Input channel 3 was not written, so it decodes as 0.
    EXPECT_EQ(first.GetInputChannel(), 0);
    EXPECT_EQ(first.GetOutputChannel(), 2);
    EXPECT_EQ(RadioIdToString(first.GetRadioId()), "0180A2C4");
    // An output code of 0 reads as the first channel.
    EXPECT_EQ(dynamic_cast<const TTessaroEntryEEP&>(decoded.Entries(1)).GetOutputChannel(), 1);
}

TEST(LinkTableDecoding, ErasedAndZeroSlotsAreEmpty) {
    // An erased image of all 0xFF, with one valid slot at offset 36 (slot 3) whose trailing bytes
    // are FF, and a zeroed slot at 48. Both legacy types read this 240-byte image as exactly one
    // entry that keeps mask 0x0C.
    TDynamicByteArray legacy(240, 0xFF);
    const TDynamicByteArray slot = Hex("01 80 A2 C4 F6 02 01 0C FF FF FF FF");
    std::copy(slot.begin(), slot.end(), legacy.begin() + 36);
    std::fill(legacy.begin() + 48, legacy.begin() + 60, 0);
    for (TLinkTableType type : {TLinkTableType::lttLegacySubprocessor, TLinkTableType::lttLegacyNoSubprocessor}) {
        auto table = CreateLinkTable(type);
        std::string error;
        ASSERT_TRUE(DecodeLinkTable(type, legacy, *table, error)) << error;
        ASSERT_EQ(table->EntryCount(), 1);
        EXPECT_EQ(dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry&>(table->Entries(0)).GetPtmMask(), 0x0C);
    }
    TTessaroTable branded(20);
    std::string error;
    // Erased branded (400 bytes) and channel/zone (288 bytes) images must also decode as empty.
    EXPECT_TRUE(DecodeLinkTable(TLinkTableType::lttTessaro0, TDynamicByteArray(400, 0xFF), branded, error));
    EXPECT_EQ(branded.EntryCount(), 0);
    TEnOceanLinkTable vza(32);
    EXPECT_TRUE(DecodeLinkTable(TLinkTableType::lttVZA, TDynamicByteArray(288, 0xFF), vza, error));
    EXPECT_EQ(vza.EntryCount(), 0);
}

// A table that does not decode is a failure, never an empty table that looks read.
TEST(LinkTableDecoding, UndecodableImagesFail) {
    // A 400-byte image whose only entry is a generic-profile one in slot 0; the checks below give
    // the values it must decode to.
    TDynamicByteArray good(400, 0);
    const TDynamicByteArray validGp = Hex("02 00 00 00 00 01 99 AA BB 46 16 00 16 41 00 00 00 03 02 07");
    std::copy(validGp.begin(), validGp.end(), good.begin());
    TTessaroTable table(20);
    std::string error;
    ASSERT_TRUE(DecodeLinkTable(TLinkTableType::lttTessaro0, good, table, error)) << error;
    ASSERT_EQ(table.EntryCount(), 1);
    const auto& gp = dynamic_cast<const TTessaroGPEntry&>(table.Entries(0));
    EXPECT_EQ(gp.GenericProfileDataChannelDefn().GetDataSignalType(), TGenericProfileDataSignalType::gpdsTemperature);
    EXPECT_EQ(gp.GenericProfileDataChannelDefn().GetEngineeringMax(), 100);
    EXPECT_EQ(gp.GetOutputChannel(), 2);
    EXPECT_EQ(gp.GetCompleteDataOffset(), 7);

    TDynamicByteArray badGp = good;
    badGp[20 * 3] = 0x01; // an EEP entry before the bad one must not survive
    badGp[20 * 5] = 0x02;
    badGp[20 * 5 + 9] = 0x40; // a data channel with a reserved resolution
    // The cases are a bad entry after a valid one, a legacy image one byte short, a channel/zone
    // image one byte long, and a branded decode given the 240-byte legacy size instead of 400.
    struct Case {
        const char* Name;
        TLinkTableType Type;
        TDynamicByteArray Bytes;
    };
    for (const Case& c :
         {Case{"bad generic-profile entry", TLinkTableType::lttTessaro0, badGp},
          Case{"short legacy image", TLinkTableType::lttLegacySubprocessor, TDynamicByteArray(239, 0)},
          Case{"long channel/zone image", TLinkTableType::lttVZA, TDynamicByteArray(289, 0)},
          Case{"branded image of legacy size", TLinkTableType::lttTessaro0, TDynamicByteArray(240, 0)}}) {
        auto decoded = CreateLinkTable(c.Type);
        // Each table is seeded with an entry first. A failed decode must then report a non-empty
        // reason and leave the table with no entries, not with the old or partly decoded ones.
        decoded->AddEntry(c.Type == TLinkTableType::lttTessaro0
                              ? std::unique_ptr<TEnOceanLinkEntry>(TessaroEep(1, "A5-07-01", 0, 1, 1))
                              : std::unique_ptr<TEnOceanLinkEntry>(Legacy(1, "A5-07-01", 0)));
        std::string why;
        EXPECT_FALSE(DecodeLinkTable(c.Type, c.Bytes, *decoded, why)) << c.Name;
        EXPECT_FALSE(why.empty()) << c.Name;
        EXPECT_EQ(decoded->EntryCount(), 0) << c.Name;
    }
}

TEST(LinkTables, MergeRulesPerFormat) {
    // Legacy with subprocessor merges paddles of one sender and EEP; without subprocessor it does not.
    TNorvaleLegacyControllerLinkTable merging(20);
    merging.AddEntry(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleA));
    merging.AddEntry(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleB));
    merging.AddEntry(Legacy(0x0180A2C4, "F6-02-02", ptmPaddleB));
    // Paddles A and B of one sender and EEP join into one entry with ptmPaddleBoth; the F6-02-02
    // entry differs in EEP and stays separate.
    ASSERT_EQ(merging.EntryCount(), 2);
    EXPECT_EQ(dynamic_cast<const TNorvaleLegacyControllerLinkTableEntry&>(merging.Entries(0)).GetPtmMask(),
              ptmPaddleBoth);
    auto plain = CreateLinkTable(TLinkTableType::lttLegacyNoSubprocessor);
    plain->AddEntry(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleA));
    plain->AddEntry(Legacy(0x0180A2C4, "F6-02-01", ptmPaddleB));
    EXPECT_EQ(plain->EntryCount(), 2);

    // Branded: MSC entries merge by sender and output, past entries of other classes; EEP entries by sender, EEP,
    // input and output, never for D1 profiles.
    TTessaroTable branded(20);
    branded.AddEntry(TessaroEep(0x10, "A5-07-02", 0, 1, 1));
    branded.AddEntry(TessaroMsc(0x10, 1, 0x1, MscEvent(TNorvaleMscEventType::nvxEventManual)));
    branded.AddEntry(TessaroEep(0x10, "A5-07-02", 0, 1, 8));
    branded.AddEntry(TessaroEep(0x10, "A5-07-02", 0, 2, 8));
    branded.AddEntry(TessaroMsc(0x10, 1, 0x2, MscEvent(TNorvaleMscEventType::nvxEventScheduled)));
    branded.AddEntry(TessaroMsc(0x10, 2, 0x2, 0));
    branded.AddEntry(TessaroEep(0x11, "D1-00-00", 0, 1, 1));
    branded.AddEntry(TessaroEep(0x11, "D1-00-00", 0, 1, 2));
    // Trace: the first and third EEP entries merge, with subtype mask 1|8 = 9; the output-2 EEP
    // entry stays apart. The MSC entries for output 1 merge across the EEP entries between them,
    // giving mask 3 and the union of events. The output-2 MSC entry stays, and both D1 entries
    // stay, so 6 in all.
    ASSERT_EQ(branded.EntryCount(), 6);
    EXPECT_EQ(dynamic_cast<const TTessaroEntryEEP&>(branded.Entries(0)).GetDeviceSubtypeMask(), 9);
    const auto& msc = dynamic_cast<const TTessaroEntryMSC&>(branded.Entries(1));
    EXPECT_EQ(msc.GetFunctionalityMask(), 3u);
    EXPECT_EQ(msc.GetEventTypes(),
              MscEvent(TNorvaleMscEventType::nvxEventManual) | MscEvent(TNorvaleMscEventType::nvxEventScheduled));
    // Adding an entry of a class that belongs to another table family throws.
    EXPECT_THROW(branded.AddEntry(Legacy(1, "F6-02-01", 3)), ELinkTableError);
    EXPECT_THROW(merging.AddEntry(Vza(1, "F6-02-01", 0, 0)), ELinkTableError);
}

TEST(LinkTables, CapacityIsTestedAfterLookingForAMergePartner) {
    TNorvaleLegacyControllerLinkTable legacy(20);
    TTessaroTable branded(20);
    TEnOceanLinkTable plain(20);
    for (uint32_t id = 1; id <= 20; ++id) {
        legacy.AddEntry(Legacy(id, "F6-02-01", ptmPaddleA));
        branded.AddEntry(TessaroEep(id, "A5-07-01", 0, 1, 1));
        plain.AddEntry(Legacy(id, "F6-02-01", ptmPaddleA));
    }
    // Both tables are already full with 20 senders. These additions find a merge partner, so they
    // must succeed and the count stays 20.
    legacy.AddEntry(Legacy(20, "F6-02-01", ptmPaddleB));
    branded.AddEntry(TessaroEep(20, "A5-07-01", 0, 1, 2));
    EXPECT_EQ(legacy.EntryCount(), 20);
    EXPECT_EQ(branded.EntryCount(), 20);
    struct Case {
        TEnOceanLinkTable& Table;
        std::unique_ptr<TEnOceanLinkEntry> Entry;
        const char* Message;
    };
    // The plain TEnOceanLinkTable does not merge, so adding sender 20 again overflows it. The
    // branded table reports the base class's message, and the legacy table reports its own.
    Case cases[] = {
        {legacy, Legacy(21, "F6-02-01", 3),
         "TNorvaleLegacyControllerLinkTable.AddEntry: Adding entry would exceed maximum number of entries"},
        {branded, TessaroEep(21, "A5-07-01", 0, 1, 1),
         "TEnOceanLinkTable.AddEntry: Adding entry would exceed maximum number of entries"},
        {plain, Legacy(20, "F6-02-01", 3),
         "TEnOceanLinkTable.AddEntry: Adding entry would exceed maximum number of entries"},
    };
    for (Case& c : cases) {
        try {
            c.Table.AddEntry(std::move(c.Entry));
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const ELinkTableError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // A rejected entry leaves the count unchanged.
        EXPECT_EQ(c.Table.EntryCount(), 20);
    }
}

TEST(LinkTables, CapacityAndChangeEvents) {
    EXPECT_THROW(TEnOceanLinkTable(-1), ELinkTableError);
    TEnOceanLinkTable table(3);
    int changes = 0;
    // Trace: three adds, the trim to 2, the delete and the trim to 0 each fire the callback once,
    // giving 6.
    table.OnBeforeLinkTableChange = [&] { ++changes; };
    table.AddEntry(Legacy(1, "F6-02-01", 3));
    table.AddEntry(Legacy(2, "F6-02-01", 3));
    table.AddEntry(Legacy(3, "F6-02-01", 3));
    // The lookup needs both the radio ID and the EEP to match; otherwise it returns -1.
    EXPECT_EQ(table.IndexOfEntry(Uint32ToRadioId(2), Eep("F6-02-01")), 1);
    EXPECT_EQ(table.IndexOfEntry(Uint32ToRadioId(2), Eep("F6-02-02")), -1);
    // Shrinking drops entries from the end: entries 1 and 2 remain, so after deleting index 0, ID
    // 2 comes first.
    table.SetMaxEntries(2);
    EXPECT_EQ(table.EntryCount(), 2);
    table.DeleteEntry(0);
    EXPECT_EQ(RadioIdToString(table.Entries(0).GetRadioId()), "00000002");
    table.SetMaxEntries(0);
    EXPECT_EQ(table.EntryCount(), 0);
    EXPECT_EQ(changes, 6);
    EXPECT_THROW(table.SetMaxEntries(-1), ELinkTableError);
}

TEST(LinkTableEntries, FieldRulesAndCodes) {
    TTessaroEntryEEP eep;
    EXPECT_THROW(eep.SetInputChannel(-1), ELinkTableError);
    EXPECT_THROW(eep.SetOutputChannel(-1), ELinkTableError);
    TTessaroEntryEmpty empty;
    // An empty entry ignores the output channel and keeps 0.
    empty.SetOutputChannel(5);
    EXPECT_EQ(empty.GetOutputChannel(), 0);
    TTessaroEntryMSC msc;
    EXPECT_EQ(msc.GetEEP().AsString(), "D1-00-00");
    // The functionality mask holds 24 bits, so 0x1000000 is rejected.
    EXPECT_THROW(msc.SetFunctionalityMask(0x1000000), ELinkTableError);
    // Only the low five bits of the mask carry over into the event set.
    EXPECT_EQ(NorvaleEventBitMaskToEventSet(0xFF), 0x1F);

    eep.SetRadioId(Uint32ToRadioId(0x0180A2C4));
    // The 64-bit form stores the ID low byte first, with the upper four bytes zero. Setting it
    // from {1..8} takes the first four bytes, giving 04030201.
    EXPECT_EQ(eep.GetRadioId64()[0], 0xC4);
    EXPECT_EQ(eep.GetRadioId64()[4], 0);
    eep.SetRadioId64({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(RadioIdToString(eep.GetRadioId()), "04030201");
    TNorvaleLegacyControllerLinkTableEntry legacy;
    EXPECT_EQ(RadioIdToString(legacy.GetRadioId()), "FFFFFFFF");
    legacy.SetPtmMask(ptmPaddleB);
    auto copy = legacy.CreateCopy();
    EXPECT_EQ(dynamic_cast<TNorvaleLegacyControllerLinkTableEntry&>(*copy).GetPtmMask(), ptmPaddleB);

    struct Code {
        uint8_t Code;
        int Channel;
    };
    // Codes 0x80 to 0x83 map to channels 1 to 4 and 0x00 to 0x03 to channels 5 to 8; any other
    // code gives -1. Channel 9 has no code and maps to vzioUnused.
    for (const Code& c : {Code{0x80, 1}, Code{0x83, 4}, Code{0x00, 5}, Code{0x01, 6}, Code{0x03, 8}, Code{0x7F, -1},
                          Code{0x84, -1}, Code{0xFF, -1}})
        EXPECT_EQ(TVZALinkTableEntryIOChannelHelper::AsDeviceChannel(c.Code), c.Channel) << int(c.Code);
    EXPECT_EQ(TVZALinkTableEntryIOChannelHelper::FromDeviceChannel(6), vzioInput2);
    EXPECT_EQ(TVZALinkTableEntryIOChannelHelper::FromDeviceChannel(9), vzioUnused);
}

TEST(LinkTableComparison, LegacyWithSubprocessorComparesOnlyWrittenBytes) {
    // An expected image holds a rocker slot 0 and a sensor slot 1. Each case changes one byte and
    // states whether the comparison must still call the images equal. Byte 9 of the rocker slot
    // and bytes 7 and 11 of the sensor slot are ignored. The rocker's mask, a sender byte, the EEP
    // type and an empty slot's first EEP byte are compared.
    TDynamicByteArray expected(240, 0);
    const TDynamicByteArray rocker = Hex("01 80 A2 C4 F6 02 01 0C 00 00 00 00");
    const TDynamicByteArray sensor = Hex("01 80 A2 C5 A5 07 01 00 00 00 00 00");
    std::copy(rocker.begin(), rocker.end(), expected.begin());
    std::copy(sensor.begin(), sensor.end(), expected.begin() + 12);
    struct Case {
        const char* Name;
        size_t Offset;
        bool Equal;
    };
    for (const Case& c : {Case{"byte 9 of a rocker slot", 9, true}, Case{"byte 11 of a sensor slot", 12 + 11, true},
                          Case{"mask of a rocker slot", 7, false}, Case{"byte 7 of a sensor slot", 12 + 7, true},
                          Case{"sender byte", 12 + 2, false}, Case{"EEP TYPE", 6, false},
                          Case{"RORG of an empty slot", 24 + 4, false}}) {
        TDynamicByteArray read = expected;
        // XOR with a nonzero value always changes the byte.
        read[c.Offset] ^= 0x5A;
        EXPECT_EQ(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(read, expected), c.Equal) << c.Name;
    }
    // Images of the wrong size never compare equal, even when identical.
    EXPECT_FALSE(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(TDynamicByteArray(239, 0),
                                                                           TDynamicByteArray(239, 0)));
}

} // namespace
} // namespace brevanti

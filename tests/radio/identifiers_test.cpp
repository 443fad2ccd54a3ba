/*
 * Checks the text and numeric forms of radio ids and unlock codes, EEP parsing and ordering, and
 * the per-id EEP lists. It also covers the little-endian integer, hex text and range helpers from
 * the conversion utilities. Each test drives free functions or small list types directly and
 * compares exact results or exception types.
 */
#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brevanti {
namespace {

TEST(RadioId, TextFormRoundTripsAndOrdersNumerically) {
    // Ids store the least significant byte first, so bytes B3 A2 81 01 print as 0181A2B3 and equal
    // the decimal 25273011.
    const TEnOceanRadioId id{0xB3, 0xA2, 0x81, 0x01};
    EXPECT_EQ(RadioIdToString(id), "0181A2B3");
    EXPECT_EQ(StringToRadioId("$0181A2B3"), id);
    EXPECT_EQ(RadioIdToUint64(id), 25273011u);
    EXPECT_EQ(StringToRadioId("$FFFFFFFF"), kBroadcastRadioId);
    EXPECT_EQ(StringToRadioId("$00000000"), kNoRadioId);
    // Text without $ is read as decimal, and -1 wraps to the broadcast id FFFFFFFF. Unlock codes
    // use the same reversed byte order.
    EXPECT_EQ(StringToRadioId("25273011"), id);
    EXPECT_EQ(StringToRadioId("-1"), kBroadcastRadioId);
    EXPECT_EQ(StringToUnlockCode("$12345678"), (TEnOceanRemanSecurityCode{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(RadioId64BitTo32Bit(RadioIdTo64Bit(id)), id);
}

TEST(RadioId, RejectsTextThatIsNotA32BitNumber) {
    // Text fails when it is empty, has a bare $, has more than 8 hex digits, has a non-hex digit,
    // a space, or a sign after $, or is a decimal above 4294967295 or below -2147483648.
    for (const char* text : {"", "$", "xyz", "$12G4", "$100000000", "4294967296", "-2147483649", "12 34", "$-1"})
        EXPECT_THROW(StringToRadioId(text), EConvertError) << text;
}

TEST(Eep, TextFormsAndOrder) {
    TEnOceanEEP eep;
    // Dashes may be missing on either side and hex digits may be lower case; each form prints back
    // upper case with dashes.
    for (const char* text : {"A5-02-05", "A50205", "A5-0205", "a5-02-05"}) {
        eep.FromString(text);
        EXPECT_EQ(eep.AsString(), "A5-02-05") << text;
    }
    // A text of the wrong shape fails with EInvalidEnOceanData, while a text of the right shape
    // holding a non-hex digit fails with EConvertError.
    try {
        eep.FromString("A5-02-5");
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), "String cannot be converted to EEP");
    }
    EXPECT_THROW(eep.FromString("A5-0G-05"), EConvertError);

    TEnOceanRadioIdEeps list(kNoRadioId);
    // The repeated A5-02-05 is not stored again, which leaves 4 entries.
    for (const char* text : {"A5-02-05", "D2-01-01", "A5-02-01", "F6-02-01", "A5-02-05"}) {
        eep.FromString(text);
        list.AddEEP(eep);
    }
    ASSERT_EQ(list.Count(), 4);
    // Sorting is ascending, so A5-02-01 precedes A5-02-05 and D2 precedes F6.
    list.SortEEPs();
    std::vector<std::string> sorted;
    for (int i = 0; i < list.Count(); ++i)
        sorted.push_back(list.GetEEPs(i).AsString());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A5-02-01", "A5-02-05", "D2-01-01", "F6-02-01"}));
    EXPECT_THROW(list.GetEEPs(4), std::out_of_range);
}

TEST(Eep, RadioIdEepListKeepsOneEntryPerId) {
    TEnOceanRadioIdEepList list;
    const TEnOceanRadioId a{1, 2, 3, 4}, b{5, 6, 7, 8};
    TEnOceanEEP first, second;
    first.FromString("F6-02-01");
    second.FromString("A5-07-01");
    // Adding the same id and EEP twice keeps one entry with one EEP. A new EEP for a known id
    // joins that id's entry, and a new id starts a second entry.
    list.AddItem(a, first);
    list.AddItem(a, first);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItems(0).Count(), 1);
    list.AddItem(a, second);
    list.AddItem(b, second);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItems(0).GetEEPs(1), second);
    // Contains matches on the id and the EEP together.
    EXPECT_TRUE(list.Contains(b, second));
    EXPECT_FALSE(list.Contains(b, first));
    EXPECT_THROW(list.GetItems(2), std::out_of_range);
}

TEST(ByteArrays, IntegerConversions) {
    // Each case gives a value, the length asked for, and the bytes expected.
    struct Case {
        int64_t value;
        int length;
        TDynamicByteArray expected;
    };
    // Bytes are little-endian two's complement, and the length is only a minimum. So 300 needs 2
    // bytes even when 1 is asked, -200 needs 2 because it is below -128, and -128 fits in the
    // single byte 0x80.
    const Case cases[] = {
        {-2, 3, {0xFE, 0xFF, 0xFF}},
        {-70000, 3, {0x90, 0xEE, 0xFE}},
        {300, 2, {0x2C, 0x01}},
        {300, 1, {0x2C, 0x01}}, // grows rather than cut
        {0x1234, 1, {0x34, 0x12}},
        {-200, 1, {0x38, 0xFF}}, // a negative value is not cut either
        {-128, 1, {0x80}},
        {0, 2, {0x00, 0x00}},
        {INT64_MIN, 8, {0, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const auto& c : cases) {
        const auto bytes = IntToDynamicByteArray(c.value, c.length);
        EXPECT_EQ(bytes, c.expected) << c.value;
        // Reading back sign-extends from the top byte, so each array returns its value.
        EXPECT_EQ(DynamicByteArrayToSignedInt(bytes), c.value) << c.value;
    }
    // The unsigned overload given the largest value grows to all 8 bytes, and a length outside 1
    // to 8 throws.
    EXPECT_EQ(IntToDynamicByteArray(uint64_t(0xFFFFFFFFFFFFFFFF), 2), TDynamicByteArray(8, 0xFF));
    EXPECT_THROW(IntToDynamicByteArray(1, 0), std::runtime_error);
    EXPECT_THROW(IntToDynamicByteArray(1, 9), std::runtime_error);

    // FE FF reads as -2 signed and 65534 unsigned. An empty array or a 9-byte array throws in both
    // readers.
    EXPECT_EQ(DynamicByteArrayToSignedInt({0xFE, 0xFF}), -2);
    EXPECT_EQ(DynamicByteArrayToUnsignedInt({0xFE, 0xFF}), 65534u);
    EXPECT_EQ(DynamicByteArrayToUnsignedInt({1, 2, 3, 4, 5, 6, 7, 8}), 0x0807060504030201u);
    for (const TDynamicByteArray& bad : {TDynamicByteArray{}, TDynamicByteArray(9, 0)}) {
        try {
            DynamicByteArrayToSignedInt(bad);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "DynamicByteArrayToSignedInt:  Invalid array passed");
        }
        try {
            DynamicByteArrayToUnsignedInt(bad);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "DynamicByteArrayToUnsignedInt:  Invalid array passed");
        }
    }
}

TEST(ByteArrays, LegacyLinkTableComparison) {
    // Builds a 240-byte table of 12-byte entries, with entry 1 starting at byte 12.
    TDynamicByteArray a(240, 0);
    a[4] = 0xF6;
    a[5] = 0x02; // entry 0: rocker
    a[12 + 4] = 0xA5;
    a[12 + 5] = 0x07; // entry 1: sensor
    auto b = a;
    // A change at byte 7 of the A5 entry is ignored, yet the same change in the F6 entry makes the
    // tables differ. Byte 11 of the A5 entry is ignored too.
    b[12 + 7] = 0x55;
    EXPECT_TRUE(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(a, b));
    b = a;
    b[7] = 0x55;
    EXPECT_FALSE(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(a, b));
    b = a;
    b[12 + 11] = 0x55;
    EXPECT_TRUE(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(a, b));
    // A length other than 240 compares unequal, even against itself.
    const TDynamicByteArray shorter(239, 0);
    EXPECT_FALSE(DynamicByteArraysEqualAsLegacyControllerWithSubLinkTables(shorter, shorter));
}

TEST(ByteArrays, MapValueToNewRange) {
    // The mapping is linear: 5 is halfway through 0..10, so it lands halfway through 0..255 at
    // 127.5. A zero-width source range returns 3 rather than NaN.
    EXPECT_DOUBLE_EQ(MapValueToNewRange(5, 0, 10, 0, 255), 127.5);
    EXPECT_DOUBLE_EQ(MapValueToNewRange(5, 5, 5, 3, 3), 3);
    // Values outside the source range throw, and so does NaN.
    EXPECT_THROW(MapValueToNewRange(11, 0, 10, 0, 255), std::runtime_error);
    EXPECT_THROW(MapValueToNewRange(std::nan(""), 0, 10, 0, 255), std::runtime_error);
    // HighestSetBit gives the index of the last true entry, or -1 when none is set.
    EXPECT_EQ(HighestSetBit({false, true, false, true, false}), 3);
    EXPECT_EQ(HighestSetBit({false, false}), -1);
}

TEST(ByteArrays, HexText) {
    // Whitespace and line breaks between digits are skipped and either case is read. Output is
    // upper case with no separators. An odd digit count or a non-hex digit throws.
    EXPECT_EQ(BytesToHex(HexToBytes("55 00 0a\n07 01")), "55000A0701");
    EXPECT_THROW(HexToBytes("5"), EConvertError);
    EXPECT_THROW(HexToBytes("5G"), EConvertError);
}

} // namespace
} // namespace brevanti

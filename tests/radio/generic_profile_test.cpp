/*
 * Checks the generic profile bit array, the resolution and scaling tables, and the channel
 * definition list that decodes and encodes teach-in bit streams. Two helpers turn bytes into a bit
 * array and capture an exception's text, so each test can compare exact error messages. The
 * channel tests build teach-in streams from 16 header bits followed by channel records. Each
 * stream is loaded twice, once for provided channels and once for requested ones, and the tests
 * check the counts and decoded values. One test encodes a list with BuildGpTeachInBitArray and
 * decodes the result back.
 */
#include "radio/enocean_errors.h"
#include "radio/generic_profile_bit_array.h"
#include "radio/generic_profile_channel_defn.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brevanti {
namespace {

// Wraps a byte list in a bit array through Add; BitArrayToBytes gives the same bytes back.
TGenericProfileDataBitArray Bits(const TDynamicByteArray& bytes) {
    TGenericProfileDataBitArray bits;
    bits.Add(bytes);
    return bits;
}

// Returns the what() text of any std::exception that f throws, or an empty string when f returns
// normally. An exception not derived from std::exception still escapes.
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(GpBitArray, EditsAndReadsBitsMostSignificantFirst) {
    TGenericProfileDataBitArray bits;
    // Add takes the low count bits of the value, highest first: 0b101 with 3 gives 101, and 0xF0
    // with 8 gives 11110000.
    bits.Add(0b101, 3);
    bits.Add(0xF0, 8);
    EXPECT_EQ(bits.AsString(), "10111110000");
    // Insert puts the two bits 00 before bit 1, so 1|0111110000 becomes 1|00|0111110000.
    bits.Insert(1, 0b00, 2);
    EXPECT_EQ(bits.AsString(), "1000111110000");
    // Delete and AsByte take inclusive start and end indices. Delete(0, 3) drops four bits,
    // AsByte(0, 7) reads the eight bits 11111000, and AsByte(4, 6) reads 100.
    bits.Delete(0, 3);
    EXPECT_EQ(bits.AsString(), "111110000");
    EXPECT_EQ(bits.AsByte(0, 7), 0xF8);
    EXPECT_EQ(bits.AsByte(4, 6), 0b100);

    TGenericProfileDataBitArray patch;
    patch.LoadFromBitString("0101");
    // Replace overwrites from bit 7 and extends the array when the patch runs past the end, so the
    // 9 bits grow to 11.
    bits.Replace(7, patch);
    EXPECT_EQ(bits.AsString(), "11111000101");
    // Appending the array to itself doubles 11 bits to 22, and padding then rounds up to the next
    // multiple of 8, which is 24.
    bits.CopyAndAppend(bits);
    EXPECT_EQ(bits.Count(), 22);
    bits.PadArrayToByteBorder();
    EXPECT_EQ(bits.Count(), 24);

    patch.LoadFromBitString("1010");
    EXPECT_EQ(patch.AsInteger(), 10u);
    // An empty array reads as the integer 0.
    patch.Clear();
    EXPECT_EQ(patch.AsInteger(), 0u);
    EXPECT_EQ(BitArrayToBytes(Bits({0x12, 0xAB})), (TDynamicByteArray{0x12, 0xAB}));
}

TEST(GpBitArray, BadArgumentsRaiseTheirMessages) {
    TGenericProfileDataBitArray bits = Bits({0xFF, 0x00});
    const std::string insert = "TCdmDataBitArray : Invalid arguments to Insert method";
    const std::string del = "TCdmDataBitArray : Invalid arguments to Delete method";
    const std::string asByte = "TCdmDataBitArray : Invalid arguments to AsByte method";
    // Add reports its failures with the Insert message, and both reject a bit count of 0 or above
    // 8. Insert also rejects position 16, equal to the length of this 16-bit array. Delete and
    // AsByte reject an end before the start or past bit 15, and AsByte also rejects a span of 9
    // bits.
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { bits.Add(1, 0); }, insert},
        {[&] { bits.Add(1, 9); }, insert},
        {[&] { bits.Insert(16, 1, 1); }, insert},
        {[&] { bits.Insert(0, 1, 9); }, insert},
        {[&] { bits.Delete(3, 2); }, del},
        {[&] { bits.Delete(0, 16); }, del},
        {[&] { bits.AsByte(0, 8); }, asByte},
        {[&] { bits.AsByte(10, 16); }, asByte},
        {[&] { bits.LoadFromBitString("10x"); },
         "TGenericProfileDataBitArray.LoadFromBitString:  Invalid string representation"},
        {[&] {
             // Nine zero bytes are 72 bits, more than AsInteger can return, so it fails even
             // though the value is zero.
             TGenericProfileDataBitArray wide = Bits(TDynamicByteArray(9, 0));
             wide.AsInteger();
         },
         "TGenericProfileDataBitArray: Overflow.  Invalid number of bits."},
    };
    // Every case runs on the same bits, so a failed call that changed them would show up in the
    // later cases and in the final string.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ErrorOf(cases[i].call), cases[i].message) << "case " << i;
    EXPECT_EQ(bits.AsString(), "1111111100000000"); // failed calls leave the bits alone
}

// Resolution codes map to bit widths and scaling codes map to powers of ten. BitRange is the count
// of distinct values, 2 to the 32 for 32 bits, not the largest value.
TEST(GpResolutionAndScaling, TablesAndReservedCodes) {
    EXPECT_EQ(TGenericProfileDataResolutionHelper::NumberOfBits(TGenericProfileDataResolution::gpdr8Bit), 8);
    EXPECT_EQ(TGenericProfileDataResolutionHelper::BitRange(TGenericProfileDataResolution::gpdr32Bit),
              (uint64_t{1} << 32));
    EXPECT_EQ(TGenericProfileDataResolutionHelper::NumberOfBits(TGenericProfileDataResolution::dpdr20Bit), 20);
    EXPECT_DOUBLE_EQ(TGenericProfileScalingFactorHelper::AsDouble(TGenericProfileScalingFactor::gpsfTenNeg9), 1e-9);
    EXPECT_DOUBLE_EQ(TGenericProfileScalingFactorHelper::AsDouble(TGenericProfileScalingFactor::gpsfTen7), 1e7);
    // Codes 0, 13 and 15 have no resolution, and codes 0 and 14 have no scaling factor, so both
    // helpers throw on them. The signal type name functions below answer Unknown instead of
    // throwing.
    for (uint8_t code : {0, 13, 15})
        EXPECT_EQ(ErrorOf([&] {
                      TGenericProfileDataResolutionHelper::NumberOfBits(
                          static_cast<TGenericProfileDataResolution>(code));
                  }),
                  "Invalid generic profile data resolution");
    for (uint8_t code : {0, 14})
        EXPECT_EQ(ErrorOf([&] {
                      TGenericProfileScalingFactorHelper::AsDouble(static_cast<TGenericProfileScalingFactor>(code));
                  }),
                  "Invalid generic profile scaling factor");
    EXPECT_EQ(GenericProfileDataSignalTypeName(TGenericProfileDataSignalType::gpdsTemperature), "Temperature");
    EXPECT_EQ(GenericProfileDataSignalTypeName(static_cast<TGenericProfileDataSignalType>(200)), "Unknown");
    EXPECT_EQ(GenericProfileFlagSignalTypeName(static_cast<TGenericProfileFlagSignalType>(15)), "Unknown");
}

// The teach-in request data 00 20 46 16 00 16 41: manufacturer 1, unidirectional, one temperature channel 0..100.
TEST(GpChannelList, DecodesTheSingleTemperatureChannel) {
    // The first 16 bits are the header, so the single 40-bit data channel starts at bit 16.
    // Because the request is unidirectional, it yields no requested channels.
    const auto bits = Bits({0x00, 0x20, 0x46, 0x16, 0x00, 0x16, 0x41});
    TGenericProfileChannelDefnList supplied, requested;
    supplied.LoadProvidedChannelsFromTeachInBitArray(bits);
    requested.LoadRequestedChannelsFromTeachInBitArray(bits);
    ASSERT_EQ(supplied.Count(), 1);
    EXPECT_EQ(requested.Count(), 0);
    // GetItems returns the base channel definition; the cast gives nullptr if the decoder built
    // another channel kind.
    auto* data = dynamic_cast<TGenericProfileDataChannelDefn*>(&supplied.GetItems(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetDataSignalType(), TGenericProfileDataSignalType::gpdsTemperature);
    EXPECT_EQ(data->GetValueType(), TGenericProfileValueType::gpvCurrentValue);
    EXPECT_EQ(data->GetDataResolution(), TGenericProfileDataResolution::gpdr8Bit);
    EXPECT_DOUBLE_EQ(data->ChannelMin(), 0);
    EXPECT_DOUBLE_EQ(data->ChannelMax(), 100);
    // A raw 128 of 8 bits decodes to 50 on the 0..100 channel, which matches 128 / 256 * 100.
    // Dividing by the largest raw value, 255, would not give exactly 50.
    TGenericProfileDataBitArray raw;
    raw.Add(128, 8);
    EXPECT_DOUBLE_EQ(data->BitArrayAsValue(raw), 50);
    // Index 1 is past the single item, so GetItems throws std::out_of_range rather than returning
    // a reference.
    EXPECT_THROW(supplied.GetItems(1), std::out_of_range);

    // Encoding the definition gives back the very bits it was read from.
    EXPECT_EQ(data->AsCdmDataBitArray()->AsString(), bits.AsString().substr(16, 40));
}

// Builds requests bit by bit so each case shows the stream it decodes.
struct ListCase {
    const char* name;
    std::string bits; // after the 16 header bits
    // Sets the direction bit of the generated header; only a bidirectional request yields
    // requested channels.
    bool bidirectional;
    // Expected counts of provided channels and of requested channels after decoding.
    int supplied;
    int requested;
};

TEST(GpChannelList, SuppliedAndRequestedChannelsFollowTheTeachInInformation) {
    // clang-format off
    const std::string data = "01" "00011000" "01" "0110" "00000000" "0001" "01100100" "0001"; // 40 bits
    const std::string flag = "10" "00001010" "01";                                          // on/off
    const std::string enumeration = "11" "00000001" "01" "0011";
    // In a bidirectional request, channels after an inbound teach-in record count as requested.
    // The product id record is passed over without that effect.
    const std::string inbound = "00" "00000001" "00000000";
    const std::string productId = "00" "00000010" "00000100" + std::string(32, '1');
    // clang-format on
    const ListCase cases[] = {
        {"all three kinds", data + flag + enumeration, false, 3, 0},
        {"requested after inbound info", data + inbound + flag + enumeration, true, 1, 2},
        {"unidirectional ignores requested", data + inbound + flag, false, 1, 0},
        {"data cut short", flag + data.substr(0, 39), false, 1, 0},
        {"requested cut short", data + inbound + flag + data.substr(0, 20), true, 1, 1},
        {"reserved resolution ends list",
         flag +
             "01"
             "00011000"
             "01"
             "0000" +
             data.substr(16),
         false, 1, 0},
        {"reserved scaling ends list", flag + data.substr(0, 24) + "0000" + data.substr(28), false, 1, 0},
        {"product id is skipped", data + productId + inbound + flag, true, 1, 1},
        {"no channels", "", true, 0, 0},
    };
    // Where a record is cut short, or holds a reserved resolution (bits 12 to 15 of a data record)
    // or a reserved scaling code (bits 24 to 27), decoding stops there. Only the channels before
    // that record are kept.
    for (const auto& c : cases) {
        // The header is eleven bits holding manufacturer 1, then the direction bit, then four zero
        // bits, 16 bits in all.
        std::string header = "00000000001" + std::string(c.bidirectional ? "1" : "0") + "0000";
        TGenericProfileDataBitArray bits;
        bits.LoadFromBitString(header + c.bits);
        TGenericProfileChannelDefnList supplied, requested;
        // Both loads read the same stream, and each keeps its own side of the inbound record.
        supplied.LoadProvidedChannelsFromTeachInBitArray(bits);
        requested.LoadRequestedChannelsFromTeachInBitArray(bits);
        EXPECT_EQ(supplied.Count(), c.supplied) << c.name;
        EXPECT_EQ(requested.Count(), c.requested) << c.name;
    }
}

TEST(GpChannelList, BuildsRequestsThatDecodeBack) {
    TGenericProfileChannelDefnList supplied, requested;
    // Add returns a reference to the stored item, so the caller can keep setting fields after
    // handing over ownership.
    auto& temperature = static_cast<TGenericProfileDataChannelDefn&>(
        supplied.Add(std::make_unique<TGenericProfileDataChannelDefn>(TGenericProfileDataSignalType::gpdsTemperature)));
    temperature.SetEngineeringMin(-40);
    temperature.SetScalingMax(TGenericProfileScalingFactor::gpsfTenNeg1);
    supplied.Add(std::make_unique<TGenericProfileFlagChannelDefn>(TGenericProfileFlagSignalType::gpfsOccupancy));
    requested.Add(std::make_unique<TGenericProfileEnumerationDefn>());

    // The built stream is padded to whole bytes, and the fill bits do not decode as an extra
    // channel, as the counts below show.
    const auto bits =
        BuildGpTeachInBitArray(0x7FF, true, TGenericProfileTeachInPurpose::gptpTeachIn, supplied, requested);
    EXPECT_EQ(bits.Count() % 8, 0);
    TGenericProfileChannelDefnList decodedSupplied, decodedRequested;
    decodedSupplied.LoadProvidedChannelsFromTeachInBitArray(bits);
    decodedRequested.LoadRequestedChannelsFromTeachInBitArray(bits);
    ASSERT_EQ(decodedSupplied.Count(), 2);
    ASSERT_EQ(decodedRequested.Count(), 1);
    const auto& decoded = dynamic_cast<const TGenericProfileDataChannelDefn&>(decodedSupplied.GetItems(0));
    // The minimum and maximum survive the round trip through the encoded engineering values and
    // scaling codes.
    EXPECT_DOUBLE_EQ(decoded.ChannelMin(), -40);
    EXPECT_DOUBLE_EQ(decoded.ChannelMax(), 10);
    EXPECT_EQ(decodedRequested.GetItems(0).GetChannelType(), TGenericProfileChannelType::gpcEnumeration);
    EXPECT_EQ(decodedSupplied.CompleteDataByteOffset(1), 8);

    // The copy keeps its two items after the source is cleared, so clearing the source does not
    // empty it.
    auto copy = decodedSupplied.CreateCopy();
    decodedSupplied.Clear();
    EXPECT_EQ(copy->Count(), 2);
}

TEST(GpChannelList, CompleteDataOffsetErrors) {
    TGenericProfileChannelDefnList list;
    list.Add(std::make_unique<TGenericProfileFlagChannelDefn>());
    list.Add(std::make_unique<TGenericProfileTeachInChannelDefn>());
    list.Add(std::make_unique<TGenericProfileFlagChannelDefn>());
    // Only the channels before the index are checked for teach-in information. Index 1 passes even
    // though the teach-in entry sits at index 1, while index 2 has that entry before it.
    EXPECT_EQ(list.CompleteDataByteOffset(1), 1);
    EXPECT_EQ(ErrorOf([&] { list.CompleteDataByteOffset(2); }),
              "TGenericProfileChannelDefnList.CompleteDataByteOffset: List contains teach-in information");
    // Index 3 equals the count and is refused.
    EXPECT_EQ(ErrorOf([&] { list.CompleteDataByteOffset(3); }),
              "TGenericProfileChannelDefnList.CompleteDataByteOffset: Index out of range");
    // A product id teach-in record declares 4 inbound bytes, matching the 32 trailing bits of the
    // product id record in the list test.
    EXPECT_EQ(
        TGenericProfileTeachInChannelDefn(TGenericProfileTeachInSignalType::gptsProductId).GetInboundDefnByteCount(),
        4);
}

} // namespace
} // namespace brevanti

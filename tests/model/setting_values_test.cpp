/*
 * Checks how a device setting's value becomes the bytes stored on a device and back, for linearly
 * scaled, enumerated and group-mask parameters. Make configures a TProjectDeviceSetting from an
 * Encoding row; the tests then encode with ValueToEngineeringByteArray or decode with
 * ValueFromEngineeringByteArray and compare hex in memory order. Linear values are scaled from the
 * parameter range to the engineering range and rounded half to even. Enumerations map an option
 * key to a raw value through a "key:raw;..." string, and group masks store the value itself.
 */
#include "model/model_errors.h"
#include "model/project_device_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brevanti {
namespace {

constexpr auto kLinear = TDbParamTypeOptions::ptoPercentage;
constexpr auto kEnum = TDbParamTypeOptions::ptoEnumeration;
constexpr auto kMask = TDbParamTypeOptions::ptoNvxGroupMask;

// One parameter layout: type, storage width in bytes, byte order, parameter range, engineering
// range and the enumeration map text, empty when unused.
struct Encoding {
    TDbParamTypeOptions type;
    int bytes;
    bool bigEndian;
    double min, max, engMin, engMax;
    const char* map;
};

// The value is set last, after the layout it will be checked against.
std::unique_ptr<TProjectDeviceSetting> Make(const Encoding& e, double value) {
    auto setting = std::make_unique<TProjectDeviceSetting>();
    setting->ParameterDefn().SetParameterTypeId(static_cast<int32_t>(e.type));
    TDbParameterInstance& instance = setting->ParameterInstance();
    instance.SetStorageByteCount(e.bytes);
    instance.SetBigEndian(e.bigEndian);
    instance.SetParameterMin(e.min);
    instance.SetParameterMax(e.max);
    instance.SetEngineeringMin(e.engMin);
    instance.SetEngineeringMax(e.engMax);
    instance.EnumerationMapFromString(e.map);
    setting->SetValue(value);
    return setting;
}

const Encoding kPercent1{kLinear, 1, true, 0, 100, 0, 255, ""};
const Encoding kPercent2BE{kLinear, 2, true, 0, 100, 0, 1000, ""};
const Encoding kPercent2LE{kLinear, 2, false, 0, 100, 0, 1000, ""};
const Encoding kSigned1{kLinear, 1, true, -10, 10, -100, 100, ""};
const Encoding kUnit{kLinear, 1, true, 0, 10, 0, 10, ""};
const Encoding kHalf{kLinear, 1, true, 0, 1, 0, 1, ""};
const Encoding kWideSigned{kLinear, 1, true, 0, 300, -100, 200, ""};
const Encoding kWideUnsigned{kLinear, 1, true, 0, 300, 0, 300, ""};
const Encoding kNineBytes{kLinear, 9, true, 0, 1, 0, 1, ""};
const Encoding kSigned3LE{kLinear, 3, false, -70000, 0, -70000, 0, ""};
const Encoding kEnum1{kEnum, 1, true, 0, 0, 0, 0, "0:0;1:255;2:-2;3:-200"};
const Encoding kEnum2{kEnum, 2, true, 0, 0, 0, 0, "1:-1;2:4660"};
const Encoding kMask1{kMask, 1, true, 0, 0, 0, 0, ""};
const Encoding kMask2{kMask, 2, true, 0, 0, 0, 0, ""};
const Encoding kMask8{kMask, 8, false, 0, 0, 0, 0, ""};

TEST(SettingValue, ToDeviceBytes) {
    struct Case {
        const char* name;
        Encoding encoding;
        double value;
        bool ok;
        const char* hex; // memory order
    };
    // kPercent1 at 50 gives 50 / 100 * 255 = 127.5, rounded to even 128, byte 80; kPercent2BE at
    // 50 gives 500 = 01F4; kSigned1 at -10 gives -100, byte 9C; kSigned3LE at -70000 is FEEE90,
    // stored least significant first. kWideSigned at 300 reaches engineering 200, past a signed
    // byte's 127, and kEnum1 key 3 maps to -200, which no byte holds. A hex of nullptr leaves the
    // bytes unchecked; an empty hex requires the output to be emptied.
    const Case cases[] = {
        {"half of 255 rounds to even", kPercent1, 50, true, "80"},
        {"maximum", kPercent1, 100, true, "FF"},
        {"two bytes, most significant first", kPercent2BE, 50, true, "01F4"},
        {"two bytes, least significant first", kPercent2LE, 50, true, "F401"},
        {"signed engineering range", kSigned1, -10, true, "9C"},
        {"2.5 rounds down to even", kUnit, 2.5, true, "02"},
        {"3.5 rounds up to even", kUnit, 3.5, true, "04"},
        {"0.5 rounds to zero", kHalf, 0.5, true, "00"},
        {"negative three-byte value", kSigned3LE, -70000, true, "90EEFE"},
        // A value that does not fit its storage is refused, never wrapped into fewer bytes.
        {"signed value past the signed range", kWideSigned, 300, false, nullptr},
        {"unsigned value past the width", kWideUnsigned, 300, false, nullptr},
        {"storage wider than eight bytes", kNineBytes, 1, false, nullptr},
        {"enumeration 255", kEnum1, 1, true, "FF"},
        {"enumeration written as two's complement", kEnum1, 2, true, "FE"},
        {"enumeration key rounded", kEnum1, 1.4, true, "FF"},
        {"enumeration without that option", kEnum1, 4, false, ""},
        {"enumeration raw value too wide", kEnum1, 3, false, nullptr},
        {"negative enumeration key", kEnum1, -1, false, ""},
        {"two-byte enumeration -1", kEnum2, 1, true, "FFFF"},
        {"group mask", kMask2, 65535, true, "FFFF"},
        {"group mask wider than its storage", kMask1, 65535, false, nullptr},
        {"negative group mask", kMask8, -1, false, ""},
        {"group mask not a number", kMask1, std::nan(""), false, ""},
    };
    for (const Case& c : cases) {
        auto setting = Make(c.encoding, c.value);
        // Pre-filled with AA, so a result appended to the array instead of replacing it would show
        // in the hex.
        TDynamicByteArray bytes{0xAA};
        EXPECT_EQ(setting->ValueToEngineeringByteArray(bytes), c.ok) << c.name;
        if (c.hex) {
            EXPECT_EQ(BytesToHex(bytes), c.hex) << c.name;
        }
        // Encoding must not change the stored value; NaN is skipped because it never compares
        // equal.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(setting->GetValue(), c.value) << c.name;
        }
    }
}

// Out-of-range, NaN and infinite linear values raise EModelError rather than returning false, as
// the failing enumeration and mask cases do.
TEST(SettingValue, LinearValueOutsideItsRangeRaises) {
    for (double value : {100.5, -0.1, std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto setting = Make(kPercent1, value);
        TDynamicByteArray bytes;
        try {
            setting->ValueToEngineeringByteArray(bytes);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << value;
        } catch (const EModelError& e) {
            EXPECT_STREQ(e.what(), kValueOutOfParameterRangeMessage);
        }
    }
}

TEST(SettingValue, FromDeviceBytes) {
    // A value no case decodes to, so a case that must leave the value alone can check that it is
    // still there.
    constexpr double kUnchanged = 12345;
    struct Case {
        const char* name;
        Encoding encoding;
        const char* hex;
        bool ok;
        double value;
    };
    // 80 is 128, and 128 / 255 * 100 = 12800 / 255; with both ranges fixed at one point, raw 5
    // yields 3; C8 is 200, outside 0..100. A byte that matches no enumeration entry still returns
    // true but leaves the value unchanged. The literal 18446744073709551615.0 itself rounds to the
    // double 2^64.
    const Case cases[] = {
        {"one byte", kPercent1, "80", true, 12800.0 / 255},
        {"signed byte", kSigned1, "9C", true, -10},
        {"two bytes, most significant first", {kLinear, 2, true, 0, 65535, 0, 65535, ""}, "1234", true, 0x1234},
        {"two bytes, least significant first", kPercent2LE, "F401", true, 50},
        {"degenerate ranges", {kLinear, 1, true, 3, 3, 5, 5, ""}, "05", true, 3},
        {"wrong length", kPercent1, "0000", false, kUnchanged},
        {"raw value outside the engineering range", {kLinear, 1, true, 0, 10, 0, 100, ""}, "C8", false, kUnchanged},
        // Raw values match in the storage width: 255 and -2 are the bytes FF and FE.
        {"enumeration 255", kEnum1, "FF", true, 1},
        {"enumeration -2", kEnum1, "FE", true, 2},
        {"two-byte enumeration -1", kEnum2, "FFFF", true, 1},
        {"two-byte enumeration", kEnum2, "1234", true, 2},
        {"enumeration without a matching entry", kEnum1, "07", true, kUnchanged},
        {"group mask", kMask2, "F00F", true, 0xF00F},
        {"eight-byte group mask", kMask8, "FFFFFFFFFFFFFFFF", true, 18446744073709551615.0},
    };
    for (const Case& c : cases) {
        auto setting = Make(c.encoding, kUnchanged);
        EXPECT_EQ(setting->ValueFromEngineeringByteArray(HexToBytes(c.hex)), c.ok) << c.name;
        EXPECT_DOUBLE_EQ(setting->GetValue(), c.value) << c.name;
    }
}

TEST(SettingValue, RoundTripsEveryByteOfAnEnumerationWithNegativeRawValues) {
    // The six raw values give the distinct bytes 80, FF, 00, 7F, 81 and FE, so decoding must pick
    // the one right key for each.
    auto setting = Make({kEnum, 1, true, 0, 0, 0, 0, "0:-128;1:-1;2:0;3:127;4:129;5:254"}, 0);
    for (uint32_t option = 0; option <= 5; ++option) {
        setting->SetValue(option);
        TDynamicByteArray bytes;
        ASSERT_TRUE(setting->ValueToEngineeringByteArray(bytes)) << option;
        // 99 has no entry, so the check after decoding proves that the decode set the value.
        setting->SetValue(99);
        ASSERT_TRUE(setting->ValueFromEngineeringByteArray(bytes));
        EXPECT_EQ(setting->GetValue(), option);
    }
}

// Ties go to the even neighbour on both sides of zero; other values round to the nearest integer.
TEST(SettingValue, RoundHalfEven) {
    const std::pair<double, double> cases[] = {{2.5, 2},  {3.5, 4},  {-2.5, -2},   {-3.5, -4},
                                               {0.49, 0}, {1.51, 2}, {127.5, 128}, {-0.5, 0}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

} // namespace
} // namespace brevanti

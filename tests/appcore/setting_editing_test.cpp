/*
 * Tests the helpers behind the device setting editor. They cover the number page's shown bounds
 * and value in metric or imperial units, turning an entry back into a stored value,
 * half-away-from-zero rounding and the page chosen per type number. Group masks, enumeration
 * choices and the channel-grouped settings list are checked as well. Settings are built straight
 * from a TSettingShape through MakeSetting, with no project or library around them. The cases
 * store temperatures in kelvin and illuminance in lux, and expect C or F and lx or fc on the page.
 */
#include "appcore/setting_editing.h"

#include "model/project_device.h"
#include "model/project_device_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brevanti {
namespace {

struct TSettingShape {
    TDbParamTypeOptions Type = TDbParamTypeOptions::ptoGeneralNumber;
    double Min = 0, Max = 100, Default = 0, Value = 0;
    int Decimals = 0;
    std::string Units;
    std::string Name = "Setting";
    TDbUserLevel Level = TDbUserLevel::ulvBasic;
};

// The value is set last, after definition, instance and type are filled. The description is the
// name plus " description", which the list test reads back as Detail.
std::unique_ptr<TProjectDeviceSetting> MakeSetting(const TSettingShape& shape) {
    auto setting = std::make_unique<TProjectDeviceSetting>();
    setting->ParameterDefn().SetParameterTypeId(static_cast<int32_t>(shape.Type));
    setting->ParameterDefn().SetParameterName(shape.Name);
    setting->ParameterDefn().SetDescription(shape.Name + " description");
    setting->ParameterDefn().SetUserLevel(shape.Level);
    setting->ParameterInstance().SetParameterMin(shape.Min);
    setting->ParameterInstance().SetParameterMax(shape.Max);
    setting->ParameterInstance().SetParameterDefault(shape.Default);
    setting->ParameterInstance().SetParamDecimalPlaces(shape.Decimals);
    setting->ParameterType().SetUnitsAbbreviation(shape.Units);
    setting->SetValue(shape.Value);
    return setting;
}

constexpr auto kTemperature = TDbParamTypeOptions::ptoTemperature;
constexpr auto kIlluminance = TDbParamTypeOptions::ptoIlluminance;

TEST(SettingEditing, NumberPagesShowConvertedRoundedBoundsAndKeepTheValueUnrounded) {
    // Temperature rows carry no Units, so C and F come from the type. Bounds are rounded to
    // Decimals and printed without trailing zeros: 273.15 K is 0 C, or 32 F. In the fc rows, 10 lx
    // times 0.09290304 is 0.929, shown 0.9, and 500 lx is 46.45, shown 46.5. Value stays
    // unrounded: 294 K is 20.85 C, or 69.53 F.
    struct Case {
        TSettingShape Shape;
        bool Metric;
        std::string Minimum, Maximum, Default;
        double Value;
    } cases[] = {
        {{kTemperature, 273.15, 313.15, 293.15, 294.0, 1}, true, "0 C", "40 C", "20 C", 294.0 - 273.15},
        {{kTemperature, 273.15, 313.15, 293.15, 294.0, 1}, false, "32 F", "104 F", "68 F", (294.0 - 273.15) * 1.8 + 32},
        {{kIlluminance, 10, 2000, 500, 333, 1, "lx"}, true, "10 lx", "2000 lx", "500 lx", 333},
        {{kIlluminance, 10, 2000, 500, 333, 1, "lx"}, false, "0.9 fc", "185.8 fc", "46.5 fc", 333 * 0.09290304},
        {{TDbParamTypeOptions::ptoPercentage, 0, 100, 50, 33.35, 0, "%"}, false, "0 %", "100 %", "50 %", 33.35},
        {{TDbParamTypeOptions::ptoTime, -2.5, 2.5, -0.25, 0, 1, "s"}, true, "-2.5 s", "2.5 s", "-0.3 s", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Minimum + " / metric " + std::to_string(c.Metric));
        const auto setting = MakeSetting(c.Shape);
        const TNumberSettingView view = NumberSettingView(*setting, c.Metric);
        EXPECT_EQ(view.MinimumText, c.Minimum);
        EXPECT_EQ(view.MaximumText, c.Maximum);
        EXPECT_EQ(view.DefaultText, c.Default);
        EXPECT_NEAR(view.Value, c.Value, 1e-9);
        EXPECT_EQ(view.Decimals, c.Shape.Decimals);
    }
}

TEST(SettingEditing, EntriesAreConvertedBackAndTheShownBoundsAreAlwaysAccepted) {
    const TSettingShape temperature{kTemperature, 273.15, 313.15, 293.15, 294.0, 1};
    const TSettingShape illuminance{kIlluminance, 10, 2000, 500, 333, 1, "lx"};
    const TSettingShape percentage{TDbParamTypeOptions::ptoPercentage, 0, 100, 50, 50, 0, "%"};
    // An entry is converted back to stored units: 68 F is 20 C, stored as 293.15. An entry that
    // rounds to a shown bound stores that exact bound. For example, 0.9 fc is about 9.69 lx, below
    // the 10 lx minimum, yet stores 10, while 0.8 fc, about 8.61 lx, is refused. At 0 decimals,
    // 100.4 rounds to the shown 100 and stores 100.
    struct Case {
        const char* Name;
        TSettingShape Shape;
        bool Metric;
        double Entered;
        std::optional<double> Stored;
    } cases[] = {
        {"68 F", temperature, false, 68, 293.15},
        {"20 C", temperature, true, 20, 293.15},
        {"32 F is the minimum", temperature, false, 32, 273.15},
        {"below the minimum", temperature, true, -0.1, std::nullopt},
        {"shown minimum in fc", illuminance, false, 0.9, 10},
        {"shown maximum in fc", illuminance, false, 185.8, 2000},
        {"a real fc entry below", illuminance, false, 0.8, std::nullopt},
        {"metric stores as entered", illuminance, true, 12.5, 12.5},
        {"above the maximum", percentage, false, 101, std::nullopt},
        {"shown maximum, rounded", percentage, false, 100.4, 100},
        {"not a number", percentage, false, std::nan(""), std::nullopt},
        {"infinite", percentage, false, INFINITY, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto setting = MakeSetting(c.Shape);
        const std::optional<double> stored = StoredValueForEntry(*setting, c.Entered, c.Metric);
        ASSERT_EQ(stored.has_value(), c.Stored.has_value());
        if (stored) {
            EXPECT_NEAR(*stored, *c.Stored, 1e-9);
        }
    }
}

TEST(SettingEditing, RoundingIsHalfAwayFromZeroAndBoldnessComparesRoundedValues) {
    // Rounding goes half away from zero for both signs. The doubles for 1.005 and 293.15 lie just
    // below their decimal text, yet the expected results round them up. Negative zero prints as
    // "0".
    EXPECT_EQ(RoundToDecimals(2.5, 0), 3);
    EXPECT_EQ(RoundToDecimals(-2.5, 0), -3);
    EXPECT_EQ(RoundToDecimals(-0.25, 1), -0.3);
    EXPECT_EQ(RoundToDecimals(1.05, 1), 1.1);
    EXPECT_EQ(RoundToDecimals(293.15, 1), 293.2);
    EXPECT_EQ(RoundToDecimals(1.005, 2), 1.01);
    EXPECT_EQ(RoundToDecimals(-1.005, 2), -1.01);
    EXPECT_EQ(FormatSettingNumber(-0.0), "0");
    // Bold means value and default differ after both are rounded to Decimals. 50.4 and 50 both
    // give 50, so not bold; 50.5 gives 51, so bold. 293.149 gives 293.1 against 293.2, so bold.
    // 0.1f and 0.1 both give 0.100, so not bold.
    struct Case {
        double Value, Default;
        int Decimals;
        bool Bold;
    } cases[] = {
        {50, 50, 0, false},         {50.4, 50, 0, false},      {50.5, 50, 0, true},   {293.149, 293.15, 1, true},
        {293.18, 293.15, 1, false}, {293.2, 293.15, 1, false}, {0.1f, 0.1, 3, false}, {1, 0, 0, true}};
    for (const Case& c : cases) {
        const auto setting =
            MakeSetting({TDbParamTypeOptions::ptoGeneralNumber, 0, 1000, c.Default, c.Value, c.Decimals});
        EXPECT_EQ(SettingDiffersFromDefault(*setting), c.Bold) << c.Value << " vs " << c.Default;
    }
}

TEST(SettingEditing, PagesFollowTheTypeAndMasksAndEnumerationsMapBothWays) {
    EXPECT_EQ(SettingPageFor(0), TSettingPage::spNumber);
    EXPECT_EQ(SettingPageFor(2), TSettingPage::spBoolean);
    EXPECT_EQ(SettingPageFor(3), TSettingPage::spEnumerated);
    EXPECT_EQ(SettingPageFor(4), TSettingPage::spNumber);
    EXPECT_EQ(SettingPageFor(7), TSettingPage::spNumber);
    EXPECT_EQ(SettingPageFor(8), TSettingPage::spGroupMask);
    EXPECT_EQ(SettingPageFor(9), TSettingPage::spNone);
    EXPECT_EQ(SettingPageFor(-1), TSettingPage::spNone);

    // Tick i is bit i of the value, so 5 sets ticks 0 and 2. All ticks set give 0xFFFFFF, so there
    // are 24 bits. 0x1000000, a negative value and NaN give no ticks at all, and entry texts count
    // groups from 1.
    const auto five = GroupMaskTicks(5);
    ASSERT_TRUE(five);
    EXPECT_TRUE((*five)[0]);
    EXPECT_FALSE((*five)[1]);
    EXPECT_TRUE((*five)[2]);
    EXPECT_EQ(GroupMaskFromTicks(*five), 5u);
    std::array<bool, kGroupMaskBits> all{};
    all.fill(true);
    EXPECT_EQ(GroupMaskFromTicks(all), 0xFFFFFFu);
    EXPECT_TRUE(GroupMaskTicks(0xFFFFFF));
    EXPECT_FALSE(GroupMaskTicks(0x1000000));
    EXPECT_FALSE(GroupMaskTicks(-1));
    EXPECT_FALSE(GroupMaskTicks(std::nan("")));
    EXPECT_EQ(GroupMaskEntryText(0), "Group 1 Affected");
    EXPECT_EQ(GroupMaskEntryText(23), "Group 24 Affected");

    const auto setting = MakeSetting({TDbParamTypeOptions::ptoEnumeration, 0, 3, 2, 3});
    setting->ParameterDefn().Enumerations() = {{0, "Off"}, {1, "On"}, {2, "Auto"}, {3, "Service"}};
    // The instance map keeps keys 0 and 2 of the four defined, so only two choices are offered,
    // "Auto" being the second.
    setting->ParameterInstance().EnumerationMapFromString("0:0;2:2");
    const std::vector<TEnumChoice> choices = EnumChoices(*setting);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].Text, "Auto");
    // A value of 2.2 still finds key 2, at choice index 1.
    EXPECT_EQ(EnumChoiceIndex(choices, 2.2), 1);
    EXPECT_EQ(EnumChoiceIndex(choices, 3), -1) << "an unsupported key selects nothing";
    EXPECT_EQ(EnumDefaultText(*setting), "Auto");
}

TEST(SettingEditing, TheListKeepsEveryChannelsEntriesUnderItsHeaderAndFiltersByLevel) {
    TDbDevice device;
    // Twelve channels give names such as "Channel 10", which a text sort would place before
    // "Channel 2". The header checks below therefore expect model order.
    for (int c = 0; c < 12; ++c) {
        auto channel = std::make_unique<TProjectDeviceChannel>();
        channel->Channel().SetDeviceChannelName("Channel " + std::to_string(c));
        for (const auto& [name, level] :
             {std::pair{"beta", TDbUserLevel::ulvBasic}, std::pair{"Alpha", TDbUserLevel::ulvBasic},
              std::pair{"Expert", TDbUserLevel::ulvIntermediate}}) {
            TSettingShape shape;
            shape.Name = name;
            shape.Level = level;
            // Channel 10's settings hold 1 against a default of 0, so only that channel's entries
            // are bold.
            shape.Value = c == 10 ? 1 : 0;
            channel->Settings().Add(MakeSetting(shape));
        }
        device.Channels().Add(std::move(channel));
    }
    const auto basic = SettingsListEntries(device, TDbUserLevel::ulvBasic);
    // At basic level each channel gives one header and its two basic settings, 12 × 3 = 36. Names
    // sort without regard to case, so "Alpha" comes before "beta".
    ASSERT_EQ(basic.size(), 36u);
    for (int c = 0; c < 12; ++c) {
        const size_t at = static_cast<size_t>(3 * c);
        EXPECT_TRUE(basic[at].IsHeader);
        EXPECT_EQ(basic[at].Text, "Channel " + std::to_string(c));
        EXPECT_EQ(basic[at + 1].Text, "Alpha");
        EXPECT_EQ(basic[at + 1].ChannelIndex, c);
        EXPECT_EQ(basic[at + 1].Detail, "Alpha description");
        EXPECT_EQ(basic[at + 2].Text, "beta");
        EXPECT_EQ(basic[at + 2].Bold, c == 10);
        EXPECT_FALSE(basic[at + 2].SettingUid.empty());
    }
    const auto intermediate = SettingsListEntries(device, TDbUserLevel::ulvIntermediate);
    // At intermediate level each channel also lists "Expert", after "beta", so 12 × 4 = 48.
    ASSERT_EQ(intermediate.size(), 48u);
    EXPECT_EQ(intermediate[3].Text, "Expert");
}

} // namespace
} // namespace brevanti

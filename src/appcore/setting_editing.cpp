/*
 * Turns a device setting's stored value into what the setting editor shows, and turns an entry
 * back into a stored value. It picks the editor page for each parameter type, converts between
 * stored kelvin or lux and the displayed unit, and rounds to the setting's decimal places. It also
 * builds the rows of the settings list, the group-mask ticks and the enumeration choices.
 * RoundToDecimals is shared by the number view, the default comparison that sets boldness, and the
 * bound matching in StoredValueForEntry, so a value that shows as a bound or as the default is
 * treated as one everywhere. Every function reads the setting's instance, definition and type and
 * keeps no state.
 */
#include "appcore/setting_editing.h"

#include "model/name_compare.h"
#include "model/project_device.h"
#include "model/project_device_setting.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brevanti {

namespace {

// Offset between kelvin, the stored temperature unit, and Celsius: 293.15 K is 20 C.
constexpr double kZeroCelsius = 273.15;

// Clamped to the same 0 to 15 range that RoundToDecimals accepts, so a negative or oversized
// decimal count from the instance never reaches pow.
int DecimalsOf(const TProjectDeviceSetting& setting) {
    return std::clamp(setting.ParameterInstance().GetParameterDecimalPlaces(), 0, 15);
}

int32_t TypeOf(const TProjectDeviceSetting& setting) {
    return setting.ParameterDefn().GetParameterTypeId();
}

std::string Label(double value, const std::string& unit) {
    return FormatSettingNumber(value) + " " + unit;
}

} // namespace

// Type ids not listed in the switch, including values outside the enumeration, fall through to
// spNone, so no editor page is offered for them.
TSettingPage SettingPageFor(int32_t parameterTypeId) {
    switch (static_cast<TDbParamTypeOptions>(parameterTypeId)) {
    case TDbParamTypeOptions::ptoGeneralNumber:
    case TDbParamTypeOptions::ptoPercentage:
    case TDbParamTypeOptions::ptoTemperature:
    case TDbParamTypeOptions::ptoVoltage:
    case TDbParamTypeOptions::ptoTime:
    case TDbParamTypeOptions::ptoIlluminance:
        return TSettingPage::spNumber;
    case TDbParamTypeOptions::ptoBoolean:
        return TSettingPage::spBoolean;
    case TDbParamTypeOptions::ptoEnumeration:
        return TSettingPage::spEnumerated;
    case TDbParamTypeOptions::ptoNvxGroupMask:
        return TSettingPage::spGroupMask;
    }
    return TSettingPage::spNone;
}

double RoundToDecimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // A decimals argument outside 0 to 15 is clamped before scaling, so 15 places is the finest
    // rounding.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    const double scaled = value * scale;
    // A huge value times the scale can overflow to infinity; the value is then returned unrounded
    // rather than as infinity.
    if (!std::isfinite(scaled))
        return value;
    // A decimal half such as 293.15 is held as 293.149999...: within a few units of the last place it counts as
    // the half it was written as.
    const double floor = std::floor(scaled);
    if (std::fabs(scaled - (floor + 0.5)) <= 1e-9 * std::max(1.0, std::fabs(scaled)))
        return (scaled < 0 ? floor : floor + 1) / scale;
    // Away from a half, std::round gives the nearest integer: 20.04 at one place scales to 200.4,
    // rounds to 200 and returns 20.
    return std::round(scaled) / scale;
}

std::string FormatSettingNumber(double value) {
    if (value == 0)
        value = 0; // no "-0"
    char buffer[64];
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double, so 0.9 stays 0.9 and 20 has no decimals; 64 bytes is more than any such text needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double ToDisplayUnit(int32_t parameterTypeId, double stored, bool metric) {
    switch (static_cast<TDbParamTypeOptions>(parameterTypeId)) {
    case TDbParamTypeOptions::ptoTemperature:
        // 293.15 K shows as 20 C when metric, and otherwise as 20 * 9 / 5 + 32 = 68 F.
        return metric ? stored - kZeroCelsius : (stored - kZeroCelsius) * 9.0 / 5.0 + 32.0;
    case TDbParamTypeOptions::ptoIlluminance:
        // When not metric, 100 lux shows as 9.290304 foot-candles.
        return metric ? stored : stored * kLuxToFootCandles;
    default:
        return stored;
    }
}

double FromDisplayUnit(int32_t parameterTypeId, double shown, bool metric) {
    switch (static_cast<TDbParamTypeOptions>(parameterTypeId)) {
    case TDbParamTypeOptions::ptoTemperature:
        // This is the inverse of ToDisplayUnit: 68 F gives (68 - 32) * 5 / 9 + 273.15 = 293.15 K.
        return metric ? shown + kZeroCelsius : (shown - 32.0) * 5.0 / 9.0 + kZeroCelsius;
    case TDbParamTypeOptions::ptoIlluminance:
        return metric ? shown : shown / kLuxToFootCandles;
    default:
        return shown;
    }
}

std::string DisplayUnitText(const TProjectDeviceSetting& setting, bool metric) {
    switch (static_cast<TDbParamTypeOptions>(TypeOf(setting))) {
    case TDbParamTypeOptions::ptoTemperature:
        return metric ? "C" : "F";
    case TDbParamTypeOptions::ptoIlluminance:
        // Metric illuminance keeps the parameter type's own abbreviation; only the imperial case
        // replaces it with "fc".
        return metric ? setting.ParameterType().GetUnitsAbbreviation() : "fc";
    default:
        return setting.ParameterType().GetUnitsAbbreviation();
    }
}

// For example, a value of 20.04 and a default of 20 at one decimal both round to 20, so the
// setting is not bold.
bool SettingDiffersFromDefault(const TProjectDeviceSetting& setting) {
    const int decimals = DecimalsOf(setting);
    return RoundToDecimals(setting.GetValue(), decimals) !=
           RoundToDecimals(setting.ParameterInstance().GetParameterDefault(), decimals);
}

TNumberSettingView NumberSettingView(const TProjectDeviceSetting& setting, bool metric) {
    const TDbParameterInstance& instance = setting.ParameterInstance();
    const int32_t type = TypeOf(setting);
    TNumberSettingView view;
    view.Decimals = DecimalsOf(setting);
    view.Unit = DisplayUnitText(setting, metric);
    view.Value = ToDisplayUnit(type, setting.GetValue(), metric);
    // Bounds and default are converted first and rounded afterwards, in the displayed unit, so the
    // labels match what StoredValueForEntry compares entries against.
    view.Minimum = RoundToDecimals(ToDisplayUnit(type, instance.GetParameterMin(), metric), view.Decimals);
    view.Maximum = RoundToDecimals(ToDisplayUnit(type, instance.GetParameterMax(), metric), view.Decimals);
    view.Default = RoundToDecimals(ToDisplayUnit(type, instance.GetParameterDefault(), metric), view.Decimals);
    view.MinimumText = Label(view.Minimum, view.Unit);
    view.MaximumText = Label(view.Maximum, view.Unit);
    view.DefaultText = Label(view.Default, view.Unit);
    return view;
}

std::optional<double> StoredValueForEntry(const TProjectDeviceSetting& setting, double shown, bool metric) {
    // NaN and infinity are refused before any conversion.
    if (!std::isfinite(shown))
        return std::nullopt;
    const TDbParameterInstance& instance = setting.ParameterInstance();
    const int32_t type = TypeOf(setting);
    const double low = instance.GetParameterMin();
    const double high = instance.GetParameterMax();
    // An entry that shows as the displayed bound is that bound: "Use" of a bound that was converted and rounded for
    // display must give the bound back, not a value just outside the range.
    const int decimals = DecimalsOf(setting);
    const double entered = RoundToDecimals(shown, decimals);
    // For example, a minimum of 280 K shown in Fahrenheit with no decimals is 44.33 and displays
    // as 44. Entering 44 converts back to about 279.82 K, which is below the minimum, but it
    // matches the rounded bound, so 280 is stored.
    if (entered == RoundToDecimals(ToDisplayUnit(type, low, metric), decimals))
        return low;
    if (entered == RoundToDecimals(ToDisplayUnit(type, high, metric), decimals))
        return high;
    // Every other entry is converted unrounded and must lie within the inclusive stored range.
    const double stored = FromDisplayUnit(type, shown, metric);
    if (stored >= low && stored <= high)
        return stored;
    return std::nullopt;
}

std::vector<TSettingsListEntry> SettingsListEntries(const TDbDevice& device, TDbUserLevel level) {
    std::vector<TSettingsListEntry> entries;
    const auto& channels = device.Channels();
    // Every channel gets a header, even a channel whose settings are all above the user level.
    for (int index = 0; index < channels.Count(); ++index) {
        const TProjectDeviceChannel& channel = channels.Items(index);
        TSettingsListEntry header;
        header.IsHeader = true;
        header.ChannelIndex = index;
        header.Text = channel.Channel().GetDeviceChannelName();
        entries.push_back(header);
        // Index of the first entry after this channel's header, so the sort below reorders only
        // this channel's settings and leaves the header in place.
        const size_t first = entries.size();
        for (int s = 0; s < channel.Settings().Count(); ++s) {
            const TProjectDeviceSetting& setting = channel.Settings().Items(s);
            // A setting whose definition needs a higher user level than the given one is hidden;
            // levels are compared as integers.
            if (static_cast<int>(setting.ParameterDefn().GetUserLevel()) > static_cast<int>(level))
                continue;
            TSettingsListEntry entry;
            entry.ChannelIndex = index;
            entry.Text = setting.ParameterDefn().GetParameterName();
            entry.Detail = setting.ParameterDefn().GetDescription();
            entry.SettingUid = setting.GetUID().ToString();
            entry.Bold = SettingDiffersFromDefault(setting);
            entries.push_back(std::move(entry));
        }
        // The sort is stable, so settings whose names compare equal keep the channel's order.
        std::stable_sort(
            entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
            [](const TSettingsListEntry& a, const TSettingsListEntry& b) { return CompareNames(a.Text, b.Text) < 0; });
    }
    return entries;
}

std::optional<std::array<bool, kGroupMaskBits>> GroupMaskTicks(double value) {
    const double rounded = std::round(value);
    // The negated test also refuses NaN, since every comparison with NaN is false. For example, 5
    // ticks entries 0 and 2.
    if (!(rounded >= 0 && rounded <= 0xFFFFFF))
        return std::nullopt;
    const auto mask = static_cast<uint32_t>(rounded);
    std::array<bool, kGroupMaskBits> ticks{};
    for (int i = 0; i < kGroupMaskBits; ++i)
        ticks[static_cast<size_t>(i)] = (mask >> i) & 1u;
    return ticks;
}

// Inverse of GroupMaskTicks: ticks 0 and 2 give 5, and no bit at or above kGroupMaskBits is ever
// set.
uint32_t GroupMaskFromTicks(const std::array<bool, kGroupMaskBits>& ticks) {
    uint32_t mask = 0;
    for (int i = 0; i < kGroupMaskBits; ++i)
        if (ticks[static_cast<size_t>(i)])
            mask |= 1u << i;
    return mask;
}

std::string GroupMaskEntryText(int index) {
    // Entries are numbered from 1, so index 0 is "Group 1 Affected".
    return "Group " + std::to_string(index + 1) + " Affected";
}

std::vector<TEnumChoice> EnumChoices(const TProjectDeviceSetting& setting) {
    std::vector<TEnumChoice> choices;
    const auto& supported = setting.ParameterInstance().EnumerationMap();
    // A definition text is kept only when the instance's enumeration map has its key, so the
    // choices follow the definition's order, limited to what the device type supports.
    for (const auto& [key, text] : setting.ParameterDefn().Enumerations())
        if (supported.count(key) != 0)
            choices.push_back({key, text});
    return choices;
}

int EnumChoiceIndex(const std::vector<TEnumChoice>& choices, double value) {
    // The value is rounded before matching, so 2.6 selects the choice with key 3; the result is -1
    // when no choice has that key.
    const double rounded = std::round(value);
    for (size_t i = 0; i < choices.size(); ++i)
        if (static_cast<double>(choices[i].Key) == rounded)
            return static_cast<int>(i);
    return -1;
}

std::string EnumDefaultText(const TProjectDeviceSetting& setting) {
    const double rounded = std::round(setting.ParameterInstance().GetParameterDefault());
    // The range is checked before the cast to uint32_t, because converting a negative, NaN or
    // too-large double to it is undefined behaviour; such a default gives empty text.
    if (!(rounded >= 0 && rounded <= 0xFFFFFFFF))
        return {};
    const auto& texts = setting.ParameterDefn().Enumerations();
    const auto found = texts.find(static_cast<uint32_t>(rounded));
    return found == texts.end() ? std::string() : found->second;
}

} // namespace brevanti

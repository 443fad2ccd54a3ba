#pragma once

#include "model/parameter_type.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevanti {

class TDbDevice;
class TProjectDeviceSetting;

// The editor page a setting is edited on.
enum class TSettingPage { spNone, spNumber, spBoolean, spEnumerated, spGroupMask };
TSettingPage SettingPageFor(int32_t parameterTypeId);

inline constexpr double kLuxToFootCandles = 0.09290304;
inline constexpr int kGroupMaskBits = 24;

// Half away from zero, to `decimals` places (0 to 15).
double RoundToDecimals(double value, int decimals);
// The shortest general form of a number: 20, 0.9, -2.5.
std::string FormatSettingNumber(double value);

// Stored units are kelvin for temperatures and lux for illuminances; the engineer sees Celsius or Fahrenheit and lux
// or foot-candles. Every other type is shown as stored.
double ToDisplayUnit(int32_t parameterTypeId, double stored, bool metric);
double FromDisplayUnit(int32_t parameterTypeId, double shown, bool metric);
std::string DisplayUnitText(const TProjectDeviceSetting& setting, bool metric);

// Value and default differ once both are rounded to the setting's decimals. One rule for the list and for the
// refresh after "Apply", so an entry never changes its boldness on a refill alone.
bool SettingDiffersFromDefault(const TProjectDeviceSetting& setting);

// What the "Number" page shows, in the displayed unit.
struct TNumberSettingView {
    int Decimals = 0;
    std::string Unit;
    double Value = 0;                                  // not rounded: the field keeps it until the engineer edits it
    double Minimum = 0, Maximum = 0, Default = 0;      // rounded to Decimals
    std::string MinimumText, MaximumText, DefaultText; // "20 C"
};
TNumberSettingView NumberSettingView(const TProjectDeviceSetting& setting, bool metric);

// The stored value for a number entered in the displayed unit, or none when it is not a number or lies outside the
// parameter's range. An entry that shows, at the setting's decimals, as the displayed minimum or maximum stores that
// bound itself, so "Use" of a shown bound followed by "Apply" is always accepted.
std::optional<double> StoredValueForEntry(const TProjectDeviceSetting& setting, double shown, bool metric);

// One line of the settings list: a channel header or a setting under it.
struct TSettingsListEntry {
    bool IsHeader = false;
    int ChannelIndex = 0;
    std::string Text;
    std::string Detail;
    std::string SettingUid; // empty for headers
    bool Bold = false;
};
// The device's settings up to the user level, channel by channel (by number, so channel 10 stays under its own
// header), each header followed by its entries in parameter-name order.
std::vector<TSettingsListEntry> SettingsListEntries(const TDbDevice& device, TDbUserLevel level);

// The ticks for a mask (bit i ticks entry i), or none for a mask that does not fit 24 bits or is negative.
std::optional<std::array<bool, kGroupMaskBits>> GroupMaskTicks(double value);
uint32_t GroupMaskFromTicks(const std::array<bool, kGroupMaskBits>& ticks);
std::string GroupMaskEntryText(int index); // "Group 1 Affected"

// The enumeration texts the device type supports, in key order, each with its key.
struct TEnumChoice {
    uint32_t Key = 0;
    std::string Text;
};
std::vector<TEnumChoice> EnumChoices(const TProjectDeviceSetting& setting);
// The index of the choice whose key is the value rounded to an integer, or -1.
int EnumChoiceIndex(const std::vector<TEnumChoice>& choices, double value);
// The definition's text for the default rounded to an integer, empty when it has none.
std::string EnumDefaultText(const TProjectDeviceSetting& setting);

} // namespace brevanti

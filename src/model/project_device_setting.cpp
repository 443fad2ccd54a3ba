/*
 * Converts a device setting's chosen value to and from the bytes it occupies in device memory, and
 * copies and serializes settings and lists of them. ValueToEngineeringByteArray picks a path from
 * the parameter type id: enumerations look the rounded value up in the instance's enumeration map,
 * group masks write the rounded value unsigned, and every other type is mapped from the parameter
 * range to the engineering range, rounded half to even and written signed or unsigned depending on
 * the engineering minimum. ValueFromEngineeringByteArray undoes big-endian order first and then
 * reverses the same steps. The list's Assign builds on CreateCopy, so copied settings get fresh
 * UIDs.
 */
#include "model/project_device_setting.h"

#include "model/json_fields.h"
#include "model/json_out.h"

#include <cmath>

namespace brevanti {

using namespace jsonfields;

// When the fraction is exactly one half, halving, rounding and doubling lands on the even
// neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 * round(1.75) = 4, and -2.5 gives -2;
// every other value keeps std::round's nearest integer.
double RoundHalfEven(double value) {
    const double rounded = std::round(value); // halfway cases away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return rounded;
}

namespace {

// These doubles equal 2^63 and 2^64 exactly and serve as exclusive upper bounds, so the later
// casts to int64_t and uint64_t only see values those types can hold.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// Whether a signed number fits `count` bytes of two's complement. Counts outside 1..8 are rejected later by the
// byte conversion itself.
bool FitsSigned(int64_t value, int count) {
    // Eight bytes span the whole int64_t range, so every value fits there.
    if (count < 1 || count >= 8)
        return true;
    // For count 2 the limit is 1 << 15 = 32768, so -32768..32767 fits.
    const int64_t limit = int64_t(1) << (8 * count - 1);
    return value >= -limit && value < limit;
}

// Count 1 gives 0xFF and count 2 gives 0xFFFF; counts of 8 or more take the all-ones branch,
// because shifting a 64-bit value by 64 is not defined.
uint64_t LowBytesMask(int count) {
    return count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
}

} // namespace

void TProjectDeviceSetting::Assign(const TProjectDeviceSetting& source) {
    // Guards self-assignment, where the nested Assign calls would copy each record onto itself.
    if (&source == this)
        return;
    fParameterInstance.Assign(source.fParameterInstance);
    fParameterDefn.Assign(source.fParameterDefn);
    fParameterType.Assign(source.fParameterType);
    fPhysicalSetting.Assign(source.fPhysicalSetting);
    fValue = source.fValue;
}

std::unique_ptr<TProjectDeviceSetting> TProjectDeviceSetting::CreateCopy() const {
    auto copy = std::make_unique<TProjectDeviceSetting>();
    copy->Assign(*this);
    return copy;
}

bool TProjectDeviceSetting::ValueToEngineeringByteArray(TDynamicByteArray& bytes) const {
    // Every path starts from empty bytes, so a value rejected before conversion leaves the output
    // empty.
    bytes.clear();
    bool result = false;
    const int count = fParameterInstance.GetStorageByteCount();
    // Types other than enumeration and group mask all take the linear default path.
    switch (static_cast<TDbParamTypeOptions>(fParameterDefn.GetParameterTypeId())) {
    case TDbParamTypeOptions::ptoEnumeration: {
        // The rounded key must lie in the uint32_t range before it is cast; a value that is not a
        // number fails this test as well.
        const double key = RoundHalfEven(fValue);
        if (!(key >= 0 && key <= 4294967295.0))
            break;
        const auto entry = fParameterInstance.EnumerationMap().find(static_cast<uint32_t>(key));
        // A key with no map entry leaves the bytes empty and the result false.
        if (entry == fParameterInstance.EnumerationMap().end())
            break;
        try {
            // Negative raw values are written as their two's complement in the storage width; a raw value that
            // does not fit comes back longer than asked and fails the length test.
            bytes = IntToDynamicByteArray(static_cast<int64_t>(entry->second), count);
            result = static_cast<int>(bytes.size()) == count;
        } catch (const std::exception&) {
            result = false;
        }
        break;
    }
    case TDbParamTypeOptions::ptoNvxGroupMask: {
        const double mask = RoundHalfEven(fValue);
        // The same range test keeps the cast to uint64_t defined; negative masks and NaN are
        // rejected.
        if (!(mask >= 0 && mask < kTwoPow64))
            break;
        try {
            bytes = IntToDynamicByteArray(static_cast<uint64_t>(mask), count);
            result = static_cast<int>(bytes.size()) == count;
        } catch (const std::exception&) {
            result = false;
        }
        break;
    }
    default: {
        // Written so that a value that is not a number fails the test as well.
        if (!(fValue >= fParameterInstance.GetParameterMin() && fValue <= fParameterInstance.GetParameterMax()))
            throw EModelError(kValueOutOfParameterRangeMessage);
        try {
            // The value has already passed the parameter range test, so only the engineering
            // bounds decide the stored number; an engineering value of 127.5, for example, rounds
            // to 128.
            const double engineering =
                MapValueToNewRange(fValue, fParameterInstance.GetParameterMin(), fParameterInstance.GetParameterMax(),
                                   fParameterInstance.GetEngineeringMin(), fParameterInstance.GetEngineeringMax());
            const double number = RoundHalfEven(engineering);
            // A non-negative engineering minimum means unsigned storage, a negative one two's
            // complement; the read path chooses its decoding by the same test.
            if (fParameterInstance.GetEngineeringMin() >= 0) {
                if (number >= 0 && number < kTwoPow64) {
                    bytes = IntToDynamicByteArray(static_cast<uint64_t>(number), count);
                    result = static_cast<int>(bytes.size()) == count;
                }
            } else if (number >= -kTwoPow63 && number < kTwoPow63) {
                const auto n = static_cast<int64_t>(number);
                bytes = IntToDynamicByteArray(n, count);
                // A positive number past the signed range would read back negative: it does not fit either.
                result = static_cast<int>(bytes.size()) == count && FitsSigned(n, count);
            }
        } catch (const std::exception&) {
            result = false;
        }
        break;
    }
    }
    // The reversal runs on failed results too, and a single byte needs none; per the header,
    // reversing yields most significant first, so the conversion itself writes least significant
    // first.
    if (bytes.size() > 1 && fParameterInstance.GetBigEndian())
        DynamicByteArrayReverse(bytes);
    return result;
}

bool TProjectDeviceSetting::ValueFromEngineeringByteArray(const TDynamicByteArray& bytes) {
    // Restored in the catch below so that a failed decode leaves the value as it was.
    const double remembered = fValue;
    const int count = fParameterInstance.GetStorageByteCount();
    // The length must match the storage width exactly; on a mismatch the value is not touched.
    if (static_cast<int>(bytes.size()) != count)
        return false;
    TDynamicByteArray copy = bytes;
    // The caller's bytes stay as given; only the copy is put back into least-significant-first
    // order for decoding.
    if (copy.size() > 1 && fParameterInstance.GetBigEndian())
        DynamicByteArrayReverse(copy);
    try {
        switch (static_cast<TDbParamTypeOptions>(fParameterDefn.GetParameterTypeId())) {
        case TDbParamTypeOptions::ptoEnumeration: {
            // Raw values are compared in the storage width, so "1:255" and "1:-1" both match the byte FF.
            const uint64_t raw = DynamicByteArrayToUnsignedInt(copy);
            // With one storage byte the mask is 0xFF: a raw entry of -1 becomes all ones as
            // uint64_t, and masking leaves 0xFF, equal to the byte FF; the first match found ends
            // the search.
            const uint64_t mask = LowBytesMask(count);
            for (const auto& [option, entryRaw] : fParameterInstance.EnumerationMap()) {
                if ((static_cast<uint64_t>(static_cast<int64_t>(entryRaw)) & mask) == raw) {
                    fValue = option;
                    break;
                }
            }
            return true;
        }
        case TDbParamTypeOptions::ptoNvxGroupMask:
            fValue = static_cast<double>(DynamicByteArrayToUnsignedInt(copy));
            return true;
        default: {
            // Signed decoding only when the engineering range reaches below zero, mirroring the
            // write path.
            const double raw = fParameterInstance.GetEngineeringMin() >= 0
                                   ? static_cast<double>(DynamicByteArrayToUnsignedInt(copy))
                                   : static_cast<double>(DynamicByteArrayToSignedInt(copy));
            // Maps from the engineering range back to the parameter range, the opposite direction
            // of the write path.
            fValue =
                MapValueToNewRange(raw, fParameterInstance.GetEngineeringMin(), fParameterInstance.GetEngineeringMax(),
                                   fParameterInstance.GetParameterMin(), fParameterInstance.GetParameterMax());
            return true;
        }
        }
    } catch (const std::exception&) {
        fValue = remembered;
        return false;
    }
}

// Writes the UID, then the four records as nested objects, then the value, under the same member
// names FromJSON reads.
template <typename Out> void TProjectDeviceSetting::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Object("ParameterInstance", [&](auto& o) { fParameterInstance.WriteMembers(o); });
    out.Object("ParameterDefn", [&](auto& o) { fParameterDefn.WriteMembers(o); });
    out.Object("ParameterType", [&](auto& o) { fParameterType.WriteMembers(o); });
    out.Object("PhysicalSetting", [&](auto& o) { fPhysicalSetting.WriteMembers(o); });
    out.Field("Value", fValue);
}
BREVANTI_JSON_WRITERS(TProjectDeviceSetting)

json TProjectDeviceSetting::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TProjectDeviceSetting::FromJSON(const json& source) {
    // Reading stops at the first member that is missing or fails, and members read before it stay
    // overwritten.
    if (!ReadGuid(source, "UID", fUID))
        return false;
    const json* member = Member(source, "ParameterInstance");
    if (member == nullptr || !fParameterInstance.FromJSON(*member))
        return false;
    member = Member(source, "ParameterDefn");
    if (member == nullptr || !fParameterDefn.FromJSON(*member))
        return false;
    member = Member(source, "ParameterType");
    if (member == nullptr || !fParameterType.FromJSON(*member))
        return false;
    member = Member(source, "PhysicalSetting");
    if (member == nullptr || !fPhysicalSetting.FromJSON(*member))
        return false;
    return ReadDouble(source, "Value", fValue);
}

// The self-guard matters because Clear would otherwise empty the source before it is copied.
void TProjectDeviceSettings::Assign(const TProjectDeviceSettings& source) {
    if (&source == this)
        return;
    Clear();
    for (const auto& setting : source)
        Add(setting->CreateCopy());
}

// Returns the first setting whose parameter instance has that UID, or -1 when there is none.
int TProjectDeviceSettings::IndexOfParamInstance(const TGuid& parameterInstanceUID) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).ParameterInstance().GetUID() == parameterInstanceUID)
            return i;
    return -1;
}

template <typename Out> void TProjectDeviceSettings::WriteElements(Out& out) const {
    for (const auto& setting : fItems)
        out.ElementObject([&](auto& element) { setting->WriteMembers(element); });
}
// Explicit instantiations for both writers, so the template body can stay in this file.
template void TProjectDeviceSettings::WriteElements<TJsonDomOut>(TJsonDomOut&) const;
template void TProjectDeviceSettings::WriteElements<TJsonTextOut>(TJsonTextOut&) const;

json TProjectDeviceSettings::ToJSON() const {
    return TJsonDomOut::BuildArray([&](auto& out) { WriteElements(out); });
}

// Clearing first means that a non-array source gives false with an empty list.
bool TProjectDeviceSettings::FromJSON(const json& source) {
    Clear();
    if (!source.is_array())
        return false;
    bool result = true;
    for (const json& element : source) {
        // A non-object element ends the load at once and keeps the settings added so far.
        if (!element.is_object())
            return false;
        auto setting = std::make_unique<TProjectDeviceSetting>();
        // A setting that fails to read is dropped while the rest still load, and the result
        // becomes false.
        if (setting->FromJSON(element))
            Add(std::move(setting));
        else
            result = false;
    }
    return result;
}

} // namespace brevanti

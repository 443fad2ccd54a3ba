/*
 * Declares the library's device-type record with its product group and link-table layout, a list
 * that finds types by UID, and the part-template entries that tie a type to a template text. The
 * record cannot be copied by construction or assignment, so copies go through Assign or
 * CreateCopy. The numeric setters are defined out of line because they validate, while the string,
 * GUID, enum and flag setters store the value as given.
 */
#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "radio/conversion_utils.h"

#include <cstdint>
#include <memory>
#include <string>

namespace brevanti {

// Which link-table layout a device's memory uses; stored and serialised by ordinal.
enum class TLinkTableType : uint8_t {
    // The ordinals are the stored and serialised values; appending an enumerator also needs
    // kLinkTableTypeMax raised, or FromJSON rejects the new value.
    lttNone = 0,
    lttTessaro0 = 1,
    lttLegacySubprocessor = 2,
    lttLegacyNoSubprocessor = 3,
    lttVZA = 4,
};
// The highest link-table ordinal FromJSON accepts; it equals the last enumerator's value.
inline constexpr int kLinkTableTypeMax = 4;

struct TDbProductGroup {
    int32_t GroupId = -1; // -1: none
    std::string GroupName;

    // Resets by assigning a fresh default, which puts GroupId back to -1 and empties the name.
    void Clear() { *this = TDbProductGroup{}; }
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    // A member already read keeps its new value when a later one fails.
    bool FromJSON(const json& source);
};

class TDbDeviceType {
public:
    // Clearing in the constructor gives a new type the same state Clear sets, including block
    // sizes of 128.
    TDbDeviceType() { Clear(); }
    virtual ~TDbDeviceType() = default;
    TDbDeviceType(const TDbDeviceType&) = delete;
    TDbDeviceType& operator=(const TDbDeviceType&) = delete;

    void Clear();
    void Assign(const TDbDeviceType& source);
    std::unique_ptr<TDbDeviceType> CreateCopy() const;
    json ToJSON() const;
    template <typename Out> void WriteMembers(Out& out) const;
    bool FromJSON(const json& source);

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const std::string& GetDeviceTypeName() const { return fDeviceTypeName; }
    void SetDeviceTypeName(const std::string& value) { fDeviceTypeName = value; }
    const std::string& GetVersion() const { return fVersion; }
    void SetVersion(const std::string& value) { fVersion = value; }
    const std::string& GetDescription() const { return fDescription; }
    void SetDescription(const std::string& value) { fDescription = value; }
    const TDbProductGroup& GetProductGroup() const { return fProductGroup; }
    // Lets callers edit the group in place; unlike the numeric setters, nothing is validated.
    TDbProductGroup& ProductGroup() { return fProductGroup; }
    void SetProductGroup(const TDbProductGroup& value) { fProductGroup = value; }
    int32_t GetMaxBlockSizeTx() const { return fMaxBlockSizeTx; }
    // Throws EModelError for a size of zero or less.
    void SetMaxBlockSizeTx(int32_t value);
    int32_t GetMaxBlockSizeRx() const { return fMaxBlockSizeRx; }
    void SetMaxBlockSizeRx(int32_t value);
    const std::string& GetLabelAbbreviation() const { return fLabelAbbr; }
    void SetLabelAbbreviation(const std::string& value) { fLabelAbbr = value; }
    int32_t GetControlPowerSupplied() const { return fControlPowerSupplied; }
    // Each power setter throws EModelError for a negative value; zero is allowed.
    void SetControlPowerSupplied(int32_t value);
    int32_t GetControlPowerConsumed() const { return fControlPowerConsumed; }
    void SetControlPowerConsumed(int32_t value);
    int32_t GetOutputPowerSupplied() const { return fOutputPowerSupplied; }
    void SetOutputPowerSupplied(int32_t value);
    int32_t GetOutputPowerConsumed() const { return fOutputPowerConsumed; }
    void SetOutputPowerConsumed(int32_t value);
    int32_t GetAuxPowerSupplied() const { return fAuxPowerSupplied; }
    void SetAuxPowerSupplied(int32_t value);
    int32_t GetAuxPowerConsumed() const { return fAuxPowerConsumed; }
    void SetAuxPowerConsumed(int32_t value);
    TLinkTableType GetLinkTableType() const { return fLinkTableType; }
    // Stores any value; only FromJSON checks the ordinal range.
    void SetLinkTableType(TLinkTableType value) { fLinkTableType = value; }
    bool GetHasAddressWheel() const { return fHasAddressWheel; }
    void SetHasAddressWheel(bool value) { fHasAddressWheel = value; }
    bool GetHasSpaceWheel() const { return fHasSpaceWheel; }
    void SetHasSpaceWheel(bool value) { fHasSpaceWheel = value; }
    bool GetHasZoneWheel() const { return fHasZoneWheel; }
    void SetHasZoneWheel(bool value) { fHasZoneWheel = value; }
    const TGuid& GetDeviceImageUID() const { return fDeviceImageUID; }
    void SetDeviceImageUID(const TGuid& value) { fDeviceImageUID = value; }
    const std::string& GetFirmwareName() const { return fFirmwareName; }
    void SetFirmwareName(const std::string& value) { fFirmwareName = value; }
    int32_t GetMaxLinkEntries() const { return fMaxLinkEntries; }
    // Throws EModelError for a negative count.
    void SetMaxLinkEntries(int32_t value);

private:
    TGuid fUID;
    std::string fDeviceTypeName;
    std::string fVersion;
    std::string fDescription;
    TDbProductGroup fProductGroup;
    // These defaults match what Clear sets, so a constructed type and a cleared one look alike.
    int32_t fMaxBlockSizeTx = 128;
    int32_t fMaxBlockSizeRx = 128;
    std::string fLabelAbbr;
    int32_t fControlPowerSupplied = 0;
    int32_t fControlPowerConsumed = 0;
    int32_t fOutputPowerSupplied = 0;
    int32_t fOutputPowerConsumed = 0;
    int32_t fAuxPowerSupplied = 0;
    int32_t fAuxPowerConsumed = 0;
    TLinkTableType fLinkTableType = TLinkTableType::lttNone;
    bool fHasAddressWheel = false;
    bool fHasSpaceWheel = false;
    bool fHasZoneWheel = false;
    TGuid fDeviceImageUID;
    std::string fFirmwareName;
    int32_t fMaxLinkEntries = 0;
};

class TDbDeviceTypes : public TOwningList<TDbDeviceType> {
public:
    // The first type with that UID, or none.
    TDbDeviceType* DeviceTypeByUID(const TGuid& uid) const;
};

// Pairs a device type UID with a part template text and an active flag, which
// DeviceTypesByActiveLevelRead uses to choose the types it offers.
struct TDbDeviceTypePartTemplate {
    TGuid DeviceTypeUID;
    std::string PartTemplate;
    bool IsActive = false;

    void Clear() { *this = TDbDeviceTypePartTemplate{}; }
    // A plain member-wise copy, since the struct holds only value fields.
    void Assign(const TDbDeviceTypePartTemplate& source) { *this = source; }
};

class TDbDeviceTypePartTemplates : public TOwningList<TDbDeviceTypePartTemplate> {};

} // namespace brevanti

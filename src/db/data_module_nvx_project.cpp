/*
 * Reads library data (device types, product groups, channel types, device channels with their
 * processed types and EEPs, parameter enumerations and firmware versions) through named SQL
 * statements prepared on the connection that fConnectionSource hands out. The read methods report
 * errors through the returned TDbOperationResult instead of throwing: exceptions from preparing,
 * stepping or converting a column are loaded into the result, and inner catches let one bad row be
 * recorded while later rows are still read. Column helpers range-check enumerated ordinals and
 * masks, and GUID columns, stored without braces, get them back before parsing.
 */
#include "db/data_module_nvx_project.h"

#include "model/nvx_version.h"
#include "model/parameter_defn.h"
#include "model/project_device_channel.h"

#include <limits>

namespace brevanti {

namespace {

// The queries as the server dialect writes them; the application module strips "dbo." before first use.
const TNamedQuery kAccessQueries[] = {
    {"fdQryDeviceTypeById", "SELECT * FROM dbo.DeviceType\n"
                            "WHERE DeviceTypeId = :DEVICETYPEID"},
    {"fdQryProductGroupById", "SELECT * FROM dbo.ProductGroup\n"
                              "WHERE ProductGroupId = :PRODUCTGROUPID"},
    {"fdQryDevicesChannels", "SELECT * FROM dbo.DeviceChannel\n"
                             "WHERE DeviceTypeId = :DEVICETYPEID\n"
                             "ORDER BY DeviceChannelIdx ASC"},
    {"fdQryDeviceChannelTypeById", "SELECT * FROM dbo.DeviceChannelType\n"
                                   "WHERE DeviceChannelTypeId = :DEVICECHANNELTYPEID"},
    {"fdQryRxTypesForDevChannel",
     "SELECT dbo.NvxChannelFuncRx.DeviceChannelTypeId, dbo.DeviceChannelType.DeviceChannelTypeName, "
     "dbo.DeviceChannelType.IsMsc\n"
     "FROM dbo.NvxChannelFuncRx INNER JOIN dbo.DeviceChannelType ON "
     "dbo.NvxChannelFuncRx.DeviceChannelTypeId = dbo.DeviceChannelType.DeviceChannelTypeId\n"
     "WHERE dbo.NvxChannelFuncRx.DeviceChannelId = :DeviceChannelId\n"
     "ORDER BY DeviceChannelTypeName ASC"},
    {"fdQryRxEepsForDevChannel", "SELECT EEP\n"
                                 "FROM dbo.NvxChannelEepRx\n"
                                 "WHERE DeviceChannelId=:DeviceChannelId\n"
                                 "ORDER BY EEP ASC"},
    {"fdQryTxEepsForDevChannel", "SELECT EEP\n"
                                 "FROM dbo.NvxChannelEepTx\n"
                                 "WHERE DeviceChannelId=:DeviceChannelId\n"
                                 "ORDER BY EEP ASC"},
    {"fdQryEnumerationByParam", "SELECT * FROM dbo.Enumeration\n"
                                "WHERE ParamDefnId=:ParamDefnId\n"
                                "ORDER BY EnumerationValue ASC"},
    {"fdQryDeviceTypesByActiveRead",
     "SELECT  DISTINCT dbo.DeviceType.*, dbo.ProductGroup.ProductGroupName\n"
     "FROM (dbo.DeviceType INNER JOIN dbo.DeviceTypePartTemplate ON "
     "DeviceType.DeviceTypeId=DeviceTypePartTemplate.DeviceTypeId)\n"
     "INNER JOIN dbo.ProductGroup on DeviceType.ProductGroupId=ProductGroup.ProductGroupId\n"
     "WHERE IsActive >= :ActiveLevel\n"
     "ORDER BY TypeName ASC"},
    {"fdQryDeviceTypesByFirmwareName", "SELECT * FROM dbo.DeviceType\n"
                                       "WHERE FirmwareName = :FIRMWARENAME\n"
                                       "ORDER BY Version"},
};

// Enumerated columns hold ordinals; a value outside the type is a damaged row, not a new kind.
template <typename E> E OrdinalFromColumn(const TSqliteStatement& row, std::string_view column, int64_t max) {
    // Out of range throws and the caller's catch records it; e.g. -1 gives "Invalid value -1 in
    // field 'LinkTableType'".
    const int64_t value = row.AsInt64(column);
    if (value < 0 || value > max)
        throw ESqliteError("Invalid value " + std::to_string(value) + " in field '" + std::string(column) + "'");
    return static_cast<E>(value);
}

// Read as 64 bits so that negatives and values wider than 32 bits can be seen before narrowing; -3
// and 4294967296 both come back as 0xFFFFFFFF.
uint32_t MaskFromColumn(const TSqliteStatement& row, std::string_view column) {
    const int64_t value = row.AsInt64(column);
    // Out-of-range values go to the setter as an out-of-range mask, so its own message reports them.
    if (value < 0 || value > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

} // namespace

// GUIDs are bound as text without braces; GuidFromColumn adds braces back before parsing, so the
// two match.
std::string DbStringForGUID(const TGuid& guid) {
    return guid.ToStringNoBraces();
}

// fQueries is a copy of the static table; Query looks names up in it.
TDataModuleNvxProject::TDataModuleNvxProject() : fQueries(std::begin(kAccessQueries), std::end(kAccessQueries)) {}

// Linear search on the exact name; an unknown name throws, and each read method's catch turns that
// into a failed result.
const TNamedQuery& TDataModuleNvxProject::Query(std::string_view name) const {
    for (const auto& query : fQueries)
        if (query.Name == name)
            return query;
    throw ESqliteError("Unknown query " + std::string(name));
}

// Without a connection source every read fails with "The library database is not open" in its
// result.
TSqliteStatement TDataModuleNvxProject::Prepare(std::string_view queryName) {
    if (!fConnectionSource)
        throw ESqliteError("The library database is not open");
    return fConnectionSource().Prepare(Query(queryName).SQL);
}

// Braces are added for TGuid::Parse; a parse failure propagates to the caller's catch and fails
// that row or read.
TGuid TDataModuleNvxProject::GuidFromColumn(const TSqliteStatement& row, std::string_view column) {
    return TGuid::Parse("{" + row.AsText(column) + "}");
}

// An empty column means no reference and gives kEmptyGuid instead of a parse failure; used for the
// optional DeviceImageId.
TGuid TDataModuleNvxProject::GuidFromColumnOrEmpty(const TSqliteStatement& row, std::string_view column) {
    const std::string text = row.AsText(column);
    if (text.empty())
        return kEmptyGuid;
    return TGuid::Parse("{" + text + "}");
}

// The setters run in order, so an exception from a later column, e.g. an out-of-range
// LinkTableType, leaves the earlier fields set.
void TDataModuleNvxProject::FillDeviceTypeFromRow(const TSqliteStatement& row, TDbDeviceType& deviceType) {
    deviceType.SetUID(GuidFromColumn(row, "DeviceTypeId"));
    deviceType.SetDeviceTypeName(row.AsText("TypeName"));
    deviceType.SetVersion(row.AsText("Version"));
    deviceType.SetDescription(row.AsText("Description"));
    deviceType.SetMaxBlockSizeTx(row.AsInteger("BlockSizeTx"));
    deviceType.SetMaxBlockSizeRx(row.AsInteger("BlockSizeRx"));
    deviceType.SetLabelAbbreviation(row.AsText("LabelAbbr"));
    deviceType.SetControlPowerSupplied(row.AsInteger("ControlPowerSupplied"));
    deviceType.SetControlPowerConsumed(row.AsInteger("ControlPowerConsumed"));
    deviceType.SetOutputPowerSupplied(row.AsInteger("OutputPowerSupplied"));
    deviceType.SetOutputPowerConsumed(row.AsInteger("OutputPowerConsumed"));
    deviceType.SetAuxPowerSupplied(row.AsInteger("AuxPowerSupplied"));
    deviceType.SetAuxPowerConsumed(row.AsInteger("AuxPowerConsumed"));
    deviceType.SetLinkTableType(OrdinalFromColumn<TLinkTableType>(row, "LinkTableType", kLinkTableTypeMax));
    deviceType.SetHasAddressWheel(row.AsBoolean("AddressWheel"));
    deviceType.SetHasSpaceWheel(row.AsBoolean("SpaceWheel"));
    deviceType.SetHasZoneWheel(row.AsBoolean("ZoneWheel"));
    deviceType.SetDeviceImageUID(GuidFromColumnOrEmpty(row, "DeviceImageId"));
    deviceType.SetFirmwareName(row.AsText("FirmwareName"));
    deviceType.SetMaxLinkEntries(row.AsInteger("MaxLinkEntries"));
}

// The type is cleared first; an ID with no row returns a result with no failure and the type as
// Clear left it, so callers cannot tell not-found from the result alone.
TDbOperationResult TDataModuleNvxProject::DeviceTypeRead(const TGuid& deviceTypeUID, TDbDeviceType& deviceType) {
    TDbOperationResult result;
    deviceType.Clear();
    try {
        int32_t productGroupId = 0;
        bool found = false;
        {
            auto query = Prepare("fdQryDeviceTypeById");
            query.BindText(":DEVICETYPEID", DbStringForGUID(deviceTypeUID));
            if (query.Step()) {
                found = true;
                FillDeviceTypeFromRow(query, deviceType);
                productGroupId = query.AsInteger("ProductGroupId");
            }
        }
        if (found) {
            TDbProductGroup group;
            // A missing or unreadable group is reported as a foreign-key violation while the
            // type's own fields stay filled.
            if (ProductGroupRead(productGroupId, group).NoError)
                deviceType.SetProductGroup(group);
            else
                result.SetFailure(TDbErrorKind::ekFKViolated, kProductGroupForDeviceTypeMessage);
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

// With no row the group is left as passed in and the result carries ekNoDataFound.
TDbOperationResult TDataModuleNvxProject::ProductGroupRead(int32_t productGroupId, TDbProductGroup& productGroup) {
    TDbOperationResult result;
    try {
        auto query = Prepare("fdQryProductGroupById");
        query.BindInt64(":PRODUCTGROUPID", productGroupId);
        if (query.Step()) {
            productGroup.GroupId = query.AsInteger("ProductGroupId");
            productGroup.GroupName = query.AsText("ProductGroupName");
        } else {
            result.SetFailure(TDbErrorKind::ekNoDataFound, kNoProductGroupMessage);
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

TDbOperationResult TDataModuleNvxProject::DeviceChannelTypeRead(int32_t id, TDbDeviceChannelType& deviceChannelType) {
    TDbOperationResult result;
    // Reset before the query so that a failed or empty lookup leaves id -1, no name and not MSC
    // rather than the caller's old values.
    deviceChannelType.DeviceChannelTypeId = -1;
    deviceChannelType.DeviceChannelTypeName.clear();
    deviceChannelType.IsMSC = false;
    try {
        auto query = Prepare("fdQryDeviceChannelTypeById");
        query.BindInt64(":DEVICECHANNELTYPEID", id);
        if (query.Step()) {
            deviceChannelType.DeviceChannelTypeId = query.AsInteger("DeviceChannelTypeId");
            deviceChannelType.DeviceChannelTypeName = query.AsText("DeviceChannelTypeName");
            deviceChannelType.IsMSC = query.AsBoolean("IsMsc");
        } else {
            result.SetFailure(TDbErrorKind::ekNoDataFound, kNoDeviceChannelTypeMessage);
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

// Works in two passes: the first collects the channel rows, the second builds each channel and
// runs its per-channel queries. A failure to prepare or step the channel query returns early with
// the rows already collected left unbuilt, while a bad column skips only its row.
TDbOperationResult TDataModuleNvxProject::ProjectChannelsForDeviceTypeRead(const TDbDeviceType& deviceType,
                                                                           TProjectDeviceChannels& channelList) {
    TDbOperationResult result;
    channelList.Clear();
    // The channel rows are collected first so that no two cursors are open at once.
    struct TChannelRow {
        TGuid UID;
        std::string Name;
        int32_t Index = 0;
        int32_t ChannelTypeId = 0;
        TDbRadioIdType RadioIdType = TDbRadioIdType::ritBase;
        uint32_t RxMask = 0;
        uint32_t TxMask = 0;
    };
    std::vector<TChannelRow> rows;
    try {
        auto query = Prepare("fdQryDevicesChannels");
        query.BindText(":DEVICETYPEID", DbStringForGUID(deviceType.GetUID()));
        while (query.Step()) {
            try {
                TChannelRow row;
                row.UID = GuidFromColumn(query, "DeviceChannelId");
                row.Name = query.AsText("DeviceChannelName");
                row.Index = query.AsInteger("DeviceChannelIdx");
                row.ChannelTypeId = query.AsInteger("DeviceChannelTypeId");
                // Only the byte range 0..255 is checked here, not whether the value names a member
                // of TDbRadioIdType.
                row.RadioIdType = OrdinalFromColumn<TDbRadioIdType>(query, "RadioIdType", 255);
                row.RxMask = MaskFromColumn(query, "MscFuncRxMask");
                row.TxMask = MaskFromColumn(query, "MscFuncTxMask");
                rows.push_back(std::move(row));
            } catch (const std::exception& e) {
                result.LoadFromException(e);
            }
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
        return result;
    }

    // The channel cursor is closed here, so the nested Prepare calls below run one at a time.
    for (const TChannelRow& row : rows) {
        try {
            TDbDeviceChannelType channelType;
            // A channel whose type cannot be read is still built, without EEPs and with no channel
            // type set.
            const bool typeRead = DeviceChannelTypeRead(row.ChannelTypeId, channelType).NoError;
            // Product group id 1 and MSC channel types give a channel built without EEPs; e.g. a
            // non-MSC channel of a group 3 type whose channel type reads gets withEeps true.
            const bool withEeps = typeRead && deviceType.GetProductGroup().GroupId != 1 && !channelType.IsMSC;
            auto channel = std::make_unique<TProjectDeviceChannel>(withEeps);
            TDbDeviceChannel& library = channel->Channel();
            library.SetDeviceTypeUID(deviceType.GetUID());
            library.SetUID(row.UID);
            library.SetDeviceChannelName(row.Name);
            library.SetDeviceChannelIndex(row.Index);
            library.SetRadioIdType(row.RadioIdType);
            library.SetMSCFunctionsRxMask(row.RxMask);
            library.SetMSCFunctionsTxMask(row.TxMask);
            if (typeRead)
                library.SetDeviceChannelType(channelType);

            // The channel ID is bound as braceless text to each of the following queries.
            const std::string channelId = DbStringForGUID(row.UID);
            try {
                auto rxTypes = Prepare("fdQryRxTypesForDevChannel");
                rxTypes.BindText(":DeviceChannelId", channelId);
                while (rxTypes.Step()) {
                    TDbDeviceChannelType processed;
                    processed.DeviceChannelTypeId = rxTypes.AsInteger("DeviceChannelTypeId");
                    processed.DeviceChannelTypeName = rxTypes.AsText("DeviceChannelTypeName");
                    processed.IsMSC = rxTypes.AsBoolean("IsMsc");
                    library.AddRxChannelTypeProcessed(processed);
                }
            } catch (const std::exception& e) {
                result.LoadFromException(e);
            }
            // EEP lists are read only when the channel is an EEP channel; clearing first keeps the
            // lists from growing on top of anything already in them.
            if (TDbDeviceChannelEep* eepChannel = library.AsEepChannel()) {
                eepChannel->RxEEPs().clear();
                eepChannel->TxEEPs().clear();
                // Each query name is paired with the list it fills, so a failure of the Rx query
                // still lets the Tx query run.
                for (auto [queryName, list] : {std::pair{"fdQryRxEepsForDevChannel", &eepChannel->RxEEPs()},
                                               std::pair{"fdQryTxEepsForDevChannel", &eepChannel->TxEEPs()}}) {
                    try {
                        auto eeps = Prepare(queryName);
                        eeps.BindText(":DeviceChannelId", channelId);
                        while (eeps.Step())
                            list->push_back(eeps.AsText("EEP"));
                    } catch (const std::exception& e) {
                        result.LoadFromException(e);
                    }
                }
            }
            // The channel is added even when a nested query failed, so the list can hold channels
            // with partial Rx types or EEPs while the result reports the error.
            channelList.Add(std::move(channel));
        } catch (const std::exception& e) {
            // Only an exception while building the channel itself drops it from the list.
            result.LoadFromException(e);
        }
    }
    return result;
}

// onlyActive binds 1, keeping types with IsActive 1 or more; otherwise 0 admits every row with
// IsActive 0 or more. The join with DeviceTypePartTemplate keeps only types that have a part
// template, and DISTINCT removes the duplicates that several templates would cause.
TDbOperationResult TDataModuleNvxProject::DeviceTypesByActiveLevelRead(TDbDeviceTypes& deviceTypes, bool onlyActive) {
    TDbOperationResult result;
    deviceTypes.Clear();
    try {
        auto query = Prepare("fdQryDeviceTypesByActiveRead");
        query.BindInt64(":ActiveLevel", onlyActive ? 1 : 0);
        while (query.Step()) {
            // A damaged row is passed over and reported; the other types are still offered.
            try {
                auto deviceType = std::make_unique<TDbDeviceType>();
                FillDeviceTypeFromRow(query, *deviceType);
                TDbProductGroup group;
                // The group comes from the joined columns, so no ProductGroupRead query runs per
                // row.
                group.GroupId = query.AsInteger("ProductGroupId");
                group.GroupName = query.AsText("ProductGroupName");
                deviceType->SetProductGroup(group);
                deviceTypes.Add(std::move(deviceType));
            } catch (const std::exception& e) {
                result.LoadFromException(e);
            }
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

// The enumeration map is not cleared: values already in it count as duplicates. The first bad or
// duplicate row stops the read, keeping the entries added before it.
TDbOperationResult TDataModuleNvxProject::EnumerationsRead(TDbParameterDefn& parameterDefn) {
    TDbOperationResult result;
    try {
        auto query = Prepare("fdQryEnumerationByParam");
        query.BindText(":ParamDefnId", DbStringForGUID(parameterDefn.GetUID()));
        while (query.Step()) {
            // Options must fit in 32 bits; e.g. -1 or 4294967296 throws and ends the read.
            const int64_t option = query.AsInt64("EnumerationValue");
            if (option < 0 || option > std::numeric_limits<uint32_t>::max())
                throw ESqliteError("Invalid enumeration value " + std::to_string(option));
            const auto [it, inserted] =
                parameterDefn.Enumerations().emplace(static_cast<uint32_t>(option), query.AsText("EnumerationName"));
            if (!inserted)
                throw ESqliteError("Duplicate enumeration value " + std::to_string(option) + " for parameter " +
                                   parameterDefn.GetParameterName());
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

// Rows come in the order of the Version column; rows whose version text does not parse or whose
// DeviceTypeId is not a GUID are skipped with their error recorded, and the others are still
// listed.
TDbOperationResult TDataModuleNvxProject::FirmwareVersionsForFirmwareName(const std::string& firmwareName,
                                                                          TNvxVersionList& versionList) {
    TDbOperationResult result;
    versionList.Clear();
    try {
        auto query = Prepare("fdQryDeviceTypesByFirmwareName");
        query.BindText(":FIRMWARENAME", firmwareName);
        while (query.Step()) {
            const std::string text = query.AsText("Version");
            std::unique_ptr<TNvxVersion> version;
            try {
                version = std::make_unique<TNvxVersion>(text);
            } catch (const std::exception&) {
                // The message carries the offending version text so that the report names the row.
                result.LoadFromError(std::string(kInvalidVersionMessage) + text);
                continue;
            }
            try {
                // Each version is tagged with the GUID of the device type it came from.
                version->SetTagGUID(GuidFromColumn(query, "DeviceTypeId"));
            } catch (const std::exception& e) {
                result.LoadFromException(e);
                continue;
            }
            versionList.AddItem(std::move(version));
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

} // namespace brevanti

#pragma once

#include "db/sqlite_database.h"
#include "model/db_operation_result.h"
#include "model/device_channel.h"
#include "model/device_type.h"
#include "model/guid.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanti {

class TDbParameterDefn;
class TNvxVersionList;
class TProjectDeviceChannels;

// One named, parameterised statement of a module.
struct TNamedQuery {
    std::string Name;
    std::string SQL;
};

// Operation-specific texts of the library reads.
inline constexpr const char* kProductGroupForDeviceTypeMessage =
    "Unable to load product group information for device type";
inline constexpr const char* kNoProductGroupMessage = "No product group record found";
inline constexpr const char* kNoDeviceChannelTypeMessage = "No device channel type record found";
inline constexpr const char* kInvalidVersionMessage = "Invalid version number in database:";

// The library access module: one query per library read and one operation per record kind. Its query texts are
// kept in the server dialect (tables prefixed "dbo.") and rewritten for SQLite by the application module at
// start-up. Every operation catches what goes wrong inside it and reports it in its result.
class TDataModuleNvxProject {
public:
    // Supplies the open connection (opening it on first use) or raises.
    using TConnectionSource = std::function<TSqliteConnection&()>;

    TDataModuleNvxProject();

    void SetConnectionSource(TConnectionSource source) { fConnectionSource = std::move(source); }
    std::vector<TNamedQuery>& Queries() { return fQueries; }
    const TNamedQuery& Query(std::string_view name) const;

    TDbOperationResult DeviceTypeRead(const TGuid& deviceTypeUID, TDbDeviceType& deviceType);
    TDbOperationResult ProductGroupRead(int32_t productGroupId, TDbProductGroup& productGroup);
    TDbOperationResult DeviceChannelTypeRead(int32_t id, TDbDeviceChannelType& deviceChannelType);
    TDbOperationResult ProjectChannelsForDeviceTypeRead(const TDbDeviceType& deviceType,
                                                        TProjectDeviceChannels& channelList);
    TDbOperationResult DeviceTypesByActiveLevelRead(TDbDeviceTypes& deviceTypes, bool onlyActive);
    TDbOperationResult EnumerationsRead(TDbParameterDefn& parameterDefn);
    TDbOperationResult FirmwareVersionsForFirmwareName(const std::string& firmwareName, TNvxVersionList& versionList);

    // Row-to-record rules shared with the application module.
    static TGuid GuidFromColumn(const TSqliteStatement& row, std::string_view column);
    static TGuid GuidFromColumnOrEmpty(const TSqliteStatement& row, std::string_view column);
    // Every DeviceType column except the product group; a rejected value raises, keeping the columns before it.
    static void FillDeviceTypeFromRow(const TSqliteStatement& row, TDbDeviceType& deviceType);

private:
    TSqliteStatement Prepare(std::string_view queryName);

    std::vector<TNamedQuery> fQueries;
    TConnectionSource fConnectionSource;
};

// GUID text as the library stores it: 36 characters without braces.
std::string DbStringForGUID(const TGuid& guid);

} // namespace brevanti

/*
 * Decides whether a newly built library file is usable before it replaces the old one.
 * LibraryReaderSchema lists the tables and columns the readers need. MissingLibrarySchema checks
 * that list against an open connection and reports the first gap. CheckLibraryFile opens the file
 * read-only and runs that check. It then picks one device type id and reads that type through a
 * TdmBrevanti on the same path as a default device. Each failure is returned as an error text in
 * the result rather than raised.
 */
#include "db/library_check.h"

#include "db/dm_brevanti.h"
#include "model/device_type.h"
#include "model/project_device.h"

#include <algorithm>
#include <cctype>

namespace brevanti {

const std::vector<TLibraryTableColumns>& LibraryReaderSchema() {
    // A function-local static built on the first call, so the returned reference stays valid for
    // the life of the program. Tables are checked in this order, so the gap reported is the first
    // one found in this list.
    static const std::vector<TLibraryTableColumns> kSchema = {
        {"DeviceType", {"DeviceTypeId",         "TypeName",
                        "ProductGroupId",       "Version",
                        "Description",          "BlockSizeTx",
                        "BlockSizeRx",          "LabelAbbr",
                        "ControlPowerSupplied", "ControlPowerConsumed",
                        "OutputPowerSupplied",  "OutputPowerConsumed",
                        "AuxPowerSupplied",     "AuxPowerConsumed",
                        "LinkTableType",        "AddressWheel",
                        "SpaceWheel",           "ZoneWheel",
                        "DeviceImageId",        "FirmwareName",
                        "MaxLinkEntries"}},
        {"ProductGroup", {"ProductGroupId", "ProductGroupName"}},
        {"DeviceChannel",
         {"DeviceChannelId", "DeviceTypeId", "DeviceChannelName", "DeviceChannelIdx", "DeviceChannelTypeId",
          "RadioIdType", "MscFuncRxMask", "MscFuncTxMask"}},
        {"DeviceChannelType", {"DeviceChannelTypeId", "DeviceChannelTypeName", "IsMsc"}},
        {"NvxChannelFuncRx", {"DeviceChannelId", "DeviceChannelTypeId"}},
        {"NvxChannelEepRx", {"DeviceChannelId", "EEP"}},
        {"NvxChannelEepTx", {"DeviceChannelId", "EEP"}},
        {"ParamInstance",
         {"ParamInstanceId", "ParamDefnId", "DeviceChannelId", "StorageByteCount", "BigEndian", "StartAddrOperating",
          "StartAddrFactoryDefault", "StartAddrPreComm", "ParamMin", "ParamMax", "ParamDefault", "ParamDecimalPlaces",
          "EngMin", "EngMax", "EngMapFunction", "EnumMap"}},
        {"ParamDefn", {"ParamDefnId", "ParamTypeId", "ParamName", "ParamDescr", "UserLevel"}},
        {"ParamType", {"ParamTypeId", "ParamTypeName", "DisplayOrder", "Units", "UnitsAbbr"}},
        {"Enumeration", {"ParamDefnId", "EnumerationName", "EnumerationValue"}},
        {"DeviceTypePartTemplate", {"PartTemplate", "DeviceTypeId", "IsActive"}},
        {"DeviceImage", {"DeviceImageId", "DeviceImageName", "Description", "DeviceImage"}},
    };
    return kSchema;
}

std::string MissingLibrarySchema(TSqliteConnection& connection) {
    for (const auto& table : LibraryReaderSchema()) {
        if (!connection.TableExists(table.Table))
            return std::string("table ") + table.Table;
        std::vector<std::string> present;
        auto info = connection.Prepare("SELECT name FROM pragma_table_info(?)");
        info.BindText(1, table.Table);
        while (info.Step())
            present.push_back(info.AsText("name"));
        for (const char* column : table.Columns) {
            bool found = false;
            // Names match regardless of ASCII case, as SQLite identifiers do: a column stored as
            // "typename" satisfies "TypeName". The size test runs first so std::equal never reads
            // past the end of the shorter text.
            for (const auto& name : present)
                found = found || (name.size() == std::string_view(column).size() &&
                                  std::equal(name.begin(), name.end(), column, [](char a, char b) {
                                      return std::tolower(static_cast<unsigned char>(a)) ==
                                             std::tolower(static_cast<unsigned char>(b));
                                  }));
            if (!found)
                return std::string("column ") + table.Table + "." + column;
        }
    }
    return {};
}

TDbOperationResult CheckLibraryFile(const std::string& path) {
    TDbOperationResult result;
    std::string trialTypeId;
    try {
        TSqliteConnection connection;
        connection.Open(path, TSqliteConnection::TOpenMode::omReadOnly);
        if (const std::string missing = MissingLibrarySchema(connection); !missing.empty()) {
            result.LoadFromError("The new library lacks " + missing);
            return result;
        }
        // Prefer a type that is offered for projects; any type will do when none is.
        auto offered =
            connection.Prepare("SELECT DeviceType.DeviceTypeId FROM DeviceType INNER JOIN DeviceTypePartTemplate ON "
                               "DeviceType.DeviceTypeId = DeviceTypePartTemplate.DeviceTypeId WHERE IsActive >= 1 "
                               "ORDER BY TypeName LIMIT 1");
        // Ordering by TypeName makes the choice repeatable between runs on the same file.
        if (offered.Step())
            trialTypeId = offered.AsText("DeviceTypeId");
        // This statement is prepared even when a type was already found, but it is stepped only
        // when trialTypeId is still empty; a NULL id from the first query also falls through to
        // here.
        auto any = connection.Prepare("SELECT DeviceTypeId FROM DeviceType ORDER BY TypeName LIMIT 1");
        if (trialTypeId.empty() && any.Step())
            trialTypeId = any.AsText("DeviceTypeId");
    } catch (const std::exception& e) {
        result.LoadFromError(std::string("The new library cannot be read: ") + e.what());
        return result;
    }
    if (trialTypeId.empty()) {
        result.LoadFromError("The new library holds no device types");
        return result;
    }
    // The stored id is wrapped in braces before parsing; an id that still fails to parse is
    // reported with its raw text.
    const auto uid = TGuid::TryParse("{" + trialTypeId + "}");
    if (!uid) {
        result.LoadFromError("The new library holds an invalid device type id: " + trialTypeId);
        return result;
    }
    // The read-only connection ended with the try block, so this probe holds the only handle this
    // function has open on the file.
    TdmBrevanti probe(path);
    TDbDevice device;
    // The trial read goes through the library's own reader, so rows the schema check cannot judge,
    // such as wrong value types, fail here.
    const TDbOperationResult read = probe.SqliteProjectDeviceReadAsDefault(*uid, device);
    if (!read.NoError) {
        result.LoadFromError("A trial read of the new library failed: " + read.ErrorMessage);
        return result;
    }
    return result;
}

} // namespace brevanti

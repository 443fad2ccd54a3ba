/*
 * Implements the application data module over a read-only SQLite library file. Construction fixes
 * the library path, strips the server schema prefix from the access module's queries and hands
 * that module a callback to this object's lazily opened connection, so every library read shares
 * one connection. Most reads forward to the access module. The device pictures and the parameter
 * settings of default project devices are read here with their own queries, which name tables
 * without the prefix and so need no rewriting.
 */
#include "db/dm_brevanti.h"

#include "db/working_folder.h"
#include "model/device_image.h"
#include "model/project_device.h"
#include "model/project_devices.h"

#include <filesystem>

namespace brevanti {

namespace {

// Reads every parameter of one library channel with its definition and type; ParamType.* supplies
// the ParamTypeId, ParamTypeName, DisplayOrder, Units and UnitsAbbr columns that
// ReadChannelSettings reads by name.
const char* const kProjectDeviceReadChannelsDefaults =
    "SELECT DISTINCT ParamInstance.ParamInstanceId, ParamInstance.StorageByteCount, ParamInstance.BigEndian, "
    "ParamInstance.StartAddrOperating, ParamInstance.StartAddrFactoryDefault, ParamInstance.StartAddrPreComm, "
    "ParamInstance.ParamMin, ParamInstance.ParamMax, ParamInstance.ParamDefault, ParamInstance.EngMin, "
    "ParamInstance.EngMax, ParamInstance.EngMapFunction, ParamInstance.ParamDecimalPlaces, ParamInstance.EnumMap, "
    "ParamDefn.ParamDefnId, ParamDefn.ParamName, ParamDefn.ParamDescr, ParamDefn.UserLevel, ParamType.*\n"
    "FROM DeviceChannel\n"
    "INNER JOIN ParamInstance ON DeviceChannel.DeviceChannelId = ParamInstance.DeviceChannelId\n"
    "INNER JOIN ParamDefn ON ParamInstance.ParamDefnId = ParamDefn.ParamDefnId\n"
    "INNER JOIN ParamType ON ParamDefn.ParamTypeId = ParamType.ParamTypeId\n"
    "WHERE DeviceChannel.DeviceChannelId = :DeviceChannelId\n"
    "ORDER By ParamInstance.ParamInstanceId, ParamDefn.ParamDefnId";

const char* const kDeviceImagesRead = "SELECT * FROM DeviceImage";

// Definitions with this ParamTypeId get their option texts through EnumerationsRead.
constexpr int32_t kEnumerationParamTypeId = 3;

} // namespace

TdmBrevanti::TdmBrevanti(std::string databasePath) : fDatabasePath(std::move(databasePath)) {
    // Runs in the body, after every member is constructed, so the path, connection and access
    // module all exist when it is called.
    DataModuleCreate();
}

TdmBrevanti::~TdmBrevanti() = default;

void TdmBrevanti::DataModuleCreate() {
    // An empty path falls back to the working folder's library on every construction.
    if (fDatabasePath.empty())
        fDatabasePath = WorkingLibraryPath();
    // Must come before any read: the access module's queries still carry the "dbo." prefix until
    // they are rewritten here.
    LocalizeNvxProjectDataModule();
    // The callback captures this; copying is deleted, so no copy can carry a source bound to
    // another instance's connection.
    fNvxProject.SetConnectionSource([this]() -> TSqliteConnection& { return Connection(); });
}

void TdmBrevanti::LocalizeQuery(TNamedQuery& query) {
    // Each search restarts at the erase position, so adjacent prefixes are all removed:
    // "dbo.dbo.DeviceType" becomes "DeviceType".
    for (size_t at = query.SQL.find("dbo."); at != std::string::npos; at = query.SQL.find("dbo.", at))
        query.SQL.erase(at, 4);
}

void TdmBrevanti::LocalizeNvxProjectDataModule() {
    for (TNamedQuery& query : fNvxProject.Queries())
        LocalizeQuery(query);
}

// Every read goes through here, so the first read opens the connection and later ones reuse it.
TSqliteConnection& TdmBrevanti::Connection() {
    if (!fConnection.IsOpen()) {
        // Checking first lets a missing library be reported with its path instead of being opened.
        if (!std::filesystem::exists(fDatabasePath))
            throw ESqliteError("The device library " + fDatabasePath + " does not exist");
        fConnection.Open(fDatabasePath, TSqliteConnection::TOpenMode::omReadOnly);
    }
    return fConnection;
}

TDbOperationResult TdmBrevanti::OpenConnection() {
    TDbOperationResult result;
    try {
        TSqliteConnection& connection = Connection();
        // Opening is lazy in the engine; a query shows whether the file really is a database.
        connection.Execute("SELECT count(*) FROM sqlite_master");
    } catch (const std::exception& e) {
        // Closing after a failed check makes the next Connection call retry the open rather than
        // reuse a connection to a file that is not a database.
        fConnection.Close();
        result.LoadFromException(e);
    }
    return result;
}

TDbOperationResult TdmBrevanti::DeviceTypeRead(const TGuid& deviceTypeUID, TDbDeviceType& deviceType) {
    return fNvxProject.DeviceTypeRead(deviceTypeUID, deviceType);
}

TDbOperationResult TdmBrevanti::DeviceTypesByActiveLevelRead(TDbDeviceTypes& deviceTypes, bool onlyActive) {
    return fNvxProject.DeviceTypesByActiveLevelRead(deviceTypes, onlyActive);
}

TDbOperationResult TdmBrevanti::ProjectChannelsForDeviceTypeRead(const TDbDeviceType& deviceType,
                                                                 TProjectDeviceChannels& channels) {
    return fNvxProject.ProjectChannelsForDeviceTypeRead(deviceType, channels);
}

TDbOperationResult TdmBrevanti::EnumerationsRead(TDbParameterDefn& parameterDefn) {
    return fNvxProject.EnumerationsRead(parameterDefn);
}

TDbOperationResult TdmBrevanti::FirmwareVersionsForFirmwareName(const std::string& firmwareName,
                                                                TNvxVersionList& versions) {
    return fNvxProject.FirmwareVersionsForFirmwareName(firmwareName, versions);
}

TDbOperationResult TdmBrevanti::DeviceImagesRead(TDbDeviceImages& deviceImages) {
    TDbOperationResult result;
    // The list is emptied even when the read then fails, so the caller never keeps stale pictures.
    deviceImages.Clear();
    try {
        auto query = Connection().Prepare(kDeviceImagesRead);
        while (query.Step()) {
            // Per-row handling: a row with a bad value is recorded in the result and skipped, and
            // the rows after it are still read.
            try {
                auto image = std::make_unique<TDbDeviceImage>();
                image->SetUID(TDataModuleNvxProject::GuidFromColumn(query, "DeviceImageId"));
                image->SetDeviceImageName(query.AsText("DeviceImageName"));
                image->SetDescription(query.AsText("Description"));
                image->SetImage(query.AsBlob("DeviceImage"));
                // Added only after every column was accepted, so a half-filled image never enters
                // the list.
                deviceImages.Add(std::move(image));
            } catch (const std::exception& e) {
                result.LoadFromException(e);
            }
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

// Raises on any bad column; the settings added before that row stay in the channel, and the
// setting being built is dropped.
void TdmBrevanti::ReadChannelSettings(TProjectDeviceChannel& channel, TDbOperationResult& result) {
    // Emptied first so that a repeated read does not append a second copy of the settings.
    channel.Settings().Clear();
    const TDbDeviceChannel& library = channel.Channel();
    auto query = Connection().Prepare(kProjectDeviceReadChannelsDefaults);
    // Channels are keyed by GUID text, so the UID is bound in the library's 36-character form.
    query.BindText(":DeviceChannelId", DbStringForGUID(library.GetUID()));
    while (query.Step()) {
        auto setting = std::make_unique<TProjectDeviceSetting>();

        TDbParameterInstance& instance = setting->ParameterInstance();
        instance.SetUID(TDataModuleNvxProject::GuidFromColumn(query, "ParamInstanceId"));
        instance.SetParameterDefnId(TDataModuleNvxProject::GuidFromColumn(query, "ParamDefnId"));
        instance.SetDeviceChannelId(library.GetUID());
        // A stored count of zero or less is read as one byte.
        instance.SetStorageByteCount(std::max<int32_t>(1, query.AsInteger("StorageByteCount")));
        instance.SetBigEndian(query.AsBoolean("BigEndian"));
        instance.SetStartAddrOperating(query.AsText("StartAddrOperating"));
        instance.SetStartAddrPreCommission(query.AsText("StartAddrPreComm"));
        instance.SetStartAddrFactoryDefault(query.AsText("StartAddrFactoryDefault"));
        instance.SetParameterMin(query.AsDouble("ParamMin"));
        instance.SetParameterMax(query.AsDouble("ParamMax"));
        instance.SetParameterDefault(query.AsDouble("ParamDefault"));
        instance.SetParamDecimalPlaces(query.AsInteger("ParamDecimalPlaces"));
        instance.SetEngineeringMin(query.AsDouble("EngMin"));
        instance.SetEngineeringMax(query.AsDouble("EngMax"));
        instance.SetEngineeringMappingFunction(query.AsText("EngMapFunction"));
        instance.EnumerationMapFromString(query.AsText("EnumMap"));

        TDbParameterDefn& defn = setting->ParameterDefn();
        defn.SetUID(TDataModuleNvxProject::GuidFromColumn(query, "ParamDefnId"));
        defn.SetParameterName(query.AsText("ParamName"));
        defn.SetParameterTypeId(query.AsInteger("ParamTypeId"));
        const int64_t level = query.AsInt64("UserLevel");
        // Anything outside 0 to 255 cannot be held as a user level and aborts this channel's read.
        if (level < 0 || level > 255)
            throw ESqliteError("Invalid value " + std::to_string(level) + " in field 'UserLevel'");
        defn.SetUserLevel(static_cast<TDbUserLevel>(level));
        defn.SetDescription(query.AsText("ParamDescr"));
        if (defn.GetParameterTypeId() == kEnumerationParamTypeId) {
            // Without its option texts an enumeration cannot be shown or chosen; that is a failed read.
            const TDbOperationResult texts = fNvxProject.EnumerationsRead(defn);
            // Only a failure replaces the caller's result; a success leaves earlier failures
            // recorded there in place.
            if (!texts.NoError)
                result = texts;
        }

        TDbParameterType& type = setting->ParameterType();
        type.SetId(query.AsInteger("ParamTypeId"));
        type.SetParameterTypeName(query.AsText("ParamTypeName"));
        type.SetOrder(query.AsInteger("DisplayOrder"));
        type.SetUnits(query.AsText("Units"));
        type.SetUnitsAbbreviation(query.AsText("UnitsAbbr"));

        // A default device starts every setting at the library's default value.
        setting->SetValue(instance.GetParameterDefault());
        channel.Settings().Add(std::move(setting));
    }
}

TDbOperationResult TdmBrevanti::SqliteProjectDeviceReadAsDefault(const TGuid& deviceTypeUID, TDbDevice& device) {
    TDbOperationResult result;
    try {
        // Both parts are cleared first so a failed read leaves no records from an earlier device.
        device.DeviceType().Clear();
        device.Channels().Clear();
        result = fNvxProject.DeviceTypeRead(deviceTypeUID, device.DeviceType());
        // Without the device type there is no channel list to read, so the read stops here.
        if (!result.NoError)
            return result;
        // A failed channel read still goes on with the channels it did return; its failure stays
        // in the result unless a later one replaces it.
        result = fNvxProject.ProjectChannelsForDeviceTypeRead(device.DeviceType(), device.Channels());
        for (const auto& channel : device.Channels()) {
            try {
                // Each channel has its own try block, so one bad channel does not stop the
                // settings of the others.
                ReadChannelSettings(*channel, result);
            } catch (const std::exception& e) {
                result.LoadFromException(e);
            }
        }
    } catch (const std::exception& e) {
        result.LoadFromException(e);
    }
    return result;
}

TDbOperationResult TdmBrevanti::AddDefaultDevicesOfDeviceType(const TDbDeviceTypes& deviceTypes, TDbDevices& devices) {
    // Passes this module as the library, so every read the helper makes goes through the same
    // connection.
    return brevanti::AddDefaultDevicesOfDeviceType(*this, deviceTypes, devices);
}

} // namespace brevanti

#pragma once

#include "db/data_module_nvx_project.h"
#include "db/sqlite_database.h"
#include "model/device_library.h"

#include <string>

namespace brevanti {

class TDbDevices;
class TProjectDeviceChannel;

// The application data module: owns the library connection, knows where the library lives, adapts the access
// module's queries to SQLite, reads the device pictures and builds default project devices. It is the library
// the rest of the system codes against.
class TdmBrevanti : public IDeviceLibrary {
public:
    // databasePath: the library file; empty means the working folder's "NorvaleData.sdb".
    explicit TdmBrevanti(std::string databasePath = {});
    ~TdmBrevanti() override;
    TdmBrevanti(const TdmBrevanti&) = delete;
    TdmBrevanti& operator=(const TdmBrevanti&) = delete;

    const std::string& DatabasePath() const { return fDatabasePath; }
    // The connection opens on first use, read-only; a missing file is reported, never created.
    bool IsConnected() const { return fConnection.IsOpen(); }
    TDbOperationResult OpenConnection();
    // Finalizes nothing itself: every statement lives only inside one operation, so none is open here.
    void CloseConnection() { fConnection.Close(); }

    // Strips the server schema prefix from every query of the access module.
    void LocalizeNvxProjectDataModule();
    static void LocalizeQuery(TNamedQuery& query);

    TDataModuleNvxProject& NvxProject() { return fNvxProject; }

    // IDeviceLibrary
    TDbOperationResult DeviceTypeRead(const TGuid& deviceTypeUID, TDbDeviceType& deviceType) override;
    TDbOperationResult DeviceTypesByActiveLevelRead(TDbDeviceTypes& deviceTypes, bool onlyActive) override;
    TDbOperationResult ProjectChannelsForDeviceTypeRead(const TDbDeviceType& deviceType,
                                                        TProjectDeviceChannels& channels) override;
    TDbOperationResult EnumerationsRead(TDbParameterDefn& parameterDefn) override;
    TDbOperationResult FirmwareVersionsForFirmwareName(const std::string& firmwareName,
                                                       TNvxVersionList& versions) override;
    TDbOperationResult DeviceImagesRead(TDbDeviceImages& deviceImages) override;
    TDbOperationResult SqliteProjectDeviceReadAsDefault(const TGuid& deviceTypeUID, TDbDevice& device) override;

    // Adds one default device per listed type the list does not yet hold. The result is a failure when any read
    // failed; the devices that were read are added all the same.
    TDbOperationResult AddDefaultDevicesOfDeviceType(const TDbDeviceTypes& deviceTypes, TDbDevices& devices);

private:
    void DataModuleCreate();
    TSqliteConnection& Connection();
    void ReadChannelSettings(TProjectDeviceChannel& channel, TDbOperationResult& result);

    std::string fDatabasePath;
    TSqliteConnection fConnection;
    TDataModuleNvxProject fNvxProject;
};

} // namespace brevanti

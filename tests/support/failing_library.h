/*
 * Wraps another device library and forwards every read to it unchanged, except that reading a
 * default device fails for any type id the test has put into Failing. The wrapper holds only a
 * reference, so the wrapped library must outlive it. Failing can be changed between calls and
 * takes effect on the next read.
 */
#pragma once

#include "model/device_library.h"

#include <set>

namespace brevanti::test {

// The shipped library, with default devices of the listed types made unreadable.
class PartlyFailingLibrary : public IDeviceLibrary {
public:
    explicit PartlyFailingLibrary(IDeviceLibrary& library) : fLibrary(library) {}
    TDbOperationResult DeviceTypeRead(const TGuid& uid, TDbDeviceType& type) override {
        return fLibrary.DeviceTypeRead(uid, type);
    }
    TDbOperationResult DeviceTypesByActiveLevelRead(TDbDeviceTypes& types, bool onlyActive) override {
        return fLibrary.DeviceTypesByActiveLevelRead(types, onlyActive);
    }
    TDbOperationResult ProjectChannelsForDeviceTypeRead(const TDbDeviceType& type,
                                                        TProjectDeviceChannels& channels) override {
        return fLibrary.ProjectChannelsForDeviceTypeRead(type, channels);
    }
    TDbOperationResult EnumerationsRead(TDbParameterDefn& defn) override { return fLibrary.EnumerationsRead(defn); }
    TDbOperationResult FirmwareVersionsForFirmwareName(const std::string& name, TNvxVersionList& versions) override {
        return fLibrary.FirmwareVersionsForFirmwareName(name, versions);
    }
    TDbOperationResult DeviceImagesRead(TDbDeviceImages& images) override { return fLibrary.DeviceImagesRead(images); }
    TDbOperationResult SqliteProjectDeviceReadAsDefault(const TGuid& type, TDbDevice& device) override {
        // A listed type fails with ekOther without the wrapped library being called, and device is
        // left as the caller passed it.
        if (Failing.contains(type)) {
            TDbOperationResult result;
            result.SetFailure(TDbErrorKind::ekOther, "no product group");
            return result;
        }
        return fLibrary.SqliteProjectDeviceReadAsDefault(type, device);
    }
    // Public so that tests fill it directly.
    std::set<TGuid> Failing;

private:
    IDeviceLibrary& fLibrary;
};

} // namespace brevanti::test

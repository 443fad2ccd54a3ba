/*
 * Checks AddDefaultDevicesOfDeviceType against a fake IDeviceLibrary whose only working method
 * builds a one-channel default device, or fails for chosen types. The test gives three types: one
 * that fails, one that reads, and one that already has a device in the list. It then checks which
 * reads happened, what result is reported, and what was appended.
 */
#include "model/device_library.h"
#include "model/device_type.h"
#include "model/project_devices.h"

#include <gtest/gtest.h>

#include <set>

namespace brevanti {
namespace {

// A library whose default devices are one channel each; types listed in Failing cannot be read.
class FakeLibrary : public IDeviceLibrary {
public:
    TDbOperationResult DeviceTypeRead(const TGuid&, TDbDeviceType&) override { return {}; }
    TDbOperationResult DeviceTypesByActiveLevelRead(TDbDeviceTypes&, bool) override { return {}; }
    TDbOperationResult ProjectChannelsForDeviceTypeRead(const TDbDeviceType&, TProjectDeviceChannels&) override {
        return {};
    }
    TDbOperationResult EnumerationsRead(TDbParameterDefn&) override { return {}; }
    TDbOperationResult FirmwareVersionsForFirmwareName(const std::string&, TNvxVersionList&) override { return {}; }
    TDbOperationResult DeviceImagesRead(TDbDeviceImages&) override { return {}; }
    // Counts each call. A type in Failing gets an ekFKViolated failure and the device is left
    // untouched. Any other type gets its UID set and one default channel added.
    TDbOperationResult SqliteProjectDeviceReadAsDefault(const TGuid& type, TDbDevice& device) override {
        ++Reads;
        TDbOperationResult result;
        if (Failing.contains(type)) {
            result.SetFailure(TDbErrorKind::ekFKViolated, "Unable to load product group information for device type");
            return result;
        }
        device.DeviceType().SetUID(type);
        device.Channels().Add(std::make_unique<TProjectDeviceChannel>());
        return result;
    }

    std::set<TGuid> Failing;
    int Reads = 0;
};

// Broken fails and Relay is already present, so only Broken and Dimmer are read, giving Reads ==
// 2.
TEST(DefaultDevices, OnePerTypeNamedAfterItAndOnlyWhenItReads) {
    TDbDeviceTypes types;
    std::vector<TGuid> uids;
    for (const char* name : {"Broken", "Dimmer", "Relay"}) {
        auto type = std::make_unique<TDbDeviceType>();
        type->SetUID(TGuid::NewGuid());
        type->SetDeviceTypeName(name);
        uids.push_back(type->GetUID());
        types.Add(std::move(type));
    }
    FakeLibrary library;
    // Only the first type, "Broken", is made unreadable.
    library.Failing = {uids[0]};
    TDbDevices devices;
    auto present = std::make_unique<TDbDevice>();
    present->DeviceType().SetUID(uids[2]);
    devices.Add(std::move(present));

    const TDbOperationResult result = AddDefaultDevicesOfDeviceType(library, types, devices);
    // The failure of the first type stays visible although a later one reads; the type already present is not read
    // again.
    EXPECT_FALSE(result.NoError);
    EXPECT_EQ(result.ErrorKind, TDbErrorKind::ekFKViolated);
    EXPECT_EQ(library.Reads, 2);
    ASSERT_EQ(devices.Count(), 2);
    // The new device is appended after the present one, so it sits at index 1, and its description
    // comes from the type name.
    EXPECT_EQ(devices.Items(1).GetDeviceDescription(), "Dimmer");
    EXPECT_EQ(devices.Items(1).DeviceType().GetUID(), uids[1]);
    // The appended device's channel must already be findable through the list's channel lookup.
    EXPECT_NE(devices.ChannelByUID(devices.Items(1).Channels().Items(0).GetUID()), nullptr);
}

} // namespace
} // namespace brevanti

/*
 * Reads the sample device library through the TdmBrevanti data module and checks what comes back:
 * offered types, one type's columns, channels with their EEP lists, default settings, which
 * channel pairs can link, firmware version picks and images. The suite builds the library once
 * from the shipped document into a temporary folder. Each test copies that file into its own
 * working folder before creating a fresh module, so tests that alter rows leave the others alone.
 * Helpers find type ids by name with direct SQL and read default devices. The last test resets the
 * fixture for each case, runs damaging SQL and checks how the read reports it.
 */
#include "library_fixture.h"

#include "db/dm_brevanti.h"
#include "model/device_image.h"
#include "model/device_type.h"
#include "model/nvx_version.h"
#include "model/project_device.h"
#include "model/project_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace brevanti::testing {
namespace {

class SampleLibraryTest : public WorkingFolderTest {
protected:
    // Runs once for the whole suite, so the library is built from the document only once.
    static void SetUpTestSuite() {
        char folder[] = "/tmp/brevanti-sample-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        sTemplate = std::string(folder) + "/NorvaleData.sdb";
        BuildLibrary(SampleDocument(), sTemplate);
    }
    // Removes the template's whole temporary folder, not just the library file.
    static void TearDownTestSuite() { std::filesystem::remove_all(std::filesystem::path(sTemplate).parent_path()); }

    void SetUp() override {
        // The base SetUp must run first: it points XDG_DATA_HOME at this test's root, which
        // WorkingFolder() is derived from.
        WorkingFolderTest::SetUp();
        std::filesystem::create_directories(WorkingFolder());
        // The module is created after the copy, so it opens this test's own fresh library.
        std::filesystem::copy_file(sTemplate, LibraryPath());
        fApp = std::make_unique<TdmBrevanti>();
    }
    void TearDown() override {
        // The module is released before the base TearDown deletes the folder, so its connection
        // closes before its file is removed.
        fApp.reset();
        WorkingFolderTest::TearDown();
    }

    TdmBrevanti& App() { return *fApp; }
    // Damages the library on purpose; the module's connection is closed so the next read sees the change.
    void Execute(const std::string& sql) {
        // Closes the module's connection first, so its next read opens the file again and sees the
        // change.
        fApp->CloseConnection();
        ExecuteOn(LibraryPath(), sql);
    }

    TGuid TypeId(const std::string& name, const std::string& version = "") {
        TSqliteConnection connection;
        connection.Open(LibraryPath(), TSqliteConnection::TOpenMode::omReadOnly);
        // An empty version matches any version through "? = ''"; otherwise only the given version
        // matches. The first row Step returns is taken.
        auto query = connection.Prepare("SELECT DeviceTypeId FROM DeviceType WHERE TypeName = ? AND "
                                        "(? = '' OR Version = ?)");
        query.BindText(1, name);
        query.BindText(2, version);
        query.BindText(3, version);
        if (!query.Step())
            throw std::runtime_error("no type " + name);
        // The column text is wrapped in braces before TGuid::Parse.
        return TGuid::Parse("{" + query.AsText("DeviceTypeId") + "}");
    }

    // With no result pointer, a failed read fails the test; with one, the caller gets the result
    // and checks it.
    std::unique_ptr<TDbDevice> DefaultDevice(const std::string& name, TDbOperationResult* result = nullptr) {
        auto device = std::make_unique<TDbDevice>();
        const TDbOperationResult r = App().SqliteProjectDeviceReadAsDefault(TypeId(name), *device);
        if (result != nullptr)
            *result = r;
        else
            EXPECT_TRUE(r.NoError) << name << ": " << r.ErrorMessage;
        return device;
    }

    static std::string sTemplate;
    std::unique_ptr<TdmBrevanti> fApp;
};

// Out-of-class definition of the static template path.
std::string SampleLibraryTest::sTemplate;

// Returns the channel's first setting whose parameter definition has this name, or nullptr.
const TProjectDeviceSetting* SettingNamed(const TProjectDeviceChannel& channel, const std::string& name) {
    for (const auto& setting : channel.Settings())
        if (setting->ParameterDefn().GetParameterName() == name)
            return setting.get();
    return nullptr;
}

TEST_F(SampleLibraryTest, OfferedTypesCoverEveryLinkTableFormat) {
    // The query's SQL text must carry no "dbo." prefix.
    EXPECT_EQ(App().NvxProject().Query("fdQryDeviceTypesByActiveRead").SQL.find("dbo."), std::string::npos);

    TDbDeviceTypes active;
    ASSERT_TRUE(App().DeviceTypesByActiveLevelRead(active, true).NoError);
    // With active types only there are 22, in non-decreasing name order, each with a product group
    // read (not the -1 group id).
    ASSERT_EQ(active.Count(), 22);
    std::map<TLinkTableType, int> perFormat;
    for (int i = 0; i < active.Count(); ++i) {
        ++perFormat[active[i].GetLinkTableType()];
        if (i > 0) {
            EXPECT_LE(active[i - 1].GetDeviceTypeName(), active[i].GetDeviceTypeName());
        }
        EXPECT_NE(active[i].GetProductGroup().GroupId, -1);
    }
    // Each link table format, and types with none, must be offered by at least three types.
    for (auto format : {TLinkTableType::lttTessaro0, TLinkTableType::lttLegacySubprocessor,
                        TLinkTableType::lttLegacyNoSubprocessor, TLinkTableType::lttVZA})
        EXPECT_GE(perFormat[format], 3) << static_cast<int>(format);
    EXPECT_GE(perFormat[TLinkTableType::lttNone], 3);

    // The inactive part template offers its type only when inactive ones are asked for.
    TDbDeviceTypes any;
    ASSERT_TRUE(App().DeviceTypesByActiveLevelRead(any, false).NoError);
    EXPECT_EQ(any.Count(), 23);
    EXPECT_NE(any.DeviceTypeByUID(TypeId("Tessaro TP8 Panel Controller", "1.0.0.2")), nullptr);
    EXPECT_EQ(active.DeviceTypeByUID(TypeId("Tessaro TP8 Panel Controller", "1.0.0.2")), nullptr);
}

TEST_F(SampleLibraryTest, DeviceTypeReadFillsEveryColumn) {
    TDbDeviceType type;
    const TGuid uid = TypeId("Norvale VZA-8 Zone Controller");
    ASSERT_TRUE(App().DeviceTypeRead(uid, type).NoError);
    EXPECT_EQ(type.GetUID(), uid);
    EXPECT_EQ(type.GetVersion(), "4.1.0.0");
    EXPECT_EQ(type.GetDescription(), "Four outputs and four zone inputs");
    EXPECT_EQ(type.GetProductGroup().GroupId, 2);
    EXPECT_EQ(type.GetProductGroup().GroupName, "Lighting Controllers");
    EXPECT_EQ(type.GetMaxBlockSizeTx(), 64);
    EXPECT_EQ(type.GetMaxBlockSizeRx(), 64);
    EXPECT_EQ(type.GetLabelAbbreviation(), "ZC");
    EXPECT_EQ(type.GetControlPowerSupplied(), 24);
    EXPECT_EQ(type.GetControlPowerConsumed(), 3);
    EXPECT_EQ(type.GetOutputPowerSupplied(), 4000);
    EXPECT_EQ(type.GetAuxPowerSupplied(), 12);
    EXPECT_EQ(type.GetLinkTableType(), TLinkTableType::lttVZA);
    EXPECT_TRUE(type.GetHasAddressWheel());
    EXPECT_TRUE(type.GetHasSpaceWheel());
    EXPECT_FALSE(type.GetHasZoneWheel());
    EXPECT_FALSE(type.GetDeviceImageUID().IsEmpty());
    EXPECT_EQ(type.GetFirmwareName(), "VZA-8");
    EXPECT_EQ(type.GetMaxLinkEntries(), 32);

    // A type that is not in the library reads as a cleared type, and its default device has no channels.
    TDbDeviceType unknown;
    unknown.SetDeviceTypeName("stale");
    // An unknown id is not an error: the type is cleared, including the "stale" name set just
    // before.
    EXPECT_TRUE(App().DeviceTypeRead(TGuid::NewGuid(), unknown).NoError);
    EXPECT_TRUE(unknown.GetUID().IsEmpty());
    EXPECT_EQ(unknown.GetDeviceTypeName(), "");
    TDbDevice device;
    // A default device read for an unknown type also succeeds, with no channels.
    EXPECT_TRUE(App().SqliteProjectDeviceReadAsDefault(TGuid::NewGuid(), device).NoError);
    EXPECT_EQ(device.Channels().Count(), 0);
}

TEST_F(SampleLibraryTest, ChannelsComeWithTheirListsOrPlainForNetworkedControls) {
    auto dimmer = DefaultDevice("Tessaro TD2 Dimming Controller");
    ASSERT_EQ(dimmer->Channels().Count(), 3);
    // Channel 0 is checked for index 0 and channel type id 0.
    const TDbDeviceChannel& own = dimmer->Channels()[0].Channel();
    EXPECT_EQ(own.GetDeviceChannelIndex(), 0);
    EXPECT_EQ(own.GetDeviceChannelType().DeviceChannelTypeId, 0);
    const TDbDeviceChannel& output = dimmer->Channels()[2].Channel();
    EXPECT_EQ(output.GetDeviceChannelIndex(), 2);
    EXPECT_EQ(output.GetDeviceChannelName(), "Output 2");
    EXPECT_EQ(output.GetDeviceTypeUID(), dimmer->DeviceType().GetUID());
    EXPECT_EQ(output.GetDeviceChannelType().DeviceChannelTypeName, "Lighting Output");
    // Receive mask 3; ProcessesRxChannelType must accept types 3 and 8 and reject 1.
    EXPECT_EQ(output.GetMSCFunctionsRxMask(), 3u);
    EXPECT_TRUE(output.ProcessesRxChannelType(3));
    EXPECT_TRUE(output.ProcessesRxChannelType(8));
    EXPECT_FALSE(output.ProcessesRxChannelType(1));
    ASSERT_NE(output.AsEepChannel(), nullptr);
    // The receive EEP list comes back sorted and includes F6-02-01.
    const auto& rx = output.AsEepChannel()->RxEEPs();
    EXPECT_TRUE(std::is_sorted(rx.begin(), rx.end()));
    EXPECT_NE(std::find(rx.begin(), rx.end(), "F6-02-01"), rx.end());

    auto scheduler = DefaultDevice("Norvale SC-1 Schedule Transmitter");
    ASSERT_EQ(scheduler->Channels().Count(), 3);
    const TDbDeviceChannel& schedule = scheduler->Channels()[1].Channel();
    // A networked-control channel (IsMSC) has no EEP channel view; it carries a transmit mask and
    // a derived radio id type instead.
    EXPECT_EQ(schedule.AsEepChannel(), nullptr);
    EXPECT_TRUE(schedule.GetDeviceChannelType().IsMSC);
    EXPECT_EQ(schedule.GetMSCFunctionsTxMask(), 2u);
    EXPECT_EQ(schedule.GetRadioIdType(), TDbRadioIdType::ritDerivedId1);

    auto multisensor = DefaultDevice("Norvale MS-3 Multisensor");
    ASSERT_EQ(multisensor->Channels().Count(), 4);
    EXPECT_TRUE(multisensor->Channels()[3].TransmitsEep("D2-14-25"));
}

TEST_F(SampleLibraryTest, DefaultDeviceSettingsStartAtTheirDefaults) {
    auto dimmer = DefaultDevice("Tessaro TD2 Dimming Controller");
    const TProjectDeviceChannel& output = dimmer->Channels()[1];
    const TProjectDeviceSetting* timeout = SettingNamed(output, "Occupancy Time-out");
    ASSERT_NE(timeout, nullptr);
    // Default 900 seconds; as engineering bytes 900 is 0x0384 (3 × 256 + 132), most significant
    // byte first.
    EXPECT_EQ(timeout->GetValue(), 900);
    EXPECT_EQ(timeout->ParameterType().GetUnitsAbbreviation(), "s");
    EXPECT_EQ(timeout->ParameterInstance().GetDeviceChannelId(), output.Channel().GetUID());
    TDynamicByteArray bytes;
    ASSERT_TRUE(timeout->ValueToEngineeringByteArray(bytes));
    EXPECT_EQ(bytes, (TDynamicByteArray{0x03, 0x84}));

    const TProjectDeviceSetting* mode = SettingNamed(output, "Occupancy Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->ParameterDefn().Enumerations().at(2), "Manual On / Manual Off");
    // The enumeration map is written as "option:value" pairs separated by semicolons.
    EXPECT_EQ(mode->ParameterInstance().EnumerationMapToString(), "0:0;1:1;2:3");
    const TProjectDeviceSetting* fade = SettingNamed(output, "Fade Time");
    ASSERT_NE(fade, nullptr);
    // A fade default of 2.0 with one decimal place, stored from the pre-commission address "4614".
    EXPECT_EQ(fade->GetValue(), 2.0);
    EXPECT_EQ(fade->ParameterInstance().GetParameterDecimalPlaces(), 1);
    EXPECT_EQ(fade->ParameterInstance().GetStartAddrPreCommission(), "4614");

    // Across the offered types every parameter kind occurs at every user level.
    TDbDeviceTypes types;
    ASSERT_TRUE(App().DeviceTypesByActiveLevelRead(types, true).NoError);
    std::set<int> kinds;
    std::set<int> levels;
    bool zoneBelow = false;
    bool zoneAbove = false;
    // Reads the default device of every active type, collecting parameter type ids and user
    // levels; every setting must convert to engineering bytes.
    for (const auto& type : types) {
        TDbDevice device;
        ASSERT_TRUE(App().SqliteProjectDeviceReadAsDefault(type->GetUID(), device).NoError);
        for (const auto& channel : device.Channels())
            for (const auto& setting : channel->Settings()) {
                kinds.insert(setting->ParameterDefn().GetParameterTypeId());
                levels.insert(static_cast<int>(setting->ParameterDefn().GetUserLevel()));
                TDynamicByteArray value;
                EXPECT_TRUE(setting->ValueToEngineeringByteArray(value))
                    << type->GetDeviceTypeName() << " " << setting->ParameterDefn().GetParameterName();
            }
        if (type->GetLinkTableType() == TLinkTableType::lttVZA) {
            // For each VZA type, some setting must lie below 0xB2B4 and the settings must end at
            // or above it.
            zoneBelow = device.SettingsGreatestAddressLessThan(0xB2B4) < 0xB2B4;
            zoneAbove = device.SettingsEndAddress() >= 0xB2B4;
            EXPECT_TRUE(zoneBelow && zoneAbove) << type->GetDeviceTypeName();
        }
    }
    // Together the types must use exactly parameter kinds 0 to 8 and user levels 0, 3, 6 and 10.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(levels, (std::set<int>{0, 3, 6, 10}));
}

TEST_F(SampleLibraryTest, SampleDevicesLinkAsASiteNeeds) {
    TDbDevices devices;
    std::map<std::string, TDbDevice*> byName;
    for (const char* name :
         {"Norvale WS-2 Wall Station", "Tessaro TD2 Dimming Controller", "Norvale LC-2S Room Controller",
          "Norvale VZA-4 Zone Controller", "Norvale SC-1 Schedule Transmitter", "Norvale OS-1 Occupancy Sensor",
          "Norvale MS-3 Multisensor", "Norvale DI-2 Input Module", "Norvale KC-1 Keycard Switch",
          "Norvale LC-1N Room Controller", "Norvale PS-1 Photosensor", "Norvale CT-1 Door Contact"})
        byName[name] = devices.Add(DefaultDevice(name));
    // Looks up a channel's UID by device name and channel position; at() throws for a name not
    // added above.
    auto channel = [&](const char* device, int position) { return byName.at(device)->Channels()[position].GetUID(); };
    struct Case {
        const char* Sender;
        int SenderChannel;
        const char* Receiver;
        int ReceiverChannel;
        bool CanLink;
    };
    // Sender, channel, receiver, channel and whether linking is allowed; the last row reverses a
    // working direction and must be refused.
    const std::vector<Case> cases = {
        {"Norvale WS-2 Wall Station", 1, "Tessaro TD2 Dimming Controller", 1, true},
        {"Norvale WS-2 Wall Station", 2, "Norvale LC-2S Room Controller", 2, true},
        {"Norvale WS-2 Wall Station", 1, "Norvale VZA-4 Zone Controller", 4, true},
        {"Norvale KC-1 Keycard Switch", 1, "Norvale LC-1N Room Controller", 1, true},
        {"Norvale OS-1 Occupancy Sensor", 1, "Norvale VZA-4 Zone Controller", 1, true},
        {"Norvale PS-1 Photosensor", 1, "Tessaro TD2 Dimming Controller", 1, true},
        {"Norvale PS-1 Photosensor", 1, "Norvale VZA-4 Zone Controller", 1, false},
        {"Norvale CT-1 Door Contact", 1, "Norvale LC-2S Room Controller", 2, true},
        {"Norvale MS-3 Multisensor", 2, "Tessaro TD2 Dimming Controller", 2, true},
        {"Norvale MS-3 Multisensor", 2, "Norvale LC-2S Room Controller", 1, false},
        {"Norvale SC-1 Schedule Transmitter", 1, "Tessaro TD2 Dimming Controller", 1, true},
        {"Norvale SC-1 Schedule Transmitter", 2, "Tessaro TD2 Dimming Controller", 2, true},
        {"Norvale SC-1 Schedule Transmitter", 1, "Norvale LC-2S Room Controller", 1, false},
        {"Norvale DI-2 Input Module", 2, "Norvale LC-2S Room Controller", 1, true},
        {"Norvale DI-2 Input Module", 1, "Norvale LC-2S Room Controller", 1, false},
        {"Tessaro TD2 Dimming Controller", 1, "Norvale WS-2 Wall Station", 1, false},
    };
    // The message names the pair, so a failing row is identifiable.
    for (const auto& c : cases)
        EXPECT_EQ(devices.ChannelsCanLink(channel(c.Sender, c.SenderChannel), channel(c.Receiver, c.ReceiverChannel)),
                  c.CanLink)
            << c.Sender << " " << c.SenderChannel << " -> " << c.Receiver << " " << c.ReceiverChannel;
}

TEST_F(SampleLibraryTest, FirmwareFamilyVersionsAndPictures) {
    TNvxVersionList versions;
    ASSERT_TRUE(App().FirmwareVersionsForFirmwareName("TSR-TP8", versions).NoError);
    ASSERT_EQ(versions.Count(), 3);
    const std::vector<std::pair<const char*, const char*>> picks = {
        {"1.0.0.9", "1.0.0.2"}, {"1.0.0.10", "1.0.0.10"}, {"1.0.255.0", "1.0.0.10"}, {"7", "1.1.0.0"}};
    for (const auto& [target, expected] : picks) {
        const TNvxVersion* pick = versions.GreatestVersionLessThanOrEqualTo(target);
        ASSERT_NE(pick, nullptr) << target;
        EXPECT_EQ(pick->ToString(), expected);
        // Each pick's tag is the device type id of that exact version.
        EXPECT_EQ(pick->GetTagGUID(), TypeId("Tessaro TP8 Panel Controller", expected));
    }
    // A target below every version yields nullptr.
    EXPECT_EQ(versions.GreatestVersionLessThanOrEqualTo("1.0"), nullptr);

    TDbDeviceImages images;
    ASSERT_TRUE(App().DeviceImagesRead(images).NoError);
    // Eight images, each of which must begin with the eight-byte PNG signature.
    EXPECT_EQ(images.Count(), 8);
    for (const auto& image : images) {
        const TDynamicByteArray& png = image->GetImage();
        ASSERT_GE(png.size(), 8u) << image->GetDeviceImageName();
        EXPECT_EQ(TDynamicByteArray(png.begin(), png.begin() + 8),
                  (TDynamicByteArray{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    }
    TDbDeviceTypes types;
    ASSERT_TRUE(App().DeviceTypesByActiveLevelRead(types, true).NoError);
    int withPicture = 0;
    for (const auto& type : types)
        if (images.DeviceImageByUID(type->GetDeviceImageUID()) != nullptr)
            ++withPicture;
    EXPECT_EQ(withPicture, types.Count() - 1); // the schedule transmitter has none
}

// Damaged rows: each is reported where it is read and does not spoil the rows around it.
TEST_F(SampleLibraryTest, DamagedRowsAreReportedAndContained) {
    // Subqueries that pick the TR1 type and its channel at index 1, spliced into each case's SQL.
    const std::string tr1 = "(SELECT DeviceTypeId FROM DeviceType WHERE TypeName = 'Tessaro TR1 Relay Controller')";
    const std::string tr1Output =
        "(SELECT DeviceChannelId FROM DeviceChannel WHERE DeviceChannelIdx = 1 AND DeviceTypeId = " + tr1 + ")";
    struct Case {
        const char* Name;
        std::string Sql;
        std::function<void()> Check;
    };
    // Each case names the damage, gives the SQL that causes it and checks the read afterwards.
    const std::vector<Case> cases = {
        {"non-hexadecimal address",
         "UPDATE ParamInstance SET StartAddrOperating = '44G2' WHERE DeviceChannelId = " + tr1Output +
             " AND StartAddrOperating = '4412'",
         [&] {
             TDbOperationResult result;
             // The bad address fails the read with the setter's message, but channel 0 keeps all
             // five settings and channel 1 keeps the one read before the bad row.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller", &result);
             EXPECT_FALSE(result.NoError);
             EXPECT_EQ(result.ErrorMessage,
                       "TDbParameterInstance.SetStartAddrOperating: String does not represent hexadecimal address");
             ASSERT_EQ(device->Channels().Count(), 2);
             EXPECT_EQ(device->Channels()[0].Settings().Count(), 5); // the other channel is whole
             EXPECT_EQ(device->Channels()[1].Settings().Count(), 1); // settings before the bad row stay

             TDbDeviceTypes types;
             ASSERT_TRUE(App().DeviceTypesByActiveLevelRead(types, true).NoError);
             TDbDevices devices;
             // Adding every type's default device skips only the broken type. A second call into
             // the same list still fails and adds no duplicates, so the count stays one short.
             const TDbOperationResult added = App().AddDefaultDevicesOfDeviceType(types, devices);
             EXPECT_FALSE(added.NoError);
             EXPECT_EQ(devices.Count(), types.Count() - 1);
             EXPECT_EQ(devices.IndexOfDeviceType(device->DeviceType().GetUID()), -1);
             EXPECT_FALSE(App().AddDefaultDevicesOfDeviceType(types, devices).NoError);
             EXPECT_EQ(devices.Count(), types.Count() - 1);

             // A later good read does not hide the failure.
             TDbDeviceTypes brokenFirst;
             // The broken type is listed first: the good device after it is still added, and the
             // result still reports the failure.
             for (const char* name : {"Tessaro TR1 Relay Controller", "Tessaro TD2 Dimming Controller"}) {
                 auto type = std::make_unique<TDbDeviceType>();
                 type->SetUID(TypeId(name));
                 type->SetDeviceTypeName(name);
                 brokenFirst.Add(std::move(type));
             }
             TDbDevices some;
             EXPECT_FALSE(App().AddDefaultDevicesOfDeviceType(brokenFirst, some).NoError);
             ASSERT_EQ(some.Count(), 1);
             EXPECT_EQ(some[0].GetDeviceDescription(), "Tessaro TD2 Dimming Controller");
         }},
        {"missing product group", "UPDATE DeviceType SET ProductGroupId = 99 WHERE DeviceTypeId = " + tr1,
         [&] {
             TDbDeviceType type;
             // A missing product group fails with a foreign-key error, yet the type's name is read
             // and its group stays at -1.
             const TDbOperationResult result = App().DeviceTypeRead(TypeId("Tessaro TR1 Relay Controller"), type);
             EXPECT_FALSE(result.NoError);
             EXPECT_EQ(result.ErrorKind, TDbErrorKind::ekFKViolated);
             EXPECT_EQ(result.ErrorMessage, "Unable to load product group information for device type");
             EXPECT_EQ(type.GetDeviceTypeName(), "Tessaro TR1 Relay Controller");
             EXPECT_EQ(type.GetProductGroup().GroupId, -1);
             TDbProductGroup group;
             const auto missing = App().NvxProject().ProductGroupRead(99, group);
             // Reading group 99 directly reports that no data was found.
             EXPECT_EQ(missing.ErrorKind, TDbErrorKind::ekNoDataFound);
             EXPECT_EQ(missing.ErrorMessage, "No product group record found");
         }},
        {"bad version text",
         "UPDATE DeviceType SET Version = '1.0.x' WHERE FirmwareName = 'TSR-TP8' AND Version = '1.1.0.0'",
         [&] {
             TNvxVersionList versions;
             // The version that cannot be parsed is reported, and the other two versions are still
             // listed.
             const TDbOperationResult result = App().FirmwareVersionsForFirmwareName("TSR-TP8", versions);
             EXPECT_FALSE(result.NoError);
             EXPECT_EQ(result.ErrorMessage, "Invalid version number in database:1.0.x");
             EXPECT_EQ(versions.Count(), 2);
         }},
        {"storage byte count 0", "UPDATE ParamInstance SET StorageByteCount = 0 WHERE DeviceChannelId = " + tr1Output,
         [&] {
             // A stored byte count of 0 reads back as 1 for every setting on that channel.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller");
             for (const auto& setting : device->Channels()[1].Settings())
                 EXPECT_EQ(setting->ParameterInstance().GetStorageByteCount(), 1);
         }},
        {"booleans stored as text",
         "UPDATE DeviceType SET ZoneWheel = 'true', AddressWheel = 'FALSE' WHERE DeviceTypeId = " + tr1 +
             "; UPDATE ParamInstance SET BigEndian = 'false' WHERE DeviceChannelId = " + tr1Output,
         [&] {
             // Text booleans in either case are accepted: 'true' reads as true, 'FALSE' and
             // 'false' as false.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller");
             EXPECT_TRUE(device->DeviceType().GetHasZoneWheel());
             EXPECT_FALSE(device->DeviceType().GetHasAddressWheel());
             EXPECT_FALSE(device->Channels()[1].Settings()[0].ParameterInstance().GetBigEndian());
         }},
        {"boolean that is neither", "UPDATE DeviceType SET ZoneWheel = 'maybe' WHERE DeviceTypeId = " + tr1,
         [&] {
             TDbDeviceType type;
             // Text that is neither true nor false fails the type read.
             EXPECT_FALSE(App().DeviceTypeRead(TypeId("Tessaro TR1 Relay Controller"), type).NoError);
         }},
        {"link table format out of range", "UPDATE DeviceType SET LinkTableType = 7 WHERE DeviceTypeId = " + tr1,
         [&] {
             TDbDeviceTypes types;
             // Format 7 fails the list read, but the other 21 types are still returned.
             const TDbOperationResult result = App().DeviceTypesByActiveLevelRead(types, true);
             EXPECT_FALSE(result.NoError);
             EXPECT_EQ(types.Count(), 21); // the other types are still offered
         }},
        {"EEPs listed for a networked control",
         "INSERT INTO NvxChannelEepTx (DeviceChannelId, EEP) SELECT DeviceChannelId, 'A5-38-08' FROM DeviceChannel "
         "WHERE DeviceChannelName = 'Schedule'",
         [&] {
             // EEP rows added for a networked-control channel are ignored: it still has no EEP
             // view.
             auto scheduler = DefaultDevice("Norvale SC-1 Schedule Transmitter");
             EXPECT_EQ(scheduler->Channels()[1].Channel().AsEepChannel(), nullptr);
         }},
        {"channel id that is not a GUID",
         "UPDATE DeviceChannel SET DeviceChannelId = 'not-a-guid' WHERE DeviceChannelId = " + tr1Output,
         [&] {
             TDbOperationResult result;
             // A channel id that is not a GUID fails the read and drops that channel, leaving one.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller", &result);
             EXPECT_FALSE(result.NoError);
             EXPECT_EQ(device->Channels().Count(), 1);
         }},
        {"unknown channel type",
         "UPDATE DeviceChannel SET DeviceChannelTypeId = 77 WHERE DeviceChannelId = " + tr1Output,
         [&] {
             // An unknown channel type is not an error: the channel is kept with type id -1 and no
             // EEP view.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller");
             ASSERT_EQ(device->Channels().Count(), 2);
             EXPECT_EQ(device->Channels()[1].Channel().GetDeviceChannelType().DeviceChannelTypeId, -1);
             EXPECT_EQ(device->Channels()[1].Channel().AsEepChannel(), nullptr);
             TDbDeviceChannelType type;
             EXPECT_EQ(App().NvxProject().DeviceChannelTypeRead(77, type).ErrorMessage,
                       "No device channel type record found");
         }},
        {"repeated enumeration option",
         "INSERT INTO Enumeration (ParamDefnId, EnumerationName, EnumerationValue) SELECT ParamDefnId, 'Again', 1 "
         "FROM ParamDefn WHERE ParamName = 'Occupancy Mode'",
         [&] {
             TDbOperationResult result;
             // A second option with an existing value fails the read, and the message names the
             // repeated value.
             auto device = DefaultDevice("Tessaro TR1 Relay Controller", &result);
             EXPECT_FALSE(result.NoError);
             EXPECT_NE(result.ErrorMessage.find("Duplicate enumeration value 1"), std::string::npos);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts over: a new root folder, a fresh copy of the template and a new module.
        // The framework's own TearDown then balances the last SetUp.
        TearDown();
        SetUp();
        // Damages the fresh copy; Execute closes the module's connection first, so Check reads the
        // damaged rows.
        Execute(c.Sql);
        c.Check();
    }
}

} // namespace
} // namespace brevanti::testing

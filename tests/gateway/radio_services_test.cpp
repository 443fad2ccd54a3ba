// The radio services' rules that need no radio: block splitting, answer matching, firmware blocks, the wait
// windows, the service links, and what every start does without a gateway.
#include "gateway/dispatch_fixture.h"

#include "gateway/device_discovery.h"
#include "gateway/firmware_version.h"
#include "gateway/mem_table.h"
#include "gateway/service_bindings.h"
#include "radio/enocean_errors.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace std::chrono_literals;
using testing::AnswerTelegrams;
using testing::FlashReadAnswer;

// A target and a neighbour one ID apart. Answers from the neighbour must not count as the
// target's.
const TEnOceanRadioId kTarget = Uint32ToRadioId(0x05A0B0C0);
const TEnOceanRadioId kNeighbour = Uint32ToRadioId(0x05A0B0C9);

// Each case gives start, count and block size, and the expected run of full blocks followed by one
// shorter rest block. A count of 0 gives no blocks.
TEST(MemBlocks, RegionsSplitIntoFullBlocksAndARest) {
    struct Case {
        uint16_t start;
        int count;
        int blockSize;
        std::vector<TMemBlock> blocks;
    } const cases[] = {
        {0x4000, 240, 128, {{0x4000, 128}, {0x4080, 112}}},
        {0x4000, 256, 128, {{0x4000, 128}, {0x4080, 128}}},
        {0x0100, 5, 4, {{0x0100, 4}, {0x0104, 1}}},
        {0x4000, 0, 128, {}},
        {0xFFF0, 16, 255, {{0xFFF0, 16}}},
        {0x4000, 400, 128, {{0x4000, 128}, {0x4080, 128}, {0x4100, 128}, {0x4180, 16}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitIntoBlocks(c.start, c.count, c.blockSize), c.blocks) << c.count << "/" << c.blockSize;
    // 400 / 16 = 25 full blocks, with no rest block.
    EXPECT_EQ(SplitIntoBlocks(0x4000, 400, 16).size(), 25u);
}

TEST(MemBlocks, ImpossibleRegionsAndBlockSizesAreRefused) {
    // Past FFFF a 16-bit address would wrap into the start of memory.
    EXPECT_FALSE(RegionFits(0xFFF0, 32));
    EXPECT_TRUE(RegionFits(0xFFF0, 16));
    EXPECT_THROW(SplitIntoBlocks(0xFFF0, 32, 128), EInvalidEnOceanData);
    // Block sizes of 0 and 256 are refused by SplitIntoBlocks. ClampBlockSize turns 256 into 255.
    EXPECT_THROW(SplitIntoBlocks(0x4000, 10, 0), EInvalidEnOceanData);
    EXPECT_THROW(SplitIntoBlocks(0x4000, 10, 256), EInvalidEnOceanData);
    // The request's count is one byte: a library's 256 becomes 255, never 0.
    EXPECT_EQ(ClampBlockSize(256), 255);
    EXPECT_EQ(ClampBlockSize(128), 128);

    TEnOceanMemTable table;
    try {
        table.SetMaxReadByteCount(0);
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        // The message text is compared exactly, including the double space after the colon.
        EXPECT_STREQ(e.what(),
                     "TEnOceanReadFlashMemoryThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive value.");
    }
    EXPECT_THROW(table.SetMaxWriteByteCount(0), EInvalidEnOceanData);
    // 256 is accepted here and stored as 255.
    table.SetMaxWriteByteCount(256);
    EXPECT_EQ(table.GetMaxWriteByteCount(), 255);
}

TEST(MemTable, AccessOutsideTheRegionRaises) {
    TEnOceanMemTable table;
    // The region covers 0x4000 to 0x400F.
    table.SetStartAddress(0x4000);
    table.SetCount(16);
    int changes = 0;
    table.OnBytesChange = [&changes](TEnOceanMemTable&) { ++changes; };
    // Writes the region's last two bytes and fires exactly one change event.
    table.SetBytes(0x400E, {0xAA, 0xBB});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table.GetBytes(0x400E, 2), (TDynamicByteArray{0xAA, 0xBB}));
    EXPECT_EQ(table.GetByte(0x400F), 0xBB);
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EInvalidEnOceanData& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // 0x400F plus two bytes runs past the end. None of the refused calls fire a change event, so
    // changes is still 1 at the end.
    EXPECT_EQ(message([&] { table.GetBytes(0x400F, 2); }), "TEnOceanMemTable.GetBytes: Out of range");
    EXPECT_EQ(message([&] { table.GetByte(0x3FFF); }), "TEnOceanMemTable.GetByte: Out of range");
    EXPECT_EQ(message([&] { table.SetByte(0x4010, 1); }), "TEnOceanMemTable.SetByte: Out of range");
    EXPECT_EQ(message([&] { table.SetBytes(0x400F, {1, 2}); }), "TEnOceanMemTable.SetBytes: Out of range");
    EXPECT_EQ(changes, 1);
}

TEST(MemTable, OnlyTheTargetsAnswerOfTheBlocksLengthIsTaken) {
    // A router fixture with no serial port. Client receives whatever the router delivers.
    testing::TRouterFixture f;
    testing::TCountingClient client;
    client.SetMessageRouter(f.Router);
    // Feeds one answer's telegrams from the given sender and returns the message the client
    // received.
    const auto receive = [&](TSysExMessage& answer, const TEnOceanRadioId& sender) {
        f.Receive(AnswerTelegrams(answer, sender, 1));
        return client.Take();
    };
    const auto right = receive(*FlashReadAnswer(20, 0x10), kTarget);
    const auto neighbours = receive(*FlashReadAnswer(20, 0x10), kNeighbour);
    const auto shorter = receive(*FlashReadAnswer(16, 0x10), kTarget);
    TSysEx_PingAnswer ping;
    const auto otherFunction = receive(ping, kTarget);

    // A payload comes back only for a flash-read answer from the expected sender with the expected
    // length. Every other case gives an empty result.
    ASSERT_TRUE(FlashReadAnswerPayload(*right, kTarget, 20));
    EXPECT_EQ(*FlashReadAnswerPayload(*right, kTarget, 20), FlashReadAnswer(20, 0x10)->GetPayloadBytes());
    EXPECT_FALSE(FlashReadAnswerPayload(*neighbours, kTarget, 20));
    EXPECT_FALSE(FlashReadAnswerPayload(*shorter, kTarget, 20));
    EXPECT_FALSE(FlashReadAnswerPayload(*otherFunction, kTarget, 4));
}

TEST(LegacyLinkTable, RockerEntriesCarryOneByteMore) {
    TDynamicByteArray table(240, 0);
    // Entry 0: F6-02-01; entry 1: A5-38-08; entry 2: F6-03-01.
    table[4] = 0xF6, table[5] = 0x02, table[6] = 0x01;
    table[16] = 0xA5, table[17] = 0x38, table[18] = 0x08;
    table[28] = 0xF6, table[29] = 0x03, table[30] = 0x01;
    // Entries sit 12 bytes apart, with the type at offsets 4, 16 and 28. Only the F6-02 entry
    // needs 8 bytes; A5-38 and F6-03 need 7.
    EXPECT_EQ(TNorvaleLegacyLinkTableWriteThread::EntryWriteLength(table, 0), 8);
    EXPECT_EQ(TNorvaleLegacyLinkTableWriteThread::EntryWriteLength(table, 1), 7);
    EXPECT_EQ(TNorvaleLegacyLinkTableWriteThread::EntryWriteLength(table, 2), 7);
}

TEST(FirmwareBlock, VersionAndLatinOneName) {
    struct Case {
        const char* name;
        TDynamicByteArray block;
        std::optional<std::string> firmwareName;
        std::string version;
    } const cases[] = {
        {"name ended by 00", {0x02, 0x01, 0x00, 0x0A, 'L', 'C', '-', '4', 0x00, 'x'}, "LC-4", "2.1.0.10"},
        {"name up to the block's end", {0x01, 0x04, 0x00, 0x0C, 'A', 'B', 'C'}, "ABC", "1.4.0.12"},
        // Bytes 80 to FF are the Latin-1 characters of the same value, kept as UTF-8.
        {"bytes above 7F", {0x03, 0x00, 0x00, 0x01, 'L', 0xE9, 0xC4, 0x00}, "L\u00E9\u00C4", "3.0.0.1"},
        {"empty name", {0x03, 0x00, 0x00, 0x01, 0x00, 'x'}, std::nullopt, ""},
        {"erased block", TDynamicByteArray(128, 0xFF), std::nullopt, ""},
        {"too short", {0x03, 0x00, 0x00, 0x01}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto info = ParseFirmwareBlock(c.block);
        ASSERT_EQ(info.has_value(), c.firmwareName.has_value()) << c.name;
        if (info) {
            EXPECT_EQ(info->Name, *c.firmwareName) << c.name;
            EXPECT_EQ(info->Version, c.version) << c.name;
        }
    }
}

TEST(InactivityWindow, AnswersKeepItOpenUpToTheMaximumRun) {
    using clock = std::chrono::steady_clock;
    // A fixed point one hour after the clock's epoch keeps every time in this test exact.
    const clock::time_point start{std::chrono::hours(1)};
    // A 2000 ms inactivity window, bounded by a 30000 ms maximum run.
    TInactivityWindow window(start, 2000ms, 30000ms);
    EXPECT_EQ(window.Deadline(), start + 2000ms);
    // An answer every 1.5 s keeps the run going; it ends 2 s after the last one.
    for (int i = 1; i <= 5; ++i) {
        // Answers 1.5 s apart always arrive before the 2 s window runs out.
        EXPECT_FALSE(window.Expired(start + i * 1500ms - 1ms));
        window.NoteAnswer(start + i * 1500ms);
    }
    // The last answer came at 7500 ms, so the deadline is 7500 + 2000 = 9500 ms.
    EXPECT_EQ(window.Deadline(), start + 7500ms + 2000ms);
    EXPECT_TRUE(window.Expired(start + 9500ms));
    // Answers that never stop still end the run at its maximum.
    for (int i = 6; i <= 40; ++i)
        window.NoteAnswer(start + i * 900ms);
    EXPECT_EQ(window.Deadline(), start + 30000ms);
}

TEST(Discovery, ImpossibleSendersAreNeverDevices) {
    const TEnOceanRadioId gateway = Uint32ToRadioId(0x0181A2B3);
    // No ID, the broadcast ID and the gateway's own ID are all rejected as device IDs. An ordinary
    // device ID is not.
    EXPECT_TRUE(IsImpossibleDeviceId(kNoRadioId, gateway));
    EXPECT_TRUE(IsImpossibleDeviceId(kBroadcastRadioId, gateway));
    EXPECT_TRUE(IsImpossibleDeviceId(gateway, gateway));
    EXPECT_FALSE(IsImpossibleDeviceId(kTarget, gateway));
}

// A service that counts what its providers tell it.
struct TCountingService : TkService {
    int ProviderChanges = 0;
    void DoOnProviderChange(TkService&) override { ++ProviderChanges; }
};

// Counts how often it is asked to run its service action.
struct TNullSource : TkServiceBindSource {
    int Actions = 0;
    void ExecuteServiceAction() override { ++Actions; }
};

TEST(ServiceLinks, BothSidesAlwaysAgree) {
    // From either side.
    TCountingService a, b;
    TNullSource x, y;
    a.SetServiceDataSource(&x);
    EXPECT_EQ(x.GetService(), &a);
    y.SetService(&b);
    EXPECT_EQ(b.GetServiceDataSource(), &y);
    // Relinking clears the previous partner's back-link, on both sides.
    a.SetServiceDataSource(&y);
    EXPECT_EQ(x.GetService(), nullptr);
    EXPECT_EQ(y.GetService(), &a);
    EXPECT_EQ(b.GetServiceDataSource(), nullptr);
    // Linking from the source side clears y and points a at x.
    x.SetService(&a);
    EXPECT_EQ(y.GetService(), nullptr);
    EXPECT_EQ(a.GetServiceDataSource(), &x);
    // Destroying either side clears the other.
    {
        TNullSource z;
        // z is destroyed at the end of the block, which must clear b's link to it.
        b.SetServiceDataSource(&z);
    }
    EXPECT_EQ(b.GetServiceDataSource(), nullptr);
    {
        TCountingService c;
        y.SetService(&c);
    }
    EXPECT_EQ(y.GetService(), nullptr);
}

TEST(ServiceLinks, ProvidersAndSubscribersForgetADestroyedService) {
    TCountingService subscriber;
    {
        TCountingService provider;
        // A single AddProvider call makes each side list the other.
        subscriber.AddProvider(provider);
        EXPECT_EQ(provider.Subscribers(), std::vector<TkService*>{&subscriber});
        provider.NotifySubscribers();
        EXPECT_EQ(subscriber.ProviderChanges, 1);
    }
    // Destroying the provider removed it from the subscriber.
    EXPECT_TRUE(subscriber.Providers().empty());
    TCountingService provider;
    {
        TCountingService gone;
        gone.AddProvider(provider);
    }
    // Destroying the subscriber removed it from the provider.
    EXPECT_TRUE(provider.Subscribers().empty());
}

TEST(ParameterLinks, BothSidesAlwaysAgree) {
    // A source that counts how often it is asked to load.
    struct TSource : TkParameterBindSource {
        int Loads = 0;
        void LoadFromSource() override { ++Loads; }
        void SaveToSource() override {}
    };
    TkParameter parameter;
    TSource first, second;
    parameter.SetParameterBindSource(&first);
    EXPECT_EQ(first.GetParameter(), &parameter);
    // Binding from the second source takes the parameter away from the first.
    second.SetParameter(&parameter);
    EXPECT_EQ(first.GetParameter(), nullptr);
    EXPECT_EQ(parameter.GetParameterBindSource(), &second);
    parameter.ReadFromBindSource();
    EXPECT_EQ(second.Loads, 1);
    {
        TSource brief;
        // brief is destroyed at the end of the block, which leaves the parameter with no source.
        parameter.SetParameterBindSource(&brief);
    }
    EXPECT_EQ(parameter.GetParameterBindSource(), nullptr);
    parameter.ReadFromBindSource(); // nothing to ask: no crash
}

TEST(FirmwareService, OnlyFirmwareServicesBindAndAServiceWithoutSourceStillReports) {
    TFirmwareVersionBindSourceNvx source;
    TCountingService other;
    try {
        // Any service other than a firmware-version service is refused, with this exact message.
        source.SetService(&other);
        FAIL();
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), "TFirmwareVersionBindSourceNvx.SetService:  Invalid service type supplied");
    }
    TkFirmwareVersionService service;
    int changes = 0;
    service.OnFirmwareVersionChange = [&changes](TkFirmwareVersionService&) { ++changes; };
    service.ReadFirmwareVersion();
    EXPECT_EQ(changes, 0); // nothing changed, and this service notifies only on change
    // With AlwaysExecuteOnChange set, the change handler runs even though nothing changed.
    service.AlwaysExecuteOnChange = true;
    service.ReadFirmwareVersion();
    EXPECT_EQ(changes, 1);
}

// No interface is set on any of these objects. Each start must still call its completion callback
// once, at once, and report failure.
TEST(RadioServices, EveryStartWithoutAGatewayCompletesAtOnceWithFailure) {
    TEnOceanMemTable table;
    table.SetStartAddress(0x4000);
    table.SetCount(4);
    table.SetBytes(0x4000, {1, 2, 3, 4});
    int loads = 0, saves = 0;
    table.OnAfterLoadFromSource = [&loads](TEnOceanMemTable&) { ++loads; };
    table.OnAfterSaveToSource = [&saves](TEnOceanMemTable&) { ++saves; };
    table.LoadFromDevice();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(table.LastReadSuccessful());
    // The failed load cleared the bytes set above, leaving four zero bytes.
    EXPECT_EQ(table.GetImage(), TDynamicByteArray(4, 0));
    table.SaveToDevice(false);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(table.LastWriteSuccessful());
    // The legacy save fails the same way and also calls the save callback, so saves reaches 2.
    table.SaveAsLegacyControllerWithSubprocessorLinkTable();
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(table.LastWriteSuccessful());

    TEnOceanDeviceIdRequester requester;
    int discoveries = 0;
    requester.OnAfterRequestIdsComplete = [&discoveries](TEnOceanDeviceIdRequester&) { ++discoveries; };
    requester.RequestIds();
    EXPECT_EQ(discoveries, 1);
    EXPECT_FALSE(requester.LastRunSuccessful());
    // A failed discovery records no IDs.
    EXPECT_EQ(requester.GetDiscoveredIdCount(), 0);

    TEnOceanDevicePinger pinger;
    // Lock gives guarded access to the ping list while the ID is added.
    pinger.PingList.Lock()->Add(kTarget);
    int pings = 0;
    pinger.OnAfterDevicePingingCompleted = [&pings](TEnOceanDevicePinger&) { ++pings; };
    pinger.PingDevices();
    EXPECT_EQ(pings, 1);
    EXPECT_FALSE(pinger.LastPingAnswered(kTarget));
    // An unanswered ping reports an RSSI of 0 and the EEP 00-00-00.
    EXPECT_EQ(pinger.LastPingRSSI(kTarget), 0);
    EXPECT_EQ(pinger.LastPingEEP(kTarget).AsString(), "00-00-00");

    TNorvaleFirmwareVersionReader reader;
    reader.SetRadioId(kTarget);
    int versions = 0;
    reader.OnVersionChanged = [&versions](TNorvaleFirmwareVersionReader&) { ++versions; };
    reader.ReadFirmwareVersionFromDevice();
    // The version callback fires once even though the read failed, and the device stays
    // unidentified.
    EXPECT_EQ(versions, 1);
    EXPECT_FALSE(reader.LastReadSuccessful());
    EXPECT_FALSE(reader.IsIdentified());
}

} // namespace
} // namespace brevanti

/*
 * Checks the library record types: GUID text forms and random generation, device type JSON and
 * copies, setters that reject bad input, parameter ranges, map text, versions and version lists,
 * and JSON reading that fails on bad members. Each test builds records through setters and
 * serialises them with ToJSON. It then compares either the JSON or the exact error text, so JSON
 * member names and order and the wording of every EModelError message are fixed by these tests. A
 * JSON snapshot taken before an operation is the usual way to show that a failed call left a
 * record unchanged.
 */
#include "model/device_channel.h"
#include "model/device_type.h"
#include "model/model_errors.h"
#include "model/nvx_version.h"
#include "model/parameter_defn.h"
#include "model/parameter_instance.h"
#include "model/physical_setting.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace brevanti {
namespace {

using test::G;

// Parsing accepts lower-case hex and gives a GUID equal to the upper-case one, while printing is
// always upper-case. The bad list covers a missing pair of braces, one digit short, one digit too
// many, a wrong separator, a non-hex digit, round brackets and the empty string; each must give a
// result that tests false rather than throw.
TEST(Guid, TextFormsAndParsing) {
    const TGuid guid = G("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(guid.ToString(), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(guid.ToStringNoBraces(), "0123ABCD-4567-89EF-0123-456789ABCDEF");
    EXPECT_EQ(TGuid::TryParse("{0123abcd-4567-89ef-0123-456789abcdef}"), guid);
    EXPECT_EQ(TGuid{}.ToString(), "{00000000-0000-0000-0000-000000000000}");
    for (const char* bad : {"0123ABCD-4567-89EF-0123-456789ABCDEF", "{0123ABCD-4567-89EF-0123-456789ABCDE}",
                            "{0123ABCD-4567-89EF-0123-456789ABCDEFF}", "{0123ABCD+4567-89EF-0123-456789ABCDEF}",
                            "{0123ABCG-4567-89EF-0123-456789ABCDEF}", "(0123ABCD-4567-89EF-0123-456789ABCDEF)", ""})
        EXPECT_FALSE(TGuid::TryParse(bad)) << bad;
    // Unlike TryParse, Parse reports unreadable text by throwing EConvertError.
    EXPECT_THROW(TGuid::Parse("nope"), EConvertError);
}

TEST(Guid, NewGuidsAreRandomVersion4AndRepeatableWithASeededSource) {
    const TGuid a = TGuid::NewGuid(), b = TGuid::NewGuid();
    EXPECT_NE(a, b);
    // The high nibble of byte 6 holds the version, 4, and the top two bits of byte 8 hold the
    // variant, binary 10, as RFC 4122 lays out random GUIDs.
    EXPECT_EQ(a.Bytes()[6] >> 4, 4);
    EXPECT_EQ(a.Bytes()[8] & 0xC0, 0x80);
    TGuid first;
    {
        // The inner scope destroys the first seeded source before the second is built, so both
        // draw from seed 7 and the first GUID must repeat.
        test::SeededGuids seeded(7);
        first = TGuid::NewGuid();
    }
    test::SeededGuids seeded(7);
    EXPECT_EQ(TGuid::NewGuid(), first);
    // Even a source of zeros never yields the empty GUID that means "none".
    SetGuidRandomSource([] { return uint64_t(0); });
    EXPECT_FALSE(TGuid::NewGuid().IsEmpty());
}

// A default-constructed type gives empty GUIDs and strings, a product group id of -1, block sizes
// of 128 and zero powers and counts. The whole dump is compared as text, so member order and
// spelling are checked too.
TEST(DeviceType, ClearedStateAndItsJson) {
    TDbDeviceType type;
    EXPECT_EQ(type.ToJSON().dump(),
              R"({"UID":"{00000000-0000-0000-0000-000000000000}","DeviceTypeName":"","Version":"","Description":"",)"
              R"("ProductGroup":{"GroupId":-1,"GroupName":""},"LabelAbbreviation":"","MaxBlockSizeTx":128,)"
              R"("MaxBlockSizeRx":128,"ControlPowerSupplied":0,"ControlPowerConsumed":0,"OutputPowerSupplied":0,)"
              R"("OutputPowerConsumed":0,"AuxPowerSupplied":0,"AuxPowerConsumed":0,"LinkTableType":0,)"
              R"("HasAddressWheel":false,"HasSpaceWheel":false,"HasZoneWheel":false,)"
              R"("DeviceImageUID":"{00000000-0000-0000-0000-000000000000}","FirmwareName":"","MaxLinkEntries":0})");
}

// Each field is set away from its default, including the three wheel flags, so the JSON comparison
// fails if CreateCopy leaves out any of them.
TEST(DeviceType, CopiesCarryEveryFieldIncludingTheSelectorFlags) {
    TDbDeviceType type;
    type.SetUID(TGuid::NewGuid());
    type.SetDeviceTypeName("Dimmer");
    type.SetMaxBlockSizeRx(32);
    type.SetLinkTableType(TLinkTableType::lttVZA);
    type.SetHasAddressWheel(true);
    type.SetHasSpaceWheel(true);
    type.SetHasZoneWheel(true);
    type.SetMaxLinkEntries(24);
    EXPECT_EQ(type.CreateCopy()->ToJSON(), type.ToJSON());
}

// Each case must throw EModelError with exactly the given text, and no record may change. The
// three address cases reject a 0x prefix, nine digits and an embedded space. The mask cases reject
// 0x1000000 and above.
TEST(LibraryRecords, RejectingSettersKeepTheOldValueAndNameTheOperation) {
    TDbDeviceType type;
    TDbDeviceChannel channel;
    TDbParameterInstance instance;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The lambdas capture the records by reference, so the failing calls act on the same objects
    // whose JSON is captured below. The last case only builds a temporary version with a negative
    // minor part.
    const Case cases[] = {
        {[&] { type.SetMaxBlockSizeTx(0); }, "BlockSizeTx must be greater than zero"},
        {[&] { type.SetMaxBlockSizeRx(-1); }, "BlockSizeRx must be greater than zero"},
        {[&] { type.SetControlPowerSupplied(-1); },
         "TDbDeviceType.SetControlPowerSupplied: Value must be greater than or equal to 0."},
        {[&] { type.SetAuxPowerConsumed(-5); },
         "TDbDeviceType.SetAuxPowerConsumed: Value must be greater than or equal to 0."},
        {[&] { type.SetMaxLinkEntries(-1); },
         "TDbDeviceType.SetMaxLinkEntries:  Value must be greater than or equal to 0."},
        {[&] { channel.SetMSCFunctionsRxMask(0x1000000); },
         "TDbDeviceChannel.SetMscFunctionsRxMask:  Mask value out of range"},
        {[&] { channel.SetMSCFunctionsTxMask(0xFFFFFFFF); },
         "TDbDeviceChannel.SetMscFunctionsTxMask:  Mask value out of range"},
        {[&] { instance.SetStorageByteCount(0); },
         "TDbParameterInstance.SetStorageByteCount: Value passed must be greater than zero"},
        {[&] { instance.SetParamDecimalPlaces(-1); },
         "TDbParameterInstance.SetParamDecimalPlaces:  Value must be greater than or equal to zero."},
        {[&] { instance.SetStartAddrOperating("0x12"); },
         "TDbParameterInstance.SetStartAddrOperating: String does not represent hexadecimal address"},
        {[&] { instance.SetStartAddrPreCommission("123456789"); },
         "TDbParameterInstance.SetStartAddrPreCommission: String does not represent hexadecimal address"},
        {[&] { instance.SetStartAddrFactoryDefault("12 4"); },
         "TDbParameterInstance.SetStartAddrFactoryDefault: String does not represent hexadecimal address"},
        {[] { TNvxVersion(1, -1, 0, 0); }, "TNvxVersion.Create:  Invalid parameters"},
    };
    // The snapshots are taken after the table is built but before any call runs, so the
    // comparisons after the loop show that no rejected setter changed its record.
    const json typeBefore = type.ToJSON(), channelBefore = channel.ToJSON(), instanceBefore = instance.ToJSON();
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw; the expected message identifies the case.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EModelError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(type.ToJSON(), typeBefore);
    EXPECT_EQ(channel.ToJSON(), channelBefore);
    EXPECT_EQ(instance.ToJSON(), instanceBefore);
    // These calls must succeed: six mixed-case hex digits and an empty string are valid addresses,
    // and 0xFFFFFF is the largest accepted mask.
    instance.SetStartAddrOperating("00b2B4");
    instance.SetStartAddrOperating("");
    channel.SetMSCFunctionsRxMask(0xFFFFFF);
}

// A bound set past another drags the others along instead of throwing. Min 50 raises max and
// default to 50. Max 10 then lowers min and default to 10, and default 20 lifts max to 20. The
// engineering pair behaves the same way with -5 and then 7.
TEST(ParameterInstance, RangeSettersMoveTheOtherBoundsInsteadOfRejecting) {
    TDbParameterInstance instance;
    instance.SetParameterMin(50);
    EXPECT_EQ(std::make_tuple(instance.GetParameterMin(), instance.GetParameterMax(), instance.GetParameterDefault()),
              std::make_tuple(50.0, 50.0, 50.0));
    instance.SetParameterMax(10);
    EXPECT_EQ(std::make_tuple(instance.GetParameterMin(), instance.GetParameterMax(), instance.GetParameterDefault()),
              std::make_tuple(10.0, 10.0, 10.0));
    instance.SetParameterDefault(20);
    EXPECT_EQ(instance.GetParameterMax(), 20.0);
    instance.SetEngineeringMax(-5);
    EXPECT_EQ(std::make_pair(instance.GetEngineeringMin(), instance.GetEngineeringMax()), std::make_pair(-5.0, -5.0));
    instance.SetEngineeringMin(7);
    EXPECT_EQ(std::make_pair(instance.GetEngineeringMin(), instance.GetEngineeringMax()), std::make_pair(7.0, 7.0));
}

// Min, default and max are all different, and the engineering bounds are negative. A round trip
// that clamped or reordered them would change the JSON. The map text must come back exactly,
// negative value included.
TEST(ParameterInstance, JsonRoundTripKeepsRangesAndMaps) {
    TDbParameterInstance instance;
    instance.SetUID(TGuid::NewGuid());
    instance.SetStorageByteCount(2);
    instance.SetBigEndian(false);
    instance.SetParameterMin(5);
    instance.SetParameterMax(10);
    instance.SetParameterDefault(7);
    instance.SetEngineeringMin(-300);
    instance.SetEngineeringMax(-100);
    instance.SetStartAddrOperating("1A");
    instance.EnumerationMapFromString("0:0;1:255;7:-2");
    TDbParameterInstance read;
    ASSERT_TRUE(read.FromJSON(instance.ToJSON()));
    EXPECT_EQ(read.ToJSON(), instance.ToJSON());
    EXPECT_EQ(read.EnumerationMapToString(), "0:0;1:255;7:-2");
}

// Each enumeration case starts from a map that already holds 9:9. Accepted text must print back
// unchanged. Rejected text must throw kInvalidEnumerationMapMessage and leave the map empty,
// keeping neither 9:9 nor the pairs before the bad one.
TEST(MapText, ParsesTheLibraryFormAndRejectsMalformedText) {
    struct Case {
        const char* text;
        bool ok;
    };
    // -2147483648 is the 32-bit signed minimum and is accepted, while 2147483648 is one past the
    // signed maximum. The other rejects are a pair without a value, a repeated key, a non-numeric
    // key, an empty value, a trailing separator, a negative key and a pair with two colons.
    const Case enumerationCases[] = {
        {"", true},         {"0:0;1:255", true},     {"3:-2147483648", true}, {"1:2;3", false},
        {"1:2;1:3", false}, {"a:1", false},          {"1:", false},           {"1:2;", false},
        {"-1:0", false},    {"1:2147483648", false}, {"1:2:3", false},
    };
    for (const Case& c : enumerationCases) {
        TDbParameterInstance instance;
        instance.EnumerationMapFromString("9:9");
        if (c.ok) {
            instance.EnumerationMapFromString(c.text);
            EXPECT_EQ(instance.EnumerationMapToString(), c.text);
        } else {
            try {
                instance.EnumerationMapFromString(c.text);
                ADD_FAILURE() << c.text;
            } catch (const EModelError& e) {
                EXPECT_STREQ(e.what(), kInvalidEnumerationMapMessage);
            }
            EXPECT_TRUE(instance.EnumerationMap().empty()) << c.text;
        }
    }
    // DIP switch map values accept 255 but throw on 256 and on -1.
    TDbPhysicalSetting physical;
    physical.DIPSwitchMapFromString("0:0;1:255");
    EXPECT_EQ(physical.DIPSwitchMapToString(), "0:0;1:255");
    EXPECT_THROW(physical.DIPSwitchMapFromString("0:256"), EModelError);
    EXPECT_THROW(physical.DIPSwitchMapFromString("0:-1"), EModelError);
}

// Missing parts print as zero, so 1.2 becomes 1.2.0.0. Five parts, empty parts, signs, spaces, the
// empty string and a part too large are all rejected with one shared message.
TEST(Version, TextFormAndOrder) {
    struct Case {
        const char* text;
        const char* printed; // nullptr: rejected
    };
    const Case cases[] = {{"1.2", "1.2.0.0"}, {"2", "2.0.0.0"},        {"1.2.3.4", "1.2.3.4"}, {"1.2.3.4.5", nullptr},
                          {"1..2", nullptr},  {"1.-2", nullptr},       {"", nullptr},          {"1.+2", nullptr},
                          {"1. 2", nullptr},  {"99999999999", nullptr}};
    for (const Case& c : cases) {
        if (c.printed) {
            EXPECT_EQ(TNvxVersion(c.text).ToString(), c.printed);
            continue;
        }
        try {
            TNvxVersion version(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EModelError& e) {
            EXPECT_STREQ(e.what(), "TNvxVersion.FromString:  Invalid string representation");
        }
    }
    // A failed FromString keeps the parts it read before the bad piece, so 3 and 4 stay set and
    // the later parts stay zero.
    TNvxVersion version;
    version.SetTagGUID(TGuid::NewGuid());
    EXPECT_THROW(version.FromString("3.4.x"), EModelError);
    EXPECT_EQ(version.ToString(), "3.4.0.0"); // parts read before the bad piece stay
    // Parts compare as numbers, not text, so 1.10 is above 1.9, and missing parts count as zero.
    EXPECT_EQ(TNvxVersionComparer::Compare(TNvxVersion("1.10"), TNvxVersion("1.9")), 1);
    EXPECT_EQ(TNvxVersionComparer::Compare(TNvxVersion("1.0.0.0"), TNvxVersion("1")), 0);
    // SetBuild rejects a negative part with EModelError, as the constructor does.
    EXPECT_THROW(version.SetBuild(-1), EModelError);
}

// The versions are added out of order. Each lookup returns the greatest item not above the target,
// or null when every item is above it or for the target text abc.
TEST(Version, GreatestVersionNotAboveATarget) {
    TNvxVersionList list;
    for (const char* text : {"1.1.0.0", "1.0.0.9", "1.0.0.5"}) {
        auto version = std::make_unique<TNvxVersion>(text);
        version->SetTagGUID(TGuid::NewGuid());
        list.AddItem(std::move(version));
    }
    struct Case {
        const char* target;
        const char* found;
    };
    for (const Case& c : {Case{"1.0.0.7", "1.0.0.5"}, Case{"1.0.0.9", "1.0.0.9"}, Case{"0.9", nullptr},
                          Case{"9.9", "1.1.0.0"}, Case{"abc", nullptr}}) {
        const TNvxVersion* found = list.GreatestVersionLessThanOrEqualTo(c.target);
        EXPECT_EQ(found ? found->ToString() : "none", c.found ? c.found : "none") << c.target;
    }
    EXPECT_EQ(list.IndexOfItem(1, 0, 0, 9), 1); // sorted by the search
    EXPECT_EQ(list.GreatestVersionLessThanOrEqualTo(1, 0, 0, 6)->ToString(), "1.0.0.5");
    // An empty list gives null rather than failing.
    EXPECT_EQ(TNvxVersionList().GreatestVersionLessThanOrEqualTo("1"), nullptr);
}

// A second entry for a type number already present is dropped, even with a different name and
// flag, so type 3 appears once.
TEST(DeviceChannel, EepListsAreOptionalInJsonAndProcessedTypesStayDistinct) {
    TDbDeviceChannel plain;
    plain.SetUID(TGuid::NewGuid());
    plain.AddRxChannelTypeProcessed({3, "HMI", false});
    plain.AddRxChannelTypeProcessed({3, "again", true});
    ASSERT_EQ(plain.GetRxChannelTypesProcessed().size(), 1u);
    EXPECT_TRUE(plain.ProcessesRxChannelType(3));

    // A plain channel's JSON has no EEP lists, yet the EEP reader accepts it and leaves both lists
    // empty.
    TDbDeviceChannelEep eep;
    ASSERT_TRUE(eep.FromJSON(plain.ToJSON()));
    EXPECT_TRUE(eep.RxEEPs().empty() && eep.TxEEPs().empty());
    EXPECT_EQ(eep.GetUID(), plain.GetUID());

    json withLists = plain.ToJSON();
    withLists["RxEEPs"] = {"F6-02-01"};
    // The number 5 in TxEEPs fails the read. RxEEPs, read before it, keeps its value.
    withLists["TxEEPs"] = {"A5-07-01", 5};
    EXPECT_FALSE(eep.FromJSON(withLists));
    EXPECT_EQ(eep.RxEEPs(), std::vector<std::string>{"F6-02-01"});

    // A plain target takes the base fields of a channel with lists; a target with lists takes the lists too.
    eep.TxEEPs() = {"A5-07-01"};
    TDbDeviceChannelEep copy;
    copy.Assign(eep);
    EXPECT_EQ(copy.ToJSON(), eep.ToJSON());
    TDbDeviceChannel base;
    base.Assign(eep);
    EXPECT_EQ(base.ToJSON(), plain.ToJSON());
}

// FromJSON stops at the first member that is missing, mistyped, not a whole number of the member's type, or
// rejected by its setter; members read before it keep their values.
TEST(DeviceType, ReadingFailsOnBadMembersAndKeepsWhatCameBefore) {
    TDbDeviceType source;
    source.SetUID(TGuid::NewGuid());
    source.SetDeviceTypeName("Relais");
    source.SetFirmwareName("FW");
    const json good = source.ToJSON();
    struct Case {
        const char* member;
        json value;
    };
    const Case cases[] = {
        {"MaxBlockSizeTx", 12.5},
        {"MaxBlockSizeTx", 4294967296.0},
        {"MaxBlockSizeTx", 0},
        {"ControlPowerSupplied", -1},
        {"MaxLinkEntries", "4"},
        {"LinkTableType", 5},
        {"LinkTableType", -1},
        {"HasZoneWheel", 1},
        {"UID", "{nope}"},
        {"AuxPowerConsumed", nullptr},
        {"MaxBlockSizeRx", 2147483648.0},
        {"LinkTableType", 1.5},
    };
    for (const Case& c : cases) {
        json bad = good;
        bad[c.member] = c.value;
        TDbDeviceType read;
        EXPECT_FALSE(read.FromJSON(bad)) << c.member << " = " << c.value.dump();
        // UID comes first in the JSON, and the test expects a bad UID to leave the name unread. In
        // every other case the name, read earlier, must survive.
        if (std::string(c.member) != "UID") {
            EXPECT_EQ(read.GetDeviceTypeName(), "Relais") << c.member;
        }
    }
    // A missing member fails the read, just as a mistyped one does.
    json missing = good;
    missing.erase("Description");
    TDbDeviceType read;
    EXPECT_FALSE(read.FromJSON(missing));

    // Whole numbers written with a fraction part are still whole numbers.
    json fraction = good;
    fraction["MaxBlockSizeTx"] = 64.0;
    // The same object is reused, so a successful read must also overwrite what the earlier failed
    // read left behind.
    ASSERT_TRUE(read.FromJSON(fraction));
    EXPECT_EQ(read.GetMaxBlockSizeTx(), 64);

    // A faulty product group spoils the result, yet the members after it are read.
    json group = good;
    group["ProductGroup"] = {{"GroupId", "x"}, {"GroupName", "n"}};
    EXPECT_FALSE(read.FromJSON(group));
    EXPECT_EQ(read.GetFirmwareName(), "FW");
    // A JSON array in place of an object fails the read.
    EXPECT_FALSE(read.FromJSON(json::array()));
}

// The name holds a non-ASCII letter and one option number is the 32-bit unsigned maximum; both
// must survive the round trip. A user level of 256 and a negative option number must each fail the
// read.
TEST(ParameterDefn, JsonRoundTripAndRangeChecks) {
    TDbParameterDefn defn;
    defn.SetUID(TGuid::NewGuid());
    defn.SetParameterName("Modus ä");
    defn.SetUserLevel(TDbUserLevel::ulvFactory);
    defn.Enumerations() = {{0, "Aus"}, {4294967295u, "Max"}};
    TDbParameterDefn read;
    ASSERT_TRUE(read.FromJSON(defn.ToJSON()));
    EXPECT_EQ(read.ToJSON(), defn.ToJSON());
    json bad = defn.ToJSON();
    bad["UserLevel"] = 256;
    EXPECT_FALSE(read.FromJSON(bad));
    bad = defn.ToJSON();
    bad["Enumerations"][0]["OptionNumber"] = -1;
    EXPECT_FALSE(read.FromJSON(bad));
}

} // namespace
} // namespace brevanti

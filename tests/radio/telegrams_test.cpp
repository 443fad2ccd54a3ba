/*
 * Checks the radio telegram classes by building each kind from hex bytes and comparing its
 * validity, field accessors and byte layout with fixed expectations. Raw loads any byte string
 * into a TTelegramRMCC. As<T> then rebuilds those bytes as kind T, so one table row can test how a
 * kind judges bytes that belong to another. ExpectMessage checks that an operation throws
 * EInvalidEnOceanData with an exact text. The tests also cover short packets, RMCC packets, hex
 * and JSON forms, RORG display names and security level bits.
 */
#include "radio/conversion_utils.h"
#include "radio/enocean_errors.h"
#include "radio/packet_esp3.h"
#include "radio/security_level_format.h"
#include "radio/telegram_4bs.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_rmcc.h"
#include "radio/telegram_rps.h"
#include "radio/telegram_ute.h"
#include "radio/telegram_vld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace brevanti {
namespace {

using TMake = std::function<std::unique_ptr<TRadioTelegram>(const TTelegram&)>;

// Returns a factory that builds kind T from any TTelegram, so table rows can choose the kind used
// to reinterpret the same bytes. The result is held as a TRadioTelegram pointer, so T must derive
// from it.
template <typename T> TMake As() {
    return [](const TTelegram& source) { return std::make_unique<T>(source); };
}

// A neutral carrier for raw bytes, to build any kind from them.
TTelegramRMCC Raw(const std::string& hex) {
    TTelegramRMCC raw;
    // SetTelegramBytes replaces the whole content, so the result has exactly the parsed length,
    // whether shorter or longer than the carrier's cleared four bytes.
    raw.SetTelegramBytes(HexToBytes(hex));
    return raw;
}

// A failure is added only if the action returns normally. An exception of any other type escapes
// the catch and fails the test through gtest itself. EXPECT_STREQ compares the full text, so any
// change in message wording breaks these checks.
void ExpectMessage(const std::function<void()>& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const EInvalidEnOceanData& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

// Each constant ends in the sender bytes 01 81 A2 B3 followed by one status byte.
// MessageDataSenderAndStatusPerKind relies on this layout for every kind.
const char* const kRps = "F6 30 01 81 A2 B3 30";
// Differs from k4bsData only in the last data byte, 0x80 against 0x08. The 0x08 bit marks a data
// telegram, and SetTeachIn(true) clears it.
const char* const k4bsTeachIn = "A5 08 28 46 80 01 81 A2 B3 00";
const char* const k4bsData = "A5 08 28 46 08 01 81 A2 B3 00";
const char* const kUteRequest = "D4 A0 01 46 00 05 02 A5 01 81 A2 B3 00";
const char* const kVld = "D2 01 02 03 01 81 A2 B3 00";
const char* const kNvxTeach = "D1 00 4F 04 AA BB 01 CC 1F 01 01 81 A2 B3 00";

// Default-constructed kinds must hold their cleared byte forms. VLD is the only cleared form
// reported invalid.
TEST(Telegram, ClearedFormsAndValidity) {
    const struct {
        const char* name;
        // The factory returns the TTelegram base, so GetTelegramBytes, GetValid and CreateCopy are
        // checked through virtual dispatch.
        std::function<std::unique_ptr<TTelegram>()> make;
        std::string bytes;
        bool valid;
    } cleared[] = {
        {"RPS", [] { return std::make_unique<TTelegramRPS>(); }, "F6 00 00 00 00 00 00", true},
        {"4BS", [] { return std::make_unique<TTelegram4BS>(); }, "A5 00 00 00 08 00 00 00 00 00", true},
        {"4BS teach-in", [] { return std::make_unique<TTelegram4BSTeachIn>(); }, "A5 00 00 00 00 00 00 00 00 00", true},
        {"VLD", [] { return std::make_unique<TTelegramVLD>(); }, "00 00 00 00 00 00 00", false},
        {"MSC", [] { return std::make_unique<TTelegramMSC>(); }, "D1" + std::string(19 * 2, '0'), true},
        {"maker's MSC", [] { return std::make_unique<TTelegramNorvaleMsc>(); },
         "D1 00 40 00 00 00 00 00 00 00 00 00 00 00 00", true},
        {"maker's teach", [] { return std::make_unique<TTelegramNvxMscTeach>(); },
         "D1 00 40 04 00 00 00 00 00 00 00 00 00 00 00", true},
        {"UTE", [] { return std::make_unique<TTelegramUTE>(); }, "D4 00 00 00 00 00 00 00 00 00 00 00 00", true},
        {"UTE teach-in", [] { return std::make_unique<TTelegramTeachInUte>(); },
         "D4 00 00 00 00 00 00 00 00 00 00 00 00", true},
        {"RMCC", [] { return std::make_unique<TTelegramRMCC>(); }, "00 00 00 00", true},
    };
    for (const auto& c : cleared) {
        const auto telegram = c.make();
        // Comparing BytesToHex on both sides normalises the spaced expected text and gives
        // readable output when a check fails.
        EXPECT_EQ(BytesToHex(telegram->GetTelegramBytes()), BytesToHex(HexToBytes(c.bytes))) << c.name;
        EXPECT_EQ(telegram->GetValid(), c.valid) << c.name;
        // typeid on a dereferenced polymorphic pointer yields the runtime type, so CreateCopy must
        // keep the derived kind as well as the bytes.
        const auto copy = telegram->CreateCopy();
        EXPECT_EQ(typeid(*copy), typeid(*telegram)) << c.name;
        EXPECT_EQ(copy->GetTelegramBytes(), telegram->GetTelegramBytes()) << c.name;
    }

    // Validity depends on the RORG byte, the exact length and kind-specific bytes. RPS needs
    // exactly 7 bytes and 4BS exactly 10. VLD needs at least one data byte, and MSC needs two. For
    // UTE the low nibble of byte 1 is the command: 0 and 1 pass, 2 fails, and the teach-in kind
    // accepts only 0.
    const struct {
        const char* name;
        TMake as;
        std::string bytes;
        bool valid;
    } shapes[] = {
        {"RPS", As<TTelegramRPS>(), kRps, true},
        {"RPS one byte long", As<TTelegramRPS>(), "F6 30 01 81 A2 B3 30 00", false},
        {"RPS of another RORG", As<TTelegramRPS>(), "D5 30 01 81 A2 B3 30", false},
        {"4BS teach-in as 4BS", As<TTelegram4BS>(), k4bsTeachIn, true},
        {"4BS teach-in", As<TTelegram4BSTeachIn>(), k4bsTeachIn, true},
        {"4BS teach-in without profile", As<TTelegram4BSTeachIn>(), "A5 08 28 46 00 01 81 A2 B3 00", true},
        {"4BS data as teach-in", As<TTelegram4BSTeachIn>(), k4bsData, false},
        {"4BS short", As<TTelegram4BS>(), "A5 08 28 46 08 01 81 A2 B3", false},
        {"VLD one data byte", As<TTelegramVLD>(), "D2 01 01 81 A2 B3 00", true},
        {"VLD no data", As<TTelegramVLD>(), "D2 01 81 A2 B3 00", false},
        {"MSC two data bytes", As<TTelegramMSC>(), "D1 00 4F 01 81 A2 B3 00", true},
        {"MSC one data byte", As<TTelegramMSC>(), "D1 00 01 81 A2 B3 00", false},
        {"MSC of another maker", As<TTelegramMSC>(), "D1 01 2F 04 01 81 A2 B3 00", true},
        {"another maker as maker's MSC", As<TTelegramNorvaleMsc>(), "D1 01 2F 04 01 81 A2 B3 00", false},
        {"maker's MSC of any length", As<TTelegramNorvaleMsc>(), "D1 00 4F 01 81 A2 B3 00", true},
        {"maker's teach", As<TTelegramNvxMscTeach>(), kNvxTeach, true},
        {"maker's teach of any type", As<TTelegramNvxMscTeach>(), "D1 00 4F 09 AA BB 01 CC 1F 01 01 81 A2 B3 00", true},
        {"maker's teach with 8 data bytes", As<TTelegramNvxMscTeach>(), "D1 00 4F 04 AA BB 01 CC 1F 01 81 A2 B3 00",
         false},
        {"UTE request", As<TTelegramUTE>(), kUteRequest, true},
        {"UTE response", As<TTelegramUTE>(), "D4 91 01 46 00 05 02 A5 01 81 A2 B3 00", true},
        {"UTE command 2", As<TTelegramUTE>(), "D4 92 01 46 00 05 02 A5 01 81 A2 B3 00", false},
        {"UTE request as teach-in", As<TTelegramTeachInUte>(), kUteRequest, true},
        {"UTE response as teach-in", As<TTelegramTeachInUte>(), "D4 91 01 46 00 05 02 A5 01 81 A2 B3 00", false},
    };
    // Each row builds the bytes in the neutral carrier, then rebuilds them as the row's kind
    // before asking for validity.
    for (const auto& c : shapes)
        EXPECT_EQ(c.as(Raw(c.bytes))->GetValid(), c.valid) << c.name;
}

// For each kind, message data covers every byte between the RORG byte and the sender id. Index 0
// is the byte nearest the sender. For example, 4BS bytes 08 28 46 80 read back as 0x80, 0x46,
// 0x28, 0x08.
TEST(Telegram, MessageDataSenderAndStatusPerKind) {
    const struct {
        const char* name;
        TMake as;
        const char* bytes;
        std::vector<uint8_t> data; // MessageData 0, 1, ...
        const char* indexError;
    } cases[] = {
        {"RPS", As<TTelegramRPS>(), kRps, {0x30}, "RPS data index out of bounds"},
        {"4BS", As<TTelegram4BS>(), k4bsTeachIn, {0x80, 0x46, 0x28, 0x08}, "4BS data index out of bounds"},
        {"VLD", As<TTelegramVLD>(), kVld, {0x03, 0x02, 0x01}, "VLD data index out of bounds"},
        {"MSC",
         As<TTelegramMSC>(),
         kNvxTeach,
         {0x01, 0x1F, 0xCC, 0x01, 0xBB, 0xAA, 0x04, 0x4F, 0x00},
         "MSC data index out of bounds"},
        {"UTE",
         As<TTelegramUTE>(),
         kUteRequest,
         {0xA5, 0x02, 0x05, 0x00, 0x46, 0x01, 0xA0},
         "UTE data index out of bounds"},
    };
    for (const auto& c : cases) {
        const auto telegram = c.as(Raw(c.bytes));
        // ASSERT ends the whole test on a count mismatch, so the index loop below never reads past
        // a wrong count.
        ASSERT_EQ(telegram->GetMessageDataCount(), static_cast<int>(c.data.size())) << c.name;
        for (size_t i = 0; i < c.data.size(); ++i)
            EXPECT_EQ(telegram->GetMessageData(static_cast<int>(i)), c.data[i]) << c.name << " index " << i;
        // The sender id is read from the four bytes before the last one.
        EXPECT_EQ(RadioIdToString(telegram->GetSenderId()), "0181A2B3") << c.name;
        // The status is always the final byte, whatever the kind's length.
        EXPECT_EQ(telegram->GetStatus(), HexToBytes(c.bytes).back()) << c.name;
        // Both -1 and the count itself are out of range, and getter and setter must throw the same
        // kind-specific text.
        for (int bad : {-1, static_cast<int>(c.data.size())}) {
            ExpectMessage([&] { telegram->GetMessageData(bad); }, c.indexError);
            ExpectMessage([&] { telegram->SetMessageData(bad, 0); }, c.indexError);
        }

        // The setters write into the existing byte array. The length must stay the same, and the
        // last five bytes must become the new sender followed by the new status.
        telegram->SetMessageData(0, 0x5A);
        telegram->SetSenderId(StringToRadioId("$FEDCBA98"));
        telegram->SetStatus(0x0F);
        const TDynamicByteArray bytes = telegram->GetTelegramBytes();
        EXPECT_EQ(bytes.size(), HexToBytes(c.bytes).size()) << c.name;
        EXPECT_EQ(BytesToHex(TDynamicByteArray(bytes.end() - 5, bytes.end())), "FEDCBA980F") << c.name;
        EXPECT_EQ(telegram->GetMessageData(0), 0x5A) << c.name;
    }
}

// A telegram cut short must not be padded or truncated. It must report invalid, and its getters
// must return neutral values instead of reading past the end.
TEST(Telegram, ShortReceivedTelegramsAreInvalidAndReadNothingOutside) {
    // Radio packets whose data field is too short for any kind: an empty one, a bare RORG, a cut telegram.
    for (const char* data : {"", "F6", "A5 08 28", "D1 00 4F 04 01"}) {
        TPacketRadioERP1 packet;
        // The destination is broadcast. Only the data field matters here.
        packet.LoadTelegram(HexToBytes(data), kBroadcastRadioId, 0);
        // The vector is filled by a lambda that is called at once. An initializer list would copy
        // its elements, which unique_ptr cannot do.
        const std::vector<std::unique_ptr<TRadioTelegram>> kinds = [&] {
            std::vector<std::unique_ptr<TRadioTelegram>> v;
            v.push_back(std::make_unique<TTelegramRPS>(packet));
            v.push_back(std::make_unique<TTelegram4BS>(packet));
            v.push_back(std::make_unique<TTelegram4BSTeachIn>(packet));
            v.push_back(std::make_unique<TTelegramVLD>(packet));
            v.push_back(std::make_unique<TTelegramMSC>(packet));
            v.push_back(std::make_unique<TTelegramNorvaleMsc>(packet));
            v.push_back(std::make_unique<TTelegramNvxMscTeach>(packet));
            v.push_back(std::make_unique<TTelegramUTE>(packet));
            v.push_back(std::make_unique<TTelegramTeachInUte>(packet));
            return v;
        }();
        for (const auto& telegram : kinds) {
            // The text of typeid name depends on the compiler. It is used only to label failures.
            const char* kind = typeid(*telegram).name();
            EXPECT_EQ(BytesToHex(telegram->GetTelegramBytes()), BytesToHex(HexToBytes(data))) << kind;
            EXPECT_FALSE(telegram->GetValid()) << kind << " " << data;
            // With too few bytes, the sender reads as kNoRadioId and the status as 0.
            EXPECT_EQ(telegram->GetSenderId(), kNoRadioId) << kind << " " << data;
            EXPECT_EQ(telegram->GetStatus(), 0) << kind << " " << data;
            // Every index below the reported count must be readable. The loop does nothing when
            // the count is 0.
            for (int i = 0; i < telegram->GetMessageDataCount(); ++i)
                telegram->GetMessageData(i);
            // Setters on a short telegram must leave its bytes untouched, as the next check
            // confirms.
            telegram->SetSenderId(kBroadcastRadioId);
            telegram->SetStatus(0xFF);
            EXPECT_EQ(BytesToHex(telegram->GetTelegramBytes()), BytesToHex(HexToBytes(data))) << kind;
        }
        // The results of these kind-specific getters are discarded. The calls only prove that they
        // do not throw or read out of bounds on short data.
        const TTelegram4BSTeachIn teachIn(packet);
        teachIn.GetEEP();
        teachIn.GetManufacturerId();
        const TTelegramUTE ute(packet);
        ute.GetEEP();
        ute.GetCommandType();
        const TTelegramNvxMscTeach teach(packet);
        EXPECT_FALSE(teach.GetSendsManualEvents());
    }
}

TEST(Telegram, RepeatedSwitchStatusBits) {
    // kRps has status 0x30: bit 5 holds T21 and bit 4 holds NU, as the final 0x30 shows.
    TTelegramRPS rps(Raw(kRps));
    EXPECT_EQ(rps.GetT21(), TEnOceanT21::T21Type2);
    EXPECT_EQ(rps.GetNU(), TEnOceanNU::nuNormal);
    rps.SetStatus(0xF0);
    rps.SetT21(TEnOceanT21::T21Type1);
    EXPECT_EQ(rps.GetStatus(), 0x10) << "type 1 clears bits 5 to 7";
    // Clearing NU from 0x10 removes bit 4 and leaves nothing, so SetT21 had kept bit 4.
    rps.SetNU(TEnOceanNU::nuUnassigned);
    EXPECT_EQ(rps.GetStatus(), 0x00);
    rps.SetT21(TEnOceanT21::T21Type2);
    rps.SetNU(TEnOceanNU::nuNormal);
    EXPECT_EQ(rps.GetStatus(), 0x30);
}

TEST(Telegram, FourByteTeachInFields) {
    // The manufacturer id 0x046 and profile A5-02-05 are both read from the data bytes 08 28 46.
    // The two fields share bits of one byte without overlapping.
    TTelegram4BSTeachIn teachIn(Raw(k4bsTeachIn));
    EXPECT_TRUE(teachIn.GetTeachIn());
    EXPECT_TRUE(teachIn.GetContainsDeviceType());
    EXPECT_EQ(teachIn.GetEEP().AsString(), "A5-02-05");
    EXPECT_EQ(teachIn.GetManufacturerId(), 0x046);
    EXPECT_EQ(teachIn.GetRepeaterCount(), 0);

    TEnOceanEEP eep;
    eep.FromString("A5-3F-7F");
    teachIn.SetEEP(eep);
    EXPECT_EQ(teachIn.GetEEP().AsString(), "A5-3F-7F");
    EXPECT_EQ(teachIn.GetManufacturerId(), 0x046) << "the profile leaves the manufacturer bits alone";
    // The manufacturer id has 11 bits here, so 2047 is the largest value accepted. Both 2048 and
    // -1 throw.
    teachIn.SetManufacturerId(2047);
    EXPECT_EQ(teachIn.GetManufacturerId(), 2047);
    EXPECT_EQ(teachIn.GetEEP().AsString(), "A5-3F-7F");
    ExpectMessage([&] { teachIn.SetManufacturerId(2048); }, "Invalid Manufacturer ID");
    ExpectMessage([&] { teachIn.SetManufacturerId(-1); }, "Invalid Manufacturer ID");

    // Member-function pointers pair each setter and getter with the one bit it owns in
    // MessageData(0), the last data byte.
    const struct {
        void (TTelegram4BSTeachIn::*set)(bool);
        bool (TTelegram4BSTeachIn::*get)() const;
        uint8_t bit;
    } flags[] = {
        {&TTelegram4BSTeachIn::SetContainsDeviceType, &TTelegram4BSTeachIn::GetContainsDeviceType, 0x80},
        {&TTelegram4BSTeachIn::SetEEPSupported, &TTelegram4BSTeachIn::GetEEPSupported, 0x40},
        {&TTelegram4BSTeachIn::SetSenderIdStored, &TTelegram4BSTeachIn::GetSenderIdStored, 0x20},
        {&TTelegram4BSTeachIn::SetIsQuery, &TTelegram4BSTeachIn::GetIsQuery, 0x10},
    };
    for (const auto& f : flags) {
        // A fresh cleared telegram per flag shows that each setter sets only its own bit, and that
        // clearing it returns the byte to 0.
        TTelegram4BSTeachIn t;
        (t.*f.set)(true);
        EXPECT_EQ(t.GetMessageData(0), f.bit);
        EXPECT_TRUE((t.*f.get)());
        (t.*f.set)(false);
        EXPECT_EQ(t.GetMessageData(0), 0);
    }

    TTelegram4BS data(Raw(k4bsData));
    EXPECT_FALSE(data.GetTeachIn());
    // Starting from 0x08, marking the telegram as teach-in clears that bit and leaves 0x00.
    data.SetTeachIn(true);
    EXPECT_EQ(data.GetMessageData(0), 0x00);
    data.SetStatus(0x0F);
    // The repeater count is the low nibble of the status, so status 0x0F gives 15.
    EXPECT_EQ(data.GetRepeaterCount(), 15);
}

TEST(Telegram, ManufacturerSpecificFields) {
    // The manufacturer id is byte 1 followed by the high nibble of byte 2: bytes 12 3F give 0x123.
    TTelegramMSC msc(Raw("D1 12 3F 04 01 81 A2 B3 00"));
    EXPECT_EQ(msc.GetManufacturerId(), 0x123);
    msc.SetManufacturerId(2046);
    EXPECT_EQ(msc.GetManufacturerId(), 2046);
    EXPECT_EQ(msc.GetTelegram(2) & 0x0F, 0x0F) << "the low nibble stays";
    // This kind accepts ids up to 2046 only, and 2047 throws.
    ExpectMessage([&] { msc.SetManufacturerId(2047); }, "TTelegramMSC: Manufacturer id out of range");
    ExpectMessage([&] { msc.SetManufacturerId(-1); }, "TTelegramMSC: Manufacturer id out of range");
    TTelegramMSC shortMsc(Raw("D1 12 01 81 A2 B3 00"));
    // A 7-byte MSC lacks room for the field, so even the in-range id 4 throws the same range
    // message.
    ExpectMessage([&] { shortMsc.SetManufacturerId(4); }, "TTelegramMSC: Manufacturer id out of range");

    TTelegramNvxMscTeach teach(Raw(kNvxTeach));
    EXPECT_EQ(teach.GetNorvaleMscMsgType(), TNorvaleMscMsgType::nvxMscTeach);
    EXPECT_TRUE(teach.GetIsPresetTransmitter());
    EXPECT_FALSE(teach.GetIsTemporaryConfigurationTransmitter());
    EXPECT_TRUE(teach.GetSendsHighPriorityEvents());
    EXPECT_TRUE(teach.GetSendsManualEvents());
    EXPECT_TRUE(teach.GetSendsScheduledEvents());
    EXPECT_TRUE(teach.GetSendsOccupancyEvents());
    EXPECT_TRUE(teach.getSendsPhotosensorEvents());

    TTelegramNvxMscTeach unmarked(Raw("D1 00 4F 04 AA BB 01 CC 1F 00 01 81 A2 B3 00"));
    // The event flags are reported only when byte 9 is 1. The same flag byte with byte 9 at 0
    // reads as no manual events.
    EXPECT_FALSE(unmarked.GetSendsManualEvents()) << "byte 9 must confirm the event set";

    TTelegramNvxMscTeach built;
    // Setting an event flag sets bit 0x08 of byte 8 and also sets byte 9 to 1. Clearing the flag
    // resets byte 9 to 0.
    built.SetSendsOccupancyEvents(true);
    EXPECT_EQ(built.GetTelegram(8), 0x08);
    EXPECT_EQ(built.GetTelegram(9), 1);
    EXPECT_TRUE(built.GetSendsOccupancyEvents());
    EXPECT_FALSE(built.GetSendsManualEvents());
    built.SetSendsOccupancyEvents(false);
    EXPECT_EQ(built.GetTelegram(9), 0);
    built.SetIsTemporaryConfigurationTransmitter(true);
    // The temporary-configuration flag lives in bit 0x02 of byte 6.
    EXPECT_EQ(built.GetTelegram(6), 0x02);
    EXPECT_TRUE(built.GetValid());
}

TEST(Telegram, UniversalTeachInFields) {
    // Command byte 0xA0 is a request. Its high nibble carries the bidirectional, response-expected
    // and purpose fields.
    TTelegramTeachInUte ute(Raw(kUteRequest));
    EXPECT_TRUE(ute.GetBidirectional());
    EXPECT_TRUE(ute.GetTeachInResponseExpected());
    EXPECT_EQ(ute.GetTeachInPurpose(), TUteTeachInPurpose::uteTeachInorDelete);
    EXPECT_EQ(ute.GetCommandType(), TUteCommandType::utecTeachInRequest);
    EXPECT_EQ(ute.GetChannelsByte(), 0x01);
    EXPECT_EQ(ute.GetManufacturerId(), 0x046);
    EXPECT_EQ(ute.GetEEP().AsString(), "A5-02-05");

    ute.SetTeachInResponseExpected(false);
    ute.SetTeachInPurpose(TUteTeachInPurpose::uteTeachInDeletion);
    // The three setters rewrite only the high nibble, giving 0x50. The low nibble, the command,
    // stays 0 until SetCommandType makes it 1.
    ute.SetBidirectional(false);
    EXPECT_EQ(ute.GetTelegram(1), 0x50);
    ute.SetCommandType(TUteCommandType::utecTeachInResponse);
    EXPECT_EQ(ute.GetTelegram(1), 0x51);
    // Validity depends on the kind, not the bytes. The teach-in kind rejects a response, but the
    // same bytes copied into a plain TTelegramUTE pass.
    EXPECT_FALSE(ute.GetValid());
    EXPECT_TRUE(TTelegramUTE(ute).GetValid());
    ute.SetManufacturerId(0x7FF);
    // The manufacturer id is stored low byte first in bytes 3 and 4: 0x7FF becomes FF 07. Unlike
    // MSC, this kind accepts 2047.
    EXPECT_EQ(BytesToHex(&ute.GetTelegramBytes()[3], 2), "FF07");
    ExpectMessage([&] { ute.SetManufacturerId(2048); }, "TTelegramUTE: Manufacturer Id out of range");
    TEnOceanEEP eep;
    eep.FromString("D2-01-12");
    ute.SetEEP(eep);
    // The EEP is stored in bytes 5 to 7 in reverse order: D2-01-12 becomes 12 01 D2. Likewise,
    // kUteRequest's 05 02 A5 reads as A5-02-05.
    EXPECT_EQ(BytesToHex(&ute.GetTelegramBytes()[5], 3), "1201D2");
}

TEST(Telegram, RemoteCommandTelegramFromAPacket) {
    TPacketRemoteCommand packet;
    packet.LoadFromBytes(HexToBytes("5500140A079E087607FF000102030405060708090A0B0C0D0E0FFFFFFFFF00000000FF0086"));
    // The RMCC is built from the ESP3 remote-command packet. Its function number, manufacturer id
    // and 16 data bytes are read from the packet's data.
    TTelegramRMCC command(packet);
    EXPECT_TRUE(command.GetValid());
    EXPECT_EQ(static_cast<int>(command.GetFunctionNumber()), 0x876);
    EXPECT_EQ(command.GetManufacturerId(), 0x7FF);
    ASSERT_EQ(command.GetMessageDataCount(), 16);
    EXPECT_EQ(command.GetMessageData(15), 0x0F);
    ExpectMessage([&] { command.GetMessageData(16); }, "RMCC data index out of bounds");

    command.SetFunctionNumber(TRemoteMgmtCommandCode::rmccUndetermined);
    // Setting rmccUndetermined leaves the stored function number unchanged, while a real code
    // replaces it.
    EXPECT_EQ(static_cast<int>(command.GetFunctionNumber()), 0x876) << "no function is ignored";
    command.SetFunctionNumber(TRemoteMgmtCommandCode::rmccQueryIdAnswer);
    EXPECT_EQ(command.GetFunctionNumber(), TRemoteMgmtCommandCode::rmccQueryIdAnswer);
    // Raw bytes alone need not form a valid RMCC, whether they are four bytes long or fewer.
    EXPECT_FALSE(Raw("FF FF 07 FF").GetValid());
    EXPECT_FALSE(Raw("06 04 07").GetValid());
}

TEST(Telegram, TextAndJsonForms) {
    EXPECT_EQ(Raw("").AsHexString(), "");
    EXPECT_EQ(Raw(kRps).AsHexString(), "F6 30 01 81 A2 B3 30");
    // dump() with no indent gives the compact form, without spaces.
    EXPECT_EQ(Raw("00 FF 10").AsJSONArray().dump(), "[0,255,16]");

    // A non-array input leaves the bytes unchanged. An array is written element by element: a bad
    // element stops the load, keeping the earlier values and zeroing the rest of the array's
    // length. Integer-valued floats such as 2.0 are accepted. Fractions, negatives, values above
    // 255, strings and null are rejected.
    const struct {
        const char* json;
        bool ok;
        const char* bytes; // afterwards
    } cases[] = {
        {"[246, 48, 1]", true, "F63001"}, {"[]", true, ""},
        {"[2.0, 255]", true, "02FF"},     {"[1, \"x\", 3]", false, "010000"},
        {"[1, 256, 3]", false, "010000"}, {"[1, -1]", false, "0100"},
        {"[1.5]", false, "00"},           {"[null]", false, "00"},
        {"{\"a\": 1}", false, "AABB"},    {"7", false, "AABB"},
    };
    for (const auto& c : cases) {
        // Each case starts from AA BB, so bytes left unchanged show up in the result.
        TTelegramRMCC telegram = Raw("AA BB");
        EXPECT_EQ(telegram.FromJSONArray(json::parse(c.json)), c.ok) << c.json;
        EXPECT_EQ(BytesToHex(telegram.GetTelegramBytes()), c.bytes) << c.json;
    }
}

TEST(Telegram, RorgDisplayTexts) {
    const struct {
        uint8_t rorg;
        const char* description;
        const char* shortDescription;
    } cases[] = {
        {0xF6, "Repeated Switch Communication", "Repeated Switch"},
        {0xD5, "1 Byte Communication", "1-Byte Msg"},
        {0xA5, "4 Byte Communication", "4-Byte Msg"},
        {0xD1, "Manufacturer Specific Communication", "Mfg Specific"},
        {0xD2, "Variable Length Data", "Variable Length Data"},
        {0xD4, "Universal Teach-In EEP Based", "UTE Teach-In"},
        {0xA6, "Addressing Destination Telegram", "Addr Dest Telegram"},
        {0xC6, "Smart Ack Learn Request", "Smart Ack Learn Req"},
        {0xC7, "Smart Ack Learn Answer", "Smart Ack Learn Resp"},
        {0xA7, "Smart Ack Reclaim", "Smart Ack Reclaim"},
        {0xC5, "Remote Management", "Remote Mgmt"},
        {0x30, "Secure Telegram", "Secure Telegram"},
        {0x31, "Secure Telegram With R-ORG Encapsulation", "Secure Telegram (RORG)"},
        {0x40, "Chained Data Telegram", "Chained Data"},
        {0xB0, "Generic Profile Teach-in Request", "GP Teach-in Req"},
        {0xB1, "Generic Profile Teach-in Response", "GP Teach-in Rsp"},
        {0xB2, "Generic Profile Complete Data", "GP Complete Data"},
        {0xB3, "Generic Profile Selective Data", "GP Selective Data"},
        {0x00, "Unknown", "Unknown"},
        {0xFF, "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        // Values with no listed RORG, such as 0x00 and 0xFF, map to "Unknown" in both texts.
        const auto rorg = static_cast<TEnOceanRORG>(c.rorg);
        EXPECT_EQ(TEnOceanRORGHelper::Description(rorg), c.description);
        EXPECT_EQ(TEnOceanRORGHelper::ShortDescription(rorg), c.shortDescription);
    }
}

TEST(Telegram, SecurityLevelFieldsReplaceOnlyTheirBits) {
    // Starting from 0xFF puts every field at its maximum. Values without a named enumerator are
    // still returned as read.
    TEnOceanSecurityLevelFormat level(0xFF);
    EXPECT_EQ(level.GetRlcAlgorithm(), TEnOceanRlcAlgorithm::rlcAlgo32Bit);
    EXPECT_EQ(level.GetRlcTx(), TEnOceanRlcTx::rlcTxYes);
    EXPECT_EQ(static_cast<int>(level.GetMacAlgorithm()), 3) << "unknown values are kept";
    EXPECT_EQ(static_cast<int>(level.GetDataEncryption()), 7);
    // Each setter replaces only its own field. 0xFF becomes 0x7F, then 0x5F, then 0x4F, then 0x4B,
    // and bits outside the changed field are kept each time.
    level.SetRlcAlgorithm(TEnOceanRlcAlgorithm::rlcAlgo16Bit);
    EXPECT_EQ(level.GetAsByte(), 0x7F);
    level.SetRlcTx(TEnOceanRlcTx::rlcTxNo);
    EXPECT_EQ(level.GetAsByte(), 0x5F);
    level.SetMacAlgorithm(TEnOceanMacAlgorithm::rlcMacAlgoAES128_3);
    EXPECT_EQ(level.GetAsByte(), 0x4F);
    level.SetDataEncryption(TEnOceanDataEncryptionMethod::demVAES_AES128_RLC);
    EXPECT_EQ(level.GetAsByte(), 0x4B);
    TEnOceanSecurityLevelFormat copy;
    // Assign copies the whole byte, so operator== holds afterwards. Clear then zeroes every field.
    copy.Assign(level);
    EXPECT_EQ(copy, level);
    copy.Clear();
    EXPECT_EQ(copy.GetAsByte(), 0);
}

} // namespace
} // namespace brevanti

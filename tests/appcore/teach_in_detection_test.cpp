/*
 * Checks teach-in recognition and acceptance against tables of cases. RecogniseTeachIn takes raw
 * telegram bytes and reports whether each is a teach-in, the EEP it carries, and whether it is a
 * maker MSC teach or a generic-profile request. EvaluateTeachIn takes a telegram, its sender, the
 * project's devices and a target device, and returns whether the target may learn it together with
 * the feedback text for the user. Each table row is checked in a loop, with the row's name
 * streamed into any failure message.
 */
#include "appcore/teach_in_detection.h"

#include "appcore_fixture.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_ute.h"

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// Builds a UTE teach-in request whose EEP is parsed from text such as "D2-01-12", and returns its
// telegram bytes for use as a case input.
TDynamicByteArray Ute(const char* eep) {
    TTelegramTeachInUte ute;
    TEnOceanEEP profile;
    profile.FromString(eep);
    ute.SetEEP(profile);
    return ute.GetTelegramBytes();
}

TEST(TeachIn, TelegramsAreRecognisedWithTheirProfile) {
    // The three 4BS telegrams differ only in their fifth byte, and that byte alone decides between
    // a teach-in with a profile, a data telegram and a teach-in without one.
    const TDynamicByteArray withProfile = {0xA5, 0x08, 0x28, 0x46, 0x80, 0x01, 0x81, 0xA2, 0xB3, 0x00};
    const TDynamicByteArray data = {0xA5, 0x08, 0x28, 0x46, 0x08, 0x01, 0x81, 0xA2, 0xB3, 0x00};
    const TDynamicByteArray withoutProfile = {0xA5, 0x08, 0x28, 0x46, 0x00, 0x01, 0x81, 0xA2, 0xB3, 0x00};
    const TDynamicByteArray rocker = {0xF6, 0x30, 0x01, 0x81, 0xA2, 0xB3, 0x30};
    struct Case {
        const char* Name;
        TDynamicByteArray Telegram;
        bool IsTeachIn;
        const char* Eep;
        bool Maker, Generic;
    } cases[] = {
        {"4BS with profile", withProfile, true, "A5-02-05", false, false},
        {"4BS data", data, false, "00-00-00", false, false},
        {"4BS without profile", withoutProfile, true, "00-00-00", false, false},
        {"UTE request", Ute("D2-01-12"), true, "D2-01-12", false, false},
        {"maker MSC teach", TTelegramNvxMscTeach().GetTelegramBytes(), true, "00-00-00", true, false},
        {"generic profile", TTelegramGpTeachInRequest().GetTelegramBytes(), true, "00-00-00", false, true},
        {"rocker", rocker, false, "00-00-00", false, false},
        {"empty", {}, false, "00-00-00", false, false},
    };
    // A telegram that carries no profile reports its EEP as "00-00-00", as do the non-teach-ins
    // and the empty telegram.
    for (const Case& c : cases) {
        const TTeachInRecognition r = RecogniseTeachIn(c.Telegram);
        EXPECT_EQ(r.IsTeachIn, c.IsTeachIn) << c.Name;
        EXPECT_EQ(r.Eep.AsString(), c.Eep) << c.Name;
        EXPECT_EQ(r.MakerTeach, c.Maker) << c.Name;
        EXPECT_EQ(r.GenericProfile, c.Generic) << c.Name;
    }
}

TEST(TeachIn, OnlyAFittingTeachInFromAFreeOrOwnRadioIdIsAccepted) {
    SeededGuids guids;
    TBrevantiProject project;
    BuildSmallSite(project);
    const TPhysicalSpace& space = SpaceAt(project, 0);
    // The controller is placed without a radio ID and the sensor and wall station with one each;
    // these IDs drive the own-ID and already-assigned cases below.
    const TDbDevice& controller = PlaceDevice(project, space, 0, "Controller");
    const TDbDevice& sensor = PlaceDevice(project, space, 2, "Occupancy", 0x0181A2B3);
    PlaceDevice(project, space, 1, "Wall station", 0x01000002);
    const TDynamicByteArray fourBsNoProfile = {0xA5, 0x08, 0x28, 0x46, 0x00, 0x01, 0x81, 0xA2, 0xB3, 0x00};
    struct Case {
        const char* Name;
        TDynamicByteArray Telegram;
        uint32_t Sender;
        const TDbDevice* Target;
        bool Accepted;
        std::string Feedback;
    } cases[] = {
        {"profile the sensor sends", Ute("A5-07-01"), 0x05000001, &sensor, true,
         "Received valid teach-in message from 05000001"},
        {"profile it does not send", Ute("D2-01-12"), 0x05000001, &sensor, false,
         "Received teach-in message from 05000001 but it is not compatible with the target device type."},
        {"4BS without profile fits anything", fourBsNoProfile, 0x05000001, &controller, true,
         "Received valid teach-in message from 05000001"},
        {"maker teach needs MSC channels", TTelegramNvxMscTeach().GetTelegramBytes(), 0x05000001, &controller, true,
         "Received valid teach-in message from 05000001"},
        {"generic profile never fits", TTelegramGpTeachInRequest().GetTelegramBytes(), 0x05000001, &controller, false,
         "Received teach-in message from 05000001 but it is not compatible with the target device type."},
        {"the target's own radio ID", Ute("A5-07-01"), 0x0181A2B3, &sensor, true,
         "Received valid teach-in message from 0181A2B3"},
        {"another device's radio ID", fourBsNoProfile, 0x01000002, &controller, false,
         "Received teach-in message from 01000002 but it is already assigned to another project device"},
        {"no sender", fourBsNoProfile, 0, &controller, false, ""},
        {"not a teach-in", {0xF6, 0x30, 0x05, 0x00, 0x00, 0x01, 0x30}, 0x05000001, &controller, false, ""},
    };
    for (const Case& c : cases) {
        // Feedback prints the sender as eight hex digits. A zero sender and a telegram that is not
        // a teach-in are both refused with empty feedback.
        const TTeachInVerdict verdict =
            EvaluateTeachIn(c.Telegram, Uint32ToRadioId(c.Sender), project.Devices(), *c.Target);
        EXPECT_EQ(verdict.Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(verdict.Feedback, c.Feedback) << c.Name;
    }
    // A file may hold one radio ID twice; the target being the first of them does not hide the second.
    PlaceDevice(project, space, 1, "Copied station", 0x0181A2B3);
    // After a second device takes the sensor's radio ID, the teach-in that was accepted from
    // 0181A2B3 is refused, so the check covers every device holding the ID and not just the first
    // match.
    EXPECT_FALSE(EvaluateTeachIn(Ute("A5-07-01"), Uint32ToRadioId(0x0181A2B3), project.Devices(), sensor).Accepted);
}

} // namespace
} // namespace brevanti

/*
 * Recognises teach-in telegrams by their first byte and decides whether the teach-in dialog
 * accepts one for a target device. RecogniseTeachIn hands the bytes to the parser for that first
 * byte and records what the parser found. TeachInFitsDevice checks that finding against the
 * target's MSC channels or the profiles it transmits. EvaluateTeachIn first refuses any sender
 * already held by another project device, then applies the fit test and builds the feedback line
 * from the teach-in texts.
 */
#include "appcore/teach_in_detection.h"

#include "appcore/ui_texts.h"
#include "model/project_device.h"
#include "model/project_devices.h"
#include "radio/enocean_rorg.h"
#include "radio/telegram_4bs.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_ute.h"

namespace brevanti {

namespace {

// Loads the bytes into the given parser and returns that parser's own validity check, so each case
// below shares one parse-and-check step.
template <typename T> bool ValidAs(const TDynamicByteArray& bytes, T& telegram) {
    telegram.SetTelegramBytes(bytes);
    return telegram.GetValid();
}

} // namespace

TTeachInRecognition RecogniseTeachIn(const TDynamicByteArray& telegram) {
    TTeachInRecognition result;
    // An empty telegram has no first byte to switch on, so every flag stays false and Eep stays
    // default.
    if (telegram.empty())
        return result;
    switch (static_cast<TEnOceanRORG>(telegram[0])) {
    case TEnOceanRORG::roUTE: {
        TTelegramTeachInUte ute;
        if (ValidAs(telegram, ute)) {
            result.IsTeachIn = true;
            result.Eep = ute.GetEEP();
        }
        break;
    }
    case TEnOceanRORG::ro4BS: {
        TTelegram4BSTeachIn teach;
        if (ValidAs(telegram, teach)) {
            result.IsTeachIn = true;
            // A 4BS teach-in without a device type still counts as a teach-in but leaves Eep at
            // its default, which TeachInFitsDevice then lets fit any target.
            if (teach.GetContainsDeviceType())
                result.Eep = teach.GetEEP();
        }
        break;
    }
    case TEnOceanRORG::roMSC: {
        TTelegramNvxMscTeach msc;
        if (ValidAs(telegram, msc)) {
            result.IsTeachIn = true;
            result.MakerTeach = true;
        }
        break;
    }
    default:
        // A first byte matching no named case is tried as a generic-profile teach-in request only
        // when it equals 0xB0; any other byte gives a result with IsTeachIn false.
        if (telegram[0] == 0xB0) {
            TTelegramGpTeachInRequest request;
            if (ValidAs(telegram, request)) {
                result.IsTeachIn = true;
                result.GenericProfile = true;
            }
        }
        break;
    }
    return result;
}

bool TeachInFitsDevice(const TTeachInRecognition& recognition, const TDbDevice& target) {
    // Generic-profile requests are recognised as teach-ins here, yet they fit no device.
    if (!recognition.IsTeachIn || recognition.GenericProfile)
        return false;
    if (recognition.MakerTeach)
        return target.HasMscChannels();
    // A default EEP means the telegram named no profile, so any target fits.
    if (recognition.Eep == TEnOceanEEP{})
        return true;
    return target.TransmitsEep(recognition.Eep.AsString());
}

TTeachInVerdict EvaluateTeachIn(const TDynamicByteArray& telegram, const TEnOceanRadioId& sender,
                                const TDbDevices& devices, const TDbDevice& target) {
    TTeachInVerdict verdict;
    // Without a sender ID nothing can be offered; the verdict stays empty, with no feedback line.
    if (sender == kNoRadioId)
        return verdict;
    const TTeachInRecognition recognition = RecogniseTeachIn(telegram);
    // Telegrams that are not teach-ins leave Feedback empty, so the dialog shows nothing for them.
    if (!recognition.IsTeachIn)
        return verdict;
    const std::string id = RadioIdToString(sender);
    // Every device is asked, not the first with the ID: a project read from a file may hold the ID twice, once on
    // the target itself.
    bool another = false;
    // Stops at the first device that holds the sender's ID under a different UID. A device with
    // the target's own UID is skipped, so the target's current ID never blocks it.
    for (int i = 0; i < devices.Count() && !another; ++i)
        another =
            devices.Items(i).GetBaseRadioId() == sender && !(devices.Items(i).GetDeviceUID() == target.GetDeviceUID());
    // The ID check comes before the fit test, so a sender held by another device is refused even
    // when its telegram would fit.
    if (another) {
        verdict.AssignedToAnotherDevice = true;
        verdict.Feedback = texts::kTeachInFrom + id + texts::kTeachInAlreadyAssigned;
        return verdict;
    }
    if (TeachInFitsDevice(recognition, target)) {
        verdict.Accepted = true;
        verdict.Feedback = texts::kValidTeachInFrom + id;
    } else {
        verdict.Feedback = texts::kTeachInFrom + id + texts::kTeachInNotCompatible;
    }
    return verdict;
}

} // namespace brevanti

#pragma once

#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"

#include <string>

namespace brevanti {

class TDbDevice;
class TDbDevices;

// What a telegram says about teach-in: UTE requests and 4BS teach-ins (with their profile when they carry one), the
// maker's MSC teach telegram and generic-profile teach-in requests. Repeated-switch telegrams are never teach-ins.
struct TTeachInRecognition {
    bool IsTeachIn = false;
    TEnOceanEEP Eep; // 00-00-00 when the telegram names none
    bool MakerTeach = false;
    bool GenericProfile = false;
};
TTeachInRecognition RecogniseTeachIn(const TDynamicByteArray& telegram);

// Whether a recognised teach-in fits the device type: a maker teach needs MSC channels, a profile must be one the
// device transmits, a 4BS teach-in without a profile fits any device, a generic-profile request none.
bool TeachInFitsDevice(const TTeachInRecognition& recognition, const TDbDevice& target);

// The teach-in dialog's verdict on one telegram: accepted (the sender's radio ID is offered), or a feedback line, or
// nothing at all for telegrams that are not teach-ins. Another project device's radio ID is never offered.
struct TTeachInVerdict {
    bool Accepted = false;
    bool AssignedToAnotherDevice = false;
    std::string Feedback;
};
TTeachInVerdict EvaluateTeachIn(const TDynamicByteArray& telegram, const TEnOceanRadioId& sender,
                                const TDbDevices& devices, const TDbDevice& target);

} // namespace brevanti

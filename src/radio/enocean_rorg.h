#pragma once

#include <cstdint>
#include <string>

namespace brevanti {

// Radio telegram type (byte 0 of an ERP1 telegram). Received values not named here are kept as they are.
enum class TEnOceanRORG : uint8_t {
    roRPS = 0xF6,
    ro1BS = 0xD5,
    ro4BS = 0xA5,
    roMSC = 0xD1,
    roVLD = 0xD2,
    roUTE = 0xD4,
    roADT = 0xA6,
    roSmLrnReq = 0xC6,
    roSmLrnAns = 0xC7,
    roSmRec = 0xA7,
    roSysEx = 0xC5,
    roSec = 0x30,
    roSecEncaps = 0x31,
    roCDM = 0x40,
    roGpTeachInReq = 0xB0,
    roGpTeachInResp = 0xB1,
    roGpCompleteData = 0xB2,
    roGpSelectiveData = 0xB3,
};

// Display texts of a RORG; "Unknown" for any value not in the list.
struct TEnOceanRORGHelper {
    static std::string Description(TEnOceanRORG value);
    static std::string ShortDescription(TEnOceanRORG value);
};

} // namespace brevanti

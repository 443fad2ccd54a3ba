/*
 * Maps each known RORG value to a long and a short display text. A value that matches none of the
 * listed cases, such as a byte cast to TEnOceanRORG, yields "Unknown" for both.
 */
#include "radio/enocean_rorg.h"

namespace brevanti {

namespace {

struct TRorgTexts {
    const char* description;
    const char* shortDescription;
};

// Both texts of a RORG come from one case, so they always describe the same value. The switch has
// no default, so an unlisted value leaves it and reaches the fallback below.
TRorgTexts Texts(TEnOceanRORG value) {
    switch (value) {
    case TEnOceanRORG::roRPS:
        return {"Repeated Switch Communication", "Repeated Switch"};
    case TEnOceanRORG::ro1BS:
        return {"1 Byte Communication", "1-Byte Msg"};
    case TEnOceanRORG::ro4BS:
        return {"4 Byte Communication", "4-Byte Msg"};
    case TEnOceanRORG::roMSC:
        return {"Manufacturer Specific Communication", "Mfg Specific"};
    case TEnOceanRORG::roVLD:
        return {"Variable Length Data", "Variable Length Data"};
    case TEnOceanRORG::roUTE:
        return {"Universal Teach-In EEP Based", "UTE Teach-In"};
    case TEnOceanRORG::roADT:
        return {"Addressing Destination Telegram", "Addr Dest Telegram"};
    case TEnOceanRORG::roSmLrnReq:
        return {"Smart Ack Learn Request", "Smart Ack Learn Req"};
    case TEnOceanRORG::roSmLrnAns:
        return {"Smart Ack Learn Answer", "Smart Ack Learn Resp"};
    case TEnOceanRORG::roSmRec:
        return {"Smart Ack Reclaim", "Smart Ack Reclaim"};
    case TEnOceanRORG::roSysEx:
        return {"Remote Management", "Remote Mgmt"};
    case TEnOceanRORG::roSec:
        return {"Secure Telegram", "Secure Telegram"};
    case TEnOceanRORG::roSecEncaps:
        return {"Secure Telegram With R-ORG Encapsulation", "Secure Telegram (RORG)"};
    case TEnOceanRORG::roCDM:
        return {"Chained Data Telegram", "Chained Data"};
    case TEnOceanRORG::roGpTeachInReq:
        return {"Generic Profile Teach-in Request", "GP Teach-in Req"};
    case TEnOceanRORG::roGpTeachInResp:
        return {"Generic Profile Teach-in Response", "GP Teach-in Rsp"};
    case TEnOceanRORG::roGpCompleteData:
        return {"Generic Profile Complete Data", "GP Complete Data"};
    case TEnOceanRORG::roGpSelectiveData:
        return {"Generic Profile Selective Data", "GP Selective Data"};
    }
    return {"Unknown", "Unknown"};
}

} // namespace

// Each call builds a new std::string from the static text, so callers may keep or change the
// result.
std::string TEnOceanRORGHelper::Description(TEnOceanRORG value) {
    return Texts(value).description;
}

std::string TEnOceanRORGHelper::ShortDescription(TEnOceanRORG value) {
    return Texts(value).shortDescription;
}

} // namespace brevanti

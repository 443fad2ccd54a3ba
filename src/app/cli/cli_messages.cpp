/*
 * Turns radio packets and router-delivered message envelopes into JSON objects, and runs a
 * recorded packet stream through a message router so that reassembled messages come out as a live
 * gateway would deliver them. TelegramToJson reads the first byte as the RORG and lets that kind's
 * telegram class judge validity and supply its fields. MessageToJson adds the envelope fields and
 * nests that telegram view. TUnknownChains watches the same packets for SYS_EX and chained-data
 * prefixes that the router has no class for, collects their parts by IDX and reports each chain
 * once, complete or not. TMessageDecoder hands each packet to TUnknownChains, then to the router,
 * and after each packet prints whatever messages the monitor has collected.
 */
#include "app/cli/cli_messages.h"

#include "gateway/timing.h"
#include "radio/cdm_message.h"
#include "radio/sysex_messages.h"
#include "radio/telegram_4bs.h"
#include "radio/telegram_cdm.h"
#include "radio/telegram_generic_profile.h"
#include "radio/telegram_msc.h"
#include "radio/telegram_rps.h"
#include "radio/telegram_sysex.h"
#include "radio/telegram_ute.h"
#include "radio/telegram_vld.h"

namespace brevanti::cli {

namespace {

// Goes through the same BytesToHex used for payloads, so a single byte is written in the same form
// as they are.
std::string HexByte(uint8_t value) {
    return BytesToHex(&value, 1);
}

// Codes as the standards write them (manufacturer IDs and function numbers have three hex digits); the numbers stay
// beside them for scripts that read those.
std::string HexCode(unsigned value, int digits) {
    // Fills the text from the last digit backwards and shifts value four bits per digit, so bits
    // above digits*4 are dropped. Example: 0x7FF with 3 digits gives "0x7FF", and 0x1234 with 3
    // digits gives "0x234".
    static const char* kDigits = "0123456789ABCDEF";
    // Every position is overwritten, and once value is exhausted the digit written is '0', so a
    // short value comes out left-padded: 5 with 3 digits gives "0x005".
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return "0x" + text;
}

// Every channel gets its type name. The dynamic_cast chain then picks the data, flag or
// enumeration definition and adds its signal type (name and number) and value type. Resolution
// bits come only from data and enumeration channels, and min and max only from data channels. A
// channel of any other class keeps only "type".
json ChannelToJson(const TGenericProfileChannelDefn& channel) {
    json out;
    out["type"] = GenericProfileChannelTypeName(channel.GetChannelType());
    if (const auto* data = dynamic_cast<const TGenericProfileDataChannelDefn*>(&channel)) {
        out["signalType"] = GenericProfileDataSignalTypeName(data->GetDataSignalType());
        out["signalTypeCode"] = static_cast<int>(data->GetDataSignalType());
        out["valueType"] = GenericProfileValueTypeName(data->GetValueType());
        out["resolutionBits"] = data->GetBitsUsedForDataRepresentation();
        out["min"] = data->ChannelMin();
        out["max"] = data->ChannelMax();
    } else if (const auto* flag = dynamic_cast<const TGenericProfileFlagChannelDefn*>(&channel)) {
        out["signalType"] = GenericProfileFlagSignalTypeName(flag->GetFlagSignalType());
        out["signalTypeCode"] = static_cast<int>(flag->GetFlagSignalType());
        out["valueType"] = GenericProfileValueTypeName(flag->GetValueType());
    } else if (const auto* enumeration = dynamic_cast<const TGenericProfileEnumerationDefn*>(&channel)) {
        out["signalType"] = GenericProfileEnumSignalTypeName(enumeration->GetEnumerationSignalType());
        out["signalTypeCode"] = static_cast<int>(enumeration->GetEnumerationSignalType());
        out["valueType"] = GenericProfileValueTypeName(enumeration->GetValueType());
        out["resolutionBits"] = enumeration->GetBitsUsedForDataRepresentation();
    }
    return out;
}

// Keeps the list's order. An empty list yields an empty JSON array rather than null, because out
// starts as json::array().
json ChannelsToJson(const TGenericProfileChannelDefnList& channels) {
    json out = json::array();
    for (int i = 0; i < channels.Count(); ++i)
        out.push_back(ChannelToJson(channels.GetItems(i)));
    return out;
}

// Used by both the GP teach-in radio telegram and the chained-data GP teach-in request, so both
// write the same keys into out. The manufacturer appears twice, as a number and as three hex
// digits.
void AddGpTeachIn(int manufacturerId, bool bidirectional, TGenericProfileTeachInPurpose purpose,
                  const TGenericProfileChannelDefnList& supplied, const TGenericProfileChannelDefnList& requested,
                  json& out) {
    out["manufacturerId"] = manufacturerId;
    out["manufacturer"] = HexCode(static_cast<unsigned>(manufacturerId), 3);
    out["bidirectional"] = bidirectional;
    out["purpose"] = GenericProfileTeachInPurposeName(purpose);
    out["suppliedChannels"] = ChannelsToJson(supplied);
    out["requestedChannels"] = ChannelsToJson(requested);
}

} // namespace

// Every case sets "kind" and "valid". Any further field is read only from a telegram that its
// class accepts as valid, so an invalid telegram yields just those two keys.
json TelegramToJson(const TTelegram& telegram) {
    json out;
    // Byte 0 is read only when it exists; an empty telegram goes through the switch as RORG 0
    // instead of being indexed.
    const uint8_t rorg = telegram.GetCount() > 0 ? telegram.GetTelegram(0) : 0;
    switch (static_cast<TEnOceanRORG>(rorg)) {
    case TEnOceanRORG::roRPS: {
        const TTelegramRPS rps(telegram);
        out["kind"] = "RPS";
        out["valid"] = rps.GetValid();
        if (!rps.GetValid())
            break;
        out["t21"] = static_cast<int>(rps.GetT21());
        out["nu"] = static_cast<int>(rps.GetNU());
        // The button is decoded only when NU is set and a data byte follows. Example: data 0x30
        // gives 0x30 >> 5 = 1, which is "A0", and bit 4 is set, so pressed is true.
        if (static_cast<int>(rps.GetNU()) != 0 && telegram.GetCount() > 1) {
            // A rocker's first action: the button (bits 7-5, as a rocker switch names them) and the energy bow.
            static const char* const kButtons[] = {"AI", "A0", "BI", "B0", "CI", "C0", "DI", "D0"};
            const uint8_t data = telegram.GetTelegram(1);
            // data >> 5 is always 0 to 7, so the index stays inside the eight names.
            out["button"] = kButtons[data >> 5];
            out["pressed"] = (data & 0x10) != 0;
        }
        break;
    }
    case TEnOceanRORG::ro1BS:
        out["kind"] = "1BS";
        // No telegram class is used here; validity is only the byte count of seven.
        out["valid"] = telegram.GetCount() == 7;
        break;
    case TEnOceanRORG::ro4BS: {
        const TTelegram4BS data(telegram);
        out["kind"] = "4BS";
        out["valid"] = data.GetValid();
        if (!data.GetValid())
            break;
        out["teachIn"] = data.GetTeachIn();
        // A second view of the same bytes reads the teach-in layout. EEP and manufacturer are
        // added only when that form is valid and says it carries a device type. This view is built
        // whether or not "teachIn" is true.
        const TTelegram4BSTeachIn teachIn(telegram);
        if (teachIn.GetValid() && teachIn.GetContainsDeviceType()) {
            out["eep"] = teachIn.GetEEP().AsString();
            out["manufacturerId"] = teachIn.GetManufacturerId();
            out["manufacturer"] = HexCode(static_cast<unsigned>(teachIn.GetManufacturerId()), 3);
        }
        break;
    }
    case TEnOceanRORG::roVLD:
        out["kind"] = "VLD";
        out["valid"] = TTelegramVLD(telegram).GetValid();
        break;
    case TEnOceanRORG::roMSC: {
        const TTelegramMSC msc(telegram);
        out["kind"] = "MSC";
        out["valid"] = msc.GetValid();
        if (!msc.GetValid())
            break;
        out["manufacturerId"] = msc.GetManufacturerId();
        out["manufacturer"] = HexCode(static_cast<unsigned>(msc.GetManufacturerId()), 3);
        // The teach block appears only when the same bytes also pass TTelegramNvxMscTeach. Other
        // MSC telegrams keep just the manufacturer.
        const TTelegramNvxMscTeach teach(telegram);
        if (teach.GetValid()) {
            out["teach"] = {{"isPresetTransmitter", teach.GetIsPresetTransmitter()},
                            {"isTemporaryConfigurationTransmitter", teach.GetIsTemporaryConfigurationTransmitter()},
                            {"sendsHighPriorityEvents", teach.GetSendsHighPriorityEvents()},
                            {"sendsManualEvents", teach.GetSendsManualEvents()},
                            {"sendsScheduledEvents", teach.GetSendsScheduledEvents()},
                            {"sendsOccupancyEvents", teach.GetSendsOccupancyEvents()},
                            {"sendsPhotosensorEvents", teach.getSendsPhotosensorEvents()}};
        }
        break;
    }
    case TEnOceanRORG::roUTE: {
        const TTelegramTeachInUte ute(telegram);
        out["kind"] = "UTE";
        // Validity comes from the generic UTE view, while the fields below come from the teach-in
        // view built above.
        out["valid"] = TTelegramUTE(telegram).GetValid();
        if (!TTelegramUTE(telegram).GetValid())
            break;
        out["command"] = static_cast<int>(ute.GetCommandType());
        out["bidirectional"] = ute.GetBidirectional();
        out["responseExpected"] = ute.GetTeachInResponseExpected();
        out["channels"] = ute.GetChannelsByte();
        out["manufacturerId"] = ute.GetManufacturerId();
        out["manufacturer"] = HexCode(static_cast<unsigned>(ute.GetManufacturerId()), 3);
        out["eep"] = ute.GetEEP().AsString();
        break;
    }
    case TEnOceanRORG::roSysEx: {
        const TTelegramSysEx sysEx(telegram);
        out["kind"] = "SYS_EX";
        out["valid"] = sysEx.GetValid();
        if (!sysEx.GetValid())
            break;
        out["seq"] = sysEx.GetSeq();
        out["idx"] = sysEx.GetIdx();
        break;
    }
    case TEnOceanRORG::roCDM: {
        const TTelegramChainedDataMessage cdm(telegram);
        out["kind"] = "CDM";
        out["valid"] = cdm.GetValid();
        if (!cdm.GetValid())
            break;
        out["seq"] = cdm.GetSeq();
        out["idx"] = cdm.GetIdx();
        break;
    }
    case TEnOceanRORG::roGpTeachInReq: {
        const TTelegramGpTeachInRequest request(telegram);
        out["kind"] = "GP";
        out["valid"] = request.GetValid();
        // The teach-in fields are added only for a valid request, through the same helper that the
        // chained-data request uses.
        if (request.GetValid())
            AddGpTeachIn(request.GetManufacturerId(), request.GetBidirectional(), request.GetRequestPurpose(),
                         request.GetSuppliedChannels(), request.GetRequestedChannels(), out);
        break;
    }
    // The complete-data and selective-data forms report only their kind and validity.
    case TEnOceanRORG::roGpCompleteData:
        out["kind"] = "GP";
        out["valid"] = TTelegramGpCompleteData(telegram).GetValid();
        break;
    case TEnOceanRORG::roGpSelectiveData:
        out["kind"] = "GP";
        out["valid"] = TTelegramGpSelectiveData(telegram).GetValid();
        break;
    // Any other RORG, including the 0 of an empty telegram if 0 is not a listed case, is reported
    // as unknown and invalid.
    default:
        out["kind"] = "unknown";
        out["valid"] = false;
        break;
    }
    return out;
}

json TelegramToJson(const TPacketESP3& packet) {
    // The packet is turned into a TTelegram through TTelegramVLD's packet constructor and then
    // read by the overload above, where the first byte decides the kind.
    return TelegramToJson(TTelegramVLD(packet));
}

// "kind" names the envelope type. Validity and the kind-specific fields both come from the first
// of sysEx, chained-data, telegram or packet that the message holds, checked in that order.
json MessageToJson(const TEnOceanMessage& message) {
    json out;
    switch (message.GetMessageType()) {
    case TEnOceanMessageType::emtSysEx:
        out["kind"] = "sysEx";
        break;
    case TEnOceanMessageType::emtChainedData:
        out["kind"] = "chainedData";
        break;
    case TEnOceanMessageType::emtRadioTelegram:
        out["kind"] = "radio";
        break;
    default:
        out["kind"] = "packet";
        break;
    }
    // Stays false when the message holds none of the four parts.
    bool valid = false;
    if (const auto* sysEx = message.GetSysExMessage())
        valid = sysEx->GetValid();
    else if (const auto* cdm = message.GetCdmMessage())
        valid = cdm->GetValid();
    else if (const auto* telegram = message.GetTelegram())
        valid = telegram->GetValid();
    else if (const auto* packet = message.GetPacket())
        valid = packet->GetValid();
    out["valid"] = valid;
    out["senderId"] = RadioIdToString(message.GetSenderId());
    out["destinationId"] = RadioIdToString(message.GetDestinationId());
    out["rssi"] = message.GetRSSI();

    if (const auto* sysEx = message.GetSysExMessage()) {
        out["functionNumber"] = static_cast<int>(sysEx->GetFunctionCode());
        out["function"] = HexCode(static_cast<unsigned>(sysEx->GetFunctionCode()), 3);
        out["manufacturerId"] = sysEx->GetManufacturerId();
        out["manufacturer"] = HexCode(static_cast<unsigned>(sysEx->GetManufacturerId()), 3);
        out["payload"] = BytesToHex(sysEx->GetPayloadBytes());
    } else if (const auto* cdm = message.GetCdmMessage()) {
        // The message type is written as a hex byte, through HexByte.
        out["messageType"] = HexByte(static_cast<uint8_t>(cdm->GetCdmMessageType()));
        out["payload"] = BytesToHex(cdm->GetPayloadBytes());
        // A chained-data GP teach-in request also gets the same teach-in fields as the radio GP
        // case.
        if (const auto* request = dynamic_cast<const TCdm_GpTeachInRequest*>(cdm))
            AddGpTeachIn(request->GetManufacturerId(), request->GetBidirectional(), request->GetRequestPurpose(),
                         request->GetSuppliedChannels(), request->GetRequestedChannels(), out);
    } else if (const auto* telegram = message.GetTelegram()) {
        out["rorg"] = HexByte(static_cast<uint8_t>(telegram->GetRORG()));
        // The user data as sent (a rocker's button code, a sensor's bytes), whatever the kind makes of them.
        TDynamicByteArray data;
        // Copied through indexed access into a byte array, so that the user data is written in the
        // same hex form as the payloads.
        for (int i = 0; i < telegram->GetMessageDataCount(); ++i)
            data.push_back(telegram->GetMessageData(i));
        out["data"] = BytesToHex(data);
        // The decoded telegram is nested under "telegram", beside the raw "data" taken from the
        // same telegram.
        out["telegram"] = TelegramToJson(*telegram);
    } else if (const auto* packet = message.GetPacket()) {
        // A bare packet reports only its type number and all of its bytes.
        out["packetType"] = static_cast<int>(packet->GetPacketType());
        out["bytes"] = BytesToHex(packet->GetByteArray());
    }
    return out;
}

// ------------------------------------------------------------------------------------------------ unknown chains

namespace {

// The RORG values that Receive compares with the radio byte that RadioRorg reads.
constexpr uint8_t kRorgSysEx = static_cast<uint8_t>(TEnOceanRORG::roSysEx);
constexpr uint8_t kRorgCdm = static_cast<uint8_t>(TEnOceanRORG::roCDM);

// Returns 0 for a packet that is not a TPacketAbstractSecurityRadio, that has an empty data part,
// or that has fewer than seven bytes. Otherwise it returns byte 6 of the packet. Receive ignores
// the packet unless this byte equals one of the two constants above.
uint8_t RadioRorg(const TPacketESP3& packet) {
    if (dynamic_cast<const TPacketAbstractSecurityRadio*>(&packet) == nullptr || packet.GetDataLength() < 1 ||
        packet.GetCount() < 7)
        return 0;
    return packet.GetBytes(6);
}

} // namespace

// Stale chains expire first. Then, for a SYS_EX or CDM packet, a prefix opens a chain, or a
// payload telegram is filed into the first open chain of the same family, sender and SEQ that
// still lacks its IDX. After that, every chain that has become complete is reported and removed.
void TUnknownChains::Receive(const TPacketESP3& packet) {
    // Chains that did not complete within the multi-part time-out end as the router's would.
    ExpireOlderThan(packet.GetTimeStamp() - timing::kMultiPartMessageTimeout);
    const uint8_t rorg = RadioRorg(packet);
    if (rorg == kRorgSysEx) {
        const TTelegramSysExPrefix prefix(packet);
        if (prefix.GetValid()) {
            // When CreateSysExMessage yields a message for this function, the chain is left to the
            // router and no chain is opened here, so its payload telegrams match nothing in this
            // list.
            if (CreateSysExMessage(prefix.GetFunctionCode()))
                return;
            // Length is the payload length announced by the prefix, and completion and trimming
            // are measured against it.
            TChain chain{true, prefix.GetSenderId(), prefix.GetSeq(), static_cast<size_t>(prefix.GetPayloadLength())};
            chain.Head["function"] = HexCode(static_cast<unsigned>(prefix.GetFunctionCode()), 3);
            chain.Head["functionNumber"] = static_cast<int>(prefix.GetFunctionCode());
            chain.Head["manufacturer"] = HexCode(static_cast<unsigned>(prefix.GetManufacturerId()), 3);
            chain.Head["manufacturerId"] = prefix.GetManufacturerId();
            TDynamicByteArray bytes; // message data 0-3 hold length, manufacturer and function
            // Part 0 is the prefix's own share of the payload, taken from message data index 4 up
            // to kDataCount.
            for (int i = 4; i < TTelegramSysEx::kDataCount; ++i)
                bytes.push_back(prefix.GetMessageData(i));
            chain.Parts[0] = bytes;
            chain.Started = packet.GetTimeStamp();
            fChains.push_back(std::move(chain));
        } else if (const TTelegramSysExPayload payload(packet); payload.GetValid()) {
            TDynamicByteArray bytes;
            for (int i = 0; i < TTelegramSysEx::kDataCount; ++i)
                bytes.push_back(payload.GetMessageData(i));
            // The first SYS_EX chain with this sender and SEQ that still misses this IDX takes the
            // part. A duplicate IDX goes on to the next matching chain, or is dropped when there
            // is none.
            for (auto it = fChains.begin(); it != fChains.end(); ++it)
                if (it->SysEx && it->Sender == payload.GetSenderId() && it->Seq == payload.GetSeq() &&
                    !it->Parts.count(payload.GetIdx())) {
                    it->Parts[payload.GetIdx()] = bytes;
                    break;
                }
        }
    } else if (rorg == kRorgCdm) {
        const TTelegramCdmPrefix prefix(packet);
        if (prefix.GetValid()) {
            // The same hand-off as for SYS_EX: a CDM type that the router can build opens no
            // chain.
            if (CreateCdmMessage(prefix.GetCdmMessageType()))
                return;
            TChain chain{false, prefix.GetSenderId(), prefix.GetSeq(), static_cast<size_t>(prefix.GetPayloadLength())};
            chain.Head["messageType"] = HexByte(static_cast<uint8_t>(prefix.GetCdmMessageType()));
            TDynamicByteArray bytes;
            // All PayloadCapacity bytes become part 0, even beyond the announced length; Report
            // trims the excess.
            for (int i = 0; i < prefix.PayloadCapacity(); ++i)
                bytes.push_back(prefix.GetPayloadByte(i));
            chain.Parts[0] = bytes;
            chain.Started = packet.GetTimeStamp();
            fChains.push_back(std::move(chain));
        } else if (const TTelegramCdmPayload payload(packet); payload.GetValid()) {
            TDynamicByteArray bytes;
            for (int i = 0; i < payload.PayloadCapacity(); ++i)
                bytes.push_back(payload.GetPayloadByte(i));
            for (auto it = fChains.begin(); it != fChains.end(); ++it)
                if (!it->SysEx && it->Sender == payload.GetSenderId() && it->Seq == payload.GetSeq() &&
                    !it->Parts.count(payload.GetIdx())) {
                    it->Parts[payload.GetIdx()] = bytes;
                    break;
                }
        }
    } else {
        // Other packets return before the completeness scan, so that scan runs only after SYS_EX
        // or CDM packets.
        return;
    }
    // A chain is complete when its parts, in IDX order without a gap, hold its whole payload.
    for (auto it = fChains.begin(); it != fChains.end();) {
        // The map iterates IDX in ascending order and the count stops at the first gap. Example:
        // Length 20 with parts 0, 1 and 3 of 8 bytes each sums to 16, so the chain waits. Once IDX
        // 2 arrives, the sum is 24, which is at least 20, so the chain is reported.
        size_t have = 0;
        int next = 0;
        for (const auto& [idx, bytes] : it->Parts) {
            if (idx != next)
                break;
            have += bytes.size();
            ++next;
        }
        // The test is >= rather than == because every part is stored at full capacity, so the last
        // part usually overshoots the length.
        if (have >= it->Length) {
            Report(*it, true);
            // erase returns the next element, so the scan continues without skipping one.
            it = fChains.erase(it);
        } else {
            ++it;
        }
    }
}

// Joins the gap-free run of parts from IDX 0, cuts it to Length and prints one object. An
// incomplete chain reports only the bytes before its first gap. Nothing is printed when fPrint is
// empty.
void TUnknownChains::Report(TChain& chain, bool complete) {
    TDynamicByteArray payload;
    int next = 0;
    for (const auto& [idx, bytes] : chain.Parts) {
        if (idx != next)
            break;
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        ++next;
    }
    // Example: three 8-byte parts for a Length of 20 join to 24 bytes and are cut to 20.
    if (payload.size() > chain.Length)
        payload.resize(chain.Length);
    json out;
    out["kind"] = "unknown";
    out["chain"] = chain.SysEx ? "sysEx" : "chainedData";
    out["senderId"] = RadioIdToString(chain.Sender);
    out["seq"] = chain.Seq;
    // The head's keys (function, manufacturer or messageType) differ from the keys set above, so
    // update only adds keys here.
    out.update(chain.Head);
    out["payloadLength"] = chain.Length;
    out["complete"] = complete;
    out["payload"] = BytesToHex(payload);
    if (fPrint)
        fPrint(out);
}

void TUnknownChains::ExpireOlderThan(TPacketTimeStamp time) {
    for (auto it = fChains.begin(); it != fChains.end();) {
        // The test is strictly older, so a chain started exactly at time stays.
        if (it->Started < time) {
            Report(*it, false);
            it = fChains.erase(it);
        } else {
            ++it;
        }
    }
}

void TUnknownChains::Finish() {
    // Every chain still held is incomplete, because Receive removes complete chains at once.
    for (auto& chain : fChains)
        Report(chain, false);
    fChains.clear();
}

// ------------------------------------------------------------------------------------------------ decoder

TMessageDecoder::TMessageDecoder(std::function<void(const TEnOceanMessage&)> print,
                                 std::function<void(const json&)> printUnknown)
    : fPrint(std::move(print)),
      fUnknown(printUnknown ? std::make_unique<TUnknownChains>(std::move(printUnknown)) : nullptr),
      fRouter(TEnOceanMessageRouter::Create(fInbound, fLoop, {})) {
    // fRouter was created from fInbound and fLoop in the initializer list. That works because both
    // members are declared before fRouter, so they are constructed first.
    fInbound.Lock().SetCapacity(timing::kInboundPacketMaxCount);
    // The monitor listens on the router and collects the messages it delivers. Drain takes them
    // from there.
    fMonitor.SetListening(true);
    fMonitor.SetMessageRouter(fRouter);
}

TMessageDecoder::~TMessageDecoder() {
    // The monitor is detached first, while the router it is attached to is still running.
    fMonitor.Detach();
    fRouter->Shutdown();
}

void TMessageDecoder::Receive(const TPacketESP3& packet) {
    // Unknown chains see each packet before the router, so their expiry runs against the same time
    // stamp as the inbound aging below.
    if (fUnknown)
        fUnknown->Receive(packet);
    // As the gateway interface's receive path: what does not become a message (and every response) waits.
    const bool handled = fRouter->ProcessPacketForMessages(packet);
    auto inbound = fInbound.Lock();
    // A packet the router used is not queued, unless it is a response, which is always kept.
    if (!handled || dynamic_cast<const TPacketResponse*>(&packet) != nullptr)
        inbound.Add(packet.CreateCopy());
    // Aged against the time stamp of the packet that just came.
    inbound.DeletePacketsOlderThan(packet.GetTimeStamp() - timing::kInboundPacketMaxAge);
    // Draining after each packet prints messages in the order their last telegram arrived.
    Drain();
}

void TMessageDecoder::Finish() {
    // Dropping pending messages ends the incomplete ones, and the Drain that follows prints
    // whatever the monitor received from that.
    fRouter->DropPendingMessages();
    Drain();
    if (fUnknown)
        fUnknown->Finish();
}

void TMessageDecoder::Drain() {
    // The list stays locked while printing. Extracting index 0 until the list is empty prints
    // messages oldest first.
    auto messages = fMonitor.GetMessages().Lock();
    while (!messages.IsEmpty())
        fPrint(*messages.Extract(0));
    // The monitor's notifications have no handler here; running them keeps the loop's queue empty.
    fLoop.ProcessEvents();
}

} // namespace brevanti::cli

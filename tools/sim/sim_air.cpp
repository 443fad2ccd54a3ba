/*
 * Turns each entry of the scenario's "air" list into a transmitter that builds radio telegrams and
 * hands them to the gateway as if they had been heard on the air. ParseItem checks an entry's
 * members once, at start-up, and fixes its parameters in a Build closure for its kind.
 * TSimAir::Configure schedules each item's first transmission as an offset from one shared start
 * time. Fire then builds the telegrams, logs them, sends them and schedules the next transmission.
 * Random SEQ values come from the shared SimRandom generator, which Configure seeds from the
 * scenario's fault seed.
 */
#include "sim_extension.h"
#include "sim_radio_devices.h"

#include "radio/cdm_message.h"
#include "radio/sysex_builders.h"
#include "radio/sysex_messages.h"

#include <stdexcept>

// The scenario's "air" list: transmitters heard by the gateway. Rocker presses and releases, sensor data and the
// teach-in telegrams of every kind the system recognises, generic-profile teach-in as one telegram or as a chain,
// and chained remote-management messages, each chain with the faults a real channel shows.
namespace brevanti::sim {

namespace {

using std::chrono::milliseconds;

// At is the offset of the first transmission from the extension's start. Every is the period, and
// 0 means one transmission only. Times caps the number of transmissions, with 0 meaning no cap
// when Every is set. Gap spaces the telegrams of one transmission, and for rockers it is the pause
// before the releases.
struct TAirItem {
    std::string Kind;
    TEnOceanRadioId Id{};
    TEnOceanRadioId Destination = kBroadcastRadioId;
    uint8_t Rssi = 60;
    milliseconds At{0};
    milliseconds Every{0};
    int Times = 0;
    milliseconds Gap{2};
    // The telegrams of one transmission; chains are rebuilt on every transmission (a new SEQ each time).
    std::function<std::vector<TDynamicByteArray>()> Build;
};

// Appends id[3] first and id[0] last, then the status byte. The telegram is taken by value, so the
// caller's bytes stay as they were.
TDynamicByteArray WithSender(TDynamicByteArray telegram, const TEnOceanRadioId& id, uint8_t status) {
    for (int i = 3; i >= 0; --i)
        telegram.push_back(id[size_t(i)]);
    telegram.push_back(status);
    return telegram;
}

std::vector<TDynamicByteArray> One(TDynamicByteArray telegram) {
    std::vector<TDynamicByteArray> telegrams;
    telegrams.push_back(std::move(telegram));
    return telegrams;
}

// Returns 1 or 2, drawn from the shared generator.
int RandomSeq() {
    return static_cast<int>(SimRandom()() % 2) + 1;
}

// The function is read as hexadecimal text, so the default "804" gives 0x804. The payload bytes
// count up 0, 1, 2 … up to payloadLength, and a seq of 0 draws a random one. SysExMessageToPackets
// splits the message into broadcast telegrams with id as sender.
std::vector<TDynamicByteArray> SysExChain(const TMemberReader& reader, const TEnOceanRadioId& id) {
    const auto function = static_cast<TRemoteMgmtCommandCode>(std::stoi(reader.Text("function", "804"), nullptr, 16));
    const int manufacturer = static_cast<int>(reader.Number("manufacturerId", 4, 0, 2047));
    const int length = static_cast<int>(reader.Number("payloadLength", 128, 0, TSysExMessage::kMaxPayloadLength));
    const int seq = static_cast<int>(reader.Number("seq", 0, 0, 3));
    TSysEx_RemoteFlashReadAnswer message; // any chained class carries any function's bytes
    message.SetFunctionCode(function);
    message.SetManufacturerId(manufacturer);
    message.SetPayloadLength(length);
    for (int i = 0; i < length; ++i)
        message.SetPayload(i, static_cast<uint8_t>(i));
    message.SetSeq(seq == 0 ? RandomSeq() : seq);
    std::vector<TDynamicByteArray> telegrams;
    for (const auto& packet : SysExMessageToPackets(message, kBroadcastRadioId, 0, id))
        telegrams.push_back(packet->GetData());
    return telegrams;
}

// length is the whole telegram, so data stop at length - 5, which leaves room for the four sender
// bytes and the status that WithSender appends. With length 20, the first telegram has 5 header
// bytes and carries 10 payload bytes, and each later one carries 13. A 30-byte payload therefore
// gives three telegrams: 10 bytes, 13 bytes, then 7 bytes padded with 6 zeros.
std::vector<TDynamicByteArray> CdmChain(const TDynamicByteArray& payload, const TEnOceanRadioId& id, int length) {
    // Devices cut their chains into telegrams of their own length; the data are the payload bytes in IDX order.
    std::vector<TDynamicByteArray> telegrams;
    const int seq = RandomSeq();
    size_t next = 0;
    // The idx == 0 test makes an empty payload still yield one telegram, whose length header is
    // zero.
    for (int idx = 0; idx == 0 || next < payload.size(); ++idx) {
        // SEQ goes in the top two bits and IDX in the low six, so seq 2 with idx 1 gives 0x81.
        TDynamicByteArray telegram{0x40, static_cast<uint8_t>(seq << 6 | idx)};
        if (idx == 0) {
            telegram.push_back(static_cast<uint8_t>(payload.size() >> 8));
            telegram.push_back(static_cast<uint8_t>(payload.size()));
            telegram.push_back(0xB0);
        }
        while (int(telegram.size()) < length - 5 && next < payload.size())
            telegram.push_back(payload[next++]);
        while (int(telegram.size()) < length - 5)
            telegram.push_back(0);
        telegrams.push_back(WithSender(telegram, id, 0x8F));
    }
    return telegrams;
}

// Only rejects any member not listed. The common timing members are read first, then each kind
// reads its own members and fixes them by value in Build, so a bad member stops the simulator at
// start-up rather than at the first transmission.
TAirItem ParseItem(const json& document, size_t index) {
    const TMemberReader reader(document, "\"air\"[" + std::to_string(index) + "]");
    reader.Only({"kind",
                 "id",
                 "rssi",
                 "destination",
                 "atMs",
                 "everyMs",
                 "times",
                 "gapMs",
                 "button",
                 "repeats",
                 "releaseAfterMs",
                 "data",
                 "eep",
                 "manufacturerId",
                 "preset",
                 "temporary",
                 "events",
                 "bidirectional",
                 "responseExpected",
                 "channels",
                 "requested",
                 "purpose",
                 "chained",
                 "telegramLength",
                 "chainFault",
                 "rorg",
                 "function",
                 "payloadLength",
                 "seq",
                 "interleaveWith"});
    TAirItem item;
    item.Kind = reader.Text("kind", "");
    item.Id = reader.RadioId("id");
    if (reader.HasRadioId("destination"))
        item.Destination = reader.RadioId("destination");
    item.Rssi = static_cast<uint8_t>(reader.Number("rssi", 60, 0, 255));
    item.At = milliseconds(reader.Number("atMs", 0, 0, 86400000));
    item.Every = milliseconds(reader.Number("everyMs", 0, 0, 86400000));
    item.Times = static_cast<int>(reader.Number("times", 0, 0, 1000000));
    item.Gap = milliseconds(reader.Number("gapMs", 2, 0, 10000));
    // Copied so that the closures below capture the ID by value instead of referring into item,
    // which is returned and stored elsewhere.
    const TEnOceanRadioId id = item.Id;

    if (item.Kind == "rocker") {
        // Only the first byte of "button" is used.
        const uint8_t button = reader.Hex("button", {0x30}).at(0);
        const int repeats = static_cast<int>(reader.Number("repeats", 0, 0, 15));
        const milliseconds release(reader.Number("releaseAfterMs", 150, 0, 60000));
        item.Gap = release; // presses and their repeats go out together, the releases after the pause
        // With repeats 2, Build yields six telegrams: presses with status 0x30, 0x31 and 0x32,
        // then releases with status 0x20, 0x21 and 0x22. Fire splits the list at its middle.
        item.Build = [id, button, repeats] {
            // Each telegram again as repeaters pass it on, with the repeater count in the status.
            std::vector<TDynamicByteArray> telegrams;
            for (int copy = 0; copy <= repeats; ++copy)
                telegrams.push_back(WithSender({0xF6, button}, id, static_cast<uint8_t>(0x30 | copy)));
            for (int copy = 0; copy <= repeats; ++copy)
                telegrams.push_back(WithSender({0xF6, 0x00}, id, static_cast<uint8_t>(0x20 | copy)));
            return telegrams;
        };
    } else if (item.Kind == "1bs") {
        const TDynamicByteArray data = reader.Hex("data", {0x09});
        // Only the first byte of "data" is sent.
        item.Build = [id, data] { return One(WithSender(TDynamicByteArray{0xD5, data.at(0)}, id, 0)); };
    } else if (item.Kind == "4bs") {
        TDynamicByteArray data = reader.Hex("data", {0x00, 0x00, 0x6E, 0x08});
        if (data.size() != 4)
            reader.Fail("data must be 4 bytes");
        // The four data bytes follow the kind's fixed first byte.
        data.insert(data.begin(), 0xA5);
        item.Build = [id, data] { return One(WithSender(data, id, 0)); };
    } else if (item.Kind == "4bsTeachIn") {
        // Without "eep", the four data bytes stay zero.
        TDynamicByteArray data{0xA5, 0, 0, 0, 0};
        if (reader.Item().contains("eep")) {
            const TEnOceanEEP eep = reader.EEP("eep", "A5-02-05");
            const int manufacturer = static_cast<int>(reader.Number("manufacturerId", 0x7FF, 0, 2047));
            // Func keeps 6 bits, and DevType is split into 2 high bits and 5 low bits; the 11-bit
            // manufacturer ends byte 2 and fills byte 3. For A5-02-05 with manufacturer 0x7FF,
            // bytes 1 to 3 are 0x08, 0x2F and 0xFF.
            data[1] = static_cast<uint8_t>((eep.Func & 0x3F) << 2 | (eep.DevType >> 5 & 0x03));
            data[2] = static_cast<uint8_t>((eep.DevType & 0x1F) << 3 | (manufacturer >> 8 & 0x07));
            data[3] = static_cast<uint8_t>(manufacturer);
            data[4] = 0x80;
        }
        item.Build = [id, data] { return One(WithSender(data, id, 0)); };
    } else if (item.Kind == "vld") {
        TDynamicByteArray data = reader.Hex("data", {0x01, 0x64});
        data.insert(data.begin(), 0xD2);
        item.Build = [id, data] { return One(WithSender(data, id, 0)); };
    } else if (item.Kind == "msc") {
        const int manufacturer = static_cast<int>(reader.Number("manufacturerId", 11, 0, 2046));
        const TDynamicByteArray data = reader.Hex("data", {0x12, 0x34});
        // The manufacturer is split into its high bits in byte 1 and its low nibble in the high
        // nibble of byte 2, so 11 gives 0x00, 0xB0; the data follow.
        TDynamicByteArray telegram{0xD1, static_cast<uint8_t>(manufacturer >> 4),
                                   static_cast<uint8_t>((manufacturer & 0x0F) << 4)};
        telegram.insert(telegram.end(), data.begin(), data.end());
        item.Build = [id, telegram] { return One(WithSender(telegram, id, 0)); };
    } else if (item.Kind == "makerTeach") {
        uint8_t flags = 0, events = 0;
        if (reader.Flag("preset", false))
            flags |= 0x01;
        if (reader.Flag("temporary", false))
            flags |= 0x02;
        // Event names map to bits in list order, from 0x01 for highPriority to 0x10 for
        // photosensor, so ["manual", "occupancy"] gives 0x0A. Naming an event twice sets the same
        // bit again.
        const std::vector<std::string> names{"highPriority", "manual", "scheduled", "occupancy", "photosensor"};
        if (reader.Item().contains("events")) {
            for (const auto& event : reader.Item()["events"]) {
                const auto it =
                    std::find(names.begin(), names.end(), event.is_string() ? event.get<std::string>() : "");
                if (it == names.end())
                    reader.Fail("events must name highPriority, manual, scheduled, occupancy or photosensor");
                events |= static_cast<uint8_t>(1 << (it - names.begin()));
            }
        }
        // The last byte is 1 when any event bit is set; flags carry preset as 0x01 and temporary
        // as 0x02.
        const TDynamicByteArray telegram{0xD1, 0x00, 0x40, 0x04, 0, 0, flags, 0, events, uint8_t(events ? 1 : 0)};
        item.Build = [id, telegram] { return One(WithSender(telegram, id, 0)); };
    } else if (item.Kind == "uteTeachIn") {
        const TEnOceanEEP eep = reader.EEP("eep", "D2-01-12");
        const int manufacturer = static_cast<int>(reader.Number("manufacturerId", 11, 0, 2047));
        const bool bidirectional = reader.Flag("bidirectional", true);
        const bool responseExpected = reader.Flag("responseExpected", true);
        const auto channels = static_cast<uint8_t>(reader.Number("channels", 1, 0, 255));
        // bidirectional sets 0x80, and responseExpected sets 0x40 only when it is false. The
        // manufacturer goes low byte first, then its top three bits, and the EEP follows as
        // DevType, Func, RORG.
        const TDynamicByteArray telegram{
            0xD4,
            static_cast<uint8_t>((bidirectional ? 0x80 : 0) | (responseExpected ? 0 : 0x40)),
            channels,
            static_cast<uint8_t>(manufacturer),
            static_cast<uint8_t>(manufacturer >> 8 & 0x07),
            eep.DevType,
            eep.Func,
            eep.RORG};
        item.Build = [id, telegram] { return One(WithSender(telegram, id, 0)); };
    } else if (item.Kind == "gpTeachIn") {
        const auto manufacturer = static_cast<uint16_t>(reader.Number("manufacturerId", 11, 0, 2047));
        const auto purpose = static_cast<TGenericProfileTeachInPurpose>(reader.Number("purpose", 0, 0, 2));
        TGenericProfileChannelDefnList supplied = reader.Channels("channels");
        // With no channels given, one temperature channel is supplied.
        if (supplied.Count() == 0)
            supplied.Add(
                std::make_unique<TGenericProfileDataChannelDefn>(TGenericProfileDataSignalType::gpdsTemperature));
        const TGenericProfileChannelDefnList requested = reader.Channels("requested");
        // bidirectional defaults to true exactly when requested channels are listed.
        const bool bidirectional = reader.Flag("bidirectional", requested.Count() > 0);
        const TDynamicByteArray payload =
            BitArrayToBytes(BuildGpTeachInBitArray(manufacturer, bidirectional, purpose, supplied, requested));
        if (reader.Flag("chained", false)) {
            const int length = static_cast<int>(reader.Number("telegramLength", 20, 11, 20));
            const TChainFault fault = reader.ChainFault("chainFault");
            // Both CdmChain and ApplyChainFault run on every transmission, so each transmission
            // gets a fresh SEQ and a fresh faulted chain.
            item.Build = [id, payload, length, fault] { return ApplyChainFault(CdmChain(payload, id, length), fault); };
        } else {
            TDynamicByteArray telegram{0xB0};
            telegram.insert(telegram.end(), payload.begin(), payload.end());
            // Unchained, the whole payload follows the kind's first byte in a single telegram.
            item.Build = [id, telegram] { return One(WithSender(telegram, id, 0x80)); };
        }
    } else if (item.Kind == "gpData") {
        const std::string rorg = reader.Text("rorg", "B2");
        if (rorg != "B2" && rorg != "B3")
            reader.Fail("rorg must be B2 or B3");
        TDynamicByteArray telegram = reader.Hex("data", {0x80});
        telegram.insert(telegram.begin(), rorg == "B2" ? 0xB2 : 0xB3);
        item.Build = [id, telegram] { return One(WithSender(telegram, id, 0x80)); };
    } else if (item.Kind == "sysExChain") {
        const TChainFault fault = reader.ChainFault("chainFault");
        const bool interleave = reader.HasRadioId("interleaveWith");
        const TEnOceanRadioId other = interleave ? reader.RadioId("interleaveWith") : kNoRadioId;
        // The entry and its path are copied into the closure, so each transmission reads the
        // members again and draws a new SEQ when "seq" is 0. The interleaved chain uses the same
        // members with the interleaveWith sender.
        const json itemCopy = document;
        const std::string where = reader.Where();
        item.Build = [id, other, interleave, fault, itemCopy, where] {
            const TMemberReader r(itemCopy, where);
            auto chain = ApplyChainFault(SysExChain(r, id), fault);
            if (interleave)
                chain = Interleave(chain, SysExChain(r, other));
            return chain;
        };
        // Read once now so that a wrong member stops the simulator at the start.
        (void)SysExChain(reader, id);
    } else {
        reader.Fail("kind must be rocker, 1bs, 4bs, 4bsTeachIn, vld, msc, makerTeach, uteTeachIn, gpTeachIn, gpData "
                    "or sysExChain");
    }
    return item;
}

// Keeps pointers to the gateway, scheduler and log from the context; the scheduled tasks use them,
// so those objects must outlive every transmission.
class TSimAir final : public ISimExtension {
public:
    void Configure(TSimContext& context) override {
        // Without an "air" member, nothing is scheduled and the pointers stay null.
        if (!context.Scenario.contains("air"))
            return;
        const json& air = context.Scenario["air"];
        if (!air.is_array())
            throw std::runtime_error("scenario member \"air\": expected a list");
        fGateway = &context.Gateway;
        fScheduler = &context.Scheduler;
        fLog = &context.Log;
        // Every At and Every offset counts from this one instant, so periodic items do not drift
        // with how late a send happens.
        fStart = TSimScheduler::clock::now();
        // Seeding from the scenario seed makes the random SEQs repeat from run to run. The
        // controllers extension seeds the same generator with the same seed.
        SimRandom().seed(context.Gateway.GetScenario().Faults.Seed);
        for (size_t i = 0; i < air.size(); ++i)
            fItems.push_back(ParseItem(air[i], i));
        for (size_t i = 0; i < fItems.size(); ++i)
            fScheduler->At(fStart + fItems[i].At, [this, i] { Fire(i, 1); });
    }

private:
    // count is the number of the transmission now being sent, starting at 1. Once the gateway has
    // hung up, an item neither sends nor schedules again.
    void Fire(size_t index, int count) {
        const TAirItem& item = fItems[index];
        if (fGateway->IsHungUp())
            return;
        const auto telegrams = item.Build();
        fLog->Write("air", {{"id", RadioIdToString(item.Id)}, {"kind", item.Kind}, {"telegrams", telegrams.size()}});
        if (item.Kind == "rocker") {
            // Press copies together, release copies after the pause.
            const size_t half = telegrams.size() / 2;
            // Press copies go out at once and 1 ms apart; the releases start after Gap
            // (releaseAfterMs) and also go 1 ms apart.
            SendTelegrams(*fGateway, {telegrams.begin(), telegrams.begin() + long(half)}, item.Destination, item.Rssi,
                          milliseconds(0), milliseconds(1));
            SendTelegrams(*fGateway, {telegrams.begin() + long(half), telegrams.end()}, item.Destination, item.Rssi,
                          item.Gap, milliseconds(1));
        } else {
            SendTelegrams(*fGateway, telegrams, item.Destination, item.Rssi, milliseconds(0), item.Gap);
        }
        // The next time is fStart + At + Every × count. With atMs 100, everyMs 1000 and times 3,
        // transmissions go at 100, 1100 and 2100 ms, and none after the third.
        if (item.Every.count() > 0 && (item.Times == 0 || count < item.Times))
            fScheduler->At(fStart + item.At + item.Every * count, [this, index, count] { Fire(index, count + 1); });
    }

    TSimGateway* fGateway = nullptr;
    TSimScheduler* fScheduler = nullptr;
    TSimLog* fLog = nullptr;
    TSimScheduler::clock::time_point fStart;
    std::vector<TAirItem> fItems;
};

// Registers the extension under "air" during static initialisation; main creates and configures
// one through SimExtensions().
const TSimExtensionRegistration registration("air", [] { return std::make_unique<TSimAir>(); });

} // namespace

} // namespace brevanti::sim

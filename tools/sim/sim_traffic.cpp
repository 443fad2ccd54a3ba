/*
 * Parses the scenario's "send" list when configured and schedules each item's first firing as an
 * offset from one start time. Each firing passes the bytes to the gateway, as a radio telegram or
 * a raw frame, and queues its own next repetition. Queued actions hold this and an index into
 * fItems, so the extension must outlive them.
 */
#include "sim_extension.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

// The scenario's "send" list: frames or radio telegrams put to the host at given times, once or repeatedly.
namespace brevanti::sim {

namespace {

struct TSendItem {
    std::chrono::milliseconds At{0};
    std::chrono::milliseconds Every{0}; // 0: once
    int Times = 0;                      // with Every: how often in all; 0: until the simulator ends
    TDynamicByteArray Bytes;
    bool IsTelegram = false;
    TEnOceanRadioId Destination = kBroadcastRadioId;
    uint8_t Rssi = 60;
};

[[noreturn]] void Fail(size_t index, const std::string& what) {
    throw std::runtime_error("scenario member \"send\"[" + std::to_string(index) + "]: " + what);
}

// An absent key yields the fallback unchecked; a present one must be an integer from min to max
// inclusive, so 1.5 fails.
int64_t Number(const json& item, const char* key, int64_t fallback, int64_t min, int64_t max, size_t index) {
    if (!item.contains(key))
        return fallback;
    if (!item[key].is_number_integer() || item[key].get<int64_t>() < min || item[key].get<int64_t>() > max)
        Fail(index,
             std::string(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return item[key].get<int64_t>();
}

TSendItem ParseItem(const json& item, size_t index) {
    if (!item.is_object())
        Fail(index, "expected an object");
    // Any key outside the known list is rejected, naming the key after the item index.
    for (const auto& [key, value] : item.items()) {
        static const char* const kKnown[] = {"atMs", "everyMs", "times", "rssi", "hex", "telegram", "destination"};
        if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
            throw std::runtime_error("scenario member \"send\"[" + std::to_string(index) + "]." + key +
                                     ": unknown member");
    }
    TSendItem send;
    send.At = std::chrono::milliseconds(Number(item, "atMs", 0, 0, 86400000, index));
    send.Every = std::chrono::milliseconds(Number(item, "everyMs", 0, 0, 86400000, index));
    send.Times = static_cast<int>(Number(item, "times", 0, 0, 1000000, index));
    send.Rssi = static_cast<uint8_t>(Number(item, "rssi", 60, 0, 255, index));
    bool hasHex = item.contains("hex"), hasTelegram = item.contains("telegram");
    if (hasHex == hasTelegram)
        Fail(index, "give either \"hex\" (a whole frame) or \"telegram\" (radio telegram bytes)");
    const json& text = hasHex ? item["hex"] : item["telegram"];
    // A non-string value also throws inside get and is reported as bad hexadecimal.
    try {
        send.Bytes = HexToBytes(text.get<std::string>());
    } catch (const std::exception&) {
        Fail(index, "expected hexadecimal bytes");
    }
    send.IsTelegram = hasTelegram;
    if (item.contains("destination")) {
        try {
            // The scenario gives the identifier without the dollar sign, which is prepended here
            // before conversion.
            send.Destination = StringToRadioId("$" + item["destination"].get<std::string>());
        } catch (const std::exception&) {
            Fail(index, "destination must be 8 hexadecimal digits");
        }
    }
    return send;
}

class TSimTraffic final : public ISimExtension {
public:
    void Configure(TSimContext& context) override {
        if (!context.Scenario.contains("send"))
            return;
        const json& list = context.Scenario["send"];
        if (!list.is_array())
            throw std::runtime_error("scenario member \"send\": expected a list");
        // All item times, repeats included, are offsets from this one instant.
        fStart = TSimScheduler::clock::now();
        for (size_t i = 0; i < list.size(); ++i)
            fItems.push_back(ParseItem(list[i], i));
        fGateway = &context.Gateway;
        fScheduler = &context.Scheduler;
        // Scheduling starts only after every item parsed, so a bad item throws before anything is
        // queued.
        for (size_t i = 0; i < fItems.size(); ++i)
            fScheduler->At(fStart + fItems[i].At, [this, i] { Fire(i, 1); });
    }

private:
    void Fire(size_t index, int count) {
        const TSendItem& item = fItems[index];
        // Returning here also skips rescheduling, so a repeating item stops for good once the
        // gateway has hung up.
        if (fGateway->IsHungUp())
            return;
        if (item.IsTelegram)
            fGateway->SendRadioTelegram(item.Bytes, item.Destination, item.Rssi);
        else
            fGateway->SendRaw(item.Bytes);
        // count is the 1-based number of this firing, and the next time derives from fStart rather
        // than now, so delays do not accumulate: atMs 1000, everyMs 500, times 3 fires at 1000,
        // 1500 and 2000, then count 3 equals Times and it stops.
        if (item.Every.count() > 0 && (item.Times == 0 || count < item.Times))
            fScheduler->At(fStart + item.At + item.Every * count, [this, index, count] { Fire(index, count + 1); });
    }

    TSimGateway* fGateway = nullptr;
    TSimScheduler* fScheduler = nullptr;
    TSimScheduler::clock::time_point fStart;
    std::vector<TSendItem> fItems;
};

const TSimExtensionRegistration registration("send", [] { return std::make_unique<TSimTraffic>(); });

} // namespace

} // namespace brevanti::sim

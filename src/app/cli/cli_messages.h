#pragma once

#include "gateway/enocean_serial_interface_client.h"
#include "gateway/message_router.h"
#include "gateway/packet_queue.h"
#include "gateway/ui_loop.h"
#include "radio/conversion_utils.h"
#include "radio/enocean_message.h"
#include "radio/packet_esp3.h"
#include "radio/telegram.h"

#include <functional>
#include <memory>

// Message-level output of brevanti-cli: what the envelope makes of a radio packet, and the message envelopes the
// router delivers (decode --messages, monitor --messages).
namespace brevanti::cli {

// The "telegram" member of a decoded RADIO_ERP1 packet: kind, validity and, for a valid telegram, what that kind
// reads.
json TelegramToJson(const TTelegram& telegram);
json TelegramToJson(const TPacketESP3& packet);
// One delivered message envelope.
json MessageToJson(const TEnOceanMessage& message);

// A recorded stream through the router and the reassembly, as a live gateway would treat it: packets that are not
// messages wait in an inbound queue of their own for the later telegrams of their message.
class TMessageDecoder {
public:
    explicit TMessageDecoder(std::function<void(const TEnOceanMessage&)> print);
    ~TMessageDecoder();

    void Receive(const TPacketESP3& packet);
    // The input ended: no further telegram can come, so incomplete messages end as their time-out would end them.
    void Finish();

private:
    void Drain();

    std::function<void(const TEnOceanMessage&)> fPrint;
    TUiLoop fLoop;
    TPacketQueue fInbound;
    std::shared_ptr<TEnOceanMessageRouter> fRouter;
    TEnOceanMessageMonitor fMonitor;
};

} // namespace brevanti::cli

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
#include <list>
#include <map>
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

// Chains the router has no message class for, and so drops (a chained-data message of type B1 to B3, a SYS_EX
// function without a class): gathered here from the same packets and reported as unknown with their raw payload,
// so that the command line does not pass over them without a word. Payload telegrams count from their prefix on.
class TUnknownChains {
public:
    explicit TUnknownChains(std::function<void(const json&)> print) : fPrint(std::move(print)) {}
    void Receive(const TPacketESP3& packet);
    // The input ended: what is still incomplete is reported as such.
    void Finish();

private:
    struct TChain {
        bool SysEx = false;
        TEnOceanRadioId Sender;
        int Seq = 0;
        size_t Length = 0;
        json Head;                              // what the prefix says
        std::map<int, TDynamicByteArray> Parts; // by IDX
        TPacketTimeStamp Started;
    };
    void Report(TChain& chain, bool complete);
    void ExpireOlderThan(TPacketTimeStamp time);

    std::function<void(const json&)> fPrint;
    std::list<TChain> fChains;
};

// A recorded stream through the router and the reassembly, as a live gateway would treat it: packets that are not
// messages wait in an inbound queue of their own for the later telegrams of their message.
class TMessageDecoder {
public:
    // `printUnknown` receives the chains of unknown type (see TUnknownChains); none: they are not reported.
    explicit TMessageDecoder(std::function<void(const TEnOceanMessage&)> print,
                             std::function<void(const json&)> printUnknown = {});
    ~TMessageDecoder();

    void Receive(const TPacketESP3& packet);
    // The input ended: no further telegram can come, so incomplete messages end as their time-out would end them.
    void Finish();

private:
    void Drain();

    std::function<void(const TEnOceanMessage&)> fPrint;
    std::unique_ptr<TUnknownChains> fUnknown;
    TUiLoop fLoop;
    TPacketQueue fInbound;
    std::shared_ptr<TEnOceanMessageRouter> fRouter;
    TEnOceanMessageMonitor fMonitor;
};

} // namespace brevanti::cli

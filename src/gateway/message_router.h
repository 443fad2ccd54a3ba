#pragma once

#include "gateway/enocean_collections.h"
#include "gateway/packet_queue.h"
#include "gateway/steady_clock.h"
#include "gateway/timing.h"
#include "gateway/ui_dispatcher.h"
#include "radio/cdm_message.h"
#include "radio/enocean_ids.h"
#include "radio/sysex_message.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brevanti {

class TEnOceanSerialInterface;
class TEnOceanSerialInterfaceClient;

// Turns received packets into messages and hands each message to the registered clients.
//
// Common commands, responses, remote-management command packets and radio telegrams of the kinds the envelope reads
// become messages at once. A remote-management (SYS_EX) or chained-data prefix starts the reassembly of its message:
// payload telegrams of the same sender and SEQ already waiting in the inbound queue (newest first, none older than
// the chain period) are taken from it, later ones are taken as they arrive. A payload telegram whose IDX the message
// already holds, or a second first telegram while one is being reassembled, means two messages with one SEQ are
// mixed on the air: the message is dropped, and that sender's telegrams with that SEQ are swallowed until the chain
// period passes without one. A message that is not
// complete within the multi-part time-out (3000 ms) is dropped without a report; so is a prefix whose function or type
// has no message class.
//
// Everything runs on the thread that calls ProcessPacketForMessages (the UI thread); one owned worker only drops
// reassemblies that timed out. Delivery keeps arrival order for every client.
class TEnOceanMessageRouter : public std::enable_shared_from_this<TEnOceanMessageRouter> {
public:
    struct TOptions {
        std::chrono::milliseconds MultiPartMessageTimeout = timing::kMultiPartMessageTimeout;
        // How long the inbound queue keeps a packet; payload telegrams that overtook their prefix wait that long.
        std::chrono::milliseconds InboundPacketMaxAge = timing::kInboundPacketMaxAge;
        // Telegrams of one chain follow each other within this period: a waiting payload telegram older than this
        // belongs to another (earlier) answer and never completes a new one.
        std::chrono::milliseconds RemanChainPeriod = timing::kRemanChainPeriod;
        std::shared_ptr<ISteadyClock> Clock = TSteadyClock::Default();
    };

    // A router on its own: `inbound` is the queue where packets that are not messages wait.
    static std::shared_ptr<TEnOceanMessageRouter> Create(TPacketQueue& inbound, IUiDispatcher& ui, TOptions options);
    // The router of a gateway interface: it installs itself in the interface's receive path.
    static std::shared_ptr<TEnOceanMessageRouter> Create(TEnOceanSerialInterface& serialInterface);
    ~TEnOceanMessageRouter();
    TEnOceanMessageRouter(const TEnOceanMessageRouter&) = delete;
    TEnOceanMessageRouter& operator=(const TEnOceanMessageRouter&) = delete;

    // Detaches every client, drops the reassemblies, leaves the interface's receive path and joins the worker.
    // Called by the interface when it is destroyed; the router may outlive it only as long as clients still hold it.
    void Shutdown();

    // The router of the receive path: true when the packet became (part of) a message, so the caller keeps it out
    // of the inbound queue (responses are kept there anyway).
    bool ProcessPacketForMessages(const TPacketESP3& packet);

    // Appends the client unless one with its UID is registered.
    void RegisterClient(TEnOceanSerialInterfaceClient& client);
    // Removes the client with that UID, if any; waits for a delivery to it that is in flight.
    void UnRegisterClient(TEnOceanSerialInterfaceClient& client);
    int GetClientCount();

    TEnOceanMessageQueue& GetMessageQueue() { return fMessageQueue; }
    // Offers every queued message to every listening client (registration order, then queue order), then empties
    // the queue.
    void NotifyMessageListeners();

    // Multi-part messages still being reassembled.
    int GetPendingMessageCount();
    // Drops the reassemblies whose time-out has passed (the worker does this on its own as well).
    void ExpirePendingMessages();
    // Drops every reassembly at once: no more telegrams can come (the end of a recorded stream).
    void DropPendingMessages();

    // Reassemblies that completed, were dropped for their time-out or for a part that came twice, and multi-part
    // telegrams taken; for tests,
    // benchmarks and diagnostics.
    struct TStatistics {
        uint64_t Completed = 0;
        uint64_t TimedOut = 0;
        uint64_t TelegramsTaken = 0;
        uint64_t Dropped = 0; // a part arrived twice
    };
    TStatistics GetStatistics();

private:
    struct TPending {
        std::unique_ptr<TSysExMessage> SysEx;
        std::unique_ptr<TCdmMessage> Cdm;
        TEnOceanRadioId Sender;
        int Seq = 0;
        ISteadyClock::time_point Deadline;
        ISteadyClock::time_point Last; // when it last took a telegram
    };
    // A sender and SEQ whose telegrams are ambiguous (two messages mixed on the air) until the chain period has
    // passed without one of them.
    struct TPoisoned {
        bool SysEx;
        TEnOceanRadioId Sender;
        int Seq;
        ISteadyClock::time_point Until;
    };

    TEnOceanMessageRouter(TPacketQueue& inbound, IUiDispatcher& ui, TOptions options,
                          TEnOceanSerialInterface* serialInterface);
    void StartWorker();
    void ExpiryLoop(std::stop_token stop);
    void PurgeExpiredLocked(ISteadyClock::time_point now);

    void Deliver(std::unique_ptr<TEnOceanMessage> message);
    void StartSysExReassembly(const TPacketESP3& packet, const TEnOceanRadioId& sender, int seq, int function);
    void StartCdmReassembly(const TPacketESP3& packet, const TEnOceanRadioId& sender, int seq, uint8_t type);
    // Adds the prefix and what already waits in the inbound queue; a complete message is delivered at once, an
    // incomplete one waits in `slot` of a new pending reassembly.
    template <typename TMessage, typename TPayload>
    void StartReassembly(std::unique_ptr<TMessage> message, std::unique_ptr<TMessage> TPending::*slot,
                         const TPacketESP3& packet, const TEnOceanRadioId& sender, int seq, uint8_t rorg);
    // Takes matching payload telegrams out of the inbound queue, newest first, until the message is complete.
    template <typename TMessage, typename TPayload>
    void TakeWaitingTelegrams(TMessage& message, const TEnOceanRadioId& sender, int seq, uint8_t rorg);
    // Offers a payload telegram to the reassemblies of its sender and SEQ, newest first.
    bool OfferToPending(const TPacketESP3& packet, bool sysEx, const TEnOceanRadioId& sender, int seq);
    // Payload telegrams that went to the inbound queue because no reassembly took them. A prefix looks through the
    // inbound queue only when one of its sender and SEQ may be waiting there, so a busy queue costs nothing.
    void NoteOrphan(bool sysEx, const TEnOceanRadioId& sender, int seq);
    bool TakeOrphans(bool sysEx, const TEnOceanRadioId& sender, int seq);
    void AddPending(TPending pending);
    // With fPendingLock held: drops a pending reassembly of this sender and SEQ (a new first telegram means its own
    // first telegram came twice) and returns true when the telegrams of this sender and SEQ are ambiguous now.
    bool DropConflictingLocked(bool sysEx, const TEnOceanRadioId& sender, int seq, ISteadyClock::time_point now);
    // With fPendingLock held: marks the sender and SEQ ambiguous for the chain period.
    void PoisonLocked(bool sysEx, const TEnOceanRadioId& sender, int seq, ISteadyClock::time_point now);
    bool IsPoisonedLocked(bool sysEx, const TEnOceanRadioId& sender, int seq, ISteadyClock::time_point now);

    TPacketQueue& fInbound;
    IUiDispatcher& fUi;
    TOptions fOptions;
    TEnOceanSerialInterface* fSerialInterface;

    std::recursive_mutex fClientsLock;
    std::vector<TEnOceanSerialInterfaceClient*> fClients;
    bool fShutDown = false;

    TEnOceanMessageQueue fMessageQueue;

    std::mutex fPendingLock;
    std::condition_variable_any fPendingChanged;
    std::list<TPending> fPending; // oldest first
    struct TOrphan {
        bool SysEx;
        TEnOceanRadioId Sender;
        int Seq;
        ISteadyClock::time_point Time;
    };
    std::deque<TOrphan> fOrphans; // oldest first
    std::vector<TPoisoned> fPoisoned;
    uint64_t fPendingAdded = 0;
    TStatistics fStatistics;
    std::jthread fWorker;
};

} // namespace brevanti

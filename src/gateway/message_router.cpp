/*
 * Turns each received ESP3 packet into messages for registered clients. Command, response and
 * remote-command packets and enveloped radio telegrams are delivered at once, while SYS_EX and CDM
 * prefixes start a reassembly that takes matching payload telegrams from the inbound queue and
 * from later arrivals. Pending reassemblies, orphan notes, ambiguous ("poisoned") sender/SEQ
 * entries and statistics share fPendingLock; the client list and delivery share the recursive
 * fClientsLock, and the code never holds both locks at once. A jthread worker purges reassemblies
 * whose deadline has passed. Routers must come from Create, so that shared_from_this works and the
 * worker starts only once the router is built.
 */
#include "gateway/message_router.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/enocean_serial_interface_client.h"
#include "radio/enocean_message.h"
#include "radio/sysex_messages.h"
#include "radio/telegram_cdm.h"
#include "radio/telegram_sysex.h"

#include <algorithm>

namespace brevanti {

namespace {

// Compared with RadioRorg's result; equality with kRorgSysEx also picks the SYS_EX or CDM branch
// of the shared bookkeeping.
constexpr uint8_t kRorgSysEx = static_cast<uint8_t>(TEnOceanRORG::roSysEx);
constexpr uint8_t kRorgCdm = static_cast<uint8_t>(TEnOceanRORG::roCDM);

// The RORG of a radio packet without copying its data; 0 for anything else.
uint8_t RadioRorg(const TPacketESP3& packet) {
    if (dynamic_cast<const TPacketAbstractSecurityRadio*>(&packet) == nullptr || packet.GetDataLength() < 1 ||
        packet.GetCount() < 7)
        return 0;
    return packet.GetBytes(6);
}

} // namespace

std::shared_ptr<TEnOceanMessageRouter> TEnOceanMessageRouter::Create(TPacketQueue& inbound, IUiDispatcher& ui,
                                                                     TOptions options) {
    // The constructor is private, so the router is built with new. A null interface means Shutdown
    // has no receive path to leave.
    std::shared_ptr<TEnOceanMessageRouter> router(new TEnOceanMessageRouter(inbound, ui, std::move(options), nullptr));
    // The worker starts only after the shared_ptr owns a fully built router, so ExpiryLoop never
    // sees a half-constructed object.
    router->StartWorker();
    return router;
}

std::shared_ptr<TEnOceanMessageRouter> TEnOceanMessageRouter::Create(TEnOceanSerialInterface& serialInterface) {
    TOptions options;
    options.MultiPartMessageTimeout = serialInterface.GetTiming().MultiPartMessageTimeout;
    options.InboundPacketMaxAge = serialInterface.GetTiming().InboundPacketMaxAge;
    options.RemanChainPeriod = serialInterface.GetTiming().RemanChainPeriod;
    // The interface outlives every use of its clock: the router stops using it in Shutdown.
    options.Clock = std::shared_ptr<ISteadyClock>(std::shared_ptr<void>(), &serialInterface.GetClock());
    std::shared_ptr<TEnOceanMessageRouter> router(new TEnOceanMessageRouter(
        serialInterface.GetPacketQueue(), serialInterface.GetUiDispatcher(), std::move(options), &serialInterface));
    // A raw pointer is captured so that the interface does not keep the router alive. Shutdown
    // clears this hook before the router can go away.
    serialInterface.SetPacketRouter(
        [raw = router.get()](const TPacketESP3& packet) { return raw->ProcessPacketForMessages(packet); });
    router->StartWorker();
    return router;
}

TEnOceanMessageRouter::TEnOceanMessageRouter(TPacketQueue& inbound, IUiDispatcher& ui, TOptions options,
                                             TEnOceanSerialInterface* serialInterface)
    : fInbound(inbound), fUi(ui), fOptions(std::move(options)), fSerialInterface(serialInterface) {
    // A caller may pass a null Clock in TOptions, in which case the default steady clock is used.
    if (!fOptions.Clock)
        fOptions.Clock = TSteadyClock::Default();
}

TEnOceanMessageRouter::~TEnOceanMessageRouter() {
    // Stops and joins the worker before any member it touches is destroyed.
    Shutdown();
}

void TEnOceanMessageRouter::StartWorker() {
    fWorker = std::jthread([this](std::stop_token stop) { ExpiryLoop(stop); });
}

void TEnOceanMessageRouter::Shutdown() {
    // The worker is joined outside fClientsLock, because it only ever takes fPendingLock.
    if (fWorker.joinable()) {
        fWorker.request_stop();
        fWorker.join();
    }
    std::vector<TEnOceanSerialInterfaceClient*> clients;
    {
        std::lock_guard lock(fClientsLock);
        // Makes Shutdown idempotent: a second call, including the one from the destructor, ends
        // here.
        if (fShutDown)
            return;
        fShutDown = true;
        clients.swap(fClients);
        // Detached runs while fClientsLock is held. Because the mutex is recursive, a client that
        // calls back into the router on this thread does not deadlock.
        for (auto* client : clients)
            client->Detached();
        if (fSerialInterface)
            fSerialInterface->SetPacketRouter(nullptr);
        fSerialInterface = nullptr;
    }
    // Reassemblies still open at shutdown are counted as TimedOut.
    DropPendingMessages();
    fMessageQueue.Lock().Clear();
}

// ----------------------------------------------------------------------------------------------------- routing

bool TEnOceanMessageRouter::ProcessPacketForMessages(const TPacketESP3& packet) {
    // Purging first means a late telegram cannot complete a reassembly whose deadline has passed,
    // even if the worker has not woken yet.
    ExpirePendingMessages();
    if (dynamic_cast<const TPacketCommonCommand*>(&packet) || dynamic_cast<const TPacketResponse*>(&packet) ||
        dynamic_cast<const TPacketRemoteCommand*>(&packet)) {
        Deliver(std::make_unique<TEnOceanMessage>(packet, true));
        return true;
    }
    const uint8_t rorg = RadioRorg(packet);
    if (rorg == kRorgSysEx) {
        // A valid prefix always returns true, even when no message class exists for it or it is
        // discarded as conflicting, so it never reaches the inbound queue.
        const TTelegramSysExPrefix prefix(packet);
        if (prefix.GetValid()) {
            StartSysExReassembly(packet, prefix.GetSenderId(), prefix.GetSeq(),
                                 static_cast<int>(prefix.GetFunctionCode()));
            return true;
        }
        const TTelegramSysExPayload payload(packet);
        if (!payload.GetValid())
            return false;
        // OfferToPending also returns true for a poisoned sender/SEQ, which swallows the telegram.
        // Otherwise the telegram is noted as an orphan and returned false, so it waits in the
        // inbound queue where a later prefix can find it.
        if (OfferToPending(packet, true, payload.GetSenderId(), payload.GetSeq()))
            return true;
        NoteOrphan(true, payload.GetSenderId(), payload.GetSeq());
        return false;
    }
    if (rorg == kRorgCdm) {
        const TTelegramCdmPrefix prefix(packet);
        if (prefix.GetValid()) {
            StartCdmReassembly(packet, prefix.GetSenderId(), prefix.GetSeq(),
                               static_cast<uint8_t>(prefix.GetCdmMessageType()));
            return true;
        }
        const TTelegramCdmPayload payload(packet);
        if (!payload.GetValid())
            return false;
        if (OfferToPending(packet, false, payload.GetSenderId(), payload.GetSeq()))
            return true;
        NoteOrphan(false, payload.GetSenderId(), payload.GetSeq());
        return false;
    }
    if (rorg != 0 && IsEnvelopedRORG(rorg)) {
        Deliver(std::make_unique<TEnOceanMessage>(packet, true));
        return true;
    }
    return false;
}

void TEnOceanMessageRouter::Deliver(std::unique_ptr<TEnOceanMessage> message) {
    // Delivery is synchronous: NotifyMessageListeners runs on the calling thread right after the
    // message is queued.
    fMessageQueue.Lock().Add(std::move(message));
    NotifyMessageListeners();
}

void TEnOceanMessageRouter::StartSysExReassembly(const TPacketESP3& packet, const TEnOceanRadioId& sender, int seq,
                                                 int function) {
    // CreateSysExMessage may yield null for an unknown function; StartReassembly checks for this.
    StartReassembly<TSysExMessage, TTelegramSysExPayload>(
        CreateSysExMessage(static_cast<TRemoteMgmtCommandCode>(function)), &TPending::SysEx, packet, sender, seq,
        kRorgSysEx);
}

void TEnOceanMessageRouter::StartCdmReassembly(const TPacketESP3& packet, const TEnOceanRadioId& sender, int seq,
                                               uint8_t type) {
    StartReassembly<TCdmMessage, TTelegramCdmPayload>(CreateCdmMessage(static_cast<TCdmMessageType>(type)),
                                                      &TPending::Cdm, packet, sender, seq, kRorgCdm);
}

template <typename TMessage, typename TPayload>
void TEnOceanMessageRouter::StartReassembly(std::unique_ptr<TMessage> message,
                                            std::unique_ptr<TMessage> TPending::*slot, const TPacketESP3& packet,
                                            const TEnOceanRadioId& sender, int seq, uint8_t rorg) {
    // No message class exists for this function or type, so the prefix is consumed and nothing is
    // reported.
    if (!message)
        return;
    message->AddTelegram(packet);
    const bool sysEx = rorg == kRorgSysEx;
    // A message that is not valid after its prefix alone is multi-part. If the sender/SEQ is
    // ambiguous now, it is discarded before it ever becomes pending.
    if (!message->GetValid()) {
        std::lock_guard lock(fPendingLock);
        if (DropConflictingLocked(sysEx, sender, seq, fOptions.Clock->Now()))
            return;
    } else {
        // A message of one telegram cannot be mixed; an unfinished one of its sender and SEQ can no longer finish.
        std::lock_guard lock(fPendingLock);
        DropConflictingLocked(sysEx, sender, seq, fOptions.Clock->Now());
    }
    // Called without fPendingLock held. TakeOrphans and the statistics update take that lock only
    // while the inbound queue's lock is not held.
    TakeWaitingTelegrams<TMessage, TPayload>(*message, sender, seq, rorg);
    if (message->GetValid()) {
        {
            std::lock_guard lock(fPendingLock);
            ++fStatistics.Completed;
        }
        Deliver(std::make_unique<TEnOceanMessage>(std::move(message)));
    } else if (!message->TelegramsSet()) {
        // Complete but malformed messages are dropped at once; incomplete ones wait for their telegrams.
        TPending pending;
        // The member pointer fills either the SysEx or the Cdm slot and leaves the other null.
        // Other code tells the kind apart by testing SysEx != nullptr.
        pending.*slot = std::move(message);
        pending.Sender = sender;
        pending.Seq = seq;
        AddPending(std::move(pending));
    }
}

bool TEnOceanMessageRouter::IsPoisonedLocked(bool sysEx, const TEnOceanRadioId& sender, int seq,
                                             ISteadyClock::time_point now) {
    // Expired entries are erased on every check, so fPoisoned holds only live entries.
    std::erase_if(fPoisoned, [now](const TPoisoned& poisoned) { return poisoned.Until <= now; });
    return std::any_of(fPoisoned.begin(), fPoisoned.end(), [&](const TPoisoned& poisoned) {
        return poisoned.SysEx == sysEx && poisoned.Seq == seq && poisoned.Sender == sender;
    });
}

void TEnOceanMessageRouter::PoisonLocked(bool sysEx, const TEnOceanRadioId& sender, int seq,
                                         ISteadyClock::time_point now) {
    const auto until = now + fOptions.RemanChainPeriod;
    for (auto& poisoned : fPoisoned) {
        if (poisoned.SysEx == sysEx && poisoned.Seq == seq && poisoned.Sender == sender) {
            poisoned.Until = until;
            return;
        }
    }
    fPoisoned.push_back({sysEx, sender, seq, until});
}

bool TEnOceanMessageRouter::DropConflictingLocked(bool sysEx, const TEnOceanRadioId& sender, int seq,
                                                  ISteadyClock::time_point now) {
    if (IsPoisonedLocked(sysEx, sender, seq, now)) {
        PoisonLocked(sysEx, sender, seq, now);
        return true;
    }
    // Only the first matching reassembly is examined; StartReassembly removes a match before it
    // adds a new one.
    for (auto it = fPending.begin(); it != fPending.end(); ++it) {
        if ((it->SysEx != nullptr) != sysEx || it->Seq != seq || it->Sender != sender)
            continue;
        // Example: with a 1000 ms period, a pending entry that last took a telegram 400 ms ago is
        // recent, so the key is poisoned and the new prefix is refused. At 1500 ms ago the stale
        // entry is simply dropped and the new prefix starts cleanly.
        const bool recent = now - it->Last <= fOptions.RemanChainPeriod;
        fPending.erase(it);
        ++fStatistics.Dropped;
        if (recent)
            PoisonLocked(sysEx, sender, seq, now);
        return recent;
    }
    return false;
}

void TEnOceanMessageRouter::NoteOrphan(bool sysEx, const TEnOceanRadioId& sender, int seq) {
    const auto now = fOptions.Clock->Now();
    std::lock_guard lock(fPendingLock);
    // Orphans older than InboundPacketMaxAge have left the inbound queue. Entries are pushed in
    // time order, so the stale ones sit at the front.
    while (!fOrphans.empty() && fOrphans.front().Time < now - fOptions.InboundPacketMaxAge)
        fOrphans.pop_front();
    fOrphans.push_back({sysEx, sender, seq, now});
}

bool TEnOceanMessageRouter::TakeOrphans(bool sysEx, const TEnOceanRadioId& sender, int seq) {
    const auto now = fOptions.Clock->Now();
    std::lock_guard lock(fPendingLock);
    while (!fOrphans.empty() && fOrphans.front().Time < now - fOptions.InboundPacketMaxAge)
        fOrphans.pop_front();
    // Removes every matching orphan; one match is enough to justify scanning the inbound queue.
    const auto end = std::remove_if(fOrphans.begin(), fOrphans.end(), [&](const TOrphan& orphan) {
        return orphan.SysEx == sysEx && orphan.Seq == seq && orphan.Sender == sender;
    });
    const bool found = end != fOrphans.end();
    fOrphans.erase(end, fOrphans.end());
    return found;
}

template <typename TMessage, typename TPayload>
void TEnOceanMessageRouter::TakeWaitingTelegrams(TMessage& message, const TEnOceanRadioId& sender, int seq,
                                                 uint8_t rorg) {
    // With no orphan of this sender/SEQ, the inbound queue is not scanned at all.
    if (!TakeOrphans(rorg == kRorgSysEx, sender, seq))
        return;
    uint64_t taken = 0;
    // Telegrams older than one chain period belong to an earlier answer and must not complete this
    // one.
    const auto oldest = fOptions.Clock->Now() - fOptions.RemanChainPeriod;
    {
        auto inbound = fInbound.Lock();
        // Walking from the newest packet down lets Delete(i) shift only packets already visited.
        // The scan stops as soon as the message is complete.
        for (int i = inbound.Count() - 1; i >= 0 && !message.GetValid(); --i) {
            const TPacketESP3& candidate = inbound.GetPackets(i);
            if (RadioRorg(candidate) != rorg || candidate.GetTimeStamp() < oldest)
                continue;
            const TPayload telegram(candidate);
            if (!telegram.GetValid() || telegram.GetSeq() != seq || telegram.GetSenderId() != sender)
                continue;
            // A telegram that AddTelegram rejects stays in the inbound queue.
            if (message.AddTelegram(candidate)) {
                inbound.Delete(i);
                ++taken;
            }
        }
    }
    if (taken > 0) {
        std::lock_guard lock(fPendingLock);
        fStatistics.TelegramsTaken += taken;
    }
}

bool TEnOceanMessageRouter::OfferToPending(const TPacketESP3& packet, bool sysEx, const TEnOceanRadioId& sender,
                                           int seq) {
    bool taken = false;
    std::unique_ptr<TEnOceanMessage> completed;
    {
        std::lock_guard lock(fPendingLock);
        const auto now = fOptions.Clock->Now();
        if (IsPoisonedLocked(sysEx, sender, seq, now)) {
            PoisonLocked(sysEx, sender, seq, now);
            return true;
        }
        for (auto it = fPending.rbegin(); it != fPending.rend(); ++it) {
            if ((it->SysEx != nullptr) != sysEx || it->Seq != seq || it->Sender != sender)
                continue;
            // IDX 0 and indexes outside the message are not treated as duplicates; they are left
            // to AddTelegram.
            const int idx = sysEx ? TTelegramSysExPayload(packet).GetIdx() : TTelegramCdmPayload(packet).GetIdx();
            const int count = sysEx ? it->SysEx->Count() : it->Cdm->Count();
            if (idx > 0 && idx < count && (sysEx ? it->SysEx->GetTelegramSet(idx) : it->Cdm->GetTelegramSet(idx))) {
                // The same part twice: a repeated telegram of another answer with this SEQ may already be inside.
                fPending.erase(std::next(it).base());
                ++fStatistics.Dropped;
                PoisonLocked(sysEx, sender, seq, now);
                // The duplicate itself is swallowed along with the dropped reassembly.
                taken = true;
                break;
            }
            // When this reassembly rejects the telegram, the search continues with older entries.
            if (!(sysEx ? it->SysEx->AddTelegram(packet) : it->Cdm->AddTelegram(packet)))
                continue;
            taken = true;
            // Refreshing Last makes the recency test in DropConflictingLocked count from the
            // newest telegram. Deadline is not moved, so the time-out still runs from the prefix.
            it->Last = now;
            ++fStatistics.TelegramsTaken;
            if (sysEx ? it->SysEx->GetValid() : it->Cdm->GetValid()) {
                ++fStatistics.Completed;
                completed = sysEx ? std::make_unique<TEnOceanMessage>(std::move(it->SysEx))
                                  : std::make_unique<TEnOceanMessage>(std::move(it->Cdm));
                // std::next(it).base() is the forward iterator to the element that it refers to.
                fPending.erase(std::next(it).base());
            }
            break;
        }
    }
    // Delivery happens after fPendingLock is released, because Deliver takes fClientsLock and
    // calls into clients.
    if (completed)
        Deliver(std::move(completed));
    return taken;
}

void TEnOceanMessageRouter::AddPending(TPending pending) {
    // Example: a 3000 ms time-out with an entry added at 10 s gives a deadline of 13 s. Entries
    // are appended with the current time, so deadlines do not decrease along the list.
    pending.Last = fOptions.Clock->Now();
    pending.Deadline = pending.Last + fOptions.MultiPartMessageTimeout;
    {
        std::lock_guard lock(fPendingLock);
        fPending.push_back(std::move(pending));
        // The counter lets the worker's wait predicate notice additions and ignore spurious
        // wake-ups. The notification is sent after the lock is released.
        ++fPendingAdded;
    }
    fPendingChanged.notify_all();
}

// ----------------------------------------------------------------------------------------------------- expiry

int TEnOceanMessageRouter::GetPendingMessageCount() {
    std::lock_guard lock(fPendingLock);
    return static_cast<int>(fPending.size());
}

void TEnOceanMessageRouter::PurgeExpiredLocked(ISteadyClock::time_point now) {
    // Deadlines grow with arrival, so the expired reassemblies are at the front.
    while (!fPending.empty() && fPending.front().Deadline <= now) {
        fPending.pop_front();
        ++fStatistics.TimedOut;
    }
}

void TEnOceanMessageRouter::ExpirePendingMessages() {
    std::lock_guard lock(fPendingLock);
    if (!fPending.empty())
        PurgeExpiredLocked(fOptions.Clock->Now());
}

void TEnOceanMessageRouter::DropPendingMessages() {
    std::lock_guard lock(fPendingLock);
    // Dropped reassemblies are counted as TimedOut.
    fStatistics.TimedOut += fPending.size();
    fPending.clear();
}

TEnOceanMessageRouter::TStatistics TEnOceanMessageRouter::GetStatistics() {
    std::lock_guard lock(fPendingLock);
    return fStatistics;
}

void TEnOceanMessageRouter::ExpiryLoop(std::stop_token stop) {
    std::unique_lock lock(fPendingLock);
    while (!stop.stop_requested()) {
        PurgeExpiredLocked(fOptions.Clock->Now());
        // Snapshot of the counter: the wait predicate becomes true only once AddPending has run
        // since this point.
        const uint64_t seen = fPendingAdded;
        if (fPending.empty()) {
            // With nothing pending, the worker sleeps until an addition or a stop request. Waiting
            // releases fPendingLock.
            fPendingChanged.wait(lock, stop, [&] { return fPendingAdded != seen; });
        } else {
            // Sleeps until the earliest deadline. Whether the wait ends by time-out, addition or
            // stop request, the loop purges again before waiting anew.
            const auto remaining = fPending.front().Deadline - fOptions.Clock->Now();
            fPendingChanged.wait_for(lock, stop, remaining, [&] { return fPendingAdded != seen; });
        }
    }
}

// ----------------------------------------------------------------------------------------------------- clients

void TEnOceanMessageRouter::RegisterClient(TEnOceanSerialInterfaceClient& client) {
    std::lock_guard lock(fClientsLock);
    if (fShutDown)
        return;
    // Duplicates are detected by UID, not by address.
    const bool known = std::any_of(fClients.begin(), fClients.end(),
                                   [&](const auto* registered) { return registered->GetUID() == client.GetUID(); });
    if (known)
        return;
    fClients.push_back(&client);
    // shared_from_this requires the router to be owned by a shared_ptr, which Create guarantees.
    client.Registered(shared_from_this(), fUi);
}

void TEnOceanMessageRouter::UnRegisterClient(TEnOceanSerialInterfaceClient& client) {
    // Another thread blocks here while NotifyMessageListeners holds the lock; the delivering
    // thread itself may re-enter.
    std::lock_guard lock(fClientsLock);
    const auto it = std::find_if(fClients.begin(), fClients.end(),
                                 [&](const auto* registered) { return registered->GetUID() == client.GetUID(); });
    if (it == fClients.end())
        return;
    fClients.erase(it);
    client.Unregistered();
}

int TEnOceanMessageRouter::GetClientCount() {
    std::lock_guard lock(fClientsLock);
    return static_cast<int>(fClients.size());
}

void TEnOceanMessageRouter::NotifyMessageListeners() {
    // Held for the whole delivery: a client that unregisters waits until its delivery is over.
    std::lock_guard clientsLock(fClientsLock);
    // The queue is drained and its lock released before any client runs, so a handler that
    // delivers again re-enters cleanly. The messages live only until this method returns.
    std::vector<std::unique_ptr<TEnOceanMessage>> messages;
    {
        auto queue = fMessageQueue.Lock();
        while (!queue.IsEmpty())
            messages.push_back(queue.Extract(0));
    }
    // A client's handler may register or unregister clients on this thread: offer only to those still registered.
    const std::vector<TEnOceanSerialInterfaceClient*> clients = fClients;
    // Each client receives all drained messages in queue order before the next client, with
    // clients taken in registration order.
    for (auto* client : clients) {
        for (const auto& message : messages) {
            // Checked against the live list before each message, so a client that was unregistered
            // mid-delivery receives nothing further.
            if (std::find(fClients.begin(), fClients.end(), client) == fClients.end())
                break;
            // Clients that are not listening are skipped; AddMessage gets a reference that is
            // valid for the duration of the call.
            if (client->GetListening())
                client->AddMessage(*message);
        }
    }
}

} // namespace brevanti

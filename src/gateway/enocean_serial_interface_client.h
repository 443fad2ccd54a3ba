#pragma once

#include "gateway/enocean_collections.h"
#include "gateway/ui_dispatcher.h"
#include "radio/enocean_ids.h"
#include "radio/enocean_message.h"
#include "radio/security_level_format.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace brevanti {

class TEnOceanSerialInterface;
class TEnOceanMessageRouter;

using TClientUid = uint64_t;

// Anything that wants received messages: it registers with the gateway interface, sets its filter and switches
// listening on while it waits. Each listening client gets its own copy of every message that passes its filter,
// in arrival order, in its Messages queue; OnMessageReceived then runs on the UI thread once per message offered.
//
// Once unregistered (or destroyed) a client is never called back: unregistering waits for a delivery in flight,
// and notifications still queued for the UI thread are dropped. A derived class that overrides AddMessage, or whose
// OnMessageReceived handler uses its own members, must call Detach() first in its own destructor.
class TEnOceanSerialInterfaceClient {
public:
    TEnOceanSerialInterfaceClient();
    virtual ~TEnOceanSerialInterfaceClient();
    TEnOceanSerialInterfaceClient(const TEnOceanSerialInterfaceClient&) = delete;
    TEnOceanSerialInterfaceClient& operator=(const TEnOceanSerialInterfaceClient&) = delete;

    TClientUid GetUID() const { return fUID; }

    // Unregisters from the previous interface, if any, and registers with the new one, if any; failures in either
    // step are swallowed.
    void SetEnOceanSerialInterface(TEnOceanSerialInterface* serialInterface);
    TEnOceanSerialInterface* GetEnOceanSerialInterface() const;
    // The same for a router used on its own (decoding recorded streams, tests).
    void SetMessageRouter(const std::shared_ptr<TEnOceanMessageRouter>& router);
    // Unregisters and waits for a handler that runs right now on the UI thread (on the UI thread itself, from within
    // the handler, it does not wait). The client stays usable and can be registered again.
    void Detach();

    virtual void SetListening(bool value) { fListening = value; }
    bool GetListening() const { return fListening; }
    // Offered every message while listening (on the thread that delivers, under the router's client lock): keeps a
    // copy when the filter passes it, then queues the notification.
    virtual void AddMessage(const TEnOceanMessage& message);

    // The device the client works on; the 8-byte form is kept in step (first four bytes, the rest zero).
    TEnOceanRadioId GetRadioId() const;
    void SetRadioId(const TEnOceanRadioId& radioId);
    TEnOceanRadioId64Bit GetRadioId64() const;
    void SetRadioId64(const TEnOceanRadioId64Bit& radioId);
    int GetChannel() const;
    // A negative channel is stored as 0.
    void SetChannel(int value);
    int GetManufacturerId() const;
    // Raises EInvalidEnOceanData "Invalid Manufacturer ID" outside 0 .. 2047.
    void SetManufacturerId(int value);
    TEnOceanSecurityLevelFormat GetSecurityLevel() const;
    void SetSecurityLevel(const TEnOceanSecurityLevelFormat& value);
    TEnOceanRemanSecurityCode GetUnlockCode() const;
    void SetUnlockCode(const TEnOceanRemanSecurityCode& value);

    TEnOceanMessageFilter& GetMessageFilter() { return fMessageFilter; }
    TEnOceanMessageQueue& GetMessages() { return fMessages; }

    // Runs on the UI thread after each message offered to this client.
    std::function<void(TEnOceanSerialInterfaceClient& sender)> OnMessageReceived;

private:
    friend class TEnOceanMessageRouter;
    // Called by the router under its client lock.
    void Registered(const std::shared_ptr<TEnOceanMessageRouter>& router, IUiDispatcher& ui);
    void Unregistered();
    void Detached();

    // One per registration. A notification queued for the UI thread runs the handler only while its registration
    // is active, and holds CallbackLock while it does; a client being destroyed waits on that lock, so a handler
    // never runs on a client that is going away on another thread.
    struct TDeliveryToken {
        std::atomic<int> PendingNotifications{0};
        std::atomic<bool> Active{true};
        std::recursive_mutex CallbackLock;
    };

    const TClientUid fUID;
    std::atomic<bool> fListening{false};
    TEnOceanMessageFilter fMessageFilter;
    TEnOceanMessageQueue fMessages;

    mutable std::mutex fLock; // the fields below
    std::weak_ptr<TEnOceanMessageRouter> fRouter;
    TEnOceanSerialInterface* fEnoceanSerialInterface = nullptr;
    IUiDispatcher* fUi = nullptr;
    std::shared_ptr<TDeliveryToken> fToken;
    TEnOceanRadioId fRadioId = kNoRadioId;
    int fChannel = 0;
    int fManufacturerId = 0;
    TEnOceanSecurityLevelFormat fSecurityLevel;
    TEnOceanRemanSecurityCode fUnlockCode{0, 0, 0, 0};
};

// The client behind the radio views: it keeps what it hears until the owner reads and clears it.
class TEnOceanMessageMonitor : public TEnOceanSerialInterfaceClient {
public:
    // Empties the queue under its lock.
    void Clear() { GetMessages().Lock().Clear(); }
};

} // namespace brevanti

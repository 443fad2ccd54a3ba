#include "gateway/enocean_serial_interface_client.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/message_router.h"
#include "radio/enocean_errors.h"

namespace brevanti {

namespace {

TClientUid NewClientUid() {
    static std::atomic<TClientUid> next{1};
    return next.fetch_add(1);
}

} // namespace

TEnOceanSerialInterfaceClient::TEnOceanSerialInterfaceClient() : fUID(NewClientUid()) {}

TEnOceanSerialInterfaceClient::~TEnOceanSerialInterfaceClient() {
    Detach();
}

void TEnOceanSerialInterfaceClient::Detach() {
    SetMessageRouter(nullptr);
    std::shared_ptr<TDeliveryToken> token;
    {
        std::lock_guard lock(fLock);
        token = fToken;
    }
    // A handler running on the UI thread right now finishes first (on the UI thread itself the lock is re-entrant,
    // so a handler may detach or destroy its own client).
    if (token)
        std::lock_guard wait(token->CallbackLock);
}

void TEnOceanSerialInterfaceClient::SetEnOceanSerialInterface(TEnOceanSerialInterface* serialInterface) {
    SetMessageRouter(serialInterface ? serialInterface->GetMessageRouter() : nullptr);
    std::lock_guard lock(fLock);
    // Registration may have failed (the interface is shutting down); then the client has no interface.
    if (serialInterface && fRouter.lock() == serialInterface->GetMessageRouter())
        fEnoceanSerialInterface = serialInterface;
}

TEnOceanSerialInterface* TEnOceanSerialInterfaceClient::GetEnOceanSerialInterface() const {
    std::lock_guard lock(fLock);
    return fEnoceanSerialInterface;
}

void TEnOceanSerialInterfaceClient::SetMessageRouter(const std::shared_ptr<TEnOceanMessageRouter>& router) {
    std::shared_ptr<TEnOceanMessageRouter> previous;
    {
        std::lock_guard lock(fLock);
        previous = fRouter.lock();
        fEnoceanSerialInterface = nullptr;
    }
    // The client's own lock is never held while the router's is taken: the router takes them the other way round.
    try {
        if (previous)
            previous->UnRegisterClient(*this);
    } catch (...) {
    }
    try {
        if (router)
            router->RegisterClient(*this);
    } catch (...) {
    }
}

void TEnOceanSerialInterfaceClient::Registered(const std::shared_ptr<TEnOceanMessageRouter>& router,
                                               IUiDispatcher& ui) {
    std::lock_guard lock(fLock);
    fRouter = router;
    fUi = &ui;
    fToken = std::make_shared<TDeliveryToken>();
}

void TEnOceanSerialInterfaceClient::Unregistered() {
    std::lock_guard lock(fLock);
    fRouter.reset();
    fUi = nullptr;
    // Kept (inactive) so that destruction can wait for a handler still running.
    if (fToken)
        fToken->Active = false;
}

void TEnOceanSerialInterfaceClient::Detached() {
    Unregistered();
    std::lock_guard lock(fLock);
    fEnoceanSerialInterface = nullptr;
}

void TEnOceanSerialInterfaceClient::AddMessage(const TEnOceanMessage& message) {
    if (fMessageFilter.PassesFilter(message))
        fMessages.Lock().Add(message.CreateCopy());

    std::shared_ptr<TDeliveryToken> token;
    IUiDispatcher* ui = nullptr;
    {
        std::lock_guard lock(fLock);
        token = fToken;
        ui = fUi;
    }
    if (!token || !ui || !token->Active)
        return;
    // At most one notification task per client waits on the UI thread; it runs the handler once for every message
    // offered since, so a busy air never floods the UI queue.
    if (token->PendingNotifications.fetch_add(1) != 0)
        return;
    ui->Post([this, weak = std::weak_ptr<TDeliveryToken>(token)] {
        const auto token = weak.lock();
        if (!token)
            return;
        std::lock_guard callback(token->CallbackLock);
        for (int count = token->PendingNotifications.exchange(0); count > 0 && token->Active; --count) {
            if (OnMessageReceived)
                OnMessageReceived(*this);
        }
    });
}

TEnOceanRadioId TEnOceanSerialInterfaceClient::GetRadioId() const {
    std::lock_guard lock(fLock);
    return fRadioId;
}

void TEnOceanSerialInterfaceClient::SetRadioId(const TEnOceanRadioId& radioId) {
    std::lock_guard lock(fLock);
    fRadioId = radioId;
}

TEnOceanRadioId64Bit TEnOceanSerialInterfaceClient::GetRadioId64() const {
    std::lock_guard lock(fLock);
    return RadioIdTo64Bit(fRadioId);
}

void TEnOceanSerialInterfaceClient::SetRadioId64(const TEnOceanRadioId64Bit& radioId) {
    std::lock_guard lock(fLock);
    fRadioId = RadioId64BitTo32Bit(radioId);
}

int TEnOceanSerialInterfaceClient::GetChannel() const {
    std::lock_guard lock(fLock);
    return fChannel;
}

void TEnOceanSerialInterfaceClient::SetChannel(int value) {
    std::lock_guard lock(fLock);
    fChannel = value < 0 ? 0 : value;
}

int TEnOceanSerialInterfaceClient::GetManufacturerId() const {
    std::lock_guard lock(fLock);
    return fManufacturerId;
}

void TEnOceanSerialInterfaceClient::SetManufacturerId(int value) {
    if (value < 0 || value > 2047)
        throw EInvalidEnOceanData("Invalid Manufacturer ID");
    std::lock_guard lock(fLock);
    fManufacturerId = value;
}

TEnOceanSecurityLevelFormat TEnOceanSerialInterfaceClient::GetSecurityLevel() const {
    std::lock_guard lock(fLock);
    return fSecurityLevel;
}

void TEnOceanSerialInterfaceClient::SetSecurityLevel(const TEnOceanSecurityLevelFormat& value) {
    std::lock_guard lock(fLock);
    fSecurityLevel = value;
}

TEnOceanRemanSecurityCode TEnOceanSerialInterfaceClient::GetUnlockCode() const {
    std::lock_guard lock(fLock);
    return fUnlockCode;
}

void TEnOceanSerialInterfaceClient::SetUnlockCode(const TEnOceanRemanSecurityCode& value) {
    std::lock_guard lock(fLock);
    fUnlockCode = value;
}

} // namespace brevanti

/*
 * Implements the two-way links declared in the header, where each setter writes its own pointer
 * first and then calls or edits the partner only while the partner's back-link disagrees, so the
 * mutual calls stop after one round. Services and bind sources get their IDs from one atomic
 * counter, and a service's provider and subscriber lists are kept sorted by the fixed-width hex
 * text of those IDs. A service being destroyed unhooks itself from every provider and subscriber,
 * frees its properties and drops its data source. The gateway bind sources route the client's
 * message callback to a virtual handler, and the remote-management one checks its time-out and
 * filter.
 */
#include "gateway/service_bindings.h"

#include "gateway/enocean_serial_interface.h"
#include "gateway/reman_run.h"
#include "radio/enocean_errors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace brevanti {

namespace {

TkUID NewUID() {
    // Starts at 1 and fetch_add returns the value before the increment, so the first ID handed out
    // is 1 and concurrent callers get distinct IDs.
    static std::atomic<TkUID> next{1};
    return next.fetch_add(1);
}

std::string UIDText(TkUID uid) {
    char text[24];
    // Zero-padded to 16 upper-case hex digits, so text order equals numeric order: ID 26 gives
    // "000000000000001A", which sorts before ID 256's "0000000000000100".
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(uid));
    return text;
}

// Lists of services are kept ordered by the text of their UIDs, without duplicates.
void InsertOrdered(std::vector<TkService*>& list, TkService& service) {
    const std::string key = service.GetUIDText();
    const auto at = std::lower_bound(list.begin(), list.end(), key, [](const TkService* item, const std::string& k) {
        return item->GetUIDText() < k;
    });
    // IDs are unique, so a service already in the list sits exactly at the lower bound; the
    // pointer check then skips the duplicate.
    if (at == list.end() || *at != &service)
        list.insert(at, &service);
}

void Erase(std::vector<TkService*>& list, TkService& service) {
    // Removes every occurrence; a service that is not listed leaves the list unchanged.
    list.erase(std::remove(list.begin(), list.end(), &service), list.end());
}

} // namespace

// ----------------------------------------------------------------------------------------------------- parameters

TkParameter::~TkParameter() {
    // Unlinks the bind source so its Parameter pointer does not outlive this object.
    SetParameterBindSource(nullptr);
}

void TkParameter::SetParameterBindSource(TkParameterBindSource* source) {
    if (fBindSource == source)
        return;
    // Own side first, then the partners: the calls below come back here and stop at the check above.
    TkParameterBindSource* previous = fBindSource;
    fBindSource = source;
    // The previous source is only cleared if it still points here; a source already relinked
    // elsewhere is left alone.
    if (previous && previous->GetParameter() == this)
        previous->SetParameter(nullptr);
    if (source && source->GetParameter() != this)
        source->SetParameter(this);
}

void TkParameter::PostToBindSource() {
    if (fBindSource)
        fBindSource->SaveToSource();
}

void TkParameter::ReadFromBindSource() {
    if (fBindSource)
        fBindSource->LoadFromSource();
}

TkParameterBindSource::TkParameterBindSource() : fUID(NewUID()) {}

TkParameterBindSource::~TkParameterBindSource() {
    SetParameter(nullptr);
}

void TkParameterBindSource::SetParameter(TkParameter* parameter) {
    if (fParameter == parameter)
        return;
    TkParameter* previous = fParameter;
    fParameter = parameter;
    if (previous && previous->GetParameterBindSource() == this)
        previous->SetParameterBindSource(nullptr);
    if (parameter && parameter->GetParameterBindSource() != this)
        parameter->SetParameterBindSource(this);
}

// ----------------------------------------------------------------------------------------------------- services

TkService::TkService() : fUID(NewUID()) {}

TkService::TkService(TkServiceType type, std::string name)
    : fUID(NewUID()), fServiceName(std::move(name)), fServiceType(type) {}

TkService::~TkService() {
    // Copies: each call below edits the lists.
    for (TkService* provider : std::vector<TkService*>(fProviders))
        provider->DoOnBeforeSubscriberDestroy(*this);
    for (TkService* subscriber : std::vector<TkService*>(fSubscribers))
        subscriber->DoOnBeforeProviderDestroy(*this);
    // Destroys the owned parameters, and each one unlinks itself from its parameter bind source.
    fProperties.clear();
    SetServiceDataSource(nullptr);
}

std::string TkService::GetUIDText() const {
    return UIDText(fUID);
}

void TkService::SetServiceDataSource(TkServiceBindSource* source) {
    if (fDataSource == source)
        return;
    TkServiceBindSource* previous = fDataSource;
    fDataSource = source;
    // Friend access sets the partner's field directly, so no setter is called back and no
    // recursion arises.
    if (previous && previous->fService == this)
        previous->fService = nullptr;
    if (source) {
        // The source's previous service forgets it.
        if (source->fService && source->fService != this && source->fService->fDataSource == source)
            source->fService->fDataSource = nullptr;
        source->fService = this;
    }
}

void TkService::AddProvider(TkService& provider) {
    // A service cannot feed itself; the call is ignored.
    if (&provider == this)
        return;
    InsertOrdered(fProviders, provider);
    InsertOrdered(provider.fSubscribers, *this);
}

void TkService::RemoveProvider(TkService& provider) {
    Erase(fProviders, provider);
    Erase(provider.fSubscribers, *this);
}

void TkService::NotifySubscribers() {
    // Iterates a copy, since a subscriber's handler may add or remove providers and edit this
    // list.
    for (TkService* subscriber : std::vector<TkService*>(fSubscribers))
        subscriber->DoOnProviderChange(*this);
}

void TkService::DoOnBeforeProviderDestroy(TkService& provider) {
    RemoveProvider(provider);
}

void TkService::DoOnBeforeSubscriberDestroy(TkService& subscriber) {
    subscriber.RemoveProvider(*this);
}

TkServiceBindSource::TkServiceBindSource() : fUID(NewUID()) {}

TkServiceBindSource::~TkServiceBindSource() {
    if (fService && fService->fDataSource == this)
        fService->fDataSource = nullptr;
    fService = nullptr;
}

void TkServiceBindSource::SetService(TkService* service) {
    if (fService == service)
        return;
    if (service) {
        // Goes through the service's setter, which also clears this source's previous service and
        // the new service's previous source.
        service->SetServiceDataSource(this);
    } else {
        if (fService && fService->fDataSource == this)
            fService->fDataSource = nullptr;
        fService = nullptr;
    }
}

// ----------------------------------------------------------------------------------------------------- gateway

TServiceBindSourceEnOcean::TServiceBindSourceEnOcean() {
    // The callback captures this, which is why the destructor detaches the client before the
    // object goes.
    fClient.OnMessageReceived = [this](TEnOceanSerialInterfaceClient& sender) { DoOnMessageReceived(sender); };
}

TServiceBindSourceEnOcean::~TServiceBindSourceEnOcean() {
    fClient.Detach();
}

void TServiceBindSourceReman::SetTimeout(std::chrono::milliseconds value) {
    // Zero or negative values, such as 0 ms, raise and leave the stored time-out unchanged.
    if (value.count() <= 0)
        throw EInvalidEnOceanData("TServiceBindSourceReman.SetTimeout:  Timeout value must be a positive value.");
    fTimeout = value;
}

void TServiceBindSourceReman::SetListening(bool value) {
    // Cleared here as well, so the filter ends up with no destination when there is no interface.
    GetMessageFilter().ClearDestinations();
    if (auto* gateway = GetEoSerialInterface())
        reman::FilterToGateway(GetMessageFilter(), gateway->GetRadioId(), false);
    TServiceBindSourceEnOcean::SetListening(value);
}

} // namespace brevanti

#pragma once

#include "gateway/enocean_serial_interface_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A device exposes services (reading its firmware version, ...) whose data come from a bind source that knows how
// to talk to the real device, and parameters whose values are loaded from and saved to a parameter bind source.
// Every link here is two-way and never dangles: setting one side sets the other, relinking clears the previous
// partner's back-link, and destroying either side clears both.
namespace brevanti {

class TkServiceBindSource;
class TkParameterBindSource;

// Identity of services and bind sources: a process-wide counter, shown as text for ordering and look-ups.
using TkUID = uint64_t;

enum class TkServiceType { stUndefined, stFirmwareVersion };
enum class TkServiceStatus { ssOk, ssError, ssNotSupported };
enum class TkServiceBindAccess { sbaRead, sbaWrite };
enum class TkParameterBindAccess { pbaRead, pbaWrite };

class TkParameter {
public:
    TkParameter() = default;
    virtual ~TkParameter();
    TkParameter(const TkParameter&) = delete;
    TkParameter& operator=(const TkParameter&) = delete;

    int Tag = 0;
    std::string TagString;
    std::string TagGUID;

    TkParameterBindSource* GetParameterBindSource() const { return fBindSource; }
    // Two-way: the bind source's Parameter becomes this one; the previous bind source, if any, forgets it.
    void SetParameterBindSource(TkParameterBindSource* source);
    // Ask the bind source to save / load; nothing without one.
    void PostToBindSource();
    void ReadFromBindSource();

private:
    TkParameterBindSource* fBindSource = nullptr;
};

using TkParameterList = std::vector<std::unique_ptr<TkParameter>>;

class TkParameterBindSource {
public:
    TkParameterBindSource();
    virtual ~TkParameterBindSource();
    TkParameterBindSource(const TkParameterBindSource&) = delete;
    TkParameterBindSource& operator=(const TkParameterBindSource&) = delete;

    TkUID GetUID() const { return fUID; }
    TkParameter* GetParameter() const { return fParameter; }
    void SetParameter(TkParameter* parameter);
    std::set<TkParameterBindAccess> ParameterBindAccessOptions{TkParameterBindAccess::pbaRead};
    std::function<void(TkParameterBindSource& sender)> OnAfterSaveToSource;

    virtual void LoadFromSource() = 0;
    virtual void SaveToSource() = 0;

private:
    const TkUID fUID;
    TkParameter* fParameter = nullptr;
};

class TkService {
public:
    TkService();
    virtual ~TkService();
    TkService(const TkService&) = delete;
    TkService& operator=(const TkService&) = delete;

    TkUID GetUID() const { return fUID; }
    std::string GetUIDText() const;
    const std::string& GetServiceName() const { return fServiceName; }
    virtual void SetServiceName(const std::string& name) { fServiceName = name; }
    TkServiceType GetServiceType() const { return fServiceType; }
    TkServiceStatus ServiceStatus = TkServiceStatus::ssOk;
    bool AlwaysExecuteOnChange = true;

    TkServiceBindSource* GetServiceDataSource() const { return fDataSource; }
    // Two-way: the bind source's Service becomes this one; the previous bind source, if any, forgets it.
    void SetServiceDataSource(TkServiceBindSource* source);

    TkParameterList& Properties() { return fProperties; }

    // Dependencies between services: `provider` feeds this one. Both lists stay consistent on either side.
    void AddProvider(TkService& provider);
    void RemoveProvider(TkService& provider);
    const std::vector<TkService*>& Providers() const { return fProviders; }
    const std::vector<TkService*>& Subscribers() const { return fSubscribers; }

    // Tells every subscriber, in list order, that this provider's data changed.
    void NotifySubscribers();
    // A provider's data changed.
    virtual void DoOnProviderChange(TkService& provider) = 0;
    virtual void DoOnBeforeProviderDestroy(TkService& provider);
    virtual void DoOnBeforeSubscriberDestroy(TkService& subscriber);

protected:
    explicit TkService(TkServiceType type, std::string name = {});

private:
    friend class TkServiceBindSource;
    const TkUID fUID;
    std::string fServiceName;
    TkServiceType fServiceType = TkServiceType::stUndefined;
    TkServiceBindSource* fDataSource = nullptr;
    TkParameterList fProperties;
    std::vector<TkService*> fProviders;   // kept ordered by UID text
    std::vector<TkService*> fSubscribers; // kept ordered by UID text
};

using TkServiceList = std::vector<std::unique_ptr<TkService>>;

class TkServiceBindSource {
public:
    TkServiceBindSource();
    virtual ~TkServiceBindSource();
    TkServiceBindSource(const TkServiceBindSource&) = delete;
    TkServiceBindSource& operator=(const TkServiceBindSource&) = delete;

    TkUID GetUID() const { return fUID; }
    TkService* GetService() const { return fService; }
    // Two-way: the service's ServiceDataSource becomes this one; the previous service, if any, forgets it.
    virtual void SetService(TkService* service);
    std::set<TkServiceBindAccess> ServiceBindAccessOptions{TkServiceBindAccess::sbaRead};

    // Performs the service's action (for a reading service: read the device).
    virtual void ExecuteServiceAction() = 0;

private:
    friend class TkService;
    const TkUID fUID;
    TkService* fService = nullptr;
};

using TkServiceBindSourceList = std::vector<std::unique_ptr<TkServiceBindSource>>;

// A bind source that talks to a device through the gateway: it owns one gateway client and exposes its properties.
class TServiceBindSourceEnOcean : public TkServiceBindSource {
public:
    TServiceBindSourceEnOcean();
    ~TServiceBindSourceEnOcean() override;

    TEnOceanSerialInterface* GetEoSerialInterface() const { return fClient.GetEnOceanSerialInterface(); }
    void SetEoSerialInterface(TEnOceanSerialInterface* serialInterface) {
        fClient.SetEnOceanSerialInterface(serialInterface);
    }
    bool GetListening() const { return fClient.GetListening(); }
    virtual void SetListening(bool value) { fClient.SetListening(value); }
    TEnOceanRadioId GetRadioId() const { return fClient.GetRadioId(); }
    void SetRadioId(const TEnOceanRadioId& id) { fClient.SetRadioId(id); }
    TEnOceanRemanSecurityCode GetUnlockCode() const { return fClient.GetUnlockCode(); }
    void SetUnlockCode(const TEnOceanRemanSecurityCode& code) { fClient.SetUnlockCode(code); }
    TEnOceanSecurityLevelFormat GetSecurityLevel() const { return fClient.GetSecurityLevel(); }
    void SetSecurityLevel(const TEnOceanSecurityLevelFormat& level) { fClient.SetSecurityLevel(level); }
    int GetChannel() const { return fClient.GetChannel(); }
    void SetChannel(int value) { fClient.SetChannel(value); }
    int GetManufacturerId() const { return fClient.GetManufacturerId(); }
    void SetManufacturerId(int value) { fClient.SetManufacturerId(value); }
    TEnOceanMessageFilter& GetMessageFilter() { return fClient.GetMessageFilter(); }
    TEnOceanMessageQueue& GetMessages() { return fClient.GetMessages(); }
    TEnOceanSerialInterfaceClient& GetClient() { return fClient; }

protected:
    // On the UI thread after each message offered to the client.
    virtual void DoOnMessageReceived(TEnOceanSerialInterfaceClient& sender) { (void)sender; }

private:
    TEnOceanSerialInterfaceClient fClient;
};

// A remote-management bind source: while listening it receives only messages addressed to our gateway.
class TServiceBindSourceReman : public TServiceBindSourceEnOcean {
public:
    std::chrono::milliseconds GetTimeout() const { return fTimeout; }
    // Raises EInvalidEnOceanData for a time-out of 0 or less.
    void SetTimeout(std::chrono::milliseconds value);
    // Resets the filter to the gateway's radio ID as the only destination (empty without an interface or while the
    // gateway's ID is not known), then switches listening.
    void SetListening(bool value) override;

private:
    std::chrono::milliseconds fTimeout{2000};
};

} // namespace brevanti

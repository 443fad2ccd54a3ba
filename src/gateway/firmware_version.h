#pragma once

#include "gateway/mem_table.h"
#include "gateway/packet_queue_thread.h"
#include "gateway/service_bindings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The maker's controllers keep a firmware identification block in their memory: four version bytes (most
// significant part first) and the firmware's name, one Latin-1 character per byte, ended by 00 or by the block's
// end. It is looked for at FC00 (128 bytes) and then at 9F08 (20 bytes).
namespace brevanti {

struct TFirmwareBlockPlace {
    uint16_t Address;
    int Count;
};
inline constexpr TFirmwareBlockPlace kFirmwareBlockPlaces[] = {{0xFC00, 128}, {0x9F08, 20}};

struct TFirmwareInfo {
    std::string Name;    // UTF-8
    std::string Version; // "2.1.0.10"
};

// The block's contents, or nothing when it identifies nothing: shorter than 5 bytes, an empty name, or an erased
// block (version FF.FF.FF.FF with a name of FF bytes).
std::optional<TFirmwareInfo> ParseFirmwareBlock(const TDynamicByteArray& block);

class TkFirmwareVersionService : public TkService {
public:
    TkFirmwareVersionService();

    const std::string& GetFirmwareName() const { return fFirmwareName; }
    const std::string& GetFirmwareVersion() const { return fFirmwareVersion; }
    uint8_t GetRSSI() const { return fRSSI; }
    void SetRSSI(uint8_t value) { fRSSI = value; }

    // Asks the data source to read; with no data source the change event still fires (nothing was read).
    void ReadFirmwareVersion();
    // When the name or version differ, or AlwaysExecuteOnChange is set: stores them, tells the subscribers, then
    // fires OnFirmwareVersionChange.
    void SetFirmwareInfo(const std::string& name, const std::string& version, uint8_t rssi);

    void DoOnProviderChange(TkService&) override {}

    std::function<void(TkFirmwareVersionService& sender)> OnFirmwareVersionChange;

private:
    std::string fFirmwareName;
    std::string fFirmwareVersion;
    uint8_t fRSSI = 255;
};

// One firmware-block read: unlock, the first place, the second place when the first gave nothing, lock.
class TNvxReadFirmwareVersionThread final : public TEnOceanPacketQueueThread {
public:
    TNvxReadFirmwareVersionThread(IUiDispatcher& ui, TMemRunSetup setup);
    ~TNvxReadFirmwareVersionThread() override;

    // 0 or less raises "TNvxReadFirmwareVersionThread.SetTimeout:  Timeout value must be a positive value.".
    void SetTimeout(std::chrono::milliseconds value);
    // 0 or less raises "TNvxReadFirmwareVersionThread.SetMaxBytesPerRead:  MaxBytesPerRead must be a positive
    // value."; above 255 it is clamped.
    void SetMaxBytesPerRead(int value);

    // Valid after the completion.
    bool GetSuccess() const { return fSuccess; }
    const TFirmwareInfo& GetInfo() const { return fInfo; }
    uint8_t GetRSSI() const { return fRSSI; }
    const std::string& GetErrorText() const { return fError; }

protected:
    void Execute(std::stop_token stop) override;

private:
    TMemRunSetup fSetup;
    std::chrono::milliseconds fTimeout;
    int fMaxBytesPerRead = kDefaultMaxReadByteCount;
    bool fSuccess = false;
    TFirmwareInfo fInfo;
    uint8_t fRSSI = 0;
    std::string fError;
};

class TFirmwareVersionBindSourceNvx : public TServiceBindSourceReman {
public:
    TFirmwareVersionBindSourceNvx();
    ~TFirmwareVersionBindSourceNvx() override;

    // Raises "TFirmwareVersionBindSourceNvx.SetService:  Invalid service type supplied" for a service that is not
    // a firmware-version service.
    void SetService(TkService* service) override;
    // Starts one read. Without a service nothing happens; without an interface, or while a read runs, the service
    // is told at once that nothing was read.
    void ExecuteServiceAction() override;
    bool LastReadSuccessful() const { return fLastReadOk; }
    const std::string& GetLastErrorText() const { return fLastError; }
    bool IsRunning() const { return fRun != nullptr; }

    void SetTiming(const TGatewayTiming& timing) { fTiming = timing; }

private:
    void AfterExecuteServiceAction(bool ok, const TFirmwareInfo& info, uint8_t rssi);

    bool fLastReadOk = false;
    std::string fLastError;
    std::optional<TGatewayTiming> fTiming;
    std::unique_ptr<TNvxReadFirmwareVersionThread> fRun;
};

// A firmware-version service and its bind source, bound to each other, for one controller. OnVersionChanged fires
// once after every read attempt, successful or not.
class TNorvaleFirmwareVersionReader {
public:
    TNorvaleFirmwareVersionReader();
    ~TNorvaleFirmwareVersionReader();
    TNorvaleFirmwareVersionReader(const TNorvaleFirmwareVersionReader&) = delete;
    TNorvaleFirmwareVersionReader& operator=(const TNorvaleFirmwareVersionReader&) = delete;

    TEnOceanSerialInterface* GetEoSerialInterface() const { return fSource.GetEoSerialInterface(); }
    void SetEoSerialInterface(TEnOceanSerialInterface* serialInterface) {
        fSource.SetEoSerialInterface(serialInterface);
    }
    TEnOceanRadioId GetRadioId() const { return fSource.GetRadioId(); }
    void SetRadioId(const TEnOceanRadioId& id) { fSource.SetRadioId(id); }
    TEnOceanRemanSecurityCode GetUnlockCode() const { return fSource.GetUnlockCode(); }
    void SetUnlockCode(const TEnOceanRemanSecurityCode& code) { fSource.SetUnlockCode(code); }
    std::chrono::milliseconds GetTimeout() const { return fSource.GetTimeout(); }
    void SetTimeout(std::chrono::milliseconds value) { fSource.SetTimeout(value); }
    uint8_t GetRSSI() const { return fService.GetRSSI(); }
    void SetRSSI(uint8_t value) { fService.SetRSSI(value); }
    const std::string& GetFirmwareName() const { return fService.GetFirmwareName(); }
    const std::string& GetFirmwareVersion() const { return fService.GetFirmwareVersion(); }
    // The last read found a block with a name.
    bool LastReadSuccessful() const { return fSource.LastReadSuccessful(); }
    // Identified at some read so far (a name is known).
    bool IsIdentified() const { return !fService.GetFirmwareName().empty(); }
    bool IsReading() const { return fSource.IsRunning(); }

    void ReadFirmwareVersionFromDevice() { fService.ReadFirmwareVersion(); }

    TkFirmwareVersionService& GetService() { return fService; }
    TFirmwareVersionBindSourceNvx& GetBindSource() { return fSource; }

    std::function<void(TNorvaleFirmwareVersionReader& sender)> OnVersionChanged;

private:
    TkFirmwareVersionService fService;
    TFirmwareVersionBindSourceNvx fSource;
};

class TNorvaleFirmwareVersionReaders {
public:
    TNorvaleFirmwareVersionReader& AddVersionReader(std::unique_ptr<TNorvaleFirmwareVersionReader> reader);
    void Clear() { fReaders.clear(); }
    int Count() const { return static_cast<int>(fReaders.size()); }
    // Raises std::out_of_range outside 0 .. Count-1.
    TNorvaleFirmwareVersionReader& GetVersionReader(int index) const { return *fReaders.at(size_t(index)); }
    // -1 when no reader has that radio ID.
    int IndexOfReaderWithRadioId(const TEnOceanRadioId& id) const;

private:
    std::vector<std::unique_ptr<TNorvaleFirmwareVersionReader>> fReaders;
};

} // namespace brevanti

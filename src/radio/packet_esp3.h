#pragma once

#include "radio/enocean_ids.h"
#include "radio/enocean_interfaces.h"
#include "radio/esp3_types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevanti {

class TEnOceanSerialData;
class TTelegram;
class TTelegramRMCC;

using TPacketClock = std::chrono::steady_clock;
using TPacketTimeStamp = TPacketClock::time_point;

// One ESP3 frame, sync byte to CRC8D. Constructing or loading never fails on bad bytes: the frame is simply not
// valid, and every accessor of its fields reads a neutral value instead of reaching past the frame.
class TPacketESP3 : public IEnOceanPacket {
public:
    TPacketESP3();
    explicit TPacketESP3(const TEnOceanSerialData& serialData);
    TPacketESP3(const TPacketESP3&) = delete;
    TPacketESP3& operator=(const TPacketESP3&) = delete;
    ~TPacketESP3() override = default;

    virtual bool GetValid() const;
    virtual void Clear();
    virtual std::unique_ptr<TPacketESP3> CreateCopy() const;
    // Clear, then take the accumulator's bytes if it holds a complete valid frame.
    virtual void LoadFromSerialData(const TEnOceanSerialData& serialData);
    // Replaces the frame with these bytes as they are (nothing is checked; ask GetValid).
    virtual void LoadFromBytes(const uint8_t* data, size_t size);
    void LoadFromBytes(const TDynamicByteArray& bytes) { LoadFromBytes(bytes.data(), bytes.size()); }
    // Copies the bytes and the time stamp; the class of this object decides how they are read.
    virtual void Assign(const TPacketESP3& source);

    uint8_t GetBytes(int index) const { return fBytes.at(static_cast<size_t>(index)); }
    const TDynamicByteArray& GetByteArray() const { return fBytes; }
    int GetCount() const { return static_cast<int>(fBytes.size()); }
    int GetDataLength() const;
    int GetOptionalDataLength() const;
    // Byte 4 as it is (a received 11 or 12 stays 11 or 12); ptUnknown when the frame has no byte 4.
    TPacketTypeESP3 GetPacketType() const override;
    // Writes byte 4 only; the checksums are left as they are.
    void SetPacketType(TPacketTypeESP3 value) override;
    bool IsValidESP3() const;

    // The data field and the optional-data field, as far as the frame holds them.
    TDynamicByteArray GetData() const;
    TDynamicByteArray GetOptionalData() const;

    void UpdateHeaderChecksum();
    void UpdateDataChecksum();
    void UpdateChecksums();

    // Receive (or creation) time on the steady clock; the inbound queue ages packets by it.
    TPacketTimeStamp GetTimeStamp() const { return fTimeStamp; }
    void SetTimeStamp(TPacketTimeStamp value) { fTimeStamp = value; }

protected:
    // Lets each class run only its own Clear or load in its constructors.
    struct TDeferInit {};
    explicit TPacketESP3(TDeferInit);

    // A fresh frame of `size` zero bytes with sync byte, lengths and type set; checksums not yet computed.
    void InitFrame(int dataLength, int optionalLength, TPacketTypeESP3 type);
    // Frame offset of a data byte, or -1 when the data field or the frame is too short for it.
    int DataOffset(int index) const;
    // Frame offset of an optional-data byte, or -1 when the optional field or the frame is too short for it.
    int OptionalOffset(int index) const;
    uint8_t DataByte(int index, uint8_t fallback = 0) const;
    uint8_t OptionalByte(int index, uint8_t fallback = 0) const;
    TEnOceanRadioId OptionalRadioId(int index, const TEnOceanRadioId& fallback) const;
    // Writes into the optional field when it holds the bytes; returns false otherwise.
    bool PutOptionalRadioId(int index, const TEnOceanRadioId& radioId);

    TDynamicByteArray fBytes;
    TPacketTimeStamp fTimeStamp;
};

// A radio packet: it knows where it was (or is to be) sent and how strongly it was heard.
class TPacketAbstractRadio : public TPacketESP3, public IEnOceanSignalStrength, public IEnOceanDestinationIdentified {
public:
    using TPacketESP3::TPacketESP3;

protected:
    using TPacketESP3::TDeferInit;
};

// Radio packets whose optional data carry sub-telegram number, destination, signal strength and security level.
class TPacketAbstractSecurityRadio : public TPacketAbstractRadio {
public:
    TPacketAbstractSecurityRadio();
    explicit TPacketAbstractSecurityRadio(const TEnOceanSerialData& serialData);
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // 255 / 00000000 / 0 when the optional data are too short to hold the field.
    uint8_t GetRSSI() const override;
    TEnOceanRadioId GetDestinationId() const override;
    void SetDestinationId(const TEnOceanRadioId& radioId) override;
    uint8_t GetSecurityLevel() const;
    uint8_t GetSubTelegramNumber() const;

protected:
    explicit TPacketAbstractSecurityRadio(TDeferInit tag) : TPacketAbstractRadio(tag) {}
};

// RADIO_ERP1: one radio telegram as data, seven bytes of optional data.
class TPacketRadioERP1 : public TPacketAbstractSecurityRadio {
public:
    TPacketRadioERP1();
    explicit TPacketRadioERP1(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // Builds the whole frame around the telegram's bytes; security level must be 0 or 1.
    void LoadTelegram(const TTelegram& telegram, const TEnOceanRadioId& destination, uint8_t securityLevel);
    void LoadTelegram(const TDynamicByteArray& telegram, const TEnOceanRadioId& destination, uint8_t securityLevel);
};

struct TSubTelegramData {
    uint8_t Tick = 0;
    uint8_t RSSI = 0;
    uint8_t Status = 0;
};

// RADIO_SUB_TEL: as ERP1, with a time stamp and one entry per sub-telegram heard.
class TPacketRadioSubTel : public TPacketAbstractSecurityRadio {
public:
    TPacketRadioSubTel();
    explicit TPacketRadioSubTel(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    using TPacketESP3::LoadFromBytes;

    // Raises std::out_of_range for an index outside 0 .. count-1.
    const TSubTelegramData& GetSubTelegramData(int index) const;
    int GetSubTelegramDataCount() const { return static_cast<int>(fSubTelegrams.size()); }
    // The gateway's 16-bit time stamp from the optional data (0 when the packet is not valid). This hides the
    // packet's receive time; reach that through TPacketESP3::GetTimeStamp.
    uint16_t GetTimeStamp() const;

private:
    void RebuildSubTelegrams();
    std::vector<TSubTelegramData> fSubTelegrams;
};

// REMOTE_MAN_COMMAND: function number, manufacturer and message data; destination, source, level and delay flag.
class TPacketRemoteCommand : public TPacketAbstractRadio, public IEnOceanSenderIdentified {
public:
    TPacketRemoteCommand();
    explicit TPacketRemoteCommand(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    void LoadCommandTelegram(const TTelegramRMCC& command, const TEnOceanRadioId& destination, bool sendWithDelay);

    // Read from the data field; 0xFFFF / 0 / empty when it is too short.
    int GetFunctionNumber() const;
    int GetManufacturerId() const;
    TDynamicByteArray GetMessageData() const;

    TEnOceanRadioId GetDestinationId() const override;
    void SetDestinationId(const TEnOceanRadioId& radioId) override;
    TEnOceanRadioId GetSenderId() const override;
    void SetSenderId(const TEnOceanRadioId& radioId) override;
    uint8_t GetRSSI() const override;
    void SetRSSI(uint8_t value);
    bool GetSendWithDelay() const;
    void SetSendWithDelay(bool value);
};

// RESPONSE: a return code and, depending on the command answered, more data.
class TPacketResponse : public TPacketESP3 {
public:
    TPacketResponse();
    explicit TPacketResponse(const TEnOceanSerialData& serialData);

    // Needs the return code byte besides OL 0 and type 2.
    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // rcRetError when the packet has no return code byte.
    TResponseReturnCode GetReturnCode() const;

protected:
    explicit TPacketResponse(TDeferInit tag) : TPacketESP3(tag) {}
};

// The answer to ccRdVersion.
class TPacketReadVersionResponse : public TPacketResponse {
public:
    TPacketReadVersionResponse();
    explicit TPacketReadVersionResponse(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // "2.11.1.0"; empty when the data field does not hold the field.
    std::string GetAppVersion() const;
    std::string GetApiVersion() const;
    TEnOceanRadioId GetChipId() const;
    // The non-zero bytes as characters (each byte one Latin-1 character, returned as UTF-8), trimmed of blanks.
    std::string GetAppDescription() const;
};

class TPacketCommonCommand : public TPacketESP3 {
public:
    TPacketCommonCommand();
    explicit TPacketCommonCommand(const TEnOceanSerialData& serialData);

    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // Byte 6; 0 when the frame has no data byte.
    TCommonCommandCode GetCommandCode() const;
    // Writes byte 6 (growing an empty data field to one byte) and both checksums.
    void SetCommandCode(TCommonCommandCode code);

protected:
    explicit TPacketCommonCommand(TDeferInit tag) : TPacketESP3(tag) {}
};

// A common command that is its code alone.
class TPacketCommonCmdNoData : public TPacketCommonCommand {
public:
    TPacketCommonCmdNoData();
    explicit TPacketCommonCmdNoData(TCommonCommandCode code);
    explicit TPacketCommonCmdNoData(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    static bool IsNoDataCommonCommand(TCommonCommandCode code);
};

// CO_WR_MODE: 0 is the ESP3-compatible mode (radio as ERP1), 1 the advanced mode.
class TPacketCommonCmdSetMode : public TPacketCommonCommand {
public:
    TPacketCommonCmdSetMode();
    explicit TPacketCommonCmdSetMode(uint8_t mode);
    explicit TPacketCommonCmdSetMode(const TEnOceanSerialData& serialData);

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TPacketESP3> CreateCopy() const override;

    // 0 when the frame has no mode byte.
    uint8_t GetMode() const;
    // Raises EInvalidEnOceanData "Invalid tranceiver mode" for anything but 0 and 1.
    void SetMode(uint8_t mode);
};

} // namespace brevanti

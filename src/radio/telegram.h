#pragma once

#include "radio/conversion_utils.h"
#include "radio/enocean_ids.h"
#include "radio/enocean_interfaces.h"
#include "radio/enocean_rorg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace brevanti {

class TPacketESP3;

// A telegram owns its byte image; accessors read and write those bytes in place. Built from received bytes it never
// fails: GetValid says whether the bytes have the shape the class expects, and no accessor reads past the image.
//
// Each concrete class offers three constructors: T() (its cleared form), T(packet) (the packet's data field, nothing
// else checked) and T(telegram) (the other telegram's bytes, to reinterpret a received telegram as a specific kind).
class TTelegram {
public:
    virtual ~TTelegram() = default;

    virtual bool GetValid() const = 0;
    virtual void Clear() = 0;
    virtual std::unique_ptr<TTelegram> CreateCopy() const = 0;
    // Copies the source's bytes; the length becomes the source's.
    virtual void Assign(const TTelegram& source);

    int GetCount() const { return static_cast<int>(fTelegram.size()); }
    // Raises std::out_of_range outside 0 .. count-1.
    uint8_t GetTelegram(int index) const { return fTelegram.at(static_cast<size_t>(index)); }
    const TDynamicByteArray& GetTelegramBytes() const { return fTelegram; }
    void SetTelegramBytes(TDynamicByteArray bytes) { fTelegram = std::move(bytes); }

    // "F6 30 01 81 A2 B3 30"; empty for an empty telegram.
    std::string AsHexString() const;
    json AsJSONArray() const;
    // Takes the array's length and its elements as bytes; every element must be an integer 0 to 255. On a bad
    // element it returns false, keeping the new length with the bytes converted so far and zeros after them.
    bool FromJSONArray(const json& array);

protected:
    TTelegram() = default;
    explicit TTelegram(const TPacketESP3& packet);
    TTelegram(const TTelegram& source) = default;
    TTelegram& operator=(const TTelegram& source) = default;

    // Bounds-checked byte access: reads give `fallback` and writes do nothing outside the image.
    uint8_t ByteAt(int index, uint8_t fallback = 0) const;
    void PutByte(int index, uint8_t value);
    // Replaces the bits of `mask` in one byte.
    void PutBits(int index, uint8_t mask, uint8_t value);
    // Four bytes from `index` on, most significant first; 00000000 when the image does not hold them.
    TEnOceanRadioId RadioIdAt(int index) const;
    void PutRadioId(int index, const TEnOceanRadioId& radioId);
    // A zero image of `size` bytes starting with `rorg`.
    void ResetTo(int size, uint8_t rorg);

    TDynamicByteArray fTelegram;
};

// An ERP1 radio telegram: RORG, user data, sender ID (most significant byte first) and status. MessageData numbers
// the user data from the end, as the profiles do: index 0 is DB_0, the last data byte.
class TRadioTelegram : public TTelegram, public IEnOceanSenderIdentified {
public:
    // 0 for an empty telegram.
    TEnOceanRORG GetRORG() const { return static_cast<TEnOceanRORG>(ByteAt(0)); }
    void SetRORG(TEnOceanRORG value);

    // Raise EInvalidEnOceanData for an index outside 0 .. MessageDataCount-1; within that range a telegram too short
    // for the byte reads 0 and ignores the write.
    virtual uint8_t GetMessageData(int index) const = 0;
    virtual int GetMessageDataCount() const = 0;
    virtual void SetMessageData(int index, uint8_t value) = 0;
    // Sender 00000000 and status 0 when the telegram is too short to hold them.
    virtual uint8_t GetStatus() const = 0;
    virtual void SetStatus(uint8_t value) = 0;

protected:
    TRadioTelegram() = default;
    explicit TRadioTelegram(const TPacketESP3& packet) : TTelegram(packet) {}
    explicit TRadioTelegram(const TTelegram& source) : TTelegram(source) {}
    TRadioTelegram(const TRadioTelegram&) = default;
    TRadioTelegram& operator=(const TRadioTelegram&) = default;

    // Shared by the variable-length kinds: data bytes 1 .. n-6, sender n-5 .. n-2, status n-1.
    int VariableDataCount() const { return GetCount() > 6 ? GetCount() - 6 : 0; }
    uint8_t GetVariableData(int index, const char* indexError) const;
    void SetVariableData(int index, uint8_t value, const char* indexError);
    TEnOceanRadioId GetTrailingSenderId() const;
    void SetTrailingSenderId(const TEnOceanRadioId& radioId);
    uint8_t GetTrailingStatus() const;
    void SetTrailingStatus(uint8_t value);
};

} // namespace brevanti

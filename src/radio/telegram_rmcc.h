#pragma once

#include "radio/remote_mgmt_command_code.h"
#include "radio/telegram.h"

namespace brevanti {

// A remote-management command as a REMOTE_MAN_COMMAND packet carries it: function number and manufacturer ID
// (16 bits each, big-endian), then the message data, counted from the front.
class TTelegramRMCC : public TTelegram {
public:
    TTelegramRMCC();
    explicit TTelegramRMCC(const TPacketESP3& packet) : TTelegram(packet) {}
    explicit TTelegramRMCC(const TTelegram& source) : TTelegram(source) {}

    bool GetValid() const override;
    void Clear() override;
    std::unique_ptr<TTelegram> CreateCopy() const override;

    // rmccUndetermined when the telegram has no function number bytes.
    TRemoteMgmtCommandCode GetFunctionNumber() const;
    // rmccUndetermined is ignored.
    void SetFunctionNumber(TRemoteMgmtCommandCode value);
    int GetManufacturerId() const;
    void SetManufacturerId(int value);

    // Raise EInvalidEnOceanData "RMCC data index out of bounds" outside 0 .. count-1.
    uint8_t GetMessageData(int index) const;
    void SetMessageData(int index, uint8_t value);
    int GetMessageDataCount() const { return GetCount() > 4 ? GetCount() - 4 : 0; }
};

} // namespace brevanti

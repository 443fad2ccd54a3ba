#pragma once

#include <cstddef>
#include <cstdint>

namespace brevanti {

// Packet type byte of an ESP3 frame. Values not named here may still be held (byte 4 of a received frame is kept
// as it is); ptUnknown is what the accumulator reports for them.
enum class TPacketTypeESP3 : uint8_t {
    ptRadioERP1 = 1,
    ptResponse = 2,
    ptRadioSubTel = 3,
    ptEvent = 4,
    ptCommonCommand = 5,
    ptSmartAckCommand = 6,
    ptRemoteCommand = 7,
    ptRadioMessage = 9,
    ptRadioERP2 = 10,
    ptConfigCommand = 11,
    ptRadio802_15_4 = 16,
    ptCommand_2_4 = 17,
    ptUnknown = 0xFF,
};

// 1 to 7, 9, 10, 16 and 17 map to themselves; everything else (11 included) to ptUnknown.
TPacketTypeESP3 IntToESP3PacketType(int value);

// Byte 6 of a response; gateways may answer codes not named here (above 0x80 command-specific ones), which are kept.
enum class TResponseReturnCode : uint8_t {
    rcRetOk = 0,
    rcRetError = 1,
    rcRetNotSupported = 2,
    rcRetWrongParam = 3,
    rcRetOperationDenied = 4,
    rcRetLockSet = 5,
    rcRetBufferTooSmall = 6,
    rcRetNoFreeBuffer = 7,
};

enum class TCommonCommandCode : uint8_t {
    ccWrSleep = 1,
    ccWrReset,
    ccRdVersion,
    ccRdSysLog,
    ccWrSysLog,
    ccWrBist,
    ccWrIdBase,
    ccRdIdBase,
    ccWrRepeater,
    ccRdRepeater,
    ccWrFilterAdd,
    ccWrFilterDelete,
    ccWrFilterDeleteAll,
    ccWrFilterEnable,
    ccRdFilter,
    ccWrWaitMaturity,
    ccWrSubTel,
    ccWrMem,
    ccRdMem,
    ccRdMemAddress,
    ccRdSecurity,
    ccWrSecurity,
    ccWrLearnMode,
    ccRdLearnMode,
    ccWrSecureDeviceAdd,
    ccWrSecureDeviceDelete,
    ccRdSecureDeviceByIndex,
    ccWrMode,
    ccRdNumSecureDevices,
    ccRdSecureDeviceById,
    ccWrSecureDeviceAddPsk,
    ccWrSecureDeviceSendTeachIn,
    ccWrTemporaryRlcWindow,
    ccRdSecureDevicePsk,
    ccRdDutyCycleLimit,
    ccSetBaudRate,
    ccGetFrequencyInfo,
    ccGetStepCode,
    ccWrSecuredDeviceClearList,
    ccWrSecureDeviceClearList,
    ccRdRorgsCount,
    ccRdRorgsById,
    ccWrRorgsAdd,
    ccWrRorgDeleted,
    ccWrRorgsClear,
    ccWrRemanCode,
    ccWrStartupDelay,
    ccWrRemanRepeating,
    ccRdRemanRepeating,
};

// The CRC-8 of ESP3 (polynomial 0x07, initial value 0, no reflection); the CRC of no bytes is 0.
uint8_t CRC8(const uint8_t* data, size_t n);

inline constexpr uint8_t kEsp3SyncByte = 0x55;
inline constexpr int kEsp3HeaderSize = 6; // sync, DL (2), OL, type, CRC8H

} // namespace brevanti

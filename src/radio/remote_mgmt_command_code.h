/*
 * Names the remote-management function numbers as a scoped enumeration over int, so the
 * undetermined value -1 can sit outside the 12-bit range that every real code here fits in.
 */
#pragma once

namespace brevanti {

// Remote-management function numbers as sent on the air (12 bits). rmccUndetermined stands for no function.
enum class TRemoteMgmtCommandCode : int {
    rmccUndetermined = -1,
    rmccReserved = 0,
    rmccUnlock = 0x001,
    rmccLock = 0x002,
    rmccSetCode = 0x003,
    rmccQueryId = 0x004,
    rmccAction = 0x005,
    rmccPing = 0x006,
    rmccQueryFunction = 0x007,
    rmccQueryStatus = 0x008,
    rpcRemoteLearn = 0x201,
    rpcRemoteFlashWrite = 0x203,
    rpcRemoteFlashRead = 0x204,
    rpcSmartAckReadSettings = 0x205,
    rpcSmartAckWriteSettings = 0x206,
    rpcGetLinkTableMetadataQuery = 0x210,
    rpcGetLinkTableQuery = 0x211,
    rpcSetLinkTableContent = 0x212,
    rpcGetLinkTableGpEntryQuery = 0x213,
    rpcGetProductIdQuery = 0x227,
    rmccRemoteCommissioningAck = 0x240,
    // Most answers are their query's number plus 0x600: rmccQueryId 0x004 gives 0x604, and
    // rpcGetProductIdQuery 0x227 gives rpcGetProductIdResponse 0x827 further down.
    rmccQueryIdAnswer = 0x604,
    rmccPingAnswer = 0x606,
    rmccQueryFunctionAnswer = 0x607,
    rmccQueryStatusAnswer = 0x608,
    rmccQueryIdAnswerExt = 0x704,
    rpcRemoteFlashReadAnswer = 0x804,
    rpcSmartAckMailboxSettingsAnswer = 0x805,
    rpcSmartAckLearnedSensorAnswer = 0x806,
    rpcGetLinkTableMetadataResponse = 0x810,
    rpcGetLinkTableResponse = 0x811,
    rpcGetProductIdResponse = 0x827,
};

} // namespace brevanti

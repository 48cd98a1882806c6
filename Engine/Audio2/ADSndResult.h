// The sound engine's result code, shared with the engine's side of the
// sound engine's hooks (the file reader answers the stream manager in it).
#pragma once

#include <cstdint>

// Result of every sound-engine operation that can fail.
enum SERESULT : uint8_t {
    SE_NotImplemented = 0,
    SE_Success = 1,
    SE_Fail = 2,
    SE_PartialSuccess = 3,
    SE_NotCompatible = 4,
    SE_AlreadyConnected = 5,
    SE_InvalidFile = 7,
    SE_MaxReached = 9,
    SE_InvalidID = 14,
    SE_IDNotFound = 15,
    SE_InvalidInstanceID = 16,
    SE_NoMoreData = 17,
    SE_InvalidStateGroup = 20,
    SE_ChildAlreadyHasAParent = 21,
    SE_CannotAddItseflAsAChild = 23,
    SE_UsersListFull = 27,
    SE_UserAlreadyInList = 28,
    SE_UserNotInList = 29,
    SE_InvalidParameter = 31,
    SE_ElementAlreadyInList = 35,
    SE_PathNotFound = 36,
    SE_PathNoVertices = 37,
    SE_PathNotRunning = 38,
    SE_PathNotPaused = 39,
    SE_PathNodeAlreadyInList = 40,
    SE_PathNodeNotInList = 41,
    SE_DataNeeded = 43,
    SE_DataReady = 45,
    SE_NoDataReady = 46,
    SE_InsufficientMemory = 52,
    SE_Cancelled = 53,
    SE_BankReadError = 56,
    SE_InvalidSwitchType = 57,
    SE_FormatNotReady = 63,
    SE_WrongBankVersion = 64,
    SE_FileNotFound = 66,
    SE_BankAlreadyLoaded = 69,
    SE_StreamMgrNotInitialized = 75,
    SE_MustBeVirtualized = 80,
    SE_CommandTooLarge = 81,
};

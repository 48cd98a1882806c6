// What the sound engine's stream manager requires of the program that feeds
// it files: a file location resolver (opens a file by name or id and
// describes it) and the low-level hook of a device (reads and writes at
// block-aligned positions). The engine's file reader implements both; the
// stream manager calls them. The records here are the ones both sides fill.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndResult.h"

using SePriority = int8_t;

enum SeOpenMode : uint8_t {
    SE_OpenModeRead = 0,
    SE_OpenModeWrite = 1,
    SE_OpenModeWriteOvrwr = 2,
    SE_OpenModeReadWrite = 3,
};

// What a client says about the file it opens.
struct SeFileSystemFlags {
    uint32_t uCompanyID = 0;
    uint32_t uCodecID = 0;
    uint32_t uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    bool bIsLanguageSpecific = false;
    bool bIsFromRSX = false;
    // Set by the stream manager: true for automatic streams.
    bool bIsAutomaticStream = false;
};

// Filled by the resolver. The handle is the hook's own (pointer-sized).
struct SeFileDesc {
    int64_t iFileSize = 0;
    // Offset of the file in the hook's low-level file, in blocks.
    uint32_t uSector = 0;
    uint32_t uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    void* hFile = nullptr;
    uint32_t deviceID = 0;
};

struct SeIoHeuristics {
    float fDeadline = 0.0f;
    SePriority priority = 0;
};

struct SeIOTransferInfo {
    // Absolute in the low-level file.
    uint64_t uFilePosition = 0;
    // Room in the buffer.
    uint32_t uBufferSize = 0;
    // Bytes wanted (fewer at the end of the file).
    uint32_t uRequestedSize = 0;
};

struct SeAsyncIOTransferInfo;
using SeIOCallback = void (*)(SeAsyncIOTransferInfo* info, SERESULT result);

struct SeAsyncIOTransferInfo : SeIOTransferInfo {
    void* pBuffer = nullptr;
    SeIOCallback pCallback = nullptr;
    // The stream manager's; the hook leaves it untouched.
    void* pCookie = nullptr;
    void* pUserData = nullptr;
};

struct SeThreadProperties {
    int32_t nPriority;
    uint32_t uStackSize;
};

// Scheduler type flags of a device: the blocking bit wins when both are set.
inline constexpr uint32_t SE_SCHEDULER_BLOCKING = 0x1;
inline constexpr uint32_t SE_SCHEDULER_DEFERRED_LINED_UP = 0x2;
inline constexpr int32_t SE_INVALID_DEVICE_ID = -1;

struct SeDeviceSettings {
    void* pIOMemory = nullptr;
    uint32_t uIOMemorySize = 0;
    uint32_t uIOMemoryAlignment = 0;
    // Memory pool attributes of the I/O memory.
    uint32_t ePoolAttributes = 0;
    uint32_t uGranularity = 0;
    uint32_t uSchedulerTypeFlags = 0;
    SeThreadProperties threadProperties = {0, 0};
    float fTargetAutoStmBufferLength = 0.0f;
    uint32_t uMaxConcurrentIO = 0;
    float fMaxCacheRatio = 0.0f;
};

// Opens files for the stream manager. On SE_Success the descriptor has a
// non-negative size and the id of an existing device. When syncOpen comes in
// false the resolver may leave it false: the stream manager then calls Open
// again from its I/O thread, with syncOpen true, before the first transfer.
class ISeFileLocationResolver {
public:
    virtual ~ISeFileLocationResolver() = default;
    virtual SERESULT Open(const char* name, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen,
                          SeFileDesc& out) = 0;
    virtual SERESULT Open(uint32_t fileID, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen,
                          SeFileDesc& out) = 0;
};

// A device's low-level hook. The block size is non-zero, at most the device
// granularity and divides it; every position and size asked for is a
// multiple of it. Close comes once for every file the manager opened.
class ISeLowLevelIOHook {
public:
    virtual ~ISeLowLevelIOHook() = default;
    virtual SERESULT Close(SeFileDesc& desc) = 0;
    virtual uint32_t GetBlockSize(SeFileDesc& desc) = 0;
};

// The deferred hook: a request answered SE_Success is queued and its
// callback comes exactly once, from any thread, with the same info record;
// any other answer queued nothing and calls nothing. Cancel is called at most
// once for a queued transfer (cancelAll: every queued transfer of the file
// is being cancelled, and only the first one is passed); its callback still
// comes.
class ISeIOHookDeferred : public ISeLowLevelIOHook {
public:
    virtual SERESULT Read(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) = 0;
    virtual SERESULT Write(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) = 0;
    virtual void Cancel(SeFileDesc& desc, SeAsyncIOTransferInfo& info, bool& cancelAll) = 0;
};

// The blocking hook: the transfer is done when the call returns.
class ISeIOHookBlocking : public ISeLowLevelIOHook {
public:
    virtual SERESULT Read(SeFileDesc& desc, const SeIoHeuristics& heuristics, void* buffer, SeIOTransferInfo& info) = 0;
    virtual SERESULT Write(SeFileDesc& desc, const SeIoHeuristics& heuristics, void* buffer,
                           SeIOTransferInfo& info) = 0;
};

// Stand-in: the sound engine's stream manager as the engine's file reader
// meets it, until the sound engine's own stream manager is joined to the
// engine. It declares the resolver and low-level hook contract (the types
// the reader implements and fills), keeps the one device and the resolver
// the reader registers, and drives them as the stream manager's I/O thread
// would: opens by file id with a codec, issues reads at block-aligned
// positions, cancels, closes, and collects the completion callbacks.
#pragma once

#include <cstdint>
#include <vector>

namespace SEStreamMgrStandIn {

enum SERESULT : uint8_t {
    SE_Success = 1,
    SE_Fail = 2,
    SE_InvalidParameter = 31,
    SE_Cancelled = 53,
};

enum SeOpenMode : uint8_t {
    SE_OpenModeRead = 0,
};

inline constexpr int32_t kInvalidDeviceID = -1;
// Scheduler type flags of a device.
inline constexpr uint32_t kSchedulerBlocking = 0x1;
inline constexpr uint32_t kSchedulerDeferredLinedUp = 0x2;

struct SeThreadProperties {
    int32_t nPriority = 15;
    uint32_t uStackSize = 16 * 1024;
};

struct SeDeviceSettings {
    void* pIOMemory = nullptr;
    uint32_t uIOMemorySize = 0x200000;
    uint32_t uIOMemoryAlignment = 32;
    uint32_t ePoolAttributes = 0;
    uint32_t uGranularity = 0x4000;
    uint32_t uSchedulerTypeFlags = kSchedulerBlocking;
    SeThreadProperties threadProperties;
    float fTargetAutoStmBufferLength = 380.0f;
    uint32_t uMaxConcurrentIO = 8;
    float fMaxCacheRatio = 1.0f;
};

struct SeFileSystemFlags {
    uint32_t uCompanyID = 0;
    uint32_t uCodecID = 0;
    uint32_t uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    bool bIsLanguageSpecific = false;
    bool bIsFromRSX = false;
    bool bIsAutomaticStream = false;
};

// Filled by the resolver; the handle is the hook's (pointer-sized).
struct SeFileDesc {
    int64_t iFileSize = 0;
    uint32_t uSector = 0;
    uint32_t uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    void* hFile = nullptr;
    uint32_t deviceID = 0;
};

struct SeIoHeuristics {
    float fDeadline = 0.0f;
    int8_t priority = 50;
};

struct SeAsyncIOTransferInfo;
using SeIOCallback = void (*)(SeAsyncIOTransferInfo* info, SERESULT result);

struct SeAsyncIOTransferInfo {
    uint64_t uFilePosition = 0;
    uint32_t uBufferSize = 0;
    uint32_t uRequestedSize = 0;
    void* pBuffer = nullptr;
    SeIOCallback pCallback = nullptr;
    void* pCookie = nullptr;
    void* pUserData = nullptr;
};

class ISeFileLocationResolver {
public:
    virtual ~ISeFileLocationResolver() = default;
    virtual SERESULT Open(const char* name, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen,
                          SeFileDesc& out) = 0;
    virtual SERESULT Open(uint32_t fileID, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen,
                          SeFileDesc& out) = 0;
};

// The deferred low-level hook: a read answered SE_Success calls its
// callback exactly once later, from any thread; any other answer queued
// nothing and calls nothing.
class ISeIOHookDeferred {
public:
    virtual ~ISeIOHookDeferred() = default;
    virtual SERESULT Close(SeFileDesc& desc) = 0;
    virtual uint32_t GetBlockSize(SeFileDesc& desc) = 0;
    virtual SERESULT Read(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) = 0;
    virtual SERESULT Write(SeFileDesc& desc, const SeIoHeuristics& heuristics, SeAsyncIOTransferInfo& info) = 0;
    virtual void Cancel(SeFileDesc& desc, SeAsyncIOTransferInfo& info, bool& cancelAll) = 0;
};

// The engine values of the device settings come from these defaults.
void GetDefaultDeviceSettings(SeDeviceSettings& out);
// The device id, or kInvalidDeviceID when the settings ask for no known
// scheduler. The stand-in keeps one device.
int32_t CreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook);
SERESULT DestroyDevice(int32_t deviceID);
void SetFileLocationResolver(ISeFileLocationResolver* resolver);
ISeFileLocationResolver* GetFileLocationResolver();
ISeIOHookDeferred* GetDeviceHook(int32_t deviceID);
// The settings the live device was created with.
const SeDeviceSettings& GetDeviceSettings();

// The driver. Open asks the resolver for the file id with the codec (the
// flags' codec id): the descriptor is the caller's and stays valid until
// Close.
SERESULT Open(uint32_t fileID, uint32_t codecID, SeFileDesc& desc);
// Queues one transfer of size bytes at the (block-aligned) position into
// buffer through the hook; the number of the transfer (from 1), or 0 when
// the hook refused it (nothing was queued).
uint32_t Read(SeFileDesc& desc, uint64_t position, uint32_t size, void* buffer);
// Cancels a queued transfer by its number (all of the file's when
// cancelAll).
void Cancel(SeFileDesc& desc, uint32_t transfer, bool cancelAll);
SERESULT Close(SeFileDesc& desc);

struct Completion {
    uint32_t transfer;
    uint64_t position;
    uint32_t requested;
    SERESULT result;
};
// The completions reported since the last call, in order.
std::vector<Completion> TakeCompletions();
// Transfers queued and not yet completed.
unsigned PendingTransfers();

// Forgets the device, the resolver and every transfer record.
void Reset();

} // namespace SEStreamMgrStandIn

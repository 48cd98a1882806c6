// See StreamMgrRecorder.h.
#include "support/audio/StreamMgrRecorder.h"

#include <algorithm>
#include <memory>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace StreamMgrRecorder {

namespace {

// One queued read. Its address is the cookie that the completion brings back, so the record must
// stay at the same place until OnTransferDone erases it.
struct Transfer {
    uint32_t number = 0;
    SeFileDesc* desc = nullptr;
    SeAsyncIOTransferInfo info;
};

struct State {
    // Guards everything below.
    BUCriticalSection lock;
    // The resolver and the hook are borrowed pointers: the double never deletes them, so both must
    // outlive their registration.
    ISeFileLocationResolver* resolver = nullptr;
    ISeIOHookDeferred* hook = nullptr;
    SeDeviceSettings settings;
    bool deviceLive = false;
    // Starts at 1 because Read answers 0 for a refused transfer.
    uint32_t nextTransfer = 1;
    // Held by pointer so that growing or erasing from the vector never moves a Transfer whose
    // address a hook still has as cookie.
    std::vector<std::unique_ptr<Transfer>> pending;
    std::vector<Completion> completions;
};

// Built on the first call and shared by every function here, so tests see each other's leftovers
// unless they call Reset.
State& Get()
{
    static State state;
    return state;
}

constexpr int32_t kOnlyDevice = 0;
// The stream manager's default device settings.
constexpr uint32_t kDefaultIOMemorySize = 0x200000;
constexpr uint32_t kDefaultIOMemoryAlignment = 32;
constexpr uint32_t kDefaultPoolAttributes = 2;
constexpr uint32_t kDefaultGranularity = 0x4000;
constexpr int32_t kDefaultThreadPriority = 15;
constexpr uint32_t kDefaultThreadStackSize = 16 * 1024;
constexpr float kDefaultTargetBufferMs = 380.0f;
constexpr uint32_t kDefaultMaxConcurrentIO = 8;
constexpr float kDefaultMaxCacheRatio = 1.0f;

// The callback given to the hook with each read. It may come on another thread, or from inside the
// hook's Read, so it takes the lock itself and callers must not hold it around a hook call.
void OnTransferDone(SeAsyncIOTransferInfo* info, SERESULT result)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    auto* transfer = static_cast<Transfer*>(info->pCookie);
    // The cookie is only compared until a match proves the record is still queued; a second
    // completion must not dereference an erased one.
    auto found = std::find_if(state.pending.begin(), state.pending.end(),
                              [&](const std::unique_ptr<Transfer>& t) { return t.get() == transfer; });
    BU_ASSERT(found != state.pending.end(), "a completion for a transfer that is queued, once");
    if (found == state.pending.end())
        return;
    // The number is copied out before the erase frees the record. The position recorded is the one
    // in the info, which Read has already offset by the file's sector.
    state.completions.push_back({transfer->number, info->uFilePosition, info->uRequestedSize, result});
    state.pending.erase(found);
}

} // namespace

void GetDefaultDeviceSettings(SeDeviceSettings& out)
{
    out = SeDeviceSettings{};
    out.uIOMemorySize = kDefaultIOMemorySize;
    out.uIOMemoryAlignment = kDefaultIOMemoryAlignment;
    out.ePoolAttributes = kDefaultPoolAttributes;
    out.uGranularity = kDefaultGranularity;
    // A scheduler flag must be set here, since CreateDevice turns down settings with neither of
    // the two.
    out.uSchedulerTypeFlags = SE_SCHEDULER_BLOCKING;
    out.threadProperties = {kDefaultThreadPriority, kDefaultThreadStackSize};
    out.fTargetAutoStmBufferLength = kDefaultTargetBufferMs;
    out.uMaxConcurrentIO = kDefaultMaxConcurrentIO;
    out.fMaxCacheRatio = kDefaultMaxCacheRatio;
}

int32_t CreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook)
{
    // Checked before anything is stored, so a refused call leaves a live device untouched. Either
    // scheduler flag is enough.
    if ((settings.uSchedulerTypeFlags & (SE_SCHEDULER_BLOCKING | SE_SCHEDULER_DEFERRED_LINED_UP)) == 0 ||
        hook == nullptr)
        return kInvalidDeviceID;
    State& state = Get();
    BUScopedLock guard(state.lock);
    BU_ASSERT(!state.deviceLive, "one device at a time");
    state.hook = hook;
    state.settings = settings;
    state.deviceLive = true;
    return kOnlyDevice;
}

SERESULT DestroyDevice(int32_t deviceID)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    if (deviceID != kOnlyDevice || !state.deviceLive)
        return SE_InvalidParameter;
    // Only the device goes: its settings, queued transfers and collected completions stay until
    // Reset or TakeCompletions.
    state.deviceLive = false;
    state.hook = nullptr;
    return SE_Success;
}

void SetFileLocationResolver(ISeFileLocationResolver* resolver)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.resolver = resolver;
}

ISeFileLocationResolver* GetFileLocationResolver()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.resolver;
}

ISeIOHookDeferred* GetDeviceHook(int32_t deviceID)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return deviceID == kOnlyDevice && state.deviceLive ? state.hook : nullptr;
}

const SeDeviceSettings& GetDeviceSettings()
{
    return Get().settings;
}

SERESULT Open(uint32_t fileID, uint32_t codecID, SeFileDesc& desc)
{
    ISeFileLocationResolver* resolver = GetFileLocationResolver();
    if (resolver == nullptr)
        return SE_Fail;
    SeFileSystemFlags flags;
    flags.uCodecID = codecID;
    // Codec 0 opens as a plain file, any other codec as an automatic stream.
    flags.bIsAutomaticStream = codecID != 0;
    bool syncOpen = true;
    const SERESULT result = resolver->Open(fileID, SE_OpenModeRead, &flags, syncOpen, desc);
    if (result != SE_Success)
        return result;
    // The resolver's success is not enough: a negative size or a descriptor naming a device that
    // isn't live still fails the open.
    if (desc.iFileSize < 0 || GetDeviceHook(int32_t(desc.deviceID)) == nullptr) {
        Close(desc);
        return SE_Fail;
    }
    return SE_Success;
}

uint32_t Read(SeFileDesc& desc, uint64_t position, uint32_t size, void* buffer)
{
    ISeIOHookDeferred* hook = GetDeviceHook(int32_t(desc.deviceID));
    if (hook == nullptr)
        return 0;
    const uint32_t block = hook->GetBlockSize(desc);
    // The position counts from the file's own start: with 2048-byte blocks 4096 passes and 1000
    // trips the assertion.
    BU_ASSERT(block != 0 && position % block == 0, "transfers start on a block");
    State& state = Get();
    Transfer* transfer = nullptr;
    {
        BUScopedLock guard(state.lock);
        auto owned = std::make_unique<Transfer>();
        transfer = owned.get();
        transfer->number = state.nextTransfer++;
        transfer->desc = &desc;
        // Turns the file's position into one on the device: sector 3 with 2048-byte blocks and
        // position 4096 gives 6144 + 4096 = 10240.
        transfer->info.uFilePosition = position + uint64_t(desc.uSector) * block;
        transfer->info.uBufferSize = size;
        transfer->info.uRequestedSize = size;
        transfer->info.pBuffer = buffer;
        transfer->info.pCallback = &OnTransferDone;
        transfer->info.pCookie = transfer;
        state.pending.push_back(std::move(owned));
    }
    // Number and info are copied before the hook is called, because a completion may erase the
    // record before Read returns.
    const uint32_t number = transfer->number;
    SeAsyncIOTransferInfo info = transfer->info;
    if (hook->Read(desc, SeIoHeuristics{}, info) == SE_Success)
        return number;
    BUScopedLock guard(state.lock);
    state.pending.erase(std::find_if(state.pending.begin(), state.pending.end(),
                                     [&](const std::unique_ptr<Transfer>& t) { return t->number == number; }));
    // The refused number is not given out again: if the first read is refused, the next one is
    // number 2.
    return 0;
}

// The number must name a queued transfer even with cancelAll; otherwise the hook isn't called. The
// record stays pending until the hook reports its completion.
void Cancel(SeFileDesc& desc, uint32_t transfer, bool cancelAll)
{
    ISeIOHookDeferred* hook = GetDeviceHook(int32_t(desc.deviceID));
    if (hook == nullptr)
        return;
    SeAsyncIOTransferInfo info;
    {
        State& state = Get();
        BUScopedLock guard(state.lock);
        auto found = std::find_if(state.pending.begin(), state.pending.end(),
                                  [&](const std::unique_ptr<Transfer>& t) { return t->number == transfer; });
        if (found == state.pending.end())
            return;
        // Copied under the lock, as the transfer may complete and be freed before the hook sees
        // the cancel.
        info = (*found)->info;
    }
    hook->Cancel(desc, info, cancelAll);
}

SERESULT Close(SeFileDesc& desc)
{
    ISeIOHookDeferred* hook = GetDeviceHook(int32_t(desc.deviceID));
    return hook != nullptr ? hook->Close(desc) : SE_Fail;
}

std::vector<Completion> TakeCompletions()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<Completion> taken;
    taken.swap(state.completions);
    return taken;
}

unsigned PendingTransfers()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return unsigned(state.pending.size());
}

// Call it once no transfer is outstanding: the records are freed here, so a late completion would
// carry a dangling cookie. Numbering starts again at 1.
void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.resolver = nullptr;
    state.hook = nullptr;
    state.deviceLive = false;
    state.settings = SeDeviceSettings{};
    state.nextTransfer = 1;
    state.pending.clear();
    state.completions.clear();
}

} // namespace StreamMgrRecorder

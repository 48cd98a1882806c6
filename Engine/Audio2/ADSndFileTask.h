// One read the sound engine asked of the file reader: queued in a pending
// list of its priority, performed by the streaming thread (streamed and
// indirect files) or the discardable-data loader (package files), and
// reported back by the main thread's completion step.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADSndIOHooks.h"

class STIOStream;
struct ADSndFileHandle;

struct ADSndFileTask {
    BU_DECLARE_POOL(ADSndFileTask, 16)

public:
    enum State : uint8_t {
        kPending = 0,
        kProcessing = 1,
        kCancelRequested = 2,
        kFailed = 3,
        kDone = 4,
    };

    ADSndFileTask() { siTasksCount.fetch_add(1); }
    ~ADSndFileTask() { siTasksCount.fetch_sub(1); }
    ADSndFileTask(const ADSndFileTask&) = delete;
    ADSndFileTask& operator=(const ADSndFileTask&) = delete;

    // Live tasks of the process.
    static std::atomic<int32_t> siTasksCount;

    std::atomic<uint8_t> mucState{kPending};
    STIOStream* mpStream = nullptr;
    // Non-zero while a thread performs the task or walks on from it; the
    // completion step leaves it linked meanwhile.
    std::atomic<int32_t> miInProcess{0};
    // Null once its file was closed under it; mpClosedHandle then names the
    // file it belonged to (compared, never followed).
    ADSndFileHandle* mpHandle = nullptr;
    const ADSndFileHandle* mpClosedHandle = nullptr;
    // Guards the state against a concurrent cancel while the task is performed.
    BUCriticalSection mLock;
    uint64_t muiBaseOffset = 0;
    SeAsyncIOTransferInfo mInfo;
    ADSndFileTask* mpPrev = nullptr;
    ADSndFileTask* mpNext = nullptr;
    uint32_t muiTransferred = 0;
};

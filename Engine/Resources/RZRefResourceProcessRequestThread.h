// The reference-request thread ("RefRes Request Async Processing"): carries
// out deferred loads, unloads and unresolves of reference arrays, in the
// order they were queued. The resource manager signals it every frame and
// stops it at termination, when whatever is left is carried out at once.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"
#include "Engine/Resources/RZResDiscardablePriority.h"

struct RZRefResource;
class RZRefResourceRequestEntry;

class RZRefResourceProcessRequestThread : public BUThreadImp {
public:
    static constexpr int kPriority = 16;
    static constexpr unsigned kStackSize = 0x18000;
    // Twice the handheld's: the records it walks hold pointers.
    static constexpr unsigned kWorkBufferSize = 0x10000;
    static constexpr unsigned kBatchSize = 1024;

    RZRefResourceProcessRequestThread();
    ~RZRefResourceProcessRequestThread() override;

    bool Start();
    bool IsRunning() const { return mbStarted; }
    // Wakes the thread when requests wait.
    void Signal();
    void Stop();
    int MainThreadEntryFn() override;

    // Queues a copy of ref; the caller has taken the hold it carries. False
    // when no entry can be had.
    bool Push(const RZRefResource& ref, uint8_t kind, RZResDiscardablePriority_e priority);
    // Queues an unresolve of the resource (one more reference on it) without waking the thread.
    bool PushUnresolveRequest(const RZRefResource& ref);
    // Carries out one batch of up to 1,024 requests; 0 when none waited.
    int ProcessResRefRequest();

    BUCriticalSection& GetLock() { return mQueueLock; }
    unsigned int GetQueueCount();

private:
    static void Execute(RZRefResourceRequestEntry& entry);
    RZRefResourceRequestEntry* TakeBatch();

    // Guards the request queue; held by the resource manager while it deletes resources.
    BUCriticalSection mQueueLock;
    RZRefResourceRequestEntry* mpHead = nullptr;
    RZRefResourceRequestEntry* mpTail = nullptr;
    unsigned int muiCount = 0;
    BUWaitableEvent mWakeEvent;
    bool mbStarted = false;
};

/*
 * Carries out load, unload and unresolve requests on one thread, oldest first. Push puts a copy of
 * the reference at the tail of a linked queue and does not wake the thread; Signal does. The
 * thread then takes batches off the head, executes them and drops the hold that the requester took
 * on the target. Head, tail and count are shared under mQueueLock, which the thread leaves before
 * it executes a batch.
 */
#include "Engine/Resources/RZRefResourceProcessRequestThread.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadBC.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "Engine/Resources/RZRefResourceRequestEntry.h"
#include "Engine/Resources/RZResource.h"

namespace {

// The local static runs StaticInit once, whichever thread comes first; it has to be done before an
// entry is created.
void ReadyPool()
{
    static const bool sbReady = (RZRefResourceRequestEntry::StaticInit(), true);
    static_cast<void>(sbReady);
}

// Drops the hold a queued request took on its target.
void DropHold(const RZRefResource& ref)
{
    if (ref.mpTarget == nullptr)
        return;
    if (ref.IsGameObj())
        ref.GetArrayRef()->ReleaseRef();
    else
        ref.GetResource()->Release();
}

} // namespace

RZRefResourceProcessRequestThread::RZRefResourceProcessRequestThread()
{
    ReadyPool();
    mWakeEvent.Clear();
}

RZRefResourceProcessRequestThread::~RZRefResourceProcessRequestThread()
{
    if (mbStarted)
        Stop();
}

bool RZRefResourceProcessRequestThread::Start()
{
    if (mbStarted)
        return true;
    // Left set by an earlier Stop, the flag would end the new thread at once.
    mbStopRequested.store(false);
    mbStarted = Create(kPriority, kStackSize + BUThreadBC::GetExtraStackSize(), "RefRes Request Async Processing");
    return mbStarted;
}

void RZRefResourceProcessRequestThread::Signal()
{
    bool waiting = false;
    {
        BUScopedLock lock(mQueueLock);
        waiting = mpHead != nullptr;
    }
    // Signalled outside the lock, so the woken thread does not run into it.
    if (waiting)
        mWakeEvent.Signal();
}

void RZRefResourceProcessRequestThread::Stop()
{
    if (mbStarted) {
        RequestStop();
        mWakeEvent.Signal();
        JoinThread();
        mbStarted = false;
    }
    // Requests still queued run here on the calling thread, so that their holds are dropped.
    // TakeBatch enters the same lock again, so it must be recursive.
    BUScopedLock lock(mQueueLock);
    while (ProcessResRefRequest() != 0) {
    }
}

int RZRefResourceProcessRequestThread::MainThreadEntryFn()
{
    MTThreadData* data = MTThreadMgr::GetThreadData();
    data->mWorkBuffer.Init(kWorkBufferSize);
    // Stop requests before it signals: a stop whose signal the clear erased
    // is seen by the check that follows it, before the thread waits.
    for (;;) {
        mWakeEvent.Clear();
        if (IsStopRequested())
            break;
        mWakeEvent.Wait();
        // One signal may stand for many requests, so the queue is emptied before the next wait.
        while (ProcessResRefRequest() != 0) {
        }
    }
    data->mWorkBuffer.Release();
    return 0;
}

bool RZRefResourceProcessRequestThread::Push(const RZRefResource& ref, uint8_t kind,
                                             RZResDiscardablePriority_e priority)
{
    ReadyPool();
    auto* entry = new RZRefResourceRequestEntry;
    if (entry == nullptr)
        return false;
    // A copy, so load flags set while the request runs do not reach the caller's reference.
    entry->mRef = ref;
    entry->mucKind = kind;
    entry->mucPriority = static_cast<uint8_t>(priority);
    BUScopedLock lock(mQueueLock);
    entry->mpPrev = mpTail;
    if (mpTail != nullptr)
        mpTail->mpNext = entry;
    else
        mpHead = entry;
    mpTail = entry;
    ++muiCount;
    return true;
}

bool RZRefResourceProcessRequestThread::PushUnresolveRequest(const RZRefResource& ref)
{
    RZResource* resource = ref.GetResource();
    if (resource == nullptr)
        return false;
    // Keeps the resource until the thread has run the request. DropHold gives it back afterwards,
    // or the release below when the push fails.
    resource->Get();
    if (Push(ref, RZRefResourceRequestEntry::kKindUnresolve, RZ_DISCARDABLE_PRIORITY_LOW))
        return true;
    resource->Release();
    return false;
}

unsigned int RZRefResourceProcessRequestThread::GetQueueCount()
{
    BUScopedLock lock(mQueueLock);
    const unsigned int count = muiCount;
    return count;
}

// Up to kBatchSize requests off the head of the queue, as a list of their own.
RZRefResourceRequestEntry* RZRefResourceProcessRequestThread::TakeBatch()
{
    BUScopedLock lock(mQueueLock);
    RZRefResourceRequestEntry* batch = mpHead;
    RZRefResourceRequestEntry* last = nullptr;
    for (unsigned int taken = 0; mpHead != nullptr && taken < kBatchSize; ++taken) {
        BU_ASSERT(muiCount > 0, "request queue longer than its count");
        last = mpHead;
        mpHead = mpHead->mpNext;
        --muiCount;
    }
    // Cuts the batch off the rest of the queue; without it the caller would run on into entries
    // that are still queued.
    if (last != nullptr)
        last->mpNext = nullptr;
    if (mpHead != nullptr)
        mpHead->mpPrev = nullptr;
    else
        mpTail = nullptr;
    return batch;
}

int RZRefResourceProcessRequestThread::ProcessResRefRequest()
{
    RZRefResourceRequestEntry* batch = TakeBatch();
    if (batch == nullptr)
        return 0;
    while (batch != nullptr) {
        RZRefResourceRequestEntry* next = batch->mpNext;
        Execute(*batch);
        // Comes after Execute, since this may be the last hold on the target.
        DropHold(batch->mRef);
        delete batch;
        batch = next;
    }
    return 1;
}

void RZRefResourceProcessRequestThread::Execute(RZRefResourceRequestEntry& entry)
{
    RZRefResource& ref = entry.mRef;
    if (entry.mucKind == RZRefResourceRequestEntry::kKindUnresolve) {
        if (RZResource* resource = ref.GetResource(); resource != nullptr)
            resource->UnresolveCRC();
        return;
    }
    RZRefResourceArray* target = ref.GetTargetArray();
    if (target == nullptr)
        return;
    if (entry.mucKind == RZRefResourceRequestEntry::kKindLoad)
        target->RequestLoadImmediate(ref, static_cast<RZResDiscardablePriority_e>(entry.mucPriority));
    else
        target->RequestUnloadImmediate(ref);
}

/*
 * Gives threads their records through thread-local storage. An engine thread enters by
 * ThreadDataThreadStart with a record on its own stack; another thread gets one on its first
 * GetThreadData, from the static table or, when that is used up, from a thread_local.
 */
#include "Engine/Multithread/MTThreadMgr.h"

#include <cstdlib>
#include <nn/os.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThread.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Multithread/BUThreadHooks.h"
#include "Engine/Memory/MMMemoryMgr.h"

BUCriticalSection MTThreadMgr::mThreadDataCS;
MTThreadData MTThreadMgr::mStaticThreadData[kStaticThreadDataCount];
uint32_t MTThreadMgr::muiThreadDataCount = 0;

namespace {

// Foreign threads beyond the static table keep a record of their own.
MTThreadData* GetOverflowThreadData()
{
    thread_local MTThreadData data;
    return &data;
}

void PrepareThreadData(MTThreadData* data)
{
    data->muiThreadID = nn::os::Thread::GetCurrentId();
    data->muiRandSeed = static_cast<uint32_t>(std::rand());
    // Stored before the memory manager is called, so a GetThreadData from there finds this record
    // instead of taking another.
    BUThreadDataMgr::SetTlsValue(data);
    if (gpMemoryMgr != nullptr)
        gpMemoryMgr->InitMemThreadData();
}

unsigned int& ThreadRandSeed()
{
    return MTThreadMgr::GetThreadData()->muiRandSeed;
}

bool PushMainHeap()
{
    return MTThreadMgr::GetThreadData()->PushHeap(MEMHEAP_MAIN);
}

void PopHeap()
{
    MTThreadMgr::GetThreadData()->PopHeap();
}

// BaseUtils reaches the thread records through these from start-up on.
const bool sbHooksInstalled = [] {
    BUSetThreadHooks({&ThreadRandSeed, &PushMainHeap, &PopHeap});
    return true;
}();

} // namespace

int MTThreadMgr::ThreadDataThreadStart(BUThread* thread)
{
    MTThreadData data;
    PrepareThreadData(&data);
    const int result = thread->GetThreadFunc()(thread);
    // ReleaseThreadData finds the record through thread-local storage, so the pointer is cleared
    // last, yet before the record goes with this frame.
    ReleaseThreadData();
    data.mWorkBuffer.Release();
    BUThreadDataMgr::SetTlsValue(nullptr);
    return result;
}

MTThreadData* MTThreadMgr::GetStaticThreadData()
{
    BUScopedLock lock(mThreadDataCS);
    MTThreadData* data = BuildStaticThreadData();
    return data;
}

MTThreadData* MTThreadMgr::BuildStaticThreadData()
{
    // The caller holds mThreadDataCS. With a count of 7 the last static record is taken; from 8 on
    // the thread gets its thread_local one.
    MTThreadData* data =
        muiThreadDataCount < kStaticThreadDataCount ? &mStaticThreadData[muiThreadDataCount] : GetOverflowThreadData();
    // Counts the records outside the table too, and never goes down: static records are not
    // reused.
    ++muiThreadDataCount;
    PrepareThreadData(data);
    return data;
}

void MTThreadMgr::ReleaseThreadData()
{
    GetThreadData()->PopHeap();
}

MTThreadData* MTThreadMgr::GetThreadData()
{
    if (void* data = BUThreadDataMgr::GetTlsValue())
        return static_cast<MTThreadData*>(data);
    // No pointer yet means this is the thread's first request.
    return GetStaticThreadData();
}

uint32_t MTThreadMgr::GetStaticThreadDataCount()
{
    BUScopedLock lock(mThreadDataCS);
    const uint32_t count = muiThreadDataCount;
    return count;
}

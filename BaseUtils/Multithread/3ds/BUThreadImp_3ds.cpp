/*
 * Runs one system thread at a time on a heap stack that this object owns. Create prepares the
 * stack and starts the thread, ThreadEntry runs the work and publishes its result, and JoinThread
 * waits for the end. The stack outlives the join and is freed by the next Create or the
 * destructor.
 */
#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

#include <new>
#include <nn/err.h>

namespace {

constexpr int64_t kJoinPollMs = 5;
// Out of memory for a thread's stack: a start failure like the others.
constexpr nn::Result kResultNoStack = nn::Result::MakeFailure(0xFF, 0x3F3);

void SystemEntry(void* arg)
{
    BUThreadImp::ThreadEntry(static_cast<BUThreadImp*>(arg));
}

} // namespace

BUThreadImp::~BUThreadImp()
{
    // The thread object is finalized before the stack it was started on is freed.
    mThread.Finalize();
    ReleaseStack();
}

void BUThreadImp::ReleaseStack()
{
    delete[] mpStackBuffer;
    mpStackBuffer = nullptr;
    muiStackBufferSize = 0;
    mStackRegion = {0, 0};
}

bool BUThreadImp::Create(int priority, unsigned stackSize, const char*)
{
    mbJoined = false;
    mbJoinByPolling = false;
    // A reused object drops its previous thread and stack first, so that thread must have ended.
    mThread.Finalize();
    ReleaseStack();

    const uint32_t total = BUThreadBC::GetStackBufferSize(stackSize);
    mpStackBuffer = total != 0 ? new (std::nothrow) uint8_t[total] : nullptr;
    if (mpStackBuffer == nullptr)
        nn::dbg::Break(kResultNoStack);
    muiStackBufferSize = total;
    mStackRegion = GetStackRegion(reinterpret_cast<uintptr_t>(mpStackBuffer), total);

    miPriority = priority;
    // Running is set before the start, so that a thread that ends at once
    // cannot have it cleared first.
    mbRunning.store(true, std::memory_order_release);
    // The stack is passed by its upper end, the region's start plus its size.
    mThread.Start(SystemEntry, this, mStackRegion.start + mStackRegion.size, mStackRegion.size, priority,
                  nn::os::kDefaultCore);
    return true;
}

void BUThreadImp::ThreadEntry(BUThreadImp* thread)
{
    thread->muiThreadID.store(nn::os::Thread::GetCurrentId(), std::memory_order_release);
    const int result = thread->RunThread();
    // The result is stored before the running flag drops, so a polling joiner that sees the flag
    // clear reads the final result.
    thread->miResult.store(result, std::memory_order_release);
    thread->mbRunning.store(false, std::memory_order_release);
}

int BUThreadImp::JoinThread()
{
    if (mbJoined)
        return -1;
    mbJoined = true;
    if (mbJoinByPolling) {
        while (IsRunning())
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kJoinPollMs));
        return GetResult();
    }
    // Without a stack buffer no thread was created, so there is nothing to join.
    if (mpStackBuffer == nullptr)
        return 0;
    mThread.Join();
    mThread.Finalize();
    return 0;
}

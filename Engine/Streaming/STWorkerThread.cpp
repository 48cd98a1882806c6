#include "Engine/Streaming/STWorkerThread.h"

#include <nn/os.h>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUSpinWait.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STPackageLoadState.h"
#include "Engine/Streaming/STStreamMgr.h"

namespace {

constexpr int64_t kHoldSleepMs = 5;
// Polls of the queue before sleeping: about 45 us of processor pauses. A
// sequential reader queues its next block once it has used up the last
// one, a block's copy later; a sleeping worker would add a wake-up to each.
constexpr int kIdlePolls = 2048;
// Polls between yields: about 6 us.
constexpr int kIdlePollsPerYield = 256;

bool IsRead(STIOTask::Types_e type)
{
    return type == STIOTask::TYPE_READ || type == STIOTask::TYPE_CACHE_READ;
}

bool IsWrite(STIOTask::Types_e type)
{
    return type == STIOTask::TYPE_WRITE || type == STIOTask::TYPE_CACHE_WRITE;
}

// The worker whose task the calling thread is running, if any.
thread_local STWorkerThread* tpRunningWorker = nullptr;

void RunHook(STWorkerThread::TaskHook hook, bool executed)
{
    if (hook != nullptr)
        hook(executed);
}

} // namespace

std::atomic<STWorkerThread::TaskHook> STWorkerThread::smTaskHook{nullptr};

STWorkerThread::~STWorkerThread()
{
    Shutdown();
}

void STWorkerThread::Start(const char* name, int priority, uint32_t stackSize)
{
    mbStopRequested.store(false);
    Create(priority, stackSize, name);
}

void STWorkerThread::PushTask(STIOTask* task)
{
    BU_ASSERT(task->GetNext() == nullptr, "task already linked in a queue");
    {
        BUScopedLock lock(mQueueCS);
        STIOTask* previous = nullptr;
        STIOTask* next = mpQueue;
        while (next != nullptr && next->GetPriority() >= task->GetPriority()) {
            previous = next;
            next = next->GetNext();
        }
        task->SetNext(next);
        if (previous != nullptr)
            previous->SetNext(task);
        else
            mpQueue = task;
    }
    mTaskSemaphore.Release();
}

STIOTask* STWorkerThread::Unlink(STIOTask* task, STIOTask* previous)
{
    if (previous != nullptr)
        previous->SetNext(task->GetNext());
    else
        mpQueue = task->GetNext();
    task->SetNext(nullptr);
    return task;
}

// A read continues the last one when its block starts where the file was
// left, or is already in the file's block buffers; a write when it writes
// there, or has nothing to write.
bool STWorkerThread::ContinuesLastPosition(STIOTask* task) const
{
    const STIOTask::Types_e type = task->GetType();
    if (!IsRead(type) && !IsWrite(type))
        return false;
    STFile* file = task->GetFile();
    if (file == nullptr || file != mpLastFile || !file->IsOpened())
        return false;
    STIOBuffer* target = task->GetTargetBuffer();
    uint64_t offset = task->GetOffset();
    if (target != nullptr && offset == STIOTask::kOffsetFromBuffer)
        offset = target->GetOffset();
    if (IsRead(type))
        return (offset & STIOTask::kBlockMask) == mLastPosition || file->IsOffsetAvailable(offset);
    return offset == mLastPosition || target == nullptr || target->GetValidSize() == 0;
}

STIOTask* STWorkerThread::PopOptimalTask()
{
    {
        BUScopedLock lock(mQueueCS);
        STIOTask* head = mpQueue;
        if (head == nullptr)
            return nullptr;
        const uint8_t priority = head->GetPriority();
        // Background caching never competes with package loading.
        if (priority != 0 || !STPackageLoadState::IsLoadPending())
            return UnlinkOptimal(head, priority);
    }
    mTaskSemaphore.WaitFor(1);
    return nullptr;
}

// Called under the queue lock: the first task of the head's priority that
// continues the last position, else the head.
STIOTask* STWorkerThread::UnlinkOptimal(STIOTask* head, uint8_t priority)
{
    if (mpLastFile != nullptr) {
        STIOTask* previous = nullptr;
        for (STIOTask* task = head; task != nullptr && task->GetPriority() == priority; task = task->GetNext()) {
            if (ContinuesLastPosition(task))
                return Unlink(task, previous);
            previous = task;
        }
    }
    return Unlink(head, nullptr);
}

// Polls for a moment, then sleeps on the semaphore until a task is queued
// or a stop is asked; the queue head is read without the queue lock, which
// a reader needs to queue.
//
// Every push adds a count, and tasks taken while the worker was busy leave
// theirs behind: those are dropped first, or each would turn the sleep
// below into one more look at an empty queue.
void STWorkerThread::WaitForNewTask()
{
    const auto woken = [this] { return !IsIdle() || IsStopRequested(); };
    if (woken())
        return;
    while (mTaskSemaphore.WaitFor(0)) {
    }
    if (BUPauseUntil(woken, kIdlePolls, kIdlePollsPerYield))
        return;
    while (!woken())
        mTaskSemaphore.WaitFor(1);
}

void STWorkerThread::RunTask(STIOTask* task)
{
    STWorkerThread* const outer = tpRunningWorker;
    tpRunningWorker = this;
    RunTaskOnce(task);
    tpRunningWorker = outer;
}

bool STWorkerThread::RunQueuedTaskNow(STIOTask* task)
{
    if (tpRunningWorker != this)
        return false;
    {
        BUScopedLock lock(mQueueCS);
        STIOTask* previous = nullptr;
        STIOTask* queued = mpQueue;
        while (queued != nullptr && queued != task) {
            previous = queued;
            queued = queued->GetNext();
        }
        if (queued == nullptr)
            return false;
        Unlink(task, previous);
    }
    RunTask(task);
    return true;
}

void STWorkerThread::RunTaskOnce(STIOTask* task)
{
    const TaskHook hook = smTaskHook.load();
    RunHook(hook, false);
    const STIOErrors_e result = task->ExecuteTask(this);
    RunHook(hook, true);
    STFile* file = task->GetFile();
    mpLastFile = file;
    mLastPosition = file != nullptr ? file->GetPlatformPosition() : 0;
    if (result == STIOERROR_NONE)
        gpStreamMgrPtr->OnTaskCompleted(task);
    else if (result == STIOERROR_CANCELLED)
        gpStreamMgrPtr->OnTaskCancelled(task);
    else
        gpStreamMgrPtr->OnTaskFailed(task, result);
}

// The main package has loaded and the streamed-audio header is parsed, but
// its parsing thread has not finished: the worker leaves the card to it.
bool STWorkerThread::IsHeldForStreamsHeader() const
{
    const uint32_t flags = gpStreamMgrPtr->GetStateFlags();
    const uint32_t held = STStreamMgrBC::kStateMainPackageLoaded | STStreamMgrBC::kStateStreamsParsed;
    return (flags & held) == held && (flags & STStreamMgrBC::kStateStreamsThreadDone) == 0;
}

int STWorkerThread::MainThreadEntryFn()
{
    WaitForNewTask();
    while (!IsStopRequested()) {
        if (IsHeldForStreamsHeader()) {
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kHoldSleepMs));
        } else if (STIOTask* task = PopOptimalTask(); task != nullptr) {
            RunTask(task);
        }
        WaitForNewTask();
    }
    return 0;
}

void STWorkerThread::Shutdown()
{
    STIOTask* task;
    {
        BUScopedLock lock(mQueueCS);
        task = mpQueue;
        mpQueue = nullptr;
    }
    while (task != nullptr) {
        STIOTask* next = task->GetNext();
        task->SetNext(nullptr);
        gpStreamMgrPtr->OnTaskCancelled(task);
        task = next;
    }
    RequestStop();
    mTaskSemaphore.Release();
    JoinThread();
}

bool STWorkerThread::IsIdle() const
{
    return mpQueue.load(std::memory_order_acquire) == nullptr;
}

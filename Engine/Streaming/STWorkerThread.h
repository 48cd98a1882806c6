// The streaming worker ("StreamManager - DVD"): executes the I/O tasks of
// its queue one at a time, one 128 KiB block per execution, most urgent
// first. Among the most urgent tasks it prefers the one that continues
// reading where the last task left the file, so that the card reads
// sequentially; a read of many blocks is queued again after each block and
// lets more urgent tasks pass in between.
//
//   worker.Start("StreamManager - DVD", 10, stackSize);
//   worker.PushTask(task);       // any thread
//   worker.Shutdown();           // queued tasks are handed back cancelled
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUSemaphore.h"

class STFile;
class STIOTask;

class STWorkerThread : public BUThreadImp {
public:
    static constexpr int kMaxPendingCount = 0x7FFF;

    STWorkerThread() = default;
    // Shuts down as Shutdown does.
    ~STWorkerThread() override;
    STWorkerThread(const STWorkerThread&) = delete;
    STWorkerThread& operator=(const STWorkerThread&) = delete;

    // Clears the stop flag and starts the thread.
    void Start(const char* name, int priority, uint32_t stackSize);
    // Inserts the task after every queued task of greater or equal
    // priority, and wakes the worker.
    void PushTask(STIOTask* task);
    // Unlinks the task to run next, or null: none is queued, or background
    // caching (priority 0) waits for package loads.
    STIOTask* PopOptimalTask();
    // Blocks while the queue is empty and no stop is asked.
    void WaitForNewTask();
    // Executes the task once, remembers where it left its file, and hands
    // it back to the stream manager with its result.
    void RunTask(STIOTask* task);
    // Called while one of this worker's tasks is being run on the calling
    // thread (a file released by that task and closing its own streams):
    // a task still queued here is run at once, out of turn, since waiting
    // for it would wait for this very thread. False elsewhere, or when the
    // task is not queued here.
    bool RunQueuedTaskNow(STIOTask* task);
    int MainThreadEntryFn() override;
    // Hands every queued task to the stream manager as cancelled, stops the
    // thread and joins it.
    void Shutdown();
    // The queue is empty (a task being executed does not count). Lock-free:
    // a push or pop may land right after.
    bool IsIdle() const;
    // The file of the task executed last (the cache file of a read served
    // from it); null before any.
    STFile* GetLastFile() const { return mpLastFile; }

    // Test seam: called on the worker before each task runs and again
    // before its result is reported (false, then true); null for none.
    using TaskHook = void (*)(bool executed);
    static void SetTaskHook(TaskHook hook) { smTaskHook.store(hook); }

private:
    void RunTaskOnce(STIOTask* task);
    bool IsHeldForStreamsHeader() const;
    bool ContinuesLastPosition(STIOTask* task) const;
    STIOTask* Unlink(STIOTask* task, STIOTask* previous);
    STIOTask* UnlinkOptimal(STIOTask* head, uint8_t priority);

    static std::atomic<TaskHook> smTaskHook;

    BUSemaphore mTaskSemaphore{0, kMaxPendingCount};
    // Guards the queue and the tasks' next links while they are queued.
    BUCriticalSection mQueueCS;
    std::atomic<STIOTask*> mpQueue{nullptr};
    // Compared, never followed: the file may be gone.
    STFile* mpLastFile = nullptr;
    uint64_t mLastPosition = 0;
};

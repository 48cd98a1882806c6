// The stream manager: the single owner of every file read through the
// asynchronous streaming road. It maps drive letters to folders, keeps one
// shared file per path, routes I/O tasks to its worker and takes them back
// when they have run.
//
//   STFile* file = gpStreamMgrPtr->RequestFileAccess("L:/Main.pak", 0x11, 0, 0, nullptr, 0, 0);
//   ...
//   gpStreamMgrPtr->UnregisterFileAccess(file);
#pragma once

#include <cstdint>

#include "Engine/Streaming/3ds/STStreamMgrImp.h"
#include "Engine/Streaming/STCacheMgrThread.h"
#include "Engine/Streaming/STIOErrors.h"

class STCachedFile;
class STIOTask;

class STStreamMgr : public STStreamMgrImp {
public:
    STStreamMgr();
    ~STStreamMgr();

    // Fills the pools of the I/O objects, maps the drives and starts the
    // worker. Always true.
    bool Init();
    // Per-frame work on the main thread, also while the game is paused.
    void Update();
    void Quit();

    // Queues the task on the worker its file names.
    void RequestFileOperation(STIOTask* task);
    // Runs the task at once when the calling thread is running a task of
    // the worker it is queued on (STWorkerThread::RunQueuedTaskNow).
    bool RunQueuedTaskNow(STIOTask* task);
    // Called by the worker after each execution. A completed task that
    // asks to run again (state still to run) is queued again; otherwise the
    // worker's reference is released. A failed or cancelled task first
    // empties and signals its buffers, so that no waiter stays blocked.
    void OnTaskCompleted(STIOTask* task);
    void OnTaskFailed(STIOTask* task, STIOErrors_e error);
    void OnTaskCancelled(STIOTask* task);
    // The worker's queue is empty (a task being executed does not count).
    bool IsIdle();

    // Room in the cache for the file: a free index record, and for a range
    // of the streamed-audio file room in its own budget, by evicting the
    // records of files not open whose priority is at least the file's. False
    // when there is not enough to evict; after too many rounds caching is
    // switched off altogether.
    bool MakeSpaceForFile(STCachedFile* file);

    // Made with the manager and never started: the index is flushed only
    // when a flush is asked for.
    STCacheMgrThread& GetCacheMgrThread() { return mCacheMgrThread; }

    static constexpr uint32_t kMaxTidiedPerUpdate = 10;
    static constexpr uint64_t kStreamedAudioBudget = 0x6400000;
    static constexpr uint32_t kMaxEvictionRounds = 100;

private:
    void TidyUnreferencedCacheFiles();
    void UpdateOfflineCaching();
    // Under the file and index locks.
    bool IsStreamedAudio(const char* cachePath) const;
    uint64_t StreamedAudioInUse() const;
    bool IsOpenCache(const char* cachePath) const;
    STCacheRecord* PickEviction(STCachedFile* file, const char* cachePath, bool streamedOnly, uint64_t& freeable);

    STCacheMgrThread mCacheMgrThread{*this};
};

extern STStreamMgr* gpStreamMgrPtr;

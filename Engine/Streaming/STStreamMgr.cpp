/*
 * Routes I/O tasks to the workers and decides, after each run, whether a task is queued again or
 * its reference dropped. Update does the housekeeping: it deletes unreferenced cache files and
 * advances the oldest background caching stream. MakeSpaceForFile evicts cache index records when
 * a file needs room. The open-file list, the background queue and the cache index have separate
 * locks; MakeSpaceForFile, which needs two, takes the file lock before the index lock.
 */
#include "Engine/Streaming/STStreamMgr.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamedCachedFile.h"

namespace {

constexpr char kStreamedAudioSource[] = "Streams2.dat";
constexpr char kStreamedAudioCache[] = ".stm";

bool EndsWith(const char* text, const char* tail)
{
    // The length test comes first: with a shorter text the subtraction would point before its
    // start.
    const size_t length = std::strlen(text);
    const size_t tailLength = std::strlen(tail);
    return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

void EmptyAndSignal(STIOBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Emptied before the signal, so that a woken waiter finds a valid size of 0 and not stale
    // data.
    buffer->SetValidSize(0);
    buffer->Signal();
}

} // namespace

STStreamMgr::STStreamMgr()
{
    GECallTrace::Record("STStreamMgr::STStreamMgr");
}

STStreamMgr::~STStreamMgr()
{
    GECallTrace::Record("STStreamMgr::~STStreamMgr");
    for (STWorkerThread& worker : mWorkers)
        worker.Shutdown();
}

bool STStreamMgr::Init()
{
    GECallTrace::Record("STStreamMgr::Init");
    // The pools are filled before the base Init starts the worker, which may need their objects at
    // once.
    STIOTask::StaticInit();
    STFile::StaticInit();
    STCachedFile::StaticInit();
    STStreamedCachedFile::StaticInit();
    STStreamMgrImp::Init();
    return true;
}

// Plain files leave the open-file list with their last reference; only
// cache files stay without one, until their chunks are written back.
void STStreamMgr::Update()
{
    GECallTrace::Record("STStreamMgr::Update");
    TidyUnreferencedCacheFiles();
    UpdateOfflineCaching();
}

void STStreamMgr::TidyUnreferencedCacheFiles()
{
    BUScopedLock lock(mFileCS);
    uint32_t tidied = 0;
    STFile* file = mpFiles;
    while (file != nullptr && tidied < kMaxTidiedPerUpdate) {
        // Read before the file may be deleted below.
        STFile* next = file->GetNext();
        if (file->GetRefCount() == 0 && file->IsCacheFile()) {
            auto* cached = static_cast<STCachedFile*>(file);
            // A file with dirty chunks stays for a later update, and deletion waits for UnlinkFile
            // to succeed.
            if (cached->IsCachingEnabled() && !cached->IsChunkDirty() && UnlinkFile(file)) {
                delete file;
                ++tidied;
            }
        }
        file = next;
    }
}

// The oldest background stream starts caching its whole file once open,
// and leaves the queue once done.
void STStreamMgr::UpdateOfflineCaching()
{
    STIOStream* finished = nullptr;
    {
        BUScopedLock lock(mOfflineCS);
        if (muiOfflineCount == 0)
            return;
        STIOStream* oldest = mpOfflineStreams[0];
        BU_ASSERT(oldest != nullptr && muiOfflineCount <= kOfflineCacheSlots,
                  "offline streams packed within their slots");
        if (!oldest->HasAsyncOperationPending() && oldest->GetFile() != nullptr && oldest->GetFile()->IsOpened()) {
            if (oldest->GetFile()->IsCacheFile())
                static_cast<STCachedFile*>(oldest->GetFile())->SetCachingMode(STCachedFile::kCachingModeRead);
            oldest->StartCache(0, 0);
            return;
        }
        if (!oldest->IsOperationCompleted())
            return;
        finished = oldest;
        // Closes the gap so that slot 0 is again the oldest: of three streams, slots 1 and 2 move
        // to 0 and 1, and slot 2 is cleared.
        for (uint32_t i = 0; i + 1 < muiOfflineCount; ++i)
            mpOfflineStreams[i] = mpOfflineStreams[i + 1];
        mpOfflineStreams[--muiOfflineCount] = nullptr;
    }
    // Closed and deleted after the queue's lock is released; the stream is already out of the
    // queue.
    finished->Close();
    delete finished;
}

bool STStreamMgr::IsStreamedAudio(const char* cachePath) const
{
    return EndsWith(cachePath, kStreamedAudioCache);
}

uint64_t STStreamMgr::StreamedAudioInUse() const
{
    uint64_t used = 0;
    for (uint32_t i = 0; i < muiCacheIndexCount; ++i) {
        const STCacheRecord& record = maCacheIndex[i];
        if (record.used && IsStreamedAudio(record.path))
            used += uint64_t{record.size};
    }
    return used;
}

bool STStreamMgr::IsOpenCache(const char* cachePath) const
{
    // Walks the open-file list, so the caller must hold the file lock. A cache file without
    // references still counts as open until it is tidied away.
    for (STFile* file = mpFiles; file != nullptr; file = file->GetNext()) {
        char path[STFileBC::kMaxPath];
        if (file->IsCacheFile() && static_cast<STCachedFile*>(file)->GetCachePath(path) &&
            std::strcmp(path, cachePath) == 0)
            return true;
    }
    return false;
}

// The record to evict next, and the bytes all candidates could free: the
// file's own record first, else the one of highest priority.
STStreamMgrBC::STCacheRecord* STStreamMgr::PickEviction(STCachedFile* file, const char* cachePath, bool streamedOnly,
                                                        uint64_t& freeable)
{
    freeable = 0;
    STCacheRecord* pick = nullptr;
    for (uint32_t i = 0; i < muiCacheIndexCount; ++i) {
        STCacheRecord& record = maCacheIndex[i];
        if (!record.used || record.priority < file->GetCachePriority())
            continue;
        // The file's own record is exempt from the open test, since the file asking for room may
        // itself be in the list.
        const bool own = std::strcmp(record.path, cachePath) == 0;
        if (!own && IsOpenCache(record.path))
            continue;
        if (streamedOnly && !IsStreamedAudio(record.path))
            continue;
        // Sums all candidates, not just the pick, so that the caller can give up before evicting
        // when even all of them would not suffice.
        freeable += uint64_t{record.size};
        const bool pickedOwn = pick != nullptr && std::strcmp(pick->path, cachePath) == 0;
        // The own record wins whatever its position. Among others a tie keeps the earlier one:
        // priorities 3, 5, 5 pick the first 5.
        if (own || pick == nullptr || (!pickedOwn && record.priority > pick->priority))
            pick = &record;
    }
    return pick;
}

bool STStreamMgr::MakeSpaceForFile(STCachedFile* file)
{
    char cachePath[STFileBC::kMaxPath];
    if (!IsCachingEnabled() || !file->GetCachePath(cachePath))
        return false;
    const uint64_t needed = file->GetCachedFileSize();
    const bool streamedAudio = EndsWith(file->GetPath(), kStreamedAudioSource) && IsStreamedAudio(cachePath);
    // Larger than the whole budget: no eviction could make it fit.
    if (streamedAudio && needed > kStreamedAudioBudget)
        return false;
    for (uint32_t round = 0; round < kMaxEvictionRounds; ++round) {
        // Both locks are dropped between rounds, so the usage and the candidates are worked out
        // afresh each time.
        BUScopedLock files(mFileCS);
        BUScopedLock index(mCacheIndexCS);
        const uint64_t inUse = streamedAudio ? StreamedAudioInUse() : 0;
        // Bytes over the budget, 0 for other files. With 0x6000000 in use and 0x800000 needed, the
        // sum 0x6800000 exceeds 0x6400000 by 0x400000. Comparing first keeps the unsigned
        // subtraction from wrapping.
        const uint64_t excess =
            inUse + needed > kStreamedAudioBudget && streamedAudio ? inUse + needed - kStreamedAudioBudget : 0;
        if (excess == 0 && (FindRecord(cachePath) != nullptr || HasFreeRecord()))
            return true;
        uint64_t freeable = 0;
        // Over budget, only streamed-audio records help; otherwise just a record slot is missing,
        // and any candidate will do.
        STCacheRecord* victim = PickEviction(file, cachePath, excess != 0, freeable);
        if (victim == nullptr || freeable < excess)
            return false;
        FreeRecord(*victim);
        mbCacheIndexDirty.store(true);
    }
    SetCachingEnabled(false);
    return false;
}

void STStreamMgr::Quit()
{
    GECallTrace::Record("STStreamMgr::Quit");
    STStreamMgrImp::Quit();
}

void STStreamMgr::RequestFileOperation(STIOTask* task)
{
    const uint32_t worker = task->GetWorker();
    // Flagged before the push: once queued, the task may run and be released by the worker.
    task->SetFlags(STIOTask::kFlagQueued);
    mWorkers[worker < kWorkerCount ? worker : 0].PushTask(task);
}

bool STStreamMgr::RunQueuedTaskNow(STIOTask* task)
{
    const uint32_t worker = task->GetWorker();
    return mWorkers[worker < kWorkerCount ? worker : 0].RunQueuedTaskNow(task);
}

// A task cancelled after its block was read, before it was queued again,
// still owes its waiter the signal.
void STStreamMgr::OnTaskCompleted(STIOTask* task)
{
    const uint8_t state = task->GetState();
    // The worker's reference stays with the task as it is queued again, so nothing is released
    // here.
    if (state == STIOTask::STATE_TO_RUN) {
        RequestFileOperation(task);
        return;
    }
    if (state == STIOTask::STATE_CANCELLED) {
        OnTaskCancelled(task);
        return;
    }
    task->Release();
}

void STStreamMgr::OnTaskFailed(STIOTask* task, STIOErrors_e)
{
    // The buffers are reached through the task, so they are signalled before the release, which
    // may destroy it.
    EmptyAndSignal(task->GetDecompressionBuffer());
    EmptyAndSignal(task->GetTargetBuffer());
    task->Release();
}

void STStreamMgr::OnTaskCancelled(STIOTask* task)
{
    EmptyAndSignal(task->GetDecompressionBuffer());
    EmptyAndSignal(task->GetTargetBuffer());
    task->Release();
}

bool STStreamMgr::IsIdle()
{
    return mWorkers[0].IsIdle();
}

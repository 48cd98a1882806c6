/*
 * Queues the sound engine's reads by priority, performs them and reports them back.
 * PushPendingFileTask links a task; ProcessList marks it as processing, leaves the list lock while
 * ProcessTask reads from a package, a streamed file or an indirect owner, then settles its state;
 * UpdatePendingFileTasks unlinks and deletes settled tasks and calls their callbacks. The list
 * lock guards the links and is taken before a task's own lock, under which the state changes and
 * the buffer is filled. Reading code touches a task's buffer only while its state is kProcessing.
 */
#include "Engine/Audio2/ADSndFileReader.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADCachedFileStream.h"
#include "Engine/Audio2/ADSndFileHandle.h"
#include "Engine/Audio2/ADSndFileTask.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZDiscardableDataLoadingThread.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"

namespace {

constexpr uint32_t kPackageCachePriority = 100;

// The queue key of a task's source: the resource of a package file, one
// key for every streamed and indirect file.
const void* SourceKey(const ADSndFileTask& task)
{
    static const int sStreamedKey = 0;
    if (task.mpHandle == nullptr || task.mpHandle->IsStreamed())
        return &sStreamedKey;
    return static_cast<const ADSndInMemoryFileHandle*>(task.mpHandle)->mpResource;
}

// A task without a handle counts as not streamed, so the package walk takes it; ProcessTask then
// finds nothing to read.
bool IsStreamedTask(const ADSndFileTask& task)
{
    return task.mpHandle != nullptr && task.mpHandle->IsStreamed();
}

} // namespace

// Reads of one source stay in ascending file order; other tasks keep their
// arrival order.
void ADSndFileReader::PushPendingFileTask(ADSndFileTask* task, RZResDiscardablePriority_e priority)
{
    BU_ASSERT(priority < RZ_DISCARDABLE_PRIORITY_COUNT, "a pending list");
    // Worked out before the task is linked: once the list lock is left, the task may be performed,
    // completed and deleted, so it is not touched again.
    const bool streamed = IsStreamedTask(*task);
    {
        BUScopedLock lists(mPendingLock);
        PendingList& list = maPending[priority];
        const void* key = SourceKey(*task);
        const uint64_t offset = task->muiBaseOffset + task->mInfo.uFilePosition;
        // Stops at the first task of the same source at or past the offset. With A at 100, B at 50
        // and A at 300 queued, A at 200 goes before A at 300, and A at 400 goes to the tail.
        ADSndFileTask* before = list.mpHead;
        while (before != nullptr &&
               (SourceKey(*before) != key || before->muiBaseOffset + before->mInfo.uFilePosition < offset))
            before = before->mpNext;
        task->mpNext = before;
        task->mpPrev = before != nullptr ? before->mpPrev : list.mpTail;
        if (task->mpPrev != nullptr)
            task->mpPrev->mpNext = task;
        else
            list.mpHead = task;
        if (before != nullptr)
            before->mpPrev = task;
        else
            list.mpTail = task;
        ++list.muiCount;
    }
    if (streamed)
        mWakeEvent.Signal();
}

// The caller holds mPendingLock.
void ADSndFileReader::Unlink(PendingList& list, ADSndFileTask* task)
{
    BU_ASSERT(list.muiCount > 0, "a pending list counts its tasks");
    if (task->mpPrev != nullptr)
        task->mpPrev->mpNext = task->mpNext;
    else
        list.mpHead = task->mpNext;
    if (task->mpNext != nullptr)
        task->mpNext->mpPrev = task->mpPrev;
    else
        list.mpTail = task->mpPrev;
    task->mpPrev = task->mpNext = nullptr;
    --list.muiCount;
}

unsigned ADSndFileReader::ProcessPendingTasks(RZResDiscardablePriority_e priority, bool streamed)
{
    return ProcessList(priority, streamed);
}

// The list lock is left while each task is performed; the task stays
// linked meanwhile (the completion step passes over it). So does the task
// the walk goes on from: it is held in-process while the lock is left, or the
// completion step could free it under the walk.
unsigned ADSndFileReader::ProcessList(RZResDiscardablePriority_e priority, bool streamed)
{
    BU_ASSERT(priority < RZ_DISCARDABLE_PRIORITY_COUNT, "a pending list");
    const TaskType type = streamed ? kTaskStreamed : kTaskPackage;
    unsigned done = 0;
    ADSndFileTask* next = nullptr;
    {
        BUScopedLock lists(mPendingLock);
        next = maPending[priority].mpHead;
        if (next != nullptr)
            next->miInProcess.fetch_add(1);
    }
    for (;;) {
        ADSndFileTask* task = nullptr;
        {
            BUScopedLock lists(mPendingLock);
            ADSndFileTask* const held = next;
            for (; next != nullptr; next = next->mpNext) {
                if (next->mucState.load() == ADSndFileTask::kPending && IsStreamedTask(*next) == streamed)
                    break;
            }
            // The hold on the starting task ends only after its links were followed, still under
            // the list lock. It is a count because the streamed and the package walk can hold the
            // same task at once.
            if (held != nullptr) {
                BU_ASSERT(held->miInProcess.load() > 0, "the walk holds its place");
                held->miInProcess.fetch_sub(1);
            }
            if (next == nullptr)
                return done;
            task = next;
            BUScopedLock guard(task->mLock);
            task->mucState.store(ADSndFileTask::kProcessing);
            task->miInProcess.fetch_add(1);
        }
        const bool performed = ProcessTask(task, priority, type);
        BUScopedLock lists(mPendingLock);
        {
            BUScopedLock guard(task->mLock);
            // The exchange acts only on a task still in kProcessing, so a cancel or failure set
            // during the read stays. A task not performed returns to kPending for a later pass.
            uint8_t processing = ADSndFileTask::kProcessing;
            if (!performed)
                task->mucState.compare_exchange_strong(processing, ADSndFileTask::kPending);
            else
                task->mucState.compare_exchange_strong(processing, ADSndFileTask::kDone);
        }
        if (performed)
            ++done;
        // The walk goes on even past an unperformed task, so one pass does not retry it. The next
        // task is held before the list lock is left, or it could be deleted.
        next = task->mpNext;
        if (next != nullptr)
            next->miInProcess.fetch_add(1);
        task->miInProcess.fetch_sub(1);
    }
}

// True means the task needs no further attempt, also when it failed or was cancelled; false has it
// tried again later.
bool ADSndFileReader::ProcessTask(ADSndFileTask* task, RZResDiscardablePriority_e priority, TaskType type)
{
    ADSndFileHandle* handle = nullptr;
    {
        BUScopedLock guard(task->mLock);
        if (task->mucState.load() != ADSndFileTask::kProcessing)
            return true;
        handle = task->mpHandle;
    }
    if (handle == nullptr)
        return true;
    if (handle->IsIndirect())
        return ProcessIndirect(task, *static_cast<ADSndIndirectStreamFileHandle*>(handle));
    if (!handle->IsStreamed()) {
        auto* inMemory = static_cast<ADSndInMemoryFileHandle*>(handle);
        bool busy = false;
        PKPackage* package = AcquireTaskPackage(inMemory, priority, busy);
        if (package == nullptr && busy)
            return false;
        STIOStream* stream = nullptr;
        if (package != nullptr) {
            stream = package->GetStream();
            if (stream != nullptr) {
                stream->SetPriority(ResDiscardablePriorityToStreamPriority(priority));
                const PKPackageInfo* info = gpPackageMgrPtr->GetPackageInfo(package->GetIndex());
                // The package's stream is opened by the first task that finds it without a file; a
                // failed open leaves stream null, which makes ReadTask fail the task.
                if (stream->GetFile() == nullptr &&
                    !stream->OpenStream(info != nullptr ? info->szFileName : "", STStreamMgrBC::kOpenRead, true,
                                        STIOStream::kAnyWorker, kPackageCachePriority, nullptr, 0,
                                        STIOStream::kUnknownSize))
                    stream = nullptr;
            }
        }
        ReadTask(task, stream, task->muiBaseOffset + task->mInfo.uFilePosition, handle->muiOpenSerial, type);
        if (package != nullptr) {
            package->UnlockStream();
            package->miStreamUsers.fetch_sub(1);
        }
        return true;
    }
    auto* streamed = static_cast<ADSndStreamingFileHandle*>(handle);
    // A file kept in the cache is read through its cached stream.
    ADCachedFileStream* cached = (streamed->muiFlags.load() & ADSndFileHandle::kFlagCachedStream) != 0
                                     ? FindCachedStream(streamed->mRecord.muiFileId)
                                     : nullptr;
    STIOStream* stream = cached != nullptr && cached->mpStream != nullptr ? cached->mpStream
                         : gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->GetIOStream(streamed->mRecord.muiFileId)
                                                        : nullptr;
    // Position 0 of the sound engine is the first byte of the audio data.
    const uint64_t offset = task->muiBaseOffset + task->mInfo.uFilePosition +
                            (streamed->mRecord.muiDataOffset - streamed->mRecord.muiRecordOffset);
    // Only a read at position 0 looks for the extra header, and a loaded one is not loaded again.
    // ReadTask sets its own position afterwards, so the stream may be moved here.
    if (stream != nullptr && task->mInfo.uFilePosition == 0 &&
        streamed->muiExtraHeaderId == ADSndStreamingFileHandle::kNoExtraHeader)
        ReadStreamedHeader(*stream, *streamed);
    // The prefetch measures its lead from this offset.
    if (cached != nullptr)
        cached->muiLastReadPosition.store(offset);
    // With a base of 5000, a record at 5000, its data at 5064 and a file position of 2048, the
    // offset is 5000 + 2048 + 64 = 7112.
    ReadTask(task, stream, offset, handle->muiOpenSerial, type);
    return true;
}

// Asks the owner whether the bytes are there (not yet: retried later), then
// has them copied.
bool ADSndFileReader::ProcessIndirect(ADSndFileTask* task, ADSndIndirectStreamFileHandle& handle)
{
    const ADIndirectStreamInfos& infos = handle.mInfos;
    // Held across the owner's calls, so a cancel that takes this lock waits until the copy has
    // ended.
    BUScopedLock guard(task->mLock);
    if (task->mucState.load() != ADSndFileTask::kProcessing)
        return true;
    const auto position = uint32_t(task->mInfo.uFilePosition);
    const uint32_t size = task->mInfo.uRequestedSize;
    if (infos.mpDataReady != nullptr && !infos.mpDataReady(infos.mpOwner, infos.muiCookie, position, size))
        return false;
    uint32_t copied = 0;
    if (infos.mpRead != nullptr)
        copied = infos.mpRead(infos.mpOwner, static_cast<unsigned char*>(task->mInfo.pBuffer), infos.muiCookie,
                              position, size);
    ADFlushDataCache(task->mInfo.pBuffer, size);
    task->muiTransferred = copied;
    // A plain store is enough under the lock; ProcessList then leaves kFailed alone because its
    // exchange expects kProcessing.
    if (copied != size)
        task->mucState.store(ADSndFileTask::kFailed);
    return true;
}

// The first read of a streamed file: its record's first sub-chunk may hold
// the extra header, loaded once for the file.
void ADSndFileReader::ReadStreamedHeader(STIOStream& stream, ADSndStreamingFileHandle& handle)
{
    if (handle.mRecord.muiExtraHeaderSize == 0 || gpAudioBankMgrPtr == nullptr)
        return;
    stream.SetPos(handle.mRecord.muiRecordOffset);
    LDChunk record;
    LDChunk sub;
    if (!record.Read(stream) || !record.ReadSub(sub, stream) || sub.GetType() != kExtraHeaderChunk)
        return;
    CMExtraHeader header;
    // The id is set only after both the header and its infos have loaded, so after a failure the
    // next read at position 0 tries again.
    if (header.Read(stream, sub.GetVersion()) && gpAudioBankMgrPtr->LoadExtraHeaderInfos(header, stream))
        handle.muiExtraHeaderId = header.muiId;
}

// A read of the same open file at the offset the type's buffer already
// holds is served from it (when the buffer holds at least the size); a
// short engine read fails.
bool ADSndFileReader::ReadTask(ADSndFileTask* task, STIOStream* stream, uint64_t offset, uint32_t openSerial,
                               TaskType type)
{
    LastRead& last = maLastRead[type];
    unsigned char* buffer = maReadBuffers[type];
    const uint32_t size = task->mInfo.uRequestedSize;
    // Only an equal offset hits: after 2048 bytes read at 8192, a request for 1024 at 8192 comes
    // from the buffer, while 1024 at 9216 are read anew. The open serial keeps bytes of an earlier
    // opening out.
    if (stream != nullptr && last.mpStream == stream && last.muiOpenSerial == openSerial &&
        last.muiPosition == offset && size <= last.muiBytes) {
        Deliver(task, buffer);
        return true;
    }
    if (stream == nullptr) {
        BUScopedLock guard(task->mLock);
        uint8_t processing = ADSndFileTask::kProcessing;
        task->mucState.compare_exchange_strong(processing, ADSndFileTask::kFailed);
        return false;
    }
    stream->SetPos(offset);
    last.mpStream = stream;
    last.muiOpenSerial = openSerial;
    last.muiPosition = offset;
    // A short count is kept too: after 500 of 1024 bytes this task fails, but a later request for
    // 500 at the same offset is served from the buffer.
    last.muiBytes = stream->Read(buffer, size);
    if (last.muiBytes < size) {
        BUScopedLock guard(task->mLock);
        uint8_t processing = ADSndFileTask::kProcessing;
        task->mucState.compare_exchange_strong(processing, ADSndFileTask::kFailed);
        return false;
    }
    Deliver(task, buffer);
    return true;
}

void ADSndFileReader::Deliver(ADSndFileTask* task, const void* source)
{
    BUScopedLock guard(task->mLock);
    // After a cancel during the read, the engine's buffer is left untouched.
    if (task->mucState.load() != ADSndFileTask::kProcessing)
        return;
    std::memcpy(task->mInfo.pBuffer, source, task->mInfo.uRequestedSize);
    ADFlushDataCache(task->mInfo.pBuffer, task->mInfo.uRequestedSize);
    task->muiTransferred = task->mInfo.uRequestedSize;
}

// Null with busy set means try again later; null without it makes the task fail. On success the
// caller must unlock the stream and then drop the user count.
PKPackage* ADSndFileReader::AcquireTaskPackage(ADSndInMemoryFileHandle* handle, RZResDiscardablePriority_e, bool& busy)
{
    busy = false;
    if (gpPackageMgrPtr == nullptr)
        return nullptr;
    PKPackage* package = gpPackageMgrPtr->AcquireStreamUser(handle->mpPackage->GetIndex());
    if (package == nullptr)
        return nullptr;
    const uint32_t state = package->GetState();
    const bool mainNotReady =
        package->GetIndex() == PKPackageMgrBC::kMainPackage && (state & PKPackageBC::kStateWaitingDiscardable) == 0;
    if (package->IsLoading() || mainNotReady) {
        busy = true;
        package->miStreamUsers.fetch_sub(1);
        return nullptr;
    }
    // Held until the task has read the package.
    package->LockStream();
    return package;
}

void ADSndFileReader::ProcessStreaming()
{
    // Cleared before the lists are walked, so a push during the pass leaves the event set and the
    // wait below returns at once.
    mWakeEvent.Clear();
    unsigned done = 0;
    for (int priority = RZ_DISCARDABLE_PRIORITY_HIGHEST; priority >= int(RZ_DISCARDABLE_PRIORITY_LOWEST); --priority)
        done += ProcessList(static_cast<RZResDiscardablePriority_e>(priority), true);
    if (AnyPending()) {
        StampActivity();
        // When no queued task could be performed, the sleep keeps the thread from spinning over
        // them.
        if (done == 0)
            SleepMs(kIdleSliceMs);
        return;
    }
    // Nothing queued: prefetch, or wait for a streamed task or the stop
    // request (a stop asked before this point is not waited for).
    if (!ProcessCaching() && !mThread.IsStopRequested())
        mWakeEvent.Wait();
}

void ADSndFileReader::UpdatePendingFileTasks()
{
    struct Completed {
        SeAsyncIOTransferInfo info;
        SERESULT result;
    };
    Completed completed[kMaxCompletionsPerStep];
    unsigned count = 0;
    {
        BUScopedLock lists(mPendingLock);
        for (PendingList& list : maPending) {
            ADSndFileTask* task = list.mpHead;
            while (task != nullptr && count < kMaxCompletionsPerStep) {
                ADSndFileTask* next = task->mpNext;
                if (task->miInProcess.load() != 0) {
                    task = next;
                    continue;
                }
                const uint8_t state = task->mucState.load();
                const bool closing = task->mpHandle == nullptr || task->mpHandle->IsClosing();
                SERESULT result = SE_Success;
                // A closing file outranks the state, so even a task never started ends as
                // SE_Cancelled. Cancel requests and finished reads keep SE_Success; pending and
                // processing tasks stay queued.
                if (closing)
                    result = SE_Cancelled;
                else if (state == ADSndFileTask::kFailed)
                    result = SE_Fail;
                else if (state != ADSndFileTask::kCancelRequested && state != ADSndFileTask::kDone) {
                    task = next;
                    continue;
                }
                Unlink(list, task);
                completed[count++] = {task->mInfo, result};
                delete task;
                task = next;
            }
        }
    }
    // Runs after the list lock is left, so a callback that queues another read does not do so
    // under it. Tasks beyond a full batch wait for the next step.
    for (unsigned i = 0; i < count; ++i) {
        if (completed[i].info.pCallback != nullptr)
            completed[i].info.pCallback(&completed[i].info, completed[i].result);
    }
    DestroyReleasedCachedStreams(false);
    // Counted after the destruction: without an engine manager, a stream released at count 5 is
    // kept by the step that still sees 5 and goes in the next, which sees 6.
    muiCompletionSteps.fetch_add(1);
}

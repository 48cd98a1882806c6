/*
 * Serves the sound engine's open, read, cancel and close calls by keeping a table of open handles
 * and lists of pending tasks. Opening by id picks the handle kind and links it into the table; a
 * read is checked against the handle's size and queued, with no bytes moved here. Work is ended by
 * marks: the closing flag makes later reads refuse, and the cancel-requested state makes a task
 * complete as cancelled. Marked tasks stay listed until the completion step takes them, so
 * shutdown drains the lists, while closing a file waits only for threads still inside its tasks.
 */
#include "Engine/Audio2/ADSndFileReader.h"

#include <nn/os.h>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADCachedFileStream.h"
#include "Engine/Audio2/ADSndFileHandle.h"
#include "Engine/Audio2/ADSndFileTask.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZAudioBankBase.h"
#include "Engine/Streaming/STStreamMgr.h"

using ADSoundEngine::CreateDevice;
using ADSoundEngine::DestroyDevice;
using ADSoundEngine::GetFileLocationResolver;
using ADSoundEngine::SetFileLocationResolver;

namespace {

constexpr const char* kThreadName = "FileReaderStreaming";

// The audio manager's streaming-device lock, for the scope (none without a manager).
class StreamingDeviceGuard {
public:
    // The manager pointer is kept for the whole scope, so the leave goes to the object that was
    // entered even if the global changes meanwhile.
    StreamingDeviceGuard() : mpMgr(gpAudio2MgrPtr)
    {
        if (mpMgr != nullptr)
            mpMgr->EnterStreamingDeviceCritical();
    }
    ~StreamingDeviceGuard()
    {
        if (mpMgr != nullptr)
            mpMgr->LeaveStreamingDeviceCritical();
    }
    // A copy would leave the lock twice for one enter.
    StreamingDeviceGuard(const StreamingDeviceGuard&) = delete;
    StreamingDeviceGuard& operator=(const StreamingDeviceGuard&) = delete;

private:
    ADAudio2Mgr* mpMgr;
};

// The bucket comes from the handle's address, which is fixed while it is open, so removal finds
// the chain that insertion used. Address 4096 gives 4096 % 23 = bucket 2.
unsigned Bucket(const ADSndFileHandle* handle)
{
    return unsigned(reinterpret_cast<uintptr_t>(handle) % ADSndFileReader::kOpenHandleBuckets);
}

} // namespace

void ADSndFileReader::SleepMs(int64_t ms)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(ms));
}

ADSndFileReader::ADSndFileReader()
{
    // Static set-up of the types that opens and reads allocate, done here so that it precedes
    // Init.
    ADSndFileTask::StaticInit();
    ADSndInMemoryFileHandle::StaticInit();
    ADSndStreamingFileHandle::StaticInit();
    ADSndIndirectStreamFileHandle::StaticInit();
    ADCachedFileStream::StaticInit();
}

ADSndFileReader::~ADSndFileReader()
{
    Term();
}

SERESULT ADSndFileReader::Init(const SeDeviceSettings& settings, bool)
{
    // Only the deferred device: the reads are queued and answered later.
    if (settings.uSchedulerTypeFlags != SE_SCHEDULER_DEFERRED_LINED_UP)
        return SE_Fail;
    // Set before the thread and device exist: if CreateDevice fails, Term still stops the thread
    // and unregisters, and skips only the device.
    mbInitialised = true;
    RegisterLoadingManager();
    // An earlier Term may have left a stop request on this thread object, so it is rearmed before
    // it is created again.
    mThread.Rearm();
    mThread.Create(kThreadPriority, kThreadStackSize + BUThreadBC::GetExtraStackSize(), kThreadName);
    mbThreadStarted = true;
    SetFileLocationResolver(this);
    miDeviceID = CreateDevice(settings, this);
    return miDeviceID != SE_INVALID_DEVICE_ID ? SE_Success : SE_Fail;
}

// The lists are drained while the streaming thread still runs, so a task it is inside can finish.
// Cached streams go after the join, when that thread can no longer be using one. A second call
// returns at once, which lets the destructor follow an explicit Term.
void ADSndFileReader::Term()
{
    if (!mbInitialised)
        return;
    UnregisterLoadingManager();
    CancelAllPendingIO(true);
    if (mbThreadStarted) {
        // The request comes before the signal: a thread woken first could find nothing to do and
        // wait again without seeing the stop.
        mThread.RequestStop();
        mWakeEvent.Signal();
        mThread.JoinThread();
        mbThreadStarted = false;
    }
    StopPrefetching();
    DestroyReleasedCachedStreams(true);
    // The resolver is withdrawn only if it is still this reader; one set by someone else since
    // then stays.
    if (GetFileLocationResolver() == this)
        SetFileLocationResolver(nullptr);
    if (miDeviceID != SE_INVALID_DEVICE_ID)
        DestroyDevice(miDeviceID);
    miDeviceID = SE_INVALID_DEVICE_ID;
    // The records of what the read buffers hold are blanked, so a later Init does not start with
    // positions and stream pointers from before.
    for (LastRead& last : maLastRead)
        last = LastRead{};
    mbInitialised = false;
}

// Every queued task's file is closing and the task cancel-requested; with
// wait, the completion step runs until the lists are empty.
void ADSndFileReader::CancelAllPendingIO(bool wait)
{
    {
        BUScopedLock lists(mPendingLock);
        for (PendingList& list : maPending) {
            for (ADSndFileTask* task = list.mpHead; task != nullptr; task = task->mpNext) {
                BUScopedLock guard(task->mLock);
                // A task whose file was closed has already lost its handle but may still be
                // listed.
                if (task->mpHandle != nullptr)
                    task->mpHandle->muiFlags.fetch_or(ADSndFileHandle::kFlagClosing);
                task->mucState.store(ADSndFileTask::kCancelRequested);
            }
        }
    }
    if (wait)
        DrainPending();
}

// Runs UpdatePendingFileTasks itself, so it belongs on the main thread. AnyPending lets go of the
// list lock before each sleep, so other threads can get on with their tasks. With at most 16
// completions a step, 40 tasks need at least three rounds, about 30 ms of sleep.
void ADSndFileReader::DrainPending()
{
    while (AnyPending()) {
        SleepMs(kTermSliceMs);
        UpdatePendingFileTasks();
    }
}

bool ADSndFileReader::AnyPending()
{
    BUScopedLock lists(mPendingLock);
    for (const PendingList& list : maPending) {
        if (list.muiCount != 0)
            return true;
    }
    return false;
}

void ADSndFileReader::CancelIndirectStreamCRC(uint32_t id)
{
    {
        // Handles are marked before tasks, so a Read that starts after its handle is marked is
        // refused instead of queueing a task. This lock is released before the pending-list lock
        // is taken; the two are not nested.
        BUScopedLock open(mOpenLock);
        for (ADSndFileHandle* head : mapOpen) {
            for (ADSndFileHandle* handle = head; handle != nullptr; handle = handle->mpNextOpen) {
                if (handle->IsIndirect() && static_cast<ADSndIndirectStreamFileHandle*>(handle)->mInfos.muiFileId == id)
                    handle->muiFlags.fetch_or(ADSndFileHandle::kFlagClosing);
            }
        }
    }
    // The owner may call in here while a task of its stream waits for it
    // under the task's lock: the state is set without that lock (a task
    // being performed then completes as cancelled all the same).
    BUScopedLock lists(mPendingLock);
    for (PendingList& list : maPending) {
        for (ADSndFileTask* task = list.mpHead; task != nullptr; task = task->mpNext) {
            // Read without the task's lock: DetachTasks clears this pointer under the pending-list
            // lock, which is held here. The indirect flag must be tested before the cast, since
            // the other kinds have no mInfos.
            const ADSndFileHandle* handle = task->mpHandle;
            if (handle != nullptr && handle->IsIndirect() &&
                static_cast<const ADSndIndirectStreamFileHandle*>(handle)->mInfos.muiFileId == id)
                task->mucState.store(ADSndFileTask::kCancelRequested);
        }
    }
}

// Read queues streamed and indirect files at the highest priority, so that list's length is the
// answer. Cancelled tasks count until they are taken off the list.
unsigned ADSndFileReader::GetNbUrgentTasks()
{
    return GetPendingCount(RZ_DISCARDABLE_PRIORITY_HIGHEST);
}

unsigned ADSndFileReader::GetPendingCount(RZResDiscardablePriority_e priority)
{
    BU_ASSERT(priority < RZ_DISCARDABLE_PRIORITY_COUNT, "a pending list");
    BUScopedLock lists(mPendingLock);
    return maPending[priority].muiCount;
}

unsigned ADSndFileReader::GetOpenHandleCount()
{
    BUScopedLock open(mOpenLock);
    return muiOpenCount;
}

// Does no work while the caller is busy. The false passed on asks for package tasks; streamed ones
// are the streaming thread's.
unsigned ADSndFileReader::ProcessPriority(RZResDiscardablePriority_e priority, bool busy)
{
    if (busy)
        return 0;
    return ProcessPendingTasks(priority, false);
}

// Opening by name always fails, and at once: syncOpen says that no later answer will follow.
SERESULT ADSndFileReader::Open(const char*, SeOpenMode, SeFileSystemFlags*, bool& syncOpen, SeFileDesc&)
{
    syncOpen = true;
    return SE_Fail;
}

SERESULT ADSndFileReader::Open(uint32_t fileID, SeOpenMode, SeFileSystemFlags* flags, bool& syncOpen, SeFileDesc& out)
{
    StreamingDeviceGuard device;
    syncOpen = true;
    out.uSector = 0;
    out.uCustomParamSize = 0;
    out.pCustomParam = nullptr;
    // Cleared up front, so a failed open leaves a descriptor that Read and Close refuse.
    out.hFile = nullptr;
    out.deviceID = uint32_t(miDeviceID);
    if (flags == nullptr)
        return SE_Fail;
    if (flags->uCodecID == kCodecPackageFile)
        return OpenPackageFile(fileID, out);
    // Codecs 1 to 5 share one path, so 3 opens as a streamed file while 6 falls through to the
    // failure below.
    if (flags->uCodecID >= kCodecStreamedFirst && flags->uCodecID <= kCodecStreamedLast)
        return OpenStreamedFile(fileID, out);
    return SE_Fail;
}

// A bank by id: its resource and its package are held until Close.
SERESULT ADSndFileReader::OpenPackageFile(uint32_t fileID, SeFileDesc& out)
{
    if (gpAudioBankMgrPtr == nullptr || gpPackageMgrPtr == nullptr)
        return SE_Fail;
    RZAudioBankBase* bank = gpAudioBankMgrPtr->GetAudioBankRef(fileID);
    if (bank == nullptr)
        return SE_Fail;
    // A bank whose data offset is zero is refused without asking for a stream user. On either
    // failure the bank reference gained above is given back, since no handle exists to release it
    // later.
    PKPackage* package = bank->GetDataOffset() != 0 ? gpPackageMgrPtr->AcquireStreamUser(bank->GetPackage()) : nullptr;
    if (package == nullptr) {
        bank->Release();
        return SE_Fail;
    }
    auto* handle = new ADSndInMemoryFileHandle;
    handle->mpResource = bank;
    handle->mpPackage = package;
    handle->muiDataOffset = bank->GetDataOffset();
    handle->muiSize = bank->GetImageSize();
    out.hFile = handle;
    out.iFileSize = int64_t(handle->muiSize);
    AddOpenHandle(handle);
    return SE_Success;
}

SERESULT ADSndFileReader::OpenStreamedFile(uint32_t fileID, SeFileDesc& out)
{
    if (gpAudioBankMgrPtr == nullptr)
        return SE_Fail;
    ADIndirectStreamInfos infos;
    // Indirect registrations are searched first, so an id known both ways opens as an indirect
    // stream.
    if (gpAudioBankMgrPtr->FindIndirectStream(fileID, infos)) {
        auto* handle = new ADSndIndirectStreamFileHandle;
        handle->mInfos = infos;
        out.hFile = handle;
        out.iFileSize = int64_t(handle->GetFileSize());
        // Linked only once mInfos is filled in: CancelIndirectStreamCRC may walk the table at any
        // moment and compares the id in it.
        AddOpenHandle(handle);
        return SE_Success;
    }
    ADStreamFileOffset record;
    if (!gpAudioBankMgrPtr->FindStreamFileOffset(fileID, record))
        return SE_Fail;
    auto* handle = new ADSndStreamingFileHandle;
    handle->mRecord = record;
    // The link is dropped from the copy, so the handle does not point into the chain its record
    // came from.
    handle->mRecord.mpNext = nullptr;
    // Caching is optional: without a cached stream the open still succeeds and the handle merely
    // lacks the flag.
    if (gpStreamMgrPtr != nullptr && gpStreamMgrPtr->IsCachingEnabled() && AcquireCachedStream(record) != nullptr)
        handle->muiFlags.fetch_or(ADSndFileHandle::kFlagCachedStream);
    out.hFile = handle;
    out.iFileSize = int64_t(handle->GetFileSize());
    AddOpenHandle(handle);
    return SE_Success;
}

void ADSndFileReader::AddOpenHandle(ADSndFileHandle* handle)
{
    // The counter starts at 1, so the 0 in a blank LastRead is not the serial of an open file
    // until the 32-bit counter wraps.
    handle->muiOpenSerial = muiNextOpenSerial.fetch_add(1);
    BUScopedLock open(mOpenLock);
    ADSndFileHandle*& head = mapOpen[Bucket(handle)];
    handle->mpNextOpen = head;
    head = handle;
    ++muiOpenCount;
}

void ADSndFileReader::RemoveOpenHandle(ADSndFileHandle* handle)
{
    BUScopedLock open(mOpenLock);
    // Walks the links rather than the handles, so the bucket's head and a handle further down are
    // unlinked by the same assignment.
    for (ADSndFileHandle** link = &mapOpen[Bucket(handle)]; *link != nullptr; link = &(*link)->mpNextOpen) {
        if (*link == handle) {
            *link = handle->mpNextOpen;
            handle->mpNextOpen = nullptr;
            BU_ASSERT(muiOpenCount > 0, "the open-handle table counts its handles");
            --muiOpenCount;
            return;
        }
    }
    BU_ASSERT(false, "closing a handle that is not open");
}

// Success means that the read was queued, not that bytes have arrived; the outcome is reported by
// the completion step.
SERESULT ADSndFileReader::Read(SeFileDesc& desc, const SeIoHeuristics&, SeAsyncIOTransferInfo& info)
{
    StreamingDeviceGuard device;
    auto* handle = static_cast<ADSndFileHandle*>(desc.hFile);
    if (handle == nullptr)
        return SE_Fail;
    if (handle->IsClosing())
        return SE_Cancelled;
    // A position at or past the end, or more than the task buffer holds,
    // is refused rather than read into it.
    const uint64_t size = handle->GetFileSize();
    if (info.uFilePosition >= size || info.uRequestedSize > kReadBufferSize || info.uRequestedSize > info.uBufferSize ||
        info.pBuffer == nullptr)
        return SE_Fail;
    uint32_t requested = info.uRequestedSize;
    // A read that runs over the end is shortened: with a size of 1000, 512 bytes asked for at 900
    // become 100. The check above guarantees a position below the size, so the subtraction cannot
    // wrap.
    if (info.uFilePosition + requested > size)
        requested = uint32_t(size - info.uFilePosition);

    auto* task = new ADSndFileTask;
    task->mpHandle = handle;
    // The base is where the file's own position 0 lies in the file that holds it. Indirect handles
    // carry the streamed flag too, so they must be tested first or they would be cast to the wrong
    // kind.
    if (handle->IsIndirect())
        task->muiBaseOffset = 0;
    else if (handle->IsStreamed())
        task->muiBaseOffset = static_cast<ADSndStreamingFileHandle*>(handle)->mRecord.muiRecordOffset;
    else
        task->muiBaseOffset = static_cast<ADSndInMemoryFileHandle*>(handle)->muiDataOffset;
    task->mInfo = info;
    // Only the task's copy is shortened; the caller's info keeps the size it asked for.
    task->mInfo.uRequestedSize = requested;
    // The priority also decides who does the work: the highest list is the streaming thread's, the
    // low one is reached through ProcessPriority.
    PushPendingFileTask(task, handle->IsStreamed() ? RZ_DISCARDABLE_PRIORITY_HIGHEST : RZ_DISCARDABLE_PRIORITY_LOW);
    return SE_Success;
}

SERESULT ADSndFileReader::Write(SeFileDesc&, const SeIoHeuristics&, SeAsyncIOTransferInfo&)
{
    return SE_Fail;
}

uint32_t ADSndFileReader::GetBlockSize(SeFileDesc&)
{
    return kBlockSize;
}

void ADSndFileReader::Cancel(SeFileDesc& desc, SeAsyncIOTransferInfo& info, bool& cancelAll)
{
    const auto* handle = static_cast<const ADSndFileHandle*>(desc.hFile);
    // Whoever set the closing flag also cancels the file's tasks, so nothing is left to mark here.
    if (handle == nullptr || handle->IsClosing())
        return;
    BUScopedLock lists(mPendingLock);
    for (PendingList& list : maPending) {
        for (ADSndFileTask* task = list.mpHead; task != nullptr; task = task->mpNext) {
            if (task->mpHandle != handle || (!cancelAll && task->mInfo.uFilePosition != info.uFilePosition))
                continue;
            BUScopedLock guard(task->mLock);
            task->mucState.store(ADSndFileTask::kCancelRequested);
            break;
        }
    }
}

SERESULT ADSndFileReader::Close(SeFileDesc& desc)
{
    auto* handle = static_cast<ADSndFileHandle*>(desc.hFile);
    if (handle == nullptr)
        return SE_Fail;
    // Set before the tasks are detached, so a Read that starts from here on is refused instead of
    // queueing a task for a dying handle.
    handle->muiFlags.fetch_or(ADSndFileHandle::kFlagClosing);
    DetachTasks(handle);
    RemoveOpenHandle(handle);
    // A thread still inside one of its tasks may read the handle: it goes
    // only once they are all out.
    while (HandleInProcess(handle))
        SleepMs(kCloseSliceMs);
    if (handle->IsStreamed() && !handle->IsIndirect()) {
        auto* streamed = static_cast<ADSndStreamingFileHandle*>(handle);
        ReleaseCachedStream(*streamed);
        // A file that was never read has no extra header loaded, and its id still holds the marker
        // for none.
        if (streamed->muiExtraHeaderId != ADSndStreamingFileHandle::kNoExtraHeader && gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->UnloadExtraHeaderInfos(streamed->muiExtraHeaderId);
    } else if (!handle->IsStreamed()) {
        auto* inMemory = static_cast<ADSndInMemoryFileHandle*>(handle);
        // Undoes OpenPackageFile in reverse: the stream user on the package first, then the bank
        // reference.
        inMemory->mpPackage->miStreamUsers.fetch_sub(1);
        inMemory->mpResource->Release();
    }
    delete handle;
    // A second Close of the same descriptor then fails instead of deleting the handle again.
    desc.hFile = nullptr;
    return SE_Success;
}

// The handle's tasks lose it: they complete cancelled, and no thread that
// picks them up later follows it.
void ADSndFileReader::DetachTasks(ADSndFileHandle* handle)
{
    BUScopedLock lists(mPendingLock);
    for (PendingList& list : maPending) {
        for (ADSndFileTask* task = list.mpHead; task != nullptr; task = task->mpNext) {
            if (task->mpHandle != handle)
                continue;
            // Waits for a thread that holds this task's lock, so the handle pointer does not
            // change under it.
            BUScopedLock guard(task->mLock);
            task->mpHandle = nullptr;
            // Kept so that HandleInProcess can still match the task to its former file; it is
            // compared there, not followed.
            task->mpClosedHandle = handle;
            task->mucState.store(ADSndFileTask::kCancelRequested);
        }
    }
}

// Matches on mpClosedHandle, so the answer means something only after DetachTasks. A detached task
// that no thread is inside does not count: it may outlive the handle in its list, since it no
// longer points to it.
bool ADSndFileReader::HandleInProcess(const ADSndFileHandle* handle)
{
    BUScopedLock lists(mPendingLock);
    for (const PendingList& list : maPending) {
        for (const ADSndFileTask* task = list.mpHead; task != nullptr; task = task->mpNext) {
            if (task->mpClosedHandle == handle && task->miInProcess.load() != 0)
                return true;
        }
    }
    return false;
}

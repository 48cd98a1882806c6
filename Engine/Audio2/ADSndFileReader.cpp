#include "Engine/Audio2/ADSndFileReader.h"

#include <cstring>

#include <nn/os.h>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADSndFileHandle.h"
#include "Engine/Audio2/ADSndFileTask.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZAudioBankBase.h"
#include "Engine/Resources/RZDiscardableDataLoadingThread.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"

using namespace SEStreamMgrStandIn;

namespace {

constexpr uint32_t kPackageCachePriority = 100;
constexpr const char* kThreadName = "FileReaderStreaming";

// The audio manager's streaming-device lock, for the scope (none without a manager).
class StreamingDeviceGuard {
public:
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
    StreamingDeviceGuard(const StreamingDeviceGuard&) = delete;
    StreamingDeviceGuard& operator=(const StreamingDeviceGuard&) = delete;

private:
    ADAudio2Mgr* mpMgr;
};

void SleepMs(int64_t ms)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(ms));
}

unsigned Bucket(const ADSndFileHandle* handle)
{
    return unsigned(reinterpret_cast<uintptr_t>(handle) % ADSndFileReader::kOpenHandleBuckets);
}

// The queue key of a task's source: the resource of a package file, one
// key for every streamed and indirect file.
const void* SourceKey(const ADSndFileTask& task)
{
    static const int sStreamedKey = 0;
    if (task.mpHandle == nullptr || task.mpHandle->IsStreamed())
        return &sStreamedKey;
    return static_cast<const ADSndInMemoryFileHandle*>(task.mpHandle)->mpResource;
}

bool IsStreamedTask(const ADSndFileTask& task)
{
    return task.mpHandle != nullptr && task.mpHandle->IsStreamed();
}

} // namespace

ADSndFileReader::ADSndFileReader()
{
    ADSndFileTask::StaticInit();
    ADSndInMemoryFileHandle::StaticInit();
    ADSndStreamingFileHandle::StaticInit();
    ADSndIndirectStreamFileHandle::StaticInit();
}

ADSndFileReader::~ADSndFileReader()
{
    Term();
}

SERESULT ADSndFileReader::Init(const SeDeviceSettings& settings, bool)
{
    // Only the deferred device: the reads are queued and answered later.
    if (settings.uSchedulerTypeFlags != kSchedulerDeferredLinedUp)
        return SE_Fail;
    mbInitialised = true;
    RegisterLoadingManager();
    mThread.Rearm();
    mThread.Create(kThreadPriority, kThreadStackSize + BUThreadBC::GetExtraStackSize(), kThreadName);
    mbThreadStarted = true;
    SetFileLocationResolver(this);
    miDeviceID = CreateDevice(settings, this);
    return miDeviceID != kInvalidDeviceID ? SE_Success : SE_Fail;
}

void ADSndFileReader::Term()
{
    if (!mbInitialised)
        return;
    UnregisterLoadingManager();
    CancelAllPendingIO(true);
    if (mbThreadStarted) {
        mThread.RequestStop();
        mWakeEvent.Signal();
        mThread.JoinThread();
        mbThreadStarted = false;
    }
    if (GetFileLocationResolver() == this)
        SetFileLocationResolver(nullptr);
    if (miDeviceID != kInvalidDeviceID)
        DestroyDevice(miDeviceID);
    miDeviceID = kInvalidDeviceID;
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
                if (task->mpHandle != nullptr)
                    task->mpHandle->muiFlags.fetch_or(ADSndFileHandle::kFlagClosing);
                task->mucState.store(ADSndFileTask::kCancelRequested);
            }
        }
    }
    if (wait)
        DrainPending();
}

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
            const ADSndFileHandle* handle = task->mpHandle;
            if (handle != nullptr && handle->IsIndirect() &&
                static_cast<const ADSndIndirectStreamFileHandle*>(handle)->mInfos.muiFileId == id)
                task->mucState.store(ADSndFileTask::kCancelRequested);
        }
    }
}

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

unsigned ADSndFileReader::ProcessPriority(RZResDiscardablePriority_e priority, bool busy)
{
    if (busy)
        return 0;
    return ProcessPendingTasks(priority, false);
}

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
    out.hFile = nullptr;
    out.deviceID = uint32_t(miDeviceID);
    if (flags == nullptr)
        return SE_Fail;
    if (flags->uCodecID == kCodecPackageFile)
        return OpenPackageFile(fileID, out);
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
    if (gpAudioBankMgrPtr->FindIndirectStream(fileID, infos)) {
        auto* handle = new ADSndIndirectStreamFileHandle;
        handle->mInfos = infos;
        out.hFile = handle;
        out.iFileSize = int64_t(handle->GetFileSize());
        AddOpenHandle(handle);
        return SE_Success;
    }
    ADStreamFileOffset record;
    if (!gpAudioBankMgrPtr->FindStreamFileOffset(fileID, record))
        return SE_Fail;
    auto* handle = new ADSndStreamingFileHandle;
    handle->mRecord = record;
    handle->mRecord.mpNext = nullptr;
    out.hFile = handle;
    out.iFileSize = int64_t(handle->GetFileSize());
    AddOpenHandle(handle);
    return SE_Success;
}

void ADSndFileReader::AddOpenHandle(ADSndFileHandle* handle)
{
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
    if (info.uFilePosition + requested > size)
        requested = uint32_t(size - info.uFilePosition);

    auto* task = new ADSndFileTask;
    task->mpHandle = handle;
    if (handle->IsIndirect())
        task->muiBaseOffset = 0;
    else if (handle->IsStreamed())
        task->muiBaseOffset = static_cast<ADSndStreamingFileHandle*>(handle)->mRecord.muiRecordOffset;
    else
        task->muiBaseOffset = static_cast<ADSndInMemoryFileHandle*>(handle)->muiDataOffset;
    task->mInfo = info;
    task->mInfo.uRequestedSize = requested;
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
    handle->muiFlags.fetch_or(ADSndFileHandle::kFlagClosing);
    DetachTasks(handle);
    RemoveOpenHandle(handle);
    // A thread still inside one of its tasks may read the handle: it goes
    // only once they are all out.
    while (HandleInProcess(handle))
        SleepMs(kCloseSliceMs);
    if (handle->IsStreamed() && !handle->IsIndirect()) {
        auto* streamed = static_cast<ADSndStreamingFileHandle*>(handle);
        if (streamed->muiExtraHeaderId != ADSndStreamingFileHandle::kNoExtraHeader && gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->UnloadExtraHeaderInfos(streamed->muiExtraHeaderId);
    } else if (!handle->IsStreamed()) {
        auto* inMemory = static_cast<ADSndInMemoryFileHandle*>(handle);
        inMemory->mpPackage->miStreamUsers.fetch_sub(1);
        inMemory->mpResource->Release();
    }
    delete handle;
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
            BUScopedLock guard(task->mLock);
            task->mpHandle = nullptr;
            task->mpClosedHandle = handle;
            task->mucState.store(ADSndFileTask::kCancelRequested);
        }
    }
}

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

// Reads of one source stay in ascending file order; other tasks keep their
// arrival order.
void ADSndFileReader::PushPendingFileTask(ADSndFileTask* task, RZResDiscardablePriority_e priority)
{
    BU_ASSERT(priority < RZ_DISCARDABLE_PRIORITY_COUNT, "a pending list");
    const bool streamed = IsStreamedTask(*task);
    {
        BUScopedLock lists(mPendingLock);
        PendingList& list = maPending[priority];
        const void* key = SourceKey(*task);
        const uint64_t offset = task->muiBaseOffset + task->mInfo.uFilePosition;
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
// linked meanwhile (the completion step passes over it).
unsigned ADSndFileReader::ProcessList(RZResDiscardablePriority_e priority, bool streamed)
{
    BU_ASSERT(priority < RZ_DISCARDABLE_PRIORITY_COUNT, "a pending list");
    const TaskType type = streamed ? kTaskStreamed : kTaskPackage;
    unsigned done = 0;
    ADSndFileTask* next = nullptr;
    {
        BUScopedLock lists(mPendingLock);
        next = maPending[priority].mpHead;
    }
    for (;;) {
        ADSndFileTask* task = nullptr;
        {
            BUScopedLock lists(mPendingLock);
            for (; next != nullptr; next = next->mpNext) {
                if (next->mucState.load() == ADSndFileTask::kPending && IsStreamedTask(*next) == streamed)
                    break;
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
            uint8_t processing = ADSndFileTask::kProcessing;
            if (!performed)
                task->mucState.compare_exchange_strong(processing, ADSndFileTask::kPending);
            else
                task->mucState.compare_exchange_strong(processing, ADSndFileTask::kDone);
        }
        if (performed)
            ++done;
        task->miInProcess.fetch_sub(1);
        next = task->mpNext;
    }
}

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
    STIOStream* stream =
        gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->GetIOStream(streamed->mRecord.muiFileId) : nullptr;
    // Position 0 of the sound engine is the first byte of the audio data.
    const uint64_t offset = task->muiBaseOffset + task->mInfo.uFilePosition +
                            (streamed->mRecord.muiDataOffset - streamed->mRecord.muiRecordOffset);
    if (stream != nullptr && task->mInfo.uFilePosition == 0 &&
        streamed->muiExtraHeaderId == ADSndStreamingFileHandle::kNoExtraHeader)
        ReadStreamedHeader(*stream, *streamed);
    ReadTask(task, stream, offset, handle->muiOpenSerial, type);
    return true;
}

// Asks the owner whether the bytes are there (not yet: retried later), then
// has them copied.
bool ADSndFileReader::ProcessIndirect(ADSndFileTask* task, ADSndIndirectStreamFileHandle& handle)
{
    const ADIndirectStreamInfos& infos = handle.mInfos;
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
    if (task->mucState.load() != ADSndFileTask::kProcessing)
        return;
    std::memcpy(task->mInfo.pBuffer, source, task->mInfo.uRequestedSize);
    ADFlushDataCache(task->mInfo.pBuffer, task->mInfo.uRequestedSize);
    task->muiTransferred = task->mInfo.uRequestedSize;
}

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
    mWakeEvent.Clear();
    unsigned done = 0;
    for (int priority = RZ_DISCARDABLE_PRIORITY_HIGHEST; priority >= int(RZ_DISCARDABLE_PRIORITY_LOWEST); --priority)
        done += ProcessList(static_cast<RZResDiscardablePriority_e>(priority), true);
    if (AnyPending()) {
        if (done == 0)
            SleepMs(kIdleSliceMs);
        return;
    }
    // Nothing queued: wait for a streamed task or the stop request (a stop
    // asked before this point is not waited for).
    if (!mThread.IsStopRequested())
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
    for (unsigned i = 0; i < count; ++i) {
        if (completed[i].info.pCallback != nullptr)
            completed[i].info.pCallback(&completed[i].info, completed[i].result);
    }
}

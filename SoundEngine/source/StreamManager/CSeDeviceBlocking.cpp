/*
 * Serves streams one transfer at a time. PerformIO picks and pins a task, and Serve opens its
 * file, asks it for a view through PrepareTransfer, runs the hook's blocking read or write, and
 * reports through the task's Update. The CreateMemView methods fill the single m_currentTransfer
 * record for the task; a null transfer with a valid view means that the cache already had the
 * data. Locks nest as task list, task status, then m_lockSems, and Serve takes none of them around
 * the hook call.
 */
#include "StreamManager/CSeDeviceBlocking.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/CSeAutoStmBase.h"
#include "StreamManager/CSeStdStmBlocking.h"
#include "StreamManager/CSeStreamMgr.h"

SERESULT CSeDeviceBlocking::Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook)
{
    const SERESULT result = CSeDeviceBase::Init(settings, deviceID, hook);
    if (result != SE_Success)
        return result;
    // One more than the I/O memory manager counts: a standard transfer takes its view from this
    // pool too, over a block its caller passes in.
    return AllocViews(m_mgrMemIO.NumViewsAvail() + 1);
}

void CSeDeviceBlocking::Destroy()
{
    TermBase();
    SeDelete(CSeStreamMgr::m_streamMgrPoolId, this);
}

CSeStmTask* CSeDeviceBlocking::CreateStd(SeFileDesc* fileDesc, SeOpenMode openMode, SE::ISeStdStream*& out)
{
    void* memory = AllocTask(sizeof(CSeStdStmBlocking), CSeStmTask::kMaxPriority);
    if (memory == nullptr)
        return nullptr;
    auto* stream = new (memory) CSeStdStmBlocking;
    if (stream->Init(this, fileDesc, openMode) != SE_Success) {
        // The caller keeps the descriptor on failure, so the stream must let go of it before it is
        // deleted.
        stream->DetachFileDesc();
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, stream);
        return nullptr;
    }
    // From here on the I/O thread can pick the stream, so it has to be fully set up.
    AddTask(stream);
    out = stream;
    return stream;
}

CSeStmTask* CSeDeviceBlocking::CreateAuto(SeFileDesc* fileDesc, uint32_t cacheFileID,
                                          const SeAutoStmHeuristics& heuristics, SeAutoStmBufSettings* bufferSettings,
                                          SE::ISeAutoStream*& out)
{
    if (!m_mgrMemIO.HasIOMemory())
        return nullptr;
    void* memory = AllocTask(sizeof(CSeAutoStmBlocking), heuristics.priority);
    if (memory == nullptr)
        return nullptr;
    auto* stream = new (memory) CSeAutoStmBlocking;
    if (stream->Init(this, fileDesc, cacheFileID, heuristics, bufferSettings, m_uGranularity) != SE_Success) {
        stream->DetachFileDesc();
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, stream);
        return nullptr;
    }
    AddTask(stream);
    out = stream;
    return stream;
}

void CSeDeviceBlocking::FillTransfer(CSeStmTask* task, uint64_t position, uint32_t bufferSize, uint32_t requestedSize,
                                     void* address)
{
    // The sector is widened before the product, which could pass 32 bits. Sector 10 with blocks of
    // 2048 and position 4096 gives 20480 + 4096 = 24576.
    m_currentTransfer.info.uFilePosition =
        position + uint64_t(task->GetFileDesc()->uSector) * task->GetBlockSizeOfHook();
    m_currentTransfer.info.uBufferSize = bufferSize;
    m_currentTransfer.info.uRequestedSize = requestedSize;
    m_currentTransfer.pAddress = address;
}

CSeStmMemView* CSeDeviceBlocking::CreateMemViewAuto(CSeStmTask* task, uint32_t fileID, uint64_t position,
                                                    uint32_t minSize, uint32_t requiredAlign, uint32_t& ioRequestedSize,
                                                    CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    BUScopedLock sems(m_lockSems);
    CSeStmMemView* view = PopView();
    if (view == nullptr) {
        NotifyMemIdle();
        return nullptr;
    }
    view->m_pOwner = task;
    view->m_eStatus = TransferStatus_Pending;
    SeMemBlock* block = nullptr;
    if (m_mgrMemIO.UseCache() && fileID != SE_INVALID_FILE_ID) {
        const uint32_t offset =
            m_mgrMemIO.GetCachedBlock(fileID, position, minSize, requiredAlign, ioRequestedSize, block);
        if (block != nullptr) {
            // On a cache hit outTransfer stays null and the view stays pending; Serve then skips
            // the hook, and the automatic stream's Update makes the view ready.
            view->m_pBlock = block;
            view->m_uOffsetInBlock = offset;
            return view;
        }
    }
    block = m_mgrMemIO.GetOldestFreeBlock();
    if (block == nullptr) {
        PushView(view);
        NotifyMemIdle();
        return nullptr;
    }
    FillTransfer(task, position, m_uGranularity, ioRequestedSize, block->pData);
    // The block is tagged before its data is read, so Serve has to untag it when the read fails.
    m_mgrMemIO.TagBlock(block, &m_currentTransfer, fileID, position, ioRequestedSize);
    view->m_pBlock = block;
    view->m_uOffsetInBlock = 0;
    outTransfer = &m_currentTransfer;
    return view;
}

CSeStmMemView* CSeDeviceBlocking::CreateMemViewStd(CSeStmTask* task, SeMemBlock* block, uint32_t dataOffset,
                                                   uint64_t position, uint32_t bufferSize, uint32_t requestedSize,
                                                   CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    BUScopedLock sems(m_lockSems);
    CSeStmMemView* view = PopView();
    if (view == nullptr)
        return nullptr;
    FillTransfer(task, position, bufferSize, requestedSize, block->pData + dataOffset);
    block->pTransfer = &m_currentTransfer;
    view->m_pOwner = task;
    view->m_pBlock = block;
    view->m_uOffsetInBlock = dataOffset;
    view->m_eStatus = TransferStatus_Pending;
    outTransfer = &m_currentTransfer;
    return view;
}

void CSeDeviceBlocking::PerformIO()
{
    // The list is held only while the task is chosen: the task stays pinned
    // while the hook opens and reads, so streams created or destroyed
    // meanwhile do not wait for the transfer.
    float deadline = 0.0f;
    CSeStmTask* task = nullptr;
    {
        BUScopedLock guard(m_lockTasksList);
        // SchedulerFindNextTask takes the same lock again, so this relies on a lock that its owner
        // can re-enter. Holding it until m_pTaskInIO is set leaves no gap in which a cleanup could
        // free the task.
        task = SchedulerFindNextTask(deadline);
        if (task == nullptr)
            return;
        BU_ASSERT(m_pTaskInIO == nullptr, "one transfer at a time on a blocking device");
        m_pTaskInIO = task;
    }
    Serve(task, deadline);
    BUScopedLock guard(m_lockTasksList);
    m_pTaskInIO = nullptr;
}

void CSeDeviceBlocking::Serve(CSeStmTask* task, float deadline)
{
    // The task's Update lowers the count again, so each way out of Serve calls it exactly once.
    IncrementIOCount();
    if (task->EnsureFileIsOpen() != SE_Success) {
        task->Update(nullptr, SE_Fail, false);
        return;
    }
    SeFileDesc* desc = nullptr;
    CSeLowLevelTransfer* prepared = nullptr;
    CSeStmMemView* view = nullptr;
    SeIoHeuristics heuristics;
    bool write = false;
    {
        BUScopedLock status(task->m_lockStatus);
        view = task->PrepareTransfer(desc, prepared);
        heuristics.fDeadline = deadline;
        heuristics.priority = task->GetPriority();
        write = task->IsWriteOp();
    }
    if (view == nullptr) {
        // No view means nothing to transfer now, for example at the end of the file or with no
        // free block; Update still has to run.
        task->Update(nullptr, SE_Cancelled, false);
        return;
    }
    SERESULT result = SE_Success;
    if (prepared != nullptr) {
        auto* hook = static_cast<ISeIOHookBlocking*>(m_pLowLevelHook);
        result = write ? hook->Write(*desc, heuristics, m_currentTransfer.pAddress, m_currentTransfer.info)
                       : hook->Read(*desc, heuristics, m_currentTransfer.pAddress, m_currentTransfer.info);
        if (result != SE_Success)
            result = SE_Fail;
        BUScopedLock sems(m_lockSems);
        // The link must not outlive the transfer, as m_currentTransfer is reused for the next one.
        view->m_pBlock->pTransfer = nullptr;
        // A failed read leaves the block without valid data, so its tag must go or a later cache
        // lookup could return it.
        if (result != SE_Success)
            m_mgrMemIO.UntagBlock(view->m_pBlock);
    }
    task->Update(view, result, prepared != nullptr);
}

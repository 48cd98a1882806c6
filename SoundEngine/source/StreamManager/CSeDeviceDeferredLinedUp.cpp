/*
 * Feeds file transfers to an asynchronous hook, with several in flight at once. PerformIO picks a
 * task, has it prepare a view and a transfer, and sends the transfer to the hook, whose answer
 * comes back through LLIOCallback. CreateMemViewAuto and CreateMemViewStd build that pair: the
 * first on a block of the device's I/O memory, the second on the stream's own buffer. Views,
 * blocks and transfers come from pools shared under m_lockSems, so a step that fails halfway must
 * hand back what it took before the lock is released.
 */
#include "StreamManager/CSeDeviceDeferredLinedUp.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/CSeAutoStmBase.h"
#include "StreamManager/CSeStdStmDeferredLinedUp.h"
#include "StreamManager/CSeStreamMgr.h"

SERESULT CSeDeviceDeferredLinedUp::Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook)
{
    // Zero is refused before the base is set up, since an empty transfer pool could never serve a
    // request.
    if (settings.uMaxConcurrentIO == 0)
        return SE_InvalidParameter;
    const SERESULT result = CSeDeviceBase::Init(settings, deviceID, hook);
    if (result != SE_Success)
        return result;
    const uint32_t count = settings.uMaxConcurrentIO;
    m_pTransfersMem = static_cast<CSeLowLevelTransferDeferred*>(
        SE::MemoryMgr::Malloc(CSeStreamMgr::m_streamMgrPoolId, count * sizeof(CSeLowLevelTransferDeferred)));
    if (m_pTransfersMem == nullptr)
        return SE_Fail;
    // The transfers are built in place in a single allocation, so they are freed as a whole and
    // never one by one. Each goes to the head of the list: a count of 3 leaves the order 2, 1, 0.
    for (uint32_t i = 0; i < count; ++i) {
        auto* transfer = new (&m_pTransfersMem[i]) CSeLowLevelTransferDeferred;
        transfer->m_pDevice = this;
        transfer->pNextTransfer = m_poolTransfers;
        m_poolTransfers = transfer;
    }
    // The two needs are added because a view on cached data can exist without a transfer, and a
    // standard stream's view without an I/O block. With 8 transfers and 32 views from the I/O
    // memory, 40 are allocated.
    return AllocViews(count + m_mgrMemIO.NumViewsAvail());
}

void CSeDeviceDeferredLinedUp::Destroy()
{
    TermBase();
    SE::MemoryMgr::Free(CSeStreamMgr::m_streamMgrPoolId, m_pTransfersMem);
    m_pTransfersMem = nullptr;
    m_poolTransfers = nullptr;
    // The device deletes itself here, so neither this method nor its caller may touch a member
    // afterwards.
    SeDelete(CSeStreamMgr::m_streamMgrPoolId, this);
}

CSeStmTask* CSeDeviceDeferredLinedUp::CreateStd(SeFileDesc* fileDesc, SeOpenMode openMode, SE::ISeStdStream*& out)
{
    void* memory = AllocTask(sizeof(CSeStdStmDeferredLinedUp), CSeStmTask::kMaxPriority);
    if (memory == nullptr)
        return nullptr;
    auto* stream = new (memory) CSeStdStmDeferredLinedUp;
    if (stream->Init(this, fileDesc, openMode) != SE_Success) {
        // The descriptor stays the caller's.
        stream->DetachFileDesc();
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, stream);
        return nullptr;
    }
    // The stream joins the task list only once it is initialised, because from then on the
    // scheduler can choose it.
    AddTask(stream);
    out = stream;
    return stream;
}

CSeStmTask* CSeDeviceDeferredLinedUp::CreateAuto(SeFileDesc* fileDesc, uint32_t cacheFileID,
                                                 const SeAutoStmHeuristics& heuristics,
                                                 SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out)
{
    // Automatic streams read into the device's blocks, so a device set up with no I/O memory
    // cannot host them. CreateStd has no such test because a standard stream brings its own
    // buffer.
    if (!m_mgrMemIO.HasIOMemory())
        return nullptr;
    void* memory = AllocTask(sizeof(CSeAutoStmDeferredLinedUp), heuristics.priority);
    if (memory == nullptr)
        return nullptr;
    auto* stream = new (memory) CSeAutoStmDeferredLinedUp;
    if (stream->Init(this, fileDesc, cacheFileID, heuristics, bufferSettings, m_uGranularity) != SE_Success) {
        // The stream lets go of the descriptor before it is deleted, so a failed creation leaves
        // it with the caller, as in CreateStd.
        stream->DetachFileDesc();
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, stream);
        return nullptr;
    }
    AddTask(stream);
    out = stream;
    return stream;
}

void CSeDeviceDeferredLinedUp::PushTransfer(CSeLowLevelTransferDeferred* transfer)
{
    transfer->pNextTransfer = m_poolTransfers;
    m_poolTransfers = transfer;
}

uint32_t CSeDeviceDeferredLinedUp::FreeTransferCount()
{
    // No count is kept; the list is walked each time, and m_lockSems keeps the links steady
    // meanwhile.
    uint32_t count = 0;
    for (CSeLowLevelTransferDeferred* t = m_poolTransfers; t != nullptr; t = t->pNextTransfer)
        ++count;
    return count;
}

CSeLowLevelTransferDeferred* CSeDeviceDeferredLinedUp::PopTransfer(CSeStmTask* task, uint64_t position,
                                                                   uint32_t bufferSize, uint32_t requestedSize,
                                                                   uint8_t* buffer)
{
    CSeLowLevelTransferDeferred* transfer = m_poolTransfers;
    BU_ASSERT(transfer != nullptr, "the concurrency gate leaves a transfer free");
    if (transfer == nullptr)
        return nullptr;
    m_poolTransfers = transfer->pNextTransfer;
    transfer->pNextTransfer = nullptr;
    SeFileDesc* desc = task->GetFileDesc();
    // A pooled transfer still carries the values of its last use, so the info block, the observers
    // and both flags are all reset before it goes out again.
    transfer->info = SeAsyncIOTransferInfo{};
    transfer->info.pBuffer = buffer;
    // The hook gets an absolute position, while streams count from the start of their own data.
    // With sector 10, a hook block size of 2048 and position 4096 this gives 20480 + 4096 = 24576.
    // The sector is widened to 64 bits first so that the product does not wrap.
    transfer->info.uFilePosition = position + uint64_t(desc->uSector) * task->GetBlockSizeOfHook();
    transfer->info.uBufferSize = bufferSize;
    transfer->info.uRequestedSize = requestedSize;
    transfer->info.pCallback = &CSeLowLevelTransferDeferred::LLIOCallback;
    // The callback receives only the info block, and the cookie leads it back to this transfer.
    transfer->info.pCookie = transfer;
    transfer->m_observers = nullptr;
    transfer->m_pOwner = task;
    transfer->m_bWasLLIOCancelCalled = false;
    transfer->m_bWasSentToLLIO = false;
    return transfer;
}

CSeStmMemView* CSeDeviceDeferredLinedUp::CreateMemViewAuto(CSeStmTask* task, uint32_t fileID, uint64_t position,
                                                           uint32_t bufferSize, uint32_t minSize,
                                                           uint32_t requiredAlign, uint32_t& ioRequestedSize,
                                                           CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    BUScopedLock sems(m_lockSems);
    CSeStmMemView* view = PopView();
    // With no view left, automatic streams stop waking the I/O thread until NotifyMemChange;
    // otherwise it would keep retrying in vain.
    if (view == nullptr) {
        NotifyMemIdle();
        return nullptr;
    }
    view->m_pOwner = task;
    SeMemBlock* block = nullptr;
    if (m_mgrMemIO.UseCache() && fileID != SE_INVALID_FILE_ID) {
        // On a hit this also changes ioRequestedSize to the bytes the block really offers and
        // takes a reference on the block.
        const uint32_t offset =
            m_mgrMemIO.GetCachedBlock(fileID, position, minSize, requiredAlign, ioRequestedSize, block);
        // If the block's data has already arrived, outTransfer stays null, which tells the caller
        // that there is nothing to send.
        if (block != nullptr) {
            view->m_pBlock = block;
            view->m_uOffsetInBlock = offset;
            view->m_eStatus = TransferStatus_Pending;
            if (auto* transfer = static_cast<CSeLowLevelTransferDeferred*>(block->pTransfer)) {
                // Still being filled: wait for the same transfer.
                view->pNextObserver = transfer->m_observers;
                transfer->m_observers = view;
                outTransfer = transfer;
            }
            return view;
        }
    }
    block = m_mgrMemIO.GetOldestFreeBlock();
    if (block == nullptr) {
        PushView(view);
        NotifyMemIdle();
        return nullptr;
    }
    CSeLowLevelTransferDeferred* transfer = PopTransfer(task, position, bufferSize, ioRequestedSize, block->pData);
    if (transfer == nullptr) {
        // The block has not been retagged yet, so it goes back still describing its earlier data.
        m_mgrMemIO.ReleaseBlock(block);
        PushView(view);
        return nullptr;
    }
    // The hook may use the whole block, whatever buffer size the caller passed.
    transfer->info.uBufferSize = m_uGranularity;
    // Tagging comes before the data arrives, so another stream asking for the same range can find
    // the block and join this transfer.
    m_mgrMemIO.TagBlock(block, transfer, fileID, position, ioRequestedSize);
    view->m_pBlock = block;
    view->m_uOffsetInBlock = 0;
    view->m_eStatus = TransferStatus_Pending;
    view->pNextObserver = nullptr;
    transfer->m_observers = view;
    outTransfer = transfer;
    return view;
}

CSeStmMemView* CSeDeviceDeferredLinedUp::CreateMemViewStd(CSeStmTask* task, SeMemBlock* block, uint32_t dataOffset,
                                                          uint64_t position, uint32_t bufferSize,
                                                          uint32_t requestedSize, CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    BUScopedLock sems(m_lockSems);
    CSeStmMemView* view = PopView();
    if (view == nullptr)
        return nullptr;
    SeMemBlock* used = block;
    // The stream's buffer already has a transfer in flight, and a descriptor can name only one.
    // The new transfer gets a temporary descriptor over the same memory.
    if (block->pTransfer != nullptr) {
        used = CSeIOMemMgr::CloneTempBlock(block);
        if (used == nullptr) {
            PushView(view);
            return nullptr;
        }
    }
    CSeLowLevelTransferDeferred* transfer =
        PopTransfer(task, position, bufferSize, requestedSize, block->pData + dataOffset);
    if (transfer == nullptr) {
        // This frees the descriptor only if one was cloned; the stream's own block is left alone.
        CSeIOMemMgr::DestroyTempBlock(block, used);
        PushView(view);
        return nullptr;
    }
    used->pTransfer = transfer;
    view->m_pOwner = task;
    view->m_pBlock = used;
    view->m_uOffsetInBlock = dataOffset;
    view->m_eStatus = TransferStatus_Pending;
    view->pNextObserver = nullptr;
    transfer->m_observers = view;
    outTransfer = transfer;
    return view;
}

void CSeDeviceDeferredLinedUp::PerformIO()
{
    // The task list stays locked so that no client frees the task meanwhile.
    BUScopedLock guard(m_lockTasksList);
    float deadline = 0.0f;
    CSeStmTask* task = SchedulerFindNextTask(deadline);
    if (task == nullptr)
        return;
    // The operation is counted before its outcome is known. Each path from here on therefore ends
    // in the task's Update or in the transfer's callback, even when nothing was sent.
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
        // The view creation calls require the status lock. Priority and direction are read under
        // it too, so they match the prepared transfer, and it is released before Update or Execute
        // runs.
        BUScopedLock status(task->m_lockStatus);
        view = task->PrepareTransfer(desc, prepared);
        heuristics.fDeadline = deadline;
        heuristics.priority = task->GetPriority();
        write = task->IsWriteOp();
    }
    if (view == nullptr) {
        task->Update(nullptr, SE_Cancelled, false);
        return;
    }
    if (prepared == nullptr) {
        // The data is in the I/O cache.
        task->Update(view, SE_Success, false);
        return;
    }
    auto* transfer = static_cast<CSeLowLevelTransferDeferred*>(prepared);
    // When the hook refuses the transfer, the callback is run by hand, so a failure at the start
    // takes the same completion path as one reported later.
    if (transfer->Execute(static_cast<ISeIOHookDeferred*>(m_pLowLevelHook), *desc, heuristics, write) != SE_Success)
        CSeLowLevelTransferDeferred::LLIOCallback(&transfer->info, SE_Fail);
}

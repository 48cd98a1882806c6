/*
 * Takes a deferred transfer from the hook call to its end. Execute marks it sent under m_lockSems,
 * so views sharing it cannot send it twice; the callback finds it again through the cookie, and
 * Update passes the result to the observers.
 */
#include "StreamManager/CSeLowLevelTransfer.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeDeviceDeferredLinedUp.h"
#include "StreamManager/CSeStmTask.h"

SERESULT CSeLowLevelTransferDeferred::Execute(ISeIOHookDeferred* hook, SeFileDesc& fileDesc,
                                              const SeIoHeuristics& heuristics, bool write)
{
    {
        BUScopedLock sems(m_pDevice->m_lockSems);
        if (m_bWasSentToLLIO)
            return SE_Success;
        m_bWasSentToLLIO = true;
    }
    // The callback may come before the hook returns: nothing of the
    // transfer is read after this call.
    return write ? hook->Write(fileDesc, heuristics, info) : hook->Read(fileDesc, heuristics, info);
}

void CSeLowLevelTransferDeferred::LLIOCallback(SeAsyncIOTransferInfo* info, SERESULT result)
{
    auto* transfer = static_cast<CSeLowLevelTransferDeferred*>(info->pCookie);
    transfer->Update(result == SE_Success ? SE_Success : SE_Fail);
}

void CSeLowLevelTransferDeferred::Update(SERESULT result)
{
    CSeDeviceDeferredLinedUp* device = static_cast<CSeDeviceDeferredLinedUp*>(m_pDevice);
    CSeStmMemView* observers = nullptr;
    {
        BUScopedLock sems(device->m_lockSems);
        observers = m_observers;
        m_observers = nullptr;
        BU_ASSERT(observers != nullptr, "a transfer in flight has a view waiting for it");
        SeMemBlock* block = observers->m_pBlock;
        // The block must forget the transfer before it returns to the pool, or a later cancel
        // through this block would reach a transfer already reused.
        block->pTransfer = nullptr;
        if (result != SE_Success)
            device->IOMem().UntagBlock(block);
        device->PushTransfer(this);
    }
    bool first = true;
    while (observers != nullptr) {
        // The link is read first: the owner's Update may give the view back to the pool.
        // m_lockSems is released by now because the owner takes its status lock, which comes
        // earlier in the lock order.
        CSeStmMemView* next = observers->pNextObserver;
        observers->pNextObserver = nullptr;
        observers->m_pOwner->Update(observers, result, first);
        first = false;
        observers = next;
    }
}

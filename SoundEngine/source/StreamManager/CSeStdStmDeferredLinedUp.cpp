/*
 * Sends the parts of an operation without waiting for the earlier ones. PrepareTransfer queues a
 * view for each part and sets the status to idle after the last, which stops scheduling while
 * GetStatus still answers pending until the queue is empty.
 */
#include "StreamManager/CSeStdStmDeferredLinedUp.h"

#include "StreamManager/CSeDeviceDeferredLinedUp.h"

SeStmStatus CSeStdStmDeferredLinedUp::GetStatus()
{
    BUScopedLock guard(m_lockStatus);
    return m_listPendingXfers.IsEmpty() ? m_eStmStatus : SE_StmStatusPending;
}

CSeStmMemView* CSeStdStmDeferredLinedUp::PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    outDesc = m_pFileDesc;
    uint32_t offset = 0;
    uint64_t position = 0;
    uint32_t room = 0;
    uint32_t requested = 0;
    if (!NextTransfer(offset, position, room, requested))
        return nullptr;
    auto* device = static_cast<CSeDeviceDeferredLinedUp*>(m_pDevice);
    CSeStmMemView* view = device->CreateMemViewStd(this, &m_memBlock, offset, position, room, requested, outTransfer);
    if (view == nullptr)
        return nullptr;
    m_listPendingXfers.Append(view);
    m_uTotalScheduledSize += requested;
    // A read stops at the end of the file even if the buffer is not full: with 232 bytes left and
    // a size of 512, one part ends the scheduling.
    const bool endOfFile = !m_bIsWriteOp && position + requested >= uint64_t(m_pFileDesc->iFileSize);
    if (endOfFile || m_uTotalScheduledSize >= m_memBlock.uAvailableSize)
        SetStatus(SE_StmStatusIdle);
    m_iIOStartTime = m_pDevice->GetTime();
    return view;
}

void CSeStdStmDeferredLinedUp::Destroy()
{
    bool wait = false;
    {
        BUScopedLock guard(m_lockStatus);
        m_bIsToBeDestroyed = true;
        m_bIsReadyForIO = false;
        SetStatus(SE_StmStatusCancelled);
        if (HasTransfersInFlight()) {
            SetBlockedStatus();
            // Position 0 keeps no view: those already done are given back at once, the others wait
            // for their callback in the cancelled list.
            CancelPendingTransfers(0);
            wait = true;
        }
    }
    if (wait)
        WaitForRelease();
}

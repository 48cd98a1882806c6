/*
 * Drives an operation through a single view at a time. PrepareTransfer records the view, Update
 * consumes it and clears the record, and Destroy waits while one is still out.
 */
#include "StreamManager/CSeStdStmBlocking.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeDeviceBlocking.h"

CSeStmMemView* CSeStdStmBlocking::PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    outDesc = m_pFileDesc;
    uint32_t offset = 0;
    uint64_t position = 0;
    uint32_t room = 0;
    uint32_t requested = 0;
    if (!NextTransfer(offset, position, room, requested))
        return nullptr;
    auto* device = static_cast<CSeDeviceBlocking*>(m_pDevice);
    CSeStmMemView* view = device->CreateMemViewStd(this, &m_memBlock, offset, position, room, requested, outTransfer);
    // Nothing has been counted yet, so the next call asks for the same part again.
    if (view == nullptr)
        return nullptr;
    m_uTotalScheduledSize += requested;
    m_pCurrentTransfer = view;
    m_iIOStartTime = m_pDevice->GetTime();
    return view;
}

void CSeStdStmBlocking::Update(CSeStmMemView* view, SERESULT result, bool)
{
    BUScopedLock guard(m_lockStatus);
    m_pDevice->DecrementIOCount();
    if (view != nullptr)
        AddMemView(view, result == SE_Success && view->m_eStatus != TransferStatus_Cancelled);
    // Cleared before UpdateTaskStatus, which looks at it through HasTransfersInFlight and
    // CanBeDestroyed; otherwise a destroying client would not be released.
    m_pCurrentTransfer = nullptr;
    UpdateTaskStatus(result);
}

bool CSeStdStmBlocking::CanBeDestroyed()
{
    BUScopedLock guard(m_lockStatus);
    return m_pCurrentTransfer == nullptr && !m_bTransferCancelling && !m_bIsWaiting;
}

void CSeStdStmBlocking::Destroy()
{
    bool wait = false;
    {
        BUScopedLock guard(m_lockStatus);
        m_bIsToBeDestroyed = true;
        m_bIsReadyForIO = false;
        SetStatus(SE_StmStatusCancelled);
        if (m_pCurrentTransfer != nullptr) {
            m_bTransferCancelling = true;
            SetBlockedStatus();
            wait = true;
        }
    }
    // With no transfer out, SetStatus has already handed the stream to the I/O thread, which may
    // free it once the lock is released. Only the local flag is read here.
    if (!wait)
        return;
    CSeIOThread::WaitForIOCompletion(this);
    BUScopedLock guard(m_lockStatus);
    m_bTransferCancelling = false;
    m_bIsWaiting = false;
    // Both flags must be down first, or CanBeDestroyed would still refuse and the I/O thread would
    // not be woken to free the stream.
    OnClientReleased();
}

/*
 * Reads an automatic stream on a device that runs one transfer at a time. PrepareTransfer takes a
 * view for the next file position and keeps it in m_pCurrentTransfer while the I/O thread reads
 * without the status lock; Update then hands it to AddMemView to be stored or discarded. A cancel
 * in between detaches the view, yet the stream must outlive the read, which m_bTransferCancelled
 * records until Update clears it.
 */
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeAutoStmBase.h"
#include "StreamManager/CSeDeviceBlocking.h"

bool CSeAutoStmBlocking::CanBeDestroyed()
{
    BUScopedLock guard(m_lockStatus);
    return m_pCurrentTransfer == nullptr && !m_bTransferCancelled && !m_bIsWaiting;
}

CSeStmMemView* CSeAutoStmBlocking::PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    outDesc = m_pFileDesc;
    if (m_bIsToBeDestroyed || !m_bIsReadyForIO)
        return nullptr;
    const uint64_t position = NextTransferPosition();
    const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
    if (position >= fileSize)
        return nullptr;
    // With a buffer size of 16384 and 10000 bytes left, the request is 10000, and a minimum of
    // 12000 is cut to 10000 as well, so the end of the file can still be read.
    uint32_t requested = fileSize - position < m_uBufferSize ? uint32_t(fileSize - position) : m_uBufferSize;
    const uint32_t minSize = m_uMinBufferSize < requested ? m_uMinBufferSize : requested;
    auto* device = static_cast<CSeDeviceBlocking*>(m_pDevice);
    CSeStmMemView* view =
        device->CreateMemViewAuto(this, m_fileID, position, minSize, m_uBufferAlignment, requested, outTransfer);
    if (view == nullptr)
        return nullptr;
    m_pCurrentTransfer = view;
    m_uVirtualBufferingSize += EffectiveSize(view);
    UpdateSchedulingStatus();
    m_iIOStartTime = m_pDevice->GetTime();
    return view;
}

void CSeAutoStmBlocking::Update(CSeStmMemView* view, SERESULT result, bool bRequiredLowLevelXfer)
{
    BUScopedLock guard(m_lockStatus);
    m_pDevice->DecrementIOCount();
    if (view != nullptr) {
        // After a cancel m_pCurrentTransfer is null and the view is marked cancelled, so even a
        // successful read is not stored.
        const bool store =
            result == SE_Success && m_pCurrentTransfer != nullptr && view->m_eStatus != TransferStatus_Cancelled;
        if (store && !bRequiredLowLevelXfer)
            view->m_eStatus = TransferStatus_Ready;
        AddMemView(view, store);
    }
    m_pCurrentTransfer = nullptr;
    m_bTransferCancelled = false;
    UpdateTaskStatus(result);
}

uint64_t CSeAutoStmBlocking::GetVirtualFilePosition()
{
    if (m_pCurrentTransfer != nullptr)
        return m_pCurrentTransfer->EndPosition();
    if (m_listBuffers.uCount > m_uNextToGrant)
        return m_listBuffers.pLast->EndPosition();
    return m_uNextExpectedUserPosition;
}

void CSeAutoStmBlocking::CancelPendingTransfers(uint64_t maxKeepPosition)
{
    CSeStmMemView* view = m_pCurrentTransfer;
    if (view == nullptr || view->StartPosition() < maxKeepPosition)
        return;
    // The I/O thread's completion discards it.
    view->m_eStatus = TransferStatus_Cancelled;
    OnViewCancelled(view);
    m_pCurrentTransfer = nullptr;
    m_bTransferCancelled = true;
}

void CSeAutoStmBlocking::RecomputeVirtualBuffering()
{
    uint32_t size = UngrantedEffectiveSize();
    if (m_pCurrentTransfer != nullptr)
        size += EffectiveSize(m_pCurrentTransfer);
    m_uVirtualBufferingSize = size;
}

void CSeAutoStmBlocking::FlushSmallBuffersAndPendingTransfers(uint32_t minBufferSize)
{
    uint32_t index = m_uNextToGrant;
    // The walk stops at the first small buffer, and later ones go with it to leave no gap: sizes
    // 64, 64, 8, 64 with a minimum of 16 keep the first two.
    for (CSeStmMemView* view = BufferAt(index); view != nullptr && view->Size() >= minBufferSize;
         view = view->pNextView)
        ++index;
    bool dropped = false;
    {
        BUScopedLock sems(m_pDevice->m_lockSems);
        dropped = DropBuffersFrom(index);
        if (dropped)
            m_pDevice->NotifyMemChange();
    }
    // The transfer continues the dropped data, so keeping it would leave a hole in the stream.
    if (m_pCurrentTransfer != nullptr && (dropped || m_pCurrentTransfer->Size() < minBufferSize))
        CancelPendingTransfers(0);
    UpdateSchedulingStatus();
}

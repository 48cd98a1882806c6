/*
 * Reads an automatic stream on a device that can have several of its transfers in flight. Each
 * successful PrepareTransfer appends its view to m_listPendingXfers, and GetVirtualFilePosition
 * reports the end of the last one, so requests can line up before earlier reads are done.
 * Ungranted and pending bytes together make up m_uVirtualBufferingSize, so a recount has to walk
 * both lists.
 */
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeAutoStmBase.h"
#include "StreamManager/CSeDeviceDeferredLinedUp.h"

CSeStmMemView* CSeAutoStmDeferredLinedUp::PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer)
{
    outTransfer = nullptr;
    outDesc = m_pFileDesc;
    if (m_bIsToBeDestroyed || !m_bIsReadyForIO)
        return nullptr;
    const uint64_t position = NextTransferPosition();
    const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
    if (position >= fileSize)
        return nullptr;
    uint32_t requested = fileSize - position < m_uBufferSize ? uint32_t(fileSize - position) : m_uBufferSize;
    const uint32_t minSize = m_uMinBufferSize < requested ? m_uMinBufferSize : requested;
    auto* device = static_cast<CSeDeviceDeferredLinedUp*>(m_pDevice);
    CSeStmMemView* view = device->CreateMemViewAuto(this, m_fileID, position, m_uBufferSize, minSize,
                                                    m_uBufferAlignment, requested, outTransfer);
    if (view == nullptr)
        return nullptr;
    m_listPendingXfers.Append(view);
    m_uVirtualBufferingSize += EffectiveSize(view);
    UpdateSchedulingStatus();
    m_iIOStartTime = m_pDevice->GetTime();
    return view;
}

uint64_t CSeAutoStmDeferredLinedUp::GetVirtualFilePosition()
{
    if (m_listPendingXfers.pLast != nullptr)
        return m_listPendingXfers.pLast->EndPosition();
    // m_uNextToGrant is the index of the first ungranted buffer: with 3 buffers and an index of 3
    // none is left to grant, and the client's expected position counts.
    if (m_listBuffers.uCount > m_uNextToGrant)
        return m_listBuffers.pLast->EndPosition();
    return m_uNextExpectedUserPosition;
}

void CSeAutoStmDeferredLinedUp::RecomputeVirtualBuffering()
{
    uint32_t size = UngrantedEffectiveSize();
    for (CSeStmMemView* view = m_listPendingXfers.pFirst; view != nullptr; view = view->pNextView)
        size += EffectiveSize(view);
    m_uVirtualBufferingSize = size;
}

void CSeAutoStmDeferredLinedUp::FlushSmallBuffersAndPendingTransfers(uint32_t minBufferSize)
{
    uint32_t index = m_uNextToGrant;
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
    if (dropped) {
        // Pending data follows the dropped buffers, so none of it may stay; position 0 keeps
        // nothing, as no transfer starts before it.
        CancelPendingTransfers(0);
    } else {
        for (CSeStmMemView* view = m_listPendingXfers.pFirst; view != nullptr; view = view->pNextView) {
            if (view->Size() < minBufferSize) {
                // Transfers before the first small one may stay: with starts at 0, 4096 and 8192
                // and the second too small, the limit is 4096.
                CancelPendingTransfers(view->StartPosition());
                break;
            }
        }
    }
    UpdateSchedulingStatus();
}

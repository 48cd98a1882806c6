/*
 * Runs one client operation at a time over a buffer described by m_memBlock. ExecuteOp records the
 * request and sets the status to pending, which wakes the I/O thread; NextTransfer then tells it
 * which part to send. Each finished part comes back through AddMemView, which decides whether the
 * operation is complete, and then UpdateTaskStatus, which moves the position and releases a
 * waiting client. The position therefore stays at the start of the operation until its last part
 * is consumed.
 */
#include "StreamManager/CSeStdStmBase.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeDeviceBase.h"

SERESULT CSeStdStmBase::Init(CSeDeviceBase* device, SeFileDesc* fileDesc, SeOpenMode openMode)
{
    m_bIsWriteOp = openMode == SE_OpenModeWrite || openMode == SE_OpenModeWriteOvrwr;
    m_priority = kMaxPriority;
    return InitBase(device, fileDesc);
}

void CSeStdStmBase::GetInfo(SeStreamInfo& out)
{
    BUScopedLock guard(m_lockStatus);
    out.deviceID = m_pDevice->GetDeviceID();
    out.pszName = m_pszStreamName;
    out.uSize = uint64_t(m_pFileDesc->iFileSize);
    out.bIsOpen = m_bIsFileOpen;
}

uint32_t CSeStdStmBase::GetBlockSize()
{
    return m_uLLBlockSize;
}

SERESULT CSeStdStmBase::Read(void* buffer, uint32_t reqSize, bool wait, SePriority priority, float deadlineMs,
                             uint32_t& outSize)
{
    return ExecuteOp(false, buffer, reqSize, wait, priority, deadlineMs, outSize);
}

SERESULT CSeStdStmBase::Write(void* buffer, uint32_t reqSize, bool wait, SePriority priority, float deadlineMs,
                              uint32_t& outSize)
{
    return ExecuteOp(true, buffer, reqSize, wait, priority, deadlineMs, outSize);
}

SERESULT CSeStdStmBase::ExecuteOp(bool write, void* buffer, uint32_t size, bool wait, SePriority priority,
                                  float deadlineMs, uint32_t& outSize)
{
    outSize = 0;
    if (buffer == nullptr || priority < 0 || priority > kMaxPriority || deadlineMs < 0.0f)
        return SE_InvalidParameter;
    uint32_t reported = size;
    {
        BUScopedLock guard(m_lockStatus);
        const SeStmStatus status = GetStatus();
        // An error status is not cleared here, so each later operation on the stream fails too.
        // The size must be a whole number of low-level blocks, even for a read that will pass the
        // end of the file.
        if (status == SE_StmStatusPending || status == SE_StmStatusError || size % m_uLLBlockSize != 0)
            return SE_Fail;
        m_uTotalScheduledSize = 0;
        m_bIsOpComplete = false;
        m_bIsWriteOp = write;
        m_priority = priority;
        m_fDeadline = deadlineMs;
        m_memBlock.pData = static_cast<uint8_t*>(buffer);
        m_memBlock.uAvailableSize = size;
        if (!write && m_bIsFileOpen) {
            const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
            // A read that starts at or past the end succeeds with outSize 0 and never becomes
            // pending.
            if (m_memBlock.uPosition >= fileSize)
                return SE_Success;
            // Only the reported size is cut; the block keeps the full buffer size until AddMemView
            // trims it. With a file of 1000 bytes, position 768 and size 512, reported is 232.
            if (m_memBlock.uPosition + size > fileSize)
                reported = uint32_t(fileSize - m_memBlock.uPosition);
        }
        if (reported == 0)
            return SE_Success;
        m_iIOStartTime = Now();
        // The event is prepared before the status lock is released: the operation may end before
        // this thread starts to wait, and clearing the event later would lose that signal.
        if (wait)
            SetBlockedStatus();
        SetStatus(SE_StmStatusPending);
    }
    SERESULT result = SE_Success;
    if (wait) {
        WaitForRelease();
        BUScopedLock guard(m_lockStatus);
        // A stream killed or destroyed during the wait has another status than completed, so the
        // client gets SE_Fail and outSize stays 0.
        result = m_eStmStatus == SE_StmStatusCompleted ? SE_Success : SE_Fail;
    }
    // Without a wait, this is the size the operation is expected to move, not what has been moved
    // so far.
    outSize = reported;
    return result;
}

void CSeStdStmBase::SetStatus(SeStmStatus status)
{
    m_eStmStatus = status;
    if (m_bIsToBeDestroyed && CanBeDestroyed()) {
        // Wake the I/O thread so that it frees the task.
        SetRequiresScheduling(true);
        return;
    }
    // Readiness and the semaphore count follow the pending status together, so the I/O thread is
    // woken for this stream only while a part is left to send.
    m_bIsReadyForIO = status == SE_StmStatusPending && !m_bIsToBeDestroyed;
    SetRequiresScheduling(m_bIsReadyForIO);
}

SeStmStatus CSeStdStmBase::GetStatus()
{
    BUScopedLock guard(m_lockStatus);
    return m_eStmStatus;
}

void CSeStdStmBase::UpdateTaskStatus(SERESULT result)
{
    if (result == SE_Fail) {
        SetStatus(SE_StmStatusError);
    } else if (m_bIsOpComplete) {
        // AddMemView has already cut uAvailableSize at the end of the file, so a read of 512 at
        // 768 in a file of 1000 bytes ends at 768 + 232 = 1000.
        m_memBlock.uPosition += m_memBlock.uAvailableSize;
        SetStatus(SE_StmStatusCompleted);
    } else if (m_bIsToBeDestroyed) {
        // The last transfer of a destroyed stream may have come back.
        SetStatus(m_eStmStatus);
    }
    // A destroying client waits until no transfer writes its buffer any more.
    const bool inFlight = m_bIsToBeDestroyed && HasTransfersInFlight();
    // Idle does not release the client: the deferred stream uses it once all parts are sent, while
    // some are still in flight.
    if (m_bIsBlocked && m_eStmStatus != SE_StmStatusPending && m_eStmStatus != SE_StmStatusIdle && !inFlight)
        CSeIOThread::SignalIOCompleted(this);
}

// Consumes one finished view. With store false no bytes are counted and the operation state is
// left alone, but the view still goes back to the pool.
void CSeStdStmBase::AddMemView(CSeStmMemView* view, bool store)
{
    const uint32_t granularity = m_pDevice->GetGranularity();
    uint32_t transferSize = 0;
    if (store && !m_bIsToBeDestroyed && m_eStmStatus != SE_StmStatusError) {
        m_bHasReachedEof = false;
        m_bIsOpComplete = true;
        BU_ASSERT(view->m_uOffsetInBlock <= m_memBlock.uAvailableSize, "a view inside its operation");
        // Size of this part, worked out from its offset. With 100000 bytes and a granularity of
        // 65536, the view at 0 gives 65536 and leaves the operation open; the view at 65536 gives
        // 34464 and completes it. This relies on views being consumed in order.
        transferSize = m_memBlock.uAvailableSize - view->m_uOffsetInBlock;
        if (transferSize > granularity) {
            transferSize = granularity;
            m_bIsOpComplete = false;
        }
        const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
        const uint64_t start = m_memBlock.uPosition + view->m_uOffsetInBlock;
        if (!m_bIsWriteOp && start + transferSize >= fileSize) {
            m_bHasReachedEof = true;
            m_bIsOpComplete = true;
            // Reaching the end of the file completes a read even if the buffer has room left; the
            // trimmed size is what UpdateTaskStatus adds to the position.
            m_memBlock.uAvailableSize = uint32_t(fileSize - m_memBlock.uPosition);
            transferSize = uint32_t(fileSize - start);
        }
    }
    BUScopedLock sems(m_pDevice->m_lockSems);
    m_uBytesTransfered += transferSize;
    CSeIOMemMgr::DestroyTempBlock(&m_memBlock, view->m_pBlock);
    m_pDevice->PushView(view);
}

bool CSeStdStmBase::NextTransfer(uint32_t& offset, uint64_t& position, uint32_t& room, uint32_t& requested)
{
    if (m_bIsToBeDestroyed || !m_bIsReadyForIO)
        return false;
    offset = m_uTotalScheduledSize;
    position = m_memBlock.uPosition + offset;
    const uint32_t left = m_memBlock.uAvailableSize - offset;
    room = left < m_pDevice->GetGranularity() ? left : m_pDevice->GetGranularity();
    // The room is buffer space, the requested size is file data. A read of 512 at 768 in a file of
    // 1000 bytes has a room of 512 but requests 232.
    requested = room;
    if (!m_bIsWriteOp) {
        const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
        if (position >= fileSize)
            requested = 0;
        else if (position + room > fileSize)
            requested = uint32_t(fileSize - position);
    }
    return true;
}

// Shares the client's deadline among the transfers left, then takes off the time since
// m_iIOStartTime, which is renewed at each transfer. With 40000 bytes left, a granularity of 16384
// and a deadline of 100 ms, 3 transfers get 33.3 ms each; after 10 ms, 23.3 remain. A late stream
// gets 0.
float CSeStdStmBase::EffectiveDeadline()
{
    const uint32_t granularity = m_pDevice->GetGranularity();
    const uint32_t left = m_memBlock.uAvailableSize - m_uTotalScheduledSize;
    uint32_t transfers = (left + granularity - 1) / granularity;
    if (transfers == 0)
        transfers = 1;
    const float elapsed = CSeDeviceBase::TicksToMs(m_pDevice->GetTime() - m_iIOStartTime);
    const float deadline = m_fDeadline / float(transfers) - elapsed;
    return deadline > 0.0f ? deadline : 0.0f;
}

uint64_t CSeStdStmBase::GetPosition(bool* outEndOfStream)
{
    BUScopedLock guard(m_lockStatus);
    if (outEndOfStream != nullptr)
        *outEndOfStream = m_bHasReachedEof;
    return m_memBlock.uPosition;
}

SERESULT CSeStdStmBase::SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove)
{
    if (outRealMove != nullptr)
        *outRealMove = 0;
    BUScopedLock guard(m_lockStatus);
    // Parts in flight are placed relative to uPosition, so it must not move under a pending
    // operation.
    if (GetStatus() == SE_StmStatusPending)
        return SE_Fail;
    int64_t reference = 0;
    switch (method) {
    case SE_MoveBegin:
        break;
    case SE_MoveCurrent:
        reference = int64_t(m_memBlock.uPosition);
        break;
    case SE_MoveEnd:
        reference = m_pFileDesc->iFileSize;
        break;
    default:
        return SE_InvalidParameter;
    }
    int64_t absolute = reference + move;
    if (absolute < 0)
        return SE_InvalidParameter;
    // Rounds down to a block boundary, and the real move reports the result. With blocks of 2048,
    // moving 3000 from 4096 gives 7096, rounded to 6144: a real move of 2048.
    absolute -= absolute % int64_t(m_uLLBlockSize);
    if (outRealMove != nullptr)
        *outRealMove = absolute - reference;
    m_memBlock.uPosition = uint64_t(absolute);
    return SE_Success;
}

void CSeStdStmBase::OnClientReleased()
{
    if (m_bIsToBeDestroyed)
        SetStatus(m_eStmStatus);
}

void CSeStdStmBase::Kill()
{
    BUScopedLock guard(m_lockStatus);
    SetStatus(SE_StmStatusError);
    if (m_bIsBlocked)
        CSeIOThread::SignalIOCompleted(this);
}

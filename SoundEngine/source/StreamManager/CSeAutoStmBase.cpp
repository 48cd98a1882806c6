/*
 * Buffers a file ahead of a client that reads it in order. Finished transfers enter one list
 * through AddMemView; its first m_uNextToGrant buffers are in the client's hands, the rest wait
 * for GetBuffer, and ReleaseBuffer returns the oldest granted one. m_uVirtualBufferingSize counts
 * the bytes waiting or in flight up to the loop end, and UpdateSchedulingStatus compares it with a
 * target to decide whether more is read. Changes of position, loop or buffer size drop what no
 * longer fits. Where both locks are held, m_lockStatus is taken before the device's m_lockSems.
 */
#include "StreamManager/CSeAutoStmBase.h"

#include <numeric>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "StreamManager/CSeDeviceBase.h"

namespace {

constexpr float kMinThroughput = 1.0f;

// The multiple must not be 0. For example, 5000 with a multiple of 2048 gives 4096.
uint32_t RoundDown(uint64_t value, uint32_t multiple)
{
    return uint32_t(value - value % multiple);
}

// Keeps a loop inside the file: its end no further than the file's size
// (when known), and a loop that does not start before its end is no loop,
// so that the stream ends with its file instead of reading past it.
void FitLoop(uint32_t& loopStart, uint32_t& loopEnd, const uint64_t* fileSize)
{
    if (fileSize != nullptr && loopEnd > *fileSize)
        loopEnd = uint32_t(*fileSize);
    // An end of 0 stands for no loop. In a file of 100000 bytes, a loop from 120000 to 150000
    // first gets the end 100000 and is then dropped, as it starts behind it.
    if (loopEnd != 0 && loopStart >= loopEnd) {
        loopStart = 0;
        loopEnd = 0;
    }
}

} // namespace

SERESULT CSeAutoStmBase::Init(CSeDeviceBase* device, SeFileDesc* fileDesc, uint32_t fileID,
                              const SeAutoStmHeuristics& heuristics, SeAutoStmBufSettings* bufferSettings,
                              uint32_t granularity)
{
    m_bIsAutoStm = true;
    m_fileID = fileID;
    SERESULT result = InitBase(device, fileDesc);
    if (result != SE_Success)
        return result;
    // Set before SetBufferingSettings, which keeps this alignment when no block size is given.
    m_uBufferAlignment = m_uLLBlockSize;
    // The throughput is a divisor in EffectiveDeadline, so it is never allowed below 1.
    m_fThroughput = heuristics.fThroughput > kMinThroughput ? heuristics.fThroughput : kMinThroughput;
    // Reading resumes at the loop start, so it is moved back to a block boundary.
    m_uLoopStart = RoundDown(heuristics.uLoopStart, m_uLLBlockSize);
    const uint64_t fileSize = uint64_t(fileDesc->iFileSize);
    m_uLoopEnd = heuristics.uLoopEnd;
    FitLoop(m_uLoopStart, m_uLoopEnd, &fileSize);
    m_uMinNumBuffers = heuristics.uMinNumBuffers != 0 ? heuristics.uMinNumBuffers : 1;
    m_priority = heuristics.priority;
    m_uNextExpectedUserPosition = 0;
    // An empty file is at its end from the beginning and asks for no transfer.
    if (fileSize == 0) {
        m_bHasReachedEof = true;
        m_bIsReadyForIO = false;
    }
    result = SetBufferingSettings(bufferSettings, granularity);
    if (result != SE_Success) {
        m_bIsToBeDestroyed = true;
        m_bIsReadyForIO = false;
    }
    return result;
}

// Derives alignment, smallest and largest buffer size. The granularity is the upper bound, and a
// fixed buffer size makes both sizes equal. It fails when no aligned buffer fits.
SERESULT CSeAutoStmBase::SetBufferingSettings(const SeAutoStmBufSettings* settings, uint32_t granularity)
{
    if (settings == nullptr) {
        m_uBufferSize = RoundDown(granularity, m_uBufferAlignment);
        m_uMinBufferSize = m_uLLBlockSize;
        return SE_Success;
    }
    // The least common multiple, so that a buffer holds whole device blocks and whole client
    // blocks: 2048 and 36 have the divisor 4 and give 18432. A block size of 0 keeps the current
    // alignment.
    if (settings->uBlockSize != 0)
        m_uBufferAlignment = m_uLLBlockSize * settings->uBlockSize / std::gcd(m_uLLBlockSize, settings->uBlockSize);
    m_uMinBufferSize = m_uBufferAlignment;
    m_uBufferSize = RoundDown(granularity, m_uBufferAlignment);
    if (settings->uBufferSize != 0) {
        if (settings->uBufferSize > granularity || settings->uBufferSize % m_uBufferAlignment != 0)
            return SE_Fail;
        m_uBufferSize = m_uMinBufferSize = settings->uBufferSize;
        return SE_Success;
    }
    if (settings->uMinBufferSize > m_uBufferAlignment) {
        // Rounded up to the alignment: a minimum of 5000 with an alignment of 2048 becomes 6144.
        const uint32_t rounded =
            (settings->uMinBufferSize + m_uBufferAlignment - 1) / m_uBufferAlignment * m_uBufferAlignment;
        if (rounded > m_uBufferSize)
            return SE_Fail;
        m_uMinBufferSize = rounded;
    }
    return m_uBufferSize != 0 ? SE_Success : SE_Fail;
}

// The part of a view that counts as buffering. Bytes behind the loop end do not: a view from 90000
// to 110000 with the loop end at 100000 counts 10000. The result depends on m_uLoopEnd, so the
// running total has to be recounted whenever that changes.
uint32_t CSeAutoStmBase::EffectiveSize(const CSeStmMemView* view) const
{
    const uint64_t start = view->StartPosition();
    const uint64_t end = view->EndPosition();
    if (start >= end)
        return 0;
    if (m_uLoopEnd != 0 && start < m_uLoopEnd && m_uLoopEnd < end)
        return uint32_t(m_uLoopEnd - start);
    return uint32_t(end - start);
}

// Returns null past the end of the list. Called with m_uNextToGrant, it finds the first buffer the
// client has not received yet.
CSeStmMemView* CSeAutoStmBase::BufferAt(uint32_t index) const
{
    CSeStmMemView* view = m_listBuffers.pFirst;
    for (uint32_t i = 0; i < index && view != nullptr; ++i)
        view = view->pNextView;
    return view;
}

uint32_t CSeAutoStmBase::UngrantedEffectiveSize() const
{
    uint32_t size = 0;
    for (CSeStmMemView* view = BufferAt(m_uNextToGrant); view != nullptr; view = view->pNextView)
        size += EffectiveSize(view);
    return size;
}

// Has to follow every change of position, loop, buffering or run state. The end of the file counts
// only without a loop and once the file is open.
void CSeAutoStmBase::UpdateSchedulingStatus()
{
    const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
    if (m_uLoopEnd == 0 && GetVirtualFilePosition() >= fileSize && m_bIsFileOpen) {
        m_bHasReachedEof = true;
        m_bIsReadyForIO = false;
    } else {
        m_bHasReachedEof = false;
        m_bIsReadyForIO = m_bIsRunning && !m_bIsToBeDestroyed;
    }
    // Buffer length times throughput gives the wanted bytes: a length of 500 and a throughput of
    // 96 ask for 48000. A stream marked for destruction is scheduled too, once CanBeDestroyed
    // agrees.
    const float target = m_pDevice->GetTargetAutoStmBufferLength() * m_fThroughput;
    const bool needed =
        (m_bIsReadyForIO && target > float(m_uVirtualBufferingSize)) || (m_bIsToBeDestroyed && CanBeDestroyed());
    SetRequiresScheduling(needed);
}

uint64_t CSeAutoStmBase::NextTransferPosition()
{
    // At the loop end the next transfer goes back to the loop start, while a stream without a loop
    // reads straight on.
    uint64_t position = GetVirtualFilePosition();
    if (m_uLoopEnd != 0 && position >= m_uLoopEnd)
        position = m_uLoopStart;
    return position;
}

float CSeAutoStmBase::EffectiveDeadline()
{
    BUScopedLock guard(m_lockStatus);
    // The time the counted bytes last at this throughput: 48000 bytes at 96 last 500.
    return float(m_uVirtualBufferingSize) / m_fThroughput;
}

// Takes over a finished view. Its bytes were counted while it was in flight, so storing it leaves
// the total alone and dropping it subtracts them.
void CSeAutoStmBase::AddMemView(CSeStmMemView* view, bool store)
{
    if (!store || m_bIsToBeDestroyed || m_bIOError) {
        const uint32_t effective = EffectiveSize(view);
        BU_ASSERT(m_uVirtualBufferingSize >= effective, "buffering counts every view it drops");
        m_uVirtualBufferingSize -= effective;
        BUScopedLock sems(m_pDevice->m_lockSems);
        m_pDevice->ReleaseViewAndBlock(view);
        m_pDevice->NotifyMemChange();
        return;
    }
    const uint32_t bytes = view->Size();
    m_uBytesTransfered += bytes;
    // Tested before the status is overwritten below: a view that arrives ready adds to the
    // delivered bytes but not to the low-level ones.
    if (view->m_eStatus != TransferStatus_Ready)
        m_uBytesTransferedLowLevel += bytes;
    view->m_eStatus = TransferStatus_Ready;
    m_listBuffers.Append(view);
}

void CSeAutoStmBase::UpdateTaskStatus(SERESULT result)
{
    if (result == SE_Fail) {
        m_bIOError = true;
        m_bIsRunning = false;
    }
    UpdateSchedulingStatus();
    // A client blocked in GetBuffer is woken on success and on failure, since it has to look at
    // the list and the error flag again.
    if (m_bIsBlocked)
        CSeIOThread::SignalIOCompleted(this);
}

void CSeAutoStmBase::OnViewCancelled(CSeStmMemView* view)
{
    // Measured before the last line moves the view's offset to the end of what its block holds.
    const uint32_t effective = EffectiveSize(view);
    BU_ASSERT(m_uVirtualBufferingSize >= effective, "buffering counts every view in flight");
    m_uVirtualBufferingSize -= effective;
    view->m_uOffsetInBlock = view->m_pBlock->uAvailableSize;
}

// Grants the next buffer if it starts where the client is expected to read. At a loop end the
// client has to call SetPosition with the loop start; otherwise the expected position is still the
// end of the last buffer, and the loop is given up.
void* CSeAutoStmBase::GetReadBuffer(uint32_t& outSize)
{
    outSize = 0;
    CSeStmMemView* view = BufferAt(m_uNextToGrant);
    if (view == nullptr)
        return nullptr;
    if (view->StartPosition() != m_uNextExpectedUserPosition) {
        // The client did not follow the loop: read on from its position.
        m_uLoopEnd = 0;
        // Effective sizes depend on the loop end just cleared, so the total is recounted before
        // Flush subtracts from it.
        RecomputeVirtualBuffering();
        Flush();
        return nullptr;
    }
    ++m_uNextToGrant;
    m_uNextExpectedUserPosition = view->EndPosition();
    outSize = view->Size();
    // The client gets the whole buffer, but only the part up to the loop end was ever counted.
    const uint32_t effective = EffectiveSize(view);
    BU_ASSERT(m_uVirtualBufferingSize >= effective, "buffering counts every ungranted buffer");
    m_uVirtualBufferingSize -= effective;
    UpdateSchedulingStatus();
    return view->Data();
}

SERESULT CSeAutoStmBase::GetBuffer(void*& out, uint32_t& outSize, bool wait)
{
    BUScopedLock guard(m_lockStatus);
    out = GetReadBuffer(outSize);
    if (out == nullptr && wait) {
        // A stream that failed or was not started would bring no data, so it does not wait.
        if (m_bIOError || !m_bIsRunning)
            return SE_Fail;
        for (;;) {
            out = GetReadBuffer(outSize);
            // Nothing scheduled, nothing counted and nothing in flight means that no completion
            // will come, and waiting would not end.
            const bool idle = !m_bRequiresScheduling && m_uVirtualBufferingSize == 0 && !HasViewsInFlight();
            if (out != nullptr || m_bIOError || idle)
                break;
            // The blocked flag is set while the lock is still held, so a transfer that completes
            // before the wait begins sees it and signals. The lock is free only during the wait
            // and is taken again before the list is read.
            SetBlockedStatus();
            BUScopedUnlock unlocked(m_lockStatus);
            WaitForRelease();
        }
    }
    if (m_bIOError)
        return SE_Fail;
    if (out != nullptr)
        return SE_DataReady;
    // Having read the file to its end is not enough: the client's own position must have arrived
    // there too.
    if (m_bHasReachedEof && m_uNextExpectedUserPosition >= uint64_t(m_pFileDesc->iFileSize))
        return SE_NoMoreData;
    return SE_NoDataReady;
}

// Gives back the oldest granted buffer, so buffers are released in the order they were granted.
// The buffering total is unchanged, as the grant already took the bytes off.
SERESULT CSeAutoStmBase::ReleaseBuffer()
{
    BUScopedLock guard(m_lockStatus);
    if (m_uNextToGrant == 0)
        return SE_Fail;
    {
        BUScopedLock sems(m_pDevice->m_lockSems);
        CSeStmMemView* view = m_listBuffers.PopFirst();
        m_pDevice->ReleaseViewAndBlock(view);
        m_pDevice->NotifyMemChange();
    }
    --m_uNextToGrant;
    UpdateSchedulingStatus();
    return SE_Success;
}

// The position is the start of the oldest buffer still held, granted ones included. It therefore
// moves on release, not on grant.
uint64_t CSeAutoStmBase::GetPosition(bool* outEndOfStream)
{
    BUScopedLock guard(m_lockStatus);
    const uint64_t position =
        m_listBuffers.pFirst != nullptr ? m_listBuffers.pFirst->StartPosition() : m_uNextExpectedUserPosition;
    if (outEndOfStream != nullptr)
        *outEndOfStream = position >= uint64_t(m_pFileDesc->iFileSize);
    return position;
}

SERESULT CSeAutoStmBase::SetPosition(int64_t move, SeMoveMethod method, int64_t* outRealMove)
{
    if (outRealMove != nullptr)
        *outRealMove = 0;
    int64_t reference = 0;
    switch (method) {
    case SE_MoveBegin:
        break;
    case SE_MoveCurrent:
        // GetPosition takes the status lock itself, so this runs before the guard further down.
        reference = int64_t(GetPosition(nullptr));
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
    // Moved down to a block boundary. With blocks of 2048, a move of 3000 from 4096 aims at 7096
    // and lands on 6144, so the reported move is 2048.
    absolute -= absolute % int64_t(m_uLLBlockSize);
    if (outRealMove != nullptr)
        *outRealMove = absolute - reference;
    BUScopedLock guard(m_lockStatus);
    ForceFilePosition(uint64_t(absolute));
    return SE_Success;
}

// Sets the position expected next. If the first waiting buffer already starts there, nothing is
// dropped, which lets a looping client return to the loop start without losing what was read
// ahead. Granted buffers stay with the client.
void CSeAutoStmBase::ForceFilePosition(uint64_t position)
{
    m_uNextExpectedUserPosition = position;
    CSeStmMemView* first = BufferAt(m_uNextToGrant);
    if (first == nullptr) {
        CancelPendingTransfers(0);
        UpdateSchedulingStatus();
        return;
    }
    if (first->StartPosition() != position) {
        Flush();
        RecomputeVirtualBuffering();
    }
    UpdateSchedulingStatus();
}

// Cuts the list at an index and returns the views behind it. The callers hold m_lockSems. The
// index may equal the count, in which case nothing is dropped, but must not exceed it.
bool CSeAutoStmBase::DropBuffersFrom(uint32_t index)
{
    CSeStmMemView* last = index == 0 ? nullptr : BufferAt(index - 1);
    CSeStmMemView* view = last != nullptr ? last->pNextView : (index == 0 ? m_listBuffers.pFirst : nullptr);
    bool dropped = false;
    while (view != nullptr) {
        // Read before the view is released, since it must not be touched afterwards.
        CSeStmMemView* next = view->pNextView;
        const uint32_t effective = EffectiveSize(view);
        BU_ASSERT(m_uVirtualBufferingSize >= effective, "buffering counts every ungranted buffer");
        m_uVirtualBufferingSize -= effective;
        m_pDevice->ReleaseViewAndBlock(view);
        BU_ASSERT(m_listBuffers.uCount > 0, "buffer-list count");
        --m_listBuffers.uCount;
        dropped = true;
        view = next;
    }
    if (last != nullptr)
        last->pNextView = nullptr;
    else if (index == 0)
        m_listBuffers.pFirst = nullptr;
    m_listBuffers.pLast = last;
    return dropped;
}

// Drops everything the client has not been granted, in flight or waiting.
void CSeAutoStmBase::Flush()
{
    CancelPendingTransfers(0);
    {
        BUScopedLock sems(m_pDevice->m_lockSems);
        DropBuffersFrom(m_uNextToGrant);
        m_pDevice->NotifyMemChange();
    }
    UpdateSchedulingStatus();
}

SERESULT CSeAutoStmBase::SetHeuristics(const SeAutoStmHeuristics& heuristics)
{
    if (heuristics.priority < 0 || heuristics.priority > kMaxPriority)
        return SE_InvalidParameter;
    BUScopedLock guard(m_lockStatus);
    m_priority = heuristics.priority;
    uint32_t loopEnd = heuristics.uLoopEnd;
    uint32_t loopStart = RoundDown(heuristics.uLoopStart, m_uLLBlockSize);
    const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
    // Before the file is open its size is not used; OnFileDeferredOpen fits the loop later.
    FitLoop(loopStart, loopEnd, m_bIsFileOpen ? &fileSize : nullptr);
    m_fThroughput = heuristics.fThroughput > kMinThroughput ? heuristics.fThroughput : kMinThroughput;
    m_uMinNumBuffers = heuristics.uMinNumBuffers != 0 ? heuristics.uMinNumBuffers : 1;
    if (loopStart != m_uLoopStart || loopEnd != m_uLoopEnd) {
        // Keep what is read before the nearer of the two loop ends.
        uint32_t end = m_uLoopEnd;
        // Data before both ends is right for either loop. An old end of 100000 and a new one of
        // 60000 keep the buffers that start before 60000; an end of 0 sets no limit.
        if (loopEnd != 0 && (end == 0 || loopEnd < end))
            end = loopEnd;
        bool straddles = false;
        // Counting starts behind the granted buffers, so those are never dropped.
        uint32_t keep = m_uNextToGrant;
        if (end != 0) {
            for (CSeStmMemView* view = BufferAt(m_uNextToGrant); view != nullptr; view = view->pNextView) {
                if (view->StartPosition() >= end)
                    break;
                ++keep;
                if (view->EndPosition() > end) {
                    straddles = true;
                    break;
                }
            }
        } else {
            // Neither loop has an end, so only the start differs and every buffer stays right.
            keep = m_listBuffers.uCount;
        }
        {
            BUScopedLock sems(m_pDevice->m_lockSems);
            DropBuffersFrom(keep);
        }
        if (end != 0)
            CancelPendingTransfers(straddles ? 0 : end);
        {
            BUScopedLock sems(m_pDevice->m_lockSems);
            m_pDevice->NotifyMemChange();
        }
        // Stored only after the drops, because the bytes they subtract were counted with the old
        // loop end. The recount then uses the new one.
        m_uLoopStart = loopStart;
        m_uLoopEnd = loopEnd;
        RecomputeVirtualBuffering();
    }
    UpdateSchedulingStatus();
    return SE_Success;
}

// Reports the values in use, which can differ from those passed in: a throughput of 0 reads back
// as 1, and a loop start as its block boundary.
void CSeAutoStmBase::GetHeuristics(SeAutoStmHeuristics& out)
{
    BUScopedLock guard(m_lockStatus);
    out.fThroughput = m_fThroughput;
    out.uLoopStart = m_uLoopStart;
    out.uLoopEnd = m_uLoopEnd;
    out.uMinNumBuffers = m_uMinNumBuffers;
    out.priority = m_priority;
}

SERESULT CSeAutoStmBase::SetMinimalBufferSize(uint32_t minSize)
{
    BUScopedLock guard(m_lockStatus);
    const uint32_t before = m_uMinBufferSize;
    SeAutoStmBufSettings settings;
    settings.uMinBufferSize = minSize;
    const SERESULT result = SetBufferingSettings(&settings, m_pDevice->GetGranularity());
    // A size that cannot be met ends the stream like a failed transfer, and a waiting client is
    // woken to see it.
    if (result != SE_Success) {
        m_bIOError = true;
        m_bIsRunning = false;
        UpdateSchedulingStatus();
        if (m_bIsBlocked)
            CSeIOThread::SignalIOCompleted(this);
        return result;
    }
    // Only a larger minimum makes existing buffers too small; after a smaller one they all remain
    // usable.
    if (m_uMinBufferSize > before)
        FlushSmallBuffersAndPendingTransfers(m_uMinBufferSize);
    return SE_Success;
}

SERESULT CSeAutoStmBase::QueryBufferingStatus(uint32_t& outBytes)
{
    outBytes = 0;
    BUScopedLock guard(m_lockStatus);
    if (m_bIOError)
        return SE_Fail;
    bool any = false;
    for (CSeStmMemView* view = BufferAt(m_uNextToGrant); view != nullptr; view = view->pNextView) {
        outBytes += view->Size();
        any = true;
    }
    // Tells the client not to wait for more: either nothing is scheduled and all counted bytes
    // have arrived, or the device is short of memory. Neither case means that the file has ended.
    if ((!m_bRequiresScheduling && outBytes >= m_uVirtualBufferingSize) || m_pDevice->IsWaitingForMemory())
        return SE_NoMoreData;
    return any ? SE_DataReady : SE_NoDataReady;
}

uint32_t CSeAutoStmBase::GetNominalBuffering()
{
    BUScopedLock guard(m_lockStatus);
    return uint32_t(m_pDevice->GetTargetAutoStmBufferLength() * m_fThroughput);
}

// Has no effect on a running stream, and one that has failed cannot be started again.
SERESULT CSeAutoStmBase::Start()
{
    {
        BUScopedLock guard(m_lockStatus);
        if (m_bIOError)
            return SE_Fail;
        if (m_bIsRunning)
            return SE_Success;
        m_bIsRunning = true;
        m_bIsReadyForIO = !m_bHasReachedEof && !m_bIsToBeDestroyed;
        UpdateSchedulingStatus();
        m_iIOStartTime = m_pDevice->GetTime();
    }
    BUScopedLock sems(m_pDevice->m_lockSems);
    m_pDevice->NotifyMemChange();
    return SE_Success;
}

SERESULT CSeAutoStmBase::Stop()
{
    BUScopedLock guard(m_lockStatus);
    // Cleared before Flush, whose status update would otherwise ask for new transfers. Buffers
    // already granted stay valid until they are released.
    m_bIsRunning = false;
    m_bIsReadyForIO = false;
    Flush();
    return SE_Success;
}

void CSeAutoStmBase::Destroy()
{
    BUScopedLock guard(m_lockStatus);
    m_bIsToBeDestroyed = true;
    m_bIsReadyForIO = false;
    // The granted buffers go back with the others.
    for (uint32_t i = 0; i < m_uNextToGrant; ++i)
        m_uVirtualBufferingSize += EffectiveSize(BufferAt(i));
    m_uNextToGrant = 0;
    Flush();
}

// Checks again whether a stream marked for destruction can now be scheduled for it. Unlike its
// neighbours, it takes no lock itself.
void CSeAutoStmBase::OnClientReleased()
{
    UpdateSchedulingStatus();
}

// Puts the stream into the state of a failed transfer. Views that still arrive are dropped by
// AddMemView, while buffers already listed stay until they are released or flushed.
void CSeAutoStmBase::Kill()
{
    BUScopedLock guard(m_lockStatus);
    m_bIOError = true;
    m_bIsRunning = false;
    UpdateSchedulingStatus();
    if (m_bIsBlocked)
        CSeIOThread::SignalIOCompleted(this);
}

void CSeAutoStmBase::OnFileDeferredOpen()
{
    BUScopedLock guard(m_lockStatus);
    // Set first, because UpdateSchedulingStatus accepts the end of the file only for an open file.
    m_bIsFileOpen = true;
    const uint64_t fileSize = uint64_t(m_pFileDesc->iFileSize);
    const uint32_t loopEnd = m_uLoopEnd;
    FitLoop(m_uLoopStart, m_uLoopEnd, &fileSize);
    // A changed start alone needs no recount, since effective sizes depend only on the loop end.
    if (m_uLoopEnd != loopEnd) {
        RecomputeVirtualBuffering();
        UpdateSchedulingStatus();
    }
}

/*
 * Common ground of standard and automatic streams: the file and its possibly deferred opening, the
 * stream's share in the device semaphores, and the client's wait. InitBase must accept the file
 * before transfers are cut. A deferred open is recorded by SetDeferredFileOpen, then carried out
 * and discarded by EnsureFileIsOpen.
 */
#include "StreamManager/CSeStmTask.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/CSeDeviceBase.h"
#include "StreamManager/CSeStreamMgr.h"

CSeStmTask::~CSeStmTask()
{
    if (m_pFileDesc != nullptr) {
        // The hook needs the descriptor to close the file, so this comes before the descriptor is
        // deleted. A file whose deferred open never took place is not closed.
        if (m_bIsFileOpen && m_pDevice != nullptr)
            m_pDevice->GetHook()->Close(*m_pFileDesc);
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, m_pFileDesc);
    }
    FreeDeferredOpenData();
    SE::MemoryMgr::Free(CSeStreamMgr::m_streamMgrPoolId, m_pszStreamName);
    // A stream that still counts in a semaphore takes its count back, or the I/O thread would keep
    // waking for a stream that is gone.
    if (m_bRequiresScheduling && m_pDevice != nullptr) {
        if (m_bIsAutoStm)
            m_pDevice->AutoSemDecr();
        else
            m_pDevice->StdSemDecr();
    }
    if (m_bEventMade)
        m_eventBlock.Finalize();
}

int64_t CSeStmTask::Now()
{
    return nn::os::Tick::GetSystemCurrent().GetValue();
}

SERESULT CSeStmTask::InitBase(CSeDeviceBase* device, SeFileDesc* fileDesc)
{
    m_pDevice = device;
    m_pFileDesc = fileDesc;
    if (fileDesc->iFileSize < 0) {
        m_bIsToBeDestroyed = true;
        m_bIsReadyForIO = false;
        return SE_InvalidParameter;
    }
    const uint32_t granularity = device->GetGranularity();
    m_uLLBlockSize = device->GetHook()->GetBlockSize(*fileDesc);
    // Transfers are cut at the granularity, so it must be a multiple of the block size for the
    // next one to start on a block. With 65536, a block of 2048 passes and one of 3000 fails. Zero
    // is tested first because it cannot be a divisor.
    if (m_uLLBlockSize == 0 || m_uLLBlockSize > granularity || granularity % m_uLLBlockSize != 0) {
        m_bIsToBeDestroyed = true;
        m_bIsReadyForIO = false;
        return SE_Fail;
    }
    return SE_Success;
}

void CSeStmTask::SetRequiresScheduling(bool needed)
{
    // Each stream adds at most one to its semaphore; repeating the same request must not change
    // the count.
    if (needed == m_bRequiresScheduling)
        return;
    m_bRequiresScheduling = needed;
    if (m_bIsAutoStm) {
        if (needed)
            m_pDevice->AutoSemIncr();
        else
            m_pDevice->AutoSemDecr();
    } else if (needed) {
        m_pDevice->StdSemIncr();
    } else {
        m_pDevice->StdSemDecr();
    }
}

void CSeStmTask::MarkToBeDestroyed()
{
    BUScopedLock guard(m_lockStatus);
    m_bIsToBeDestroyed = true;
    m_bIsReadyForIO = false;
}

void CSeStmTask::SetFileOpen(SeFileDesc* fileDesc)
{
    BUScopedLock guard(m_lockStatus);
    m_pFileDesc = fileDesc;
    m_bIsFileOpen = true;
}

SERESULT CSeStmTask::SetDeferredFileOpen(SeFileDesc* fileDesc, const char* name, uint32_t fileID,
                                         SeFileSystemFlags* flags, SeOpenMode openMode)
{
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    {
        BUScopedLock guard(m_lockStatus);
        // Stored before the allocations below: if one fails, the destructor still frees the
        // descriptor.
        m_pFileDesc = fileDesc;
        m_bIsFileOpen = false;
    }
    SeDeferredOpenData* data = SeNew<SeDeferredOpenData>(pool);
    if (data == nullptr)
        return SE_Fail;
    if (name != nullptr) {
        const size_t length = std::strlen(name);
        data->pszFileName = static_cast<char*>(SE::MemoryMgr::Malloc(pool, uint32_t(length + 1)));
        if (data->pszFileName == nullptr) {
            SeDelete(pool, data);
            return SE_Fail;
        }
        // The name is copied, with its terminator, because the open happens later, when the
        // caller's string may be gone.
        std::memcpy(data->pszFileName, name, length + 1);
        data->bByString = true;
    } else {
        data->fileID = fileID;
    }
    if (flags != nullptr) {
        data->flags = *flags;
        data->bUseFlags = true;
    }
    data->eOpenMode = openMode;
    m_pDeferredOpenData = data;
    return SE_Success;
}

void CSeStmTask::FreeDeferredOpenData()
{
    if (m_pDeferredOpenData == nullptr)
        return;
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    SE::MemoryMgr::Free(pool, m_pDeferredOpenData->pszFileName);
    SeDelete(pool, m_pDeferredOpenData);
    m_pDeferredOpenData = nullptr;
}

SERESULT CSeStmTask::EnsureFileIsOpen()
{
    if (m_pDeferredOpenData == nullptr)
        return SE_Success;
    {
        BUScopedLock guard(m_lockStatus);
        // The file was opened in the meantime, so the record is dropped without a second open.
        if (m_bIsFileOpen) {
            FreeDeferredOpenData();
            return SE_Success;
        }
    }
    // The open runs without the status lock, so a slow file system does not hold up other callers
    // of the stream.
    ISeFileLocationResolver* resolver = CSeStreamMgr::m_pFileLocationResolver;
    SeDeferredOpenData& data = *m_pDeferredOpenData;
    SeFileSystemFlags* flags = data.bUseFlags ? &data.flags : nullptr;
    bool syncOpen = true;
    SERESULT result = SE_Fail;
    if (resolver != nullptr) {
        result = data.bByString ? resolver->Open(data.pszFileName, data.eOpenMode, flags, syncOpen, *m_pFileDesc)
                                : resolver->Open(data.fileID, data.eOpenMode, flags, syncOpen, *m_pFileDesc);
    }
    // The name and flags given to Open point into this record, so it is freed only after the call.
    FreeDeferredOpenData();
    if (result == SE_Success)
        OnFileDeferredOpen();
    return result;
}

void CSeStmTask::OnFileDeferredOpen()
{
    BUScopedLock guard(m_lockStatus);
    m_bIsFileOpen = true;
}

void CSeStmTask::OnViewCancelled(CSeStmMemView*) {}

void CSeStmTask::WaitForRelease()
{
    // The wait is outside the status lock, which the completing side holds when it signals.
    // m_bIsWaiting keeps the stream alive until the lock is taken again, and is cleared before
    // OnClientReleased so that a destroyed stream can then be freed.
    CSeIOThread::WaitForIOCompletion(this);
    BUScopedLock guard(m_lockStatus);
    m_bIsWaiting = false;
    OnClientReleased();
}

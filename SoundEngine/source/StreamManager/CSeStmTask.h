// What every stream of a device shares: its file (opened at creation or,
// deferred, by the I/O thread before the first transfer), its flags and
// status lock, and the rules of its destruction: the client marks it to be
// destroyed, and the device frees it once it can be destroyed (no transfer
// of it is in flight any more).
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "StreamManager/CSeIOThread.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeDeviceBase;
class CSeLowLevelTransfer;
class CSeStmMemView;

// What a deferred open needs to call the resolver again.
struct SeDeferredOpenData {
    // The name copy (owned) or the id.
    char* pszFileName = nullptr;
    uint32_t fileID = 0;
    SeFileSystemFlags flags;
    SeOpenMode eOpenMode = SE_OpenModeRead;
    bool bByString = false;
    bool bUseFlags = false;
};

class CSeStmTask : public CSeClientThreadAware {
public:
    static constexpr SePriority kMaxPriority = 100;

    CSeStmTask() = default;
    // Closes an open file, frees the descriptor and what is left of a
    // deferred open, and leaves the semaphore it still holds.
    virtual ~CSeStmTask();

    // No transfer of the stream is in flight any more.
    virtual bool CanBeDestroyed() = 0;
    // The stream goes to error; a blocked client is released.
    virtual void Kill() = 0;
    virtual void OnFileDeferredOpen();
    // Status lock held: a view and maybe a transfer, or null.
    virtual CSeStmMemView* PrepareTransfer(SeFileDesc*& outDesc, CSeLowLevelTransfer*& outTransfer) = 0;
    virtual void Update(CSeStmMemView* view, SERESULT result, bool bRequiredLowLevelXfer) = 0;
    virtual float EffectiveDeadline() = 0;
    // The completion of one view (status lock held).
    virtual void AddMemView(CSeStmMemView* view, bool store) = 0;
    virtual void UpdateTaskStatus(SERESULT result) = 0;
    // A view in flight was cancelled (status lock held).
    virtual void OnViewCancelled(CSeStmMemView* view);
    // Some transfer of the stream has not come back yet (status lock held).
    virtual bool HasTransfersInFlight() = 0;
    // The client is back from a wait (status lock held).
    virtual void OnClientReleased() = 0;

    // The file is open once the resolver opened it synchronously.
    void SetFileOpen(SeFileDesc* fileDesc);
    SERESULT SetDeferredFileOpen(SeFileDesc* fileDesc, const char* name, uint32_t fileID, SeFileSystemFlags* flags,
                                 SeOpenMode openMode);
    // I/O thread, before each transfer.
    SERESULT EnsureFileIsOpen();
    // Waits for the I/O thread to release the client, then lets the task be
    // freed again (status lock not held on entry).
    void WaitForRelease();
    // Marks the task to be destroyed and not ready (status lock taken).
    void MarkToBeDestroyed();

    // A task is alive until it is marked to be destroyed.
    bool IsAlive() const { return !m_bIsToBeDestroyed; }
    bool IsAutoStream() const { return m_bIsAutoStm; }
    bool IsWriteOp() const { return m_bIsWriteOp; }
    bool IsReadyForIO() const { return m_bIsReadyForIO; }
    bool RequiresScheduling() const { return m_bRequiresScheduling; }
    SePriority GetPriority() const { return m_priority; }
    int64_t GetIOStartTime() const { return m_iIOStartTime; }
    SeFileDesc* GetFileDesc() const { return m_pFileDesc; }
    CSeDeviceBase* GetDevice() const { return m_pDevice; }
    uint32_t GetStreamID() const { return m_uStreamID; }
    void SetStreamID(uint32_t id) { m_uStreamID = id; }
    uint32_t GetBlockSizeOfHook() const { return m_uLLBlockSize; }
    // A task refused at creation gives its descriptor back to the creator.
    void DetachFileDesc() { m_pFileDesc = nullptr; }

    CSeStmTask* pNextLightItem = nullptr;
    // Guards the task's flags, status, operation and transfer lists.
    BUCriticalSection m_lockStatus;

protected:
    // Block size rule of the hook; SE_Fail marks the task to be destroyed.
    SERESULT InitBase(CSeDeviceBase* device, SeFileDesc* fileDesc);
    // Sets or clears needed-scheduling, moving the semaphore with it.
    void SetRequiresScheduling(bool needed);
    static int64_t Now();

    SeDeferredOpenData* m_pDeferredOpenData = nullptr;
    SeFileDesc* m_pFileDesc = nullptr;
    int64_t m_iIOStartTime = 0;
    CSeDeviceBase* m_pDevice = nullptr;
    char* m_pszStreamName = nullptr;
    uint32_t m_uLLBlockSize = 0;
    uint32_t m_uStreamID = 0;
    uint32_t m_uBytesTransfered = 0;
    SePriority m_priority = 0;
    bool m_bIsAutoStm : 1 = false;
    bool m_bIsWriteOp : 1 = false;
    bool m_bHasReachedEof : 1 = false;
    bool m_bIsToBeDestroyed : 1 = false;
    bool m_bIsFileOpen : 1 = false;
    bool m_bRequiresScheduling : 1 = false;
    bool m_bIsReadyForIO : 1 = false;
    bool m_bIsNew : 1 = true;

private:
    void FreeDeferredOpenData();
};

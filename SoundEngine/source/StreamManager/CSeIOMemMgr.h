// A device's I/O memory: one area cut into blocks of the device granularity.
// Automatic streams get their data in these blocks; a memory view is one
// stream's window on a block. With the cache on, a released block keeps the
// identity of its data (file id and position) and a later request for the
// same data takes it again without a transfer. Everything here runs with the
// device's m_lockSems held, except Init and Term.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSndIOHooks.h"
#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

class CSeLowLevelTransfer;
class CSeLowLevelTransferDeferred;
class CSeStmTask;

struct SeMemBlock {
    uint64_t uPosition = 0;
    uint8_t* pData = nullptr;
    // The transfer filling the block while one is in flight.
    CSeLowLevelTransfer* pTransfer = nullptr;
    // The next block of the free list while the block is free.
    SeMemBlock* pNextFree = nullptr;
    // Valid bytes: the requested size of the transfer that filled it.
    uint32_t uAvailableSize = 0;
    // Cache tag; SE_INVALID_FILE_ID when untagged.
    uint32_t fileID = SE_INVALID_FILE_ID;
    uint16_t uRefCount = 0;
};

enum TransferStatusType : uint8_t {
    TransferStatus_Pending = 0,
    TransferStatus_Completed = 1,
    TransferStatus_Cancelled = 2,
    TransferStatus_Ready = 3,
};

// One stream's window on a block, from its offset to the block's data end.
class CSeStmMemView {
public:
    uint8_t* Data() const { return m_pBlock->pData + m_uOffsetInBlock; }
    uint64_t StartPosition() const { return m_pBlock->uPosition + m_uOffsetInBlock; }
    uint64_t EndPosition() const { return m_pBlock->uPosition + m_pBlock->uAvailableSize; }
    uint32_t Size() const { return m_pBlock->uAvailableSize - m_uOffsetInBlock; }

    // Link in the device's pool, a stream's buffer or transfer lists.
    CSeStmMemView* pNextView = nullptr;
    // Link in its transfer's observer list.
    CSeStmMemView* pNextObserver = nullptr;
    CSeStmTask* m_pOwner = nullptr;
    SeMemBlock* m_pBlock = nullptr;
    uint32_t m_uOffsetInBlock = 0;
    TransferStatusType m_eStatus = TransferStatus_Ready;
    bool m_bCachedAlloc = false;
};

class CSeIOMemMgr {
public:
    CSeIOMemMgr() = default;
    virtual ~CSeIOMemMgr() = default;
    CSeIOMemMgr(const CSeIOMemMgr&) = delete;
    CSeIOMemMgr& operator=(const CSeIOMemMgr&) = delete;

    SERESULT Init(const SeDeviceSettings& settings);
    void Term();

    SeMemBlock* GetOldestFreeBlock();
    void ReleaseBlock(SeMemBlock* block);
    // The offset in the block of the requested position; out is null when
    // the cache has no block for it.
    uint32_t GetCachedBlock(uint32_t fileID, uint64_t position, uint32_t minSize, uint32_t requiredAlign,
                            uint32_t& ioRequestedSize, SeMemBlock*& out);
    void TagBlock(SeMemBlock* block, CSeLowLevelTransfer* transfer, uint32_t fileID, uint64_t position,
                  uint32_t dataSize);
    void UntagBlock(SeMemBlock* block);
    // A temporary descriptor of a standard stream's buffer (null when the
    // stream manager's pool is out of memory).
    static SeMemBlock* CloneTempBlock(const SeMemBlock* base);
    static void DestroyTempBlock(const SeMemBlock* base, SeMemBlock* block);

    bool UseCache() const { return m_bUseCache; }
    bool HasIOMemory() const { return m_uNumBlocks != 0; }
    uint32_t NumViewsAvail() const { return m_uNumViewsAvail; }
    uint32_t NumBlocks() const { return m_uNumBlocks; }
    uint32_t NumFreeBlocks() const { return m_uNumFree; }
    uint32_t Allocs() const { return m_uAllocs; }
    uint32_t Frees() const { return m_uFrees; }

private:
    // Dictionary order: file id ascending (untagged last), position
    // descending, data address ascending.
    static bool Before(const SeMemBlock& a, const SeMemBlock& b);
    uint32_t LowerBound(uint32_t fileID, uint64_t position) const;
    uint32_t DictionaryIndexOf(const SeMemBlock* block) const;
    void MoveInDictionary(SeMemBlock* block, uint32_t newFileID, uint64_t newPosition);
    void PushFree(SeMemBlock* block, bool toHead);
    void UnlinkFree(SeMemBlock* block);

    uint8_t* m_pIOMemory = nullptr;
    SeMemBlock* m_pMemBlocks = nullptr;
    SeMemBlock* m_pFreeFirst = nullptr;
    SeMemBlock* m_pFreeLast = nullptr;
    uint32_t m_uNumFree = 0;
    uint16_t* m_arMemBlocks = nullptr;
    uint32_t m_uNumBlocks = 0;
    uint32_t m_uGranularity = 0;
    SeMemPoolId m_streamIOPoolId = SE_INVALID_POOL_ID;
    uint32_t m_uNumViewsAvail = 0;
    bool m_bUseCache = false;
    uint32_t m_streamIOPoolSize = 0;
    uint32_t m_uAllocs = 0;
    uint32_t m_uFrees = 0;
};

/*
 * Cuts one memory area into equal blocks, lends them out by reference count, and finds again those
 * that still hold wanted data. A block starts on the free list, is taken by GetOldestFreeBlock,
 * gets its identity from TagBlock, and returns to the list when ReleaseBlock drops its last
 * reference. Its tag survives that return, so GetCachedBlock can revive it through a sorted array
 * of block indices. Each reference uses up one available view, and there must always be at least
 * as many views available as free blocks.
 */
#include "StreamManager/CSeIOMemMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/CSeStreamMgr.h"

namespace {

// Rounding of the number of views the cache ratio allows.
constexpr float kViewRounding = 0.5f;

} // namespace

SERESULT CSeIOMemMgr::Init(const SeDeviceSettings& settings)
{
    // Only whole blocks are used: 100000 bytes at a granularity of 32768 give 3 blocks, and the
    // last 1696 bytes stay idle.
    const uint32_t count = settings.uIOMemorySize / settings.uGranularity;
    const uint32_t size = count * settings.uGranularity;
    m_uGranularity = settings.uGranularity;
    // No memory at all is a valid setup without blocks, but a non-zero amount too small for a
    // single block is an error.
    if (size == 0)
        return settings.uIOMemorySize == 0 ? SE_Success : SE_Fail;
    m_streamIOPoolId = SE::MemoryMgr::CreatePool(
        settings.pIOMemory, size, size, settings.ePoolAttributes | SeFixedSizeBlocksMode, settings.uIOMemoryAlignment);
    if (m_streamIOPoolId == SE_INVALID_POOL_ID)
        return SE_Fail;
    m_streamIOPoolSize = size;
    // The pool's memory is taken once as a single piece and divided here, so the pool itself never
    // sees the individual blocks.
    m_pIOMemory = static_cast<uint8_t*>(SE::MemoryMgr::GetBlock(m_streamIOPoolId));
    if (m_pIOMemory == nullptr)
        return SE_Fail;
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    m_pMemBlocks = static_cast<SeMemBlock*>(SE::MemoryMgr::Malloc(pool, count * sizeof(SeMemBlock)));
    m_arMemBlocks = static_cast<uint16_t*>(SE::MemoryMgr::Malloc(pool, count * sizeof(uint16_t)));
    if (m_pMemBlocks == nullptr || m_arMemBlocks == nullptr)
        return SE_Fail;
    // The count is set only after both arrays exist, so HasIOMemory stays false after a failed
    // Init. What was acquired until then is left for Term.
    m_uNumBlocks = count;
    // All blocks start untagged at position 0, so ascending addresses already satisfy the
    // dictionary order and no sort is needed. An index must fit in 16 bits.
    for (uint32_t i = 0; i < count; ++i) {
        SeMemBlock* block = new (&m_pMemBlocks[i]) SeMemBlock;
        block->pData = m_pIOMemory + i * settings.uGranularity;
        PushFree(block, false);
        m_arMemBlocks[i] = static_cast<uint16_t>(i);
    }
    // Ratios above 1 give spare views for sharing blocks: 10 blocks at 1.25 give 0.5 + 12.5 = 13
    // views. Lower ratios still leave one view per block.
    const uint32_t cached = static_cast<uint32_t>(kViewRounding + settings.fMaxCacheRatio * float(count));
    m_uNumViewsAvail = cached > count ? cached : count;
    m_bUseCache = settings.fMaxCacheRatio > 1.0f;
    return SE_Success;
}

void CSeIOMemMgr::Term()
{
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    SE::MemoryMgr::Free(pool, m_arMemBlocks);
    SE::MemoryMgr::Free(pool, m_pMemBlocks);
    m_arMemBlocks = nullptr;
    m_pMemBlocks = nullptr;
    m_uNumBlocks = 0;
    m_pFreeFirst = m_pFreeLast = nullptr;
    m_uNumFree = 0;
    if (m_streamIOPoolId != SE_INVALID_POOL_ID) {
        // The area goes back to its pool before the pool is destroyed; it is null if Init failed
        // before obtaining it.
        if (m_pIOMemory != nullptr)
            SE::MemoryMgr::ReleaseBlock(m_streamIOPoolId, m_pIOMemory);
        SE::MemoryMgr::DestroyPool(m_streamIOPoolId);
    }
    m_pIOMemory = nullptr;
    m_streamIOPoolId = SE_INVALID_POOL_ID;
}

void CSeIOMemMgr::PushFree(SeMemBlock* block, bool toHead)
{
    block->pNextFree = nullptr;
    if (m_pFreeFirst == nullptr) {
        m_pFreeFirst = m_pFreeLast = block;
    } else if (toHead) {
        block->pNextFree = m_pFreeFirst;
        m_pFreeFirst = block;
    } else {
        m_pFreeLast->pNextFree = block;
        m_pFreeLast = block;
    }
    ++m_uNumFree;
}

void CSeIOMemMgr::UnlinkFree(SeMemBlock* block)
{
    SeMemBlock* prev = nullptr;
    // The list has single links, so the predecessor must be found by walking from the head.
    // Removing the last block also moves the tail back, or the next PushFree would append to a
    // block no longer in the list.
    for (SeMemBlock* it = m_pFreeFirst; it != nullptr; prev = it, it = it->pNextFree) {
        if (it != block)
            continue;
        (prev != nullptr ? prev->pNextFree : m_pFreeFirst) = it->pNextFree;
        if (m_pFreeLast == it)
            m_pFreeLast = prev;
        it->pNextFree = nullptr;
        BU_ASSERT(m_uNumFree > 0, "free-list count");
        --m_uNumFree;
        return;
    }
    BU_ASSERT(false, "a block without references is on the free list");
}

SeMemBlock* CSeIOMemMgr::GetOldestFreeBlock()
{
    SeMemBlock* block = m_pFreeFirst;
    if (block == nullptr)
        return nullptr;
    // The old tag is left in place, so the dictionary still lists the block under its former data
    // until TagBlock replaces it. Both steps must happen under one hold of m_lockSems.
    m_pFreeFirst = block->pNextFree;
    if (m_pFreeFirst == nullptr)
        m_pFreeLast = nullptr;
    --m_uNumFree;
    block->pNextFree = nullptr;
    block->uRefCount = 1;
    block->pTransfer = nullptr;
    BU_ASSERT(m_uNumViewsAvail > 0, "a view for every block handed out");
    --m_uNumViewsAvail;
    ++m_uAllocs;
    return block;
}

void CSeIOMemMgr::ReleaseBlock(SeMemBlock* block)
{
    BU_ASSERT(block->uRefCount > 0, "a block is released once per reference");
    // Every reference gives back its view, but the block becomes free only with the last one. The
    // alloc and free counters follow that change of state, not the references.
    --block->uRefCount;
    ++m_uNumViewsAvail;
    if (block->uRefCount != 0)
        return;
    // Untagged data is worthless: reuse it first; keep tagged data longest.
    PushFree(block, block->fileID == SE_INVALID_FILE_ID);
    ++m_uFrees;
}

bool CSeIOMemMgr::Before(const SeMemBlock& a, const SeMemBlock& b)
{
    if (a.fileID != b.fileID)
        return a.fileID < b.fileID;
    if (a.uPosition != b.uPosition)
        return a.uPosition > b.uPosition;
    return a.pData < b.pData;
}

// The first entry of the file at or before the position (descending order).
uint32_t CSeIOMemMgr::LowerBound(uint32_t fileID, uint64_t position) const
{
    uint32_t lo = 0;
    uint32_t hi = m_uNumBlocks;
    // Positions descend within a file, so the first entry not above the target is the nearest
    // block starting at or before it. With blocks at 65536, 32768 and 0, position 40000 finds
    // 32768. If no entry qualifies, the result is the block count.
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const SeMemBlock& entry = m_pMemBlocks[m_arMemBlocks[mid]];
        const bool entryBefore = entry.fileID < fileID || (entry.fileID == fileID && entry.uPosition > position);
        if (entryBefore)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint32_t CSeIOMemMgr::GetCachedBlock(uint32_t fileID, uint64_t position, uint32_t minSize, uint32_t requiredAlign,
                                     uint32_t& ioRequestedSize, SeMemBlock*& out)
{
    out = nullptr;
    // When the available views just match the free blocks, each is reserved for one of them.
    // Sharing a block already in use would then leave a free block without a view.
    if (!m_bUseCache || fileID == SE_INVALID_FILE_ID || m_uNumViewsAvail == m_uNumFree)
        return 0;
    const uint32_t at = LowerBound(fileID, position);
    if (at >= m_uNumBlocks)
        return 0;
    SeMemBlock* block = &m_pMemBlocks[m_arMemBlocks[at]];
    // The search can stop at another file's entry when this file has no block early enough.
    if (block->fileID != fileID || block->uPosition > position)
        return 0;
    // At an exact start the request itself is checked against the minimum; inside a block, enough
    // data must remain past the position.
    if (block->uPosition == position) {
        if (ioRequestedSize < minSize)
            return 0;
    } else if (block->uPosition + block->uAvailableSize < uint64_t(minSize) + position) {
        return 0;
    }
    const uint32_t offset = static_cast<uint32_t>(position - block->uPosition);
    if (offset > block->uAvailableSize)
        return 0;
    const uint32_t valid = block->uAvailableSize - offset;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block->pData) + offset;
    // A view runs to the end of the block's data, so the remainder may not exceed the request.
    // With 16384 bytes at 32768, a request for 16384 at 40960 has offset 8192 and gets the
    // remaining 8192, if the minimum and alignment allow it.
    if (valid > ioRequestedSize || valid < minSize || requiredAlign == 0 || valid % requiredAlign != 0 ||
        address % requiredAlign != 0)
        return 0;
    ioRequestedSize = valid;
    // An unreferenced block is still on the free list and must leave it, or it could be handed out
    // again while in use.
    if (block->uRefCount == 0) {
        UnlinkFree(block);
        ++m_uAllocs;
    }
    ++block->uRefCount;
    BU_ASSERT(m_uNumViewsAvail > 0, "a view to spare for a cache hit");
    --m_uNumViewsAvail;
    out = block;
    return offset;
}

uint32_t CSeIOMemMgr::DictionaryIndexOf(const SeMemBlock* block) const
{
    // The search goes by identity rather than by key, so it works whatever the block's tag says.
    for (uint32_t i = 0; i < m_uNumBlocks; ++i) {
        if (&m_pMemBlocks[m_arMemBlocks[i]] == block)
            return i;
    }
    BU_ASSERT(false, "every block is in the dictionary");
    return 0;
}

void CSeIOMemMgr::MoveInDictionary(SeMemBlock* block, uint32_t newFileID, uint64_t newPosition)
{
    const uint32_t from = DictionaryIndexOf(block);
    const uint16_t index = m_arMemBlocks[from];
    // The entry is taken out and reinserted. Moving block 0 to the front of 2, 0, 1 first closes
    // the gap to 2, 1, 1, then shifts right to 2, 2, 1 and ends as 0, 2, 1.
    for (uint32_t i = from; i + 1 < m_uNumBlocks; ++i)
        m_arMemBlocks[i] = m_arMemBlocks[i + 1];
    SeMemBlock key = *block;
    key.fileID = newFileID;
    key.uPosition = newPosition;
    uint32_t to = 0;
    // Only the first count - 1 entries are meaningful after the removal, so the search stops at
    // the last slot.
    while (to + 1 < m_uNumBlocks && Before(m_pMemBlocks[m_arMemBlocks[to]], key))
        ++to;
    for (uint32_t i = m_uNumBlocks - 1; i > to; --i)
        m_arMemBlocks[i] = m_arMemBlocks[i - 1];
    m_arMemBlocks[to] = index;
    block->fileID = newFileID;
    block->uPosition = newPosition;
}

void CSeIOMemMgr::TagBlock(SeMemBlock* block, CSeLowLevelTransfer* transfer, uint32_t fileID, uint64_t position,
                           uint32_t dataSize)
{
    if (m_bUseCache)
        MoveInDictionary(block, fileID, position);
    // Position and size are set even without the cache, because views compute their range from
    // them; the file id then stays invalid.
    block->uPosition = position;
    block->uAvailableSize = dataSize;
    block->pTransfer = transfer;
}

void CSeIOMemMgr::UntagBlock(SeMemBlock* block)
{
    if (block->fileID == SE_INVALID_FILE_ID)
        return;
    // The position is kept, so views still open on the block report the same range. Once untagged,
    // the block goes to the head of the free list on release.
    if (m_bUseCache)
        MoveInDictionary(block, SE_INVALID_FILE_ID, block->uPosition);
    block->fileID = SE_INVALID_FILE_ID;
}

SeMemBlock* CSeIOMemMgr::CloneTempBlock(const SeMemBlock* base)
{
    SeMemBlock* block = SeNew<SeMemBlock>(CSeStreamMgr::m_streamMgrPoolId);
    if (block == nullptr)
        return nullptr;
    // The clone shares the data but starts without a transfer. It is in neither the free list nor
    // the dictionary, so it must end in DestroyTempBlock, not ReleaseBlock.
    block->pData = base->pData;
    block->uPosition = base->uPosition;
    block->uAvailableSize = base->uAvailableSize;
    return block;
}

void CSeIOMemMgr::DestroyTempBlock(const SeMemBlock* base, SeMemBlock* block)
{
    if (block != base)
        SeDelete(CSeStreamMgr::m_streamMgrPoolId, block);
}

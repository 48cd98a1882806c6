// The sound engine's memory manager over the engine heaps. Heap pools are
// only ids: their requests go to the engine's allocation hooks. Fixed-block
// pools live in a small hash table that the audio, bank and I/O threads
// read on every request while bank loading adds and removes pools, so the
// table is read under a shared lock and changed under an exclusive one.
#include <atomic>
#include <cstdint>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUReadWriteLock.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "SoundEngine/SeAudiolib/3DS/BURuntimePool.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace {

constexpr uint32_t kBucketCount = 7;
constexpr uint32_t kDefaultAlignment = 16;
constexpr uint32_t kPoolIdSequenceShift = 16;
constexpr uint32_t kPoolIdLowMask = 0xFFFF;
// Low half of a heap pool id in device memory; heap pool ids have a low half
// of 0 or 2.
constexpr uint32_t kDeviceLowHalf = SeMallocDevice;
constexpr uint32_t kHeapIdLowHalfEnd = 3;
// Fixed-block pool ids: a table index between a high bit and the
// fixed-size-blocks bit, so the low half is never a heap id's.
constexpr uint32_t kFixedPoolIdBase = 0x40000000;
constexpr uint32_t kFixedPoolIndexShift = 4;
constexpr uint32_t kMaxFixedPools = 4096;

// The fixed-block pools: hash chains by id, and the ids in use.
struct SndMemPoolTable {
    BURuntimePool** mpBuckets = nullptr;
    uint32_t muiBucketCount = 0;
    uint32_t muiCount = 0;
    uint8_t mbOwnsBuckets = 0;
    bool mabIndexUsed[kMaxFixedPools] = {};
};

// Guards gpSndMemPools: the table's life, its chains, count and ids.
BUReadWriteLock sPoolTableLock;
std::atomic<uint32_t> suiPoolSequence{0};
// The configured maximum of pools: kept for the settings, not enforced.
uint32_t suiMaxNumPools = 0;

uint32_t BucketOf(SeMemPoolId id)
{
    return static_cast<uint32_t>(id) % kBucketCount;
}

uint32_t LowHalf(SeMemPoolId id)
{
    return static_cast<uint32_t>(id) & kPoolIdLowMask;
}

SndMemPoolTable* gpSndMemPools = nullptr;

} // namespace

SeMemPoolId g_DefaultPoolId = SE_INVALID_POOL_ID;

namespace {

// The live fixed-block pool of that id; the caller holds the table lock.
BURuntimePool* FindPool(SeMemPoolId id)
{
    if (gpSndMemPools == nullptr)
        return nullptr;
    for (BURuntimePool* pool = gpSndMemPools->mpBuckets[BucketOf(id)]; pool != nullptr;
         pool = pool->GetNextInBucket()) {
        if (pool->GetId() == id)
            return pool;
    }
    return nullptr;
}

// Registers the pool under a free id; false when there is no table or no
// free id. The caller holds the table lock for writing.
bool RegisterPool(BURuntimePool* pool)
{
    if (gpSndMemPools == nullptr)
        return false;
    for (uint32_t index = 0; index < kMaxFixedPools; ++index) {
        if (gpSndMemPools->mabIndexUsed[index])
            continue;
        gpSndMemPools->mabIndexUsed[index] = true;
        const SeMemPoolId id =
            static_cast<SeMemPoolId>(kFixedPoolIdBase | (index << kFixedPoolIndexShift) | SeFixedSizeBlocksMode);
        pool->SetId(id);
        BURuntimePool*& head = gpSndMemPools->mpBuckets[BucketOf(id)];
        pool->SetNextInBucket(head);
        head = pool;
        ++gpSndMemPools->muiCount;
        return true;
    }
    return false;
}

// Takes the pool of that id out of the table; null when there is none. The
// caller holds the table lock for writing.
BURuntimePool* UnregisterPool(SeMemPoolId id)
{
    if (gpSndMemPools == nullptr)
        return nullptr;
    BURuntimePool*& head = gpSndMemPools->mpBuckets[BucketOf(id)];
    BURuntimePool* previous = nullptr;
    BURuntimePool* pool = head;
    while (pool != nullptr && pool->GetId() != id) {
        previous = pool;
        pool = pool->GetNextInBucket();
    }
    if (pool == nullptr)
        return nullptr;
    if (previous != nullptr)
        previous->SetNextInBucket(pool->GetNextInBucket());
    else
        head = pool->GetNextInBucket();
    pool->SetNextInBucket(nullptr);
    BU_ASSERT(gpSndMemPools->muiCount > 0, "pool count below the pools in the table");
    --gpSndMemPools->muiCount;
    const uint32_t index = (static_cast<uint32_t>(id) & ~kFixedPoolIdBase) >> kFixedPoolIndexShift;
    BU_ASSERT(index < kMaxFixedPools && gpSndMemPools->mabIndexUsed[index], "registered pool without its id");
    gpSndMemPools->mabIndexUsed[index] = false;
    return pool;
}

void* AllocFromHeapPool(SeMemPoolId id, uint32_t size, uint32_t alignment)
{
    if (LowHalf(id) != kDeviceLowHalf)
        return SE::AllocHook(size, alignment, id == g_DefaultPoolId);
    if (id == g_DefaultPoolId)
        return SE::AllocDeviceHook(size, alignment, true);
    return SE::SndPlatformSpecificMalloc(size, alignment);
}

} // namespace

namespace SE::MemoryMgr {

SERESULT Init(SeMemSettings* settings)
{
    BUScopedLock<BUReadWriteLock> write(sPoolTableLock);
    if (settings != nullptr)
        suiMaxNumPools = settings->uMaxNumPools;
    if (gpSndMemPools != nullptr)
        return SE_Success;
    SndMemPoolTable* table = new (std::nothrow) SndMemPoolTable;
    BURuntimePool** buckets = new (std::nothrow) BURuntimePool*[kBucketCount]();
    if (table == nullptr || buckets == nullptr) {
        delete table;
        delete[] buckets;
        return SE_InsufficientMemory;
    }
    table->mpBuckets = buckets;
    table->muiBucketCount = kBucketCount;
    table->mbOwnsBuckets = 1;
    gpSndMemPools = table;
    return SE_Success;
}

void Term()
{
    BUScopedLock<BUReadWriteLock> write(sPoolTableLock);
    if (gpSndMemPools == nullptr)
        return;
    if (gpSndMemPools->mbOwnsBuckets != 0)
        delete[] gpSndMemPools->mpBuckets;
    delete gpSndMemPools;
    gpSndMemPools = nullptr;
}

SeMemPoolId CreatePool(void*, uint32_t memorySize, uint32_t blockSize, uint32_t attributes, uint32_t blockAlignment)
{
    const uint32_t sequence = suiPoolSequence.fetch_add(1, std::memory_order_relaxed) + 1;
    if ((attributes & SeFixedSizeBlocksMode) == 0)
        return static_cast<SeMemPoolId>((sequence << kPoolIdSequenceShift) | (attributes & SeMallocDevice));

    const MemoryHeaps_e heap = (attributes & SeMallocDevice) != 0 ? MEMHEAP_DEVICE : MEMHEAP_CURRENT;
    BURuntimePool* pool = BURuntimePool::Create(memorySize, blockSize, blockAlignment, heap);
    if (pool == nullptr)
        return SE_INVALID_POOL_ID;
    {
        BUScopedLock<BUReadWriteLock> write(sPoolTableLock);
        if (RegisterPool(pool))
            return pool->GetId();
    }
    BURuntimePool::Destroy(pool);
    return SE_INVALID_POOL_ID;
}

SERESULT DestroyPool(SeMemPoolId poolId)
{
    BURuntimePool* pool;
    {
        BUScopedLock<BUReadWriteLock> write(sPoolTableLock);
        pool = UnregisterPool(poolId);
    }
    // No reader can reach the pool any more: the write side waited for them.
    if (pool != nullptr)
        BURuntimePool::Destroy(pool);
    return SE_Success;
}

SERESULT CheckPoolId(SeMemPoolId poolId)
{
    if (LowHalf(poolId) < kHeapIdLowHalfEnd)
        return SE_Success;
    BUScopedReadLock read(sPoolTableLock);
    return FindPool(poolId) != nullptr ? SE_Success : SE_Fail;
}

uint32_t GetBlockSize(SeMemPoolId poolId)
{
    BUScopedReadLock read(sPoolTableLock);
    BURuntimePool* pool = FindPool(poolId);
    return pool != nullptr ? pool->GetBlockSize() : 0;
}

void* Malloc(SeMemPoolId poolId, uint32_t size)
{
    return Malign(poolId, size, kDefaultAlignment);
}

void* Malign(SeMemPoolId poolId, uint32_t size, uint32_t alignment)
{
    {
        BUScopedReadLock read(sPoolTableLock);
        if (BURuntimePool* pool = FindPool(poolId))
            return pool->Get();
    }
    return AllocFromHeapPool(poolId, size, alignment > kDefaultAlignment ? alignment : kDefaultAlignment);
}

SERESULT Free(SeMemPoolId poolId, void* block)
{
    {
        BUScopedReadLock read(sPoolTableLock);
        if (BURuntimePool* pool = FindPool(poolId)) {
            pool->Free(block);
            return SE_Success;
        }
    }
    if (LowHalf(poolId) == kDeviceLowHalf)
        SE::SndPlatformSpecificFree(block);
    else
        SE::FreeHook(block);
    return SE_Success;
}

SERESULT Falign(SeMemPoolId poolId, void* block)
{
    return Free(poolId, block);
}

void* GetBlock(SeMemPoolId poolId)
{
    BUScopedReadLock read(sPoolTableLock);
    BURuntimePool* pool = FindPool(poolId);
    return pool != nullptr ? pool->Get() : nullptr;
}

SERESULT ReleaseBlock(SeMemPoolId poolId, void* block)
{
    BUScopedReadLock read(sPoolTableLock);
    BURuntimePool* pool = FindPool(poolId);
    if (pool == nullptr)
        return SE_Fail;
    pool->Free(block);
    return SE_Success;
}

void GetPoolMemoryUsed(SeMemPoolId, PoolMemInfo& info)
{
    info.uReserved = 0;
    info.uUsed = 0;
}

} // namespace SE::MemoryMgr

#include "Engine/Memory/MMBlockCache.h"

#include <atomic>
#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Debug/BUPoison.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMNode.h"

namespace {

struct CachedBlock {
    MMNode* node;
    MMHeap<MMNode>* heap;
    uint32_t size; // the size its header records
};

// One thread's cache: the blocks of each rounded size, last freed on top.
// Zero-initialised, so reaching it costs no set-up check.
struct ThreadCache {
    CachedBlock bins[MMBlockCache::kBinCount][MMBlockCache::kBlocksPerBin];
    uint8_t counts[MMBlockCache::kBinCount];
    uint32_t blockCount;
    // The chain the blocks belong to, and the teardown count they were cached under.
    const void* group;
    uint32_t generation;
    bool exitFlushArmed;
};

constinit thread_local ThreadCache tlsCache{};

// Counts the teardowns of managers: a cache whose blocks were cached before
// the latest forgets them.
std::atomic<uint32_t> sGeneration{0};

// Flushes the thread's cache when the thread ends; set up by the thread's
// first cached block.
struct ExitFlush {
    ~ExitFlush() { MMBlockCache::FlushThisThread(); }
};

// Sizes 1 to 16 share bin 0, and so on.
uint32_t BinOf(uint32_t size)
{
    return (size - 1) / MMBlockCache::kSizeStep;
}

uint32_t RoundedSize(uint32_t bin)
{
    return (bin + 1) * MMBlockCache::kSizeStep;
}

void Forget(ThreadCache& cache)
{
    for (uint8_t& count : cache.counts)
        count = 0;
    cache.blockCount = 0;
}

// True when the cache's blocks belong to heaps that still exist.
bool IsCurrent(ThreadCache& cache)
{
    const uint32_t generation = sGeneration.load(std::memory_order_acquire);
    if (cache.generation == generation)
        return true;
    Forget(cache);
    cache.generation = generation;
    return false;
}

} // namespace

BU_NO_ASAN bool MMBlockCache::Put(MMNode* node, MMHeap<MMNode>* heap, const void* group)
{
    const uint32_t size = node->GetSize();
    // An empty block counts nothing in used: it is not worth keeping.
    if (size == 0 || size > kLargestBlock)
        return false;
    ThreadCache& cache = tlsCache;
    IsCurrent(cache);
    if (cache.group != group) {
        // A thread that frees into another manager's chain: the old blocks go back first.
        FlushThisThread();
        cache.group = group;
    }
    const uint32_t bin = BinOf(size);
    uint8_t& count = cache.counts[bin];
    if (count == kBlocksPerBin)
        return false;
#if BU_ASSERTS
    for (uint32_t i = 0; i < count; ++i)
        BU_ASSERT(cache.bins[bin][i].node != node, "a block freed twice while cached");
#endif
    if (!cache.exitFlushArmed) {
        thread_local ExitFlush exitFlush;
        (void)exitFlush;
        cache.exitFlushArmed = true;
    }
    cache.bins[bin][count++] = CachedBlock{node, heap, size};
    ++cache.blockCount;
    BUPoison(node->GetData(), size);
    heap->NoteCached(RoundedSize(bin));
    return true;
}

MMNode* MMBlockCache::Take(const void* group, uint32_t size, uint32_t align, uint32_t alignOffset)
{
    if (size == 0 || size > kLargestBlock)
        return nullptr;
    ThreadCache& cache = tlsCache;
    if (cache.blockCount == 0 || cache.group != group || !IsCurrent(cache))
        return nullptr;
    const uint32_t bin = BinOf(size);
    uint8_t& count = cache.counts[bin];
    if (count == 0)
        return nullptr;
    const CachedBlock& block = cache.bins[bin][count - 1];
    // The header keeps its recorded size: the request must fit in it.
    if (size > block.size)
        return nullptr;
    uint8_t* data = block.node->GetData();
    if (align == 0 || (align & (align - 1)) != 0 || ((reinterpret_cast<uintptr_t>(data) + alignOffset) & (align - 1)) != 0)
        return nullptr;
    --count;
    --cache.blockCount;
    BUUnpoison(data, block.size);
    block.heap->NoteHandedOut(RoundedSize(bin));
    return block.node;
}

bool MMBlockCache::FlushThisThread()
{
    ThreadCache& cache = tlsCache;
    if (cache.blockCount == 0 || !IsCurrent(cache))
        return false;
    for (uint32_t bin = 0; bin < kBinCount; ++bin) {
        // Each bin leaves the cache before its blocks go back, so a request
        // made meanwhile (a lock's first use may allocate) finds it empty.
        CachedBlock blocks[kBlocksPerBin];
        const uint32_t count = cache.counts[bin];
        for (uint32_t i = 0; i < count; ++i)
            blocks[i] = cache.bins[bin][i];
        cache.counts[bin] = 0;
        cache.blockCount -= count;
        // Oldest first, the order the blocks were freed in.
        for (uint32_t i = 0; i < count; ++i)
            blocks[i].heap->FreeCached(blocks[i].node);
    }
    return true;
}

void MMBlockCache::ForgetAll()
{
    FlushThisThread();
    sGeneration.fetch_add(1, std::memory_order_acq_rel);
}

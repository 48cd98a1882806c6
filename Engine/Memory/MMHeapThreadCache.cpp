#include "Engine/Memory/MMHeapThreadCache.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Debug/BUPoison.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMNode.h"
#include "host_runtime.h"
#include "nn/os.h"

namespace {

constexpr uint32_t kBinCount = MMHeapThreadCache::kBinCount;
constexpr uint32_t kBinDepth = MMHeapThreadCache::kBinDepth;
constexpr uint32_t kGranule = MMHeapThreadCache::kGranule;
constexpr size_t kCacheAlign = 64;
// Written over the first bytes of a kept block's data while it is kept
// (cleared when it is handed out or goes back to its heap): a free that
// finds it looks in its bin, so that a second free of a block the thread
// keeps is noticed and ignored rather than keeping it twice (the heap
// ignores the second free of a block it holds free).
constexpr uint64_t kKeptMark = 0x4b4550544d41524bull;
// Blocks smaller than the mark are not kept.
constexpr uint32_t kSmallestKept = sizeof(kKeptMark);

// The mark's word of a block's data (16-byte aligned), read and written
// whether or not the sanitizer holds the data poisoned.
BU_NO_ASAN uint64_t ReadMark(const uint8_t* data)
{
    return *reinterpret_cast<const volatile uint64_t*>(data);
}

BU_NO_ASAN void WriteMark(uint8_t* data, uint64_t mark)
{
    *reinterpret_cast<volatile uint64_t*>(data) = mark;
}

// The blocks of one rounded size, oldest first: node addresses (below
// 4 GiB) and each one's size less one, modulo 16.
struct Bin {
    uint32_t count = 0;
    uint8_t sizes[kBinDepth];
    uint32_t nodes[kBinDepth];
};

// Who uses a cache's bins: its owning thread, for one Keep or Take, or a
// flush. The owner marks itself busy and goes on only when no flush is
// under way, else it leaves the cache alone; a flush marks itself under
// way, makes sure every owner sees that, then waits until its owner is not
// busy. The owner's side is plain stores and loads where the program-wide
// barrier lets the flush pay for the fence the owner leaves out.
struct alignas(kCacheAlign) Cache {
    std::atomic<bool> busy{false};     // the owner uses the bins
    std::atomic<bool> flushing{false}; // a flush uses them, or is about to
    // Set at creation: the flushes run the program-wide barrier, so the
    // owner needs no fence of its own.
    bool lightOwner = false;
    // Used by whoever holds the bins: the manager whose chain the kept
    // blocks come from, the number of kept blocks and the bins.
    const void* domain = nullptr;
    // Also read by the owning thread at any time.
    std::atomic<uint32_t> kept{0};
    Bin bins[kBinCount];
    // The registry's list; under the registry's lock.
    Cache* next = nullptr;
    Cache* prev = nullptr;
};

// The owning thread's hold on its cache's bins for one use, if no flush
// is under way.
class OwnerUse {
public:
    explicit OwnerUse(Cache& cache) : mCache(cache)
    {
        cache.busy.store(true, std::memory_order_relaxed);
        if (cache.lightOwner)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        mbHeld = !cache.flushing.load(std::memory_order_acquire);
        if (!mbHeld)
            cache.busy.store(false, std::memory_order_release);
    }
    ~OwnerUse()
    {
        if (mbHeld)
            mCache.busy.store(false, std::memory_order_release);
    }
    OwnerUse(const OwnerUse&) = delete;
    OwnerUse& operator=(const OwnerUse&) = delete;

    bool IsHeld() const { return mbHeld; }

private:
    Cache& mCache;
    bool mbHeld;
};

// Each bin's depth, read from a table: the division would sit on every
// keep's path, right behind the read of the freed block's header.
constexpr auto kDepths = [] {
    std::array<uint8_t, kBinCount> depths{};
    for (uint32_t bin = 0; bin < kBinCount; ++bin)
        depths[bin] = static_cast<uint8_t>(MMHeapThreadCache::DepthOf(bin));
    return depths;
}();
static_assert(kBinDepth <= UINT8_MAX, "a depth must fit the table's bytes");

uint32_t BinOf(uint32_t size)
{
    return (size - 1) / kGranule;
}

uint8_t SizeInBin(uint32_t size)
{
    return static_cast<uint8_t>((size - 1) % kGranule);
}

MMNode* NodeAt(uint32_t word)
{
    return MMNode::FromWord<MMNode>(word);
}

// Gives the first count blocks of a bin back to their heaps and moves the
// rest down; by whoever holds the bins.
BU_NO_ASAN void ReturnOldest(Cache& cache, Bin& bin, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* data = NodeAt(bin.nodes[i])->GetData();
        WriteMark(data, 0);
        MMHeap<MMNode>::FreeToHeap(data);
    }
    for (uint32_t i = count; i < bin.count; ++i) {
        bin.nodes[i - count] = bin.nodes[i];
        bin.sizes[i - count] = bin.sizes[i];
    }
    bin.count -= count;
    cache.kept.store(cache.kept.load(std::memory_order_relaxed) - count, std::memory_order_relaxed);
}

// Takes entry i out of its bin, keeping the others' order.
MMNode* TakeEntry(Cache& cache, Bin& bin, uint32_t i)
{
    MMNode* node = NodeAt(bin.nodes[i]);
    for (uint32_t j = i + 1; j < bin.count; ++j) {
        bin.nodes[j - 1] = bin.nodes[j];
        bin.sizes[j - 1] = bin.sizes[j];
    }
    --bin.count;
    cache.kept.store(cache.kept.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return node;
}

void Flush(Cache& cache)
{
    for (Bin& bin : cache.bins)
        ReturnOldest(cache, bin, bin.count);
    BU_ASSERT(cache.kept.load(std::memory_order_relaxed) == 0, "a cache's count of kept blocks went wrong");
}

bool Holds(const Bin& bin, const MMNode* node)
{
    for (uint32_t i = 0; i < bin.count; ++i) {
        if (NodeAt(bin.nodes[i]) == node)
            return true;
    }
    return false;
}

// Drops the kept blocks whose headers lie in [begin, end) without reading
// them, clearing their marks: their memory is about to be laid out anew.
BU_NO_ASAN void Forget(Cache& cache, uintptr_t begin, uintptr_t end)
{
    for (Bin& bin : cache.bins) {
        uint32_t left = 0;
        for (uint32_t i = 0; i < bin.count; ++i) {
            const uintptr_t node = bin.nodes[i];
            if (node >= begin && node < end) {
                // The mark goes too, or a block laid out there anew would
                // read as kept.
                uint8_t* data = NodeAt(bin.nodes[i])->GetData();
                if (reinterpret_cast<uintptr_t>(data) + sizeof(kKeptMark) <= end)
                    WriteMark(data, 0);
                continue;
            }
            bin.nodes[left] = bin.nodes[i];
            bin.sizes[left] = bin.sizes[i];
            ++left;
        }
        cache.kept.store(cache.kept.load(std::memory_order_relaxed) - (bin.count - left), std::memory_order_relaxed);
        bin.count = left;
    }
}

// Every thread's cache. Never destroyed: threads end, and flush, after
// static destruction has begun.
class Registry {
public:
    static Registry& Get()
    {
        alignas(Registry) static unsigned char storage[sizeof(Registry)];
        static Registry* registry = new (storage) Registry;
        return *registry;
    }

    void Join(Cache* cache)
    {
        BUScopedLock lock(mLock);
        cache->next = mpFirst;
        if (mpFirst != nullptr)
            mpFirst->prev = cache;
        mpFirst = cache;
    }

    // The ending thread's cache: its blocks go back, then it leaves. No
    // flush runs meanwhile.
    void Leave(Cache* cache)
    {
        BUScopedLock lock(mLock);
        Flush(*cache);
        if (cache->prev != nullptr)
            cache->prev->next = cache->next;
        else
            mpFirst = cache->next;
        if (cache->next != nullptr)
            cache->next->prev = cache->prev;
    }

    // The calling thread's own cache; no other flush runs meanwhile.
    void FlushOwn(Cache* cache)
    {
        BUScopedLock lock(mLock);
        Flush(*cache);
    }

    void FlushAll()
    {
        BUScopedLock lock(mLock);
        // Nothing kept anywhere: no barrier. A block kept while this runs
        // is a free that came after the flush.
        bool anyKept = false;
        for (Cache* cache = mpFirst; cache != nullptr; cache = cache->next)
            anyKept |= cache->kept.load(std::memory_order_relaxed) != 0;
        if (anyKept)
            ForEachCacheLocked([](Cache& cache) { Flush(cache); });
    }

    void ForgetWithin(uintptr_t begin, uintptr_t end)
    {
        BUScopedLock lock(mLock);
        ForEachCacheLocked([begin, end](Cache& cache) { Forget(cache, begin, end); });
    }

private:
    // Runs job on every cache's bins, each taken from its owner; with the
    // registry's lock held.
    template <class Job>
    void ForEachCacheLocked(Job job)
    {
        for (Cache* cache = mpFirst; cache != nullptr; cache = cache->next)
            cache->flushing.store(true, std::memory_order_relaxed);
        // From here on every owner sees its cache's flush under way, or its
        // busy mark is seen here.
        if (host::HasProgramBarrier())
            host::ProgramBarrier();
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        for (Cache* cache = mpFirst; cache != nullptr; cache = cache->next) {
            while (cache->busy.load(std::memory_order_acquire))
                nn::os::Thread::Yield();
            job(*cache);
            cache->flushing.store(false, std::memory_order_release);
        }
    }

    // Guards the list of caches and their links; held for every flush, so
    // one runs at a time. Taken before a cache's use, the chain lock and a
    // heap's lock.
    BUCriticalSection mLock;
    Cache* mpFirst = nullptr;
};

// A thread whose cache is gone (ended, or never to be made) frees to the heaps.
Cache* const kNoCache = reinterpret_cast<Cache*>(uintptr_t{1});

thread_local Cache* tpCache = nullptr;

// Gives the thread's kept blocks back when the thread ends.
struct ThreadEnd {
    bool joined = false;
    ~ThreadEnd()
    {
        Cache* cache = tpCache;
        tpCache = kNoCache;
        if (!joined || cache == nullptr || cache == kNoCache)
            return;
        Registry::Get().Leave(cache);
        cache->~Cache();
        std::free(cache);
    }
};

thread_local ThreadEnd tThreadEnd;

// The C library's memory: the cache is the heaps' bookkeeping and must not
// show in their figures. Null when there is none; the thread then keeps
// no blocks.
Cache* CreateCache()
{
    tpCache = kNoCache;
    void* memory = std::aligned_alloc(kCacheAlign, sizeof(Cache));
    if (memory == nullptr)
        return nullptr;
    Cache* cache = new (memory) Cache;
    cache->lightOwner = host::HasProgramBarrier();
    Registry::Get().Join(cache);
    tThreadEnd.joined = true;
    tpCache = cache;
    return cache;
}

} // namespace

BU_NO_ASAN bool MMHeapThreadCache::Keep(MMNode* node, const void* domain)
{
    const uint32_t size = node->GetSize();
    if (size < kSmallestKept || size > kLargestSize)
        return false;
    uint8_t* data = node->GetData();
    if ((reinterpret_cast<uintptr_t>(data) & (kGranule - 1)) != 0)
        return false;
    Cache* cache = tpCache;
    if (cache == nullptr)
        cache = CreateCache();
    if (cache == nullptr || cache == kNoCache)
        return false;
    OwnerUse use(*cache);
    if (!use.IsHeld())
        return false;
    if (cache->domain != domain) {
        if (cache->kept.load(std::memory_order_relaxed) != 0)
            return false;
        cache->domain = domain;
    }
    const uint32_t index = BinOf(size);
    Bin& bin = cache->bins[index];
    // The mark alone proves nothing (the data is the caller's, possibly
    // read from outside); the bin confirms it. Another thread's bins are
    // not ours to search: a second free there goes unnoticed.
    if (ReadMark(data) == kKeptMark && Holds(bin, node)) {
        BU_ASSERT(false, "a block freed twice");
        return true;
    }
    const uint32_t depth = kDepths[index];
    if (bin.count == depth)
        ReturnOldest(*cache, bin, depth / 2);
    WriteMark(data, kKeptMark);
    BUPoison(data, size);
    bin.nodes[bin.count] = MMNode::ToWord(node);
    bin.sizes[bin.count] = SizeInBin(size);
    ++bin.count;
    cache->kept.store(cache->kept.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

BU_NO_ASAN MMNode* MMHeapThreadCache::Take(const void* domain, uint32_t size, uint32_t align, uint32_t alignOffset)
{
    // Kept data is 16-byte aligned: it serves any alignment up to 16 whose
    // offset keeps it.
    if (size - 1 >= kLargestSize || align == 0 || align > kGranule || (align & (align - 1)) != 0 ||
        (alignOffset & (align - 1)) != 0)
        return nullptr;
    Cache* cache = tpCache;
    if (cache == nullptr || cache == kNoCache)
        return nullptr;
    MMNode* node = nullptr;
    {
        OwnerUse use(*cache);
        if (!use.IsHeld() || cache->domain != domain)
            return nullptr;
        Bin& bin = cache->bins[BinOf(size)];
        const uint8_t wanted = SizeInBin(size);
        uint32_t found = bin.count;
        while (found > 0 && bin.sizes[found - 1] < wanted)
            --found;
        if (found == 0)
            return nullptr;
        node = TakeEntry(*cache, bin, found - 1);
    }
    BU_ASSERT(node->IsUsed() && node->GetSize() >= size && BinOf(node->GetSize()) == BinOf(size),
              "a kept block's header changed");
    BUUnpoison(node->GetData(), size);
    WriteMark(node->GetData(), 0);
    return node;
}

bool MMHeapThreadCache::KeepsFor(const void* domain)
{
    Cache* cache = tpCache;
    return cache != nullptr && cache != kNoCache && cache->domain == domain &&
           cache->kept.load(std::memory_order_relaxed) != 0;
}

void MMHeapThreadCache::FlushOwn()
{
    Cache* cache = tpCache;
    if (cache != nullptr && cache != kNoCache)
        Registry::Get().FlushOwn(cache);
}

void MMHeapThreadCache::FlushAll()
{
    Registry::Get().FlushAll();
}

void MMHeapThreadCache::ForgetWithin(const void* begin, size_t length)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    Registry::Get().ForgetWithin(start, start + length);
}

uint32_t MMHeapThreadCache::CountKept()
{
    Cache* cache = tpCache;
    return cache == nullptr || cache == kNoCache ? 0 : cache->kept.load(std::memory_order_relaxed);
}

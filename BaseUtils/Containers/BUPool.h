// Per-class object pool: fixed-size slots handed out from pages of many
// slots. Released slots go on their page's free list and are reused first;
// a page that empties is given back while spare slots remain elsewhere.
// Allocation and release take constant time whatever the number of pages.
// Under the address sanitizer, slots not handed out are poisoned, so a use
// of a released object is reported.
// Every pool has its own lock, so pooled objects may be made on any thread.
// Each thread also keeps a few of the slots it released and hands them out
// again without the lock (BUPoolThreadCache.h); GetLive and GetCapacity give
// the calling thread's kept slots back first and count no thread's as live.
//
//   class GOTimer {
//       BU_DECLARE_POOL(GOTimer, 16)
//       ...
//   };
//   BUPool<GOTimer, 16> GOTimer::sPool;      // in GOTimer.cpp
//   GOTimer::StaticInit();                   // once, by the owning manager
//   GOTimer* timer = new GOTimer;            // null when no slot can be had
//
// N is the slot granularity: a slot holds the object and a pointer to its
// page, rounded up to a multiple of N. Pages come from heap 0 whatever heap
// the caller has pushed, unless kPagesOnMainHeap is false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "BaseUtils/Containers/BUPoolPageSizes.h"
#include "BaseUtils/Containers/BUPoolThreadCache.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Debug/BUPoison.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadHooks.h"
#include "nn/os.h"

// Counts the calls of BUPoolAbandonPages.
inline std::atomic<uint32_t>& BUPoolPageEpoch()
{
    static std::atomic<uint32_t> epoch{0};
    return epoch;
}

// For whoever destroys the heaps under the pools (a test that rebuilds the
// memory manager): every pool forgets the pages it has taken so far, without
// touching them, and starts over empty with its page sizes kept.
inline void BUPoolAbandonPages()
{
    BUPoolPageEpoch().fetch_add(1);
}

template <class T, unsigned N, bool kPagesOnMainHeap = true>
class BUPool : private BUPoolCacheHost {
public:
    enum Flags : uint8_t { kOwnsFirstPage = 0x01 };

    // Static construction: empty, no page size; allocation gives null until StaticInit.
    BUPool() = default;

    // The form of the hash-entry pools: grows by growthPageSize and owns its first page.
    explicit BUPool(unsigned growthPageSize) : mGrowthPageSize(growthPageSize), mFlags(kOwnsFirstPage) {}

    BUPool(const BUPool&) = delete;
    BUPool& operator=(const BUPool&) = delete;

    // Objects still alive are not destroyed; their slots go with the pages.
    ~BUPool()
    {
        DetachCaches();
        ForgetAbandonedPages();
        Page* page = mFirstPage;
        if (!(mFlags & kOwnsFirstPage) && page != nullptr)
            page = page->next;
        while (page != nullptr) {
            Page* next = page->next;
            mCapacity -= page->slots;
            mLive -= page->used;
            FreePage(page);
            page = next;
        }
        mPartialPages = nullptr;
    }

    // Sets the growth page size and adds the first page. Live starts at 0:
    // the slots that threads keep stay counted inside, as their release to
    // the pages will take them off.
    void StaticInit(const BUPoolPageSizes& sizes)
    {
        const unsigned index = ThreadIndex();
        BUScopedLock lock(mLock);
        ForgetAbandonedPages();
        mGrowthPageSize = sizes.growthPage;
        if (sizes.firstPage != 0)
            AddPage(sizes.firstPage);
        mFlags |= kOwnsFirstPage;
        FlushOwnCache(index);
        mLive = KeptSlots();
    }

    // One slot of sizeof(T) bytes, or null. Constant time: the last slot the
    // calling thread kept, else the last released slot of the page that most
    // recently got one, else the next fresh slot.
    void* Alloc()
    {
        const unsigned index = ThreadIndex();
        BUPoolSlotCache* cache = index < kCacheThreads ? mCaches[index] : nullptr;
        if (cache != nullptr && IsCurrent(*cache)) {
            const uint32_t count = cache->count.load(std::memory_order_relaxed);
            if (count != 0) {
                void* slot = cache->slots[count - 1];
                cache->count.store(count - 1, std::memory_order_relaxed);
                BUUnpoison(slot, sizeof(T));
                return slot;
            }
        }
        BUScopedLock lock(mLock);
        ForgetAbandonedPages();
        void* slot = TakeReleasedSlot();
        return slot != nullptr ? slot : TakeFreshSlot();
    }

    // Returns a slot; null is ignored. The calling thread keeps it while its
    // cache has room; once full, the older half goes back to the pages. An
    // emptied page goes back to the heap it came from.
    void Free(void* object)
    {
        if (object == nullptr)
            return;
        const unsigned index = ThreadIndex();
        BUPoolSlotCache* cache = index < kCacheThreads ? mCaches[index] : nullptr;
        if (cache != nullptr && IsCurrent(*cache)) {
            const uint32_t count = cache->count.load(std::memory_order_relaxed);
            if (count < BUPoolSlotCache::kSlots) {
                CheckReleased(object);
                BUPoison(object, sizeof(T));
                cache->slots[count] = object;
                cache->count.store(count + 1, std::memory_order_relaxed);
                return;
            }
        }
        if (cache == nullptr && index < kCacheThreads)
            cache = CreateCache(index, mLock, BUPoolPageEpoch().load(std::memory_order_relaxed), &FlushThreadCache);
        BUScopedLock lock(mLock);
        if (ForgetAbandonedPages()) {
            if (cache != nullptr)
                Resync(*cache);
            return;
        }
        if (cache == nullptr) {
            ReleaseToPage(object);
            return;
        }
        Resync(*cache);
        uint32_t count = cache->count.load(std::memory_order_relaxed);
        BU_ASSERT(count <= BUPoolSlotCache::kSlots, "a thread's kept slots overran its cache");
        if (count == BUPoolSlotCache::kSlots) {
            // The older half goes back in the order it was released.
            constexpr uint32_t kReturned = BUPoolSlotCache::kSlots / 2;
            for (uint32_t i = 0; i < kReturned; ++i) {
                BUUnpoison(cache->slots[i], sizeof(T));
                ReleaseToPage(cache->slots[i]);
            }
            for (uint32_t i = kReturned; i < count; ++i)
                cache->slots[i - kReturned] = cache->slots[i];
            count -= kReturned;
        }
        CheckReleased(object);
        BUPoison(object, sizeof(T));
        cache->slots[count] = object;
        cache->count.store(count + 1, std::memory_order_relaxed);
    }

    // Objects handed out and not released, the calling thread's kept slots
    // having gone back to their pages first.
    unsigned GetLive()
    {
        const unsigned index = ThreadIndex();
        BUScopedLock lock(mLock);
        ForgetAbandonedPages();
        FlushOwnCache(index);
        return mLive - KeptSlots();
    }

    // Slots over all pages, the calling thread's kept slots having gone
    // back to their pages first (which may free an emptied page).
    unsigned GetCapacity()
    {
        const unsigned index = ThreadIndex();
        BUScopedLock lock(mLock);
        ForgetAbandonedPages();
        FlushOwnCache(index);
        return mCapacity;
    }
    unsigned GetGrowthPageSize() const { return mGrowthPageSize; }

    static constexpr size_t SlotSize()
    {
        static_assert(sizeof(T) >= sizeof(void*), "released slots are linked through their first word");
        static_assert(alignof(T) <= 16, "pages are 16-byte aligned");
        constexpr size_t granularity = N > alignof(T) ? N : alignof(T);
        return (sizeof(T) + sizeof(void*) + granularity - 1) / granularity * granularity;
    }

private:
    // Pages form a chain in the order they were added; the pages that hold
    // released slots also form the partial list, newest partial page first.
    struct Page {
        Page* next;
        Page* prev;
        Page* nextPartial;
        Page* prevPartial;
        void* freeList; // released slots, linked through their first word
        BUPool* owner;
        uint32_t used;
        uint32_t slots;
    };
    static constexpr size_t kPageHeaderSize = 64;
    static_assert(sizeof(Page) <= kPageHeaderSize && kPageHeaderSize % 16 == 0);

    static unsigned char* FirstSlot(Page* page) { return reinterpret_cast<unsigned char*>(page) + kPageHeaderSize; }

    static bool IsSlotOf(Page* page, const void* slot)
    {
        const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(slot) - FirstSlot(page));
        return offset < size_t{page->slots} * SlotSize() && offset % SlotSize() == 0;
    }

    // Slot words are written bytewise: a slot's alignment is only that of T.
    static void WritePointer(void* at, const void* value) { std::memcpy(at, &value, sizeof(value)); }

    static void* ReadPointer(const void* at)
    {
        void* value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }

    static Page* ReadPage(void* slot)
    {
        return static_cast<Page*>(ReadPointer(static_cast<unsigned char*>(slot) + sizeof(T)));
    }

    static void FreePage(Page* page) { delete[] reinterpret_cast<unsigned char*>(page); }

    // Under the address sanitizer, a second release of a slot reads its
    // poisoned object and is reported.
    void CheckReleased(void* object) const
    {
#ifdef BU_WITH_ASAN
        (void)*static_cast<volatile unsigned char*>(object);
#endif
        Page* page = ReadPage(object);
        BU_ASSERT(page->owner == this, "slot released to a pool it does not come from");
        BU_ASSERT(IsSlotOf(page, object), "released pointer is not a slot of its page");
        (void)page;
    }

    // Puts a released slot on its page's free list; under the lock.
    void ReleaseToPage(void* object)
    {
        Page* page = ReadPage(object);
        CheckReleased(object);
        BU_ASSERT(page->used > 0, "slot released to a page with none in use");
        if (page->freeList == nullptr)
            LinkPartial(page);
        WritePointer(object, page->freeList);
        BUPoison(object, sizeof(T));
        page->freeList = object;
        --page->used;
        --mLive;
        if (page->used == 0 && page != mFirstPage && mCapacity - page->slots > mLive)
            RemovePage(page);
    }

    // Whether a cache's slots belong to the pages of the latest epoch; the
    // owning thread's check before it uses the cache without the lock.
    static bool IsCurrent(const BUPoolSlotCache& cache)
    {
        return cache.epoch == BUPoolPageEpoch().load(std::memory_order_relaxed);
    }

    // A cache of abandoned pages drops its slots unread; under the lock,
    // after ForgetAbandonedPages.
    void Resync(BUPoolSlotCache& cache) const
    {
        if (cache.epoch != mPageEpoch) {
            cache.count.store(0, std::memory_order_relaxed);
            cache.epoch = mPageEpoch;
        }
    }

    // Gives a cache's slots back to their pages in the order they were
    // released; under the lock, by the cache's thread.
    void ReturnCache(BUPoolSlotCache& cache)
    {
        Resync(cache);
        const uint32_t count = cache.count.load(std::memory_order_relaxed);
        BU_ASSERT(count <= BUPoolSlotCache::kSlots, "a thread's kept slots overran its cache");
        for (uint32_t i = 0; i < count; ++i) {
            BUUnpoison(cache.slots[i], sizeof(T));
            ReleaseToPage(cache.slots[i]);
        }
        cache.count.store(0, std::memory_order_relaxed);
    }

    // The slots the threads keep for the current pages; under the lock.
    uint32_t KeptSlots() const
    {
        uint32_t kept = 0;
        for (BUPoolSlotCache* cache : mCaches) {
            if (cache != nullptr && cache->epoch == mPageEpoch)
                kept += cache->count.load(std::memory_order_relaxed);
        }
        return kept;
    }

    // Under the lock, with the calling thread's index: a thread gets its
    // index under the registry's lock, which comes before the pool's.
    void FlushOwnCache(unsigned index)
    {
        if (index < kCacheThreads && mCaches[index] != nullptr)
            ReturnCache(*mCaches[index]);
    }

    // The registry's call for a thread that ends (BUPoolThreadCache.cpp).
    static void FlushThreadCache(BUPoolCacheHost* host, unsigned threadIndex)
    {
        auto* pool = static_cast<BUPool*>(host);
        BUScopedLock lock(pool->mLock);
        pool->ForgetAbandonedPages();
        pool->ReturnCache(*pool->mCaches[threadIndex]);
    }

    // Pages taken from the C library before the memory manager existed are
    // still readable: they go back; pages from the heaps are only forgotten.
    void FreeLibraryPagesOfAbandonedChain()
    {
        Page* page = mFirstPage;
        if (!(mFlags & kOwnsFirstPage))
            page = page->next;
        while (page != nullptr && !InApplicationMemory(page)) {
            Page* next = page->next;
            FreePage(page);
            page = next;
        }
    }

    static bool InApplicationMemory(const void* page)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(page);
        return address >= nn::os::kHeapAddress && address < 0x80000000u;
    }

    // True when the pool had pages from before the latest BUPoolAbandonPages.
    bool ForgetAbandonedPages()
    {
        const uint32_t epoch = BUPoolPageEpoch().load(std::memory_order_relaxed);
        if (mFirstPage == nullptr || mPageEpoch == epoch) {
            mPageEpoch = epoch;
            return false;
        }
        FreeLibraryPagesOfAbandonedChain();
        mFreshCount = 0;
        mFreshNext = nullptr;
        mFirstPage = nullptr;
        mLastPage = nullptr;
        mPartialPages = nullptr;
        mLive = 0;
        mCapacity = 0;
        mPageEpoch = epoch;
        return true;
    }

    void* TakeReleasedSlot()
    {
        Page* page = mPartialPages;
        if (page == nullptr)
            return nullptr;
        void* slot = page->freeList;
        BU_ASSERT(slot != nullptr && IsSlotOf(page, slot), "partial page without a released slot");
        BUUnpoison(slot, sizeof(T));
        page->freeList = ReadPointer(slot);
        if (page->freeList == nullptr)
            UnlinkPartial(page);
        ++page->used;
        ++mLive;
        return slot;
    }

    void* TakeFreshSlot()
    {
        if (mFreshCount == 0 && !AddPage(mGrowthPageSize))
            return nullptr;
        void* slot = mFreshNext;
        --mFreshCount;
        mFreshNext += SlotSize();
        ++mLastPage->used;
        ++mLive;
        BUUnpoison(slot, sizeof(T));
        return slot;
    }

    // False when the growth size is 0 or the heap is exhausted; the chain is then unchanged.
    bool AddPage(unsigned slots)
    {
        if (slots == 0)
            return false;
        unsigned char* block = AllocPageBlock(kPageHeaderSize + size_t{slots} * SlotSize());
        if (block == nullptr)
            return false;
        Page* page = reinterpret_cast<Page*>(block);
        *page = Page{nullptr, mLastPage, nullptr, nullptr, nullptr, this, 0, slots};
        for (unsigned i = 0; i < slots; ++i) {
            unsigned char* slot = FirstSlot(page) + i * SlotSize();
            WritePointer(slot + sizeof(T), page);
            BUPoison(slot, sizeof(T));
        }
        if (mLastPage != nullptr)
            mLastPage->next = page;
        else
            mFirstPage = page;
        mLastPage = page;
        mFreshNext = FirstSlot(page);
        mFreshCount = slots;
        mCapacity += slots;
        return true;
    }

    static unsigned char* AllocPageBlock(size_t bytes)
    {
        if constexpr (kPagesOnMainHeap) {
            BUMainHeapScope push;
            return new (std::nothrow) unsigned char[bytes];
        } else {
            return new (std::nothrow) unsigned char[bytes];
        }
    }

    void LinkPartial(Page* page)
    {
        page->prevPartial = nullptr;
        page->nextPartial = mPartialPages;
        if (mPartialPages != nullptr)
            mPartialPages->prevPartial = page;
        mPartialPages = page;
    }

    void UnlinkPartial(Page* page)
    {
        BU_ASSERT(page->prevPartial != nullptr || mPartialPages == page, "partial list link broken");
        if (page->prevPartial != nullptr)
            page->prevPartial->nextPartial = page->nextPartial;
        else
            mPartialPages = page->nextPartial;
        if (page->nextPartial != nullptr)
            page->nextPartial->prevPartial = page->prevPartial;
    }

    // The page is empty, so its released slots put it on the partial list.
    void RemovePage(Page* page)
    {
        BU_ASSERT(page != mFirstPage && page->prev != nullptr, "the first page is never removed");
        mCapacity -= page->slots;
        UnlinkPartial(page);
        page->prev->next = page->next;
        if (page->next != nullptr) {
            page->next->prev = page->prev;
        } else {
            mLastPage = page->prev;
            mFreshCount = 0;
            mFreshNext = nullptr;
        }
        FreePage(page);
    }

    uint32_t mFreshCount = 0;
    uint32_t mGrowthPageSize = 0;
    unsigned char* mFreshNext = nullptr;
    Page* mFirstPage = nullptr;
    Page* mLastPage = nullptr;
    Page* mPartialPages = nullptr;
    // Guards every field and the pages' headers and slot links.
    BUCriticalSection mLock;
    uint8_t mFlags = 0;
    uint32_t mLive = 0;
    uint32_t mCapacity = 0;
    uint32_t mPageEpoch = 0; // BUPoolPageEpoch when the pages were taken
};

// Gives a class its pool, its StaticInit (page sizes from the table in
// BUPoolPageSizes.h) and its class-level operator new and delete. The
// class's source file defines the pool: BUPool<T, N> T::sPool;
#define BU_DECLARE_POOL(T, N)                                                                                          \
public:                                                                                                                \
    static BUPool<T, N> sPool;                                                                                         \
    static void StaticInit()                                                                                           \
    {                                                                                                                  \
        sPool.StaticInit(BUPoolPageSizesOf(#T, N));                                                                    \
    }                                                                                                                  \
    static void* operator new(size_t) noexcept                                                                         \
    {                                                                                                                  \
        return sPool.Alloc();                                                                                          \
    }                                                                                                                  \
    static void operator delete(void* object)                                                                          \
    {                                                                                                                  \
        sPool.Free(object);                                                                                            \
    }

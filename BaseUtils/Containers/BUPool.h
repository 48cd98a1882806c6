// Per-class object pool: fixed-size slots handed out from pages of many
// slots. Released slots go on their page's free list and are reused first;
// a page that empties is given back while spare slots remain elsewhere.
// Every pool has its own lock, so pooled objects may be made on any thread.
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
#include "BaseUtils/Multithread/BUCriticalSection.h"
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
class BUPool {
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
        mSearchPage = nullptr;
    }

    // Sets the growth page size and adds the first page.
    void StaticInit(const BUPoolPageSizes& sizes)
    {
        if constexpr (kPagesOnMainHeap) {
            BUMainHeapScope push;
            LockedStaticInit(sizes);
        } else {
            LockedStaticInit(sizes);
        }
    }

    // One slot of sizeof(T) bytes, or null.
    void* Alloc()
    {
        if constexpr (kPagesOnMainHeap) {
            BUMainHeapScope push;
            return LockedAlloc();
        } else {
            return LockedAlloc();
        }
    }

    // Returns a slot; null is ignored. The page goes back to the heap it came from.
    void Free(void* object)
    {
        if (object == nullptr)
            return;
        mLock.Enter();
        if (ForgetAbandonedPages()) {
            mLock.Leave();
            return;
        }
        Page* page = ReadPage(object);
        WritePointer(object, page->freeList);
        page->freeList = object;
        --page->used;
        --mLive;
        if (page->used == 0 && page != mFirstPage && mCapacity - page->slots > mLive)
            RemovePage(page);
        mSearchPage = mFirstPage;
        mLock.Leave();
    }

    unsigned GetLive() const { return mLive; }
    unsigned GetCapacity() const { return mCapacity; }
    unsigned GetGrowthPageSize() const { return mGrowthPageSize; }

    static constexpr size_t SlotSize()
    {
        static_assert(sizeof(T) >= sizeof(void*), "released slots are linked through their first word");
        static_assert(alignof(T) <= 16, "pages are 16-byte aligned");
        constexpr size_t granularity = N > alignof(T) ? N : alignof(T);
        return (sizeof(T) + sizeof(void*) + granularity - 1) / granularity * granularity;
    }

private:
    struct Page {
        Page* next;
        void* freeList; // released slots, linked through their first word
        uint32_t used;
        uint32_t slots;
    };
    static constexpr size_t kPageHeaderSize = 32;
    static_assert(sizeof(Page) <= kPageHeaderSize);

    static unsigned char* FirstSlot(Page* page) { return reinterpret_cast<unsigned char*>(page) + kPageHeaderSize; }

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
        const uint32_t epoch = BUPoolPageEpoch().load();
        if (mFirstPage == nullptr || mPageEpoch == epoch) {
            mPageEpoch = epoch;
            return false;
        }
        FreeLibraryPagesOfAbandonedChain();
        mFreshCount = 0;
        mFreshNext = nullptr;
        mFirstPage = nullptr;
        mLastPage = nullptr;
        mSearchPage = nullptr;
        mLive = 0;
        mCapacity = 0;
        mPageEpoch = epoch;
        return true;
    }

    void LockedStaticInit(const BUPoolPageSizes& sizes)
    {
        mLock.Enter();
        ForgetAbandonedPages();
        mGrowthPageSize = sizes.growthPage;
        if (sizes.firstPage != 0)
            AddPage(sizes.firstPage);
        mFlags |= kOwnsFirstPage;
        mLive = 0;
        mLock.Leave();
    }

    void* LockedAlloc()
    {
        mLock.Enter();
        ForgetAbandonedPages();
        void* slot = TakeReleasedSlot();
        if (slot == nullptr)
            slot = TakeFreshSlot();
        mLock.Leave();
        return slot;
    }

    // No page before the search page has a released slot.
    void* TakeReleasedSlot()
    {
        for (Page* page = mSearchPage; page != nullptr; page = page->next) {
            if (page->freeList == nullptr)
                continue;
            mSearchPage = page;
            void* slot = page->freeList;
            page->freeList = ReadPointer(slot);
            ++page->used;
            ++mLive;
            return slot;
        }
        return nullptr;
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
        return slot;
    }

    // False when the growth size is 0 or the heap is exhausted; the chain is then unchanged.
    bool AddPage(unsigned slots)
    {
        if (slots == 0)
            return false;
        auto* block = new (std::nothrow) unsigned char[kPageHeaderSize + size_t{slots} * SlotSize()];
        if (block == nullptr)
            return false;
        Page* page = reinterpret_cast<Page*>(block);
        *page = Page{nullptr, nullptr, 0, slots};
        for (unsigned i = 0; i < slots; ++i)
            WritePointer(FirstSlot(page) + i * SlotSize() + sizeof(T), page);
        if (mLastPage != nullptr)
            mLastPage->next = page;
        else
            mFirstPage = page;
        mLastPage = page;
        mSearchPage = page;
        mFreshNext = FirstSlot(page);
        mFreshCount = slots;
        mCapacity += slots;
        return true;
    }

    void RemovePage(Page* page)
    {
        mCapacity -= page->slots;
        Page* previous = mFirstPage;
        while (previous->next != page)
            previous = previous->next;
        previous->next = page->next;
        if (page == mLastPage) {
            mLastPage = previous;
            mFreshCount = 0;
        }
        FreePage(page);
    }

    uint32_t mFreshCount = 0;
    uint32_t mGrowthPageSize = 0;
    unsigned char* mFreshNext = nullptr;
    Page* mFirstPage = nullptr;
    Page* mLastPage = nullptr;
    Page* mSearchPage = nullptr;
    BUCriticalSection mLock;
    uint8_t mFlags = 0;
    uint32_t mLive = 0;
    uint32_t mCapacity = 0;
    uint32_t mPageEpoch = 0; // BUPoolPageEpoch when the pages were taken
};

// Gives a class its pool, its StaticInit (page sizes from the table in
// BUPoolPageSizes.h) and its class-level operator new and delete. The
// class's source file defines the pool: BUPool<T, N> T::sPool;
#define BU_DECLARE_POOL(T, N)                                                                                   \
public:                                                                                                         \
    static BUPool<T, N> sPool;                                                                                  \
    static void StaticInit() { sPool.StaticInit(BUPoolPageSizesOf(#T, N)); }                                    \
    static void* operator new(size_t) noexcept { return sPool.Alloc(); }                                        \
    static void operator delete(void* object) { sPool.Free(object); }

/*
 * Backs new and delete of the stop record with a linked list of pages, reached through one pool
 * whose lock the public methods take first. A request looks for a returned slot, then cuts a
 * never-used one from the last page, and adds a page only when that is spent. A slot handed out
 * carries a pointer to its page, so a return needs no search. The helpers take no lock themselves
 * and rely on the caller holding it.
 */
#include "Engine/Animation/CutSceneObjectStop_MsgDataIntern.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMAutoPushHeap.h"

namespace {

struct Page;

// A slot is a record followed by the page it belongs to; a free slot's
// record bytes hold the next free slot.
struct SlotTail {
    Page* mpPage;
};

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
constexpr std::size_t kRecordBytes = RoundUp(sizeof(CutSceneObjectStop_MsgDataIntern));
// With 16-byte alignment and 8-byte pointers, the 156-byte record rounds up to 160 and the page
// pointer makes 168, rounded to 176, so that the next slot is aligned too.
constexpr std::size_t kSlotBytes = RoundUp(kRecordBytes + sizeof(SlotTail));

struct Page {
    Page* mpNext;
    // Head of the list of returned slots in this page; never-used slots are not on it.
    uint8_t* mpFree;
    uint32_t muiUsed;
    uint32_t muiCapacity;

    uint8_t* Slots() { return reinterpret_cast<uint8_t*>(this) + RoundUp(sizeof(Page)); }
};

struct Pool {
    // Guards every field below.
    BUCriticalSection mCS;
    Page* mpFirst = nullptr;
    Page* mpLast = nullptr;
    Page* mpSearch = nullptr;
    // Never-used slots at the end of the last page.
    uint8_t* mpFresh = nullptr;
    uint32_t muiFreshLeft = 0;
    uint32_t muiUsed = 0;
    uint32_t muiCapacity = 0;
    uint32_t muiPages = 0;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

SlotTail& TailOf(uint8_t* slot) { return *reinterpret_cast<SlotTail*>(slot + kRecordBytes); }
uint8_t*& NextFree(uint8_t* slot) { return *reinterpret_cast<uint8_t**>(slot); }

// Appends a page whose slots become the fresh region; false without memory.
bool AddPage(Pool& pool, uint32_t slots)
{
    MMAutoPushHeap push(MEMHEAP_MAIN);
    void* block = ::operator new(RoundUp(sizeof(Page)) + slots * kSlotBytes, std::nothrow);
    if (block == nullptr)
        return false;
    Page* page = new (block) Page{nullptr, nullptr, 0, slots};
    if (pool.mpLast != nullptr)
        pool.mpLast->mpNext = page;
    else
        pool.mpFirst = page;
    pool.mpLast = page;
    // Overwrites the old fresh region, so a page may be added only when no fresh slots are left.
    // Both callers see to that, which also means fresh slots exist in the last page alone.
    pool.mpFresh = page->Slots();
    pool.muiFreshLeft = slots;
    pool.muiCapacity += slots;
    ++pool.muiPages;
    return true;
}

// Walks the pages once round from the page that last gave a slot, wrapping at the end of the list;
// null when no page has a returned slot or there is no page.
uint8_t* TakeFree(Pool& pool)
{
    Page* start = pool.mpSearch != nullptr ? pool.mpSearch : pool.mpFirst;
    Page* page = start;
    while (page != nullptr) {
        if (page->mpFree != nullptr) {
            uint8_t* slot = page->mpFree;
            page->mpFree = NextFree(slot);
            ++page->muiUsed;
            pool.mpSearch = page;
            return slot;
        }
        page = page->mpNext != nullptr ? page->mpNext : pool.mpFirst;
        if (page == start)
            break;
    }
    return nullptr;
}

uint8_t* TakeFresh(Pool& pool)
{
    if (pool.muiFreshLeft == 0 && !AddPage(pool, pool.mpFirst == nullptr
                                                      ? CutSceneObjectStop_MsgDataIntern::kFirstPageSlots
                                                      : CutSceneObjectStop_MsgDataIntern::kPageSlots))
        return nullptr;
    uint8_t* slot = pool.mpFresh;
    pool.mpFresh += kSlotBytes;
    --pool.muiFreshLeft;
    // Written once, when the slot is first used. The free list overwrites only the start of the
    // record, so the pointer survives every later return and reuse.
    TailOf(slot).mpPage = pool.mpLast;
    ++pool.mpLast->muiUsed;
    return slot;
}

// The page must be empty and must not be the first one: the walk looks for its predecessor and
// would run off the list without one.
void Unlink(Pool& pool, Page* page)
{
    Page* previous = pool.mpFirst;
    while (previous->mpNext != page)
        previous = previous->mpNext;
    previous->mpNext = page->mpNext;
    // The fresh region lies in the last page and goes with it; the next request that finds no
    // returned slot then adds a page.
    if (pool.mpLast == page) {
        pool.mpLast = previous;
        pool.mpFresh = nullptr;
        pool.muiFreshLeft = 0;
    }
    pool.muiCapacity -= page->muiCapacity;
    --pool.muiPages;
    MMAutoPushHeap push(MEMHEAP_MAIN);
    ::operator delete(page);
}

} // namespace

void CutSceneObjectStop_MsgDataIntern::StaticInit()
{
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    if (pool.mpFirst == nullptr)
        AddPage(pool, kFirstPageSlots);
}

void CutSceneObjectStop_MsgDataIntern::StaticRelease()
{
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    MMAutoPushHeap push(MEMHEAP_MAIN);
    for (Page* page = pool.mpFirst; page != nullptr;) {
        Page* next = page->mpNext;
        ::operator delete(page);
        page = next;
    }
    pool.mpFirst = pool.mpLast = pool.mpSearch = nullptr;
    pool.mpFresh = nullptr;
    pool.muiFreshLeft = pool.muiUsed = pool.muiCapacity = pool.muiPages = 0;
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null.
void* CutSceneObjectStop_MsgDataIntern::operator new(std::size_t size) noexcept
{
    BU_ASSERT(size <= kRecordBytes, "stop record larger than its slot");
    (void)size;
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    uint8_t* slot = TakeFree(pool);
    if (slot == nullptr)
        slot = TakeFresh(pool);
    if (slot == nullptr)
        return nullptr;
    ++pool.muiUsed;
    return slot;
}

// An emptied later page goes once the other pages can hold every record taken.
void CutSceneObjectStop_MsgDataIntern::operator delete(void* record) noexcept
{
    if (record == nullptr)
        return;
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    auto* slot = static_cast<uint8_t*>(record);
    Page* page = TailOf(slot).mpPage;
    BU_ASSERT(page != nullptr && page->muiUsed > 0 && pool.muiUsed > 0, "stop record returned twice");
    NextFree(slot) = page->mpFree;
    page->mpFree = slot;
    --page->muiUsed;
    --pool.muiUsed;
    // Searching from the front again fills early pages first, which helps later ones to empty. It
    // also keeps mpSearch off the page that may be freed next.
    pool.mpSearch = pool.mpFirst;
    // With pages of 16 and 8 slots, the emptied second page goes when 15 records remain (15 < 24 -
    // 8) but stays at 16, so one spare slot is left elsewhere.
    if (page->muiUsed == 0 && page != pool.mpFirst && pool.muiUsed < pool.muiCapacity - page->muiCapacity)
        Unlink(pool, page);
}

uint32_t CutSceneObjectStop_MsgDataIntern::GetPageCount()
{
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    return pool.muiPages;
}

uint32_t CutSceneObjectStop_MsgDataIntern::GetUsedCount()
{
    Pool& pool = ThePool();
    BUScopedLock lock(pool.mCS);
    return pool.muiUsed;
}

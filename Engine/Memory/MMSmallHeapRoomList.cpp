/*
 * Keeps a doubly linked list sorted by muiChainOrder, so that walking mpRoomNext meets the heaps
 * in chain order. Adopt hands out the orders, SetHasRoom links or unlinks a heap as its free
 * blocks come and go, and the queries step through what is linked. Every public method takes mCS
 * for its own duration, and the private helpers rely on that hold. A heap returned by a query may
 * therefore be unlisted before the caller passes it back, which NextAfterLocked allows for.
 */
#include "Engine/Memory/MMSmallHeapRoomList.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMHeapSmall.h"

void MMSmallHeapRoomList::Adopt(MMHeapSmall* heap)
{
    BUScopedLock lock(mCS);
    BU_ASSERT(!heap->mbListed, "a heap joins the chain twice");
    // The order is given even to a heap without room, so that Link can find its place once a block
    // is freed.
    heap->muiChainOrder = muiNextOrder++;
    if (heap->HasFreeBlock())
        Link(heap);
}

void MMSmallHeapRoomList::Release(MMHeapSmall* heap)
{
    BUScopedLock lock(mCS);
    if (heap->mbListed)
        Unlink(heap);
    heap->mpRoomList = nullptr;
}

void MMSmallHeapRoomList::SetHasRoom(MMHeapSmall* heap, bool hasRoom)
{
    BUScopedLock lock(mCS);
    BU_ASSERT(heap->mbListed != hasRoom, "a heap's room changed without its list entry following");
    if (hasRoom)
        Link(heap);
    else
        Unlink(heap);
}

void MMSmallHeapRoomList::SwapOrder(MMHeapSmall* first, MMHeapSmall* second)
{
    BUScopedLock lock(mCS);
    BU_ASSERT(first->muiChainOrder < second->muiChainOrder, "chain neighbours out of order");
    const uint32_t order = first->muiChainOrder;
    first->muiChainOrder = second->muiChainOrder;
    second->muiChainOrder = order;
    // No heap lies between the two in the chain, so only when both are
    // listed do they trade places on the list too.
    if (first->mbListed && second->mbListed) {
        BU_ASSERT(first->mpRoomNext == second, "listed chain neighbours are not list neighbours");
        // With orders 3 and 5 now traded to 5 and 3, first must follow second; it is unlinked
        // before that because LinkAfter accepts only an unlisted heap.
        Unlink(first);
        LinkAfter(first, second);
    }
}

MMHeapSmall* MMSmallHeapRoomList::First()
{
    BUScopedLock lock(mCS);
    return mpHead;
}

MMHeapSmall* MMSmallHeapRoomList::NextAfter(MMHeapSmall* heap)
{
    BUScopedLock lock(mCS);
    return NextAfterLocked(heap);
}

MMHeapSmall* MMSmallHeapRoomList::NextThatMayServe(MMHeapSmall* heap, uint32_t size, const MMHeapSmall* skip)
{
    BUScopedLock lock(mCS);
    MMHeapSmall* next = heap != nullptr ? NextAfterLocked(heap) : mpHead;
    // Whatever is reached here is listed, so mpRoomNext is enough; only the starting heap may need
    // the walk along the chain.
    while (next != nullptr && (next == skip || !next->MayServe(size)))
        next = next->mpRoomNext;
    return next;
}

MMHeapSmall* MMSmallHeapRoomList::NextAfterLocked(MMHeapSmall* heap) const
{
    // Unlink clears mpRoomNext, so on an unlisted heap the link would read as the end of the list.
    if (heap->mbListed)
        return heap->mpRoomNext;
    // The heap has just run out of room: its chain successors are still in
    // place under the caller's chain lock.
    for (MMHeapSmall* next = heap->GetNext(); next != nullptr; next = next->GetNext()) {
        if (next->mbListed)
            return next;
    }
    return nullptr;
}

bool MMSmallHeapRoomList::IsListed(MMHeapSmall* heap)
{
    BUScopedLock lock(mCS);
    return heap->mbListed;
}

void MMSmallHeapRoomList::Clear()
{
    BUScopedLock lock(mCS);
    while (mpHead != nullptr) {
        mpHead->mpRoomList = nullptr;
        Unlink(mpHead);
    }
}

void MMSmallHeapRoomList::Link(MMHeapSmall* heap)
{
    // Heaps mostly join at the back (appended, or the last to free a block),
    // so the search for the place starts there.
    MMHeapSmall* prev = mpTail;
    // With orders 2, 5 and 9 listed, a heap of order 7 stops at 5 and goes in after it; one below
    // them all ends with prev null and becomes the head.
    while (prev != nullptr && prev->muiChainOrder > heap->muiChainOrder)
        prev = prev->mpRoomPrev;
    BU_ASSERT(prev == nullptr || prev->muiChainOrder != heap->muiChainOrder, "two heaps share a chain place");
    LinkAfter(heap, prev);
}

void MMSmallHeapRoomList::LinkAfter(MMHeapSmall* heap, MMHeapSmall* prev)
{
    BU_ASSERT(!heap->mbListed, "a heap listed twice");
    MMHeapSmall* next = prev != nullptr ? prev->mpRoomNext : mpHead;
    heap->mpRoomPrev = prev;
    heap->mpRoomNext = next;
    (prev != nullptr ? prev->mpRoomNext : mpHead) = heap;
    (next != nullptr ? next->mpRoomPrev : mpTail) = heap;
    heap->mbListed = true;
}

void MMSmallHeapRoomList::Unlink(MMHeapSmall* heap)
{
    MMHeapSmall* prev = heap->mpRoomPrev;
    MMHeapSmall* next = heap->mpRoomNext;
    BU_ASSERT(heap->mbListed, "unlisting a heap that is not listed");
    BU_ASSERT((prev != nullptr ? prev->mpRoomNext : mpHead) == heap &&
                  (next != nullptr ? next->mpRoomPrev : mpTail) == heap,
              "room list links broken");
    (prev != nullptr ? prev->mpRoomNext : mpHead) = next;
    (next != nullptr ? next->mpRoomPrev : mpTail) = prev;
    heap->mpRoomPrev = nullptr;
    heap->mpRoomNext = nullptr;
    heap->mbListed = false;
}

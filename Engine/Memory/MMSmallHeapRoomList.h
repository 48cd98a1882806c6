// The small heaps of the chain that hold at least one free block, in chain
// order, so a chain allocation never visits a heap without room.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"

class MMHeapSmall;

class MMSmallHeapRoomList {
public:
    // A heap that joins the chain: it takes the order after every heap of
    // the chain (it is appended) and is listed when it has room. Called
    // under the chain lock.
    void Adopt(MMHeapSmall* heap);
    // A heap that leaves the chain (it is deleted). Called under the chain
    // lock, with no block of the heap in use.
    void Release(MMHeapSmall* heap);
    // Lists or unlists a heap; called under the heap's own lock.
    void SetHasRoom(MMHeapSmall* heap, bool hasRoom);
    // Chain neighbours first then second trade places. Called under the
    // chain lock.
    void SwapOrder(MMHeapSmall* first, MMHeapSmall* second);

    // The first listed heap.
    MMHeapSmall* First();
    // The first listed heap after heap in chain order; the caller holds the
    // chain lock, so heap is still in the chain.
    MMHeapSmall* NextAfter(MMHeapSmall* heap);
    // As NextAfter (from the front when heap is null), passing over skip and
    // the heaps whose free blocks are all too small for size bytes, with one
    // hold of the list's lock.
    MMHeapSmall* NextThatMayServe(MMHeapSmall* heap, uint32_t size, const MMHeapSmall* skip);
    bool IsListed(MMHeapSmall* heap);
    // Forgets every heap (the manager is torn down).
    void Clear();

private:
    // Links heap at its place by chain order.
    void Link(MMHeapSmall* heap);
    // Links heap after prev (null: at the front).
    void LinkAfter(MMHeapSmall* heap, MMHeapSmall* prev);
    void Unlink(MMHeapSmall* heap);
    MMHeapSmall* NextAfterLocked(MMHeapSmall* heap) const;

    // Guards the list's links, the heaps' listed flags and chain orders.
    // Taken inside a heap's lock, never around one.
    BUCriticalSection mCS;
    MMHeapSmall* mpHead = nullptr;
    MMHeapSmall* mpTail = nullptr;
    // Order given to the next heap appended to the chain.
    uint32_t muiNextOrder = 0;
};

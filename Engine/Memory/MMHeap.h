// A heap over one contiguous region: twelve segregated free lists (first
// fit up to 4,096 bytes, best fit above), a 16-byte header before every
// block. An empty heap counts 256 bytes in use: the sixteen headers of its
// layout (sentinels, list heads and the big free node).
#pragma once

#include <cstdint>

#include "Engine/Memory/MMHeapBC.h"

template <typename T>
class MMHeap : public MMHeapBC {
public:
    static constexpr uint32_t kLayoutOverhead = 16 * T::kHeaderSize;

    explicit MMHeap(MemoryHeaps_e id) : MMHeapBC(id) {}
    ~MMHeap() override;

    // Lays out the region; false when it is too small or not below 4 GiB.
    bool Init(uint8_t* start, uint32_t length);
    // Returns the new block's node (data follows the header) or null; the
    // data address plus alignOffset is a multiple of align.
    T* Alloc(uint32_t size, uint32_t align, uint32_t alignOffset);
    // Frees a block of any heap, found from its header. Null is ignored.
    static void Free(void* data);
    // Turns the space between the end of node's data and next into a free
    // node when it holds at least 16 data bytes.
    void TryAddFreeNode(T* node, T* next);
    // Shrinks a used block of this heap in place to newSize bytes.
    void Realloc(void* data, uint32_t newSize);

    // Free-list class of a free block of size data bytes.
    static uint32_t GetFreeClass(uint32_t size);
    // Class the search starts in for a request of size bytes.
    static uint32_t GetSearchClass(uint32_t size);
    T* GetFirstNode() const { return mpFirstNode; }
    T* GetFreeListHead(uint32_t cls) const { return mpFreeLists[cls]; }

    void PushFree(T* node);
    // True when at least one free block is listed; read under the heap's lock.
    bool HasFreeBlock() const;

protected:
    // Called under the heap's lock when the heap runs out of free blocks
    // (false) or gets one again (true), once room watching is switched on.
    virtual void OnRoomChanged(bool /*hasRoom*/) {}
    // Room changes are reported from now on.
    void WatchRoom() { mbWatchRoom = true; }
    T* FindFit(uint32_t size, uint32_t align, uint32_t alignOffset, uint8_t*& data);
    void FreeNode(T* node);

    T* mpFirstNode = nullptr;
    T* mpFreeLists[kClassCount] = {};
    // Bit c is set whenever class c's list is not empty, so a search skips
    // empty classes; a set bit may outlive its list's last node until a
    // search finds the list empty and clears it.
    uint32_t muiFilledClasses = 0;
    // Set for the heaps whose room changes are reported.
    bool mbWatchRoom = false;
};

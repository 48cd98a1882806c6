// MMDefrag: the owner's handle of a relocatable block.
//
// A block from a defragmenting heap (type 3) may be moved by the heap while
// the program runs; the handle always holds its current address. An owner
// that lets its block move reaches the data only between Lock and Unlock:
//
//   MMDefrag handle(tag, MEMHEAP_MAIN);     // heap 0 as fallback
//   handle.Alloc(size, heap, 16);
//   handle.SetMovable(true);
//   unsigned char* data = handle.Lock(); ... handle.Unlock();
//   handle.Free();
//
// On other heaps the block is an ordinary one and never moves. The flag
// word changes only atomically, since the heap inspects it from the thread
// that runs its update while the owner locks from its own.
#pragma once

#include <cstdint>

#include "Engine/Memory/MMMemoryHeaps.h"

class MMDefragListener;
class MMDefragNode;
struct MMDefragAllocFailed;
struct MMDefragDataMoved;

class MMDefrag {
public:
    static constexpr uint32_t kTagMask = 0xFF;
    static constexpr uint32_t kFirstFallbackShift = 8;
    static constexpr uint32_t kSecondFallbackShift = 12;
    static constexpr uint32_t kFallbackMask = 0xF;
    static constexpr uint32_t kNoHeap = 6;
    static constexpr uint32_t kFlagFirstOffered = 1u << 28;
    static constexpr uint32_t kFlagSecondOffered = 1u << 29;
    static constexpr uint32_t kFlagMovable = 1u << 30;
    static constexpr uint32_t kFlagFree = 1u << 31;

    // A fallback of MEMHEAP_COUNT (or any id outside 0 to 5) means none.
    explicit MMDefrag(uint8_t tag = 0, MemoryHeaps_e firstFallback = MEMHEAP_COUNT,
                      MemoryHeaps_e secondFallback = MEMHEAP_COUNT, MMDefragListener* listener = nullptr);
    // Frees the block, so that no heap keeps a link to a dead handle.
    ~MMDefrag();
    MMDefrag(const MMDefrag&) = delete;
    MMDefrag& operator=(const MMDefrag&) = delete;

    // Allocates size bytes on heap (a block held before is freed first);
    // the address is also kept in the handle. Null on failure.
    void* Alloc(unsigned size, MemoryHeaps_e heap, unsigned align = 16);
    void Free();
    // Records the block's node and address after a move.
    void ChangeNode(MMDefragNode* node, unsigned char* data);
    // Offers the next fallback heap and tells the listener.
    void AllocFailed(MMDefragAllocFailed& record);
    // Fills in the tag and tells the listener, which may set the wait.
    void DataMoved(MMDefragDataMoved& record);

    // Owner's side: waits until the heap is not inspecting the block, then
    // holds it; the returned address stays valid until Unlock.
    unsigned char* Lock();
    void Unlock() { UnlockData(); }
    void SetMovable(bool movable);

    // Heap's side: takes the data when nobody holds it, counting the access.
    bool TryLockData();
    void UnlockData();
    uint32_t GetAccessCount() const { return __atomic_load_n(&muiAccessCount, __ATOMIC_SEQ_CST); }
    uint32_t GetFlags() const { return __atomic_load_n(&muiFlags, __ATOMIC_SEQ_CST); }

    void SetFallbackHeaps(MemoryHeaps_e first, MemoryHeaps_e second);
    MemoryHeaps_e GetFallbackHeap(bool second) const;
    void SetListener(MMDefragListener* listener) { mpListener = listener; }
    uint8_t GetTag() const { return static_cast<uint8_t>(GetFlags() & kTagMask); }
    MMDefragNode* GetNode() const { return mpNode; }
    unsigned char* GetData() const { return mpData; }

private:
    MMDefragNode* mpNode = nullptr;
    unsigned char* mpData = nullptr;
    MMDefragListener* mpListener = nullptr;
    uint32_t muiFlags = kFlagFree;
    uint32_t muiAccessCount = 0;
};

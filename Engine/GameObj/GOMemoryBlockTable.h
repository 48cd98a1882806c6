// Memory blocks that logic objects allocate through the engine API: each
// block is charged to a game object and reached by a handle (slot << 16 |
// serial, below 0x10000000) from a 4096-slot table. Blocks go with their
// owner, when freed by handle, or with the table. Every operation takes
// the table's lock: blocks are made and freed on package-loading threads
// too, where logic objects are constructed.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Memory/MMMemoryHeaps.h"

class GOGameObj;

class GOMemoryBlockTable {
public:
    static constexpr unsigned kSlotCount = 4096;

    GOMemoryBlockTable() = default;
    ~GOMemoryBlockTable();
    GOMemoryBlockTable(const GOMemoryBlockTable&) = delete;
    GOMemoryBlockTable& operator=(const GOMemoryBlockTable&) = delete;

    // The new block's handle; 0 without an owner, for size 0, when memory
    // is exhausted or the table is full.
    uint32_t Alloc(uint32_t size, MemoryHeaps_e heap, GOGameObj* owner);
    // Stale and foreign handles are ignored.
    void Free(uint32_t handle);
    void* GetData(uint32_t handle);
    uint32_t GetSize(uint32_t handle);
    void ChangeOwner(uint32_t handle, GOGameObj* newOwner);
    void FreeFromGameObject(const GOGameObj* owner);
    unsigned GetFreeCount() const { return mHandles.GetFreeCount(); }

private:
    struct Block {
        uint32_t size;
        void* data;
        uint32_t handle;
        GOGameObj* owner;
        Block* next;
    };

    // The block of a live handle; the lock is held.
    Block* Find(uint32_t handle) const;
    // Gives the block a handle and lists it; 0 when the table is full.
    uint32_t Link(Block* block);
    // Unlinks, releases the slot and frees the block; the lock is held.
    void Remove(Block* block);
    static void* AllocData(uint32_t size, MemoryHeaps_e heap);
    static void FreeData(void* data);

    using Handles = BUHandle<Block, kSlotCount>;
    Handles mHandles;
    Block* mpHead = nullptr;
    // Guards the handles, the block list and the owners' block counts.
    BUCriticalSection mLock;
};

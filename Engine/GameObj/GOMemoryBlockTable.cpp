/*
 * Hands out memory blocks by handle and charges each to a game object. A block lives in both the
 * handle table and a linked list: handles serve the lookups, the list serves freeing by owner and
 * at destruction. Public methods take the lock, and Find and Remove rely on their caller holding
 * it.
 */
#include "Engine/GameObj/GOMemoryBlockTable.h"

#include <cstdlib>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"

GOMemoryBlockTable::~GOMemoryBlockTable()
{
    BUScopedLock lock(mLock);
    while (mpHead)
        Remove(mpHead);
}

uint32_t GOMemoryBlockTable::Alloc(uint32_t size, MemoryHeaps_e heap, GOGameObj* owner)
{
    if (!owner || size == 0)
        return 0;
    Block* block = new (std::nothrow) Block{size, nullptr, 0, owner, nullptr};
    if (!block)
        return 0;
    // The data is allocated before the lock is taken, so other threads are not held up by the
    // heap.
    block->data = AllocData(size, heap);
    if (!block->data) {
        delete block;
        return 0;
    }
    const uint32_t handle = Link(block);
    // With no free slot the block was never listed or charged, so freeing it directly is enough.
    if (handle == 0) {
        FreeData(block->data);
        delete block;
    }
    return handle;
}

// The handle is read under the lock: once it is left, another thread may
// free the block.
uint32_t GOMemoryBlockTable::Link(Block* block)
{
    BUScopedLock lock(mLock);
    block->handle = mHandles.Allocate(block);
    if (block->handle == 0)
        return 0;
    ++block->owner->memoryBlockCount;
    block->next = mpHead;
    mpHead = block;
    return block->handle;
}

void GOMemoryBlockTable::Free(uint32_t handle)
{
    BUScopedLock lock(mLock);
    if (Block* block = Find(handle))
        Remove(block);
}

void* GOMemoryBlockTable::GetData(uint32_t handle)
{
    BUScopedLock lock(mLock);
    const Block* block = Find(handle);
    void* data = block ? block->data : nullptr;
    return data;
}

uint32_t GOMemoryBlockTable::GetSize(uint32_t handle)
{
    BUScopedLock lock(mLock);
    const Block* block = Find(handle);
    const uint32_t size = block ? block->size : 0;
    return size;
}

void GOMemoryBlockTable::ChangeOwner(uint32_t handle, GOGameObj* newOwner)
{
    if (!newOwner)
        return;
    BUScopedLock lock(mLock);
    if (Block* block = Find(handle)) {
        // The charge moves with the block, so that Remove later lowers the new owner's count.
        --block->owner->memoryBlockCount;
        ++newOwner->memoryBlockCount;
        block->owner = newOwner;
    }
}

void GOMemoryBlockTable::FreeFromGameObject(const GOGameObj* owner)
{
    BUScopedLock lock(mLock);
    Block* block = mpHead;
    while (block) {
        // Read before Remove, which deletes the block and its link.
        Block* next = block->next;
        if (block->owner == owner)
            Remove(block);
        block = next;
    }
}

GOMemoryBlockTable::Block* GOMemoryBlockTable::Find(uint32_t handle) const
{
    // Zero and values past the limit are turned away before they reach the handle table.
    if (handle == 0 || handle >= Handles::kHandleLimit)
        return nullptr;
    return mHandles.Get(handle);
}

void GOMemoryBlockTable::Remove(Block* block)
{
    // Walking the links rather than the blocks lets the head and inner entries be unlinked the
    // same way, at a cost linear in the number of blocks.
    Block** link = &mpHead;
    while (*link && *link != block)
        link = &(*link)->next;
    BU_ASSERT(*link == block, "memory block missing from the table's list");
    if (*link)
        *link = block->next;
    BU_ASSERT(block->owner->memoryBlockCount > 0, "owner's memory-block count already 0");
    // The owner is written to here, so it must still exist when its blocks are freed.
    --block->owner->memoryBlockCount;
    mHandles.Release(block->handle);
    FreeData(block->data);
    delete block;
}

void* GOMemoryBlockTable::AllocData(uint32_t size, MemoryHeaps_e heap)
{
    if (gpMemoryMgr)
        return gpMemoryMgr->Alloc(size, 16, heap, 0);
    // Without the memory manager, the heaps that never give memory still don't.
    if (heap == MEMHEAP_NONE || heap == MEMHEAP_FAIL)
        return nullptr;
    // aligned_alloc wants a multiple of the alignment: 20 becomes 32. Widening to size_t first
    // keeps sizes near the 32-bit limit from wrapping to 0.
    const size_t rounded = (size_t{size} + 15) / 16 * 16;
    return std::aligned_alloc(16, rounded);
}

void GOMemoryBlockTable::FreeData(void* data)
{
    // Ownership is asked per pointer, because a block may have come from aligned_alloc before the
    // memory manager existed.
    if (gpMemoryMgr && gpMemoryMgr->Owns(data)) {
        MMHeap<MMNode>::Free(data);
        return;
    }
    std::free(data);
}

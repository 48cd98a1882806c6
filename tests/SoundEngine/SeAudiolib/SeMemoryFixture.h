// The engine's memory manager and the sound engine's memory manager as the
// program sets them up, with what the sound-engine tests need of them: the
// bytes in use in the engine heaps (a leak shows as a difference) and a
// device heap filled up to a chosen number of free bytes (an out-of-memory
// at a chosen point of a sequence of allocations).
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Debug/BUPoison.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMHeapBC.h"
#include "Engine/Memory/MMNode.h"
#include "SoundEngine/SeAudiolib/3DS/SndMemoryTestFixture.h"

class SeMemoryTest : public SndMemoryTest {
protected:
    void TearDown() override
    {
        ReleaseFill();
        SndMemoryTest::TearDown();
    }

    // Bytes that the used blocks of every engine heap take, headers
    // included: a leak shows as a difference. A heap's own counter also
    // counts each free block's header, so it moves with where the free
    // room lies (a block a thread's cache hands out may fill a hole that a
    // fresh one would have left); those headers are left out.
    uint32_t Used() const
    {
        uint32_t used = 0;
        std::vector<MMHeapBC*> seen;
        for (int id = 0; id < MEMHEAP_COUNT; ++id) {
            MMHeapBC* heap = Heap(static_cast<MemoryHeaps_e>(id));
            bool counted = heap == nullptr;
            for (MMHeapBC* other : seen)
                counted = counted || other == heap;
            if (counted)
                continue;
            seen.push_back(heap);
            // The counter first: reading it gives back the blocks threads keep.
            used += heap->GetUsed();
            used -= MMNode::kHeaderSize * CountFreeBlocks(*heap);
        }
        return used;
    }

    // Fills the device heaps completely, biggest blocks first.
    void FillDevice()
    {
        constexpr uint32_t kAlign = 16;
        constexpr uint32_t kSmallest = 16;
        for (MemoryHeaps_e id : {MEMHEAP_DEVICE, MEMHEAP_DEVICE_FRONT}) {
            for (uint32_t size = kDeviceSize; size >= kSmallest; size /= 2) {
                while (void* block = mpMgr->TryAlloc(size, kAlign, id))
                    mFill.push_back(block);
            }
        }
    }

    // Gives back the smallest block of the fill; false when none is left.
    bool FreeLastFill()
    {
        if (mFill.empty())
            return false;
        SE::FreeHook(mFill.back());
        mFill.pop_back();
        return true;
    }

    void ReleaseFill()
    {
        for (void* block : mFill)
            SE::FreeHook(block);
        std::vector<void*>().swap(mFill);
    }

private:
    // The free blocks of a heap's region, by its address order; no other
    // thread allocates meanwhile.
    BU_NO_ASAN static uint32_t CountFreeBlocks(const MMHeapBC& heapBase)
    {
        const auto& heap = static_cast<const MMHeap<MMNode>&>(heapBase);
        const uintptr_t end = reinterpret_cast<uintptr_t>(heap.GetBase()) + heap.GetSize();
        uint32_t count = 0;
        for (MMNode* node = heap.GetFirstNode(); node != nullptr && reinterpret_cast<uintptr_t>(node) < end;
             node = node->GetNextNode())
            count += node->IsUsed() ? 0 : 1;
        return count;
    }

    std::vector<void*> mFill;
};

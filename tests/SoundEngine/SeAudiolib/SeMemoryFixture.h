// The engine's memory manager and the sound engine's memory manager as the
// program sets them up, with what the sound-engine tests need of them: the
// bytes in use in the engine heaps (a leak shows as a difference) and a
// device heap filled up to a chosen number of free bytes (an out-of-memory
// at a chosen point of a sequence of allocations).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Audio2/ADSndHooks.h"
#include "Engine/Memory/MMHeapBC.h"
#include "SoundEngine/SeAudiolib/3DS/SndMemoryTestFixture.h"

class SeMemoryTest : public SndMemoryTest {
protected:
    void TearDown() override
    {
        ReleaseFill();
        SndMemoryTest::TearDown();
    }

    // Bytes in use in every engine heap.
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
            used += heap->GetUsed();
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
    std::vector<void*> mFill;
};

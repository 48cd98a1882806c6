// The sound engine's allocation hooks over a real memory manager: which
// heap each request lands in.
#include "Engine/Audio2/ADSndHooks.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Memory/MemoryTestFixture.h"

namespace ADSndHooksTest_cpp {

namespace {

// Checks the heap of blocks handed out by the SE hooks. The set-up installs the base fixture's
// manager as the engine's own, so the hooks, which take no manager argument, draw on the heaps
// that HeapOf and Heap inspect. Each test asks a hook for memory, looks up the heap, and gives the
// block back.
class ADSndHooksTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
    }

    void TearDown() override
    {
        // The hooks are cut off from the manager before the base class tears down, the reverse of
        // the order in SetUp.
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    // Fills heap 4 with blocks of halving sizes until not even 16 bytes fit.
    std::vector<void*> ExhaustSmallDeviceHeap()
    {
        std::vector<void*> blocks;
        // The size halves only after a refusal, so each size is repeated until it no longer fits.
        // A refusal at 16 makes it 8 and ends the loop. The caller owns the returned blocks.
        for (uint32_t size = MMMemoryMgr::kDeviceFrontSize; size >= 16;) {
            if (void* block = mpMgr->TryAlloc(size, 16, MEMHEAP_DEVICE_FRONT))
                blocks.push_back(block);
            else
                size /= 2;
        }
        return blocks;
    }
};

struct DeviceCase {
    uint32_t size;
    bool defaultPool;
    MemoryHeaps_e heap;
};

TEST_F(ADSndHooksTest, DeviceHookTakesSmallDefaultPoolRequestsFromTheSmallDeviceHeap)
{
    // The limit is inclusive: 256 bytes still go to the small heap, 257 do not. Outside the
    // default pool even 200 bytes go to the device heap.
    const DeviceCase cases[] = {
        {200, true, MEMHEAP_DEVICE_FRONT}, {256, true, MEMHEAP_DEVICE_FRONT}, {257, true, MEMHEAP_DEVICE},
        {300, true, MEMHEAP_DEVICE},       {200, false, MEMHEAP_DEVICE},      {300, false, MEMHEAP_DEVICE},
    };
    for (const DeviceCase& c : cases) {
        void* block = SE::AllocDeviceHook(c.size, 16, c.defaultPool);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeapOf(block), c.heap) << "size " << c.size << " default pool " << c.defaultPool;
        SE::FreeHook(block);
    }
}

TEST_F(ADSndHooksTest, DeviceHookFallsBackToTheDeviceHeapWhenTheSmallOneIsFull)
{
    std::vector<void*> filler = ExhaustSmallDeviceHeap();
    // By size alone, 100 bytes would belong in the small heap; only its being full sends them on.
    void* block = SE::AllocDeviceHook(100, 16, true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapOf(block), MEMHEAP_DEVICE);
    SE::FreeHook(block);
    for (void* p : filler)
        SE::FreeHook(p);
}

TEST_F(ADSndHooksTest, AllocHookUsesTheCallersCurrentHeapAndAlignment)
{
    void* plain = SE::AllocHook(1000);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(HeapOf(plain), MEMHEAP_MAIN);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plain) % 16, 0u);
    {
        // The push lasts to the closing brace, so the block is also freed while the device heap is
        // current.
        MMAutoPushHeap push(MEMHEAP_DEVICE);
        void* pushed = SE::AllocHook(1000, 128, true);
        ASSERT_NE(pushed, nullptr);
        EXPECT_EQ(HeapOf(pushed), MEMHEAP_DEVICE);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pushed) % 128, 0u);
        SE::FreeHook(pushed);
    }
    SE::FreeHook(plain);
}

TEST_F(ADSndHooksTest, PlatformMallocUsesTheDeviceHeapAndEitherFreeReturnsTheBlock)
{
    // Taken before both allocations, so equality at the end shows that each of the two free
    // functions gave its block back.
    const uint32_t usedBefore = Heap(MEMHEAP_DEVICE)->GetUsed();
    void* a = SE::SndPlatformSpecificMalloc(64, 32);
    void* b = SE::SndPlatformSpecificMalloc(64, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HeapOf(a), MEMHEAP_DEVICE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    ADFlushDataCache(a, 64);
    SE::FreeHook(a);
    EXPECT_TRUE(SE::SndPlatformSpecificFree(b));
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), usedBefore);
}

TEST_F(ADSndHooksTest, FreeingNullDoesNothing)
{
    const uint32_t usedBefore = Heap(MEMHEAP_MAIN)->GetUsed();
    SE::FreeHook(nullptr);
    // Null counts as a successful free.
    EXPECT_TRUE(SE::SndPlatformSpecificFree(nullptr));
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), usedBefore);
}

} // namespace

} // namespace ADSndHooksTest_cpp

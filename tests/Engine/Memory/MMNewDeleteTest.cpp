/*
 * Checks that global new and delete draw on the engine's heaps while a manager is installed and on
 * the C library otherwise. Tests that need the manager install it for an inner scope, keep what
 * they see in locals and assert after the scope has closed, so gtest's own allocations stay out of
 * the heaps being measured.
 */
#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "Engine/Memory/MMAutoPushHeap.h"
#include "MemoryTestFixture.h"

namespace MMNewDeleteTest_cpp {

namespace {

class MMNewDeleteTest : public MemoryTest {
protected:
    // Installs the test's manager as the engine's for the scope of a test
    // body; nothing in between may keep blocks beyond the scope.
    struct Installed {
        // The destructor sets null rather than the manager found here, so these scopes must not be
        // nested.
        Installed(MMMemoryMgr* mgr) { SetEngineMemoryMgr(mgr); }
        ~Installed() { SetEngineMemoryMgr(nullptr); }
    };
};

struct Vertex {
    float x = 1.0f, y = 2.0f, z = 3.0f;
};

TEST_F(MMNewDeleteTest, WithoutAManagerTheCLibraryServes)
{
    ASSERT_EQ(gpMemoryMgr, nullptr);
    auto* v = new Vertex;
    EXPECT_FALSE(mpMgr->Owns(v));
    delete v;
}

TEST_F(MMNewDeleteTest, OperatorsRouteThroughTheCurrentHeap)
{
    MemoryHeaps_e small = MEMHEAP_NONE, big = MEMHEAP_NONE, device = MEMHEAP_NONE;
    uintptr_t alignment = 0;
    uint32_t usedAfter = 0;
    const uint32_t usedBefore = Heap(MEMHEAP_SMALL)->GetUsed();
    {
        Installed installed(mpMgr);
        auto* v = new Vertex;
        small = HeapOf(v);
        alignment = reinterpret_cast<uintptr_t>(v) % 16;
        // With no heap pushed the size decides: the 12-byte Vertex is expected in the small heap,
        // these 4000 bytes in the main one.
        auto* array = new (std::nothrow) uint8_t[4000];
        big = HeapOf(array);
        {
            MMAutoPushHeap push(MEMHEAP_DEVICE);
            auto* onDevice = new Vertex[2];
            device = HeapOf(onDevice);
            delete[] onDevice;
        }
        delete[] array;
        delete v;
        usedAfter = Heap(MEMHEAP_SMALL)->GetUsed();
    }
    EXPECT_EQ(small, MEMHEAP_SMALL);
    EXPECT_EQ(alignment, 0u);
    EXPECT_EQ(big, MEMHEAP_MAIN);
    EXPECT_EQ(device, MEMHEAP_DEVICE);
    EXPECT_EQ(usedAfter, usedBefore);
    // A heap with all its blocks returned still counts 256 bytes as used, so the check is not
    // against 0.
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), 256u);
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), 256u);
}

TEST_F(MMNewDeleteTest, BlocksOutsideTheHeapsGoBackToTheCLibrary)
{
    void* early = ::operator new(24);
    void* fromC = std::malloc(24);
    // Starts as true, so the final check passes only if both ownership queries really ran and said
    // no.
    bool owned = true;
    {
        Installed installed(mpMgr);
        owned = mpMgr->Owns(early) || mpMgr->Owns(fromC);
        ::operator delete(early);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
        ::operator delete(fromC);
#pragma GCC diagnostic pop
    }
    EXPECT_FALSE(owned);
}

TEST_F(MMNewDeleteTest, FailureGivesNullAndSkipsTheConstructor)
{
    // Only the non-throwing forms are checked here: the compiler assumes
    // the throwing ones never give null.
    Vertex* none = reinterpret_cast<Vertex*>(1);
    void* huge = reinterpret_cast<void*>(1);
    {
        Installed installed(mpMgr);
        MMAutoPushHeap push(MEMHEAP_FAIL);
        // A null result must also skip the member initializers, which would otherwise write
        // through it.
        none = new (std::nothrow) Vertex;
        // 1 << 33 is 8 GiB; cut to 32 bits it would become 0, a request that could succeed.
        huge = ::operator new[](size_t(1) << 33, std::nothrow);
    }
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(huge, nullptr);
}

TEST_F(MMNewDeleteTest, ForceActiveExercisesEachOperator)
{
    {
        Installed installed(mpMgr);
        ForceActive();
    }
    EXPECT_EQ(Heap(MEMHEAP_SMALL)->GetUsed(), 256u);
    // The peak shows that blocks were taken here, though the use is back at its resting value.
    EXPECT_GT(Heap(MEMHEAP_SMALL)->GetPeak(), 256u);
}

} // namespace

} // namespace MMNewDeleteTest_cpp

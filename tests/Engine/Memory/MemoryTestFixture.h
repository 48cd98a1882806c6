// A memory manager built over the mapped heap and device memory, as the
// start-up hook builds it, and a thread record for the test's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "support/HostTest.h"

class MemoryTest : public HostTest {
protected:
    static constexpr unsigned kDeviceSize = 0x2000000;
    static constexpr unsigned kManagerSize = (sizeof(MMMemoryMgr) + 15u) & ~15u;

    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }

    // Heap bytes after the manager object given to the heaps 1 and 0.
    virtual unsigned HeapBytes() const { return 0x400000; }

    void SetUp() override
    {
        HostTest::SetUp();
        mpPreviousRecord = BUThreadDataMgr::GetTlsValue();
        mRecord.PushHeap(MEMHEAP_MAIN);
        BUThreadDataMgr::SetTlsValue(&mRecord);

        uint8_t* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
        ASSERT_NE(heap, nullptr);
        // Pools start over on this test's heap, whatever an earlier test in
        // this process left in them.
        BUPoolAbandonPages();
        mpMgr = new (heap) MMMemoryMgr;
        mpMgr->Init(heap + kManagerSize, HeapBytes());
        unsigned char* bases[2] = {heap + kManagerSize,
                                   reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
        unsigned sizes[2] = {HeapBytes(), kDeviceSize};
        unsigned map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
        ASSERT_TRUE(mpMgr->InitHeaps(bases, sizes, map));
    }

    void TearDown() override
    {
        if (mpMgr != nullptr)
            mpMgr->~MMMemoryMgr();
        mpMgr = nullptr;
        BUThreadDataMgr::SetTlsValue(mpPreviousRecord);
        HostTest::TearDown();
    }

    // Installs mgr as the engine's manager (null removes it). The compiler
    // assumes that the operators of a new-expression read no global, so a
    // plain store to gpMemoryMgr may be moved across one; the fences keep
    // the store where it is written.
    static void SetEngineMemoryMgr(MMMemoryMgr* mgr)
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gpMemoryMgr = mgr;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    MMHeapBC* Heap(MemoryHeaps_e id) const { return mpMgr->GetHeap(id); }

    // Id of the table heap whose region holds p; MEMHEAP_CURRENT for a
    // dynamic small heap, MEMHEAP_NONE when no heap holds it.
    MemoryHeaps_e HeapOf(const void* p) const
    {
        for (MMHeapSmall* heap = mpMgr->GetFirstSmallHeap(); heap != nullptr; heap = heap->GetNext()) {
            if (heap->Contains(p))
                return heap->GetHeapId();
        }
        for (int id = 0; id < MEMHEAP_COUNT; ++id) {
            MMHeapBC* heap = mpMgr->GetHeap(static_cast<MemoryHeaps_e>(id));
            if (heap != nullptr && heap->Contains(p))
                return static_cast<MemoryHeaps_e>(id);
        }
        return MEMHEAP_NONE;
    }

    MMMemoryMgr* mpMgr = nullptr;
    MTThreadData mRecord;
    void* mpPreviousRecord = nullptr;
};

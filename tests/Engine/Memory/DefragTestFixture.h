// A memory manager as the start-up hook builds it, made the engine's
// manager for the test, with a defragmenting heap entered as heap 3.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMDefragAllocFailed.h"
#include "Engine/Memory/MMDefragDataMoved.h"
#include "Engine/Memory/MMDefragHeap.h"
#include "Engine/Memory/MMDefragListener.h"
#include "Engine/Memory/MMDefragNode.h"
#include "Engine/Memory/MMUser.h"
#include "MemoryTestFixture.h"

// Writes a heap table entry, as a heap added at start-up would be.
struct HeapTableAccess : MMMemoryMgr {
    static void Set(MMMemoryMgr& mgr, MemoryHeaps_e id, MMHeapBC* heap)
    {
        (mgr.*(&HeapTableAccess::mpHeaps))[id] = heap;
    }
};

// Records the notifications of one owner and answers moves with a wait.
class RecordingListener : public MMDefragListener {
public:
    void AllocFailed(MMDefragAllocFailed& record) override { mFailed.push_back(record); }
    void DataMoved(MMDefragDataMoved& record) override
    {
        mMoved.push_back(record);
        if (mbAnswer)
            record.muiWait = muiAnswer;
    }

    void Answer(uint32_t wait)
    {
        mbAnswer = true;
        muiAnswer = wait;
    }

    std::vector<MMDefragAllocFailed> mFailed;
    std::vector<MMDefragDataMoved> mMoved;

private:
    bool mbAnswer = false;
    uint32_t muiAnswer = 0;
};

class DefragTest : public MemoryTest {
protected:
    static constexpr uint32_t kRegionBytes = 0x10000;

    // The node pool's first page comes from the C library, so that it
    // outlives every test's manager.
    static void SetUpTestSuite()
    {
        MMMemoryMgr* previous = gpMemoryMgr;
        gpMemoryMgr = nullptr;
        MMDefragNode::StaticInit();
        gpMemoryMgr = previous;
    }

    void SetUp() override
    {
        MemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        mpPreviousMgr = gpMemoryMgr;
        gpMemoryMgr = mpMgr;
        muiLiveNodes = MMDefragNode::sPool.GetLive();
        mpRegion = static_cast<uint8_t*>(mpMgr->Alloc(kRegionBytes, 16, MEMHEAP_MAIN, 0));
        ASSERT_NE(mpRegion, nullptr);
        mHeap.emplace(MEMHEAP_NONE);
        ASSERT_TRUE(mHeap->Init(mpRegion, kRegionBytes));
        HeapTableAccess::Set(*mpMgr, MEMHEAP_NONE, &*mHeap);
    }

    void TearDown() override
    {
        if (mHeap.has_value()) {
            HeapTableAccess::Set(*mpMgr, MEMHEAP_NONE, nullptr);
            mHeap.reset();
            // Every node object went back to the pool.
            EXPECT_EQ(MMDefragNode::sPool.GetLive(), muiLiveNodes);
        }
        if (mpMgr != nullptr)
            gpMemoryMgr = mpPreviousMgr;
        MemoryTest::TearDown();
    }

    using MemoryTest::Heap;
    MMDefragHeap& Heap() { return *mHeap; }

    // Allocates on the defragmenting heap and fills the block with a
    // pattern derived from seed.
    static unsigned char* AllocFilled(MMDefrag& handle, unsigned size, uint8_t seed)
    {
        auto* data = static_cast<unsigned char*>(handle.Alloc(size, MEMHEAP_NONE, 16));
        if (data != nullptr)
            Fill(data, size, seed);
        return data;
    }

    static void Fill(unsigned char* data, unsigned size, uint8_t seed)
    {
        for (unsigned i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(seed + i * 7);
    }

    static ::testing::AssertionResult Holds(MMDefrag& handle, unsigned size, uint8_t seed)
    {
        const unsigned char* data = handle.GetData();
        if (data == nullptr)
            return ::testing::AssertionFailure() << "no block";
        for (unsigned i = 0; i < size; ++i) {
            if (data[i] != static_cast<uint8_t>(seed + i * 7))
                return ::testing::AssertionFailure() << "byte " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    // The nodes cover the region in address order without gaps, free
    // nodes reach the next node and never follow one another, and every
    // used node's owner holds it.
    ::testing::AssertionResult LayoutIsSound()
    {
        unsigned char* expected = Heap().GetBase();
        bool previousFree = false;
        for (MMDefragNode* node = Heap().GetFirstNode(); node != nullptr; node = node->GetNext()) {
            if (node->GetData() != expected)
                return ::testing::AssertionFailure() << "gap or overlap at " << static_cast<void*>(expected);
            if (node->GetNext() != nullptr && node->GetNext()->GetPrev() != node)
                return ::testing::AssertionFailure() << "broken back link";
            const unsigned char* end = Heap().ExtentEnd(node);
            if (node->IsUsed()) {
                if (node->GetData() + node->GetSize() > end)
                    return ::testing::AssertionFailure() << "used node overruns the next";
                if (node->GetOwner() != nullptr && node->GetOwner()->GetNode() != node)
                    return ::testing::AssertionFailure() << "owner does not hold its node";
            } else {
                if (previousFree)
                    return ::testing::AssertionFailure() << "two free nodes in a row";
                if (node->GetData() + node->GetSize() != end)
                    return ::testing::AssertionFailure() << "free node does not reach the next";
            }
            previousFree = !node->IsUsed();
            expected = Heap().ExtentEnd(node);
        }
        if (expected != Heap().GetEnd())
            return ::testing::AssertionFailure() << "nodes stop before the region's end";
        return ::testing::AssertionSuccess();
    }

    uint32_t LargestFree()
    {
        uint32_t largest = 0;
        for (MMDefragNode* node = Heap().GetFirstNode(); node != nullptr; node = node->GetNext()) {
            if (!node->IsUsed() && node->GetSize() > largest)
                largest = node->GetSize();
        }
        return largest;
    }

    // Runs updates with the copies done in line until the heap is idle
    // after a full pass; the number of passes made.
    int Compact(int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            Heap().Update(true);
            if (Heap().GetDefragState() == MMHEAPDEFRAG_IDLE)
                return i;
        }
        return -1;
    }

    std::optional<MMDefragHeap> mHeap;
    uint8_t* mpRegion = nullptr;
    MMMemoryMgr* mpPreviousMgr = nullptr;
    unsigned muiLiveNodes = 0;
};

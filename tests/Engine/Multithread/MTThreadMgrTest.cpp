/*
 * Checks the per-thread memory records: how a thread gets one, which heap it starts on and when it
 * goes away. Threads made with std::thread gain a record on their first GetThreadData call, while
 * an engine thread already has one when its entry function runs. The threaded tests install the
 * fixture's manager with SetEngineMemoryMgr before any thread starts and remove it after the last
 * join. Worker threads copy what they see into plain fields, and the test thread checks those
 * fields once the workers have ended. The remaining tests work on the fixture's own record,
 * mRecord.
 */
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../Memory/MemoryTestFixture.h"
#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace MTThreadMgrTest_cpp {

namespace {

struct ForeignRecord {
    MTThreadData* record = nullptr;
    uint32_t threadId = 0;
    uint32_t recordThreadId = 0;
    uint32_t depth = 0;
    MemoryHeaps_e heap = MEMHEAP_NONE;
    bool sameOnSecondAsk = false;
    MemoryHeaps_e allocatedFrom = MEMHEAP_NONE;
};

class MTThreadMgrTest : public MemoryTest {
protected:
    // Runs on a thread the engine did not start; stays alive until every
    // thread of the batch has its record.
    void AskOnForeignThread(ForeignRecord& result, std::latch& allHaveRecords)
    {
        result.threadId = nn::os::Thread::GetCurrentId();
        // No record yet: an allocation naming no heap uses heap 0 and makes
        // none.
        void* p = mpMgr->Alloc(300, 16, MEMHEAP_CURRENT, 0);
        result.allocatedFrom = HeapOf(p);
        MMHeap<MMNode>::Free(p);
        // Must be read before GetThreadData, which creates the record as a side effect;
        // sameOnSecondAsk then also proves that the allocation above left the slot empty.
        const bool hadNone = BUThreadDataMgr::GetTlsValue() == nullptr;
        result.record = MTThreadMgr::GetThreadData();
        result.sameOnSecondAsk = hadNone && MTThreadMgr::GetThreadData() == result.record;
        result.recordThreadId = result.record->muiThreadID;
        result.depth = result.record->muiHeapStackDepth;
        result.heap = result.record->GetCurrentHeap();
        allHaveRecords.arrive_and_wait();
    }
};

TEST_F(MTThreadMgrTest, ForeignThreadsGetRecordsWithHeap0PushedBeyondTheStaticTable)
{
    // More threads at once than there are static records left.
    const uint32_t taken = MTThreadMgr::GetStaticThreadDataCount();
    // The comparison keeps the unsigned subtraction from wrapping when the table is already full;
    // left is then 0 and count is still 3, so at least three threads find no static record.
    const uint32_t left = taken < MTThreadMgr::kStaticThreadDataCount ? MTThreadMgr::kStaticThreadDataCount - taken : 0;
    const size_t count = left + 3;
    // Sized in full before the first thread starts, because each thread writes through a reference
    // to its own element.
    std::vector<ForeignRecord> records(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    std::latch allHaveRecords(static_cast<std::ptrdiff_t>(count));
    SetEngineMemoryMgr(mpMgr);
    for (ForeignRecord& record : records)
        threads.emplace_back([&] { AskOnForeignThread(record, allHaveRecords); });
    for (std::thread& thread : threads)
        thread.join();
    SetEngineMemoryMgr(nullptr);

    std::set<MTThreadData*> distinct;
    for (const ForeignRecord& r : records) {
        distinct.insert(r.record);
        EXPECT_EQ(r.allocatedFrom, MEMHEAP_MAIN);
        EXPECT_TRUE(r.sameOnSecondAsk);
        EXPECT_EQ(r.recordThreadId, r.threadId);
        EXPECT_EQ(r.depth, 1u);
        EXPECT_EQ(r.heap, MEMHEAP_MAIN);
    }
    EXPECT_EQ(distinct.size(), records.size());
    // The counter also counts the records made beyond the table, so it ends above
    // kStaticThreadDataCount.
    EXPECT_EQ(MTThreadMgr::GetStaticThreadDataCount(), taken + count);
}

TEST_F(MTThreadMgrTest, ReleaseThreadDataPopsOneEntry)
{
    // The fixture's record starts one deep, so this push makes two. The first release leaves 1,
    // the second 0, and the third finds an empty stack and leaves it at 0, where the current heap
    // reads as MEMHEAP_MAIN.
    mRecord.PushHeap(MEMHEAP_DEVICE);
    MTThreadMgr::ReleaseThreadData();
    EXPECT_EQ(mRecord.muiHeapStackDepth, 1u);
    MTThreadMgr::ReleaseThreadData();
    MTThreadMgr::ReleaseThreadData();
    EXPECT_EQ(mRecord.muiHeapStackDepth, 0u);
    EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_MAIN);
}

TEST_F(MTThreadMgrTest, InitMemThreadDataPushesHeap0)
{
    // One entry from the fixture plus this push makes two; InitMemThreadData adds a third rather
    // than resetting the stack.
    mRecord.PushHeap(MEMHEAP_DEVICE);
    mpMgr->InitMemThreadData();
    EXPECT_EQ(mRecord.muiHeapStackDepth, 3u);
    EXPECT_EQ(mRecord.GetCurrentHeap(), MEMHEAP_MAIN);
}

} // namespace

namespace {

class RecordThread : public BUThreadImp {
public:
    int MainThreadEntryFn() override
    {
        // Reads the slot directly: GetThreadData would create a missing record and hide its
        // absence.
        auto* record = static_cast<MTThreadData*>(BUThreadDataMgr::GetTlsValue());
        mHasRecord = record != nullptr;
        if (!mHasRecord)
            return -1;
        mDepth = record->muiHeapStackDepth;
        mHeap = record->GetCurrentHeap();
        mId = record->muiThreadID;
        record->mWorkBuffer.Init(0x8000);
        mBufferSize = record->mWorkBuffer.GetSize();
        return 3;
    }
    bool mHasRecord = false;
    uint32_t mDepth = 0;
    MemoryHeaps_e mHeap = MEMHEAP_NONE;
    uint32_t mId = 0;
    uint32_t mBufferSize = 0;
};

TEST_F(MTThreadMgrTest, EngineThreadsStartWithARecordOfTheirOwn)
{
    const uint32_t used0 = Heap(MEMHEAP_MAIN)->GetUsed();
    const uint32_t used1 = Heap(MEMHEAP_SMALL)->GetUsed();
    RecordThread* thread = nullptr;
    int joined = -1;
    SetEngineMemoryMgr(mpMgr);
    thread = new RecordThread;
    thread->Create(16, 32 * 1024 + BUThreadBC::GetExtraStackSize(), "record");
    joined = thread->JoinThread();
    // Everything is copied out before the delete, since the heap comparisons below need the thread
    // object gone already.
    const int result = thread->GetResult();
    const bool hasRecord = thread->mHasRecord;
    const uint32_t depth = thread->mDepth;
    const MemoryHeaps_e heap = thread->mHeap;
    const bool sameId = thread->mId == thread->GetThreadID();
    const uint32_t bufferSize = thread->mBufferSize;
    delete thread;
    SetEngineMemoryMgr(nullptr);

    EXPECT_EQ(joined, 0);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(hasRecord);
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(heap, MEMHEAP_MAIN);
    EXPECT_TRUE(sameId);
    EXPECT_EQ(bufferSize, 0x8000u);
    // The stack, the record's work buffer and the thread object all went
    // back to their heaps.
    EXPECT_EQ(Heap(MEMHEAP_MAIN)->GetUsed(), used0);
    EXPECT_EQ(Heap(MEMHEAP_SMALL)->GetUsed(), used1);
}

TEST_F(MTThreadMgrTest, GetWorkBufferIsTheCallersRecordBuffer)
{
    EXPECT_EQ(mpMgr->GetWorkBuffer(), &mRecord.mWorkBuffer);
}

} // namespace

} // namespace MTThreadMgrTest_cpp

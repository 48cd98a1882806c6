// The sound engine's memory manager: pool ids, where each pool's requests
// go, fixed-block pools through the pool table, and the table under
// concurrent use.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Memory/MMAutoPushHeap.h"
#include "SndMemoryTestFixture.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace ADSndMemoryMgrTest_cpp {

namespace {

using ADSndMemoryMgrTest = SndMemoryTest;
using ADSndMemoryMgrDeathTest = SndMemoryTest;

// An id carries its creation's sequence number in the upper 16 bits, so two heap ids of the same
// kind made one after the other differ by this much.
constexpr uint32_t kSequenceStep = 0x10000;

// What remains of an id without its sequence number. For heap pools it tells the kind: 0 for a
// plain pool, 2 for a device pool. Fixed-block pools get 3 or more.
uint32_t LowHalf(SeMemPoolId id)
{
    return static_cast<uint32_t>(id) & 0xFFFF;
}

// Adds the fixed-block flag to the caller's attributes, passes no memory of its own and asks for
// alignment 16. The caller has to destroy the pool, and gets SE_INVALID_POOL_ID when it cannot be
// made.
SeMemPoolId CreateFixedPool(uint32_t memorySize, uint32_t blockSize, uint32_t attributes = SeMalloc)
{
    return SE::MemoryMgr::CreatePool(nullptr, memorySize, blockSize, attributes | SeFixedSizeBlocksMode, 16);
}

// The first pools of a fresh process (the death-test child runs alone in a
// new process).
TEST_F(ADSndMemoryMgrDeathTest, FirstPlainAndDevicePoolsOfTheProcessGetTheFirstIds)
{
    // The threadsafe style runs the test binary again for the child instead of just forking, so
    // the child's sequence counter has not been moved by pools of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test framework keeps strings of its own from the death test: they
    // must not come from this test's heap, which goes at the end of the test.
    SetEngineMemoryMgr(nullptr);
    // The child puts the manager back before its first pool and hands its verdict out as the exit
    // code. 0x10000 is sequence 1 with low half 0; 0x20002 is sequence 2 with low half 2.
    EXPECT_EXIT(
        {
            SetEngineMemoryMgr(mpMgr);
            const SeMemPoolId plain = SE::MemoryMgr::CreatePool(nullptr, 0x10000, 32, SeMalloc, 0);
            const SeMemPoolId device = SE::MemoryMgr::CreatePool(nullptr, 0x40000, 64, SeMallocDevice, 16);
            std::_Exit(plain == 0x10000 && device == 0x20002 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The block above runs in the child alone, so the parent, which cleared its own manager, has
    // to restore it as well.
    SetEngineMemoryMgr(mpMgr);
}

TEST_F(ADSndMemoryMgrTest, EveryCreationTakesTheNextSequenceNumber)
{
    // Earlier tests may have moved the counter, so the ids below are compared with this one and
    // not with fixed values.
    const SeMemPoolId plain = SE::MemoryMgr::CreatePool(nullptr, 0x10000, 32, SeMalloc, 0);
    const SeMemPoolId device = SE::MemoryMgr::CreatePool(nullptr, 0x10000, 32, SeMallocDevice, 0);
    const SeMemPoolId fixed = CreateFixedPool(64, 64);
    const SeMemPoolId afterFixed = SE::MemoryMgr::CreatePool(nullptr, 0, 0, SeMalloc | SeMallocDevice, 0);
    EXPECT_EQ(LowHalf(plain), 0u);
    EXPECT_EQ(device, plain + kSequenceStep + 2);
    // The fixed pool used up a number too, though its id is not checked for one: plain + 0x30000,
    // and low half 2 because the device flag wins when both flags are given.
    EXPECT_EQ(afterFixed, plain + 3 * kSequenceStep + 2);
    ASSERT_NE(fixed, SE_INVALID_POOL_ID);
    EXPECT_GE(LowHalf(fixed), 3u);
    EXPECT_EQ(SE::MemoryMgr::DestroyPool(fixed), SE_Success);
}

struct CheckCase {
    SeMemPoolId id;
    SERESULT result;
};

TEST_F(ADSndMemoryMgrTest, CheckPoolIdKnowsHeapIdsAndLiveFixedPoolsOnly)
{
    const SeMemPoolId fixed = CreateFixedPool(256, 64);
    ASSERT_NE(fixed, SE_INVALID_POOL_ID);
    // This test creates just the fixed pool, yet ids with low half 0, 1 or 2 pass: they are judged
    // by their form. Others, such as 0x10005, must belong to a living fixed pool.
    const CheckCase cases[] = {
        {0x10000, SE_Success}, {0x70002, SE_Success},         {0x30001, SE_Success}, {0x10005, SE_Fail},
        {0x4000F008, SE_Fail}, {SE_INVALID_POOL_ID, SE_Fail}, {fixed, SE_Success},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(SE::MemoryMgr::CheckPoolId(c.id), c.result) << std::hex << c.id;
    EXPECT_EQ(SE::MemoryMgr::GetBlockSize(fixed), 64u);
    SE::MemoryMgr::DestroyPool(fixed);
    EXPECT_EQ(SE::MemoryMgr::CheckPoolId(fixed), SE_Fail);
    EXPECT_EQ(SE::MemoryMgr::GetBlockSize(fixed), 0u);
    // Destroying an id that is already gone still reports success, so the result does not tell
    // whether a pool was there.
    EXPECT_EQ(SE::MemoryMgr::DestroyPool(fixed), SE_Success);
}

struct RouteCase {
    const char* name;
    uint32_t attributes;
    bool isDefault;
    uint32_t size;
    MemoryHeaps_e heap;
};

// Heap pools under a pushed heap 4, so the current heap is told apart from
// both device routes.
TEST_F(ADSndMemoryMgrTest, HeapPoolRequestsGoWhereTheirIdSays)
{
    // A plain pool follows the pushed heap whether or not it is the default. A device pool leaves
    // MEMHEAP_DEVICE for small requests only while it is the default; the cases place the limit
    // between 64 and 1000 bytes without pinning it.
    const RouteCase cases[] = {
        {"plain", SeMalloc, false, 64, MEMHEAP_DEVICE_FRONT},
        {"plain default", SeMalloc, true, 64, MEMHEAP_DEVICE_FRONT},
        {"device", SeMallocDevice, false, 64, MEMHEAP_DEVICE},
        {"device default small", SeMallocDevice, true, 64, MEMHEAP_DEVICE_FRONT},
        {"device default large", SeMallocDevice, true, 1000, MEMHEAP_DEVICE},
    };
    MMAutoPushHeap push(MEMHEAP_DEVICE_FRONT);
    for (const RouteCase& c : cases) {
        const SeMemPoolId id = SE::MemoryMgr::CreatePool(nullptr, 0x40000, 64, c.attributes, 16);
        // Set after the pool exists and before the request, since the route depends on the default
        // at that time. The invalid id undoes the choice of the previous case.
        g_DefaultPoolId = c.isDefault ? id : SE_INVALID_POOL_ID;
        const MMHeapBC* heap = Heap(c.heap);
        const uint32_t usedBefore = heap->GetUsed();
        void* block = SE::MemoryMgr::Malloc(id, c.size);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(HeapOf(block), c.heap) << c.name;
        EXPECT_EQ(SE::MemoryMgr::Free(id, block), SE_Success);
        EXPECT_EQ(heap->GetUsed(), usedBefore) << c.name;
    }
}

TEST_F(ADSndMemoryMgrTest, MalignAlignsToAtLeastSixteen)
{
    const SeMemPoolId id = SE::MemoryMgr::CreatePool(nullptr, 0, 0, SeMallocDevice, 0);
    for (uint32_t alignment : {4u, 8u, 64u, 256u}) {
        std::vector<void*> blocks;
        // Sizes 1, 4 and so on up to 37 give 13 blocks held together, so each request starts from
        // a new place in the heap and cannot simply get the same aligned address again.
        for (uint32_t size = 1; size < 40; size += 3) {
            void* block = SE::MemoryMgr::Malign(id, size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (alignment < 16 ? 16 : alignment), 0u) << alignment;
            blocks.push_back(block);
        }
        for (void* block : blocks)
            SE::MemoryMgr::Falign(id, block);
    }
    EXPECT_EQ(SE::MemoryMgr::Free(id, nullptr), SE_Success);
}

TEST_F(ADSndMemoryMgrTest, FixedPoolHandsOutItsBlocksThroughEveryEntry)
{
    const uint32_t deviceBefore = Heap(MEMHEAP_DEVICE)->GetUsed();
    // Room for one block up front, while three are held at once below, so the pool has to grow on
    // the device heap.
    const SeMemPoolId id = SE::MemoryMgr::CreatePool(nullptr, 4096, 4096, SeMallocDevice | SeFixedSizeBlocksMode, 32);
    ASSERT_NE(id, SE_INVALID_POOL_ID);
    EXPECT_GT(Heap(MEMHEAP_DEVICE)->GetUsed(), deviceBefore);
    void* a = SE::MemoryMgr::GetBlock(id);
    void* b = SE::MemoryMgr::Malloc(id, 1); // the size is not looked at
    void* c = SE::MemoryMgr::Malign(id, 4096, 128);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(HeapOf(b), MEMHEAP_DEVICE);
    // The pool's own alignment of 32 is what counts, even for the block requested with 128.
    for (void* block : {a, b, c})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    EXPECT_EQ(SE::MemoryMgr::ReleaseBlock(id, a), SE_Success);
    EXPECT_EQ(SE::MemoryMgr::Free(id, b), SE_Success);
    EXPECT_EQ(SE::MemoryMgr::Falign(id, c), SE_Success);
    EXPECT_EQ(SE::MemoryMgr::DestroyPool(id), SE_Success);
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->GetUsed(), deviceBefore);
}

TEST_F(ADSndMemoryMgrTest, FixedPoolThatCannotBeMadeGivesNoId)
{
    EXPECT_EQ(CreateFixedPool(100, 0), SE_INVALID_POOL_ID);
    // 64 MiB does not fit the device heap, so the creation itself fails and no later request has
    // to find out.
    EXPECT_EQ(CreateFixedPool(0x4000000, 0x1000, SeMallocDevice), SE_INVALID_POOL_ID);
    EXPECT_EQ(SE::MemoryMgr::GetBlock(0x10000), nullptr);
    EXPECT_EQ(SE::MemoryMgr::ReleaseBlock(0x10000, nullptr), SE_Fail);
}

TEST_F(ADSndMemoryMgrTest, TermLeavesPoolsAloneAndInitStartsAnEmptyTable)
{
    const SeMemPoolId id = CreateFixedPool(256, 64);
    ASSERT_NE(id, SE_INVALID_POOL_ID);
    SE::MemoryMgr::Term();
    EXPECT_EQ(SE::MemoryMgr::CheckPoolId(id), SE_Fail);
    // Without a table there is nowhere to register a fixed pool, so creation fails until Init.
    EXPECT_EQ(CreateFixedPool(256, 64), SE_INVALID_POOL_ID);
    SeMemSettings settings;
    EXPECT_EQ(SE::MemoryMgr::Init(&settings), SE_Success);
    EXPECT_EQ(SE::MemoryMgr::Init(nullptr), SE_Success);
    EXPECT_EQ(SE::MemoryMgr::CheckPoolId(id), SE_Fail);
}

TEST_F(ADSndMemoryMgrTest, PoolUsageIsAlwaysReportedAsZero)
{
    // Nonzero start values show that the call writes both fields.
    PoolMemInfo info{7, 9};
    SE::MemoryMgr::GetPoolMemoryUsed(0x10002, info);
    EXPECT_EQ(info.uReserved, 0u);
    EXPECT_EQ(info.uUsed, 0u);
}

// Eight threads take and return blocks of two fixed-block pools (and look
// up the ids that come and go) while a ninth creates and destroys pools in
// the same buckets.
TEST_F(ADSndMemoryMgrTest, PoolTableStaysWholeWhilePoolsComeAndGo)
{
    constexpr int kWorkers = 8;
    constexpr int kRounds = 3000;
    constexpr int kHeld = 4;
    // Four workers share each pool and hold four blocks apiece, up to 16 at once. The first pool
    // has memory for 8 and the second for none, so both may grow during the run.
    const SeMemPoolId pools[2] = {CreateFixedPool(8 * 48, 48), CreateFixedPool(0, 200, SeMallocDevice)};
    ASSERT_NE(pools[0], SE_INVALID_POOL_ID);
    ASSERT_NE(pools[1], SE_INVALID_POOL_ID);
    std::atomic<bool> stop{false};
    std::atomic<SeMemPoolId> churned{SE_INVALID_POOL_ID};
    std::atomic<int> failures{0};

    std::thread churn([&] {
        while (!stop.load()) {
            const SeMemPoolId id = CreateFixedPool(128, 64);
            churned.store(id);
            void* block = SE::MemoryMgr::GetBlock(id);
            SE::MemoryMgr::ReleaseBlock(id, block);
            SE::MemoryMgr::DestroyPool(id);
        }
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            const SeMemPoolId pool = pools[w % 2];
            for (int round = 0; round < kRounds; ++round) {
                void* held[kHeld];
                for (void*& block : held) {
                    block = SE::MemoryMgr::Malloc(pool, 0);
                    if (block == nullptr)
                        failures.fetch_add(1);
                    else
                        static_cast<uint8_t*>(block)[0] = static_cast<uint8_t>(w);
                }
                // The results are ignored: the pool may be destroyed between the load and the
                // lookup, so either answer is right.
                SE::MemoryMgr::CheckPoolId(churned.load());
                SE::MemoryMgr::GetBlockSize(churned.load());
                for (void* block : held)
                    SE::MemoryMgr::Free(pool, block);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Stopped after the workers are joined, so pools keep coming and going during all their
    // rounds.
    stop.store(true);
    churn.join();

    EXPECT_EQ(failures.load(), 0);
    for (SeMemPoolId pool : pools) {
        EXPECT_EQ(SE::MemoryMgr::CheckPoolId(pool), SE_Success);
        SE::MemoryMgr::DestroyPool(pool);
    }
}

} // namespace

} // namespace ADSndMemoryMgrTest_cpp

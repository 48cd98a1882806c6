/*
 * Tests in which order the worker takes tasks from its queue and how a read task goes through its
 * runs. Most tests build a task, queue it through the manager or push it to the worker, and run or
 * pop it on the test's own thread, so each step can be checked. A run ends a task or leaves it
 * queued for its next block, and however a read ends, the waiter on its buffer must wake. Tests
 * that look at a task after its last run take an extra reference first.
 */
#include "Engine/Streaming/STWorkerThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Package/PKPackageLoadingThread.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "STIOTestFixture.h"
#include "host/faults.h"

namespace STWorkerThreadTest_cpp {

namespace {

// F and G are three of these blocks long, 0x60000 bytes; S is far shorter than one.
constexpr uint32_t kBlock = 0x20000;

class STWorkerThreadTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        Mount({{"Data/F.pak", Pattern(0x60000)}, {"Data/G.pak", Pattern(0x60000)}, {"Data/S.pak", Pattern(0x50)}});
        // The requests leave both files unopened; a test that reads calls Open first.
        mpF = Mgr().RequestFileAccess("L:/F.pak", 0x01, 0, 0, nullptr, 0, 0);
        mpG = Mgr().RequestFileAccess("L:/G.pak", 0x01, 0, 0, nullptr, 0, 0);
    }

    void TearDown() override
    {
        for (STIOBuffer* buffer : mBuffers)
            buffer->Release();
        Mgr().UnregisterFileAccess(mpF);
        Mgr().UnregisterFileAccess(mpG);
        STIOTest::TearDown();
    }

    // A read task gets a buffer that the test keeps in mBuffers until TearDown, besides the task's
    // own reference. An open task has no buffer, and its offset argument carries the open flags.
    STIOTask* Task(STFile* file, uint8_t priority, uint64_t offset, STIOTask::Types_e type = STIOTask::TYPE_READ)
    {
        STIOBuffer* buffer = nullptr;
        if (type != STIOTask::TYPE_OPEN) {
            buffer = new STIOBuffer(kBlock);
            mBuffers.push_back(buffer);
        }
        return new STIOTask(file, priority, type, buffer, offset);
    }

    // Runs the task at once without the queue, so nothing is left behind that would disturb a test
    // of the order. The run also uses up the task's reference.
    void Open(STFile* file) { Worker().RunTask(Task(file, 40, 0x01, STIOTask::TYPE_OPEN)); }

    // Pops every queued task, releasing the worker's reference.
    std::vector<STIOTask*> PopAll()
    {
        std::vector<STIOTask*> order;
        // The tasks come out without having run, each with a reference the caller must drop.
        while (STIOTask* task = Worker().PopOptimalTask())
            order.push_back(task);
        return order;
    }

    STFile* mpF = nullptr;
    STFile* mpG = nullptr;
    std::vector<STIOBuffer*> mBuffers;
};

void ReleaseAll(const std::vector<STIOTask*>& tasks)
{
    for (STIOTask* task : tasks)
        task->Release();
}

TEST_F(STWorkerThreadTest, TasksRunMostUrgentFirstAndInOrderAmongEquals)
{
    // The larger number is the more urgent. The least urgent task is pushed first, so the order of
    // pushing alone would give a different result.
    STIOTask* low = Task(mpF, 20, 0);
    STIOTask* a = Task(mpF, 40, 0);
    STIOTask* b = Task(mpF, 40, 0);
    STIOTask* c = Task(mpF, 40, 0);
    for (STIOTask* task : {low, a, b, c})
        Worker().PushTask(task);
    EXPECT_FALSE(Worker().IsIdle());

    const std::vector<STIOTask*> order = PopAll();
    EXPECT_EQ(order, (std::vector<STIOTask*>{a, b, c, low}));
    EXPECT_TRUE(Worker().IsIdle());

    // A task queued again goes behind the tasks of its priority.
    Worker().PushTask(a);
    Worker().PushTask(b);
    EXPECT_EQ(Worker().PopOptimalTask(), a);
    Worker().PushTask(a);
    EXPECT_EQ(PopAll(), (std::vector<STIOTask*>{b, a}));
    // Each task is dropped once, however often it was queued: the reference travels into the queue
    // and out again.
    ReleaseAll(order);
}

TEST_F(STWorkerThreadTest, TheReadThatContinuesTheLastPositionGoesFirst)
{
    Open(mpF);
    Open(mpG);
    // The last task read block 0x20000 of F: F is left at 0x40000, and its
    // block buffers hold block 0 from the header step.
    Worker().RunTask(Task(mpF, 40, kBlock));
    // The read began at 0x20000 and took a whole block of 0x20000, which the cases below build on.
    ASSERT_EQ(mpF->GetPlatformPosition(), 0x40000u);

    struct Case {
        const char* name;
        uint8_t fPriority;
        uint64_t fOffset;
        bool fFirst;
    };
    // F stands at 0x40000, the start of the block that holds 0x40010, and 0x10 lies in the
    // buffered block 0. 0x20010 lies in the block just read, which is neither. In the last case
    // the offset would fit, but priority 30 against 40 decides first.
    const Case cases[] = {
        {"continues in the next block", 40, 0x40010, true},
        {"block already in the file's buffers", 40, 0x10, true},
        {"elsewhere in the file", 40, 0x20010, false},
        {"less urgent than the head", 30, 0x40010, false},
    };
    for (const Case& c : cases) {
        // G is queued first and would go first among equals, so F in front shows that its offset
        // won.
        STIOTask* g = Task(mpG, 40, 0x40000);
        STIOTask* f = Task(mpF, c.fPriority, c.fOffset);
        Worker().PushTask(g);
        Worker().PushTask(f);
        // Popping runs nothing, so the position of F is the same for each case.
        const std::vector<STIOTask*> order = PopAll();
        ASSERT_EQ(order.size(), 2u) << c.name;
        EXPECT_EQ(order[0], c.fFirst ? f : g) << c.name;
        ReleaseAll(order);
    }
}

TEST_F(STWorkerThreadTest, ALongReadFillsTheCallersMemoryInOneRun)
{
    Open(mpF);
    // 300 KiB are two blocks of 128 KiB and 44 KiB of a third.
    const uint32_t length = 300 * 1024;
    AlignedBytes dst(length);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    ASSERT_TRUE(buffer->AllocMemory());
    // The filler makes sure that the block compared at the end was really read into this memory.
    std::memset(buffer->GetMemory(), 0xAB, kBlock);
    buffer->ClearEvent();
    STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, 0);
    // The run drops the worker's reference; this one keeps the task alive for the checks on its
    // state.
    task->AddRef();
    task->SetFinalTargetBuffer(dst.data(), length);
    Mgr().RequestFileOperation(task);

    // The two whole blocks land in the caller's memory at once; the last
    // 44 KiB are a part of a block: read into the buffer, copied. One run.
    ASSERT_TRUE(RunOne());
    EXPECT_EQ(task->GetState(), STIOTask::STATE_DONE);
    EXPECT_TRUE(Worker().IsIdle());
    buffer->Wait();
    // The buffer holds the third block in full, though only its first 44 KiB were asked for, so a
    // later read there can use it.
    EXPECT_EQ(buffer->GetOffset(), 0x40000u);
    EXPECT_EQ(buffer->GetValidSize(), kBlock);
    const romwriter::Bytes expected = Pattern(0x60000);
    EXPECT_EQ(std::memcmp(dst.data(), expected.data(), length), 0);
    EXPECT_EQ(std::memcmp(buffer->GetMemory(), expected.data() + 0x40000, kBlock), 0);
    task->Release();
}

TEST_F(STWorkerThreadTest, AReadQueuedBeforeItsFileIsOpenFindsItsBlockWhenItRuns)
{
    STIOTask* open = Task(mpF, 40, 0x01, STIOTask::TYPE_OPEN);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    buffer->ClearEvent();
    STIOTask* read = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, 0x20010);
    unsigned char bytes[16] = {};
    read->SetFinalTargetBuffer(bytes, sizeof bytes);
    // The block size in use is not settled before the open, so the buffer keeps the raw offset,
    // and the task is marked to take its offset from there when it runs.
    EXPECT_EQ(buffer->GetValidSize(), STIOBuffer::kPendingOpen);
    EXPECT_EQ(buffer->GetOffset(), 0x20010u);
    EXPECT_EQ(read->GetOffset(), STIOTask::kOffsetFromBuffer);

    // Both have priority 40, so the open runs first because it is queued first. The other way
    // round, the read would find the file closed and be cancelled.
    Mgr().RequestFileOperation(open);
    Mgr().RequestFileOperation(read);
    EXPECT_EQ(Drain(), 2);
    buffer->Wait();
    // The raw offset 0x20010 has become the start of its block; the 16 bytes come from 0x10 into
    // it.
    EXPECT_EQ(buffer->GetOffset(), 0x20000u);
    EXPECT_EQ(buffer->GetValidSize(), kBlock);
    const romwriter::Bytes expected = Pattern(0x60000);
    EXPECT_EQ(std::memcmp(bytes, expected.data() + 0x20010, sizeof bytes), 0);
}

TEST_F(STWorkerThreadTest, ACancelledReadStopsAtItsNextStepAndWakesItsWaiter)
{
    Open(mpF);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    buffer->ClearEvent();
    STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, 0);
    task->AddRef();
    // Not aligned for a direct read: copied block by block, one per run.
    AlignedBytes dst(0x50000);
    // One byte off the 32-byte alignment rules out the direct read. The length is one less, so
    // that the end stays within the memory.
    task->SetFinalTargetBuffer(dst.data() + 1, 0x50000 - 1);
    Mgr().RequestFileOperation(task);
    ASSERT_TRUE(RunOne());
    ASSERT_EQ(task->GetState(), STIOTask::STATE_TO_RUN);

    // The task is still queued, so cancelling only marks it and returns false. The next run finds
    // the mark, reports the cancellation and lets the task go.
    EXPECT_FALSE(task->Cancel());
    EXPECT_EQ(task->GetState(), STIOTask::STATE_CANCELLED);
    ASSERT_TRUE(RunOne());
    buffer->Wait();
    // The first block had been read, but a cancelled read leaves nothing valid in its buffer.
    EXPECT_EQ(buffer->GetValidSize(), 0u);
    EXPECT_TRUE(Worker().IsIdle());
    EXPECT_EQ(task->GetRefCount(), 1);
    task->Release();
}

// Whole blocks from a block boundary into aligned memory go in with one run:
// a partial last block through the buffer, which is left holding it; a
// request of whole blocks only leaves the buffer holding none.
TEST_F(STWorkerThreadTest, AReadOfWholeBlocksRunsOnceAndCopiesOnlyItsPartialEnd)
{
    struct Case {
        uint64_t offset;
        uint32_t length;
        uint64_t heldOffset;
        uint32_t heldSize;
    };
    // The first case ends 0x800 into the third block, which the buffer then holds from 0x40000.
    // The second ends exactly at the file's end, 0x60000, and the third after one block; neither
    // needs the buffer.
    const Case cases[] = {
        {0, 2 * kBlock + 0x800, 2 * kBlock, kBlock},
        {kBlock, 2 * kBlock, STIOBuffer::kNoBlock, 0},
        {0, kBlock, STIOBuffer::kNoBlock, 0},
    };
    Open(mpF);
    const romwriter::Bytes expected = Pattern(0x60000);
    for (const Case& c : cases) {
        STIOBuffer* buffer = new STIOBuffer(kBlock);
        mBuffers.push_back(buffer);
        buffer->ClearEvent();
        STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, c.offset);
        task->AddRef();
        // The extra byte behind the target shows whether a direct read writes beyond the requested
        // length.
        AlignedBytes dst(c.length + 1);
        dst.data()[c.length] = 0xEE;
        task->SetFinalTargetBuffer(dst.data(), c.length);
        Mgr().RequestFileOperation(task);
        EXPECT_EQ(Drain(), 1) << c.offset << " + " << c.length;
        EXPECT_EQ(task->GetState(), STIOTask::STATE_DONE);
        EXPECT_TRUE(buffer->IsReady());
        EXPECT_EQ(buffer->GetOffset(), c.heldOffset);
        EXPECT_EQ(buffer->GetValidSize(), c.heldSize);
        EXPECT_EQ(std::memcmp(dst.data(), expected.data() + c.offset, c.length), 0);
        EXPECT_EQ(dst.data()[c.length], 0xEE);
        task->Release();
    }
}

// The platform read of the whole blocks fails: the task fails (it does not
// finish), and the buffer's waiter wakes to an empty buffer.
TEST_F(STWorkerThreadTest, AFailedReadOfWholeBlocksFailsTheTask)
{
    Open(mpF);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    buffer->ClearEvent();
    STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, 0);
    task->AddRef();
    AlignedBytes dst(2 * kBlock + 0x800);
    task->SetFinalTargetBuffer(dst.data(), 2 * kBlock + 0x800);
    std::string error;
    // The fault is set only after the open, whose own reading of the file has to succeed.
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", error)) << error;
    Mgr().RequestFileOperation(task);
    EXPECT_EQ(Drain(), 1);
    // Cleared before the checks, so that no later read fails.
    host::Faults().Clear();
    EXPECT_NE(task->GetState(), STIOTask::STATE_DONE);
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->GetValidSize(), 0u);
    EXPECT_EQ(mpF->GetError(), STIOERROR_READ_FAILED);
    task->Release();
}

// The end of a file shorter than a block is not a block boundary: a read
// running past it must fail, not be queued again for ever.
TEST_F(STWorkerThreadTest, AReadPastTheEndOfAShortFileFailsAfterDeliveringWhatThereIs)
{
    STFile* small = Mgr().RequestFileAccess("L:/S.pak", 0x01, 0, 0, nullptr, 0, 0);
    ASSERT_NE(small, nullptr);
    Open(small);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    buffer->ClearEvent();
    // The read wants 0x40 to 0x60 but the file ends at 0x50, so 0x10 bytes can be delivered.
    STIOTask* task = new STIOTask(small, 40, STIOTask::TYPE_READ, buffer, 0x40);
    task->AddRef();
    unsigned char bytes[0x20];
    std::memset(bytes, 0xEE, sizeof bytes);
    task->SetFinalTargetBuffer(bytes, sizeof bytes);
    Mgr().RequestFileOperation(task);

    int runs = 0;
    // The limit of 8 turns a task that keeps being queued into a failure instead of a hang.
    while (runs < 8 && RunOne())
        ++runs;
    ASSERT_LT(runs, 8);
    EXPECT_TRUE(Worker().IsIdle());
    buffer->Wait();
    // An empty buffer is how the waiter learns of the failure, although the first 0x10 bytes did
    // reach the caller.
    EXPECT_EQ(buffer->GetValidSize(), 0u);
    const romwriter::Bytes expected = Pattern(0x50);
    EXPECT_EQ(std::memcmp(bytes, expected.data() + 0x40, 0x10), 0);
    EXPECT_EQ(bytes[0x10], 0xEE);
    task->Release();
    Mgr().UnregisterFileAccess(small);
}

TEST_F(STWorkerThreadTest, AReadOfAFileThatIsNotOpenIsCancelled)
{
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    buffer->ClearEvent();
    STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_READ, buffer, 0);
    // Calling ExecuteTask directly gives the bare result; nothing is reported to the manager, so
    // the test does that itself below.
    EXPECT_EQ(task->ExecuteTask(&Worker()), STIOERROR_CANCELLED);
    // The cancellation, reported as the worker does, wakes the waiter once.
    EXPECT_FALSE(buffer->IsReady());
    Mgr().OnTaskCancelled(task);
    buffer->Wait();
    EXPECT_EQ(buffer->GetValidSize(), 0u);
}

TEST_F(STWorkerThreadTest, WritesToTheCardAndUnknownTypesFail)
{
    Open(mpF);
    STIOTask* write = Task(mpF, 40, 0, STIOTask::TYPE_WRITE);
    // The file is open here, so the refusal comes from the kind of task and not from a closed
    // file.
    EXPECT_EQ(write->ExecuteTask(&Worker()), STIOERROR_NOT_SUPPORTED);
    write->Release();
    STIOTask* unknown = Task(mpF, 40, 0, static_cast<STIOTask::Types_e>(7));
    EXPECT_EQ(unknown->ExecuteTask(&Worker()), STIOERROR_NOT_SUPPORTED);
    unknown->Release();
}

TEST_F(STWorkerThreadTest, BackgroundCachingWaitsWhileAPackageLoads)
{
    auto packages = std::make_unique<PKPackageMgr>();
    PKPackageMgr* previous = gpPackageMgrPtr;
    gpPackageMgrPtr = packages.get();
    // A load that opens no file: it is the current load until the queue
    // is processed again.
    PKPackage* loading = packages->LoadPackage(PKPackageMgr::kMainPackage, PKPackageMgr::kNoHandle,
                                               PKPackage::kLoadFlagNoFile, LOADING_PRIORITY_URGENT);
    packages->ProcessLoadQueue(false);

    // Priority 0 marks the task as background work, which is held back while the package manager
    // has a current load.
    STIOTask* background = Task(mpF, 0, 0);
    Worker().PushTask(background);
    // A null result does not mean an empty queue here; IsIdle tells the two apart.
    EXPECT_EQ(Worker().PopOptimalTask(), nullptr);
    EXPECT_FALSE(Worker().IsIdle());

    // The loading thread must be done before Update processes the queue, or the package could
    // still be the current load.
    loading->GetLoadingThread()->JoinThread();
    packages->Update(0.0f, false);
    ASSERT_EQ(packages->GetLoadingPackage(), nullptr);
    EXPECT_EQ(Worker().PopOptimalTask(), background);
    background->Release();
    // The global must not keep pointing at packages, which is destroyed when the test ends.
    gpPackageMgrPtr = previous;
}

TEST_F(STWorkerThreadTest, ACacheReadRunsBlockByBlockToItsEnd)
{
    Open(mpF);
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    mBuffers.push_back(buffer);
    STIOTask* task = new STIOTask(mpF, 40, STIOTask::TYPE_CACHE_READ, buffer, 0);
    // The end lies halfway into the third block: the runs start at 0, 0x20000 and 0x40000, and the
    // last still reads its whole block, which leaves the file at 0x60000.
    task->SetEndOffset(0x50000);
    Mgr().RequestFileOperation(task);
    EXPECT_EQ(Drain(), 3);
    EXPECT_EQ(mpF->GetPlatformPosition(), 0x60000u);
}

} // namespace

} // namespace STWorkerThreadTest_cpp

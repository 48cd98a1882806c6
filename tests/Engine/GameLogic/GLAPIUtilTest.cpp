// The Util family through its table: random numbers, memory owned by the
// running logic's object, the sort and the logic-thread call.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "../GameObj/GOGameObjTestFixture.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace GLAPIUtilTest_cpp {

namespace {

constexpr unsigned kWorkBufferSize = 64 * 1024;

class GLAPIUtilTest : public GOGameObjTestFixture {
protected:
    // The work buffer belongs to the thread and not to the fixture. It is set up here only if it
    // has no size yet, and the flag remembers that, so TearDown releases nothing that was there
    // before.
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        MMWorkBuffer& buffer = MTThreadMgr::GetThreadData()->mWorkBuffer;
        if (buffer.GetSize() == 0) {
            buffer.Init(kWorkBufferSize);
            mbOwnWorkBuffer = true;
        }
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        // Pops whatever RunLogic pushed, even when a test stopped early. This comes before the
        // base TearDown, so that no running instance is left on the stack when the base fixture
        // cleans up.
        while (GLLogicMgrBC::GetCurrentLogicInstance() != nullptr)
            GLLogicMgrBC::PopLogicInstance();
        if (mbOwnWorkBuffer)
            MTThreadMgr::GetThreadData()->mWorkBuffer.Release();
        GOGameObjTestFixture::TearDown();
    }

    // Runs as the logic of a listed object from now on.
    GOGameObj* RunLogic()
    {
        GOGameObj* object = Listed();
        GLLogicMgrBC::PushLogicInstance(AddLogic(object));
        return object;
    }

    static unsigned WorkBufferUsed() { return MTThreadMgr::GetThreadData()->mWorkBuffer.GetUsed(); }

    GLAPIUtil mFamily;
    APIUtil* mpAPI = nullptr;
    bool mbOwnWorkBuffer = false;
};

TEST_F(GLAPIUtilTest, RandStaysBelow32768AndCountsItsCalls)
{
    mpAPI->Seed(12345);
    // Read after seeding, so the difference at the end covers just the 10000 calls of the loop.
    const uint32_t before = uiGLRandCount;
    for (int i = 0; i < 10000; ++i)
        ASSERT_LT(mpAPI->Rand(), 32768u);
    EXPECT_EQ(uiGLRandCount, before + 10000);
}

TEST_F(GLAPIUtilTest, PointerBlocksAreOwnedAlignedAndFreedByTheWordBeforeThem)
{
    // A block needs an owner, and the owner is the object of the running logic. Without one the
    // allocation fails and gives null.
    EXPECT_EQ(mpAPI->MemoryAlloc(100), nullptr) << "no logic runs";
    GOGameObj* owner = RunLogic();
    void* p = mpAPI->MemoryAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(mpAPI->MemoryGetSize(p), 100u);
    std::memset(p, 0xAB, 100);
    uint32_t handle;
    // The block's handle is stored in the four bytes just before the pointer. Copying it out needs
    // no assumption about the type or alignment at that place.
    std::memcpy(&handle, static_cast<uint8_t*>(p) - sizeof(handle), sizeof(handle));
    EXPECT_NE(mpAPI->MemoryGetData_Deprecated(handle), nullptr);
    EXPECT_TRUE(mpAPI->MemoryChangeOwner(p, owner->GetHandle(), nullptr));
    EXPECT_FALSE(mpAPI->MemoryChangeOwner(p, 0xFFFFFFFFu, nullptr));
    mpAPI->MemoryFree(p);
    // Freeing by pointer frees the block behind the handle, so the handle no longer resolves.
    EXPECT_EQ(mpAPI->MemoryGetData_Deprecated(handle), nullptr);

    mpAPI->MemoryFree(nullptr);
    EXPECT_EQ(mpAPI->MemoryGetSize(nullptr), 0u);
    EXPECT_FALSE(mpAPI->MemoryChangeOwner(nullptr, owner->GetHandle(), nullptr));
    EXPECT_EQ(mpAPI->MemoryAllocDebugHeap(16), nullptr) << "the debug heap gives nothing here";
    EXPECT_EQ(mpAPI->MemoryAllocCustomHeap(16), nullptr);
    // The largest size must fail cleanly. If the space for the header or alignment were added
    // without care, the sum would wrap to a small number and seem to succeed.
    EXPECT_EQ(mpAPI->MemoryAlloc(0xFFFFFFFFu), nullptr);
}

TEST_F(GLAPIUtilTest, HandleBlocksAreOwnedByTheRunningObject)
{
    EXPECT_EQ(mpAPI->MemoryAlloc_Deprecated(32), 0u);
    RunLogic();
    const uint32_t handle = mpAPI->MemoryAlloc_Deprecated(32);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(mpAPI->MemoryGetSize_Deprecated(handle), 32u);
    EXPECT_EQ(mpAPI->MemoryAlloc_Deprecated(0), 0u);
    // This slot reports failure as 0xFFFFFFFF, while the plain one uses 0, so a check against 0
    // alone would take it for a valid handle.
    EXPECT_EQ(mpAPI->MemoryAllocCustomHeap_Deprecated(32), 0xFFFFFFFFu);
    const uint32_t debug = mpAPI->MemoryAllocDebugHeap_Deprecated(8);
    EXPECT_NE(debug, 0u) << "the old debug-heap slot uses the main heap";
    mpAPI->MemoryFree_Deprecated(debug);
    mpAPI->MemoryFree_Deprecated(handle);
    EXPECT_EQ(mpAPI->MemoryGetData_Deprecated(handle), nullptr);
}

unsigned gLessCalls = 0;

// Counts its calls as well as comparing, so a test can tell whether the sort looked at any
// element.
bool LessInt(const void* a, const void* b)
{
    ++gLessCalls;
    return *static_cast<const int*>(a) < *static_cast<const int*>(b);
}

// 17-byte records ordered by their first byte.
struct Record {
    uint8_t bytes[17];
};
// The size must be exactly 17 with no padding, since it is passed to the sort as the element size.
// An odd size shows that the sort moves bytes and not whole words.
static_assert(sizeof(Record) == 17);

bool LessRecord(const void* a, const void* b)
{
    return static_cast<const Record*>(a)->bytes[0] < static_cast<const Record*>(b)->bytes[0];
}

TEST_F(GLAPIUtilTest, QuickSortTable)
{
    std::vector<int> reversed(1000);
    // Filling through reverse iterators puts 0 at the end and 999 at the front.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    std::vector<int> sorted(50);
    std::iota(sorted.begin(), sorted.end(), -10);
    // Covers a falling run, a run already in order, 64 equal values, and a short list with
    // duplicates and a negative number.
    const std::vector<std::vector<int>> cases = {reversed, sorted, std::vector<int>(64, 7), {3, 1, 2, 3, 1, 2, 9, -4}};
    const unsigned used = WorkBufferUsed();
    for (std::vector<int> values : cases) {
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        mpAPI->QuickSort(&LessInt, values.data(), sizeof(int), static_cast<uint32_t>(values.size()));
        EXPECT_EQ(values, expected);
        // Any work buffer space the sort takes must be given back by the time it returns.
        EXPECT_EQ(WorkBufferUsed(), used);
    }
    int one = 5;
    gLessCalls = 0;
    // One element or none is already sorted, so the comparison must not be called, and the null
    // base with a count of 0 must not be read.
    mpAPI->QuickSort(&LessInt, &one, sizeof(int), 1);
    mpAPI->QuickSort(&LessInt, nullptr, sizeof(int), 0);
    EXPECT_EQ(gLessCalls, 0u);

    std::vector<Record> records(40);
    for (size_t i = 0; i < records.size(); ++i) {
        std::memset(records[i].bytes, static_cast<int>(i), sizeof(Record));
        // 7 and 40 share no factor, so the keys are the numbers 0 to 39 once each in mixed order:
        // index 6 gets 42 % 40 = 2. After sorting, the record at place i must therefore have key
        // i.
        records[i].bytes[0] = static_cast<uint8_t>((i * 7) % 40);
    }
    mpAPI->QuickSort(&LessRecord, records.data(), sizeof(Record), static_cast<uint32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].bytes[0], i);
        // Records move whole: the tail still matches the record's own fill.
        EXPECT_EQ(records[i].bytes[16], records[i].bytes[1]);
    }
    EXPECT_EQ(WorkBufferUsed(), used);
}

// Stores the opposite of the stop flag, so the result turns true only if the function ran and stop
// was false at that moment.
void RecordCall(volatile bool* stop, void* argument)
{
    *static_cast<bool*>(argument) = !*stop;
}

TEST_F(GLAPIUtilTest, StartThreadRunsAtOnceAndTellsTheRunningObject)
{
    bool ran = false;
    EXPECT_FALSE(mpAPI->StartThread(&RecordCall, &ran)) << "no logic runs";
    EXPECT_FALSE(ran);
    RunLogic();
    EXPECT_FALSE(mpAPI->StartThread(nullptr, &ran));
    EXPECT_TRUE(mpAPI->StartThread(&RecordCall, &ran));
    // The plain bool is read right after the call with no waiting. That works because StartThread
    // runs the function before it returns.
    EXPECT_TRUE(ran);
    // One message in total, so the two refused calls sent none. Its payload is the argument
    // pointer itself, which lets the receiver tell which call has finished.
    ASSERT_EQ(mLogic.Count("SendMessage"), 1u);
    const LogicRecorder::Call& call = mLogic.mCalls.back();
    EXPECT_EQ(call.id, GLAPIUtil::kMsgThreadFinished);
    EXPECT_EQ(call.payload, &ran);
}

TEST_F(GLAPIUtilTest, MemoryCopiesAndWorkBufferAreLastInFirstOut)
{
    char source[8] = "abcdefg";
    char target[8] = {};
    mpAPI->MemCpy(target, source, sizeof source);
    EXPECT_STREQ(target, "abcdefg");
    mpAPI->MemSet(target, 'z', 3);
    EXPECT_EQ(std::string(target), "zzzdefg");
    const unsigned used = WorkBufferUsed();
    void* a = mpAPI->GetWorkBuffer(32);
    void* b = mpAPI->GetWorkBuffer(48);
    EXPECT_NE(a, b);
    // Blocks go back in the reverse order of their allocation, each with the size it was requested
    // with. The used amount then returns to its starting value.
    mpAPI->FreeWorkBuffer(48, b);
    mpAPI->FreeWorkBuffer(32, a);
    EXPECT_EQ(WorkBufferUsed(), used);
}

} // namespace

} // namespace GLAPIUtilTest_cpp

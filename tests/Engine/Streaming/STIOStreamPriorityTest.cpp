// A stream's priority set after it is made: the tasks it queues from then
// on carry the new one, those already queued keep theirs.
#include "Engine/Streaming/STIOStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "STIOTestFixture.h"

namespace STIOStreamPriorityTest_cpp {

namespace {

constexpr uint32_t kOpenRead = 0x01;

class STIOStreamPriorityTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        Mount({{"Data/Big.pak", Pattern(3 * STIOStream::kBlockSize)}});
    }

    // The priorities of the queued tasks, in the order the worker takes them.
    std::vector<int> RunTasks()
    {
        std::vector<int> priorities;
        while (STIOTask* task = Worker().PopOptimalTask()) {
            priorities.push_back(task->GetPriority());
            Worker().RunTask(task);
        }
        return priorities;
    }
};

TEST_F(STIOStreamPriorityTest, TasksQueuedAfterTheChangeTakeTheNewPriority)
{
    STIOStream stream(STIOStream::PRIORITY_10, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead, false, STIOStream::kAnyWorker, 0, nullptr, 0, 0));
    stream.SetPriority(STIOStream::PRIORITY_40);
    EXPECT_EQ(stream.GetPriority(), STIOStream::PRIORITY_40);
    // The open task was queued before the change.
    EXPECT_EQ(RunTasks(), (std::vector<int>{10}));

    stream.UpdateBuf(false, 0);
    EXPECT_EQ(RunTasks(), (std::vector<int>{40, 40}));
    stream.SetPriority(STIOStream::PRIORITY_BACKGROUND);
    stream.SetPos(2 * STIOStream::kBlockSize + 5);
    EXPECT_EQ(RunTasks(), (std::vector<int>{0}));
}

} // namespace

} // namespace STIOStreamPriorityTest_cpp

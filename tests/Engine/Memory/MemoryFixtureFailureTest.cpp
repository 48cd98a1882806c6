// A failed assertion inside a fixture that makes the engine's heap the
// allocator is reported, and the program goes on to its next test. The
// failing test runs in a child run of this program: it is registered only
// when the child's variable is set, so the suite itself never fails.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "MemoryTestFixture.h"

namespace MemoryFixtureFailureTest_cpp {

namespace {

constexpr char kChildVariable[] = "GAME_TEST_FAILURE_CHILD";
constexpr char kChildSuite[] = "MemoryFixtureFailureChild";
// Longer than any in-place string: gtest's copy of the text is allocated.
constexpr size_t kLongText = 200;

class FailsInsideTheEngineHeap : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
    }
    void TearDown() override
    {
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }
    void TestBody() override
    {
        const std::string seen(kLongText, 'a');
        EXPECT_EQ(seen, std::string(kLongText, 'b')) << "expected failure in the engine heap";
    }
};

class RunsAfterTheFailure : public HostTest {
protected:
    void TestBody() override { SUCCEED(); }
};

// Both as host tests: gtest wants one fixture class per suite.
const bool kChildTestsRegistered = [] {
    if (std::getenv(kChildVariable) == nullptr)
        return false;
    testing::RegisterTest(kChildSuite, "FailsInsideTheEngineHeap", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> HostTest* { return new FailsInsideTheEngineHeap; });
    testing::RegisterTest(kChildSuite, "RunsAfterTheFailure", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> HostTest* { return new RunsAfterTheFailure; });
    return true;
}();

struct ChildRun {
    std::string output;
    int status = -1;
};

ChildRun RunChild()
{
    ChildRun run;
    // The child runs both of its tests whatever shard of the suite this is.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_OUTPUT " +
                                std::string(kChildVariable) + "=1 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter='" + kChildSuite + ".*' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        run.output += line;
    run.status = pclose(pipe);
    return run;
}

} // namespace

TEST(MemoryFixtureFailure, FailureInTheEngineHeapIsReportedAndTheNextTestRuns)
{
    ASSERT_FALSE(kChildTestsRegistered);
    const ChildRun run = RunChild();
    EXPECT_NE(run.output.find("expected failure in the engine heap"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("[  FAILED  ] ") + kChildSuite + ".FailsInsideTheEngineHeap"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("[       OK ] ") + kChildSuite + ".RunsAfterTheFailure"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1 FAILED TEST"), std::string::npos) << run.output;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
}

} // namespace MemoryFixtureFailureTest_cpp

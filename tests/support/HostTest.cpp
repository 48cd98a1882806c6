#include "support/HostTest.h"

#include "host_runtime.h"

namespace {

// Nested traces the test thread's trace stack has room for once primed.
constexpr int kTraceDepth = 8;

// gtest makes a thread's trace stack at its first use and keeps it: pushed
// here to kTraceDepth and popped, it comes from the system with room for
// the traces a test nests, not from a heap a fixture is about to unmap.
void PrimeTraceStack(int depth)
{
    if (depth == 0)
        return;
    const ::testing::ScopedTrace trace(__FILE__, __LINE__, "");
    PrimeTraceStack(depth - 1);
}

} // namespace

void SystemAllocationReporter::ReportTestPartResult(const ::testing::TestPartResult& result)
{
    host::SystemAllocationScope system;
    // The copy's text, and everything gtest makes of it, comes from the system.
    const ::testing::TestPartResult copy(result);
    HasNewFatalFailureHelper::ReportTestPartResult(copy);
}

void HostTest::SetUp()
{
    {
        host::SystemAllocationScope system;
        PrimeTraceStack(kTraceDepth);
        mReporter.emplace();
    }
    mRoot = host::TestStartUp(Options());
}

void HostTest::TearDown()
{
    host::TestShutDown();
    mReporter.reset();
}

/*
 * Checks that BU_ASSERT ends the process with its message when its condition fails and lets the
 * code go on when it holds, with a small reference counter as the subject. It also checks that
 * BUScopedLock holds its critical section for exactly its scope.
 */
#include "BaseUtils/Debug/BUAssert.h"

#include <gtest/gtest.h>

#include <thread>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace BUAssertTest_cpp {

namespace {

struct RefCounted {
    int refs = 1;
    void Release()
    {
        BU_ASSERT(refs > 0, "released more often than taken");
        --refs;
    }
};

} // namespace

#if BU_ASSERTS
TEST(BUAssertDeathTest, ABrokenInvariantAbortsWithItsMessage)
{
    // Re-executes the test binary for the child process, so the death test does not depend on
    // which threads exist at that moment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RefCounted counted;
    counted.Release();
    EXPECT_DEATH(counted.Release(), "invariant broken: released more often than taken");
}
#endif

TEST(BUAssertTest, AHeldInvariantPassesQuietly)
{
    RefCounted counted;
    counted.Release();
    EXPECT_EQ(counted.refs, 0);
}

TEST(BUScopedLockTest, TheLockIsHeldInTheScopeAndFreeAfterIt)
{
    BUCriticalSection cs;
    bool heldElsewhere = true;
    {
        BUScopedLock lock(cs);
        // Re-entrant for the owner, so probe from another thread.
        std::thread probe([&] {
            heldElsewhere = !cs.TryEnter();
            if (!heldElsewhere) {
                cs.Leave();
            }
        });
        probe.join();
        EXPECT_TRUE(heldElsewhere);
    }
    // The flag is still true from the first probe, so only a successful TryEnter here can clear
    // it.
    std::thread probe([&] {
        heldElsewhere = !cs.TryEnter();
        if (!heldElsewhere) {
            cs.Leave();
        }
    });
    probe.join();
    EXPECT_FALSE(heldElsewhere);
}

} // namespace BUAssertTest_cpp

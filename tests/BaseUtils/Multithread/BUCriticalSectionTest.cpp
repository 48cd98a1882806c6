/*
 * Exercises the lock from two sides: the owning thread enters it repeatedly, and a second thread
 * probes whether it is free. Each enter must be paired with a leave before the probe succeeds.
 */
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace BUCriticalSectionTest_cpp {

namespace {

// The probe needs its own thread, because the owner may enter again at will. It leaves at once
// when it got in, and entered is read only after the join.
bool TryEnterOnOtherThread(BUCriticalSection& cs)
{
    bool entered = false;
    std::thread other([&] {
        entered = cs.TryEnter();
        if (entered)
            cs.Leave();
    });
    other.join();
    return entered;
}

TEST(BUCriticalSectionTest, EnteredTwiceNeedsTwoLeavesBeforeAnotherThreadEnters)
{
    BUCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    EXPECT_FALSE(TryEnterOnOtherThread(cs));
    cs.Leave();
    EXPECT_FALSE(TryEnterOnOtherThread(cs));
    cs.Leave();
    EXPECT_TRUE(TryEnterOnOtherThread(cs));
}

TEST(BUCriticalSectionTest, SerialisesThreads)
{
    BUCriticalSection cs;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            cs.Enter();
            cs.Enter();
            ++counter;
            cs.Leave();
            cs.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Two threads add 10000 each; an unprotected increment could lose some.
    EXPECT_EQ(counter, 20000);
}

TEST(BUCriticalSectionTest, AScopedUnlockFreesTheHeldLockForItsScopeOnly)
{
    BUCriticalSection cs;
    BUScopedLock held(cs);
    {
        BUScopedUnlock unlocked(cs);
        EXPECT_TRUE(TryEnterOnOtherThread(cs));
    }
    EXPECT_FALSE(TryEnterOnOtherThread(cs));
}

} // namespace

} // namespace BUCriticalSectionTest_cpp

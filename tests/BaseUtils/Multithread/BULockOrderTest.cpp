/*
 * Checks the rules that ranked locks enforce when BU_ASSERTS is on; without it no test is compiled
 * here. Permitted orders run in the test process itself, while forbidden ones run in death tests
 * that expect an abort with a given message.
 */
#include <gtest/gtest.h>

#include <thread>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace BULockOrderTest_cpp {

#if BU_ASSERTS

namespace {

struct RankedLocks {
    BUCriticalSection save{BU_LOCK_RANK_SAVE_GAME};
    BUCriticalSection files{BU_LOCK_RANK_FILE_SYSTEM};
    BUCriticalSection moreFiles{BU_LOCK_RANK_FILE_SYSTEM};
    BUCriticalSection unranked;
};

} // namespace

TEST(BULockOrderTest, LocksTakenInRankOrderOrOfOneRankOrAgainOrWithoutRankPass)
{
    RankedLocks locks;
    {
        BUScopedLock save(locks.save);
        BUScopedLock files(locks.files);
        BUScopedLock moreFiles(locks.moreFiles);
        // The save lock has a lower rank than the file locks already held, yet this passes because
        // the same thread holds it already.
        BUScopedLock again(locks.save);
        BUScopedLock unranked(locks.unranked);
        EXPECT_TRUE(locks.save.IsHeldByCurrentThread());
        EXPECT_TRUE(locks.files.IsHeldByCurrentThread());
    }
    EXPECT_FALSE(locks.save.IsHeldByCurrentThread());
    EXPECT_FALSE(locks.files.IsHeldByCurrentThread());
    // Once both are left, the lower rank may be taken first again.
    BUScopedLock files(locks.files);
}

TEST(BULockOrderTest, ALockIsNotHeldByAnotherThread)
{
    RankedLocks locks;
    BUScopedLock save(locks.save);
    // Starts as true, so the check passes only if the other thread really stored false.
    bool heldThere = true;
    std::thread other([&] { heldThere = locks.save.IsHeldByCurrentThread(); });
    other.join();
    EXPECT_FALSE(heldThere);
}

TEST(BULockOrderDeathTest, ALowerRankTakenUnderAHigherOneAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RankedLocks locks;
    // The statement runs in a child process, so the locks it enters are not held in this one.
    EXPECT_DEATH(
        {
            locks.files.Enter();
            locks.save.Enter();
        },
        "lock taken out of the order");
}

TEST(BULockOrderDeathTest, LeavingALockNotHeldAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RankedLocks locks;
    EXPECT_DEATH(locks.unranked.Leave(), "lock left by a thread that does not hold it");
}

#endif

} // namespace BULockOrderTest_cpp

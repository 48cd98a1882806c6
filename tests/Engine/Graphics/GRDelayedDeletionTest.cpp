// Delayed deletion: released GPU objects outlive the frames that may still
// draw them, are destroyed within a time budget per frame, and go at
// shutdown whatever their age.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/3ds/BUTimer.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"

namespace GRDelayedDeletionTest_cpp {

namespace {

// Checks when and in which order released objects are destroyed, without real waiting. A test
// hands objects to DelayedDelete, moves the frame counter on by hand and calls
// UpdateDelayedDeletion, which destroys those that are old enough, deletable and within the time
// budget. The destructors report back: Tracked appends its id to the global gDestroyed and moves
// the test clock, LockChecking notes whether the deletion lock was taken. gDestroyed outlives the
// fixture, so SetUp empties it before each test.
class Frames : public GRGraphicsMgrBase {
public:
    void Next() { ++muiFrameCounter; }
};

std::vector<int> gDestroyed;

class Tracked : public GRDelayedDeletion {
public:
    Tracked(int id, uint32_t stamp, int64_t costNs = 0) : mId(id), mCostNs(costNs) { muiFrameStamp = stamp; }
    ~Tracked() override
    {
        gDestroyed.push_back(mId);
        // Moving the test clock makes the destructor appear to take mCostNs, so the budget can be
        // tested without sleeping.
        host::TestClock().AdvanceNs(mCostNs);
    }
    bool CanBeDeleted() const override { return mbDeletable; }

    int mId;
    int64_t mCostNs;
    bool mbDeletable = true;
};

class GRDelayedDeletionTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        gDestroyed.clear();
    }
    Frames mFrames;
};

// From the first frames on too: an object released before the counter has
// reached the delay is not due yet.
TEST_F(GRDelayedDeletionTest, AnObjectReleasedAtFrameNGoesWithTheUpdateThatSeesNPlusThree)
{
    // Starts 0 and 1 lie below the three-frame delay, where taking the delay from the counter
    // would go below zero; 5 lies past it.
    for (int start : {0, 1, 5}) {
        gDestroyed.clear();
        Frames frames;
        for (int i = 0; i < start; ++i)
            frames.Next();
        frames.DelayedDelete(new Tracked(1, frames.GetFrameCounter()));
        frames.UpdateDelayedDeletion(2);
        EXPECT_TRUE(gDestroyed.empty()) << "start " << start << ", frame N";
        for (int frame = 1; frame <= 2; ++frame) {
            frames.Next();
            frames.UpdateDelayedDeletion(2);
            EXPECT_TRUE(gDestroyed.empty()) << "start " << start << ", frame N + " << frame;
        }
        frames.Next();
        frames.UpdateDelayedDeletion(2);
        EXPECT_EQ(gDestroyed, std::vector<int>{1}) << "start " << start;
    }
}

TEST_F(GRDelayedDeletionTest, TheBudgetStopsTheWalkAndKeptObjectsKeepTheirOrder)
{
    constexpr int64_t kCostNs = 7'000'000;
    // Two destructors add up to 14 ms and the walk goes on; the third makes it 21 ms and ends it.
    // Seven objects therefore need three updates, of 3, 3 and 1.
    for (int id = 1; id <= 7; ++id)
        mFrames.DelayedDelete(new Tracked(id, 0, kCostNs));
    for (int i = 0; i < 3; ++i)
        mFrames.Next();
    // Newest first; after three 7 ms destructors the budget is spent.
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(gDestroyed, (std::vector<int>{7, 6, 5}));
    // The frame counter stands still here: a new call alone brings a fresh budget.
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(gDestroyed, (std::vector<int>{7, 6, 5, 4, 3, 2}));
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(gDestroyed, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(GRDelayedDeletionTest, AnObjectThatCannotBeDeletedStaysUntilItCan)
{
    auto* held = new Tracked(1, 0);
    held->mbDeletable = false;
    mFrames.DelayedDelete(held);
    mFrames.DelayedDelete(new Tracked(2, 0));
    for (int i = 0; i < 3; ++i)
        mFrames.Next();
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(gDestroyed, std::vector<int>{2});
    held->mbDeletable = true;
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(gDestroyed, (std::vector<int>{2, 1}));
}

TEST_F(GRDelayedDeletionTest, ShutdownDestroysWhatIsStillPending)
{
    {
        Frames frames;
        frames.DelayedDelete(new Tracked(1, 0));
        frames.DelayedDelete(new Tracked(2, 0));
    }
    // No frame has passed since the release, so the destructor of frames, not age, destroys both,
    // again newest first.
    EXPECT_EQ(gDestroyed, (std::vector<int>{2, 1}));
}

// Whether another thread could take the lock now.
bool IsFreeForOthers(BUCriticalSection& lock)
{
    bool free = false;
    // The try runs on a second thread because a recursive lock would let its own holder in again.
    // Joining before the return keeps the captured locals alive.
    std::thread([&] {
        BUScopedTryLock attempt(lock);
        free = attempt.IsHeld();
    }).join();
    return free;
}

class LockChecking : public GRDelayedDeletion {
public:
    explicit LockChecking(std::vector<bool>& held) : mHeld(held) {}
    ~LockChecking() override { mHeld.push_back(!IsFreeForOthers(gpResourceMgrPtr->GetDeleteLock())); }

    std::vector<bool>& mHeld;
};

TEST_F(GRDelayedDeletionTest, DestructionRunsUnderTheResourceManagersDeletionLock)
{
    auto resources = std::make_unique<RZResourceMgr>();
    gpResourceMgrPtr = resources.get();
    std::vector<bool> held;
    mFrames.DelayedDelete(new LockChecking(held));
    mFrames.DelayedDelete(new LockChecking(held));
    for (int i = 0; i < 3; ++i)
        mFrames.Next();
    mFrames.UpdateDelayedDeletion(2);
    EXPECT_EQ(held, (std::vector<bool>{true, true}));
    EXPECT_TRUE(IsFreeForOthers(resources->GetDeleteLock()));
    // Cleared before resources goes out of scope, so the global never points at a destroyed
    // manager.
    gpResourceMgrPtr = nullptr;
}

} // namespace

} // namespace GRDelayedDeletionTest_cpp

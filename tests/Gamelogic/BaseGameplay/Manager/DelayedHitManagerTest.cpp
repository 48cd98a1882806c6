/*
 * Drives the delayed hit manager through its messages and updates, and checks which hits land, in
 * what order and on which update. Schedule sends a request, Frame moves the time on, and the
 * outcome is read from two sides: Landed lists the notices sent to the attacker, HitsOf the hits a
 * target took. The two can differ, as a target may be reported without being hit. The queue count
 * and the timer are static, so they have to be zeroed between tests.
 */
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/DelayedHitManager.h"

namespace DelayedHitManagerTest_cpp {

namespace {

class DelayedHitManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        mpDelayed = Manager("DelayedHitManager");
        mhAttacker = Target("attacker", BXVector3());
        // The fixture is told the byte size of this message's data, which Landed later reads back
        // as a typed payload.
        mPayloadSizes[DelayedHitManager::kMsgHitLanded] = sizeof(DelayedHitManager::HitLanded_MsgData);
    }

    void TearDown() override
    {
        DamageManagersFixture::TearDown();
        // These statics outlive the manager. A leftover count would take up places in the next
        // test's queue, and a leftover timer would make its hits land early.
        DelayedHitManager::smuiArrayIndexCount = 0;
        DelayedHitManager::smfUpdateTimer = 0.0f;
    }

    void Schedule(GameObjHandle target, float time, int damage)
    {
        ObjectToHitData hit;
        hit.target = target;
        hit.attacker = mhAttacker;
        hit.time = time;
        hit.hit.damage = damage;
        // The damage is repeated in the origin's x, so a landed notice can be matched to its
        // request: damage 10 gives x = 10.
        hit.hit.origin = BXVector3(static_cast<float>(damage), 0.0f, 0.0f);
        Send(mpDelayed, DelayedHitManager::kMsgSchedule, &hit);
    }

    std::vector<GameObjHandle> Landed() const
    {
        std::vector<GameObjHandle> targets;
        for (const Message& m : Sent(mhAttacker, DelayedHitManager::kMsgHitLanded))
            targets.push_back(Payload<DelayedHitManager::HitLanded_MsgData>(m).mhTarget);
        return targets;
    }

    GOGameObj* mpDelayed = nullptr;
    GameObjHandle mhAttacker = kNoGameObjHandle;
};

TEST_F(DelayedHitManagerTest, HitsLandInTimeOrderAndAThirdWhileTwoPendIsIgnored)
{
    const GameObjHandle late = Target("late", BXVector3());
    const GameObjHandle early = Target("early", BXVector3());
    const GameObjHandle third = Target("third", BXVector3());
    Schedule(late, 2.0f, 20);
    Schedule(early, 1.0f, 10);
    // Due before the other two, yet dropped because two hits are already pending; the count stays
    // at 2.
    Schedule(third, 0.5f, 5);
    EXPECT_EQ(DelayedHitManager::smuiArrayIndexCount, 2u);
    // Slot 0 holds the hit due first, although it was scheduled second.
    EXPECT_EQ(As<DelayedHitManager>(mpDelayed)->GetSlot(0).target, early);

    std::vector<size_t> landed;
    for (int i = 0; i < 6; ++i) {
        Frame(mpDelayed, 0.5f);
        landed.push_back(Landed().size());
    }
    // Timer 0.5, 1.0 (early lands), 1.5, 2.0 (late lands), 2.5, 3.0.
    EXPECT_EQ(landed, (std::vector<size_t>{0, 1, 1, 2, 2, 2}));
    EXPECT_EQ(Landed(), (std::vector<GameObjHandle>{early, late}));
    const auto first =
        Payload<DelayedHitManager::HitLanded_MsgData>(Sent(mhAttacker, DelayedHitManager::kMsgHitLanded)[0]);
    EXPECT_FLOAT_EQ(first.mOrigin.x, 10.0f);
    ASSERT_EQ(HitsOf(early).size(), 1u);
    EXPECT_EQ(HitsOf(early)[0].damage, 10);
    EXPECT_EQ(HitsOf(late).size(), 1u);
    EXPECT_TRUE(HitsOf(third).empty());
    EXPECT_EQ(DelayedHitManager::smuiArrayIndexCount, 0u);
    EXPECT_EQ(CurrentState(mpDelayed), DelayedHitManager::STATE_IDLE);
}

TEST_F(DelayedHitManagerTest, AHitLandsOnlyWhenAttackerAndTargetCanBeHit)
{
    const GameObjHandle untouchable = Target("untouchable", BXVector3(), false);
    const GameObjHandle target = Target("target", BXVector3());
    Schedule(untouchable, 0.1f, 1);
    Frame(mpDelayed, 0.2f);
    // Now the attacker loses the group bit while the target keeps it, so a missing hit can be put
    // down to the attacker alone.
    mObjects[mhAttacker]->groupMask &= ~HitData::kGroupCanBeHit;
    // The due time is compared with a running timer, not counted from the request: the timer goes
    // on from 0.2 to 0.4 and passes 0.3 in one step.
    Schedule(target, 0.3f, 2);
    Frame(mpDelayed, 0.2f);
    EXPECT_EQ(Landed(), (std::vector<GameObjHandle>{untouchable, target}));
    EXPECT_TRUE(HitsOf(untouchable).empty());
    EXPECT_TRUE(HitsOf(target).empty());
}

TEST_F(DelayedHitManagerTest, AHitMovedUpWaitsForTheNextUpdate)
{
    const GameObjHandle a = Target("a", BXVector3());
    const GameObjHandle b = Target("b", BXVector3());
    Schedule(a, 0.5f, 1);
    Schedule(b, 0.5f, 2);
    // The step to 1.0 passes both due times of 0.5, but one update lands one hit. The second moves
    // up and lands on the next update, however short its step.
    Frame(mpDelayed, 1.0f);
    EXPECT_EQ(Landed(), std::vector<GameObjHandle>{a});
    Frame(mpDelayed, 0.01f);
    EXPECT_EQ(Landed(), (std::vector<GameObjHandle>{a, b}));
}

} // namespace

} // namespace DelayedHitManagerTest_cpp

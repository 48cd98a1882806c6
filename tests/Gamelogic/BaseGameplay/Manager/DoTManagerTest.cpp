/*
 * Tests damage over time: entries that hit a target at an interval until their time runs out, or
 * until a kill or a removal request takes them away. Request fills in an entry, Add sends it,
 * Frame runs one update, and the results are read from the target's hits and the manager's own
 * entries. Several tests give each entry its own damage value, which then serves as its label when
 * order and survivors are checked. The intervals and steps in the timing tests are mostly quarters
 * and halves, which floats hold exactly.
 */
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"

namespace DoTManagerTest_cpp {

namespace {

class DoTManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        mpDoT = Manager("DoTManager");
        mhTarget = Target("target", BXVector3(10.0f, 0.0f, 0.0f));
        mhSource = Target("source", BXVector3(0.0f, 0.0f, 0.0f));
    }

    DoTDataIn Request(float interval, float remaining, GameObjHandle target, GameObjHandle source, int damage = 5)
    {
        DoTDataIn request;
        request.mHit.damage = damage;
        request.mfInterval = interval;
        request.mfRemaining = remaining;
        request.mhTarget = target;
        request.mhSource = source;
        return request;
    }

    // Takes a copy, so its address can go with the message and the caller can alter and send the
    // same request again.
    void Add(DoTDataIn request) { Send(mpDoT, DoTManager::kMsgAdd, &request); }

    const StaticArray<DoTManager::DoTData, DoTManager::kMaxEntries>& Entries()
    {
        return As<DoTManager>(mpDoT)->GetEntries();
    }

    // The damage of each hit in the order the target received them, which shows the order in which
    // the entries were worked through.
    std::vector<int> Damages(GameObjHandle target) const
    {
        std::vector<int> damages;
        for (const HitData& hit : HitsOf(target))
            damages.push_back(hit.damage);
        return damages;
    }

    GOGameObj* mpDoT = nullptr;
    GameObjHandle mhTarget = kNoGameObjHandle;
    GameObjHandle mhSource = kNoGameObjHandle;
};

TEST_F(DoTManagerTest, HitsOnTheFirstUpdateThenEachIntervalUntilTheTimeRunsOut)
{
    EXPECT_EQ(DoTManager::smhMyHandle, mpDoT->GetHandle());
    EXPECT_NE(mpDoT->groupMask & DoTManager::kGroupRespawnReset, 0u);
    // With steps of 0.25 the gathered time runs 0.75 (hit, 0.25 left over), 0.5 (hit, 0 left),
    // 0.25, 0.5 (hit). The remaining 1.0 is used up by the same fourth step.
    Add(Request(0.5f, 1.0f, mhTarget, mhSource));
    std::vector<size_t> hitsAfter;
    for (int update = 1; update <= 6; ++update) {
        Frame(mpDoT, 0.25f);
        hitsAfter.push_back(HitsOf(mhTarget).size());
    }
    // Gathered starts at the interval: hits at updates 1, 2 and 4; the entry
    // goes on update 4, after that update's hit.
    EXPECT_EQ(hitsAfter, (std::vector<size_t>{1, 2, 2, 3, 3, 3}));
    EXPECT_TRUE(Entries().IsEmpty());
}

// The entry goes on the update whose step brings its time left to exactly
// 0, not one update later.
TEST_F(DoTManagerTest, AnEntryGoesOnTheUpdateItsTimeLeftReachesExactlyZero)
{
    // The interval of 10 is far longer than the test, so the entry's end depends on the remaining
    // time alone: 0.5, 0.25, 0. All three are exact in a float, which is why the plain comparison
    // below holds.
    Add(Request(10.0f, 0.5f, mhTarget, mhSource));
    Frame(mpDoT, 0.25f);
    ASSERT_EQ(Entries().GetCount(), 1u);
    EXPECT_EQ(Entries()[0].mfRemaining, 0.25f);
    Frame(mpDoT, 0.25f);
    EXPECT_TRUE(Entries().IsEmpty());
}

TEST_F(DoTManagerTest, NeverHitsTwiceInOneUpdate)
{
    Add(Request(0.5f, 100.0f, mhTarget, mhSource));
    // A step of 2.0 covers four intervals of 0.5, but an update gives at most one hit per entry;
    // the missed ones are not made up within it.
    Frame(mpDoT, 2.0f);
    EXPECT_EQ(HitsOf(mhTarget).size(), 1u);
    Frame(mpDoT, 2.0f);
    EXPECT_EQ(HitsOf(mhTarget).size(), 2u);
}

TEST_F(DoTManagerTest, AKilledTargetLosesItsEntryWithoutAHitAndOneOutsideTheHitGroupKeepsIt)
{
    const GameObjHandle untouchable = Target("untouchable", BXVector3(), false);
    Add(Request(0.5f, 10.0f, mhTarget, mhSource));
    Add(Request(0.5f, 10.0f, untouchable, mhSource));
    // Marked as killed before the first update, when both entries would be due their first hit.
    mKilled.insert(mhTarget);
    Frame(mpDoT, 0.1f);
    EXPECT_TRUE(HitsOf(mhTarget).empty());
    EXPECT_TRUE(HitsOf(untouchable).empty());
    ASSERT_EQ(Entries().GetCount(), 1u);
    EXPECT_EQ(Entries()[0].mhTarget, untouchable);
}

TEST_F(DoTManagerTest, ASeventeenthEntryIsIgnored)
{
    // The damage is the entry's number, 0 to 16. The last one finds all 16 places taken and is
    // dropped, so damage 16 must not show up among the hits.
    for (int i = 0; i < 17; ++i)
        Add(Request(0.5f, 10.0f, mhTarget, mhSource, i));
    ASSERT_EQ(Entries().GetCount(), DoTManager::kMaxEntries);
    Frame(mpDoT, 0.1f);
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i)
        expected.push_back(i);
    EXPECT_EQ(Damages(mhTarget), expected);
}

TEST_F(DoTManagerTest, RemovalRequestsTakeEveryMatchingEntryIncludingMovedOnes)
{
    const GameObjHandle other = Target("other", BXVector3());
    const GameObjHandle otherSource = Target("otherSource", BXVector3());
    // Empties the list, then adds five entries labelled by damage: 1 and 4 are target and source,
    // 2 and 5 are other and source, and 3 is the one from otherSource.
    auto fill = [&] {
        Send(mpDoT, DoTManager::kMsgRespawnReset, nullptr);
        Add(Request(0.5f, 10.0f, mhTarget, mhSource, 1));
        Add(Request(0.5f, 10.0f, other, mhSource, 2));
        Add(Request(0.5f, 10.0f, mhTarget, otherSource, 3));
        Add(Request(0.5f, 10.0f, mhTarget, mhSource, 4));
        Add(Request(0.5f, 10.0f, other, mhSource, 5));
    };
    auto left = [&] {
        std::vector<int> damages;
        for (const DoTManager::DoTData& entry : Entries())
            damages.push_back(entry.mHit.damage);
        return damages;
    };
    fill();
    GameObjHandle source = mhSource;
    // Removal puts the last entry in the gap, so the same place has to be looked at again. Taking
    // 1 out gives 5 2 3 4, where the 5 that moved in matches as well; stepping past it would leave
    // it behind.
    Send(mpDoT, DoTManager::kMsgRemoveSource, &source);
    EXPECT_EQ(left(), std::vector<int>{3});

    fill();
    DoTManager::RemoveTarget_MsgData pair{mhTarget, mhSource};
    // Both handles must match. Taking 1 out gives 5 2 3 4, then 4 goes from the end, which leaves
    // 5 2 3.
    Send(mpDoT, DoTManager::kMsgRemoveTargetSource, &pair);
    EXPECT_EQ(left(), (std::vector<int>{5, 2, 3}));

    Send(mpDoT, DoTManager::kMsgRespawnReset, nullptr);
    EXPECT_TRUE(Entries().IsEmpty());
}

TEST_F(DoTManagerTest, TheOriginCanBePlacedAroundTheTargetFacingTheSource)
{
    // The source faces +x: the origin is put on the target's side towards
    // the source, at the offset's length.
    mPlaces[mhSource].front = BXVector3(1.0f, 0.0f, 0.0f);
    DoTDataIn request = Request(0.5f, 10.0f, mhTarget, mhSource);
    request.mOffset = BXVector3(0.0f, 1.0f, 2.0f);
    request.muiEffectFlags = DoTDataIn::kEffectRecomputeOrigin;
    request.mHit.origin = BXVector3(99.0f, 99.0f, 99.0f);
    Add(request);
    // The same request without the flag is the counterpart: its origin must stay at 99.
    request.muiEffectFlags = 0;
    Add(request);
    Frame(mpDoT, 0.1f);
    const std::vector<HitData> hits = HitsOf(mhTarget);
    ASSERT_EQ(hits.size(), 2u);
    // The target stands at x = 10 and the source at 0, so the offset's length of 2 is taken off
    // towards the source: 10 - 2 = 8. The offset's y of 1 is kept as height.
    EXPECT_NEAR(hits[0].origin.x, 8.0f, 1e-5f);
    EXPECT_NEAR(hits[0].origin.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hits[0].origin.z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hits[1].origin.x, 99.0f);
}

} // namespace

} // namespace DoTManagerTest_cpp

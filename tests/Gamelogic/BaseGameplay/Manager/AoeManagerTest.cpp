/*
 * Checks the manager that casts spheres for area damage and sends a hit to the objects it finds.
 * An area without growth is cast at once in a special slot; a growing one takes one of a few slots
 * and is recast with a larger radius from frame to frame, in turn with the others. The slot number
 * travels in the cast's user word and ties a result to its area. The fixture records casts and
 * hits, and each test adds areas by message, runs frames where growth matters and compares the
 * records.
 */
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"

namespace AoeManagerTest_cpp {

namespace {

constexpr uint32_t kAreaId = 77;
constexpr uint32_t kSphereCastTag = 0x4E3F000F;
constexpr uint32_t kOwnerAnswer = 0x309BA224;

class AoeManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        // The handle is static and may be left over from elsewhere, so it is cleared before the
        // manager is made.
        AoeManager::mhMyHandle = kNoGameObjHandle;
        mpAoe = Manager("AoeManager");
        // The owner stands 50 units away, beyond the radii used here, so it does not mix into the
        // hits; the test about hitting the owner moves it closer.
        mhOwner = Target("owner", BXVector3(0.0f, 0.0f, -50.0f));
    }

    void TearDown() override
    {
        DamageManagersFixture::TearDown();
        AoeManager::mhMyHandle = kNoGameObjHandle;
    }

    // By default an area does not grow and is therefore cast as soon as it is added; growth is the
    // time in seconds from the start radius to the full radius.
    AoeDataIn Request(float radius, int minDamage, int maxDamage, float growth = 0.0f, float start = 0.0f,
                      uint32_t flags = 0)
    {
        AoeDataIn request{};
        request.mCast.tag = kSphereCastTag;
        request.mCast.size = sizeof(PSSphereCastIn);
        request.mCast.requester = mhOwner;
        request.mCast.centre = BUVector3(0.0f, 0.0f, 0.0f);
        request.mCast.radius = radius;
        // This is the caller's id for the area. It reaches the owner in the hit question, while
        // the manager's own casts carry the slot number in this field.
        request.mCast.userWord = kAreaId;
        request.mfGrowthTime = growth;
        request.muiAreaFlags = flags;
        request.mHit = AoeHitSettings{};
        request.mHit.muiType = 3;
        request.mHit.muiCode = 9;
        request.mHit.miMinDamage = minDamage;
        request.mHit.miMaxDamage = maxDamage;
        request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
        request.mfStartRadius = start;
        return request;
    }

    // The request is taken by value, so the message works on a private copy and callers can pass a
    // temporary.
    void Add(AoeDataIn request) { Send(mpAoe, AoeManager::kMsgAddArea, &request); }

    AoeManager& Aoe() { return *As<AoeManager>(mpAoe); }

    std::vector<int> Damages(GameObjHandle target) const
    {
        std::vector<int> damages;
        for (const HitData& hit : HitsOf(target))
            damages.push_back(hit.damage);
        return damages;
    }

    GOGameObj* mpAoe = nullptr;
    GameObjHandle mhOwner = kNoGameObjHandle;
};

TEST_F(AoeManagerTest, DamageFallsOffLinearlyFromTheCentreToTheRim)
{
    struct Case {
        int minDamage;
        int maxDamage;
        std::vector<int> expected; // at 0, 5 and 10 units
    };
    // Damage is min + (max - min) * (1 - distance / radius). For 10 to 50 at 5 of 10 units that is
    // 10 + 40 * 0.5 = 30.
    const Case cases[] = {
        {10, 50, {50, 30, 10}},
        {10, 0, {10, 10, 10}}, // no maximum: always the minimum
        {0, 7, {7, 4, 0}},     // 3.5 rounds up
    };
    const GameObjHandle at0 = Target("at0", BXVector3(0.0f, 0.0f, 0.0f));
    const GameObjHandle at5 = Target("at5", BXVector3(5.0f, 0.0f, 0.0f));
    const GameObjHandle at10 = Target("at10", BXVector3(0.0f, 0.0f, 10.0f));
    const GameObjHandle outside = Target("outside", BXVector3(11.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        // The targets stay the same for all cases, so old hits have to go for index 0 to be the
        // hit of this case.
        mAllPosts.clear();
        Add(Request(10.0f, c.minDamage, c.maxDamage));
        // at(0) throws when a target got no hit, so a missing hit fails the test instead of
        // reading past the end.
        const std::vector<int> got = {Damages(at0).at(0), Damages(at5).at(0), Damages(at10).at(0)};
        EXPECT_EQ(got, c.expected) << c.minDamage << " " << c.maxDamage;
        EXPECT_TRUE(HitsOf(outside).empty());
    }

    const HitData hit = HitsOf(at5).at(0);
    EXPECT_EQ(hit.type, 3u);
    EXPECT_EQ(hit.code, 9u);
    EXPECT_EQ(hit.attacker, mhOwner); // no attacker given: the owner
    EXPECT_EQ(hit.source, kNoGameObjHandle);
    // The direction runs from the centre to the target and keeps its length: 5, not 1.
    EXPECT_FLOAT_EQ(hit.direction.x, 5.0f);
    EXPECT_FLOAT_EQ(hit.origin.x, 0.0f);
}

TEST_F(AoeManagerTest, FiltersDecideWhoIsHit)
{
    struct Case {
        const char* what;
        uint32_t areaFlags;
        uint32_t skippedGroup;
        uint32_t maskFilter;
        uint32_t objectGroupId;
        uint32_t extraMask;
        bool canBeHit;
        float wallX;       // 0: no wall
        bool wallIsTarget; // the ray meets the target itself
        bool hit;
    };
    // The target stands at x = 5, so a wall at 3 lies between it and the centre. In the last case
    // the ray meets something at 4, but that is the target itself, which must still be hit. A mask
    // filter of 0 lets every target through; otherwise the target's group mask has to contain the
    // bit.
    const Case cases[] = {
        {"plain", 0, 1, 0, 0, 0, true, 0.0f, false, true},
        {"not in the hit group", 0, 1, 0, 0, 0, false, 0.0f, false, false},
        {"skipped group", 0, 7, 0, 7, 0, true, 0.0f, false, false},
        {"another group", 0, 7, 0, 6, 0, true, 0.0f, false, true},
        {"group 1 is never skipped", 0, 1, 0, 1, 0, true, 0.0f, false, true},
        {"mask filter missed", 0, 1, 0x100, 0, 0, true, 0.0f, false, false},
        {"mask filter met", 0, 1, 0x100, 0, 0x100, true, 0.0f, false, true},
        {"wall ignored without the flag", 0, 1, 0, 0, 0, true, 3.0f, false, true},
        {"wall blocks", AoeDataIn::kFlagWallsBlock, 1, 0, 0, 0, true, 3.0f, false, false},
        {"the target itself does not block", AoeDataIn::kFlagWallsBlock, 1, 0, 0, 0, true, 4.0f, true, true},
    };
    for (const Case& c : cases) {
        const GameObjHandle target = Target(c.what, BXVector3(5.0f, 0.0f, 0.0f), c.canBeHit);
        mObjects[target]->groupMask |= c.extraMask;
        mPlaces[target].groupId = c.objectGroupId;
        mWalls.clear();
        if (c.wallX != 0.0f)
            mWalls.push_back({c.wallX, c.wallIsTarget ? target : kNoGameObjHandle});
        AoeDataIn request = Request(10.0f, 10, 0, 0.0f, 0.0f, c.areaFlags);
        // Replaces the value set by Request(), so every case states its own skipped group.
        request.muiSkippedGroupId = c.skippedGroup;
        request.muiGroupMaskFilter = c.maskFilter;
        Add(request);
        EXPECT_EQ(HitsOf(target).size(), c.hit ? 1u : 0u) << c.what;
        mCastOrder.clear();
    }
}

TEST_F(AoeManagerTest, TheOwnerIsHitOnlyWhenTheAreaAllowsIt)
{
    Move(mhOwner, BXVector3(1.0f, 0.0f, 0.0f));
    Add(Request(10.0f, 10, 0));
    EXPECT_TRUE(HitsOf(mhOwner).empty());
    Add(Request(10.0f, 10, 0, 0.0f, 0.0f, AoeDataIn::kFlagOwnerMayBeHit));
    EXPECT_EQ(HitsOf(mhOwner).size(), 1u);
}

TEST_F(AoeManagerTest, AnAreaThatDoesNotGrowIsCastOnceAtOnceInTheImmediateSlot)
{
    // Pairs of growth time and start radius for a final radius of 10: no time at all, a start at
    // the final radius, a start beyond it, and a time too short to count. All must give one cast
    // at the full radius.
    const float growths[][2] = {{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 12.0f}, {1e-7f, 0.0f}};
    for (const auto& g : growths) {
        mCasts.clear();
        Add(Request(10.0f, 1, 0, g[0], g[1]));
        ASSERT_EQ(mCasts.size(), 1u) << g[0] << " " << g[1];
        EXPECT_EQ(mCasts[0].userWord, AoeManager::kImmediateSlot);
        // The manager puts itself in as requester, so the results come back to it and not to the
        // owner.
        EXPECT_EQ(mCasts[0].requester, mpAoe->GetHandle());
        EXPECT_FLOAT_EQ(mCasts[0].radius, 10.0f);
        EXPECT_EQ(Aoe().GetInProgressCount(), 0u);
        // A further frame shows that nothing was left behind to be cast again.
        Frame(mpAoe, 0.5f);
        EXPECT_EQ(mCasts.size(), 1u);
    }
}

TEST_F(AoeManagerTest, GrowingAreasAreRecastInTurnEveryTenthOfASecond)
{
    Add(Request(10.0f, 1, 0, 1.0f, 0.0f));
    Add(Request(20.0f, 1, 0, 1.0f, 0.0f));
    EXPECT_TRUE(mCasts.empty());
    EXPECT_EQ(Aoe().GetInProgressCount(), 2u);

    Frame(mpAoe, 0.05f);
    EXPECT_TRUE(mCasts.empty());
    // The clock reaches 0.11, 0.17 and 0.23. At 0.17 only 0.06 has passed since the last cast, so
    // that frame casts nothing.
    for (int i = 0; i < 3; ++i)
        Frame(mpAoe, 0.06f);
    // Casts at 0.11 and 0.23, the area added last first (the search starts at its slot).
    ASSERT_EQ(mCasts.size(), 2u);
    EXPECT_EQ(mCasts[0].userWord, 1u);
    EXPECT_NEAR(mCasts[0].radius, 20.0f * 0.11f, 1e-4f);
    EXPECT_EQ(mCasts[1].userWord, 0u);
    // The area in slot 0 kept growing while it waited its turn: its first cast already uses the
    // full 0.23 seconds.
    EXPECT_NEAR(mCasts[1].radius, 10.0f * 0.23f, 1e-4f);

    // 40 frames of 0.06 are 2.4 seconds, well past the growth time of 1 second.
    for (int i = 0; i < 40; ++i)
        Frame(mpAoe, 0.06f);
    std::vector<uint32_t> slots;
    for (const Cast& cast : mCasts)
        slots.push_back(cast.userWord);
    // Each area in turn until both reach their final radius, then nothing.
    for (size_t i = 0; i + 1 < slots.size(); ++i)
        EXPECT_NE(slots[i], slots[i + 1]) << i;
    // The last cast of each area uses exactly the final radius, even if the frame time overshoots
    // the growth time.
    EXPECT_FLOAT_EQ(mCasts[mCasts.size() - 2].radius, 20.0f);
    EXPECT_FLOAT_EQ(mCasts.back().radius, 10.0f);
    EXPECT_EQ(Aoe().GetInProgressCount(), 0u);
    // With no area left the manager leaves its active state and the object goes inactive.
    EXPECT_NE(CurrentState(mpAoe), AoeManager::STATE_ACTIVE);
    EXPECT_FALSE(mpAoe->IsActive());
}

TEST_F(AoeManagerTest, ASixthGrowingAreaIsDropped)
{
    // The radii 10 to 15 tell the areas apart. The first five fill the slots, so the one with
    // radius 15 finds none.
    for (int i = 0; i < 6; ++i)
        Add(Request(10.0f + static_cast<float>(i), 1, 0, 1.0f, 0.0f));
    EXPECT_EQ(Aoe().GetInProgressCount(), AoeManager::kGrowingSlotCount);
    // Five areas share one cast per frame of 0.11, so each gets its turn about every 0.55 seconds;
    // 11 seconds are ample for all to finish.
    for (int i = 0; i < 100; ++i)
        Frame(mpAoe, 0.11f);
    std::set<float> finals;
    for (const Cast& cast : mCasts) {
        EXPECT_LT(cast.userWord, AoeManager::kGrowingSlotCount);
        finals.insert(cast.radius);
    }
    // 14 is the largest radius among the accepted areas, so a cast at 15 could only come from the
    // dropped one.
    EXPECT_EQ(finals.count(15.0f), 0u);
    EXPECT_EQ(finals.count(14.0f), 1u);
    EXPECT_EQ(Aoe().GetInProgressCount(), 0u);
}

TEST_F(AoeManagerTest, AGrowingAreaHitsAnObjectOnceWhileItIsAmongTheLastTenHit)
{
    std::vector<GameObjHandle> objects;
    for (int i = 1; i <= 11; ++i)
        objects.push_back(Target("ring", BXVector3(static_cast<float>(i), 0.0f, 0.0f)));
    // The radius grows by 11.5 units in 10 seconds, about 0.13 per frame of 0.11, so the targets,
    // 1 unit apart, are reached one at a time.
    Add(Request(12.0f, 1, 0, 10.0f, 0.5f));
    int frames = 0;
    // The frame limit ends the loop if the last object is never hit. Normally it is reached after
    // about (11 - 0.5) / 1.15 = 9.1 seconds.
    while (HitsOf(objects.back()).empty() && frames++ < 1000)
        Frame(mpAoe, 0.11f);
    for (GameObjHandle object : objects)
        EXPECT_EQ(HitsOf(object).size(), 1u);
    // The eleventh took the oldest entry: the first object may be hit again.
    Frame(mpAoe, 0.11f);
    EXPECT_EQ(HitsOf(objects.front()).size(), 2u);
}

TEST_F(AoeManagerTest, AnOwnerThatAsksJudgesEachHit)
{
    enum Answer { NONE, CANCEL, AS_PREPARED };
    struct Case {
        Answer answer;
        std::vector<int> damages;
    };
    // The target is at half the radius, so the fall-off from 50 to 10 gives 30 if the owner
    // changes nothing. As prepared, the hit goes out with the 10 it had when the owner was asked.
    const Case cases[] = {{NONE, {30}}, {CANCEL, {}}, {AS_PREPARED, {10}}};
    const GameObjHandle target = Target("target", BXVector3(5.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        std::vector<AoeHitData> asked;
        std::vector<int> preparedDamage;
        Logic(mObjects[mhOwner])->mOnMessage = [&](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != kOwnerAnswer)
                return 0;
            auto& ask = *static_cast<AoeHitData*>(data);
            // Copied before the answer is written, so the checks below see both flags as the
            // manager passed them, still 0.
            asked.push_back(ask);
            // Read during the call, because the damage is changed after the question and the
            // pointer may not outlast it.
            preparedDamage.push_back(ask.mpHit->damage);
            if (c.answer == CANCEL)
                ask.mbCancel = 1;
            if (c.answer == AS_PREPARED)
                ask.mbSendAsPrepared = 1;
            return 1;
        };
        mAllPosts.clear();
        Add(Request(10.0f, 10, 50, 0.0f, 0.0f, AoeDataIn::kFlagAskOwner));
        EXPECT_EQ(Damages(target), c.damages) << c.answer;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].mhTarget, target);
        EXPECT_EQ(asked[0].muiAreaId, kAreaId);
        EXPECT_FLOAT_EQ(asked[0].mfContactDistance, 5.0f);
        EXPECT_EQ(asked[0].mbCancel, 0);
        EXPECT_EQ(asked[0].mbSendAsPrepared, 0);
        EXPECT_EQ(preparedDamage[0], 10);
    }
}

TEST_F(AoeManagerTest, ExecuteAoePostsTheRequestWithTheCallerAsOwner)
{
    const GameObjHandle target = Target("target", BXVector3(5.0f, 0.0f, 0.0f));
    const GameObjHandle caller = Target("caller", BXVector3(0.0f, 0.0f, -50.0f));
    AoeDataIn request = Request(10.0f, 10, 50);
    // Cleared so that the caller found in the posted request can only have been filled in by
    // ExecuteAoe.
    request.mCast.requester = 0;
    // ExecuteAoe is called from inside a message handler, so the object handling the message is
    // the one taken as owner.
    Logic(mObjects[caller])->mOnMessage = [&](TestLogic&, uint32_t id, void*) -> uint32_t {
        if (id == 1)
            AoeManager::ExecuteAoe(request);
        return 1;
    };
    Send(mObjects[caller], 1, nullptr);
    const std::vector<Message> posted = PostedTo(mpAoe->GetHandle(), AoeManager::kMsgAddArea);
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].payload.size(), sizeof(AoeDataIn));
    EXPECT_EQ(Payload<AoeDataIn>(posted[0]).mCast.requester, caller);
    // The request is posted, not sent: there is no cast until Flush delivers it.
    EXPECT_TRUE(mCasts.empty());
    Flush();
    ASSERT_EQ(HitsOf(target).size(), 1u);
    EXPECT_EQ(HitsOf(target)[0].attacker, caller);
}

TEST_F(AoeManagerTest, RespawnPreparationStopsTheGrowingAreas)
{
    EXPECT_NE(mpAoe->groupMask & AoeManager::kGroupRespawnReset, 0u);
    EXPECT_FALSE(mpAoe->IsActive());
    Add(Request(10.0f, 1, 0, 1.0f, 0.0f));
    Frame(mpAoe, 0.11f);
    EXPECT_EQ(mCasts.size(), 1u);
    EXPECT_TRUE(mpAoe->IsActive());
    Send(mpAoe, AoeManager::kMsgRespawnReset, nullptr);
    // The area had 1 second to grow and only 0.11 has passed, so without the reset these frames
    // would have cast it again.
    for (int i = 0; i < 5; ++i)
        Frame(mpAoe, 0.11f);
    EXPECT_EQ(mCasts.size(), 1u);
    EXPECT_EQ(Aoe().GetInProgressCount(), 0u);
    EXPECT_FALSE(mpAoe->IsActive());
}

TEST_F(AoeManagerTest, AnAreaAddedInTheFrameOfAResetIsStillCast)
{
    Add(Request(10.0f, 1, 0, 1.0f, 0.0f));
    Add(Request(10.0f, 1, 0, 1.0f, 0.0f));
    // Of the two areas the one added last, in slot 1, is cast first, which leaves the turn at slot
    // 0.
    Frame(mpAoe, 0.11f);
    ASSERT_EQ(mCasts.size(), 1u);
    EXPECT_EQ(mCasts[0].userWord, 1u);
    // Slot 0 is next; after the reset the new area takes slot 1.
    Send(mpAoe, AoeManager::kMsgRespawnReset, nullptr);
    Add(Request(30.0f, 1, 0, 0.5f, 0.0f));
    // 1.1 seconds cover the growth time of 0.5. Slot 0 is empty and has the next turn, so the
    // search has to go on past it to reach the new area.
    for (int i = 0; i < 10; ++i)
        Frame(mpAoe, 0.11f);
    ASSERT_GT(mCasts.size(), 1u);
    for (size_t i = 1; i < mCasts.size(); ++i)
        EXPECT_EQ(mCasts[i].userWord, 1u);
    EXPECT_FLOAT_EQ(mCasts.back().radius, 30.0f);
    EXPECT_EQ(Aoe().GetInProgressCount(), 0u);
}

TEST_F(AoeManagerTest, AResultForASlotOutsideTheTableIsIgnored)
{
    const GameObjHandle target = Target("target", BXVector3(1.0f, 0.0f, 0.0f));
    PhysicSphereCast_MsgData result;
    result.object = target;
    // The first number past the immediate slot. The message still counts as handled and returns 1,
    // but no hit may follow.
    result.userWord = AoeManager::kImmediateSlot + 1;
    EXPECT_EQ(Send(mpAoe, PhysicSphereCast_MsgData::kMsgId, &result), 1u);
    EXPECT_TRUE(HitsOf(target).empty());
}

} // namespace

} // namespace AoeManagerTest_cpp

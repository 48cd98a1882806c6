/*
 * Tests a manager that keeps a fixed pool of rats, copied from a template, and moves them to the
 * spawn points of the zone the hero is in. SetUp names the objects that the arguments refer to,
 * seeds the shared random generator and then builds the manager. HeroIn chooses the zone and Frame
 * runs one update; Placed then reads the messages sent to the rats, while RatsIn reads the
 * manager's own list. Because the seed is fixed, a second generator can replay the manager's draws
 * and predict each placement.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Manager/GnawerRatManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PeripheryFixture.h"

namespace GnawerRatManagerTest_cpp {

namespace {

using RM = GnawerRatManager;

constexpr uint32_t kPool = 6;
// This name and those down to kZoneEmpty are used twice: SetUp registers objects under them and
// Args writes them into the manager's arguments, so the two must agree.
constexpr uint32_t kTemplate = 0x7E;
constexpr uint32_t kModel = 0x30;
constexpr uint32_t kHidden = 0x31;
constexpr uint32_t kZoneA = 0xA0;
constexpr uint32_t kZoneB = 0xB0;
constexpr uint32_t kZoneEmpty = 0xC0;
// Also the generator's state before the first draw, which the last test uses to show that nothing
// was drawn.
constexpr uint32_t kSeed = 12345;

// Zone A has two spawn points, zone B three; the empty zone has none.
class GnawerRatManagerTest : public PeripheryFixture {
protected:
    // One placement message unpacked: the rat it was sent to, and the point, value and flag it
    // carried.
    struct Placement {
        GameObjHandle rat;
        GameObjHandle point;
        BXVector3 value;
        bool flag;
    };

    void SetUp() override
    {
        PeripheryFixture::SetUp();
        // The generator is static, so its state is kept before seeding and put back in TearDown.
        mSavedRand = MathUtil::smRandGen;
        MathUtil::smRandGen.SetSeed(kSeed);
        mhHero = Target("hero", BXVector3(), false);
        PlayerData::smPlayerInfo.mhHero = mhHero;
        Named("rat template", GAMEOBJ_BASE, kTemplate);
        mhModel = Named("model", GAMEOBJ_3DOBJ, kModel);
        mhHidden = Named("hidden", GAMEOBJ_3DOBJ, kHidden);
        mhZoneA = Named("zone a", GAMEOBJ_ZONE, kZoneA);
        mhZoneB = Named("zone b", GAMEOBJ_ZONE, kZoneB);
        mhZoneEmpty = Named("zone empty", GAMEOBJ_ZONE, kZoneEmpty);
        // The points are named 0x500 to 0x504, so an index into mPoints is the name less 0x500:
        // zone A uses 0 and 1, zone B 2 to 4.
        for (uint32_t i = 0; i < 5; ++i)
            mPoints.push_back(Named("point", GAMEOBJ_SPLINE, 0x500 + i));
        mPayloadSizes[RM::kMsgPlace] = sizeof(RM::Place_MsgData);
        // Comes last, because building already copies the template and hides the models, so those
        // objects must exist by now.
        mpManager = BuiltManager("GnawerRatManager", Args());
    }

    void TearDown() override
    {
        MathUtil::smRandGen = mSavedRand;
        PeripheryFixture::TearDown();
    }

    static PeripheryArgs Args()
    {
        // The range is two pairs of floats, the second of each pair being twice the first. Zone A
        // thus runs from (1, 2) to (3, 6), while zone B has equal ends and gives a fixed value.
        const auto zone = [](uint32_t name, uint32_t flag, std::vector<uint32_t> points, float low, float high) {
            return PeripheryArgs::Record{RM::kZoneRecordSize,
                                         {{RM::kZoneName, name},
                                          {RM::kZoneFlag, flag},
                                          {RM::kZoneLow, PeripheryArgs::Bits(low)},
                                          {RM::kZoneLow + 4, PeripheryArgs::Bits(low * 2)},
                                          {RM::kZoneHigh, PeripheryArgs::Bits(high)},
                                          {RM::kZoneHigh + 4, PeripheryArgs::Bits(high * 2)}},
                                         {{RM::kZoneSpawnPoints, points}}};
        };
        // The order of the records sets the zone index the manager reports: 0 for A, 1 for B, 2
        // for the empty zone.
        return PeripheryArgs(32)
            .Records(RM::kArgZones,
                     {zone(kZoneA, 0, {0x500, 0x501}, 1.0f, 3.0f), zone(kZoneB, 5, {0x502, 0x503, 0x504}, 10.0f, 10.0f),
                      zone(kZoneEmpty, 0, {}, 0.0f, 0.0f)})
            .U32(RM::kArgPoolSize, kPool)
            .U32(RM::kArgRatTemplate, kTemplate)
            .U32(RM::kArgModel, kModel)
            .U32(RM::kArgHidden, kHidden);
    }

    void HeroIn(GameObjHandle zone)
    {
        // Clearing first keeps the hero in one zone at most; kNoGameObjHandle leaves him in none.
        mZoneContents.clear();
        if (zone != kNoGameObjHandle)
            mZoneContents[zone].insert(mhHero);
    }

    // The placements sent since the last call.
    std::vector<Placement> Placed()
    {
        std::vector<Placement> placed;
        for (const Message& m : mSends) {
            if (m.id != RM::kMsgPlace)
                continue;
            const auto place = Payload<RM::Place_MsgData>(m);
            placed.push_back({m.target, place.mhSpawnPoint, place.mValue, place.mbFlag != 0});
        }
        // Drops all recorded sends, not just the placements, so anything else of interest must be
        // read before this call.
        mSends.clear();
        return placed;
    }

    // The rats placed in the zone, by the manager's list.
    std::vector<GameObjHandle> RatsIn(uint32_t zone) const
    {
        // The zone here is the record's index, not its name or handle.
        std::vector<GameObjHandle> rats;
        const RM& manager = *As<RM>(mpManager);
        for (uint32_t i = 0; i < manager.GetPlacedCount(); ++i)
            if (manager.GetPlaced(i).muiZone == zone)
                rats.push_back(manager.GetPlaced(i).mhRat);
        return rats;
    }

    RandGen mSavedRand;
    GOGameObj* mpManager = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    GameObjHandle mhModel = kNoGameObjHandle;
    GameObjHandle mhHidden = kNoGameObjHandle;
    GameObjHandle mhZoneA = kNoGameObjHandle;
    GameObjHandle mhZoneB = kNoGameObjHandle;
    GameObjHandle mhZoneEmpty = kNoGameObjHandle;
    std::vector<GameObjHandle> mPoints;
};

TEST_F(GnawerRatManagerTest, ThePoolIsCopiedFromTheTemplateAndTheModelsAreHidden)
{
    EXPECT_EQ(mRenderMasks, (std::vector<std::pair<GameObjHandle, uint32_t>>{{mhModel, 0}, {mhHidden, 0}}));
    ASSERT_EQ(mCopies.size(), kPool);
    ASSERT_EQ(mInstances.size(), kPool);
    for (uint32_t i = 0; i < kPool; ++i) {
        // The second handle of a copy is the new object, and that is what must receive the model,
        // in the same order as the copies were made.
        EXPECT_EQ(mInstances[i].first, mCopies[i].second);
        EXPECT_EQ(mInstances[i].second, mhModel);
    }
    EXPECT_EQ(As<RM>(mpManager)->GetFreeCount(), kPool);
    HeroIn(kNoGameObjHandle);
    Frame(mpManager, 0.1f);
    EXPECT_TRUE(Placed().empty());
    EXPECT_EQ(As<RM>(mpManager)->GetCurrentZone(), RM::kNoZone);
}

TEST_F(GnawerRatManagerTest, RatsGoToRandomPointsOfTheHerosZoneAndFollowOnlyWhenOutOfSight)
{
    HeroIn(mhZoneA);
    Frame(mpManager, 0.1f);
    const std::vector<Placement> inA = Placed();
    ASSERT_EQ(inA.size(), kPool);
    // The free list is used from its end: the last copy goes first. Each
    // rat takes one draw for its point and one for its value.
    RandGen expected(kSeed);
    for (uint32_t i = 0; i < kPool; ++i) {
        EXPECT_EQ(inA[i].rat, mCopies[kPool - 1 - i].second);
        EXPECT_EQ(inA[i].point, mPoints[expected.Rand() % 2]);
        // One draw serves both components, so they move together along the range: t = 0.5 would
        // give (2, 4). The point has to be drawn before the value, or the replay no longer
        // matches.
        const float t = static_cast<float>(expected.Rand()) * RandGen::DrawScale();
        EXPECT_FLOAT_EQ(inA[i].value.x, 1.0f + 2.0f * t);
        EXPECT_FLOAT_EQ(inA[i].value.y, 2.0f + 4.0f * t);
        EXPECT_TRUE(inA[i].flag);
    }
    // Equal states mean the manager made the same 12 draws as the replay, two for each of the 6
    // rats, and no more.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), expected.GetState());
    EXPECT_EQ(RatsIn(0).size(), kPool);
    // The hero has not moved, so rats already in his zone are not placed again.
    Frame(mpManager, 0.1f);
    EXPECT_TRUE(Placed().empty());

    // Two rats of A are on screen when the hero moves to B: they stay.
    const GameObjHandle seen1 = inA[1].rat;
    const GameObjHandle seen2 = inA[4].rat;
    mVisible = {seen1, seen2};
    HeroIn(mhZoneB);
    // Numbering the rats as in inA, 0, 5, 2 and 3 leave in that order while the last entry fills
    // each gap. Rat 4 therefore ends up ahead of rat 1 in the list.
    Frame(mpManager, 0.1f);
    const std::vector<Placement> inB = Placed();
    ASSERT_EQ(inB.size(), kPool - 2);
    for (const Placement& p : inB) {
        EXPECT_NE(p.rat, seen1);
        EXPECT_NE(p.rat, seen2);
        EXPECT_TRUE(p.point == mPoints[2] || p.point == mPoints[3] || p.point == mPoints[4]);
        EXPECT_FLOAT_EQ(p.value.x, 10.0f);
        // The flag sent is the reverse of the record's: zone A has 0 and sends true, zone B has 5
        // and sends false.
        EXPECT_FALSE(p.flag);
    }
    // The last placed rat takes the place of one that leaves the list.
    EXPECT_EQ(RatsIn(0), (std::vector<GameObjHandle>{seen2, seen1}));

    // Rat 1 is out of sight now and follows by itself, which brings zone B from 4 rats to 5.
    mVisible = {seen2};
    Frame(mpManager, 0.1f);
    const std::vector<Placement> late = Placed();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].rat, seen1);
    EXPECT_EQ(RatsIn(0), std::vector<GameObjHandle>{seen2});
    EXPECT_EQ(RatsIn(1).size(), kPool - 1);
}

TEST_F(GnawerRatManagerTest, AZoneWithoutSpawnPointsTakesNoRats)
{
    HeroIn(mhZoneEmpty);
    Frame(mpManager, 0.1f);
    EXPECT_TRUE(Placed().empty());
    // The empty zone still becomes the current one; it just takes no rats from the pool and uses
    // up no random draws.
    EXPECT_EQ(As<RM>(mpManager)->GetCurrentZone(), 2u);
    EXPECT_EQ(As<RM>(mpManager)->GetFreeCount(), kPool);
    EXPECT_EQ(MathUtil::smRandGen.GetState(), kSeed);
}

} // namespace

} // namespace GnawerRatManagerTest_cpp

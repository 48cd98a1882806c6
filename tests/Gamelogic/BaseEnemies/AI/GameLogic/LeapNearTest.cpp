#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "AttackLeafRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

namespace LeapNearTest_cpp {

namespace {

constexpr uint32_t kLeapNearLeafType = 0x03E10E74;
constexpr uint32_t kFirstLeapCue = 0xD01;
constexpr uint32_t kLastLeapCue = 0xD02;
constexpr float kfDistance = 3.0f;
// The hero stands here; the camera looks along +z.
const BXVector3 kHero(10.0f, 2.0f, 20.0f);

// Directions around the hero, as the rays see them.
enum Side_e { SIDE_FRONT, SIDE_LEFT, SIDE_RIGHT, SIDE_BACK };

class LeapNearTest : public AttackLeafRig {
protected:
    static LeapNearTest& Test() { return *static_cast<LeapNearTest*>(Current()); }

    void SetUp() override
    {
        AttackLeafRig::SetUp();
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {
            AnimListBlock({{kFirstLeapCue, LeapNear::kAnimKindLeapNear}, {kLastLeapCue, LeapNear::kAnimKindLeapNear}})};
        mpCamera = Built("camera");
        mSavedCamera = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mpCamera->GetHandle();
        // The camera looks down a little along +z: only its flat part counts.
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, -0.5f, 1.0f);
        GLAPIGameObj::SetPos(mpCamera->GetHandle(), nullptr, &up, &at, nullptr);
        const BUVector3 hero(kHero);
        GLAPIGameObj::SetPos(Hero(), nullptr, nullptr, nullptr, &hero);

        // Walls stand on the blocked sides; the ground lies at height 0.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            LeapNearTest& test = Test();
            test.mRays.push_back(in);
            const BXVector3 v(in.rayVector);
            if (v.y < 0.0f) {
                if (!test.mbGround)
                    return 0;
                out.point = BUVector3(in.start.x, 0.0f, in.start.z);
                return 1;
            }
            for (Side_e side : test.mBlocked)
                if ((Direction(side) - v * (1.0f / std::sqrt(v * v))).SquaredLength() < 1e-4f)
                    return 1;
            return 0;
        };
        mpRigZone = gpAPIZone;
        mZone = *gpAPIZone;
        mZone.IsPointInZone = [](GameObjHandle, GetObjParams*, const BUVector3&) -> bool { return Test().mbInZone; };
        gpAPIZone = &mZone;
    }

    void TearDown() override
    {
        gpAPIZone = mpRigZone;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mSavedCamera;
        AttackLeafRig::TearDown();
    }

    static BXVector3 Direction(Side_e side)
    {
        switch (side) {
        case SIDE_FRONT:
            return BXVector3(0.0f, 0.0f, 1.0f);
        case SIDE_LEFT:
            return BXVector3(-1.0f, 0.0f, 0.0f);
        case SIDE_RIGHT:
            return BXVector3(1.0f, 0.0f, 0.0f);
        default:
            return BXVector3(0.0f, 0.0f, -1.0f);
        }
    }

    LeapNear* ReadyLeapNear()
    {
        DropEnemy();
        float distance = kfDistance;
        uint32_t bits;
        std::memcpy(&bits, &distance, sizeof(bits));
        SetLeaves({Block(kLeapNearLeafType, {0, bits})});
        ReadyEnemy(4.0f);
        return Module<LeapNear>(Enums::ENEMYCOMBATMODULE_LEAP_NEAR);
    }

    bool Spot(LeapNear& near, BXVector3& position, BXMatrix3& orientation)
    {
        bool found = false;
        AsEnemy(mpObject, [&](FixtureEnemy&) { found = near.GetTargetPosAndOri(position, orientation); });
        return found;
    }

    GOGameObj* mpCamera = nullptr;
    GameObjHandle mSavedCamera = kNoGameObjHandle;
    APIZone mZone{};
    APIZone* mpRigZone = nullptr;
    std::set<Side_e> mBlocked;
    bool mbGround = true;
    bool mbInZone = true;
    std::vector<PSRayIntersectionIn> mRays;
};

// The spot lies in front of the hero as the camera sees him, else at his
// side (+90° first), and behind him only when both sides are walled.
TEST_F(LeapNearTest, TheSpotAvoidsWallsAroundTheHeroInOrder)
{
    LeapNear* near = ReadyLeapNear();
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->GetLeapAnim(), kLastLeapCue);
    const struct {
        const char* name;
        std::set<Side_e> blocked;
        bool found;
        Side_e side;
    } cases[] = {
        {"open", {}, true, SIDE_FRONT},
        {"wall in front", {SIDE_FRONT}, true, SIDE_LEFT},
        {"walls in front and at +90", {SIDE_FRONT, SIDE_LEFT}, true, SIDE_RIGHT},
        {"walls in front and at both sides", {SIDE_FRONT, SIDE_LEFT, SIDE_RIGHT}, true, SIDE_BACK},
        {"walled in", {SIDE_FRONT, SIDE_LEFT, SIDE_RIGHT, SIDE_BACK}, false, SIDE_FRONT},
    };
    for (const auto& c : cases) {
        mBlocked = c.blocked;
        mRays.clear();
        BXVector3 position;
        BXMatrix3 orientation;
        ASSERT_EQ(Spot(*near, position, orientation), c.found) << c.name;
        if (!c.found)
            continue;
        const BXVector3 offset = Direction(c.side) * kfDistance;
        const BXVector3 expected(kHero.x + offset.x, 0.0f, kHero.z + offset.z);
        EXPECT_LT((position - expected).SquaredLength(), 1e-8f) << c.name;
        // The enemy lands facing the hero.
        EXPECT_LT((orientation.GetAt() + Direction(c.side)).SquaredLength(), 1e-8f) << c.name;
        // Every ray starts 1 m above the hero.
        EXPECT_FLOAT_EQ(mRays.front().start.y, kHero.y + LeapNear::kfRayHeight) << c.name;
        EXPECT_EQ(mRays.front().flags, LeapNear::kRayFlags) << c.name;
        EXPECT_EQ(mRays.front().environmentMask, LeapNear::kRayEnvironmentMask) << c.name;
        EXPECT_EQ(mRays.back().rayVector.y, -LeapNear::kfGroundRayLength) << c.name;
    }
}

TEST_F(LeapNearTest, NoSpotWithoutGroundOrOutsideTheCombatZone)
{
    LeapNear* near = ReadyLeapNear();
    ASSERT_NE(near, nullptr);
    BXVector3 position;
    BXMatrix3 orientation;
    mbGround = false;
    EXPECT_FALSE(Spot(*near, position, orientation));
    mbGround = true;
    // Without a combat zone the zone is not asked.
    mbInZone = false;
    EXPECT_TRUE(Spot(*near, position, orientation));

    // The enemy's combat zone rejects a spot outside it.
    constexpr uint32_t kZoneBlock = 0x20E1;
    constexpr uint32_t kZoneName = 0x20E2;
    auto* zone = new GOGameObj(kZoneName, GAMEOBJ_ZONE);
    zone->GetHandle();
    zone->flags |= GOGameObj::kFlagsFullyActive;
    mGameObjMgr->Register(zone);
    mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, zone->GetHandle());
    AddResource(kZoneBlock, {Block(kPlainType, {kZoneName})});
    mEnemyFields[BaseEnemy::kArgCombatZone] = kZoneBlock;
    near = ReadyLeapNear();
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->GetCombatZone(), zone->GetHandle());
    EXPECT_FALSE(Spot(*near, position, orientation));
    mbInZone = true;
    EXPECT_TRUE(Spot(*near, position, orientation));
}

// The leap is stretched across the ground only, and the enemy cannot be
// hurt while it leaps.
TEST_F(LeapNearTest, TheLeapIsStretchedAcrossTheGroundWhileTheEnemyIsInvulnerable)
{
    // 1: a leap animation travelling half the distance; 0: one without travel.
    const float travels[] = {1.0f, 0.0f};
    for (float share : travels) {
        LeapNear* near = ReadyLeapNear();
        ASSERT_NE(near, nullptr);
        // The enemy stands where its bank says; the spot is in front of the hero.
        const BXVector3 spot(kHero.x, 0.0f, kHero.z + kfDistance);
        const float distance = std::sqrt((spot - mpEnemy->mAIBank.mvPosition).SquaredLength());
        // Half the distance: twice as wide, same height; no travel: as made.
        mRoots[kLastLeapCue] = BUVector3(0.0f, 0.0f, share * distance / 2.0f);
        const float scale = share != 0.0f ? 2.0f : 1.0f;
        mScales.clear();
        mPlays.clear();
        TakeLogicLog();
        Fight();
        ASSERT_TRUE(RunUntil(*near, LeapNear::kStateLeap));
        FlushAll();
        ASSERT_FALSE(mScales.empty());
        EXPECT_FLOAT_EQ(mScales[0].x, scale) << share;
        EXPECT_EQ(mScales[0].y, 1.0f) << share;
        EXPECT_FLOAT_EQ(mScales[0].z, scale) << share;
        ASSERT_FALSE(mPlays.empty());
        EXPECT_EQ(mPlays.back().muiCue, kLastLeapCue);
        EXPECT_EQ(mPlays.back().muiFlags, 0x200010u);
        EXPECT_EQ(mPlays.back().mfTransitionTime, 0.2f);
        EXPECT_EQ(mpEnemy->mbIgnoringHits, 1);
        EXPECT_EQ(Received("table", CombatTableManager::kMsgNotTargetable), 1u);
        EXPECT_FALSE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());

        // The leap ends: the tree goes on; the module leaves, the scale
        // returns to 1 and the enemy can be hurt again.
        AnimEnd(*near, kLastLeapCue);
        EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
        FlushAll();
        EXPECT_EQ(mScales.back().x, 1.0f);
        EXPECT_EQ(mpEnemy->mbIgnoringHits, 0);
        EXPECT_EQ(Received("table", CombatTableManager::kMsgTargetable), 1u);
    }
}

// Without a spot the leap is dropped at once; without a leap animation
// nothing happens but the behaviour's end.
TEST_F(LeapNearTest, ALeapWithoutSpotOrAnimationIsDropped)
{
    LeapNear* near = ReadyLeapNear();
    ASSERT_NE(near, nullptr);
    mbGround = false;
    mPlays.clear();
    Fight();
    RunUntil(*near, LeapNear::kStateLeap);
    EXPECT_FALSE(Played(kLastLeapCue));
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    // Invulnerable until the module leaves.
    EXPECT_EQ(mpEnemy->mbIgnoringHits, 1);

    mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({})};
    near = ReadyLeapNear();
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->GetLeapAnim(), kNoResourceHandle);
    Fight();
    RunUntil(*near, LeapNear::kStateLeap);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    EXPECT_EQ(mpEnemy->mbIgnoringHits, 0);
}

} // namespace

} // namespace LeapNearTest_cpp

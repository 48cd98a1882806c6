/*
 * Checks how EnemySensor turns the result of a downward ray into a height and an on-ground flag,
 * and how it keeps an enemy's distances and timers towards the hero. The fixture swaps the global
 * physics table for its own, whose RayIntersect notes the request and answers from mbHit,
 * mfFraction and mfNormalY. A test therefore scripts these fields first, calls the sensor, then
 * reads the knowledge banks and the message log. The banks persist between calls, so the timers
 * and flags left by one call are where the next one starts.
 */
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"

#include <gtest/gtest.h>

#include "../EnemyRig.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

namespace EnemySensorTest_cpp {

namespace {

class EnemySensorTest : public EnemyRig {
protected:
    static EnemySensorTest*& Current()
    {
        // The RayIntersect hook captures nothing, so it finds the running fixture through this
        // pointer; returning a reference lets SetUp and TearDown assign it.
        static EnemySensorTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EnemyRig::SetUp();
        Current() = this;
        mpSavedPhysic = gpAPIPhysic;
        // The table is filled before the hook goes in, so that the scripted RayIntersect is what
        // remains in it.
        mPhysic.FillNotInit();
        // The probe meets what the test scripted, once per call.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            EnemySensorTest& test = *Current();
            test.mRequests.push_back(in);
            out.fraction = test.mfFraction;
            out.normal = BUVector3(0.0f, test.mfNormalY, 0.0f);
            out.result = test.mbHit ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
            return out.result;
        };
        gpAPIPhysic = &mPhysic;
        mpEnemy = Built("enemy");
        mBank.mhOwner = mpEnemy->GetHandle();
        mBank.muiStateFlags = EnemyKnowledgeBank::kFlagGroundDetection;
    }

    void TearDown() override
    {
        // The global must stop pointing at mPhysic, a member that dies with the fixture.
        gpAPIPhysic = mpSavedPhysic;
        Current() = nullptr;
        EnemyRig::TearDown();
    }

    bool OnGround() const { return (mBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround) != 0; }

    APIPhysic mPhysic{};
    APIPhysic* mpSavedPhysic = nullptr;
    std::vector<PSRayIntersectionIn> mRequests;
    bool mbHit = true;
    float mfFraction = 0.0f;
    float mfNormalY = 1.0f;
    GOGameObj* mpEnemy = nullptr;
    EnemyKnowledgeBank mBank;
};

TEST_F(EnemySensorTest, TheGroundProbeMeasuresTheHeightAndTheStance)
{
    // A hit's height is the 4-unit ray times the fraction, less the 0.25 radius, and not below
    // zero: 0.3 gives 1.2 - 0.25 = 0.95, while 0 would give -0.25 and reads 0. A miss reads the
    // full 4. Standing needs both a small height and a flat enough normal: 1.75 fails on height,
    // and a normal of 0.5 fails even at 0.15.
    const struct {
        const char* what;
        bool hit;
        float fraction;
        float normalY;
        float height;
        bool onGround;
    } cases[] = {
        {"nothing below", false, 0.0f, 1.0f, 4.0f, false}, {"touching", true, 0.0f, 1.0f, 0.0f, true},
        {"just above", true, 0.3f, 0.9f, 0.95f, true},     {"too high to stand", true, 0.5f, 1.0f, 1.75f, false},
        {"too steep", true, 0.1f, 0.5f, 0.15f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mbHit = c.hit;
        mfFraction = c.fraction;
        mfNormalY = c.normalY;
        // Set before each case, so a false result proves that the sensor cleared the flag.
        mBank.muiStateFlags |= EnemyKnowledgeBank::kFlagOnGround;
        LogicLog().clear();
        EnemySensor::UpdateGroundDetection(mBank, BXVector3(1.0f, 2.0f, 3.0f), 0.5f);
        EXPECT_FLOAT_EQ(mBank.mfHeightAboveGround, c.height);
        EXPECT_EQ(OnGround(), c.onGround);
        EXPECT_EQ(Received("enemy", BaseEnemy::kMsgTooFarFromGround), c.hit ? 0u : 1u);
    }
    ASSERT_FALSE(mRequests.empty());
    const PSRayIntersectionIn& probe = mRequests.back();
    // The ray starts its own radius above the given position: 2 + 0.25 = 2.25.
    EXPECT_EQ(BXVector3(probe.start), BXVector3(1.0f, 2.25f, 3.0f));
    EXPECT_EQ(BXVector3(probe.rayVector), BXVector3(0.0f, -4.0f, 0.0f));
    EXPECT_FLOAT_EQ(probe.radius, 0.25f);
    EXPECT_EQ(probe.flags, 0x40u);
    EXPECT_EQ(probe.objectMask, 0x10u);
    EXPECT_EQ(probe.environmentMask, 1u);
    EXPECT_EQ(probe.ignoredObject, mpEnemy->GetHandle());

    // Without ground detection nothing is probed or changed.
    mRequests.clear();
    mBank.muiStateFlags = 0;
    mBank.mfHeightAboveGround = 2.0f;
    EnemySensor::UpdateGroundDetection(mBank, BXVector3(), 0.5f);
    EXPECT_TRUE(mRequests.empty());
    EXPECT_FLOAT_EQ(mBank.mfHeightAboveGround, 2.0f);
}

TEST_F(EnemySensorTest, UpdateMeasuresTheHeroAndCountsTheTimeCloseToHim)
{
    GOGameObj* hero = Built("hero");
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    PlayerData::smHeroPos = BXMatrix4();
    PlayerData::smHeroPos.SetTranslation(BXVector3(0.0f, 0.0f, 3.0f));
    AIBaseKnowledgeBank ai;
    EnemyCombatKnowledgeBank combat;
    ai.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
    ai.mhTarget = hero->GetHandle();
    mBank.muiStateFlags = 0;

    EnemySensor::Update(0.5f, ai, mBank, combat);
    // A second step of another length shows that the timers add up: 0.5 + 0.25 = 0.75.
    EnemySensor::Update(0.25f, ai, mBank, combat);
    EXPECT_EQ(mBank.mvPosition, ai.mvPosition);
    EXPECT_FLOAT_EQ(mBank.mfDistanceToHeroSq, 9.0f);
    EXPECT_FLOAT_EQ(combat.mfDistanceFromHero, 3.0f);
    EXPECT_FLOAT_EQ(combat.mfTimeInCloseRange, 0.75f);
    EXPECT_FLOAT_EQ(combat.mfTimeSinceFrontCone, 0.75f);
    EXPECT_EQ(combat.mbHeroReachable, 1);

    // Out of close range the time starts again; an unreachable hero is
    // noted only while he is the target.
    ai.mvPosition = BXVector3(0.0f, 0.0f, -1.5f);
    PlayerData::smuiHeroStateFlags = 0x10;
    // The distance is now 3 + 1.5 = 4.5. The close-range time drops to 0, while the front-cone
    // time runs on from 0.75 to 1.25.
    EnemySensor::Update(0.5f, ai, mBank, combat);
    EXPECT_FLOAT_EQ(combat.mfDistanceFromHero, 4.5f);
    EXPECT_EQ(combat.mfTimeInCloseRange, 0.0f);
    EXPECT_FLOAT_EQ(combat.mfTimeSinceFrontCone, 1.25f);
    EXPECT_EQ(combat.mbHeroReachable, 0);
    // The hero keeps his state flags; changing the target alone makes the bank read reachable
    // again.
    ai.mhTarget = mpEnemy->GetHandle();
    EnemySensor::Update(0.5f, ai, mBank, combat);
    EXPECT_EQ(combat.mbHeroReachable, 1);
}

} // namespace

} // namespace EnemySensorTest_cpp

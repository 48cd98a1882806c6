// The hero's staged fall in the Saurian's fight rig: the shaft's centre
// line is the phase-3 checkpoint at (0, 0, 10); rays come from a script.
// The hero here is a plain object, so the module's hero-only steps (web-rush
// permission, landing check, hero animations) are left out; what it does to
// positions, the slow motion, the ghost zones and the partner is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_StagedFall.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "LeapGrabScript.h"
#include "SaurianPhase3Rig.h"

namespace Vantor_StagedFallTest_cpp {

namespace {

using namespace saurianphase3rig;
using namespace leapgrabscript;
using SF = Vantor_StagedFall;

const BXVector3 kCentre(0.0f, 0.0f, 10.0f);

class StagedFallTest : public SaurianPhase3Rig {
protected:
    void SetUp() override
    {
        SaurianPhase3Rig::SetUp();
        mpRays = std::make_unique<ScriptedRays>();
        mpTimeScale = Built("timescale");
        mSavedTimeScale = TimeScaleManager::smhTimeScaleManager;
        TimeScaleManager::smhTimeScaleManager = mpTimeScale->GetHandle();
        mSavedAspect = WebRushGhostManager::smfCamAspectRatio;
        WebRushGhostManager::smfCamAspectRatio = 1.0f;
    }
    void TearDown() override
    {
        WebRushGhostManager::smfCamAspectRatio = mSavedAspect;
        TimeScaleManager::smhTimeScaleManager = mSavedTimeScale;
        mpRays.reset();
        SaurianPhase3Rig::TearDown();
    }

    SF& Start(GOGameObj* object)
    {
        SF& fall = Boss(object).mStagedFall;
        Run(object, [&](RecordingSaurian&) {
            LogicModuleEnabled_MsgData enabled{nullptr};
            fall.Activate(enabled);
        });
        return fall;
    }
    uint32_t TimeScaleMessages(uint32_t id)
    {
        FlushAll();
        uint32_t count = 0;
        for (const std::string& line : TakeLogicLog())
            count += line == "Message timescale " + std::to_string(id) ? 1 : 0;
        return count;
    }

    std::unique_ptr<ScriptedRays> mpRays;
    GOGameObj* mpTimeScale = nullptr;
    GameObjHandle mSavedTimeScale = kNoGameObjHandle;
    float mSavedAspect = 0.0f;
};

TEST_F(StagedFallTest, TypeFlagsAndTheFirstStateByTheStartFlags)
{
    GOGameObj* object = ReadyPhase3({});
    SF& fall = Boss(object).mStagedFall;
    EXPECT_EQ(fall.GetModuleType(), 46u);
    EXPECT_EQ(fall.GetStateFlag(), 0x400u);
    EXPECT_EQ(fall.GetBossHandle(), object->GetHandle());
    struct Case {
        bool hit;
        bool evade;
        uint32_t state;
    } const cases[] = {{true, true, SF::STATE_HIT}, {false, true, SF::STATE_EVADE}, {false, false, SF::STATE_FALL}};
    for (const Case& c : cases) {
        fall.SetStartWithHit(c.hit);
        fall.SetStartWithEvade(c.evade);
        Start(object);
        EXPECT_EQ(Next(fall), c.state);
        EXPECT_EQ(fall.GetFallSpeed(), SF::kfFallSpeed);
    }
}

// The hero is drawn to 17 from the centre line at up to 20 a second, his
// height kept.
TEST_F(StagedFallTest, FallPullsTheHeroToTheRing)
{
    struct Case {
        float distance;
        float after;
    } const cases[] = {{17.0f, 17.0f}, {10.0f, 12.0f}, {25.0f, 23.0f}, {16.5f, 17.0f}};
    GOGameObj* object = ReadyPhase3({});
    SF& fall = Start(object);
    Step(object, fall); // enter Fall
    for (const Case& c : cases) {
        Put(Hero(), kCentre + BXVector3(0.6f, 0.0f, 0.8f) * c.distance + BXVector3(0.0f, 30.0f, 0.0f));
        Step(object, fall, 0.1f);
        const BXVector3 hero = PosOf(Hero());
        const BXVector3 flat(hero.x - kCentre.x, 0.0f, hero.z - kCentre.z);
        EXPECT_NEAR(std::sqrt(flat.SquaredLength()), c.after, 1e-3f) << c.distance;
        EXPECT_NEAR(hero.y, 30.0f, 1e-4f);
        EXPECT_NEAR(flat.x * 0.8f - flat.z * 0.6f, 0.0f, 1e-3f); // along the same line
    }
}

TEST_F(StagedFallTest, FallShowsTheExitGhostWidensTheZoneAndSlowsTime)
{
    GOGameObj* object = ReadyPhase3({});
    Put(Hero(), kCentre + BXVector3(17.0f, 0.0f, 0.0f));
    SF& fall = Start(object);
    TakeLogicLog();
    Step(object, fall);
    // The ghost 6.5 before the centre line, on the hero's side.
    EXPECT_NEAR(PosOf(mpGhost->GetHandle()).x, 6.5f, 1e-4f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMinY, SF::kfWideZoneMinY, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneWidth, 0.5f, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMinX, 0.25f, 1e-6f);
    EXPECT_EQ(TimeScaleMessages(TimeScaleManager::kMsgSetTimeScale), 1u);
}

// Whoever ends the fall, leaving it gives the narrow zones back and ends
// the slow motion.
TEST_F(StagedFallTest, LeavingTheFallRestoresTheZonesAndTime)
{
    GOGameObj* object = ReadyPhase3({});
    Put(Hero(), kCentre + BXVector3(17.0f, 0.0f, 0.0f));
    SF& fall = Start(object);
    Step(object, fall);
    TakeLogicLog();
    Run(object, [&](RecordingSaurian&) {
        const BaseObjectStateEntry* entry = fall.GetStateEntry(SF::STATE_FALL);
        (fall.*(entry->mExit))(BaseObject::kNoState);
    });
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMinY, SF::kfNarrowZoneMinY, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMaxY, SF::kfNarrowZoneMaxY, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterTapZoneMinY, SF::kfNarrowZoneMinY, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneHeight, SF::kfNarrowZoneSize, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneWidth, SF::kfNarrowZoneSize, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMinX, 0.45f, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterTapZoneMaxX, 0.55f, 1e-6f);
    EXPECT_EQ(TimeScaleMessages(TimeScaleManager::kMsgStopTimeScale), 1u);
}

// The hit carries the hero along the line from the Saurian through him at
// 30/19 of their distance per second.
TEST_F(StagedFallTest, HitTravelsAtASpeedScaledByTheDistance)
{
    struct Case {
        float distance;
    } const cases[] = {{19.0f}, {3.8f}};
    GOGameObj* object = ReadyPhase3({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        ScriptedRays::Rays().clear();
        Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
        Put(Hero(), {c.distance, 0.0f, 0.0f});
        SF& fall = Boss(object).mStagedFall;
        fall.SetStartWithHit(true);
        Start(object);
        Step(object, fall); // enter Hit: no ray hit
        EXPECT_FALSE(fall.IsStartWithHit());
        EXPECT_NEAR(fall.GetHitTravelSpeed(), c.distance * 30.0f / 19.0f, 1e-3f);
        EXPECT_NEAR(fall.GetHitDestination().x, c.distance + SF::kfHitRay - 1.0f, 1e-3f);
        ASSERT_EQ(ScriptedRays::Rays().size(), 1u);
        EXPECT_NEAR(ScriptedRays::Rays()[0].start.x, c.distance - 1.0f, 1e-4f);
        Step(object, fall, 0.5f);
        EXPECT_NEAR(PosOf(Hero()).x, c.distance + fall.GetHitTravelSpeed() * 0.5f, 1e-3f);
        // The partner keeps to the hero, facing him.
        EXPECT_NEAR(PosOf(mpPartner->GetHandle()).x, PosOf(Hero()).x, 1e-4f);
    }
}

TEST_F(StagedFallTest, AirHitReboundsAndGroundHitWaitsForTheAnimationEnd)
{
    GOGameObj* object = ReadyPhase3({});
    SF& fall = Boss(object).mStagedFall;
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});

    // A wall 5 behind the hero: the hit ends in the air and rebounds.
    Put(Hero(), {4.0f, 0.0f, 0.0f});
    ScriptedRays::Hits() = {{{9.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}};
    fall.SetStartWithHit(true);
    Start(object);
    Step(object, fall);
    EXPECT_FALSE(fall.EndsOnGround());
    Step(object, fall, 10.0f);
    EXPECT_NEAR(PosOf(Hero()).x, 9.0f, 1e-4f);
    EXPECT_EQ(Next(fall), static_cast<uint32_t>(SF::STATE_REBOUND));
    Step(object, fall); // the rebound: fall speed 20
    EXPECT_EQ(fall.GetFallSpeed(), SF::kfReboundFallSpeed);
    // Without a rebound channel the hero stays where the hit left him.
    Script().time = 0.5f;
    Step(object, fall);
    EXPECT_NEAR(PosOf(Hero()).x, 9.0f, 1e-4f);

    // Ground below: the hit ends there and waits for the animation.
    Put(Hero(), {4.0f, 0.0f, 0.0f});
    ScriptedRays::Hits() = {{{9.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    fall.SetStartWithHit(true);
    Start(object);
    Script().time = 0.0f;
    Step(object, fall);
    EXPECT_TRUE(fall.EndsOnGround());
    Step(object, fall, 10.0f);
    EXPECT_NEAR(PosOf(Hero()).x, 9.0f, 1e-4f);
    EXPECT_NE(Next(fall), static_cast<uint32_t>(SF::STATE_REBOUND));
    EXPECT_EQ(Current(fall), static_cast<uint32_t>(SF::STATE_HIT));
}

TEST_F(StagedFallTest, TheZoneHandsTheFallOncePerVisit)
{
    GOGameObj* object = ReadyPhase3({});
    Enter(object, S::STATE_PHASE3);
    BaseModule* fall = &Boss(object).mStagedFall;
    const auto handedFalls = [&] { return std::count(Script().handed.begin(), Script().handed.end(), fall); };
    sInZone = {{mpStagedZone->GetHandle(), Hero()}};
    Update(object, S::STATE_PHASE3);
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(handedFalls(), 1);
    sInZone.clear();
    Update(object, S::STATE_PHASE3);
    sInZone = {{mpStagedZone->GetHandle(), Hero()}};
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(handedFalls(), 2);
}

TEST(StagedFallRing, RingPointKeepsTheHeightAndTheSide)
{
    struct Case {
        BXVector3 hero;
        BXVector3 ring;
    } const cases[] = {
        {{5.0f, 3.0f, 0.0f}, {17.0f, 3.0f, 0.0f}},
        {{0.0f, -2.0f, -40.0f}, {0.0f, -2.0f, -17.0f}},
        {{0.0f, 7.0f, 0.0f}, {0.0f, 7.0f, 17.0f}}, // on the centre line: out along +z
    };
    for (const Case& c : cases) {
        const BXVector3 ring = SF::RingPoint(BXVector3(0.0f, 100.0f, 0.0f), c.hero);
        EXPECT_NEAR(ring.x, c.ring.x, 1e-4f);
        EXPECT_NEAR(ring.y, c.ring.y, 1e-4f);
        EXPECT_NEAR(ring.z, c.ring.z, 1e-4f);
    }
}

} // namespace

} // namespace Vantor_StagedFallTest_cpp

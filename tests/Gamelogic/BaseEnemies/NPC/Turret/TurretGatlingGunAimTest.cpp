// The turret's layer states: patrol along the spline, bone turning with and
// without limits, the dead zone on target, the search points, the line of
// sight, the laser permutation and the firing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "TurretWorld.h"

namespace TurretGatlingGunAimTest_cpp {

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

class TurretGatlingGunAimTest : public TurretWorld {
protected:
    // The distinct patrol nodes reached, frame by frame.
    std::vector<uint32_t> Nodes(GOGameObj* turret, float seconds, float dt)
    {
        std::vector<uint32_t> nodes{Gun(turret)->GetPatrolNode()};
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Flush();
            Frame(turret, dt);
            if (Gun(turret)->GetPatrolNode() != nodes.back())
                nodes.push_back(Gun(turret)->GetPatrolNode());
            mfMaxParameter = std::max(mfMaxParameter, Gun(turret)->GetPatrolParameter());
        }
        return nodes;
    }

    static size_t Times(const std::vector<uint32_t>& fired, uint32_t list)
    {
        return static_cast<size_t>(std::count(fired.begin(), fired.end(), list));
    }

    // Sees the hero: line of sight clear and the hero ahead.
    void Visible(GOGameObj* turret)
    {
        HeroAt(BXVector3(0.0f, 1.0f, 10.0f));
        RayResult(turret, PSRayIntersectionOut::kResultNone, kNoGameObjHandle);
    }

    float mfMaxParameter = 0.0f;
};

TEST_F(TurretGatlingGunAimTest, PatrolNodesPingPongOrCircle)
{
    GOGameObj* pingPong = DeployedTurret(Args(true, 3.0f), Block());
    EXPECT_EQ(Nodes(pingPong, 8.5f, 0.25f), (std::vector<uint32_t>{0, 1, 2, 1, 0, 1}));

    mbCircular = true;
    mNodeParams = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    mfMaxParameter = 0.0f;
    UseBlock(Block());
    GOGameObj* circle = MakeObject("TurretGatlingGun", Args(true, 3.0f), false, 0x7301);
    Step(circle);
    EndAnim(circle, kDeployCue);
    Step(circle);
    EXPECT_EQ(Nodes(circle, 3.1f, 0.25f), (std::vector<uint32_t>{0, 1, 2, 0}));
    EXPECT_GT(mfMaxParameter, 0.9f);
    EXPECT_LT(Gun(circle)->GetPatrolParameter(), 0.1f);
}

TEST_F(TurretGatlingGunAimTest, ANodeWaitReachedMidFrameHoldsExactlyItsTime)
{
    TriggerArgs wait(16);
    wait.F32(12, 2.0f);
    mNodeData.emplace(1u, wait);
    GOGameObj* turret = DeployedTurret(Args(true, 3.0f), Block());
    // Node 1 (0.5) is reached 1.5 s in, inside the fourth 0.4 s frame.
    Run(turret, 1.6f, 0.4f);
    EXPECT_EQ(Gun(turret)->GetPatrolNode(), 1u);
    EXPECT_FLOAT_EQ(Gun(turret)->GetPatrolParameter(), 0.5f);
    std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(Times(fired, TG::kParamOnNodeWaitStart), 1u);
    EXPECT_EQ(Times(fired, TG::kParamOnNodeWaitEnd), 0u);
    Run(turret, 1.6f, 0.4f);
    EXPECT_FLOAT_EQ(Gun(turret)->GetPatrolParameter(), 0.5f);
    EXPECT_EQ(Times(Fired(), TG::kParamOnNodeWaitEnd), 0u);
    // The wait ends 3.5 s in, inside the next frame; 0.1 s of it moves on.
    Run(turret, 0.4f, 0.4f);
    EXPECT_EQ(Times(Fired(), TG::kParamOnNodeWaitEnd), 1u);
    EXPECT_NEAR(Gun(turret)->GetPatrolParameter(), 0.5f + 0.1f / 3.0f, 1e-4f);
}

// A bone with less than a full turn is held inside its limits while
// tracking or searching: never pushed further out, never snapped back, and
// a target beyond the limit counts as reached there.
TEST_F(TurretGatlingGunAimTest, LimitedBonesStopAtTheirLimits)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    TG* gun = Gun(turret);
    const uint8_t yaw = gun->GetYawBone();
    const uint8_t pitch = gun->GetPitchBone();
    struct Case {
        uint8_t bone;
        float from;
        float target;
        bool limit;
        float expected;
        bool reached;
    };
    const Case cases[] = {
        {yaw, 0.0f, 90.0f, true, 60.0f, true},     {yaw, 0.0f, -90.0f, true, -60.0f, true},
        {yaw, 0.0f, 90.0f, false, 90.0f, true},    {pitch, 0.0f, 80.0f, true, 45.0f, true},
        {pitch, 0.0f, -80.0f, true, -45.0f, true}, {yaw, 80.0f, 90.0f, true, 80.0f, true},
        {yaw, 80.0f, 70.0f, true, 70.0f, true},    {yaw, 0.0f, 30.0f, true, 30.0f, true},
    };
    for (const Case& c : cases) {
        gun->RotateBoneTowardAngle(100.0f, c.bone, c.from * kDeg, false);
        const bool reached = gun->RotateBoneTowardAngle(100.0f, c.bone, c.target * kDeg, c.limit);
        const float angle = c.bone == yaw ? gun->GetYawAngle() : gun->GetPitchAngle();
        EXPECT_NEAR(angle, c.expected * kDeg, 1e-4f) << int(c.bone) << " " << c.from << " -> " << c.target;
        EXPECT_EQ(reached, c.reached) << int(c.bone) << " " << c.from << " -> " << c.target;
    }
    // The step is bounded by the turn speed (90 degrees a second).
    gun->RotateBoneTowardAngle(100.0f, yaw, 0.0f, true);
    EXPECT_FALSE(gun->RotateBoneTowardAngle(0.1f, yaw, 40.0f * kDeg, true));
    EXPECT_NEAR(gun->GetYawAngle(), 9.0f * kDeg, 1e-4f);
    // A bone that is neither gun bone is refused.
    EXPECT_FALSE(gun->RotateBoneTowardAngle(0.1f, kMuzzle0, 0.0f, true));
}

TEST_F(TurretGatlingGunAimTest, TrackingAHeroBeyondTheYawLimitStopsAtTheLimit)
{
    mfLoseSight = 100.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    HeroAt(BXVector3(10.0f, 1.0f, 0.0f));
    WebShot(turret);
    Step(turret);
    ASSERT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_TRACK_TARGET);
    Run(turret, 2.0f, 0.1f);
    EXPECT_NEAR(std::fabs(Gun(turret)->GetYawAngle()), 60.0f * kDeg, 1e-3f);
    const BXVector3 forward = mFrames[kYawBone].at;
    EXPECT_NEAR(forward.z, std::cos(60.0f * kDeg), 1e-3f);
    EXPECT_NEAR(std::fabs(forward.x), std::sin(60.0f * kDeg), 1e-3f);
}

TEST_F(TurretGatlingGunAimTest, AFullTurnBoneTakesTheShortWayRound)
{
    mfYawLimit = 180.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    TG* gun = Gun(turret);
    for (bool limit : {false, true}) {
        gun->RotateBoneTowardAngle(100.0f, gun->GetYawBone(), 170.0f * kDeg, false);
        // 10 degrees of turn: across the back to 180, not back through 160.
        gun->RotateBoneTowardAngle(10.0f / 90.0f, gun->GetYawBone(), -170.0f * kDeg, limit);
        EXPECT_NEAR(std::fabs(gun->GetYawAngle()), 180.0f * kDeg, 1e-3f) << limit;
        EXPECT_NEAR(mFrames[kYawBone].at.z, -1.0f, 1e-3f) << limit;
    }
}

TEST_F(TurretGatlingGunAimTest, OnTargetSmallHeroMovesDoNotTurnTheGun)
{
    mfLoseSight = 100.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    Visible(turret);
    WebShot(turret);
    Step(turret);
    Run(turret, 1.5f, 0.1f);
    ASSERT_GT(Gun(turret)->GetOnTargetTime(), 1.0f);
    const float yaw = Gun(turret)->GetYawAngle();
    // Five degrees: inside a sixth of the 60-degree cone.
    HeroAt(BXVector3(10.0f * std::sin(5.0f * kDeg), 1.0f, 10.0f * std::cos(5.0f * kDeg)));
    Run(turret, 0.5f, 0.1f);
    EXPECT_FLOAT_EQ(Gun(turret)->GetYawAngle(), yaw);
    HeroAt(BXVector3(10.0f * std::sin(20.0f * kDeg), 1.0f, 10.0f * std::cos(20.0f * kDeg)));
    Run(turret, 0.5f, 0.1f);
    EXPECT_NEAR(std::fabs(Gun(turret)->GetYawAngle()), 20.0f * kDeg, 1e-3f);
}

TEST_F(TurretGatlingGunAimTest, ASearchPointTooCloseIsPushedOnBothAxes)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    WebShot(turret);
    Step(turret);
    // The hero out of the cone: the lose-sight timer runs out into search.
    HeroAt(BXVector3(10.0f, 1.0f, -10.0f));
    for (int i = 0; i < 40 && Gun(turret)->GetNextState(TG::LAYER_AIM) != TG::STATE_SEARCH_TARGET; ++i) {
        Flush();
        Frame(turret, 0.1f);
    }
    ASSERT_EQ(Gun(turret)->GetNextState(TG::LAYER_AIM), TG::STATE_SEARCH_TARGET);
    EXPECT_EQ(Gun(turret)->GetNextState(TG::LAYER_SHOOT), BaseObject::kNoState);
    // A seed whose two point draws (after the pause draw) land near the
    // middle: the new point falls within pi/24 of the old one.
    uint32_t seed = 1;
    float u1 = 0.0f, u2 = 0.0f;
    for (;; ++seed) {
        RandGen gen(seed);
        gen.Rand();
        u1 = static_cast<float>(gen.Rand()) * RandGen::DrawScale();
        u2 = static_cast<float>(gen.Rand()) * RandGen::DrawScale();
        if (std::fabs(u1 - 0.5f) < 0.1f && std::fabs(u2 - 0.5f) < 0.1f)
            break;
    }
    MathUtil::smRandGen.SetSeed(seed);
    Fired();
    Flush();
    Frame(turret, 0.0f);
    ASSERT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_SEARCH_TARGET);
    const float centreYaw = Gun(turret)->GetSearchPointYaw();
    const float centrePitch = Gun(turret)->GetSearchPointPitch();
    const float push = 3.14159265f / 24.0f;
    const float spread = 3.14159265f / 6.0f;
    for (int i = 0; i < 20 && Gun(turret)->GetSearchPointYaw() == centreYaw; ++i) {
        Flush();
        Frame(turret, 0.1f);
    }
    EXPECT_EQ(Times(Fired(), TG::kParamOnSearchPointChosen), 1u);
    const float expectedYaw = centreYaw + (-spread * 0.5f + u1 * spread) + (centreYaw > 0.0f ? -push : push);
    const float expectedPitch = centrePitch + (-spread * 0.5f + u2 * spread) + (centrePitch > 0.0f ? -push : push);
    EXPECT_NEAR(Gun(turret)->GetSearchPointYaw(), expectedYaw, 1e-4f);
    EXPECT_NEAR(Gun(turret)->GetSearchPointPitch(), expectedPitch, 1e-4f);
}

// A lose-sight timer that lands exactly on zero still runs out.
TEST_F(TurretGatlingGunAimTest, ALoseSightTimerEndingOnZeroStartsTheSearch)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    WebShot(turret);
    Step(turret);
    HeroAt(BXVector3(10.0f, 1.0f, -10.0f));
    Run(turret, 1.0f, 0.5f);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_SEARCH_TARGET);
    EXPECT_EQ(Layer(turret, TG::LAYER_SHOOT), BaseObject::kNoState);
    // The search ends back on patrol.
    Run(turret, 3.5f, 0.5f);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);
}

TEST_F(TurretGatlingGunAimTest, OutsideTheConeTheHeroIsNotSeenAndRaysAreRateLimited)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    RayResult(turret, PSRayIntersectionOut::kResultNone, kNoGameObjHandle);
    ASSERT_TRUE(Gun(turret)->HasTurretFlag(TG::kFlagLineOfSight));
    // In range, 90 degrees off the cone's axis.
    HeroAt(BXVector3(10.0f, 1.0f, 0.0f));
    mRequests.clear();
    Run(turret, 1.0f, 0.125f);
    EXPECT_FALSE(Gun(turret)->HasTurretFlag(TG::kFlagHeroVisible));
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);
    EXPECT_TRUE(mRequests.empty());
    // Out of range ahead: not seen either.
    HeroAt(BXVector3(0.0f, 1.0f, 25.0f));
    Run(turret, 0.5f, 0.125f);
    EXPECT_TRUE(mRequests.empty());

    // Ahead in range: one ray at once, the next 0.625 s later.
    HeroAt(BXVector3(0.0f, 1.0f, 10.0f));
    RayResult(turret, PSRayIntersectionOut::kResultObject, mpSpline->GetHandle());
    for (int i = 0; i < 10; ++i) {
        Flush();
        Frame(turret, 0.125f);
    }
    ASSERT_EQ(mRequests.size(), 2u);
    const PSRayIntersectionIn& ray = mRequests[0];
    EXPECT_NEAR(ray.start.y, 1.0f, 1e-5f);
    EXPECT_NEAR(ray.rayVector.z, 10.0f, 1e-4f);
    EXPECT_EQ(ray.flags, PSRayIntersectionIn::kFlagFirstContact);
    EXPECT_EQ(ray.objectMask, 2u);
    EXPECT_EQ(ray.environmentMask, 1u);
    EXPECT_EQ(ray.ignoredObject, turret->GetHandle());
    EXPECT_EQ(ray.requester, turret->GetHandle());
    // Another object in the way: not seen; the hero hit: seen.
    EXPECT_FALSE(Gun(turret)->HasTurretFlag(TG::kFlagHeroVisible));
    RayResult(turret, PSRayIntersectionOut::kResultObject, mpHero->GetHandle());
    Flush();
    Frame(turret, 0.125f);
    EXPECT_TRUE(Gun(turret)->HasTurretFlag(TG::kFlagHeroVisible));
}

TEST_F(TurretGatlingGunAimTest, APermutationShiftsEachLaserToAFurtherOnesPlace)
{
    struct Case {
        uint32_t lasers;
        uint32_t shift;
    };
    uint32_t name = 0x7400;
    for (const Case& c : {Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{7, 2}}) {
        UseBlock(Block(3, 1.5f, c.lasers));
        GOGameObj* turret = MakeObject("TurretGatlingGun", Args(), false, name++);
        TG* gun = Gun(turret);
        const uint32_t made = std::min(c.lasers, TG::kMaxLasers);
        ASSERT_EQ(gun->GetLaserCount(), made);
        std::vector<BXVector3> places;
        for (uint32_t i = 0; i < made; ++i)
            places.push_back(gun->GetLaser(i).mTarget.GetAt());
        gun->PermuteLasers();
        EXPECT_EQ(gun->GetLaserMode(), TG::LASER_PERMUTING);
        for (uint32_t i = 0; i < made; ++i) {
            const BXVector3 target = gun->GetLaser(i).mTarget.GetAt();
            const BXVector3& expected = places[(i + c.shift) % made];
            EXPECT_NEAR((target - expected).SquaredLength(), 0.0f, 1e-8f) << c.lasers << " laser " << i;
            // Each laser leans out by half the cone from the gun's axis.
            EXPECT_NEAR(gun->GetLaser(i).mStart.GetAt().z, std::cos(30.0f * kDeg), 1e-4f);
        }
    }
}

TEST_F(TurretGatlingGunAimTest, SpreadLasersRestThenPermuteAndSettleBack)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_SPREAD);
    // One laser refreshed per frame, in turn.
    mLog.clear();
    Run(turret, 0.5f, 0.125f);
    EXPECT_EQ(Count("Send copy13 " + Hex(TG::kMsgLaserRefresh)), 2u);
    Run(turret, 2.25f, 0.125f);
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_PERMUTING);
    Run(turret, 1.75f, 0.125f);
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_SPREAD);
    EXPECT_FLOAT_EQ(Gun(turret)->GetLaserRatio(), 1.0f);
}

TEST_F(TurretGatlingGunAimTest, SpunUpTheGunFiresAimedAndSprayBulletsFromAlternateMuzzles)
{
    mfLoseSight = 100.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    Visible(turret);
    WebShot(turret);
    Step(turret);
    ASSERT_EQ(Layer(turret, TG::LAYER_SHOOT), TG::STATE_SHOOT_GATLING_GUN);
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_FOCUSED);
    const std::vector<Play> spins = PlaysOf(kSpinUpCue);
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(spins[0].flags, AnimCueParams::kNotifyEnd);
    // Two seconds of cue over half a second of spin-up.
    EXPECT_FLOAT_EQ(mSpeeds[mPlays.size() - 1], 4.0f);
    // Nothing leaves before the spin-up cue ends.
    Run(turret, 0.5f, 0.05f);
    EXPECT_TRUE(mLaunches.empty());
    AnimCueEnd_MsgData end = EndAnim(turret, kSpinUpCue);
    EXPECT_EQ(end.muiNextCue, kLoopCue);
    EXPECT_TRUE(Gun(turret)->HasTurretFlag(TG::kFlagSpunUp));
    mPlacements.clear();
    Fired();
    Run(turret, 0.6f, 0.05f);
    std::vector<Launch> aimed, spray;
    for (const Launch& launch : mLaunches) {
        EXPECT_EQ(launch.shooter, turret->GetHandle());
        (launch.aimObject == kNoGameObjHandle ? spray : aimed).push_back(launch);
    }
    ASSERT_GE(aimed.size(), 2u);
    ASSERT_GE(spray.size(), 4u);
    EXPECT_EQ(aimed[0].aimObject, mpHero->GetHandle());
    EXPECT_EQ(aimed[0].aimBone, kHeroBone0);
    EXPECT_EQ(aimed[0].aimType, static_cast<uint32_t>(Enums::POSITIONOFFSET_BONE));
    EXPECT_NE(aimed[0].bullet, aimed[1].bullet);
    EXPECT_EQ(Times(Fired(), TG::kParamOnBullet), mLaunches.size());
    // Each shot leaves the muzzle after the other one, along its line.
    std::vector<Placement> shots;
    for (const Placement& placement : mPlacements)
        if (placement.alongAt)
            shots.push_back(placement);
    ASSERT_EQ(shots.size(), mLaunches.size());
    for (size_t i = 0; i + 1 < shots.size(); ++i)
        EXPECT_NE(shots[i].pos.x > 0.0f, shots[i + 1].pos.x > 0.0f) << i;
}

TEST_F(TurretGatlingGunAimTest, WithOneMuzzleEverySecondShotIsSkipped)
{
    mMuzzleNames = {kMuzzle0Name};
    mfLoseSight = 100.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    EXPECT_EQ(Gun(turret)->GetMuzzleBone(1), TG::kNoBone);
    WebShot(turret);
    Step(turret);
    EndAnim(turret, kSpinUpCue);
    Fired();
    // A spray shot every frame, the hero unseen: eight tried, four leave.
    Run(turret, 1.0f, 0.125f);
    EXPECT_EQ(mLaunches.size(), 4u);
    EXPECT_EQ(Times(Fired(), TG::kParamOnBullet), 4u);
}

} // namespace

} // namespace TurretGatlingGunAimTest_cpp

namespace TurretGatlingGunAimTest_cpp {

namespace {

// A scripted hero walk: the turret patrols, spots the hero walking into its
// cone, fires once spun up, loses him when he hides, searches, goes back to
// patrol, and three web shots stun it.
TEST_F(TurretGatlingGunAimTest, AScriptedHeroIsSpottedShotLostSearchedAndStunsTheTurret)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    std::vector<uint32_t> aims{Layer(turret, TG::LAYER_AIM)};
    size_t launchesWhileHidden = 0;
    const auto frames = [&](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.125f) {
            const size_t before = mLaunches.size();
            Flush();
            Frame(turret, 0.125f);
            if (aims.back() != Layer(turret, TG::LAYER_AIM))
                aims.push_back(Layer(turret, TG::LAYER_AIM));
            if (PlayerData::smuiHeroStateFlags != 0 && Layer(turret, TG::LAYER_SHOOT) == BaseObject::kNoState)
                launchesWhileHidden += mLaunches.size() - before;
        }
    };
    // Behind the turret: patrol goes on.
    HeroAt(BXVector3(0.0f, 1.0f, -10.0f));
    frames(2.0f);
    // In front, in sight: tracking and the spin-up.
    HeroAt(BXVector3(1.0f, 1.0f, 8.0f));
    RayResult(turret, PSRayIntersectionOut::kResultObject, mpHero->GetHandle());
    frames(1.0f);
    ASSERT_EQ(Layer(turret, TG::LAYER_SHOOT), TG::STATE_SHOOT_GATLING_GUN);
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_FOCUSED);
    EndAnim(turret, kSpinUpCue);
    frames(1.0f);
    EXPECT_FALSE(mLaunches.empty());
    // Hidden: lost after the lose-sight time and searched for as long as he
    // hides; gone from view, the search ends into patrol.
    PlayerData::smuiHeroStateFlags = 0x20;
    frames(5.0f);
    EXPECT_EQ(launchesWhileHidden, 0u);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_SEARCH_TARGET);
    PlayerData::smuiHeroStateFlags = 0;
    HeroAt(BXVector3(0.0f, 1.0f, -10.0f));
    frames(0.5f);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);
    EXPECT_EQ(Layer(turret, TG::LAYER_SHOOT), BaseObject::kNoState);
    EXPECT_EQ(Gun(turret)->GetLaserMode(), TG::LASER_SPREAD);
    EXPECT_EQ(aims, (std::vector<uint32_t>{TG::STATE_PATROL_SPLINE, TG::STATE_TRACK_TARGET, BaseObject::kNoState,
                                           TG::STATE_SEARCH_TARGET, TG::STATE_PATROL_SPLINE}));
    // Three web shots: stunned, the cone and the gun stopped.
    for (int i = 0; i < 3; ++i)
        WebShot(turret);
    frames(0.25f);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_STUNNED);
    EXPECT_EQ(Layer(turret, TG::LAYER_DETECTION), BaseObject::kNoState);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), BaseObject::kNoState);
}

} // namespace

} // namespace TurretGatlingGunAimTest_cpp

/*
 * Drives the shockwave knockback module against a fake world whose ray function each test
 * supplies. The first group calls the module directly: an origin ten units behind the start pushes
 * along +z, rays choose a wall or a ground destination, and that destination then shapes the
 * spline path. The second group runs the module inside a fake hero, from activation through state
 * entry and updates to the landing or the death. Much of the state sits in static members of the
 * module, the player data and the health manager, so it outlives a single fixture and tests set
 * what they depend on.
 */
#include "Gamelogic/BaseVantor/PC/VantorShockwaveHurt.h"

#include <cmath>
#include <gtest/gtest.h>

#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorShockwaveHurtTest_cpp {

namespace {

constexpr float kDegree = 0.017453292f;

float HorizontalAngle(const BUVector3& v)
{
    return std::atan2(v.x, v.z);
}

class VantorShockwaveHurtTest : public ::testing::Test {
protected:
    // The origin at z = -10 with starts at z = 0 makes the push direction exactly +z, so a ray's
    // horizontal angle is also its deviation from the push. The null height map helper leaves the
    // path without terrain data.
    void SetUp() override
    {
        PlayerData::smPlayerInfo.mfGroundReference = 0.0f;
        PlayerData::smpHeightMapHelper = nullptr;
        VNShockwaveHurtData data;
        data.mOrigin = BXVector3(0.0f, 0.0f, -10.0f);
        mModule.SetShockwaveData(data);
    }

    // Rays toward a thin pillar at that horizontal angle from +z hit it 30
    // away; straight-down rays hit the ground at y = 0.
    void PillarAt(float degrees, float tolerance)
    {
        // The angles are captured by value because the world keeps this function and calls it
        // after PillarAt has returned.
        mWorld.mRayFn = [degrees, tolerance](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            // This must come before the angle test: a vertical ray has no horizontal direction,
            // atan2(0, 0) gives 0, and it would pass for a ray straight ahead whenever the pillar
            // stands at 0 degrees.
            if (in.rayVector.y < 0.0f && in.rayVector.x == 0.0f && in.rayVector.z == 0.0f) {
                out.point = BUVector3(in.start.x, 0.0f, in.start.z);
                out.normal = BUVector3(0.0f, 1.0f, 0.0f);
                out.result = PSRayIntersectionOut::kResultEnvironment;
                return true;
            }
            if (std::fabs(HorizontalAngle(in.rayVector) - degrees * kDegree) > tolerance * kDegree)
                return false;
            BXVector3 direction = BXVector3(in.rayVector);
            // Normalizing puts the hit 30 units from the start whatever the ray's length, so the
            // expected destination does not depend on the module's reach.
            direction.Normalize();
            out.point = BXVector3(in.start) + direction * 30.0f;
            out.normal = -direction;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
    }

    // Declared ahead of the module so that it is constructed first and destroyed last.
    FakeHeroWorld mWorld;
    VantorShockwaveHurt mModule;
};

} // namespace

TEST_F(VantorShockwaveHurtTest, WallStraightAheadIsFoundByTheFirstRay)
{
    PillarAt(0.0f, 1.0f);
    EXPECT_TRUE(mModule.FindHurtWallDestination(BXVector3(0.0f, 5.0f, 0.0f)));
    // A single recorded ray proves that the search stops at its first hit instead of sweeping the
    // remaining angles.
    ASSERT_EQ(mWorld.mRays.size(), 1u);
    EXPECT_NEAR(mWorld.mRays[0].rayVector.z, VantorShockwaveHurt::kWallRayLength, 1e-3f);
    EXPECT_NEAR(mModule.GetDestination().z, 30.0f, 1e-3f);
}

TEST_F(VantorShockwaveHurtTest, WallAsideIsFoundOnlyByTheTwentyDegreeRay)
{
    for (float side : {18.0f, -18.0f}) {
        mWorld.mRays.clear();
        // With 18 degrees and a tolerance of 3 the pillar covers 15 to 21 degrees. The straight
        // ray is 18 off and misses, while the 20 degree ray is 2 off and hits.
        PillarAt(side, 3.0f);
        EXPECT_TRUE(mModule.FindHurtWallDestination(BXVector3(0.0f, 5.0f, 0.0f)));
        // At least four, not an exact count, because the two sides are tried one after the other
        // and the later one needs more rays. The last ray recorded is the one that hit.
        ASSERT_GE(mWorld.mRays.size(), 4u);
        EXPECT_NEAR(HorizontalAngle(mWorld.mRays.back().rayVector), side > 0.0f ? 20.0f * kDegree : -20.0f * kDegree,
                    1e-4f);
    }
}

TEST_F(VantorShockwaveHurtTest, NoWallWithinReachThrowsOneHundredFiftyAlongTheGround)
{
    // A pillar at 90 degrees lies outside the angles searched, so it serves only to supply the
    // ground answer for vertical rays.
    PillarAt(90.0f, 1.0f);
    EXPECT_FALSE(mModule.FindHurtWallDestination(BXVector3(0.0f, 5.0f, 0.0f)));
    ASSERT_EQ(mWorld.mRays.size(), 6u);
    // The ground probe comes after the wall rays have failed. It starts at y = 400 and spans 600
    // downwards, reaching y = -200, and stands 4 short of the full 150 throw.
    const PSRayIntersectionIn& ground = mWorld.mRays.back();
    EXPECT_FLOAT_EQ(ground.rayVector.y, -600.0f);
    EXPECT_FLOAT_EQ(ground.start.y, 400.0f);
    EXPECT_NEAR(ground.start.z, 150.0f - 4.0f, 1e-3f);
    EXPECT_NEAR(mModule.GetDestination().y, 0.0f, 1e-4f);
}

TEST_F(VantorShockwaveHurtTest, LowStartIsRaisedBeforeTheWallRays)
{
    PillarAt(90.0f, 1.0f);
    mModule.FindHurtWallDestination(BXVector3(0.0f, 1.5f, 0.0f));
    // The start height of 1.5 is lifted by 10 before the first wall ray; the other tests start at
    // 5.
    EXPECT_FLOAT_EQ(mWorld.mRays[0].start.y, 11.5f);
}

TEST_F(VantorShockwaveHurtTest, DurationGrowsWithThePathBetweenTwentyAndOneHundredFifty)
{
    // A one second animation lets the expected values be read as factors of the animation's
    // length.
    mWorld.mfAnimDuration = 1.0f;
    struct Case {
        float length;
        float expected;
    };
    // The factor runs linearly from 1.25 at length 20 to 1.75 at 150 and is clamped outside.
    // Length 85 is halfway, (85 - 20) / 130 = 0.5, which gives 1.25 + 0.5 * 0.5 = 1.5.
    for (const Case& c :
         {Case{10.0f, 1.25f}, Case{20.0f, 1.25f}, Case{85.0f, 1.5f}, Case{150.0f, 1.75f}, Case{400.0f, 1.75f}})
        EXPECT_NEAR(mModule.CalculateHurtDuration(c.length), c.expected, 1e-5f) << "length " << c.length;
}

TEST_F(VantorShockwaveHurtTest, WithoutHeightMapTheGroundThrowPassesOverTheMidpoint)
{
    PillarAt(90.0f, 1.0f);
    const BXVector3 hero(0.0f, 1.0f, 0.0f);
    // The path is built from what this call leaves in the module, so it has to run before
    // BuildGroundPath.
    EXPECT_EQ(mModule.ChooseDestination(hero, BXVector3(0.0f, 5.0f, 0.0f)), VantorShockwaveHurt::STATE_GROUND);
    BSplinePoint points[VantorShockwaveHurt::kMaxPathPoints];
    ASSERT_EQ(mModule.BuildGroundPath(points), 3u);
    const BXVector3 destination = mModule.GetDestination();
    EXPECT_NEAR(points[1].position.z, (hero.z + destination.z) * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(points[1].position.y, 10.0f);
    // NaN would reach the spline unnoticed by the position checks, so a tangent is tested on its
    // own.
    EXPECT_FALSE(std::isnan(points[0].outgoing.y));
    EXPECT_NEAR(points[2].position.z, destination.z, 1e-4f);
}

TEST_F(VantorShockwaveHurtTest, HighPointsMoreThanFiveApartMakeAFourPointPath)
{
    PillarAt(90.0f, 1.0f);
    mModule.ChooseDestination(BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 5.0f, 0.0f));
    struct Case {
        float highestZ;
        uint32_t expected;
    };
    // The gap is measured from the first high point at z = 30. At 35.0 it is exactly 5 and the two
    // points still share one path point; at 35.1 it exceeds 5 and each gets its own.
    for (const Case& c : {Case{35.0f, 3}, Case{35.1f, 4}}) {
        // These statics are written after ChooseDestination, and again for each case, so that
        // BuildGroundPath works on exactly these values.
        VantorShockwaveHurt::smvFirstHighPoint = BXVector3(0.0f, 20.0f, 30.0f);
        VantorShockwaveHurt::smvHighestMapPoint = BXVector3(0.0f, 20.0f, c.highestZ);
        BSplinePoint points[VantorShockwaveHurt::kMaxPathPoints];
        EXPECT_EQ(mModule.BuildGroundPath(points), c.expected) << "highest at " << c.highestZ;
    }
}

TEST_F(VantorShockwaveHurtTest, WallPathBendsTwoThirdsOfTheWayToTheWall)
{
    PillarAt(0.0f, 1.0f);
    mModule.FindHurtWallDestination(BXVector3(0.0f, 5.0f, 0.0f));
    // FindHurtWallDestination supplies only the end of the path here; the start is set by hand
    // because no state has been entered to record it.
    VantorShockwaveHurt::smvInitialPos = BXVector3(0.0f, 5.0f, 0.0f);
    BSplinePoint points[VantorShockwaveHurt::kMaxPathPoints];
    ASSERT_EQ(mModule.BuildWallPath(points), 3u);
    // The wall is 30 away, so the bend lies at 0.66 * 30 = 19.8.
    EXPECT_NEAR(points[1].position.z, 0.66f * 30.0f, 1e-3f);
    EXPECT_NEAR(points[2].position.z, 30.0f, 1e-3f);
}

namespace {

class VantorShockwaveHurtHeroTest : public ::testing::Test {
protected:
    VantorShockwaveHurt& Shockwave() { return mHero->GetShockwaveHurt(); }

    FakeHeroWorld mWorld;
    FakeHero mHero;
};

} // namespace

TEST_F(VantorShockwaveHurtHeroTest, ShockwavePushesTheHeroAlongItsPathToTheGround)
{
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        // Only steep downward rays count, such as the 600 unit ground probe. The wall rays find
        // nothing, which forces the ground branch.
        if (in.rayVector.y > -100.0f)
            return false;
        out.point = BUVector3(in.start.x, 0.0f, in.start.z);
        out.normal = BUVector3(0.0f, 1.0f, 0.0f);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return true;
    };
    VNShockwaveHurtData data;
    data.mOrigin = BXVector3(0.0f, 0.0f, -10.0f);
    Shockwave().SetShockwaveData(data);
    LogicModuleEnabled_MsgData enabled{nullptr};
    Shockwave().Activate(enabled);
    ASSERT_EQ(Shockwave().GetNextState(0), static_cast<uint32_t>(VantorShockwaveHurt::STATE_GROUND));
    FakeHero::Enter(Shockwave(), VantorShockwaveHurt::STATE_GROUND);
    ASSERT_EQ(mWorld.mSplinePoints.size(), 3u);
    EXPECT_EQ(mWorld.muiSplineSamples, 32u);
    EXPECT_EQ(mWorld.mSplineFlags, BSplineDefinition::kFlagWorldPoints);
    const float duration = Shockwave().GetDuration();
    ASSERT_GT(duration, 0.0f);
    // Four quarter steps cover the whole duration, and each must move the hero farther along the
    // spline than the one before.
    for (int step = 1; step <= 4; ++step)
        FakeHero::Update(Shockwave(), VantorShockwaveHurt::STATE_GROUND, duration / 4.0f);
    ASSERT_EQ(mWorld.mDistances.size(), 4u);
    for (size_t i = 1; i < mWorld.mDistances.size(); ++i)
        EXPECT_GT(mWorld.mDistances[i], mWorld.mDistances[i - 1]);
    // One more full duration puts the elapsed time clearly past the end, so the change of state
    // does not hinge on rounding in the quarter steps.
    FakeHero::Update(Shockwave(), VantorShockwaveHurt::STATE_GROUND, duration);
    EXPECT_EQ(Shockwave().GetNextState(0), static_cast<uint32_t>(VantorShockwaveHurt::STATE_GROUND_OUT));
}

TEST_F(VantorShockwaveHurtHeroTest, LethalShockwaveStartsTheDeathOnArrival)
{
    // Health is already zero when the state is entered, so the arrival itself has to start the
    // death, and the state decides which kind: wall or floor.
    HealthManager::smuiCurrentHealth = 0;
    FakeHero::Enter(Shockwave(), VantorShockwaveHurt::STATE_AIR_WALL);
    EXPECT_EQ(mHero->GetDeath().GetNextDeathState(), static_cast<uint32_t>(VantorDeath::VNDEATH_WALL));
    EXPECT_EQ(mWorld.Of(VantorDeath::kMsgDie).size(), 1u);
    FakeHero::Enter(Shockwave(), VantorShockwaveHurt::STATE_GROUND_OUT);
    EXPECT_EQ(mHero->GetDeath().GetNextDeathState(), static_cast<uint32_t>(VantorDeath::VNDEATH_FLOOR));
    // The message counts are cumulative: one from the wall, a second from the ground. The survivor
    // below must leave the total at two.
    EXPECT_EQ(mWorld.Of(VantorDeath::kMsgDie).size(), 2u);

    HealthManager::smuiCurrentHealth = 50;
    FakeHero::Enter(Shockwave(), VantorShockwaveHurt::STATE_AIR_WALL);
    EXPECT_EQ(mWorld.Of(VantorDeath::kMsgDie).size(), 2u);
}

} // namespace VantorShockwaveHurtTest_cpp

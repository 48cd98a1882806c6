#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Helper/MagnetismHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace MagnetismHelperTest_cpp {

namespace {

// The running object's body as the physics table of the test shows it: a
// position, a velocity, the velocities written and the rays asked, with a
// scripted ray answer.
class MagnetismHelperTest : public ::testing::Test {
protected:
    static MagnetismHelperTest*& Current()
    {
        static MagnetismHelperTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mFamily.Init();
        mPhysic = *mFamily.GetAPI();
        // The body's transform sits at its centre of mass, mCentre above its
        // physics position mPos.
        mPhysic.GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& out) {
            BXMatrix4 m;
            m.SetIdentity();
            m.SetTranslation(Current()->mPos + Current()->mCentre);
            out = m;
            return true;
        };
        mPhysic.GetCenterOfMassLocal = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = Current()->mCentre; };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = Current()->mVel; };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& in) {
            Current()->mWritten.push_back(in);
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            out.result = Current()->muiRayResult;
            return Current()->muiRayResult;
        };
        mpPrevious = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
    }

    void TearDown() override
    {
        gpAPIPhysic = mpPrevious;
        Current() = nullptr;
    }

    MagnetismHelper::CommonData Data(const BXVector3& vel, const BXVector3& input, float magnitude = 1.0f) const
    {
        return MagnetismHelper::CommonData{mPos, vel, input, magnitude, 0.1f};
    }

    static MagnetTargetInfo Target(const BXVector3& at, GameObjHandle object = kNoGameObjHandle)
    {
        return MagnetTargetInfo(PositionHelper(at), MAGNET_TARGET_PERCH, object);
    }

    // Time to fall 5 m from rest under the helper's gravity.
    static float FallTime() { return std::sqrt(2.0f * 5.0f / -MagnetismHelper::kfGravity); }

    GLAPIPhysic mFamily;
    APIPhysic mPhysic;
    APIPhysic* mpPrevious = nullptr;
    BXVector3 mPos{0.0f, 0.0f, 0.0f};
    BXVector3 mCentre{0.0f, 0.0f, 0.0f};
    BXVector3 mVel{0.0f, 0.0f, 0.0f};
    std::vector<BUVector3> mWritten;
    std::vector<PSRayIntersectionIn> mRays;
    unsigned int muiRayResult = PSRayIntersectionOut::kResultNone;
};

TEST_F(MagnetismHelperTest, ScoresOnlyTargetsAheadNearTheInputLine)
{
    struct Case {
        BXVector3 target;
        BXVector3 vel;
        unsigned int ray;
        bool usable;
    };
    const BXVector3 still(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {{1.4f, -5.0f, 2.0f}, still, PSRayIntersectionOut::kResultNone, true},
        {{2.0f, -5.0f, 2.0f}, still, PSRayIntersectionOut::kResultNone, false},              // 2 m sideways
        {{0.0f, -5.0f, -2.0f}, still, PSRayIntersectionOut::kResultNone, false},             // behind
        {{1.4f, -5.0f, 2.0f}, still, PSRayIntersectionOut::kResultEnvironment, false},       // path blocked
        {{0.0f, 0.5f, 1.0f}, {0.0f, -1.0f, 0.0f}, PSRayIntersectionOut::kResultNone, false}, // above while falling
    };
    MagnetismHelper helper(4);
    for (const Case& c : cases) {
        muiRayResult = c.ray;
        BXVector3 accel;
        const float score = helper.GetTargetScore(Data(c.vel, BXVector3(0.0f, 0.0f, 1.0f)), Target(c.target), accel);
        EXPECT_EQ(score < skfMaxFloat, c.usable) << c.target.x << " " << c.target.z << " ray " << c.ray;
    }
    BXVector3 accel;
    const float score =
        helper.GetTargetScore(Data(still, BXVector3(0.0f, 0.0f, 1.0f)), Target(BXVector3(1.4f, -5.0f, 2.0f)), accel);
    EXPECT_NEAR(score, std::sqrt(25.0f + 1.96f), 1e-4f);
    ASSERT_FALSE(mRays.empty());
    EXPECT_EQ(mRays.back().flags, 104u);
    EXPECT_EQ(mRays.back().objectMask, 16u);
    EXPECT_EQ(mRays.back().environmentMask, 33u);
}

TEST_F(MagnetismHelperTest, NeededAccelRespectsArrivalSteeringAndBrakingLimits)
{
    const float t = FallTime();
    // Drops of 0.05 m leave little time, so the accelerations grow large.
    const float shortTime = std::sqrt(2.0f * 0.05f / -MagnetismHelper::kfGravity);
    struct Case {
        const char* name;
        BXVector3 vel;
        BXVector3 target;
        bool reachable;
    };
    const Case cases[] = {
        {"arrives at 11.8", {0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 11.8f * t / 2.0f}, true},
        {"arrives at 13", {0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 13.0f * t / 2.0f}, false},
        {"steers at 100", {0.0f, 0.0f, 0.0f}, {0.0f, -0.05f, 50.0f * shortTime * shortTime}, false},
        {"brakes at 100", {0.0f, 0.0f, 5.0f}, {0.0f, -0.05f, 5.0f * shortTime - 50.0f * shortTime * shortTime}, true},
        {"brakes at 190",
         {0.0f, 0.0f, 11.0f},
         {0.0f, -0.05f, 11.0f * shortTime - 95.0f * shortTime * shortTime},
         false},
        {"too high", {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false},
    };
    MagnetismHelper helper(1);
    for (const Case& c : cases) {
        BXVector3 accel;
        EXPECT_EQ(helper.GetNeededAccel(Data(c.vel, BXVector3(0.0f, 0.0f, 1.0f)), c.target, BXVector3::sZero, accel),
                  c.reachable)
            << c.name;
        if (c.reachable) {
            EXPECT_EQ(accel.y, MagnetismHelper::kfGravity) << c.name;
        }
    }
}

TEST_F(MagnetismHelperTest, ReleasedStickKeepsTheTargetAndPushingReselects)
{
    MagnetismHelper helper(32);
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    helper.AddTarget(Target(BXVector3(1.0f, -5.0f, 2.0f), 1));
    ASSERT_TRUE(helper.UpdateMagnetism(0.1f, forward, 1.0f));
    EXPECT_EQ(helper.GetCurrentTarget().mhObject, 1u);
    ASSERT_EQ(mWritten.size(), 1u);
    const float t = FallTime();
    EXPECT_NEAR(mWritten[0].x, 0.1f * 2.0f * 1.0f / (t * t), 1e-4f);
    EXPECT_EQ(mWritten[0].y, 0.0f);

    // A better target appears: without input the first one keeps steering.
    helper.ClearTargets();
    helper.AddTarget(Target(BXVector3(0.0f, -5.0f, 2.0f), 2));
    EXPECT_TRUE(helper.UpdateMagnetism(0.1f, forward, 0.0f));
    EXPECT_EQ(helper.GetCurrentTarget().mhObject, 1u);

    EXPECT_TRUE(helper.UpdateMagnetism(0.1f, forward, 1.0f));
    EXPECT_EQ(helper.GetCurrentTarget().mhObject, 2u);
}

// A body whose centre of mass sits 0.9 above its feet falls 5 m onto a perch
// 2 m ahead: the steering brings the feet, not the centre, onto the perch
// (the centre would take 0.9 m more of fall, so the feet would arrive below
// the perch's top, against its side).
TEST_F(MagnetismHelperTest, SteersTheFeetNotTheCentreOfMassOntoThePerch)
{
    mCentre = BXVector3(0.0f, 0.9f, 0.0f);
    MagnetismHelper helper(1);
    helper.AddTarget(Target(BXVector3(0.0f, -5.0f, 2.0f), 1));
    ASSERT_TRUE(helper.UpdateMagnetism(0.1f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f));
    ASSERT_EQ(mWritten.size(), 1u);
    const float t = FallTime();
    EXPECT_NEAR(mWritten[0].z, 0.1f * 2.0f * 2.0f / (t * t), 1e-4f);
    EXPECT_EQ(mWritten[0].x, 0.0f);
}

TEST_F(MagnetismHelperTest, BestTargetIsTheFirstOfEqualScores)
{
    MagnetismHelper helper(2);
    helper.AddTarget(Target(BXVector3(0.0f, -5.0f, 2.0f), 7));
    helper.AddTarget(Target(BXVector3(0.0f, -5.0f, 2.0f), 8));
    helper.AddTarget(Target(BXVector3(0.0f, -5.0f, 1.0f), 9)); // beyond the capacity
    EXPECT_EQ(helper.GetCount(), 2u);
    MagnetTargetInfo best;
    BXVector3 accel;
    ASSERT_TRUE(helper.GetBestTarget(Data(mVel, BXVector3(0.0f, 0.0f, 1.0f)), best, accel));
    EXPECT_EQ(best.mhObject, 7u);
}

TEST_F(MagnetismHelperTest, InfiniteAccelerationLeavesTheVelocityAlone)
{
    // Level with the hero while sinking: arrival at once, and a zero step.
    mVel = BXVector3(0.0f, -1.0f, 0.0f);
    MagnetismHelper helper(1);
    helper.AddTarget(Target(mPos));
    EXPECT_FALSE(helper.UpdateMagnetism(0.0f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f));
    EXPECT_TRUE(mWritten.empty());
}

} // namespace

} // namespace MagnetismHelperTest_cpp

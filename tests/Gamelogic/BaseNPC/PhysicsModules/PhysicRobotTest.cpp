// The walking robot's drive on a body stand-in served through the engine
// API tables: set-up of the modules and modes, the straight move and its
// force, the balance blend, the physics step's speed caps, tilt limit,
// terrain landing (with and without a height map) and the damper answer.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathTestUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PhysicRobotFixture.h"

namespace PhysicRobotTest_cpp {

using namespace physicrobotfixture;
using PhysicRobotTest = PhysicRobotFixture;

// Entering physics mode sets gravity, damping, mass, flags and context on the body, and going back
// to animation must clear mass, flags, context and gravity again.
TEST_F(PhysicRobotTest, SetUpAndModes)
{
    StartWalking(BXVector3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(mBody.mModules.size(), 2u);
    EXPECT_EQ(mBody.mModules[0], std::make_pair(unsigned{PSMODULE_REDIRECTOR}, 1u));
    EXPECT_EQ(mBody.mModules[1], std::make_pair(unsigned{PSMODULE_COLLISION_DAMPER}, 2u));
    EXPECT_EQ(mpRobot->GetMode(), PhysicRobot::MODE_PHYSICS);
    EXPECT_TRUE(Near(BXVector3(mBody.mParams.gravity), BXVector3(0.0f, -20.0f, 0.0f), kEps));
    EXPECT_EQ(mBody.mParams.linearDamping, 0.0f);
    EXPECT_EQ(mBody.mParams.angularDamping, 0.0f);
    EXPECT_EQ(mBody.mfMass, 5000.0f);
    EXPECT_EQ(mBody.muiFlags, 6u);
    EXPECT_EQ(mBody.muiContext, 3u);

    // Back to animation: the object stays where physics left the body.
    mBody.mPhysics.SetTranslation(BXVector3(4.0f, 2.0f, 3.0f));
    // The final update comes before the mode change so that the robot has taken in the body's
    // moved frame; the object is then expected there and not at its starting point.
    mpRobot->PSRedirector_FinalUpdate(kDt);
    mpRobot->SetMode(PhysicRobot::MODE_ANIMATION);
    EXPECT_TRUE(Near(mBody.mObject.GetTranslation(), BXVector3(4.0f, 2.0f, 3.0f), kEps));
    EXPECT_EQ(mBody.mfMass, 0.0f);
    EXPECT_EQ(mBody.muiFlags, 0u);
    EXPECT_EQ(mBody.muiContext, 0u);
    EXPECT_TRUE(Near(BXVector3(mBody.mParams.gravity), BXVector3(), kEps));
}

TEST_F(PhysicRobotTest, StraightMoveIsCappedAndForceMeansReachAndStop)
{
    StartWalking(BXVector3(0.0f, 5.0f, 0.0f));
    mBody.mVelocity = BXVector3(1.0f, 0.0f, 0.0f);
    // The post update is where the robot reads the body's velocity, so it must run after the
    // velocity is set and before Update works out the force.
    mpRobot->PSRedirector_PostUpdate();
    // With no foot down the body aims at 75 % of the bone's height, so this
    // input keeps the target at the body's height.
    mpRobot->SetInputFrame(At(BXVector3(100.0f, 5.0f + 0.25f * kBoneHeight, 0.0f)));
    mpRobot->muiFlags |= PhysicRobot::kuiFlagsMoveStraight;
    mpRobot->Update(kDt);

    EXPECT_NEAR(mpRobot->GetTargetFrame().GetTranslation().y, 5.0f, kEps);
    EXPECT_EQ(mpRobot->GetBalanceBlend(), 1.0f);
    const BXVector3 next = mpRobot->GetNextFrame().GetTranslation();
    EXPECT_TRUE(Near(next, BXVector3(0.5f, 5.0f, 0.0f), kEps));
    // Reach 0.5 in 0.1 s from 1 per second, and stop from it: their mean.
    const float mass = 5000.0f;
    // The body covers 0.1 of the 0.5 by itself at 1 per second, so the force must supply 0.4 in
    // 0.1 s: 2 * 0.4 * 5000 / 0.01 = 400000.
    const float reach = (0.5f - 0.1f) * 2.0f * mass / 0.01f;
    // Taking away a speed of 1 within 0.1 s needs -50000, so the mean expected below is 175000. At
    // that size a tolerance of 1 is already tight for floats.
    const float stop = -mass / 0.1f;
    EXPECT_TRUE(Near(mpRobot->GetTargetForce(), BXVector3((reach + stop) * 0.5f, 0.0f, 0.0f), 1.0f));
    // Update reads the straight-move flag without clearing it.
    EXPECT_EQ((mpRobot->muiFlags & PhysicRobot::kuiFlagsMoveStraight), PhysicRobot::kuiFlagsMoveStraight);

    // Update just works out the force; the pre-update hands it to the body, as a single force.
    mpRobot->PSRedirector_PreUpdate();
    ASSERT_EQ(mBody.mForces.size(), 1u);
    EXPECT_TRUE(Near(mBody.mForces[0], mpRobot->GetTargetForce(), kEps));
}

TEST_F(PhysicRobotTest, ForceNeverDrivesPastTheSpeedLimits)
{
    StartWalking(BXVector3(0.0f, 5.0f, 0.0f));
    mpRobot->muiFlags |= PhysicRobot::kuiFlagsMoveStraight;
    // Far above: the climb is held to the target speed limit.
    mpRobot->SetInputFrame(At(BXVector3(0.0f, 500.0f, 0.0f)));
    mpRobot->Update(kDt);
    // Force over mass is an acceleration, and times 0.1 s it is the speed the force adds in that
    // time. This is what has to stay under the limit, however far off the target is.
    const float climb = mpRobot->GetTargetForce().y / 5000.0f * 0.1f;
    EXPECT_LE(climb, mpRobot->mfTargetSpeedLimit + kEps);
    EXPECT_GT(climb, 0.0f);
}

TEST_F(PhysicRobotTest, BodyLyingOnItsSideStaysAtTheSafeFrame)
{
    StartWalking(BXVector3(0.0f, 5.0f, 0.0f));
    // The body's up axis lies along x, perpendicular to the target's.
    BXMatrix4 side = mBody.mPhysics;
    // Both rows change so that the frame stays a rotation; row 2 along z is still their cross
    // product.
    side.SetRow(0, BXVector3(0.0f, -1.0f, 0.0f));
    side.SetRow(1, BXVector3(1.0f, 0.0f, 0.0f));
    mBody.mPhysics = side;
    mpRobot->PSRedirector_FinalUpdate(kDt);
    mpRobot->SetInputFrame(At(BXVector3(30.0f, 7.5f, 0.0f)));
    mpRobot->Update(kDt);
    // The body's up axis and the target's have a dot product of 0, so nothing of the move toward
    // the input is blended in. The upright body in the straight move test gets a full 1.
    EXPECT_EQ(mpRobot->GetBalanceBlend(), 0.0f);
    EXPECT_TRUE(Near(mpRobot->GetNextFrame(), mpRobot->GetSafeFrame(), kEps));
    // The safe frame is upright even though the body is not, so staying there also means standing
    // up again.
    EXPECT_TRUE(Near(mpRobot->GetSafeFrame().GetRow(1), BXVector3::sUnitY, kEps));
}

// A velocity of length 50 is scaled by 0.2 to length 10 and keeps its direction. One of length 5
// is under the cap and must not be written back at all, which the write counter checks.
TEST_F(PhysicRobotTest, PostUpdateCapsTheSpeeds)
{
    StartWalking(BXVector3());
    struct Case {
        BXVector3 mVelocity;
        BXVector3 mCapped;
        bool mbWritten;
    };
    const std::vector<Case> cases = {
        {BXVector3(30.0f, 0.0f, 40.0f), BXVector3(6.0f, 0.0f, 8.0f), true},
        {BXVector3(3.0f, 0.0f, 4.0f), BXVector3(3.0f, 0.0f, 4.0f), false},
    };
    for (const Case& c : cases) {
        mBody.mVelocity = c.mVelocity;
        mBody.mSpin = c.mVelocity;
        // Cleared after the velocity is set up, so the count covers this post update alone.
        mBody.miVelocityWrites = 0;
        mpRobot->PSRedirector_PostUpdate();
        EXPECT_TRUE(Near(mBody.mVelocity, c.mCapped, kEps));
        EXPECT_LE(mpRobot->GetSpeed(), mpRobot->mfMaxLinearSpeed);
        EXPECT_EQ(mBody.miVelocityWrites, c.mbWritten ? 1 : 0);
        EXPECT_LE(mBody.mSpin.Length(), mpRobot->mfMaxAngularSpeed + kEps);
    }
}

// The body leans 1 radian about z with 0.5 allowed, so the y of its up axis must rise from about
// 0.54 to cos(0.5), about 0.88. The turn about y survives, while the spin about x and z, which
// would go on tipping it, is removed.
TEST_F(PhysicRobotTest, TiltBroughtBackToTheLimit)
{
    StartWalking(BXVector3(0.0f, 50.0f, 0.0f));
    mpRobot->mfMaxTilt = 0.5f;
    mBody.mSpin = BXVector3(0.3f, 0.5f, 0.4f);
    mpRobot->PSRedirector_PostUpdate();
    BXMatrix4 leaning = mBody.mPhysics;
    leaning.Rotate(BXVector3::sUnitZ, 1.0f);
    mBody.mPhysics = leaning;
    mpRobot->PSRedirector_FinalUpdate(kDt);
    const BXMatrix4 placed = mBody.mObject;
    EXPECT_NEAR(placed.GetRow(1).y, std::cos(0.5f), kEps);
    EXPECT_NEAR(placed.GetRow(1).Length(), 1.0f, kEps);
    // The product of two vectors is their dot product here; zero means the corrected axes are
    // still perpendicular.
    EXPECT_NEAR(placed.GetRow(0) * placed.GetRow(1), 0.0f, kEps);
    EXPECT_TRUE(Near(mBody.mSpin, BXVector3(0.0f, 0.5f, 0.0f), kEps));
}

TEST_F(PhysicRobotTest, TerrainLandings)
{
    constexpr float kGround = 12.0f;
    FakeHeightMaps maps;
    const ResourceHandle map = maps.Single(64, 64, std::vector<uint8_t>(64 * 64, 0), kGround, 255.0f, -32.0f, -32.0f);
    maps.Get(map).mbBytesAlways = true;
    HeightMapHelper terrain;
    ASSERT_EQ(terrain.Initialize(map), 1);

    struct Case {
        const char* mName;
        bool mbTerrain;
        float mfHeight;
        float mfFall;
        float mfHeightAfter;
        float mfFallAfter;
    };
    const std::vector<Case> cases = {
        {"hard landing", true, kGround + 5.0f, -10.0f, kGround + 7.1f, 3.3f},
        {"soft landing", true, kGround + 5.0f, -5.0f, kGround + 6.9f, 0.0f},
        {"rising out of the ground", true, kGround + 5.0f, 2.0f, kGround + 5.0f, 2.0f},
        {"above the ground", true, kGround + 8.0f, -10.0f, kGround + 8.0f, -10.0f},
        {"no height map in the level", false, kGround + 5.0f, -10.0f, kGround + 5.0f, -10.0f},
    };
    for (const Case& c : cases) {
        // A new body and robot for each case, so that no speed or height from the last landing
        // leaks into the next.
        mBody = Body();
        mpRobot = std::make_unique<PhysicRobot>();
        StartWalking(BXVector3(1.0f, c.mfHeight, 2.0f));
        // Raised because the velocity (1, -10, 1) is slightly longer than the usual cap of 10 and
        // would be scaled down before it reached the landing.
        mpRobot->mfMaxLinearSpeed = 50.0f;
        PlayerData::smpHeightMapHelper = c.mbTerrain ? &terrain : nullptr;
        mBody.mVelocity = BXVector3(1.0f, c.mfFall, 1.0f);
        mBody.mSpin = BXVector3(0.5f, 0.5f, 0.5f);
        mpRobot->PSRedirector_PostUpdate();
        mpRobot->PSRedirector_FinalUpdate(kDt);
        EXPECT_NEAR(mBody.mObject.GetTranslation().y, c.mfHeightAfter, kEps) << c.mName;
        EXPECT_NEAR(mBody.mVelocity.y, c.mfFallAfter, kEps) << c.mName;
        // Rising out of the ground counts as touching too: its vertical speed is kept, but its
        // sideways speed drops to 0.8 like that of the landings.
        const bool touched = c.mbTerrain && c.mfHeight < kGround + 7.0f;
        EXPECT_NEAR(mBody.mVelocity.x, touched ? 0.8f : 1.0f, kEps) << c.mName;
        // An exact comparison works because this is the table's own literal and not a computed
        // value; it picks out the hard landing. Its spin is checked against a range, which the
        // starting 0.5 lies outside of.
        if (c.mfFallAfter == 3.3f) {
            for (float spin : {mBody.mSpin.x, mBody.mSpin.y, mBody.mSpin.z}) {
                EXPECT_GE(spin, -0.25f) << c.mName;
                EXPECT_LT(spin, 0.25f) << c.mName;
            }
        }
        // A soft landing instead cuts the spin to a tenth, from 0.5 to 0.05.
        if (c.mfFallAfter == 0.0f) {
            EXPECT_TRUE(Near(mBody.mSpin, BXVector3(0.05f, 0.05f, 0.05f), kEps)) << c.mName;
        }
    }
}

// The robot may stand in either slot and gets the same answer, side included. With no object in
// the other slot the message must come out with all three values at zero.
TEST_F(PhysicRobotTest, DamperIgnoresOtherObjectsOnly)
{
    struct Case {
        GameObjHandle mhA;
        GameObjHandle mhB;
        bool mbHandled;
    };
    const std::vector<Case> cases = {{kRobot, kOther, true}, {kOther, kRobot, true}, {kRobot, kNoGameObjHandle, false}};
    for (const Case& c : cases) {
        PSDamper_Update_MsgData message;
        message.ownerA = c.mhA;
        message.ownerB = c.mhB;
        mpRobot->HandleDamper(message);
        EXPECT_EQ(message.result, c.mbHandled ? 1 : 0);
        EXPECT_EQ(message.factor, c.mbHandled ? 1.0f : 0.0f);
        EXPECT_EQ(message.side, c.mbHandled ? 1 : 0);
    }
}

} // namespace PhysicRobotTest_cpp

namespace PhysicRobotTest_cpp {

TEST_F(PhysicRobotTest, StraightWalkAndTurnTrace)
{
    constexpr float kGround = 0.0f;
    FakeHeightMaps maps;
    const ResourceHandle map =
        maps.Single(128, 128, std::vector<uint8_t>(128 * 128, 0), kGround, 255.0f, -64.0f, -64.0f);
    maps.Get(map).mbBytesAlways = true;
    HeightMapHelper terrain;
    ASSERT_EQ(terrain.Initialize(map), 1);
    PlayerData::smpHeightMapHelper = &terrain;
    // The generator is shared, so it is seeded here to make the walk repeat exactly; the trace
    // below is compared as text.
    MathUtil::smRandGen.SetSeed(1);

    StartWalking(BXVector3(0.0f, 7.0f, 0.0f));
    // The owner wants the object 20 ahead and 10 aside, turned a quarter.
    BXMatrix4 input = BXMatrix4::sIdentity;
    input.Rotate(BXVector3::sUnitY, 1.5707964f);
    input.SetTranslation(BXVector3(10.0f, 7.0f, 20.0f));
    mpRobot->SetInputFrame(input);
    std::string trace;
    constexpr int kFrames = 150;
    // One frame runs in the owner's order: set the flag, let Update plan the move, then step the
    // body, which calls on the robot.
    for (int frame = 1; frame <= kFrames; ++frame) {
        mpRobot->muiFlags |= PhysicRobot::kuiFlagsMoveStraight;
        mpRobot->Update(kDt);
        StepBody(*mpRobot, kDt);
        // Ten samples over the walk. At the settled speed of 2.78 the body covers about 1.39
        // between two of them, so 15 frames are about half a second.
        if (frame % 15 != 0)
            continue;
        const BXMatrix4& placed = mBody.mObject;
        const BXVector3 p = placed.GetTranslation();
        const BXVector3 at = placed.GetRow(2);
        char line[96];
        // Two or three decimals hide tiny float differences but show a change in path, heading or
        // speed. The heading is the angle of row 2 from the z axis, growing toward x, so the
        // input's quarter turn would read 1.571.
        std::snprintf(line, sizeof(line), "%d: (%.2f, %.2f, %.2f) heading %.3f speed %.2f\n", frame, p.x, p.y, p.z,
                      std::atan2(at.x, at.z), mpRobot->GetSpeed());
        // The lines are gathered and compared once after the loop, so a failure shows the whole
        // walk. The x and z values keep the 1 to 2 ratio of the input's 10 and 20.
        trace += line;
    }
    // Heading for the input at the speed the straight move settles to,
    // turning toward it, resting 6.9 over the flat ground.
    EXPECT_EQ(trace, "15: (0.45, 6.90, 0.91) heading 0.090 speed 4.13\n"
                     "30: (1.07, 6.90, 2.15) heading 0.180 speed 2.83\n"
                     "45: (1.69, 6.90, 3.39) heading 0.271 speed 2.78\n"
                     "60: (2.32, 6.90, 4.63) heading 0.361 speed 2.78\n"
                     "75: (2.94, 6.90, 5.87) heading 0.451 speed 2.78\n"
                     "90: (3.56, 6.90, 7.12) heading 0.541 speed 2.78\n"
                     "105: (4.18, 6.90, 8.36) heading 0.632 speed 2.78\n"
                     "120: (4.80, 6.90, 9.60) heading 0.722 speed 2.78\n"
                     "135: (5.42, 6.90, 10.84) heading 0.812 speed 2.78\n"
                     "150: (6.04, 6.90, 12.09) heading 0.903 speed 2.78\n");
}

} // namespace PhysicRobotTest_cpp

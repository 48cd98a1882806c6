// The legs that do not walk: a hanging leg dangles toward a point far below
// the body, a released leg leaves the walk and gives its bones back to the
// animation, following legs ride with the animated body while the IK fades.
#include <cstdint>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLeg.h"
#include "PhysicRobotFixture.h"

namespace PhysicRobotLegModesTest_cpp {

using namespace physicrobotfixture;

namespace {

// How far below the body bone a hanging foot aims.
constexpr float kHangDepth = 100.0f;
constexpr float kBlendIn = 10.0f;
constexpr int kSettleFrames = 10;
// A bend the animation gives a released leg's knee, in radians.
constexpr float kAnimatedBend = 0.6f;

class PhysicRobotLegModesTest : public SixLeggedRobotFixture {
protected:
    // Walking in physics mode for a few frames, every leg planted.
    void Walking()
    {
        mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
        for (int frame = 0; frame < kSettleFrames; ++frame)
            Frame(mBody.mObject);
    }

    // The world position of a leg's chain bone j as the object has it.
    BXVector3 ChainBone(uint32_t leg, uint32_t j) const { return mBody.World(1u + leg * 4u + j).GetTranslation(); }

    static float Distance(const BXVector3& a, const BXVector3& b) { return (a - b).Length(); }
};

} // namespace

TEST_F(PhysicRobotLegModesTest, HangingLegStretchesTowardAPointFarBelowTheBody)
{
    Walking();
    const uint32_t leg = 3;
    mpRobot->SetLegsMode(1u << leg, PhysicRobotLeg::MODE_HANGING, kBlendIn);
    // The body bone of this update stands where the object was left.
    const BXVector3 aim = mBody.mObject.GetTranslation() + BXVector3(0.0f, kBoneHeight - kHangDepth, 0.0f);
    Frame(mBody.mObject);
    const PhysicRobotLeg& hanging = mpRobot->GetLeg(leg);
    EXPECT_EQ(hanging.GetMode(), PhysicRobotLeg::MODE_HANGING);
    EXPECT_FALSE(hanging.GetContact().HasGround());
    EXPECT_EQ(hanging.GetContact().mfTime, 0.0f);
    EXPECT_NEAR(Distance(hanging.GetFoot(), aim), 0.0f, kEps);
    // Far out of reach: the chain is straight, its end on the line from the
    // chain's root to the aim point.
    const NBonesIK& ik = hanging.GetIK();
    EXPECT_EQ(ik.GetCurlRatio(), 0.0f);
    EXPECT_NEAR(ik.GetSolvedDistance(), hanging.GetReach().mfMaxReach, kEps);
    const BXVector3 root = ChainBone(leg, 0);
    EXPECT_NEAR(Distance(root, ik.GetEnd()) + Distance(ik.GetEnd(), aim), Distance(root, aim), 0.01f);
    // The other legs still stand.
    for (uint32_t i = 0; i < kLegs; ++i) {
        if (i != leg) {
            EXPECT_TRUE(mpRobot->GetLeg(i).GetContact().HasGround()) << i;
        }
    }
}

TEST_F(PhysicRobotLegModesTest, ReleasedLegLeavesTheWalkAndMarksItsChainForTheAnimation)
{
    Walking();
    const uint32_t leg = 4;
    mpRobot->SetLegsMode(1u << leg, PhysicRobotLeg::MODE_RELEASED, kBlendIn);
    mpRobot->SetInputFrame(mBody.mObject);
    mpRobot->Update(kDt);
    const PhysicRobotLeg& released = mpRobot->GetLeg(leg);
    EXPECT_FALSE(released.GetContact().HasGround());
    EXPECT_EQ(mpRobot->GetGroundedMask() & (1u << leg), 0u);
    EXPECT_EQ(mpRobot->GetActiveCount(), kLegs - 1u);
    // Every chain bone is marked for the write-back; nothing stays marked after it.
    NBonesIKSkeleton& skeleton = mpRobot->GetSkeleton();
    for (uint32_t j = 0; j < released.GetIK().GetChainLength(); ++j)
        EXPECT_TRUE(skeleton.IsTouched(released.GetIK().GetChainSlot(j))) << j;
    skeleton.ForceLocalMatricesUpdate();
    for (uint32_t slot = 0; slot < skeleton.GetCount(); ++slot)
        EXPECT_FALSE(skeleton.IsTouched(static_cast<int32_t>(slot))) << slot;
    // The leg stays out while the others walk on.
    StepBody(*mpRobot, kDt);
    for (int frame = 0; frame < kSettleFrames; ++frame) {
        Frame(mBody.mObject);
        EXPECT_EQ(mpRobot->GetGroundedMask() & (1u << leg), 0u) << frame;
        EXPECT_EQ(mpRobot->GetActiveCount(), kLegs - 1u) << frame;
        EXPECT_FALSE(released.GetContact().HasGround()) << frame;
    }
}

TEST_F(PhysicRobotLegModesTest, ReleasedLegTakesTheAnimatedPoseNotItsLastIKPose)
{
    Walking();
    const uint32_t leg = 1;
    mpRobot->SetLegsMode(1u << leg, PhysicRobotLeg::MODE_RELEASED, kBlendIn);
    // This frame's animation bends the leg's chain its own way.
    const uint32_t knee = 1u + leg * 4u + 2u;
    BXMatrix4 animated = BXMatrix4::sIdentity;
    animated.Rotate(BXVector3::sUnitX, kAnimatedBend);
    animated.SetTranslation(mBody.mBones[knee].mLocal.GetTranslation());
    mBody.mBones[knee].mLocal = animated;
    Frame(mBody.mObject);
    const BXMatrix4& written = mBody.mBones[knee].mLocal;
    for (int row = 0; row < 4; ++row) {
        EXPECT_NEAR((written.GetRow(row) - animated.GetRow(row)).Length(), 0.0f, kEps) << row;
    }
}

TEST_F(PhysicRobotLegModesTest, FollowingLegsRideWithTheAnimatedBodyAsTheIKFades)
{
    Walking();
    mpRobot->SetMode(PhysicRobot::MODE_ANIMATION);
    const struct {
        int frame;
        float ikFactor;
    } fades[] = {{1, 2.0f / 3.0f}, {2, 1.0f / 3.0f}, {3, 0.0f}, {4, 0.0f}};
    const BXVector3 step(0.0f, 0.0f, 0.5f);
    BXVector3 feet[kLegs];
    for (uint32_t i = 0; i < kLegs; ++i)
        feet[i] = mpRobot->GetLeg(i).GetFoot();
    for (const auto& fade : fades) {
        SCOPED_TRACE(fade.frame);
        // The animation carries the object forward.
        mBody.mObject.SetTranslation(mBody.mObject.GetTranslation() + step);
        mpRobot->Update(kDt);
        EXPECT_EQ(mpRobot->GetActiveCount(), 0u);
        for (uint32_t i = 0; i < kLegs; ++i) {
            const PhysicRobotLeg& leg = mpRobot->GetLeg(i);
            EXPECT_EQ(leg.GetMode(), PhysicRobotLeg::MODE_FOLLOWING) << i;
            EXPECT_NE(leg.GetFlags() & PhysicRobotLeg::kuiFlagPlanted, 0) << i;
            EXPECT_NEAR(leg.GetIK().mfIKFactor, fade.ikFactor, kEps) << i;
            feet[i] = feet[i] + step;
            EXPECT_NEAR(Distance(leg.GetFoot(), feet[i]), 0.0f, kEps) << i;
        }
    }
}

} // namespace PhysicRobotLegModesTest_cpp

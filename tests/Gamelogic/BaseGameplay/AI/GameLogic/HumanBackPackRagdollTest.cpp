// The carried body's fake ragdoll as a pure function of nine bone
// transforms: the chain and parameters it builds, how a turn is clamped
// bone by bone down the chain, the move rule at the pivot, the spring
// joints' smoothing and twist and the swing that moves a position by the
// clamped angle and the matrix by the smoothed one.
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/MathUtil.h"

namespace HumanBackPackRagdollTest_cpp {

namespace {

using Module = HumanBackPackModule;
constexpr float kfDeg = std::numbers::pi_v<float> / 180.0f;
constexpr float kfTolerance = 1e-4f;
constexpr uint32_t kCount = Module::kRagdollBoneCount;

class HumanBackPackRagdollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mModule.InitFakeRagdoll();
        // Bones stacked up the Y axis from the root, springs off to the side.
        const float heights[kCount] = {3.0f, 4.0f, 2.0f, 1.0f, 0.0f, 3.0f, 3.0f, 3.0f, 3.0f};
        for (uint32_t i = 0; i < kCount; ++i) {
            maPositions[i] = BXVector3(i >= 5 ? 1.0f : 0.0f, heights[i], 0.0f);
            maMatrices[i] = BXMatrix3::sIdentity;
        }
    }

    Module::FakeRagdollBone& Bone(uint32_t i) { return mModule.maRagdollBones[i]; }

    // The angle a matrix was turned by about X from the identity.
    float TurnAboutX(uint32_t i) const
    {
        const BXMatrix3& m = maMatrices[i];
        return std::atan2(std::fabs(m.GetUp().z), m.GetUp().y);
    }

    // The angle a position was carried by about X around the root.
    float CarriedAboutX(uint32_t i) const { return std::atan2(std::fabs(maPositions[i].z), maPositions[i].y); }

    Module mModule;
    BXVector3 maPositions[kCount];
    BXMatrix3 maMatrices[kCount];
    const BXVector3 mXAxis{1.0f, 0.0f, 0.0f};
    const BXVector3 mZAxis{0.0f, 0.0f, 1.0f};
};

TEST_F(HumanBackPackRagdollTest, TheChainAndItsParametersAreBuiltOnce)
{
    EXPECT_EQ(mModule.mpRagdollRoot, &Bone(Module::kRootBone));
    const int parents[kCount] = {2, 0, 3, 4, -1, 0, 0, 5, 6};
    for (uint32_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Bone(i).muiNumber, i);
        EXPECT_EQ(Bone(i).mpParent, parents[i] < 0 ? nullptr : &Bone(static_cast<uint32_t>(parents[i])));
        EXPECT_EQ(Bone(i).mbSpring, i >= 5);
    }
    EXPECT_EQ(Bone(0).mapChildren[0], &Bone(1));
    EXPECT_EQ(Bone(0).mapChildren[1], &Bone(5));
    EXPECT_EQ(Bone(0).mapChildren[2], &Bone(6));
    EXPECT_NEAR(Bone(2).mfYawMin, -50.0f * kfDeg, kfTolerance);
    EXPECT_NEAR(Bone(2).mfYawMax, 10.0f * kfDeg, kfTolerance);
    EXPECT_EQ(Bone(6).mfTwist, 2.46f);
    // Without the player record's flag the arms swing harder.
    EXPECT_EQ(Bone(5).mfSwingWeight, 0.3f);

    // A second call leaves the built ragdoll alone.
    Bone(3).mfYawWeight = 7.0f;
    mModule.InitFakeRagdoll();
    EXPECT_EQ(Bone(3).mfYawWeight, 7.0f);
}

TEST_F(HumanBackPackRagdollTest, AYawAskedOfBoneThreeIsClampedByEachBoneDownTheChain)
{
    float angle = 12.0f * kfDeg;
    const BXVector3 pivot = maPositions[Module::kRootBone];
    Bone(3).RotateYWithAllChildrens(0.1f, pivot, mXAxis, angle, maPositions, maMatrices, true);
    // The caller gets the angle as last clamped (bone 0's limit).
    EXPECT_NEAR(angle, 2.0f * kfDeg, kfTolerance);
    const struct {
        uint32_t bone;
        float degrees;
    } turned[] = {{3, 12.0f}, {2, 10.0f}, {0, 2.0f}, {1, 2.0f}};
    for (const auto& t : turned) {
        SCOPED_TRACE(t.bone);
        EXPECT_NEAR(TurnAboutX(t.bone), t.degrees * kfDeg, kfTolerance);
        EXPECT_NEAR(CarriedAboutX(t.bone), t.degrees * kfDeg, kfTolerance);
    }
    // Spring joints are not carried along.
    for (uint32_t spring = 5; spring < kCount; ++spring)
        EXPECT_EQ(maPositions[spring].z, 0.0f) << spring;
    EXPECT_EQ(maMatrices[5].GetUp().y, 1.0f);
}

TEST_F(HumanBackPackRagdollTest, ABoneOnItsPivotTurnsOnlyItsOrientationAndStopsItsDescendantsMoving)
{
    maPositions[3] = maPositions[Module::kRootBone];
    float angle = 5.0f * kfDeg;
    Bone(3).RotateYWithAllChildrens(0.1f, maPositions[Module::kRootBone], mXAxis, angle, maPositions, maMatrices, true);
    EXPECT_EQ(maPositions[3].z, 0.0f);
    EXPECT_EQ(maPositions[2].z, 0.0f);
    EXPECT_NEAR(TurnAboutX(3), 5.0f * kfDeg, kfTolerance);
    EXPECT_NEAR(TurnAboutX(2), 5.0f * kfDeg, kfTolerance);
}

TEST_F(HumanBackPackRagdollTest, ASpringJointTwistsClampsAndThenFollowsSmoothly)
{
    // First turn: 80 degrees clamped to 55; the twist -2.45 x 55 is held to -10.
    float angle = 80.0f * kfDeg;
    Bone(5).RotateYWithAllChildrens(0.1f, maPositions[0], mXAxis, angle, maPositions, maMatrices, true);
    const float a = 55.0f * kfDeg;
    const float t = -10.0f * kfDeg;
    EXPECT_NEAR(angle, a, kfTolerance);
    EXPECT_NEAR(Bone(5).mfLastYaw, a, kfTolerance);
    const BXVector3 right = maMatrices[5].GetRight();
    EXPECT_NEAR(right.x, std::cos(a), kfTolerance);
    EXPECT_NEAR(right.y, -std::sin(a) * std::sin(t), kfTolerance);
    EXPECT_NEAR(right.z, -std::sin(a) * std::cos(t), kfTolerance);
    EXPECT_EQ(maPositions[5].z, 0.0f);
    EXPECT_EQ(maMatrices[7].GetUp().y, 1.0f);

    // Then it follows a new angle from the last one.
    float next = 0.0f;
    Bone(5).RotateYWithAllChildrens(0.1f, maPositions[0], mXAxis, next, maPositions, maMatrices, true);
    const float expected =
        MathUtil::DoProportionalInterpolation(0.1f, a, 0.0f, std::numbers::pi_v<float>, -FLT_MAX, FLT_MAX);
    EXPECT_NEAR(next, expected, kfTolerance);
    EXPECT_GT(next, 0.0f);
    EXPECT_LT(next, a);
}

TEST_F(HumanBackPackRagdollTest, ASwingMovesPositionsByTheClampedAngleAndMatricesByTheSmoothedOne)
{
    const BXVector3 pivot = maPositions[Module::kRootBone];
    float first = 10.0f * kfDeg;
    Bone(3).RotateXZWithAllChildrens(0.1f, pivot, mZAxis, first, maPositions, maMatrices, true);
    EXPECT_NEAR(first, 10.0f * kfDeg, kfTolerance);

    float second = 30.0f * kfDeg;
    Bone(3).RotateXZWithAllChildrens(0.1f, pivot, mZAxis, second, maPositions, maMatrices, true);
    const float smoothed = MathUtil::DoProportionalInterpolation(0.1f, 10.0f * kfDeg, 20.0f * kfDeg,
                                                                 2.0f * std::numbers::pi_v<float>, -FLT_MAX, FLT_MAX);
    // Bone 3's position turned 10 then 20 (its limit); its matrix 10 then the smoothed angle.
    const float carried = std::atan2(std::fabs(maPositions[3].x), maPositions[3].y);
    EXPECT_NEAR(carried, 30.0f * kfDeg, kfTolerance);
    const float matrix = std::atan2(std::fabs(maMatrices[3].GetUp().x), maMatrices[3].GetUp().y);
    EXPECT_NEAR(matrix, 10.0f * kfDeg + smoothed, kfTolerance);
    EXPECT_LT(smoothed, 20.0f * kfDeg);
    EXPECT_NEAR(Bone(3).mfLastSwing, smoothed, kfTolerance);
}

TEST_F(HumanBackPackRagdollTest, NoArraysOrNoYawLeaveTheBodyAlone)
{
    Module::UpdateFakeRagdollIn input;
    input.mfYaw = 30.0f * kfDeg;
    input.mfDt = 0.1f;
    input.mOrientation = BXMatrix3::sIdentity;
    mModule.mpRagdollRoot->UpdateRagdoll(input);
    EXPECT_EQ(Bone(3).mfLastSwing, -2.0f * std::numbers::pi_v<float>);

    input.mfYaw = 0.0f;
    input.mfSwing = 1.0f;
    input.mpPositions = maPositions;
    input.mpMatrices = maMatrices;
    mModule.mpRagdollRoot->UpdateRagdoll(input);
    for (uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(maPositions[i].z, 0.0f) << i;
        EXPECT_EQ(maMatrices[i].GetUp().y, 1.0f) << i;
    }

    // With a yaw every weighted bone below the root turns.
    input.mfYaw = 8.0f * kfDeg;
    mModule.mpRagdollRoot->UpdateRagdoll(input);
    EXPECT_GT(TurnAboutX(3), 0.0f);
    EXPECT_GT(TurnAboutX(0), 0.0f);
}

} // namespace

} // namespace HumanBackPackRagdollTest_cpp

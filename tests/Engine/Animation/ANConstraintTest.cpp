// Bone constraints: the cone's ellipse with and without a look direction,
// the twist limit, summing cones, reading them from the skeleton, and the
// rotations of a bone toward a target.
#include <cmath>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/Procedural/ANConstraint.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "ANProcFixture.h"

namespace ANConstraintTest_cpp {

namespace {

// Runs cones and constraints on directions and targets whose results are worked out beforehand,
// then compares clamped axes or a bone's world matrix. The cone tests pass an ANConstraintUpdate
// straight to a cone. The bone tests read the constraint from the skeleton with Init, turn a copy
// of the rest transforms through ANProcTargetInfo and put it into the output buffer, which is
// reset for each case. Angles are in radians; matrix rows 0 to 2 are the axes and row 3 is the
// position.
class ANConstraintTest : public ANProcFixture {
protected:
    // The inner angle is the smaller of the two half-angles, so 0.5 and 0.3 give 0.3.
    static ANConstraintCone Cone(float a, float b, uint32_t axis = ANConstraintCone::kAxisX, float twist = 0.3f)
    {
        ANConstraintCone cone;
        cone.muiAxis = axis;
        cone.mfTwist = twist;
        cone.mfHalfA = a;
        cone.mfHalfB = b;
        cone.mfInner = std::fmin(a, b);
        return cone;
    }

    static BUMatrix Identity()
    {
        BUMatrix m;
        m.SetIdentity();
        return m;
    }
};

TEST_F(ANConstraintTest, TheConeClampsEachDirectionToItsEllipse)
{
    const ANConstraintCone cone = Cone(0.5f, 0.3f);
    struct Case {
        const char* name;
        BUVector3 direction;
        float angle;
    };
    // The cone lies about x with half-angles 0.5 toward y and 0.3 toward z. A direction 0.2 off
    // the axis is inside and stays; one 1.0 off is pulled back to 0.5 or 0.3, the same on both
    // signs.
    const Case cases[] = {
        {"along the axis", {1, 0, 0}, 0.0f},
        {"inside", {std::cos(0.2f), 0, -std::sin(0.2f)}, 0.2f},
        {"toward -z (half-angle B)", {std::cos(1.0f), 0, -std::sin(1.0f)}, 0.3f},
        {"toward +z", {std::cos(1.0f), 0, std::sin(1.0f)}, 0.3f},
        {"toward -y (half-angle A)", {std::cos(1.0f), -std::sin(1.0f), 0}, 0.5f},
        {"toward +y", {std::cos(1.0f), std::sin(1.0f), 0}, 0.5f},
    };
    for (const Case& c : cases) {
        ANConstraintUpdate update;
        update.mMain = c.direction;
        cone.ComputeCone(Identity(), update);
        EXPECT_NEAR(update.mfConeAngle, c.angle, 1e-4f) << c.name;
        // The clamped axis stays on the target's side.
        EXPECT_GE(update.mMain.Dot(c.direction), std::cos(1.0f) - 1e-4f) << c.name;
    }
}

TEST_F(ANConstraintTest, TheConeWithoutLookClampsFlatsWideConesAndKeepsTargetsInFront)
{
    ANConstraintUpdate update;
    // The negative x puts the target behind the bone, while z still says which side it is on.
    const BUVector3 behind(-1.0f, 0.0f, -0.5f);
    // The update takes a unit direction, whereas the call below also gets the offset at its full
    // length.
    update.mMain = behind * (1.0f / behind.Length());
    Cone(0.5f, 0.3f).ComputeConeNoAt(Identity(), behind, update);
    // Taken as just in front of the bone toward -z: the -z edge of the cone.
    EXPECT_NEAR(update.mfConeAngle, 0.3f, 1e-3f);
    EXPECT_NEAR(update.mMain.z, -std::sin(0.3f), 1e-3f);

    // Lies 1.5 off the axis, just short of a quarter turn. With the flat half-angle as A the
    // expected axis is a full quarter turn, pi / 2, toward -z, although B is only 0.3.
    const BUVector3 far(std::cos(1.5f), 0.0f, -std::sin(1.5f));
    update.mMain = far;
    Cone(ANConstraintCone::kFlatHalfAngle, 0.3f).ComputeConeNoAt(Identity(), far * 10.0f, update);
    EXPECT_NEAR(update.mfConeAngle, 1.5707964f, 1e-5f);
    EXPECT_NEAR(update.mMain.z, -1.0f, 1e-5f);
}

TEST_F(ANConstraintTest, TheTwistLimitTurnsTheLookBackOnlyPastItsTolerance)
{
    const BUVector3 a(1, 0, 0);
    const BUVector3 z(0, 0, 1);
    struct Case {
        float twist;
        bool limited;
        float result;
    };
    // The limit is 0.3. A twist of 0.305 exceeds it but stays within the tolerance, so the look is
    // left alone and the call returns false. 0.4 comes back to 0.3, and -0.4 to -0.3.
    for (const Case& c : {Case{0.305f, false, 0.305f}, Case{0.4f, true, 0.3f}, Case{-0.4f, true, -0.3f}}) {
        ANConstraintUpdate update;
        // This is z turned about x by the twist. The atan2 below undoes it, with y negated to
        // match, so it reads the twist left after limiting.
        update.mLook = BUVector3(0, -std::sin(c.twist), std::cos(c.twist));
        EXPECT_EQ(Cone(0.5f, 0.3f).ComputeTwist(a, z, update), c.limited) << c.twist;
        EXPECT_NEAR(std::atan2(-update.mLook.y, update.mLook.z), c.result, 1e-4f) << c.twist;
    }
}

TEST_F(ANConstraintTest, ConesSumOnlyAboutOneAxis)
{
    // The sum starts as an all-zero cone about y. The first cone added brings its own axis along,
    // and from then on only cones about that axis are accepted.
    ANConstraintCone sum = Cone(0.0f, 0.0f, ANConstraintCone::kAxisY, 0.0f);
    EXPECT_TRUE(sum.Add(Cone(0.5f, 0.3f, ANConstraintCone::kAxisX)));
    EXPECT_EQ(sum.muiAxis, ANConstraintCone::kAxisX);
    EXPECT_TRUE(sum.Add(Cone(0.2f, 0.1f, ANConstraintCone::kAxisX)));
    // The angles add up one by one: A is 0.5 + 0.2, the inner angle 0.3 + 0.1 and the twist 0.3 +
    // 0.3.
    EXPECT_FLOAT_EQ(sum.mfHalfA, 0.7f);
    EXPECT_FLOAT_EQ(sum.mfInner, 0.4f);
    EXPECT_FLOAT_EQ(sum.mfTwist, 0.6f);
    // Copied before the refused Add, which must leave the sum unchanged.
    const ANConstraintCone before = sum;
    EXPECT_FALSE(sum.Add(Cone(0.5f, 0.3f, ANConstraintCone::kAxisY)));
    EXPECT_FLOAT_EQ(sum.mfHalfA, before.mfHalfA);
}

TEST_F(ANConstraintTest, SkeletonEntriesGiveHalfAnglesAndTheChildsAxis)
{
    struct Case {
        const char* name;
        unsigned int bone;
        int32_t set;
        bool findAxis;
        bool found;
        uint32_t kind;
        uint32_t axis;
    };
    // The axis comes from the direction to the child bone, but only for a cone and only when asked
    // for; otherwise it stays y. Set -1 means no set, and an index at or past the count is treated
    // the same way.
    const Case cases[] = {
        {"child along x", 1, 0, true, true, ANConstraint::kKindCone, ANConstraintCone::kAxisX},
        {"child along z gives y", 4, 0, true, true, ANConstraint::kKindCone, ANConstraintCone::kAxisY},
        {"without finding the axis", 1, 0, false, true, ANConstraint::kKindCone, ANConstraintCone::kAxisY},
        {"kind-4 entry", 3, 0, true, true, ANConstraint::kKindA, ANConstraintCone::kAxisY},
        {"no entry", 2, 1, true, false, ANConstraint::kKindNone, ANConstraintCone::kAxisY},
        {"no set", 1, -1, true, false, ANConstraint::kKindNone, ANConstraintCone::kAxisY},
        {"set past the count", 1, 2, true, false, ANConstraint::kKindNone, ANConstraintCone::kAxisY},
    };
    for (const Case& c : cases) {
        ANConstraint constraint;
        EXPECT_EQ(constraint.Init(mHandler, c.bone, c.set, c.findAxis), c.found) << c.name;
        EXPECT_EQ(constraint.muiKind, c.kind) << c.name;
        EXPECT_EQ(constraint.mCone.muiAxis, c.axis) << c.name;
        // Only a cone entry fills in the angles. The skeleton stores the full A and B angles,
        // which are halved here, while the twist is taken over as it is.
        if (c.kind == ANConstraint::kKindCone) {
            EXPECT_FLOAT_EQ(constraint.mCone.mfHalfA, kFullA * 0.5f) << c.name;
            EXPECT_FLOAT_EQ(constraint.mCone.mfHalfB, kFullB * 0.5f) << c.name;
            EXPECT_FLOAT_EQ(constraint.mCone.mfInner, kFullB * 0.5f) << c.name;
            EXPECT_FLOAT_EQ(constraint.mCone.mfTwist, kTwist) << c.name;
        }
    }
}

// Without a cone the bone's x axis points at the target; under a cone the
// bone looks at it with its z axis, its main axis (here x, toward the
// child) held within the cone and the look's twist about it limited.
TEST_F(ANConstraintTest, ABoneTurnsToItsTargetPlainlyOrWithinItsCone)
{
    struct Case {
        const char* name;
        unsigned int bone;
        int32_t set;
        BUVector3 target;
        int row;
        BUVector3 axis;
    };
    const float c3 = std::cos(0.3f);
    const float s3 = std::sin(0.3f);
    // Bone i sits at x = i, so the target {2, 0, 1} lies at offset (1, 0, 1) from bone 1. Looking
    // there would tilt the main axis by 45 degrees, about 0.785, and the cone stops it at 0.3. For
    // {1, 5, 0} the look would need a quarter turn about x, and the twist limit stops that at 0.3
    // as well.
    const Case cases[] = {
        {"no constraint", 1, -1, {1, 0, 5}, 0, {0, 0, 1}},
        {"kind 4 turns plainly", 3, 0, {3, 5, 0}, 0, {0, 1, 0}},
        {"inside the cone", 1, 0, {1 + 5 * std::sin(0.2f), 0, 5 * std::cos(0.2f)}, 2,
         {std::sin(0.2f), 0, std::cos(0.2f)}},
        {"the cone holds the main axis", 1, 0, {2, 0, 1}, 0, {c3, 0, -s3}},
        {"and the look follows it", 1, 0, {2, 0, 1}, 2, {s3, 0, c3}},
        {"the twist is limited", 1, 0, {1, 5, 0}, 2, {0, s3, c3}},
    };
    for (const Case& c : cases) {
        ANConstraint constraint;
        // The result is not checked, because the case without a set returns false and its empty
        // constraint is exactly what that case needs.
        constraint.Init(mHandler, c.bone, c.set, true);
        ANProcTargetInfo info(c.bone, mIn.Get());
        info.SetTarget(c.target);
        // A copy, so each case starts from the rest pose and the skeleton's own transforms stay as
        // they are.
        CMTransforms transforms = mpProcSkeleton->GetNodeTransforms()[c.bone];
        ASSERT_TRUE(info.RotateAt(mHandler, constraint, transforms)) << c.name;
        ANJobsBlend::ResetUpdate(*mOut);
        mOut.Set(c.bone, transforms);
        const BUMatrix world = OutWorld(c.bone);
        // Both vectors have unit length, so a dot product within 1e-4 of 1 allows about 0.014
        // radians between them.
        EXPECT_NEAR(world.GetRow(c.row).Dot(c.axis), 1.0f, 1e-4f) << c.name;
        // A proper rotation: the axes stay right-handed.
        EXPECT_NEAR((world.GetRow(0) ^ world.GetRow(1)).Dot(world.GetRow(2)), 1.0f, 1e-4f) << c.name;
        // The bone stays where it was.
        EXPECT_NEAR((world.GetRow(3) - BUVector3(static_cast<float>(c.bone), 0, 0)).Length(), 0.0f, 1e-5f)
            << c.name;
    }
}

TEST_F(ANConstraintTest, WithoutLookTheMainAxisPointsAtTheTargetWithinTheCone)
{
    ANConstraint constraint;
    constraint.Init(mHandler, 1, 0, true);
    struct Case {
        const char* name;
        BUVector3 target;
        BUVector3 x;
    };
    // From bone 1 the first target is 10 along x and 1 toward -z, about 0.1 off the axis and so
    // within 0.3. The others lie a quarter turn away and end on the edge: 0.3 toward z, 0.5 toward
    // y.
    const Case cases[] = {
        {"inside", {11, 0, -1}, BUVector3(10, 0, -1) * (1.0f / BUVector3(10, 0, -1).Length())},
        {"clamped toward -z", {1, 0, -5}, {std::cos(0.3f), 0, -std::sin(0.3f)}},
        {"clamped toward +y", {1, 5, 0}, {std::cos(0.5f), std::sin(0.5f), 0}},
    };
    for (const Case& c : cases) {
        ANProcTargetInfo info(1, mIn.Get());
        info.SetTarget(c.target);
        CMTransforms transforms = mpProcSkeleton->GetNodeTransforms()[1];
        ASSERT_TRUE(info.RotateChild(mHandler, constraint, transforms)) << c.name;
        ANJobsBlend::ResetUpdate(*mOut);
        mOut.Set(1, transforms);
        const BUMatrix world = OutWorld(1);
        EXPECT_NEAR(world.GetRow(0).Dot(c.x), 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR((world.GetRow(0) ^ world.GetRow(1)).Dot(world.GetRow(2)), 1.0f, 1e-4f) << c.name;
    }
}

TEST_F(ANConstraintTest, ATargetOnTheBoneLeavesItsRotation)
{
    ANProcTargetInfo info(1, mIn.Get());
    // Only 0.00001 from the bone, too close to give a direction. The call must report false and
    // leave the rotation at identity, whose w is 1.
    info.SetTarget(BUVector3(1.0f, 0.00001f, 0.0f));
    CMTransforms transforms = mpProcSkeleton->GetNodeTransforms()[1];
    EXPECT_FALSE(info.RotateToTarget(mHandler, transforms, 0));
    EXPECT_FLOAT_EQ(transforms.mafRotation[3], 1.0f);
    ANConstraint cone;
    cone.Init(mHandler, 1, 0, true);
    // The same rule on the cone path, this time at a distance of exactly zero.
    info.SetTarget(BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(info.RotateAt(mHandler, cone, transforms));
    EXPECT_FLOAT_EQ(transforms.mafRotation[3], 1.0f);
}

} // namespace

} // namespace ANConstraintTest_cpp

// Bone matrices as a pose being built would place them, and the look-ups
// on the skeleton.
#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "ANHierarchyFixture.h"
#include "ANPoseFixture.h"

namespace ANUtilsTest_cpp {

namespace {

constexpr float kTolerance = 1e-4f;

// 0 root, 1 and 3 under 0, 2 under 1.
class ANUtilsTest : public ANHierarchyTest {
protected:
    void SetUp() override
    {
        ANHierarchyTest::SetUp();
        // The list gives each bone's parent, with 0xFFFF for the root. If this fails, the fatal
        // assertion keeps the test body from running without a skeleton.
        ASSERT_NE(LoadTree({0xFFFF, 0, 1, 0}, 0x4F1), nullptr);
        // Fills the world matrices from the locals. The tests compare against mWorld, so this has
        // to come after the skeleton is loaded.
        mHandler.HierarchyUpdate(0, false);
    }
};

TEST_F(ANUtilsTest, AnEmptyBufferGivesTheCurrentObjectSpaceMatrix)
{
    // No bone is set in this pose, so every matrix has to come from the handler's current bones.
    TestPose empty(4, 0);
    for (unsigned int bone = 0; bone < 4; ++bone) {
        BUMatrix m;
        ANUtils::ComputeObjSpaceMatrix(mHandler, *empty, bone, &m);
        EXPECT_TRUE(m.IsIdentical(mFrames[bone].mWorld, kTolerance)) << "bone " << bone;
    }
}

TEST_F(ANUtilsTest, AChangedBoneMidChainReplacesOnlyItsOwnLocal)
{
    TestPose pose(4, 0);
    // Bone 1 at (0, 5, 0) from its parent: bone 2 follows, bone 3 does not.
    CMTransforms moved = Transform(0.0f);
    moved.mafTranslation[0] = 0.0f;
    moved.mafTranslation[1] = 5.0f;
    moved.mafTranslation[2] = 0.0f;
    pose.Set(1, moved);
    BUMatrix m;
    ANUtils::ComputeObjSpaceMatrix(mHandler, *pose, 2, &m);
    // Bone 1 now adds nothing to x, so the 2 comes from the current locals of the other bones in
    // the chain, while the 5 in y comes from the pose.
    EXPECT_NEAR(m.m[3][0], 2.0f, kTolerance);
    EXPECT_NEAR(m.m[3][1], 5.0f, kTolerance);
    ANUtils::ComputeObjSpaceMatrix(mHandler, *pose, 3, &m);
    EXPECT_TRUE(m.IsIdentical(mFrames[3].mWorld, kTolerance));
}

TEST_F(ANUtilsTest, ChildrenAreFoundFromAStartAndNoneIs255)
{
    EXPECT_EQ(ANUtils::FindChild(mHandler, 0, ANUtils::kFromNextBone), 1u);
    // The search starts at bone 2, whose parent is 1, and goes on to bone 3, whose parent is 0. A
    // start past the last bone, such as 99, finds nothing.
    EXPECT_EQ(ANUtils::FindChild(mHandler, 0, 2), 3u);
    EXPECT_EQ(ANUtils::FindChild(mHandler, 3, ANUtils::kFromNextBone), ANUtils::kNoBone) << "the last bone";
    EXPECT_EQ(ANUtils::FindChild(mHandler, 2, 99), ANUtils::kNoBone);
}

TEST_F(ANUtilsTest, CurrentBonesFillABufferThatRebuildsTheirMatrices)
{
    TestPose pose(4, 0);
    ANUtils::FillBufferWithCurrentBonePos(mHandler, *pose);
    EXPECT_EQ(pose->muiState, ANAnimBuffer::kStateWritten);
    for (unsigned int bone = 0; bone < 4; ++bone) {
        ASSERT_TRUE(pose->IsPresent(bone));
        BUMatrix m;
        ANUtils::MatrixFromTransforms(pose->mpTransforms[bone], m);
        // The buffer holds parent-relative transforms, so the comparison is with mLocal and not
        // mWorld.
        EXPECT_TRUE(m.IsIdentical(mFrames[bone].mLocal, kTolerance)) << "bone " << bone;
    }
}

TEST(ANUtilsGeometry, AVectorAlongTheNormalHasNoInPlanePart)
{
    BUVector3 inPlane;
    BUVector3 along;
    ANUtils::ProjectOnPlane(BUVector3(0, 3, 0), BUVector3(0, 1, 0), inPlane, along);
    EXPECT_EQ(inPlane, BUVector3(0, 0, 0));
    EXPECT_EQ(along, BUVector3(0, 3, 0));
    // The part along the normal is (2, 3, 0) · (0, 1, 0) = 3 times the normal, or (0, 3, 0).
    // Taking it away leaves (2, 0, 0) in the plane.
    ANUtils::ProjectOnPlane(BUVector3(2, 3, 0), BUVector3(0, 1, 0), inPlane, along);
    EXPECT_EQ(inPlane, BUVector3(2, 0, 0));
}

} // namespace

} // namespace ANUtilsTest_cpp

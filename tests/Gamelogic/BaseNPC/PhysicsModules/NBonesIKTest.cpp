// N-bones inverse kinematics on a bone-table stand-in of a 3D object: body,
// hip and a four-bone leg. The skeleton's slots and write-back, the model's
// reach table, and solves: out of reach, inside the shortest reach, on the
// way, blended with the animation, and with the hip turned to the target.
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIK.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKModel.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKSkeleton.h"
#include "Gamelogic/Main/Math/MathTestUtil.h"

namespace NBonesIKTest_cpp {

namespace {

// Absolute tolerance. It suits values that come from exact steps; solves that land between the
// ends of the reach table are compared with 0.05 instead.
constexpr float kEps = 1e-4f;
constexpr GameObjHandle kRobot = 0x00120034u;
constexpr uint32_t kNoBone = GLAPI3dObj::kNoBone;

// Bone indices of the rig: body, hip, then the leg from its root to the foot.
enum Bone : uint32_t { BODY = 0, HIP = 1, LEG0 = 2, LEG1 = 3, LEG2 = 4, FOOT = 5, BONE_COUNT = 6 };
// Indexed by Bone. The four leg names have to stay next to each other, because SetUp passes
// &kNames[LEG0] with a count of 4 as the whole chain.
constexpr uint32_t kNames[BONE_COUNT] = {0xB0D70000u, 0x41900001u, 0x1E600002u, 0x1E600003u, 0x1E600004u, 0xF0070005u};
// Each parent has a lower index than its child, so walking the indices upward visits parents
// first.
constexpr uint32_t kParents[BONE_COUNT] = {kNoBone, BODY, HIP, LEG0, LEG1, LEG2};
// The leg's segments: its bones sit 4, 3 and 2 along their parent's z.
constexpr float kSegments[3] = {4.0f, 3.0f, 2.0f};
// The sum of kSegments, 4 + 3 + 2: the distance from LEG0 to FOOT when no bone bends.
constexpr float kStraightReach = 9.0f;
// In radians. Being non-zero, it keeps the rest pose apart from the straight pose, so a model that
// merely handed back the rest matrices would fail the straight-pose check.
constexpr float kKneeAngle = 0.1f;

// Stands in for the engine's object with plain arrays: bone reads come from mLocals and bone
// writes land in mWrites. Since writes never reach mLocals, the animation pose stays the same
// through any number of solves.
class NBonesIKTest : public ::testing::Test {
protected:
    // The order matters: the bone table and both API pointers have to be in place before the
    // skeleton is initialised, the chain is set before the model is built from it, and the model
    // is attached last.
    void SetUp() override
    {
        // The callbacks below capture nothing, so this static pointer is their only way to the
        // running fixture.
        spTest = this;
        // The leg bones bend a little about y at rest (knees); the curled
        // pose folds their x axes most of the way round to -x.
        BXMatrix4 knee = BXMatrix4::sIdentity;
        knee.Rotate(BXVector3::sUnitY, kKneeAngle);
        mLocals[BODY] = BXMatrix4::sIdentity;
        mLocals[HIP] =
            BXMatrix4::FromRows(BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ, BXVector3(2.0f, 0.0f, 0.0f));
        mLocals[LEG0] =
            BXMatrix4::FromRows(BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ, BXVector3(0.0f, 0.0f, 1.0f));
        // Gives LEG1 the offset 4, LEG2 the offset 3 and FOOT the offset 2, all with the same knee
        // bend.
        for (uint32_t i = 0; i < 3; ++i)
            mLocals[LEG1 + i] = BXMatrix4::FromRows(knee.GetRow(0), knee.GetRow(1), knee.GetRow(2),
                                                    BXVector3(0.0f, 0.0f, kSegments[i]));

        mSavedObject = gpAPI3dObj;
        mObject = API3dObj{};
        mObject.FillNotInit();
        mObject.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            for (uint32_t i = 0; i < BONE_COUNT; ++i) {
                if (kNames[i] == crc)
                    return i;
            }
            return kNoBone;
        };
        mObject.BoneGetParent = [](GameObjHandle, GetObjParams*, uint32_t bone) -> uint32_t {
            return bone < BONE_COUNT ? kParents[bone] : kNoBone;
        };
        // Indexes mLocals without a range check, so the bone has to be below BONE_COUNT.
        mObject.BoneGetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                     BUVector3* z, BUVector3* position) {
            const BXMatrix4& m = spTest->mLocals[bone];
            *x = m.GetRow(0);
            *y = m.GetRow(1);
            *z = m.GetRow(2);
            *position = m.GetTranslation();
        };
        // The interface passes only the y and z axes, so x is rebuilt as their cross product. That
        // matches the original row only for orthonormal, right-handed axes, which the rig's
        // matrices have.
        mObject.BoneSetLocalPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, const BUVector3* y,
                                     const BUVector3* z, const BUVector3* position) {
            EXPECT_EQ(object, kRobot);
            spTest->mWrites[bone] = BXMatrix4::FromRows(BXVector3(*y) ^ BXVector3(*z), *y, *z, *position);
        };
        gpAPI3dObj = &mObject;
        mSavedUtil = gpAPIUtil;
        mUtilFamily.Init();
        // Works on a copy of the table, so replacing the two buffer functions leaves the family's
        // own entries alone.
        mUtil = *mUtilFamily.GetAPI();
        mUtil.GetWorkBuffer = [](uint32_t size) { return std::malloc(size); };
        mUtil.FreeWorkBuffer = [](uint32_t, void* block) { std::free(block); };
        gpAPIUtil = &mUtil;

        // Given out of order: the skeleton sorts them.
        const uint32_t names[] = {kNames[FOOT], kNames[LEG0], kNames[BODY], kNames[LEG2], kNames[LEG1], kNames[HIP]};
        mSkeleton.Initialize(kRobot, BONE_COUNT, names);
        mIK.SetBonesList(&mSkeleton, 4, &kNames[LEG0]);
        mModel.Initalize(mIK);
        mIK.SetModel(&mModel);
        // Full weight, so the solved pose replaces the animation unless a test lowers it.
        mIK.mfIKFactor = 1.0f;

        // A body both turned and moved makes a mix-up of local and world space show in the
        // results.
        mBody = BXMatrix4::sIdentity;
        mBody.Rotate(BXVector3::sUnitY, 0.3f);
        mBody.SetTranslation(BXVector3(5.0f, 1.0f, -2.0f));
    }

    void TearDown() override
    {
        // Both globals point at members of this fixture and would dangle once it is destroyed.
        gpAPI3dObj = mSavedObject;
        gpAPIUtil = mSavedUtil;
        spTest = nullptr;
    }

    // The chain root's world frame with no hip: the leg hangs from the body.
    BXVector3 Root() const { return (mLocals[LEG0] * mBody).GetTranslation(); }

    // The foot's world position through the skeleton's matrices.
    BXVector3 FootThroughSkeleton(const BXMatrix4& hang) const
    {
        // Matrices are row-based, so a world matrix is local * parent and each bone multiplies
        // from the left. The argument is the frame LEG0 hangs from: the body when no hip is set,
        // otherwise the turned hip.
        BXMatrix4 world = hang;
        for (uint32_t bone = LEG0; bone <= FOOT; ++bone)
            world = mSkeleton.GetLocalMatrix(mSkeleton.GetSkeletonBoneIndex(bone)) * world;
        return world.GetTranslation();
    }

    BXMatrix4 mLocals[BONE_COUNT];
    // Keeps the last write for each bone, so its size is the number of different bones written,
    // not the number of calls.
    std::map<uint32_t, BXMatrix4> mWrites;
    NBonesIKSkeleton mSkeleton;
    NBonesIKModel mModel;
    NBonesIK mIK;
    BXMatrix4 mBody;

    static inline NBonesIKTest* spTest = nullptr;
    GLAPIUtil mUtilFamily;
    APIUtil mUtil{};
    APIUtil* mSavedUtil = nullptr;
    API3dObj mObject{};
    API3dObj* mSavedObject = nullptr;
};

} // namespace

TEST_F(NBonesIKTest, SkeletonSlotsParentsAndWriteBack)
{
    ASSERT_EQ(mSkeleton.GetCount(), BONE_COUNT);
    // All six bones are in the skeleton and sorted, so slot and bone index coincide here.
    for (uint32_t slot = 0; slot < BONE_COUNT; ++slot) {
        EXPECT_EQ(mSkeleton.GetBone(static_cast<int32_t>(slot)), slot);
        // The skeleton reports a missing parent as -1, not as kNoBone.
        const int32_t parent = kParents[slot] == kNoBone ? -1 : static_cast<int32_t>(kParents[slot]);
        EXPECT_EQ(mSkeleton.GetParent(static_cast<int32_t>(slot)), parent);
        EXPECT_TRUE(Near(mSkeleton.GetLocalMatrix(static_cast<int32_t>(slot)), mLocals[slot], kEps));
    }
    EXPECT_EQ(mSkeleton.GetSkeletonBoneIndex(17), -1);
    EXPECT_EQ(mSkeleton.GetSkeletonBoneIndex(LEG2), static_cast<int32_t>(LEG2));

    // Touching from LEG1 up to the root marks LEG1, LEG0, HIP and BODY, hence the four writes
    // expected below. The update writes only touched slots and then clears their marks.
    mSkeleton.TouchFromToRoot(mSkeleton.GetSkeletonBoneIndex(LEG1));
    for (uint32_t slot = 0; slot < BONE_COUNT; ++slot)
        EXPECT_EQ(mSkeleton.IsTouched(static_cast<int32_t>(slot)), slot <= LEG1) << slot;
    mSkeleton.ForceLocalMatricesUpdate();
    EXPECT_EQ(mWrites.size(), 4u);
    EXPECT_EQ(mWrites.count(LEG2), 0u);
    EXPECT_TRUE(Near(mWrites.at(LEG1), mLocals[LEG1], kEps));
    for (uint32_t slot = 0; slot < BONE_COUNT; ++slot)
        EXPECT_FALSE(mSkeleton.IsTouched(static_cast<int32_t>(slot))) << slot;
}

TEST_F(NBonesIKTest, ReachTableGrowsFromCurledToStraight)
{
    ASSERT_EQ(mModel.GetBoneCount(), 4u);
    EXPECT_NEAR(mModel.GetMaxReach(), kStraightReach, kEps);
    EXPECT_LT(mModel.GetMinReach(), kStraightReach * 0.6f);
    EXPECT_NEAR(mModel.GetRange() * mModel.GetInvRange(), 1.0f, kEps);
    // Strict growth matters because a distance must lead back to a single pose.
    for (uint32_t i = 1; i < NBonesIKModel::kuiSampleCount; ++i)
        EXPECT_GT(mModel.GetEndDistance(i), mModel.GetEndDistance(i - 1)) << i;
    // The straight pose keeps each bone's offset with no turn of its own.
    for (uint32_t j = 1; j < 4; ++j) {
        // Here 1.0 means straight, the opposite sense to GetCurlRatio, which is 0 for a straight
        // leg. Bone j sits at the end of segment j - 1.
        BXMatrix4 straight;
        mModel.ComputeBoneMatrix(straight, j, 1.0f);
        EXPECT_TRUE(Near(straight,
                         BXMatrix4::FromRows(BXVector3::sUnitX, BXVector3::sUnitY, BXVector3::sUnitZ,
                                             BXVector3(0.0f, 0.0f, kSegments[j - 1])),
                         kEps));
    }
}

TEST_F(NBonesIKTest, SolvesAcrossTheReach)
{
    struct Case {
        const char* mName;
        float mfDistance;
        float mfCurl;
        float mfSolved;
        float mfEndError;
    };
    // Targets outside the reach are clamped: at 20 the leg stops at 9 with curl 0, and at half the
    // shortest reach it stays at the shortest with curl 1. The middle of the range gives curl 0.5.
    const float minReach = mModel.GetMinReach();
    const float mid = minReach + mModel.GetRange() * 0.5f;
    const std::vector<Case> cases = {
        {"beyond the longest reach", 20.0f, 0.0f, kStraightReach, kEps},
        {"inside the shortest reach", minReach * 0.5f, 1.0f, minReach, kEps},
        {"half way", mid, 0.5f, mid, 0.05f},
    };
    BXVector3 direction(0.4f, -1.0f, 0.3f);
    direction.Normalize();
    for (const Case& c : cases) {
        const BXVector3 target = Root() + direction * c.mfDistance;
        BXVector3 end;
        mIK.Compute(target, mBody, &end, nullptr, 0.0f, 0.0f);
        EXPECT_NEAR(mIK.GetCurlRatio(), c.mfCurl, kEps) << c.mName;
        EXPECT_NEAR(mIK.GetSolvedDistance(), c.mfSolved, kEps) << c.mName;
        // The end lies toward the target at the solved distance, and the
        // written bones put the foot there.
        EXPECT_TRUE(Near(end, Root() + direction * c.mfSolved, c.mfEndError)) << c.mName;
        EXPECT_TRUE(Near(end, mIK.GetEnd(), kEps)) << c.mName;
        EXPECT_TRUE(Near(FootThroughSkeleton(mBody), end, c.mfEndError)) << c.mName;
        for (uint32_t bone = LEG0; bone <= FOOT; ++bone)
            EXPECT_TRUE(mSkeleton.IsTouched(static_cast<int32_t>(bone))) << c.mName;
        EXPECT_FALSE(mSkeleton.IsTouched(static_cast<int32_t>(HIP))) << c.mName;
        // Clears the touched marks, so the next case's checks see only its own solve.
        mSkeleton.ForceLocalMatricesUpdate();
    }
}

TEST_F(NBonesIKTest, IKFactorBlendsWithTheAnimation)
{
    // About 6.4 from the root (the root of 1 + 36 + 4), well within reach, so neither end of the
    // range clamps the solve.
    const BXVector3 target = Root() + BXVector3(1.0f, -6.0f, 2.0f);
    mIK.Compute(target, mBody, nullptr, nullptr, 0.0f, 0.0f);
    BXMatrix4 solved[BONE_COUNT];
    for (uint32_t bone = LEG0; bone <= FOOT; ++bone)
        solved[bone] = mSkeleton.GetLocalMatrix(static_cast<int32_t>(bone));
    mSkeleton.ForceLocalMatricesUpdate();

    mIK.mfIKFactor = 0.5f;
    mIK.Compute(target, mBody, nullptr, nullptr, 0.0f, 0.0f);
    // The blend starts from the animation pose in mLocals, not from the previous solve.
    for (uint32_t bone = LEG0; bone <= FOOT; ++bone) {
        BXMatrix4 half;
        half.Lerp(mLocals[bone], solved[bone], 0.5f);
        EXPECT_TRUE(Near(mSkeleton.GetLocalMatrix(static_cast<int32_t>(bone)), half, kEps)) << bone;
    }
    mSkeleton.ForceLocalMatricesUpdate();

    // Factor 0 leaves everything to the animation.
    mWrites.clear();
    // The map had to be emptied first, as the earlier updates recorded the leg bones. With factor
    // 0 no bone is touched, so the update writes nothing.
    mIK.mfIKFactor = 0.0f;
    mIK.Compute(target, mBody, nullptr, nullptr, 0.0f, 0.0f);
    mSkeleton.ForceLocalMatricesUpdate();
    EXPECT_TRUE(mWrites.empty());
}

TEST_F(NBonesIKTest, HipTurnsTowardTheTarget)
{
    const int32_t hip = mSkeleton.GetSkeletonBoneIndex(HIP);
    mIK.SetHip(hip, mSkeleton.GetLocalMatrix(hip));
    const BXMatrix4 restHip = mLocals[HIP] * mBody;
    // In the hip's y-z plane the target is 5 away (3 and -4). Turning about x keeps that length
    // and the x of 0.5, so the target ends up near (0.5, 0, -5) in the turned frame. LEG0 sits at
    // z = 1 there, leaving about 6.02 to reach.
    const BXVector3 target = restHip.TransformPoint(BXVector3(0.5f, 3.0f, -4.0f));
    BXVector3 end;
    mIK.Compute(target, mBody, &end, nullptr, 0.0f, 0.0f);
    ASSERT_TRUE(mSkeleton.IsTouched(hip));
    // The hip turned about its x axis only; its -z now looks at the target
    // seen in its y-z plane.
    const BXMatrix4 turnedHip = mSkeleton.GetLocalMatrix(hip) * mBody;
    EXPECT_TRUE(Near(turnedHip.GetRow(0), restHip.GetRow(0), kEps));
    const BXVector3 local = turnedHip.GlobalToLocalPoint(target);
    EXPECT_NEAR(local.y, 0.0f, kEps);
    EXPECT_LT(local.z, 0.0f);
    // The leg hangs from the turned hip and reaches the target.
    EXPECT_TRUE(Near(end, target, 0.05f));
    EXPECT_TRUE(Near(FootThroughSkeleton(turnedHip), end, 0.05f));
}

TEST_F(NBonesIKTest, ShortenBendsTheChainMoreForTheSameEnd)
{
    // At 7 from the root the leg has slack, so there is room to bend further.
    const BXVector3 target = Root() + BXVector3(0.0f, -7.0f, 0.0f);
    mIK.Compute(target, mBody, nullptr, nullptr, 0.0f, 0.0f);
    const float straighter = mIK.GetCurlRatio();
    BXVector3 end;
    // The fifth argument, 1 here and 0 before, raises the curl while the foot must still arrive at
    // the target.
    mIK.Compute(target, mBody, &end, nullptr, 1.0f, 0.0f);
    EXPECT_GT(mIK.GetCurlRatio(), straighter);
    EXPECT_TRUE(Near(end, target, 0.05f));
}

} // namespace NBonesIKTest_cpp

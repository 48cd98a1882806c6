// A cutscene that drives its actor's root: the root's motion moves the
// object itself while bone 0 keeps the pose the animation gives it under
// the cutscene's placement; a degenerate root places nothing.
#include <cstring>

#include <gtest/gtest.h>

#include "ANCutSceneObjectFixture.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/CMHierarchyNode.h"

namespace ANCutSceneRootTest_cpp {

namespace {

constexpr float kEps = 1e-3f;
constexpr float kPlacementX = 5.0f;

class ANCutSceneRootTest : public ANCutSceneObjectTest {
protected:
    void SetUp() override
    {
        ANCutSceneObjectTest::SetUp();
        static const bool pools = (PSRigidBodyGO::StaticInit(), true);
        (void)pools;
    }

    // The actor enters driving its root, placed a quarter turn about y at
    // (kPlacementX, 0, 0).
    void DriveRoot()
    {
        mAnswer = [](unsigned int id, void* payload) {
            if (id != ANCutSceneObject::kMsgStart)
                return;
            auto* start = static_cast<CutSceneObjectStart_MsgData*>(payload);
            start->muiFlags |= CutSceneObjectStart_MsgData::kFlagDriveRoot;
            const float rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
            for (int i = 0; i < 9; ++i)
                start->mafRotation[i] = rows[i];
            start->mafPosition[0] = kPlacementX;
        };
    }

    // Bone 0 where it is drawn: its frame placed by the object.
    BUVector3 PlacedRoot() const
    {
        BUMatrix placed;
        mFrames[0].mWorld.Multiply(placed, mpActor->worldMatrix);
        return placed.GetRow(3);
    }
};

TEST_F(ANCutSceneRootTest, TheRootMovesTheObjectAndBoneZeroStaysWhereTheAnimationPutsIt)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    DriveRoot();
    mpActor->SetPhysic(new PSRigidBodyGO);
    const CutsceneHandle handle = Play();
    ASSERT_NE(handle, kNoCutsceneHandle);
    RunTo(handle, 0.4f);
    mpActor->physicBody->muiPhysicFlags = 0;
    Step();
    ASSERT_EQ(ObjectOf(handle)->mucState, ANCutSceneObject::kStatePlaying);
    ASSERT_NE(mpActor->flags3d & ANCutSceneObject::kRootFollowMark, 0u);
    // The root runs x from 10 to 20 over its first second; the part began 0.1 s ago.
    for (const float rootX : {11.0f, 13.0f, 15.0f}) {
        EXPECT_NEAR(ActorX(), rootX, kEps) << "the object stands at the root";
        EXPECT_NEAR(mpActor->worldMatrix.m[3][2], 0.0f, kEps);
        // Root then placement: (rootX, 0, 0) turned onto -z, then moved.
        const BUVector3 placed = PlacedRoot();
        EXPECT_NEAR(placed.x, kPlacementX, kEps) << rootX;
        EXPECT_NEAR(placed.z, -rootX, kEps) << rootX;
        const BUMatrix& last = ObjectOf(handle)->GetLastRoot();
        EXPECT_NEAR(last.m[3][0], rootX, kEps) << "the cutscene object keeps the root it placed";
        EXPECT_NE(mpActor->physicBody->muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate, 0u);
        Step();
    }
}

TEST_F(ANCutSceneRootTest, ARootWithoutAxesPlacesNothing)
{
    mpActor->flags3d |= ANCutSceneObject::kRootFollowMark;
    mpActor->worldMatrix.SetIdentity();
    mpActor->worldMatrix.m[3][0] = 7.0f;
    const BUMatrix before = mFrames[0].mLocal;
    CMTransforms root;
    root.mafTranslation[0] = 3.0f;
    root.mafRotation[3] = 1.0f;
    mHandler.UpdateCutSceneObjectPos(&root);
    EXPECT_NEAR(ActorX(), 7.0f, kEps);
    EXPECT_EQ(std::memcmp(mFrames[0].mLocal.m, before.m, sizeof(before.m)), 0) << "bone 0 untouched";

    root.mafScale[0] = root.mafScale[1] = root.mafScale[2] = 1.0f;
    mHandler.UpdateCutSceneObjectPos(&root);
    EXPECT_NEAR(ActorX(), 3.0f, kEps) << "a whole root places the object";
}

} // namespace

} // namespace ANCutSceneRootTest_cpp

// Primitives moved by animation: after the owner's skeleton is posed, a
// primitive whose bone matrix changed is marked moved and takes the new
// matrix, and the body is woken to refresh its contacts.
#include <gtest/gtest.h>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSColModelFixture.h"

namespace PSRigidBodyGOMovedPrimsTest_cpp {

namespace {

// Poses a two-bone skeleton by writing its matrices directly, then checks what UpdateMovedColPrims
// makes of the difference between each bone and the matrix its primitive last stored. SetUp puts
// the bones at the identity and ties one primitive to each, under a sleeping body. The tests then
// shift a bone or a stored matrix, run the update once per case and read the primitive's flags,
// the body's flags and its activation state.
class PSRigidBodyGOMovedPrimsTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        UseResources();
        BUMatrix identity;
        identity.SetIdentity();
        mObject = Boned({identity, identity});
        mBody.SetOwner(mObject);
        mModel.Prim(0).frameIndex = 0;
        mModel.Prim(1).frameIndex = 1;
        mBody.mpColModel = &mModel.model;
        // State, timer and both flag words start at values the wake-up has to change, so a call
        // that does nothing cannot pass the first test.
        mBody.mActivationState = PSBody::kStateSleeping;
        mBody.mfDeactivationTimer = 1.5f;
        mBody.muiBodyFlags = PSBody::kBodyFlagMoved;
        // Assigned, not or-ed: a fresh body already carries the out-of-date flag, which would hide
        // whether the update set it.
        mBody.muiPhysicFlags = PSRigidBody::kPhysicCenterOfMassComputed;
    }

    void TearDown() override
    {
        // The body is a member and outlives this call, so it lets go of its owner before the base
        // fixture is torn down.
        mBody.SetOwner(nullptr);
        GOGameObjPhysicFixture::TearDown();
    }

    BUMatrix& Bone(unsigned index) { return mObject->sourceInfo->frames[index].mWorld; }

    GO3dObj* mObject = nullptr;
    PSColModelFixture::BuiltModel mModel{PSColModelFixture::Shapeless(2)};
    PSRigidBodyGO mBody;
};

TEST_F(PSRigidBodyGOMovedPrimsTest, BoneMovedBeyondTheToleranceMarksItsPrimitiveAndWakesTheBody)
{
    Bone(1).SetRow(3, BUVector3(0.1f, 0.0f, 0.0f));
    mBody.UpdateMovedColPrims();

    EXPECT_EQ(mModel.Prim(0).primFlags & PSObjColPrim::kFlagMoved, 0u);
    EXPECT_NE(mModel.Prim(1).primFlags & PSObjColPrim::kFlagMoved, 0u);
    EXPECT_EQ(mModel.Prim(1).boneMatrix.GetRow(3), BUVector3(0.1f, 0.0f, 0.0f));
    // An exact comparison: besides the two new flags it shows that the computed centre of mass is
    // dropped.
    EXPECT_EQ(mBody.muiPhysicFlags, PSRigidBody::kPhysicPrimsOutOfDate | PSRigidBody::kPhysicPrimsMoved);
    EXPECT_EQ(mBody.mActivationState, PSBody::kStateActive);
    EXPECT_EQ(mBody.mfDeactivationTimer, 0.0f);
    EXPECT_EQ(mBody.muiBodyFlags & PSBody::kBodyFlagMoved, 0u);
}

TEST_F(PSRigidBodyGOMovedPrimsTest, SmallChangesUnboundAndInactivePrimitivesMoveNothing)
{
    struct Case {
        const char* name;
        uint8_t frameIndex;
        uint32_t primFlags;
        float shift;
    };
    // The last three cases use 0.1, the shift that marks a primitive in the test above, so only
    // the bone index or the missing enabled flag can hold them back. Index 7 exceeds the two
    // bones.
    const Case cases[] = {
        {"within the tolerance", 1, PSObjColPrim::kFlagEnabled, 0.0005f},
        {"without a bone", PSObjColPrim::kNoFrameIndex, PSObjColPrim::kFlagEnabled, 0.1f},
        {"bone beyond the skeleton", 7, PSObjColPrim::kFlagEnabled, 0.1f},
        {"inactive primitive", 1, 0, 0.1f},
    };
    for (const Case& c : cases) {
        mModel.Prim(1).frameIndex = c.frameIndex;
        mModel.Prim(1).primFlags = c.primFlags;
        Bone(1).SetRow(3, BUVector3(c.shift, 0.0f, 0.0f));
        mBody.UpdateMovedColPrims();
        EXPECT_EQ(mModel.Prim(1).primFlags & PSObjColPrim::kFlagMoved, 0u) << c.name;
        EXPECT_EQ(mBody.muiPhysicFlags, PSRigidBody::kPhysicCenterOfMassComputed) << c.name;
        EXPECT_EQ(mBody.mActivationState, PSBody::kStateSleeping) << c.name;
    }
}

TEST_F(PSRigidBodyGOMovedPrimsTest, BodyThatNeverSleepsOrIsOutsideKeepsItsState)
{
    for (PSBody::ActivationState state : {PSBody::kStateNeverSleeps, PSBody::kStateOutside}) {
        mBody.mActivationState = state;
        // Here the bone stays put and the stored matrix is shifted, since only their difference
        // counts. The update overwrites that matrix with the bone's, so each state needs the shift
        // again.
        mModel.Prim(0).boneMatrix.SetRow(3, BUVector3(0.0f, 5.0f, 0.0f));
        mBody.UpdateMovedColPrims();
        EXPECT_NE(mModel.Prim(0).primFlags & PSObjColPrim::kFlagMoved, 0u);
        EXPECT_EQ(mBody.mActivationState, state);
        EXPECT_NE(mBody.muiPhysicFlags & PSRigidBody::kPhysicPrimsMoved, 0u);
    }
}

} // namespace

} // namespace PSRigidBodyGOMovedPrimsTest_cpp

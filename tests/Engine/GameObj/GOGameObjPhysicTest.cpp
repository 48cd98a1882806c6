// Physics of game objects: registration of bodies and primitive groups,
// primitives by index, body flags while attached, the key primitive on
// leaving a parent, and what SetPos and a parent's move tell the body.
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/Physic/PSColModelFixture.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "GOGameObjPhysicFixture.h"

namespace GOGameObjPhysicTest_cpp {

namespace {

class GOGameObjPhysicTest : public GOGameObjPhysicFixture {
protected:
    // The body is handed to the object through SetPhysic and no test deletes it. The returned
    // pointer is there for inspection and is usable only as long as the object keeps the body.
    static PSRigidBodyGO* GiveBody(GOGameObj* object)
    {
        PSRigidBodyGO* body = new PSRigidBodyGO;
        object->SetPhysic(body);
        return body;
    }

    // Writes the object's fields directly and registers nothing with physics; that is left to
    // Activate or to the test. The count is stored in a uint8_t, so it must not exceed 255.
    static PSPrimGroup* GivePrims(GOGameObj* object, unsigned count)
    {
        PSPrimGroup* group = new PSPrimGroup;
        for (unsigned i = 0; i < count; ++i)
            group->AddPrim(new PSRigidBodyPrim);
        object->physicPrims = group;
        object->physicPrimCount = static_cast<uint8_t>(count);
        return group;
    }
};

TEST_F(GOGameObjPhysicTest, RegisterTakesBodyAndPrimitivesIntoPhysicsAndUnregisterDropsThePrimitives)
{
    // Created inactive, so that the body and the primitives are in place before Activate registers
    // the object.
    GOGameObj* object = Listed(GAMEOBJ_BASE, false);
    PSRigidBodyGO* body = GiveBody(object);
    PSPrimGroup* group = GivePrims(object, 2);

    object->Activate();
    EXPECT_TRUE(body->IsRegistered());
    EXPECT_TRUE(group->IsRegistered());
    // The group counts as one entry whatever it holds: one body plus one group makes 2, and the
    // two primitives inside are not counted.
    EXPECT_EQ(mPhysics->GetRegisteredCount(), 2u);

    object->DeActivate(false);
    EXPECT_FALSE(body->IsRegistered());
    // The object has let go of its group here, so the local group pointer must not be used from
    // this point on. The body stays with the object and can still be asked.
    EXPECT_EQ(object->physicPrims, nullptr);
    EXPECT_EQ(mPhysics->GetRegisteredCount(), 0u);
}

TEST_F(GOGameObjPhysicTest, DestroyingARegisteredObjectLeavesNothingInPhysics)
{
    GOGameObj* object = Listed(GAMEOBJ_BASE, false);
    GiveBody(object);
    GivePrims(object, 1);
    object->Activate();
    ASSERT_EQ(mPhysics->GetRegisteredCount(), 2u);
    // Kill only files a request. The object is destroyed when the requests are processed, and its
    // body and group have to leave physics at that moment.
    object->Kill();
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(mPhysics->GetRegisteredCount(), 0u);
}

TEST_F(GOGameObjPhysicTest, PrimitivesByIndexAndTheirRelease)
{
    GOGameObj* object = Loose();
    EXPECT_EQ(object->GetPhysicPrim(0), nullptr);
    PSPrimGroup* group = GivePrims(object, 3);
    EXPECT_EQ(object->GetNbPhysicPrim(), 3u);
    EXPECT_EQ(object->GetPhysicPrim(2), group->GetPrim(2));
    // Rules out that the comparison before it passed because both sides were null.
    EXPECT_NE(object->GetPhysicPrim(2), nullptr);
    EXPECT_EQ(object->GetPhysicPrim(3), nullptr);
    // Registered directly, as the loose object never goes through Activate. Releasing must take
    // the group out of physics before dropping it, or the count would stay at 1.
    mPhysics->Register(group, true);
    object->ReleasePhysicPrims(true);
    EXPECT_EQ(object->physicPrims, nullptr);
    EXPECT_EQ(mPhysics->GetRegisteredCount(), 0u);
    // With no group left, a second release has to do nothing.
    object->ReleasePhysicPrims(true);
}

// Attaching fixes a body with inverse mass 0, and also one with sub-records unless
// kPhysicKeepDynamicWithParent is set. That flag answers only the sub-record reason: with inverse
// mass 0 and 2 sub-records the body is fixed in spite of it.
TEST_F(GOGameObjPhysicTest, AttachedBodyIsMarkedFixedByMassOrSubRecord)
{
    struct Case {
        float inverseMass;
        unsigned subRecordCount;
        uint32_t bodyFlags;
        bool fixed;
    };
    const Case cases[] = {
        {1.0f, 0, 0, false},
        {0.0f, 0, 0, true},
        {1.0f, 2, 0, true},
        {1.0f, 2, PSRigidBody::kPhysicKeepDynamicWithParent, false},
        {0.0f, 2, PSRigidBody::kPhysicKeepDynamicWithParent, true},
    };
    for (const Case& c : cases) {
        GOGameObj* parent = Loose();
        GOGameObj* child = Loose();
        PSRigidBodyGO* body = GiveBody(child);
        body->mfInverseMass = c.inverseMass;
        body->muiSubRecordCount = c.subRecordCount;
        // kPhysicStatic is set beforehand, so the rows that expect false show that attaching
        // clears the flag and does not merely leave it unset.
        body->muiPhysicFlags = c.bodyFlags | PSRigidBody::kPhysicStatic;
        parent->AddChild(child);
        EXPECT_TRUE(body->muiPhysicFlags & PSRigidBody::kPhysicFollowsParent);
        EXPECT_EQ((body->muiPhysicFlags & PSRigidBody::kPhysicStatic) != 0, c.fixed)
            << c.inverseMass << " " << c.subRecordCount << " " << c.bodyFlags;
        child->LeaveParent(false);
        EXPECT_FALSE(body->muiPhysicFlags & PSRigidBody::kPhysicFollowsParent);
    }
}

// Leaving a parent, the body takes the position of its key primitive (a
// sphere 1 above the object's origin) at the object's new place; without
// an enabled key primitive it keeps the place its reset gave it (the
// object's origin). Sweeps on leaving are tested with the ray casts.
TEST_F(GOGameObjPhysicTest, LeavingAParentMovesTheBodyToItsKeyPrimitive)
{
    struct Case {
        const char* name;
        int keyIndex;
        uint32_t keyFlags;
        bool restoreLocal;
        BUVector3 position;
    };
    // Parent at x = 10, child local x = 1: in place the child is at 11; its
    // local transform taken as world puts it at 1.
    const Case cases[] = {
        {"key primitive, local transform", 0, PSObjColPrim::kFlagEnabled, true, {1, 1, 0}},
        {"key primitive, in place", 0, PSObjColPrim::kFlagEnabled, false, {11, 1, 0}},
        {"disabled key primitive", 0, 0, true, {1, 0, 0}},
        {"no key primitive", PSRigidBody::kNoKeyPrim, PSObjColPrim::kFlagEnabled, true, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        romwriter::ColVolume sphere;
        sphere.primFlags = c.keyFlags;
        // Element 13 is the y translation of the 4x4 matrix, which puts the sphere 1 above the
        // origin. It explains the y of 1 in the expected positions that use the key primitive.
        sphere.transform[13] = 1.0f;
        PSColModelFixture::BuiltModel model({sphere});
        GOGameObj* parent = Loose();
        Place(parent, 10.0f, 0.0f, 0.0f);
        GOGameObj* child = Loose();
        Place(child, 1.0f, 0.0f, 0.0f);
        parent->AddChild(child);
        PSRigidBodyGO* body = GiveBody(child);
        body->mpColModel = &model.model;
        body->miKeyPrimIndex = c.keyIndex;
        // A starting place that no case expects. If leaving the parent did not move the body, x
        // would still read -5.
        body->mWorld.SetRow(3, BUVector3(-5.0f, 0.0f, 0.0f));

        child->LeaveParent(c.restoreLocal);
        EXPECT_EQ(body->GetPosition(), c.position) << c.name;
        EXPECT_EQ(body->muiFlagOperations, 0u) << c.name;
        EXPECT_GE(body->muiResetTransformCount, 1u) << c.name;
        // The model lives on the stack of this iteration while the body lives on with the child,
        // so the pointer is removed before the model goes away.
        body->mpColModel = nullptr;
    }
}

// A rotation resets the body's rotations unless kPhysicKeepRotation is set; a position always
// resets its positions and raises kPhysicNoKeyPhysicsStep. clearBodyMark takes that mark off only
// when the body has a key primitive: with key 0 it ends unmarked, with key -1 it stays marked.
TEST_F(GOGameObjPhysicTest, SetPosResetsTheBodyAndRefreshesThePrimitives)
{
    struct Case {
        bool setRotation;
        bool setPosition;
        bool clearBodyMark;
        int keyPrim;
        uint32_t bodyFlags;
        unsigned rotations;
        unsigned positions;
        bool marked;
    };
    const Case cases[] = {
        {true, false, false, -1, 0, 1, 0, false},
        {true, false, false, -1, PSRigidBody::kPhysicKeepRotation, 0, 0, false},
        {false, true, false, -1, 0, 0, 1, true},
        {false, true, true, -1, 0, 0, 1, true},
        {false, true, true, 0, 0, 0, 1, false},
        {false, true, false, 0, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Loose();
        PSRigidBodyGO* body = GiveBody(object);
        PSPrimGroup* group = GivePrims(object, 2);
        body->miKeyPrimIndex = c.keyPrim;
        body->muiPhysicFlags = c.bodyFlags;
        BUMatrix m;
        m.SetIdentity();
        m.SetRow(3, BUVector3(3.0f, 0.0f, 0.0f));
        object->SetPos(m, c.setRotation, c.setPosition, c.clearBodyMark);
        EXPECT_EQ(body->muiResetRotationsCount, c.rotations);
        EXPECT_EQ(body->muiResetPositionsCount, c.positions);
        EXPECT_EQ((body->muiPhysicFlags & PSRigidBody::kPhysicNoKeyPhysicsStep) != 0, c.marked);
        // One update per primitive and per SetPos, even in the row where kPhysicKeepRotation keeps
        // the body from any reset.
        EXPECT_EQ(group->GetPrim(0)->muiTransformUpdateCount, 1u);
        EXPECT_EQ(group->GetPrim(1)->muiTransformUpdateCount, 1u);
    }
}

// States 3 and 4 survive together with their activity word; for the others both fall to 0. In the
// row for state 0 the state cannot show a reset, but the word dropping from 77 to 0 does.
TEST_F(GOGameObjPhysicTest, AParentsMoveResetsChildBodyActivityExceptStatesThreeAndFour)
{
    for (uint8_t state = 0; state < 6; ++state) {
        GOGameObj* parent = Loose();
        GOGameObj* child = Loose();
        parent->AddChild(child);
        PSRigidBodyGO* body = GiveBody(child);
        body->muiActivityState = state;
        body->muiActivityWord = 77;
        // The body is given and prepared before this move, since it is the parent's placement that
        // passes down to the child and resets the activity.
        Place(parent, 1.0f, 0.0f, 0.0f);
        const bool kept = state == 3 || state == 4;
        EXPECT_EQ(body->muiActivityState, kept ? state : 0) << int(state);
        EXPECT_EQ(body->muiActivityWord, kept ? 77u : 0u) << int(state);
    }
}

TEST_F(GOGameObjPhysicTest, FrameUpdateRecomputesTheDeactivationSphere)
{
    GOGameObj* parent = Loose();
    GOGameObj* child = Loose();
    parent->AddChild(child);
    child->SetDeactivableDistances({50.0f, 0.0f});
    ASSERT_NE(child->deactivableItem, nullptr);
    // Only the parent is moved. The child has no local offset, so its sphere must end up centred
    // on the parent's place, and the second distance of 0 gives the radius of 0.
    Place(parent, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(child->deactivableItem->mSphere.mCenter, BUVector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(child->deactivableItem->mSphere.mRadius, 0.0f);
}

// A child hung from a bone follows the bone's world matrix (the bone in
// model space, then the parent's world matrix), and the product keeps its
// order: local first, then the bone.
TEST_F(GOGameObjPhysicTest, BoneParentCarriesItsChildThroughTheBone)
{
    UseResources();
    BUMatrix bone;
    bone.SetIdentity();
    // The first two rows turn x into y. The child's local (2, 0, 0) becomes (0, 2, 0), the bone's
    // translation makes it (0, 2, 5) and the parent (100, 2, 5). With the product reversed the
    // result would be (102, 0, 5).
    bone.m[0][0] = 0.0f;
    bone.m[0][1] = 1.0f;
    bone.m[1][0] = -1.0f;
    bone.m[1][1] = 0.0f;
    bone.SetRow(3, BUVector3(0.0f, 0.0f, 5.0f));
    GO3dObj* parent = Boned({bone});
    Place(parent, 100.0f, 0.0f, 0.0f);
    GOGameObj* child = Loose();
    parent->AddChild(child);
    child->parentBone = 0;
    // Placed after parentBone is set, so that the world matrix is computed through the bone and
    // not from the parent alone.
    Place(child, 2.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][2], 5.0f);

    const BUVector3 raised(0.0f, 0.0f, 6.0f);
    // Only the bone moves, and the child must follow without being placed again. Its y of 2 shows
    // that the bone's rotation was kept.
    parent->BoneSetLocalPos(0, nullptr, nullptr, &raised);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][2], 6.0f);
}

} // namespace

} // namespace GOGameObjPhysicTest_cpp

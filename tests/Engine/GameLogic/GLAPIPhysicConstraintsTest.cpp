// The Physic family's ragdoll and constraint slots through the table: joints
// created with and without references and removed (also twice), missing
// frames, the growing constraint list, the one-body cone, and a ragdoll of
// four parts whose joints are switched through the parts' indices.
#include <cmath>
#include <memory>
#include <vector>

#include "../Physic/PSColModelFixture.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSConstraintCone.h"
#include "Engine/Physic/PSConstraintHinge.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSPrimGroup.h"

namespace GLAPIPhysicConstraintsTest_cpp {

namespace {

// The flag expected on a ragdoll part while the joint that holds it, or one further up its chain,
// is switched off.
constexpr uint16_t kJointOff = PSRigidBodyPrim::kMemberFlagExcluded;
const BUVector3 kOrigin(0.0f, 0.0f, 0.0f);

BUMatrix3 Identity3()
{
    BUMatrix3 m;
    m.SetIdentity();
    return m;
}

// Objects, bodies and ragdolls are put together directly, then joined and queried through the
// table. Results are checked in three places: the world's constraint list, the reference count on
// each body, and the fields of the constraint or part.
class GLAPIPhysicConstraintsTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        // The comma expression in a function-local static runs the pool's set-up once per process,
        // however many tests use this fixture. The cast below only silences the unused-variable
        // warning.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOGameObjPhysicFixture::SetUp();
        // A fatal failure here keeps the test body from running on a world that was not
        // initialised.
        ASSERT_TRUE(mPhysics->Init());
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // A listed object with a body of ownPrims sphere primitives.
    GOGameObj* WithBody(unsigned ownPrims)
    {
        GOGameObj* object = Listed();
        auto* body = new PSRigidBodyGO;
        object->SetPhysic(body);
        body->SetMass(1.0f);
        // With no primitives the body gets no collision model, which is enough for tests that only
        // count joints.
        if (ownPrims != 0) {
            std::vector<romwriter::ColVolume> volumes;
            for (unsigned i = 0; i < ownPrims; ++i)
                volumes.push_back(PSColModelFixture::Sphere(0.5f)[0]);
            // The body keeps a plain pointer to the model, so the fixture owns it. Holding it by
            // unique_ptr keeps its address fixed when the vector grows.
            mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(volumes));
            body->mpColModel = &mModels.back()->model;
        }
        return object;
    }

    // Gives the object a ragdoll; parents[i] is part i's parent (-1 for none).
    PSPrimGroup* GiveRagdoll(GOGameObj* object, const std::vector<int>& parents)
    {
        auto* group = new PSPrimGroup;
        group->SetOwner(object);
        // Parts are added one at a time and linked at once, so a parent must come before its
        // children: parents[i] has to be lower than i.
        for (size_t i = 0; i < parents.size(); ++i) {
            group->AddPrim(new PSRigidBodyPrim);
            if (parents[i] >= 0)
                group->GetPrim(parents[i])->AddChild(group->GetPrim(static_cast<unsigned>(i)));
        }
        object->physicPrims = group;
        // The count is stored in eight bits, so a ragdoll built here can have at most 255 parts.
        object->physicPrimCount = static_cast<uint8_t>(parents.size());
        return group;
    }

    // Uses the same frame for both bodies. The first frame goes by reference and the second by
    // pointer, because the second body's frame may be left out.
    void* Hinge(GOGameObj* a, GOGameObj* b, bool references)
    {
        const BUMatrix3 rotation = Identity3();
        const BUVector3 position(0.0f, 1.0f, 0.0f);
        return mpAPI->ConstraintCreateHinge(a->GetHandle(), rotation, position, b->GetHandle(), &rotation, &position,
                                            references);
    }

    GLAPIPhysic mFamily;
    APIPhysic* mpAPI = nullptr;
    std::vector<std::unique_ptr<PSColModelFixture::BuiltModel>> mModels;
};

TEST_F(GLAPIPhysicConstraintsTest, AHingeIsListedReferencedAndRemovedOnce)
{
    GOGameObj* a = WithBody(0);
    GOGameObj* b = WithBody(0);
    // With references on, one joint shows up three times: once in the world's list and once on
    // each body.
    void* hinge = Hinge(a, b, true);
    ASSERT_NE(hinge, nullptr);
    ASSERT_EQ(mPhysics->GetConstraintCount(), 1u);
    EXPECT_EQ(mPhysics->GetConstraint(0), hinge);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 1u);
    EXPECT_EQ(b->physicBody->GetConstraintCount(), 1u);

    mpAPI->ConstraintHingeSetLimit(hinge, -0.5f, 0.5f);
    // The returned void pointer is the constraint itself, as the list entry compared above shows,
    // so it can be cast back to read the limit.
    EXPECT_EQ(static_cast<PSConstraintHinge*>(hinge)->mfUpperLimit, 0.5f);

    mpAPI->ConstraintRemove(hinge);
    EXPECT_EQ(mPhysics->GetConstraintCount(), 0u);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 0u);
    EXPECT_EQ(b->physicBody->GetConstraintCount(), 0u);
    // The pointer is stale from here on. Removing it again, setting limits on it, or passing null
    // must all do nothing, and the count staying at 0 confirms that no entry was taken twice.
    mpAPI->ConstraintRemove(hinge);
    mpAPI->ConstraintHingeSetLimit(hinge, 0.0f, 1.0f);
    mpAPI->ConstraintRemove(nullptr);
    EXPECT_EQ(mPhysics->GetConstraintCount(), 0u);

    // Without references the joint is still created, but the bodies do not count it, and removal
    // has to work without them.
    void* unreferenced = Hinge(a, b, false);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 0u);
    mpAPI->ConstraintRemove(unreferenced);
    EXPECT_EQ(mPhysics->GetConstraintCount(), 0u);
}

TEST_F(GLAPIPhysicConstraintsTest, ASecondBodyWithoutItsFrameOrPivotCreatesNothing)
{
    GOGameObj* a = WithBody(0);
    GOGameObj* b = WithBody(0);
    const BUMatrix3 rotation = Identity3();
    const BUVector3 position(1.0f, 0.0f, 0.0f);
    // The second body is named but its rotation is missing; the next calls leave out its position,
    // then the pivot, and last the first body itself.
    EXPECT_EQ(mpAPI->ConstraintCreateHinge(a->GetHandle(), rotation, position, b->GetHandle(), nullptr, &position,
                                           true),
              nullptr);
    EXPECT_EQ(mpAPI->ConstraintCreateHinge(a->GetHandle(), rotation, position, b->GetHandle(), &rotation, nullptr,
                                           true),
              nullptr);
    EXPECT_EQ(mpAPI->ConstraintCreatePointToPoint(a->GetHandle(), position, b->GetHandle(), nullptr, true), nullptr);
    EXPECT_EQ(mpAPI->ConstraintCreatePointToPoint(kNoGameObjHandle, position, b->GetHandle(), &position, true),
              nullptr);
    // The refusals leave no trace: nothing listed and no reference held on either body.
    EXPECT_EQ(mPhysics->GetConstraintCount(), 0u);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 0u);
    EXPECT_EQ(b->physicBody->GetConstraintCount(), 0u);
}

TEST_F(GLAPIPhysicConstraintsTest, TheListGrowsPastItsCapacityAndKeepsEveryEntry)
{
    GOGameObj* a = WithBody(0);
    const BUVector3 pivot(0.0f, 1.0f, 0.0f);
    std::vector<void*> joints;
    // The <= makes one joint more than the starting capacity, so the last one forces the list to
    // grow.
    for (unsigned i = 0; i <= PSCollisionWorldBC::kConstraintListCapacity; ++i)
        joints.push_back(mpAPI->ConstraintCreatePointToPoint(a->GetHandle(), pivot, kNoGameObjHandle, nullptr, true));
    ASSERT_EQ(mPhysics->GetConstraintCount(), joints.size());
    EXPECT_EQ(a->physicBody->GetConstraintCount(), joints.size());
    // Joints without a second object do not count on the environment body, even though references
    // were asked for.
    EXPECT_EQ(mPhysics->GetEnvBody().GetConstraintCount(), 0u);
    // Removing every second joint takes entries from all over the list, not just its end, so any
    // shifting or swapping has to keep the others.
    for (size_t i = 0; i < joints.size(); i += 2)
        mpAPI->ConstraintRemove(joints[i]);
    // Each survivor is searched for instead of expected at a fixed index, since removal may change
    // the order.
    for (size_t i = 1; i < joints.size(); i += 2) {
        bool listed = false;
        for (unsigned k = 0; k < mPhysics->GetConstraintCount(); ++k)
            listed |= mPhysics->GetConstraint(k) == joints[i];
        EXPECT_TRUE(listed) << i;
    }
    for (size_t i = 1; i < joints.size(); i += 2)
        mpAPI->ConstraintRemove(joints[i]);
    EXPECT_EQ(mPhysics->GetConstraintCount(), 0u);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 0u);
}

TEST_F(GLAPIPhysicConstraintsTest, AConeWithoutASecondBodyHoldsToTheWorldAndSteps)
{
    GOGameObj* a = WithBody(1);
    // The body is made active and registered with the world so that the Update below has something
    // to step.
    a->physicBody->mActivationState = PSBody::kStateActive;
    mPhysics->Register(a->physicBody, true);
    const BUMatrix3 rotation = Identity3();
    // The cone slot takes the second frame by reference, so it cannot be left out as with the
    // hinge. The missing second handle alone says that the joint holds to the world.
    auto* cone = static_cast<PSConstraintCone*>(mpAPI->ConstraintCreateCone(
        a->GetHandle(), rotation, BUVector3(0, 1, 0), kNoGameObjHandle, rotation, BUVector3(0, 2, 0), true));
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->GetBodyB(), &mPhysics->GetEnvBody());
    EXPECT_EQ(mPhysics->GetEnvBody().GetConstraintCount(), 0u);
    mpAPI->ConstraintConeSetLimit(cone, 0.4f, 0.5f, 0.6f);
    // The third limit is the twist span; the first two are not checked here.
    EXPECT_EQ(cone->mfTwistSpan, 0.6f);
    mpAPI->ConstraintSetDrawInfo(cone, true, 2.0f);
    EXPECT_TRUE(cone->mbDrawEnabled);
    // Runs one step with the joint in place. The resulting motion is not checked, only that the
    // step completes and the joint can still be removed.
    mPhysics->Update(PSPhysicMgr::kDefaultStepLength);
    mpAPI->ConstraintRemove(cone);
    EXPECT_EQ(a->physicBody->GetConstraintCount(), 0u);
}

// Parts 0 (root) - 1 - 2 - 3 in a chain, object with two own primitives:
// part j is index 2 + j.
TEST_F(GLAPIPhysicConstraintsTest, SwitchingAJointMarksTheChildSubtreeOnly)
{
    GOGameObj* object = WithBody(2);
    PSPrimGroup* group = GiveRagdoll(object, {-1, 0, 1, 2});
    // This joint names the child part first, while joint01 names the parent first. Which side is
    // the child must therefore come from the ragdoll's parent links and not from the order of the
    // bodies.
    auto* joint12 = new PSConstraintPointToPoint(group->GetPrim(2), group->GetPrim(1), kOrigin, kOrigin);
    auto* joint01 = new PSConstraintPointToPoint(group->GetPrim(0), group->GetPrim(1), kOrigin, kOrigin);
    mPhysics->AddConstraint(joint01);
    mPhysics->AddConstraint(joint12);
    const GameObjHandle h = object->GetHandle();

    // Index 1 is one of the object's own primitives, not a part, so the pair is refused.
    EXPECT_FALSE(mpAPI->RagdollSetConstraintActive(h, nullptr, 1, 4, false));
    // Indices 2 and 5 are parts 0 and 3. Both exist but no joint connects them, so nothing is
    // switched.
    EXPECT_FALSE(mpAPI->RagdollSetConstraintActive(h, nullptr, 2, 5, false));
    EXPECT_EQ(joint01->muiEnabled, 1);
    EXPECT_EQ(joint12->muiEnabled, 1);

    // Indices 3 and 4 less the two own primitives are parts 1 and 2, which picks joint12.
    EXPECT_TRUE(mpAPI->RagdollSetConstraintActive(h, nullptr, 3, 4, false));
    EXPECT_EQ(joint12->muiEnabled, 0);
    EXPECT_EQ(joint01->muiEnabled, 1);
    // Part 2 is the child of the joint and part 3 hangs from it, so both are marked; the root and
    // part 1 stay as they were.
    const uint16_t off[] = {0, 0, kJointOff, kJointOff};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(group->GetPrim(i)->muiMemberFlags, off[i]) << i;
    // The indices are given the other way round, and the same joint is found. Switching it on
    // clears the marks from the whole subtree.
    EXPECT_TRUE(mpAPI->RagdollSetConstraintActive(h, nullptr, 4, 3, true));
    EXPECT_EQ(joint12->muiEnabled, 1);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(group->GetPrim(i)->muiMemberFlags, 0) << i;

    // These joints were made directly and not through the table, so the test owns them. They leave
    // the world's list before they are deleted, or the list would hold dangling pointers.
    mPhysics->RemoveConstraint(joint01);
    mPhysics->RemoveConstraint(joint12);
    delete joint01;
    delete joint12;
}

TEST_F(GLAPIPhysicConstraintsTest, PartSlotsAddressPartsAfterTheOwnPrimitives)
{
    GOGameObj* object = WithBody(2);
    PSPrimGroup* group = GiveRagdoll(object, {-1, 0});
    group->GetPrim(1)->SetMass(3.0f);
    group->GetPrim(1)->mLinearVelocity = BUVector3(1, 2, 3);
    const GameObjHandle h = object->GetHandle();

    // 0 and 1 are the object's own primitives and 4 is one past the last part; with two parts only
    // 2 and 3 are valid.
    for (unsigned index : {0u, 1u, 4u}) {
        mpAPI->RagdollSetActivationState(h, nullptr, index, PSBody::kStateNeverSleeps);
        EXPECT_EQ(mpAPI->RagdollGetActivationState(h, nullptr, index), PSBody::kStateOutside) << index;
        EXPECT_EQ(mpAPI->RagdollGetMass(h, nullptr, index), 0.0f) << index;
        // The output is set to zero on failure, not left alone, so the preset nines must
        // disappear.
        BUVector3 velocity(9, 9, 9);
        mpAPI->RagdollGetLinearVelocity(h, nullptr, index, velocity);
        EXPECT_EQ(velocity, BUVector3(0, 0, 0)) << index;
    }
    // Index 0 must not be taken for part 0: the root still sleeps after the calls above.
    EXPECT_EQ(group->GetPrim(0)->mActivationState, PSBody::kStateSleeping);

    // 3 less the two own primitives is part 1, the one given a mass and velocity above.
    mpAPI->RagdollSetActivationState(h, nullptr, 3, PSBody::kStateNeverSleeps);
    EXPECT_EQ(mpAPI->RagdollGetActivationState(h, nullptr, 3), PSBody::kStateNeverSleeps);
    EXPECT_EQ(mpAPI->RagdollGetMass(h, nullptr, 3), 3.0f);
    BUVector3 velocity;
    mpAPI->RagdollGetLinearVelocity(h, nullptr, 3, velocity);
    EXPECT_EQ(velocity, BUVector3(1, 2, 3));
    // The presets differ, so the comparison below cannot pass if both calls leave their output
    // alone. The two centres agree because the part has not been moved.
    BUVector3 centre(9, 9, 9), world(8, 8, 8);
    mpAPI->RagdollGetCenterOfMass(h, nullptr, 3, centre);
    mpAPI->RagdollGetCenterOfMassWorld(h, nullptr, 3, world);
    EXPECT_EQ(centre, world);

    EXPECT_EQ(mpAPI->RagdollGetNbPrims(h, nullptr), 2u);
    // The root part comes right after the own primitives, so its index equals their number. An
    // object without a ragdoll gives all bits set instead.
    EXPECT_EQ(mpAPI->RagdollGetRootColPrimIndex(h, nullptr), 2u);
    EXPECT_EQ(mpAPI->RagdollGetRootColPrimIndex(WithBody(1)->GetHandle(), nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->RagdollGetCorrespondingPrimIndex(h, nullptr, 3), 0xFFFFFFFFu);
}

TEST_F(GLAPIPhysicConstraintsTest, PartSettersModulesAndContextsReachOnlyTheAddressedPart)
{
    GOGameObj* object = WithBody(2);
    PSPrimGroup* group = GiveRagdoll(object, {-1, 0});
    PSRigidBodyPrim& part = *group->GetPrim(1);
    const GameObjHandle h = object->GetHandle();

    mpAPI->RagdollSetMass(h, nullptr, 3, 4.0f);
    EXPECT_EQ(mpAPI->RagdollGetMass(h, nullptr, 3), 4.0f);
    // A mass that is not a number is ignored, and the earlier 4 stays in force.
    mpAPI->RagdollSetMass(h, nullptr, 3, NAN);
    EXPECT_EQ(mpAPI->RagdollGetMass(h, nullptr, 3), 4.0f);

    mpAPI->RagdollSetLinearVelocity(h, nullptr, 3, BUVector3(1, 2, 3));
    // One infinite component rejects the whole vector, so the velocity set just before is kept in
    // full.
    mpAPI->RagdollSetLinearVelocity(h, nullptr, 3, BUVector3(INFINITY, 0, 0));
    mpAPI->RagdollSetAngularVelocity(h, nullptr, 3, BUVector3(0, 5, 0));
    EXPECT_EQ(part.mLinearVelocity, BUVector3(1, 2, 3));
    EXPECT_EQ(part.mAngularVelocity, BUVector3(0, 5, 0));
    EXPECT_EQ(group->GetPrim(0)->mLinearVelocity, BUVector3(0, 0, 0));

    // Own primitives and indices past the parts address nothing.
    for (unsigned index : {0u, 1u, 4u}) {
        // Creation reports failure through kNoHandle, and a context set at such an index is lost:
        // reading it gives 0.
        EXPECT_EQ(mpAPI->RagdollModuleCreate(h, nullptr, index, PSMODULE_GROUND_GRIP), PSModule::kNoHandle) << index;
        mpAPI->RagdollSetContext(h, nullptr, index, 0x4);
        EXPECT_EQ(mpAPI->RagdollGetContext(h, nullptr, index), 0u) << index;
    }
    const unsigned int module = mpAPI->RagdollModuleCreate(h, nullptr, 3, PSMODULE_GROUND_GRIP);
    // Fatal on failure, because the lines below turn the handle back into a module and use it.
    ASSERT_NE(module, PSModule::kNoHandle);
    EXPECT_EQ(PSModule::FromHandle(module)->GetOwner(), &part);
    mpAPI->RagdollSetContext(h, nullptr, 3, 0x4);
    EXPECT_EQ(mpAPI->RagdollGetContext(h, nullptr, 3), 0x4u);
    mpAPI->ModuleSetContext(module, 0x4);
    // The module hangs on the part's own list for the update phase and, as the only one created,
    // is the first there.
    EXPECT_EQ(part.GetFirstModule(PSModule::kPhaseUpdate), PSModule::FromHandle(module));
}

} // namespace

} // namespace GLAPIPhysicConstraintsTest_cpp

// The Physic family's module slots through its table: a module made on a
// body and driven by its handle, a stale handle that does nothing, and the
// body's context word.
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/Physic/PSGroundGrip.h"
#include "Engine/Physic/PSModule.h"
#include "GLAPIPhysicFixture.h"

namespace GLAPIPhysicModulesTest_cpp {

namespace {

// Creates physics modules on bodies through the function table, drives them by handle and checks
// the result on the body's own module list. A handle comes from ModuleCreate and resolves through
// PSModule::FromHandle until ModuleKill, after which calls with it have no effect. Object handles,
// with or without a query, choose the body that a new module or a context word goes to. The body's
// context word and the module's own then decide whether the module is found for the update phase.
class GLAPIPhysicModulesTest : public GLAPIPhysicFixture {};

TEST_F(GLAPIPhysicModulesTest, AModuleIsMadeOnlyOnABodyAndOfAKnownKind)
{
    const GameObjHandle bodiless = Listed()->GetHandle();
    GOGameObj* object = WithBody();
    // Three refusals, each for its own reason: no object, an object without a body, and a kind one
    // past the last. The count check afterwards makes sure none of them left a module behind, so
    // the count of 1 further down belongs to the single valid call.
    EXPECT_EQ(mpAPI->ModuleCreate(kNone, nullptr, PSMODULE_GROUND_GRIP), PSModule::kNoHandle);
    EXPECT_EQ(mpAPI->ModuleCreate(bodiless, nullptr, PSMODULE_GROUND_GRIP), PSModule::kNoHandle);
    EXPECT_EQ(mpAPI->ModuleCreate(object->GetHandle(), nullptr, PSMODULE_TYPE_COUNT), PSModule::kNoHandle);
    EXPECT_EQ(object->physicBody->GetModuleCount(), 0u);

    const unsigned int handle = mpAPI->ModuleCreate(object->GetHandle(), nullptr, PSMODULE_GROUND_GRIP);
    ASSERT_NE(handle, PSModule::kNoHandle);
    ASSERT_EQ(object->physicBody->GetModuleCount(), 1u);
    EXPECT_EQ(PSModule::FromHandle(handle), object->physicBody->GetModule(0));
    EXPECT_EQ(object->physicBody->GetModule(0)->GetKind(), PSMODULE_GROUND_GRIP);
}

TEST_F(GLAPIPhysicModulesTest, TheHandleDrivesTheModuleUntilItIsKilled)
{
    GOGameObj* object = WithBody();
    const unsigned int handle = mpAPI->ModuleCreate(object->GetHandle(), nullptr, PSMODULE_GROUND_GRIP);
    ASSERT_NE(handle, PSModule::kNoHandle);

    PSGroundGripParams params;
    params.maxVelocityChange = 12.0f;
    mpAPI->ModuleSetParams(handle, &params);
    PSGroundGripParams read;
    // The field is cleared first, so the 12 read back has to come from the module and not from the
    // default of the parameter type.
    read.maxVelocityChange = 0.0f;
    mpAPI->ModuleGetParams(handle, &read);
    EXPECT_EQ(read.maxVelocityChange, 12.0f);

    // The action returns 0 here and also for a dead handle below, so the return value tells
    // nothing apart. The sevens do: a live module overwrites them with zeros, a stale handle
    // leaves them.
    BUVector3 ground(7, 7, 7);
    EXPECT_EQ(mpAPI->ModuleDoAction(handle, PSGroundGrip::kActionGetGround, &ground), 0u);
    EXPECT_EQ(ground, BUVector3(0, 0, 0));
    ground = BUVector3(7, 7, 7);
    // This slot takes the object's handle instead of the module's and reaches the same module
    // through its body.
    mpAPI->ModuleDoActionOnAll(object->GetHandle(), nullptr, PSGroundGrip::kActionGetGround, &ground);
    EXPECT_EQ(ground, BUVector3(0, 0, 0));

    mpAPI->ModuleSetPriority(handle, 900);
    EXPECT_EQ(PSModule::FromHandle(handle)->GetPriority(), 900u);

    mpAPI->ModuleKill(handle);
    EXPECT_EQ(object->physicBody->GetModuleCount(), 0u);
    EXPECT_EQ(PSModule::FromHandle(handle), nullptr);
    // A stale handle reaches nothing.
    ground = BUVector3(7, 7, 7);
    EXPECT_EQ(mpAPI->ModuleDoAction(handle, PSGroundGrip::kActionGetGround, &ground), 0u);
    EXPECT_EQ(ground, BUVector3(7, 7, 7));
    // These calls have no expectation of their own; they must simply return when the handle
    // resolves to nothing, including a second kill.
    mpAPI->ModuleSetParams(handle, &params);
    mpAPI->ModuleSetPriority(handle, 1);
    mpAPI->ModuleKill(handle);

    // The new module gets a different handle, so the old one does not start to name it. Reusing
    // the value at once would let a stale handle drive the wrong module.
    const unsigned int again = mpAPI->ModuleCreate(object->GetHandle(), nullptr, PSMODULE_GROUND_GRIP);
    EXPECT_NE(again, handle);
    EXPECT_NE(PSModule::FromHandle(again), nullptr);
}

TEST_F(GLAPIPhysicModulesTest, ContextsDecideWhichModulesRun)
{
    GOGameObj* object = WithBody();
    PSRigidBodyGO& body = *object->physicBody;
    const unsigned int handle = mpAPI->ModuleCreate(object->GetHandle(), nullptr, PSMODULE_GROUND_GRIP);
    ASSERT_NE(handle, PSModule::kNoHandle);
    // A fresh module waits for a context that meets the body's.
    EXPECT_EQ(body.GetFirstModule(PSModule::kPhaseUpdate), nullptr);

    // The module becomes visible to the update phase only when the two words share a bit: 0x4 on
    // the body and 0x4 on the module meet.
    mpAPI->SetContext(object->GetHandle(), nullptr, 0x4);
    EXPECT_EQ(mpAPI->GetContext(object->GetHandle(), nullptr), 0x4u);
    mpAPI->ModuleSetContext(handle, 0x4);
    EXPECT_EQ(body.GetFirstModule(PSModule::kPhaseUpdate), PSModule::FromHandle(handle));

    // The body now has 0x8 and the module still 0x4, which share no bit, so the phase no longer
    // finds it. The module was not killed, just passed over.
    mpAPI->SetContext(object->GetHandle(), nullptr, 0x8);
    EXPECT_EQ(body.GetFirstModule(PSModule::kPhaseUpdate), nullptr);
}

// The context and a new module take the first object a query names: one
// without a body answers 0 and gets no module, though a later one has a body.
TEST_F(GLAPIPhysicModulesTest, ContextAndNewModulesTakeTheFirstObjectOnly)
{
    // The object without a body has to be listed before the other, since the test depends on the
    // query meeting it first. The assertion on GLFirstObjectHandle below confirms that order
    // before anything is concluded from it.
    const GameObjHandle bodiless = Listed(GAMEOBJ_BASE, false)->GetHandle();
    GOGameObj* object = WithBody();
    // The later object gets a non-zero context so that the 0 answered for the query shows that the
    // look-up stopped at the first object and did not go on to this one.
    mpAPI->SetContext(object->GetHandle(), nullptr, 0x4);
    GetObjParams query;
    const GameObjHandle first = GOGameObjMgrBC::kHandleQueryFirst;
    ASSERT_EQ(GLFirstObjectHandle(first, &query), bodiless);
    EXPECT_EQ(mpAPI->GetContext(first, &query), 0u);
    EXPECT_EQ(mpAPI->ModuleCreate(first, &query, PSMODULE_GROUND_GRIP), PSModule::kNoHandle);
    EXPECT_EQ(object->physicBody->GetModuleCount(), 0u);
    EXPECT_EQ(mpAPI->GetContext(object->GetHandle(), nullptr), 0x4u);
}

} // namespace

} // namespace GLAPIPhysicModulesTest_cpp

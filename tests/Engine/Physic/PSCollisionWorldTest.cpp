// The collision world's frame: which registered collidables a frame steps
// (owner flags, pause, frozen and excluded bodies, sleeping bodies far from
// every camera), the release queue, the list of depth-imposing bodies, and
// the order of a collidable's operations inside one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace PSCollisionWorldTest_cpp {

namespace {

// Logs the operations the step asks of it.
class TracingCollidable : public PSCollidable {
public:
    explicit TracingCollidable(uint32_t physicFlags = 0) : muiPhysicFlags(physicFlags) {}

    // Reports the same unit box for every instance and logs the request, so a test can tell
    // whether the step asked for a fresh box.
    bool GetAabb(BUVector3& min, BUVector3& max) override
    {
        Log("GetAabb");
        min = BUVector3(0, 0, 0);
        max = BUVector3(1, 1, 1);
        return true;
    }
    bool IsActive() const override { return mbActive; }
    uint32_t GetPhysicFlags() const override { return muiPhysicFlags; }
    void RemoveFlagsSafe(uint32_t bits) override
    {
        // Logs the mask before clearing it, so two removals with different masks stay
        // distinguishable in the trace.
        Log("RemoveFlagsSafe " + std::to_string(bits));
        muiPhysicFlags &= ~bits;
    }
    // Changes the flags without logging, so a call through this path never shows up in an expected
    // sequence.
    void RemovePhysicFlags(uint32_t bits) override { muiPhysicFlags &= ~bits; }
    void CollisionMapHasChanged(uint32_t, uint32_t) override { Log("CollisionMapHasChanged"); }
    void PrecalcData() override { Log("PrecalcData"); }
    void StoreInitPosition() override { Log("StoreInitPosition"); }
    void ResetEnvDeepestCollision() override { Log("ResetEnvDeepestCollision"); }
    // Answering true to all three module queries means none of the Pre, Post and Final updates can
    // be left out on this collidable's account.
    bool HasActivePreModule() const override { return true; }
    bool HasActivePostModule() const override { return true; }
    bool HasActiveFinalModule() const override { return true; }
    void PreCollisionUpdate(float) override { Log("PreCollisionUpdate"); }
    void PostCollisionUpdate(float) override { Log("PostCollisionUpdate"); }
    void FinalCollisionUpdate(float) override { Log("FinalCollisionUpdate"); }
    void ApplyAndIntegrateForces(float, float) override { Log("ApplyAndIntegrateForces"); }
    void AdjustVelocitiesFromTimescale(float) override { Log("AdjustVelocitiesFromTimescale"); }
    void ResetVelocitiesFromTimescale(float) override { Log("ResetVelocitiesFromTimescale"); }
    void RemoveBodyFlags(uint32_t) override { Log("RemoveBodyFlags"); }
    void ResetForces() override { Log("ResetForces"); }
    void UpdateActivationState(float, float) override { Log("UpdateActivationState"); }
    void UpdateTransform(float) override { Log("UpdateTransform"); }
    void ResetMovedPrimitives() override { Log("ResetMovedPrimitives"); }
    void StoreEndOfPhysicData() override { Log("StoreEndOfPhysicData"); }

    void Log(const std::string& what)
    {
        // Tracing starts off, so calls made during registration and frame setup stay out of mCalls
        // until a test switches it on.
        if (mbTracing)
            mCalls.push_back(what);
    }

    uint32_t muiPhysicFlags;
    bool mbActive = true;
    bool mbTracing = false;
    std::vector<std::string> mCalls;
};

std::string Flags(uint32_t bits)
{
    // Must build exactly the text that RemoveFlagsSafe logs, because the expected sequence is
    // compared string by string.
    return "RemoveFlagsSafe " + std::to_string(bits);
}

TEST(PSCollisionWorldTest, StepRunsEachCollidablesOperationsInOrder)
{
    PSPhysicMgr physics;
    // The body starts with its primitives out of date, which accounts for PrecalcData and the
    // removal of that same flag in the expected list. The asleep test below starts with no flags
    // and expects no PrecalcData.
    TracingCollidable body(PSRigidBody::kPhysicPrimsOutOfDate);
    body.AddEntityFlags(PSCollidable::kEntityNotifyMapChange);
    physics.Register(&body, false);
    // The frame's list has to be built before the step can run over it. Tracing is still off here,
    // so whatever setup calls on the body is not recorded.
    physics.SetupInternalArrays();
    physics.SetPhysicFlags(PSPhysicMgr::kFlagMaterialGained | PSPhysicMgr::kFlagMaterialFirstBits);
    body.mbTracing = true;
    physics.UpdateSingleStep(1.0f / 60.0f);

    const std::vector<std::string> expected = {
        "CollisionMapHasChanged",
        "PrecalcData",
        Flags(PSRigidBody::kPhysicPrimsOutOfDate),
        "StoreInitPosition",
        "ResetEnvDeepestCollision",
        Flags(PSRigidBody::kPhysicClearedEachStep),
        "PreCollisionUpdate",
        "ApplyAndIntegrateForces",
        "AdjustVelocitiesFromTimescale",
        Flags(PSRigidBody::kPhysicBoxOutOfDate),
        "GetAabb",
        "RemoveBodyFlags",
        "ResetForces",
        "PostCollisionUpdate",
        "UpdateActivationState",
        "UpdateTransform",
        "ResetVelocitiesFromTimescale",
        "ResetMovedPrimitives",
        "FinalCollisionUpdate",
    };
    // Compares the whole vector, so an extra, missing or swapped call fails the test, not just a
    // wrong name.
    EXPECT_EQ(body.mCalls, expected);
    EXPECT_EQ(body.GetIslandTag(), 0u);
    // The material flags raised before the step are meant for that step alone; none of the
    // step-cleared bits may remain for the next one.
    EXPECT_EQ(physics.GetPhysicFlags() & PSPhysicMgr::kStepClearedFlags, 0u);
    physics.FreeInternalArrays(false);
    // The body is declared after physics and is therefore destroyed first, so it must leave the
    // world before the test returns.
    physics.Unregister(&body);
}

// An asleep collidable whose data did not change keeps its box and is not
// moved; the map-change notice needs its entity flag.
TEST(PSCollisionWorldTest, AsleepCollidableKeepsItsBoxAndTransform)
{
    PSPhysicMgr physics;
    TracingCollidable body;
    physics.Register(&body, false);
    body.mbActive = false;
    physics.SetupInternalArrays();
    // The material change is raised on purpose: the missing notice is then due to the body's lack
    // of kEntityNotifyMapChange, not to an unchanged map.
    physics.SetPhysicFlags(PSPhysicMgr::kFlagMaterialLost);
    body.mbTracing = true;
    physics.UpdateSingleStep(1.0f / 60.0f);
    // Only these four calls are ruled out. Other operations may still be logged, so the test does
    // not claim that a sleeping collidable is skipped altogether.
    for (const char* absent : {"GetAabb", "UpdateTransform", "CollisionMapHasChanged", "PrecalcData"})
        EXPECT_EQ(std::count(body.mCalls.begin(), body.mCalls.end(), absent), 0) << absent;
    physics.Unregister(&body);
}

// A handler inside the step may take a collidable out of the world: its
// handle and manifolds are gone, so the rest of the frame passes it over.
TEST(PSCollisionWorldTest, CollidableUnregisteredDuringTheFrameIsPassedOver)
{
    PSPhysicMgr physics;
    TracingCollidable kept;
    TracingCollidable removed;
    physics.Register(&kept, false);
    physics.Register(&removed, false);
    physics.SetupInternalArrays();
    // Proves that both collidables had joined the frame; otherwise the removed one would have an
    // empty trace for the wrong reason.
    ASSERT_EQ(physics.GetFrameCount(), 2u);
    // Unregistering between setup and step leaves the frame already built with two entries.
    // Tracing starts only afterwards, so calls made by the removal itself cannot spoil the empty
    // trace expected below.
    physics.Unregister(&removed);
    kept.mbTracing = true;
    removed.mbTracing = true;
    physics.UpdateSingleStep(1.0f / 60.0f);
    physics.EndOfPhysicData();
    EXPECT_TRUE(removed.mCalls.empty());
    EXPECT_FALSE(kept.mCalls.empty());
    // EndOfPhysicData runs after the step, so its store must be the last call logged for the
    // collidable that stayed.
    EXPECT_EQ(kept.mCalls.back(), "StoreEndOfPhysicData");
    physics.FreeInternalArrays(false);
    physics.Unregister(&kept);
}

// Fixture for tests that only build a frame and look at which bodies it picked. Body creates,
// registers and remembers a body, Stepped searches the built frame for it, and TearDown deletes
// whatever was created.
class PSCollisionWorldFrameTest : public GOGameObjPhysicFixture {
protected:
    // A registered body owned by object, in the given activation state.
    PSRigidBodyGO* Body(GOGameObj* object, uint8_t state)
    {
        auto* body = new PSRigidBodyGO;
        mBodies.push_back(body);
        body->SetOwner(object);
        // The state arrives as uint8_t so that the case tables can hold it as a plain number; it
        // is set before registration.
        body->mActivationState = static_cast<PSBody::ActivationState>(state);
        mPhysics->Register(body, false);
        return body;
    }

    // Scans the frame's list by pointer identity. The tests call it after SetupInternalArrays and
    // before FreeInternalArrays, while that list stands.
    bool Stepped(const PSCollidable* collidable) const
    {
        for (unsigned i = 0; i < mPhysics->GetFrameCount(); ++i) {
            if (mPhysics->GetFrameCollidable(i) == collidable)
                return true;
        }
        return false;
    }

    void TearDown() override
    {
        for (PSRigidBodyGO* body : mBodies) {
            // Bodies leave the world before they are deleted, and both happen before the base
            // TearDown while mPhysics is still usable. The table tests have already unregistered
            // their bodies, so Unregister must accept a body that is no longer registered.
            mPhysics->Unregister(body);
            delete body;
        }
        GOGameObjPhysicFixture::TearDown();
    }

    std::vector<PSRigidBodyGO*> mBodies;
};

TEST_F(PSCollisionWorldFrameTest, OwnerFlagsPauseAndEntityFlagsChooseTheFrame)
{
    constexpr uint32_t kFrozen = GOGameObj::kFlagPhysicsFrozen;
    constexpr uint8_t kAwake = PSBody::kStateActive;
    struct Case {
        const char* name;
        uint32_t ownerFlags;
        bool pausable;
        bool pause;
        uint32_t entityFlags;
        uint8_t state;
        bool stepped;
        // The owner's physics-frozen flag afterwards; it starts set.
        bool frozen;
    };
    // The owner flags differ from the live 0x81 by one bit each: 0x83 adds 0x02, 0x85 adds 0x04
    // and 0x01 lacks 0x80. Being left out does not imply staying frozen: owners refused for their
    // own flags, or whose body is outside the simulation, lose the frozen flag, while the pause
    // and the two entity flags leave it set.
    const Case cases[] = {
        {"live owner", 0x81, false, false, 0, kAwake, true, false},
        {"paused owner", 0x83, false, false, 0, kAwake, false, false},
        {"package-paused owner", 0x85, false, false, 0, kAwake, false, false},
        {"out of range", 0x01, false, false, 0, kAwake, false, false},
        {"outside the simulation", 0x81, false, false, 0, PSBody::kStateOutside, false, false},
        {"asleep, not a 3D object", 0x81, false, false, 0, PSBody::kStateSleeping, true, false},
        {"pausable under the pause", 0x81, true, true, 0, kAwake, false, true},
        {"pausable without the pause", 0x81, true, false, 0, kAwake, true, false},
        {"not pausable under the pause", 0x81, false, true, 0, kAwake, true, false},
        {"frozen entity", 0x81, false, false, PSCollidable::kEntityDeactivated, kAwake, false, true},
        {"excluded entity", 0x81, false, false, PSCollidable::kEntityExcluded, kAwake, false, true},
    };
    for (const Case& c : cases) {
        GOGameObj* owner = Listed();
        // Starting with the frozen flag set makes a false in the last column prove that setup
        // cleared it.
        owner->flags = c.ownerFlags | kFrozen;
        owner->physicsPausable = c.pausable ? 1 : 0;
        PSRigidBodyGO* body = Body(owner, c.state);
        body->AddEntityFlags(c.entityFlags);
        // Set before setup because the pause takes part in choosing the frame. The row after the
        // first paused one expects its body to step, so the pause must not carry over between
        // rows.
        mPhysics->SetPhysicFlags(c.pause ? PSPhysicMgr::kFlagPause : 0);
        mPhysics->SetupInternalArrays();
        EXPECT_EQ(Stepped(body), c.stepped) << c.name;
        EXPECT_EQ((owner->flags & kFrozen) != 0, c.frozen) << c.name;
        // Setup may touch the frozen bit only; the rest of the owner's flags must come out as they
        // went in.
        EXPECT_EQ(owner->flags & ~kFrozen, c.ownerFlags) << c.name;
        mPhysics->FreeInternalArrays(false);
        // Takes this row's body out so that the next row's frame is not built with it.
        mPhysics->Unregister(body);
    }
}

TEST_F(PSCollisionWorldFrameTest, SleepingBodyOfA3dObjectFarFromEveryCameraStaysFrozen)
{
    // Used for both freeze distances, so 50 in the table lies beyond the limit and 5 within it.
    constexpr float kFreeze = 10.0f;
    struct Case {
        const char* name;
        bool clipEntry;
        float nearestVisible;
        float nearest;
        uint8_t state;
        bool stepped;
    };
    // One distance within the limit is enough to step a sleeping body: 5 and 50 passes either way
    // round. Without a clip entry the body stays frozen although the row's distances are 0, and an
    // awake body steps even at 50.
    const Case cases[] = {
        {"far from every camera", true, 50.0f, 50.0f, PSBody::kStateSleeping, false},
        {"seen nearby", true, 5.0f, 50.0f, PSBody::kStateSleeping, true},
        {"near an unseeing camera", true, 50.0f, 5.0f, PSBody::kStateSleeping, true},
        {"without a clip entry", false, 0.0f, 0.0f, PSBody::kStateSleeping, false},
        {"awake and far", true, 50.0f, 50.0f, PSBody::kStateActive, true},
    };
    for (const Case& c : cases) {
        auto* object = new GO3dObj(0);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mManager->Register(object);
        GRClipEntrySphereObj entry{};
        entry.mfNearestVisibleDistance = c.nearestVisible;
        entry.mfNearestDistance = c.nearest;
        object->clipSphere.mpEntry = c.clipEntry ? &entry : nullptr;
        PSRigidBodyGO* body = Body(object, c.state);
        body->SetFreezeDistances(kFreeze, kFreeze);
        mPhysics->SetupInternalArrays();
        EXPECT_EQ(Stepped(body), c.stepped) << c.name;
        // Here the frozen flag is the exact opposite of being stepped, unlike in the owner flag
        // test, where a skipped body's owner may lose it.
        EXPECT_EQ((object->flags & GOGameObj::kFlagPhysicsFrozen) != 0, !c.stepped) << c.name;
        mPhysics->FreeInternalArrays(false);
        mPhysics->Unregister(body);
        // The entry is local to this iteration while the object stays registered with the manager,
        // so the pointer must be dropped before the entry goes out of scope.
        object->clipSphere.mpEntry = nullptr;
    }
}

TEST_F(PSCollisionWorldFrameTest, DepthImposingBodiesInTheSimulationAreListed)
{
    PSRigidBodyGO* imposing = Body(nullptr, PSBody::kStateActive);
    // Raised after registration, so the list has to be gathered from the flags as they are at
    // setup.
    imposing->muiPhysicFlags |= PSRigidBody::kPhysicImposesDepth;
    PSRigidBodyGO* plain = Body(nullptr, PSBody::kStateActive);
    PSRigidBodyGO* outside = Body(nullptr, PSBody::kStateOutside);
    outside->muiPhysicFlags |= PSRigidBody::kPhysicImposesDepth;
    mPhysics->SetupInternalArrays();
    // The plain body joins the frame yet is not listed, and the outside body has the flag but is
    // not listed either, leaving a count of 1.
    EXPECT_TRUE(Stepped(plain));
    ASSERT_EQ(mPhysics->GetFlag8BodyCount(), 1u);
    EXPECT_EQ(mPhysics->GetFlag8Body(0), imposing);
    mPhysics->FreeInternalArrays(false);
}

TEST_F(PSCollisionWorldFrameTest, KeyPhysicsFlagsOfTheFrameAndStepAreCleared)
{
    PSRigidBodyGO* joined = Body(nullptr, PSBody::kStateActive);
    GOGameObj* asleep = Listed();
    // Assigning rather than adding leaves this owner with kFlagActive alone, in contrast to the
    // ownerless joined body.
    asleep->flags = GOGameObj::kFlagActive;
    PSRigidBodyGO* skipped = Body(asleep, PSBody::kStateActive);
    constexpr uint32_t kBoth = PSRigidBody::kPhysicNoKeyPhysicsFrame | PSRigidBody::kPhysicNoKeyPhysicsStep;
    joined->muiPhysicFlags |= kBoth;
    skipped->muiPhysicFlags |= kBoth;
    mPhysics->SetupInternalArrays();
    EXPECT_EQ(joined->muiPhysicFlags & kBoth, 0u);
    // The frame flag is cleared even on the skipped body, while the step flag goes only from the
    // body that joined; of the two bits set, this one keeps the step bit.
    EXPECT_EQ(skipped->muiPhysicFlags & kBoth, PSRigidBody::kPhysicNoKeyPhysicsStep);
    mPhysics->FreeInternalArrays(false);
}

TEST_F(PSCollisionWorldFrameTest, QueuedObjectsLoseTheirPrimitivesAtTheNextFrame)
{
    GOGameObj* object = Listed();
    auto* group = new PSPrimGroup;
    group->AddPrim(new PSRigidBodyPrim);
    group->SetOwner(object);
    // The group is linked from the object as well as registered with the world, so the release has
    // to undo both. The test itself never deletes the group.
    object->physicPrims = group;
    object->physicPrimCount = 1;
    mPhysics->Register(group, false);
    ASSERT_EQ(mPhysics->GetRegisteredCount(), 1u);

    mPhysics->QueueReleasePhysicPrims(object->GetHandle());
    // Neither this handle nor the next is the object's own; setup must get past both and still
    // release the queued object.
    mPhysics->QueueReleasePhysicPrims(GOGameObjMgrBC::kHandleQueryLast);
    mPhysics->QueueReleasePhysicPrims(kNoGameObjHandle);
    mPhysics->SetupInternalArrays();
    EXPECT_EQ(object->physicPrims, nullptr);
    EXPECT_EQ(mPhysics->GetRegisteredCount(), 0u);
    // The release takes effect before the frame is chosen: the group was still registered when
    // setup began, yet it does not appear in the frame.
    EXPECT_EQ(mPhysics->GetFrameCount(), 0u);
    mPhysics->FreeInternalArrays(false);
}

} // namespace

} // namespace PSCollisionWorldTest_cpp

// The modules that act on contact manifolds before the solver: the ground
// grip's braking budget and ground test, and the collision damper's
// answer-driven damping, side marks and push-out.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSCollisionDamper.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSGroundGrip.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSColModelFixture.h"
#include "PSCollisionMapFixture.h"

namespace PSContactModulesTest_cpp {

namespace {

// One frame at 60 per second. With the grip's 50 units/s of braking per second, a step takes 50 /
// 60 = 0.833 off a body's speed, so 10 drops to about 9.167.
constexpr float kStep = 1.0f / 60.0f;

// Answers the damper's query as the test sets it.
class DamperLogic : public LogicRecorder {
public:
    // The answer is written into the caller's payload in place, so the damper reads it as soon as
    // the call returns. Queries and other messages alike then go on to LogicRecorder, whose return
    // value is passed back.
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        // The id alone tells what the untyped payload points to, so the cast below is valid only
        // behind this check.
        if (id == PSDamper_Update_MsgData::kMsgId) {
            auto& message = *static_cast<PSDamper_Update_MsgData*>(payload);
            message.result = mResult;
            message.factor = mfFactor;
            message.side = mSide;
            ++muiQueries;
        }
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    // At 0 the damper leaves the contact alone and its Update returns 0. The fields keep their
    // values from one table case to the next, so each loop sets the ones it depends on.
    uint8_t mResult = 0;
    float mfFactor = 0.0f;
    // Counted from the body that owns the damper, not from the manifold: 0 marks the other body as
    // fixed, 1 the own one.
    uint8_t mSide = 0;
    unsigned muiQueries = 0;
};

// Builds bodies, contacts and modules by hand, so that a test can call a module's Update directly
// on one manifold without running a simulation step. Whatever Body and Contact create stays alive
// until TearDown, even when a loop makes a new set for each case.
class PSContactModulesTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        // Installed after the base set-up, so nothing done there can replace these hooks.
        GOLogicStandIn::SetHooks(&mHooks);
    }
    void TearDown() override
    {
        // Manifolds go first: they were made from pointers to the bodies, and they must be handed
        // back while the physics manager is still there.
        for (PSManifold* manifold : mManifolds)
            mPhysics->GetManifoldMgr()->ReleaseManifold(manifold);
        // The bodies go before the base tear-down because they refer to owners that came from the
        // base fixture.
        mBodies.clear();
        GOGameObjPhysicFixture::TearDown();
    }

    // A dynamic game-object body at a position, owned by a listed object with logic.
    PSRigidBodyGO& Body(const BUVector3& at)
    {
        GOGameObj* owner = Listed();
        AddLogic(owner);
        owner->localMatrix.SetIdentity();
        owner->localMatrix.SetRow(3, at);
        // Brings worldMatrix up to date with the local matrix just set; the body copies it below
        // and would otherwise start at a stale position.
        owner->UpdateFrame();
        // Held by pointer so that the reference returned here stays valid when the vector grows on
        // a later call.
        mBodies.push_back(std::make_unique<PSRigidBodyGO>());
        PSRigidBodyGO& body = *mBodies.back();
        body.SetOwner(owner);
        body.SetMass(1.0f);
        body.mWorld = owner->worldMatrix;
        body.OverrideActivationState(PSBody::kStateActive);
        return body;
    }

    // A manifold of a on b with one point of the given normal (b towards a) and distance.
    PSManifold* Contact(PSRigidBody& a, PSRigidBody& b, const BUVector3& normal, float distance,
                        PSEnvColMaterial* material = nullptr)
    {
        PSManifold* manifold = mPhysics->GetManifoldMgr()->GetNewManifold(&a, &b);
        manifold->SetContactLimit(FLT_MAX);
        PSManifoldPoint point;
        point.Clear();
        // Both points lie at A's position, so they show no gap between them. The overlap a test
        // wants is carried by distance alone, negative when the bodies penetrate.
        point.worldPointA = a.GetPosition();
        point.worldPointB = a.GetPosition();
        point.normal = normal;
        point.distance = distance;
        point.material = material;
        manifold->AddNewContactPoint(point);
        mManifolds.push_back(manifold);
        return manifold;
    }

    // T needs a default constructor and a SetParams that takes null. The fixture keeps no pointer
    // to the module, so its lifetime rests with the body it is added to.
    template <class T>
    T& Attach(PSRigidBody& body)
    {
        auto* module = new T;
        module->SetParams(nullptr);
        body.AddModule(module);
        return *module;
    }

    DamperLogic mHooks;
    std::vector<std::unique_ptr<PSRigidBodyGO>> mBodies;
    std::vector<PSManifold*> mManifolds;
};

}  // namespace

// The budget is scaled by the material's friction, but by no more than 1: friction 0.5 takes off
// 0.417 and leaves 9.583, while friction 2 leaves 9.167, the same as no material.
TEST_F(PSContactModulesTest, GroundGripBrakesByItsBudgetOnGroundOnly)
{
    struct Case {
        const char* name;
        BUVector3 normal;
        float friction;  // < 0: no material
        uint32_t flags;
        float expectSpeed;
    };
    const float normalY = 0.5f;
    // Square root of 0.75, which gives the slope normal unit length: 0.75 + 0.25 = 1.
    const float normalX = 0.8660254f;
    const Case cases[] = {
        {"flat ground, no material", {0, 1, 0}, -1.0f, 0, 10.0f - 50.0f * kStep},
        {"ground of friction 0.5", {0, 1, 0}, 0.5f, 0, 10.0f - 50.0f * kStep * 0.5f},
        {"ground of friction 2 is not stronger", {0, 1, 0}, 2.0f, 0, 10.0f - 50.0f * kStep},
        {"slope with n.y 0.5 is not ground", {normalX, normalY, 0}, -1.0f, 0, 10.0f},
        {"no-braking flag", {0, 1, 0}, -1.0f, PSGroundGripParams::kFlagNoBraking, 10.0f},
    };
    for (const Case& c : cases) {
        // A new body and grip for each case, so neither speed nor remembered ground carries over.
        PSRigidBodyGO& body = Body(BUVector3(0.0f, 0.0f, 0.0f));
        PSGroundGrip& grip = Attach<PSGroundGrip>(body);
        PSGroundGripParams params;
        params.flags = c.flags;
        grip.SetParams(&params);
        PSEnvColMaterial material;
        material.friction = c.friction;
        // A negative friction in the table becomes a null material here. The body is A, so the
        // normal points from the ground towards it.
        PSManifold* manifold = Contact(body, mPhysics->GetEnvBody(), c.normal, 0.0f,
                                       c.friction >= 0.0f ? &material : nullptr);
        body.mLinearVelocity = BUVector3(10.0f, 0.0f, 0.0f);
        unsigned flags = 0;
        EXPECT_EQ(grip.Update(manifold, kStep, flags), 0) << c.name;
        EXPECT_NEAR(body.mLinearVelocity.x, c.expectSpeed, 1e-4f) << c.name;
        EXPECT_EQ(flags, 0u) << c.name;
    }
}

// The speed is 0.5, less than the 0.833 one step can remove, so the grip must end at exactly zero
// and not push the body backwards.
TEST_F(PSContactModulesTest, GroundGripStopsASlowBodyAndRemembersTheGround)
{
    PSRigidBodyGO& body = Body(BUVector3(0.0f, 0.0f, 0.0f));
    PSGroundGrip& grip = Attach<PSGroundGrip>(body);
    // Starts non-zero so that the zero read back proves DoAction wrote it.
    BUVector3 ground(1.0f, 1.0f, 1.0f);
    grip.DoAction(PSGroundGrip::kActionGetGround, &ground);
    EXPECT_EQ(ground, BUVector3(0.0f, 0.0f, 0.0f)) << "nothing remembered yet";

    const BUVector3 normal(0.0f, 0.8f, 0.6f);
    PSManifold* manifold = Contact(body, mPhysics->GetEnvBody(), normal, 0.0f);
    // Not purely tangential: along the normal it is -0.4 x 0.6 = -0.24. The zero expected below
    // therefore covers the whole velocity, not just the sliding part.
    body.mLinearVelocity = BUVector3(0.3f, 0.0f, -0.4f);
    unsigned flags = 0;
    grip.Update(manifold, kStep, flags);
    EXPECT_EQ(body.mLinearVelocity, BUVector3(0.0f, 0.0f, 0.0f));
    grip.DoAction(PSGroundGrip::kActionGetGround, &ground);
    EXPECT_EQ(ground, normal);

    PSGroundGripParams forget;
    forget.flags = PSGroundGripParams::kFlagForgetGround;
    // The flag takes effect within SetParams; no Update is needed before the remembered normal
    // reads as zero.
    grip.SetParams(&forget);
    grip.DoAction(PSGroundGrip::kActionGetGround, &ground);
    EXPECT_EQ(ground, BUVector3(0.0f, 0.0f, 0.0f));
}

// Each body's own speed along the normal is scaled by 1 - factor: at 0.75, -2 becomes -0.5 and 4
// becomes 1. Update returns 1 whenever the logic asks for damping, even if factor 0 changes
// nothing. The distance is 0, so no push-out mixes in.
TEST_F(PSContactModulesTest, DamperRemovesApproachByTheFactorOnlyWhenAsked)
{
    struct Case {
        const char* name;
        uint8_t result;
        float factor;
        int expectResult;
        float expectOwnY;
        float expectOtherY;
    };
    // Own body A above B, normal up (B to A); A falls at 2, B rises at 4.
    const Case cases[] = {
        {"not damped", 0, 0.5f, 0, -2.0f, 4.0f},
        {"half", 1, 0.5f, 1, -1.0f, 2.0f},
        {"factor 0 removes nothing", 1, 0.0f, 1, -2.0f, 4.0f},
        {"full factor 0.75", 1, 0.75f, 1, -0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        PSRigidBodyGO& own = Body(BUVector3(0.0f, 1.0f, 0.0f));
        PSRigidBodyGO& other = Body(BUVector3(0.0f, 0.0f, 0.0f));
        PSCollisionDamper& damper = Attach<PSCollisionDamper>(own);
        PSManifold* manifold = Contact(own, other, BUVector3(0.0f, 1.0f, 0.0f), 0.0f);
        own.mLinearVelocity = BUVector3(1.0f, -2.0f, 0.0f);
        other.mLinearVelocity = BUVector3(0.0f, 4.0f, 0.0f);
        mHooks.mResult = c.result;
        mHooks.mfFactor = c.factor;
        unsigned flags = 0;
        EXPECT_EQ(damper.Update(manifold, kStep, flags), c.expectResult) << c.name;
        EXPECT_FLOAT_EQ(own.mLinearVelocity.y, c.expectOwnY) << c.name;
        EXPECT_FLOAT_EQ(other.mLinearVelocity.y, c.expectOtherY) << c.name;
        EXPECT_FLOAT_EQ(own.mLinearVelocity.x, 1.0f) << "tangential kept: " << c.name;
        EXPECT_EQ(flags, 0u) << c.name;
    }
}

// With this factor the damper reports only through the flags: it returns 0 and leaves speed and
// position alone, despite a fall of 2 and an overlap of 0.1.
TEST_F(PSContactModulesTest, DamperFactorOneOnlyMarksASide)
{
    struct Case {
        const char* name;
        bool ownIsA;
        uint8_t side;
        unsigned expectFlags;
    };
    const Case cases[] = {
        {"own A, side 0", true, 0, PSCollisionDamper::kFixedB},
        {"own A, side 1", true, 1, PSCollisionDamper::kFixedA},
        {"own B, side 0", false, 0, PSCollisionDamper::kFixedA},
        {"own B, side 1", false, 1, PSCollisionDamper::kFixedB},
    };
    for (const Case& c : cases) {
        PSRigidBodyGO& own = Body(BUVector3(0.0f, 1.0f, 0.0f));
        PSRigidBodyGO& other = Body(BUVector3(0.0f, 0.0f, 0.0f));
        PSCollisionDamper& damper = Attach<PSCollisionDamper>(own);
        // The own body stays on top in both layouts. Since the normal runs from B to A, swapping
        // the bodies also turns it over.
        PSManifold* manifold = c.ownIsA ? Contact(own, other, BUVector3(0.0f, 1.0f, 0.0f), -0.1f)
                                        : Contact(other, own, BUVector3(0.0f, -1.0f, 0.0f), -0.1f);
        own.mLinearVelocity = BUVector3(0.0f, -2.0f, 0.0f);
        mHooks.mResult = 1;
        mHooks.mfFactor = PSCollisionDamper::kMarkOnlyFactor;
        mHooks.mSide = c.side;
        unsigned flags = 0;
        EXPECT_EQ(damper.Update(manifold, kStep, flags), 0) << c.name;
        EXPECT_EQ(flags, c.expectFlags) << c.name;
        EXPECT_EQ(own.mLinearVelocity.y, -2.0f) << c.name;
        EXPECT_EQ(other.GetPosition().y, 0.0f) << c.name;
    }
}

// The overlap of 0.008 times the factor 0.5 gives a push of 0.004 against the normal, all of it
// applied to the other body.
TEST_F(PSContactModulesTest, DamperPushesTheOtherBodyOutOfASmallOverlap)
{
    PSRigidBodyGO& own = Body(BUVector3(0.0f, 1.0f, 0.0f));
    PSRigidBodyGO& other = Body(BUVector3(0.0f, 0.0f, 0.0f));
    PSCollisionDamper& damper = Attach<PSCollisionDamper>(own);
    PSManifold* manifold = Contact(own, other, BUVector3(0.0f, 1.0f, 0.0f), -0.008f);
    mHooks.mResult = 1;
    mHooks.mfFactor = 0.5f;
    unsigned flags = 0;
    EXPECT_EQ(damper.Update(manifold, kStep, flags), 1);
    EXPECT_NEAR(other.GetPosition().y, -0.004f, 1e-6f) << "moved away by distance x factor";
    // The push must also reach the game object, or body and owner would drift apart. The qualified
    // name picks the base class's mpOwner.
    EXPECT_NEAR(other.PSRigidBody::mpOwner->worldMatrix.GetRow(3).y, -0.004f, 1e-6f) << "owner follows";
    EXPECT_EQ(own.GetPosition().y, 1.0f);
}

// The hooks are set to an answer that would damp, so a result of 0 comes from the contact itself.
// The query count shows both contacts are turned down before the logic is asked.
TEST_F(PSContactModulesTest, DamperLeavesStaticAndOwnerlessContactsAlone)
{
    PSRigidBodyGO& own = Body(BUVector3(0.0f, 1.0f, 0.0f));
    PSRigidBodyGO& other = Body(BUVector3(0.0f, 0.0f, 0.0f));
    PSCollisionDamper& damper = Attach<PSCollisionDamper>(own);
    mHooks.mResult = 1;
    mHooks.mfFactor = 0.5f;
    unsigned flags = 0;
    PSManifold* environment = Contact(own, mPhysics->GetEnvBody(), BUVector3(0.0f, 1.0f, 0.0f), -0.1f);
    EXPECT_EQ(damper.Update(environment, kStep, flags), 0);
    other.muiPhysicFlags |= PSRigidBody::kPhysicStatic;
    PSManifold* withStatic = Contact(own, other, BUVector3(0.0f, 1.0f, 0.0f), -0.1f);
    EXPECT_EQ(damper.Update(withStatic, kStep, flags), 0);
    EXPECT_EQ(mHooks.muiQueries, 0u) << "no query sent";
}

TEST_F(PSContactModulesTest, DamperPushThatWouldPassThroughTheWorldIsRefused)
{
    // A local static runs the node pool's set-up once per process, however often this test is
    // repeated.
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
    PSRaycastMgrBC rays;
    gpRaycastMgrPtr = &rays;
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap floor;
    floor.materials.resize(1);
    floor.materials[0].collisionFlags = 0x1;
    // Two triangles form a 20 x 20 floor at y = -0.05, between the other body's start at 0 and the
    // -0.1 a downward push would reach.
    floor.triangles.push_back(Triangle({-10, -0.05f, -10}, {-10, -0.05f, 10}, {10, -0.05f, 10}, 0));
    floor.triangles.push_back(Triangle({-10, -0.05f, -10}, {10, -0.05f, 10}, {10, -0.05f, -10}, 0));
    std::unique_ptr<PSCollisionMap> map = PSCollisionMapFixture::Load(floor);
    mPhysics->Register(map.get());
    PSColModelFixture::BuiltModel model(PSColModelFixture::Sphere(0.01f));

    struct Case {
        const char* name;
        BUVector3 normal;  // from the other body towards the own one
        float expectY;
    };
    // The push of 0.2 x 0.5 = 0.1 goes against the normal.
    const Case cases[] = {
        {"down into the floor: refused", {0, 1, 0}, 0.0f},
        {"up, nothing in the way", {0, -1, 0}, 0.1f},
    };
    for (const Case& c : cases) {
        // Placed one unit along the normal, so the own body really lies on the side the normal
        // points to.
        PSRigidBodyGO& own = Body(c.normal * 1.0f);
        PSRigidBodyGO& other = Body(BUVector3(0.0f, 0.0f, 0.0f));
        // Set before the precalculation so that it works with this model.
        other.mpColModel = &model.model;
        other.RigidBodyPrecalcData();
        PSCollisionDamper& damper = Attach<PSCollisionDamper>(own);
        PSManifold* manifold = Contact(own, other, c.normal, -0.2f);
        mHooks.mResult = 1;
        mHooks.mfFactor = 0.5f;
        unsigned flags = 0;
        // A refused push still counts as damped: the result is 1 in both cases, and only the
        // position differs.
        EXPECT_EQ(damper.Update(manifold, kStep, flags), 1) << c.name;
        EXPECT_NEAR(other.GetPosition().y, c.expectY, 1e-6f) << c.name;
        // The body lives until TearDown but the model only until the end of this test, so the
        // pointer must not stay behind.
        other.mpColModel = nullptr;
    }
    // The physics manager outlives the local map and ray manager, so both are detached before they
    // are destroyed.
    mPhysics->Unregister(map.get());
    gpRaycastMgrPtr = nullptr;
}

} // namespace PSContactModulesTest_cpp

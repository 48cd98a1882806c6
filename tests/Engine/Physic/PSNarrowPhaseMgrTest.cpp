// The object-pairs stage: which pairs may collide, the manifolds kept for
// rigid bodies and for ragdoll primitive couples, and the tests run on them.
#include <initializer_list>
#include <memory>
#include <string>

#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionWorldBC.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSoftBody.h"
#include "PSColModelFixture.h"
#include "PSManifoldTestSupport.h"

namespace PSNarrowPhaseMgrTest_cpp {

namespace {

using PSManifoldTestSupport::ManifoldMgr;
using namespace PSShapeTestSupport;

// Builds small scenes of sphere-shaped bodies, runs the object-pair stage on them through
// DoObjCollisionDetection and checks which pairs end up with manifolds. A Ball supplies a body's
// collision model and box, PairOf links two collidables by hand through a PSPair, and TestWorld
// lists the collidables the stage starts from. Manifolds come from the one manager returned by
// ManifoldMgr() and must go back to it when a scene ends. The fixture counts the sphere and
// soft-body tests through the global call-trace listener, which shows how often a pair was really
// tested.
constexpr uint32_t kMask = 0x1;

// A collision model of one sphere primitive, placed on a body with its box.
struct Ball {
    Ball(float radius, const BUVector3& centre) : built(PSColModelFixture::Sphere(radius))
    {
        PSObjColPrim& prim = built.Prim(0);
        prim.collisionMask = kMask;
        prim.localTransform.SetRow(3, centre);
        // The local transform must be set before this call, because Attach reads the centre back
        // from the shape's world transform.
        built.model.PreCalcData(nullptr);
        box = BUVector3(radius, radius, radius);
    }
    // The body only gets a pointer to this ball's model, so the Ball has to outlive the body's use
    // of it. One ball may be attached to several bodies, which then share the model and any change
    // made to it.
    void Attach(PSRigidBody& body)
    {
        body.mpColModel = &built.model;
        const BUVector3 centre = built.Prim(0).shape->worldTransform.GetRow(3);
        // A ball of radius 1 centred at (1.5, 0, 0) gives a box from (0.5, -1, -1) to (2.5, 1, 1).
        body.mAabbMin = centre - box;
        body.mAabbMax = centre + box;
        body.mActivationState = PSBody::kStateActive;
        // A body without mass is fixed.
        body.SetMass(1.0f);
    }

    PSColModelFixture::BuiltModel built;
    BUVector3 box;
};

// A primitive per ball, in order, owned by the group.
void AddToGroup(PSPrimGroup& group, std::initializer_list<Ball*> balls)
{
    for (Ball* ball : balls) {
        auto* prim = new PSRigidBodyPrim;
        ball->Attach(*prim);
        group.AddPrim(prim);
    }
}

class TestWorld : public PSCollisionWorldBC {
public:
    // This has to be the manager that PairOf passes to Clean, since manifolds made while this
    // world is stepped are given back there.
    TestWorld() { mpManifoldMgr = &ManifoldMgr(); }
    void Add(PSCollidable* collidable) { PSArrayAppend(mFrameCollidables, collidable); }
};

// A pair of two collidables, listed in both.
struct PairOf {
    // The pair stores the addresses of this object's own handles, and both collidables store the
    // address of the pair, so a PairOf must stay where it was built and not be copied.
    PairOf(PSCollidable& a, PSCollidable& b)
    {
        h0.client = &a;
        h1.client = &b;
        pair.mpHandle0 = &h0;
        pair.mpHandle1 = &h1;
        PSArrayAppend(a.GetPairs(), &pair);
        PSArrayAppend(b.GetPairs(), &pair);
    }
    // Locals are destroyed in reverse order, so a PairOf declared after its collidables gives its
    // manifolds back while both still exist.
    ~PairOf() { pair.Clean(&ManifoldMgr()); }

    PSBroadPhaseHandle h0;
    PSBroadPhaseHandle h1;
    PSPair pair;
};

// The cookie is the fixture's counter. A traced name has to match one of the two strings exactly;
// any other call leaves the count alone.
void CountSphereTests(const char* call, void* cookie)
{
    if (std::string(call) == "PSColSphere::CheckCollisionRB(PSColSphere*)" ||
        std::string(call) == "PSCollisionSolverBC::ComputeRigidSoftCollision")
        ++*static_cast<int*>(cookie);
}

class PSNarrowPhaseMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPools();
        GECallTrace::SetListener(CountSphereTests, &mTests);
    }
    // The listener is global and holds a pointer into this fixture, so it is cleared before the
    // fixture goes away.
    void TearDown() override { GECallTrace::SetListener(nullptr, nullptr); }

    int mTests = 0;
    PSNarrowPhaseMgrBC mNarrowPhase;
};

} // namespace

// Two overlapping balls of radius 1; each case changes one thing that keeps the pair from colliding.
TEST_F(PSNarrowPhaseMgrTest, PairsThatMayNotCollideGetNoManifold)
{
    struct Case {
        const char* name;
        // Runs after both balls are attached, so it can override the active state and the model
        // masks.
        void (*change)(PSRigidBodyGO& a, PSRigidBodyGO& b);
        bool collides;
    };
    // The first case changes nothing and must collide, which shows that a case without a manifold
    // owes it to its own change and not to the placing of the balls.
    const Case cases[] = {
        {"both active", [](PSRigidBodyGO&, PSRigidBodyGO&) {}, true},
        {"only B active", [](PSRigidBodyGO& a, PSRigidBodyGO&) { a.mActivationState = PSBody::kStateSleeping; }, true},
        {"neither active",
         [](PSRigidBodyGO& a, PSRigidBodyGO& b) {
             a.mActivationState = PSBody::kStateSleeping;
             b.mActivationState = PSBody::kStateSleeping;
         },
         false},
        {"B outside the simulation",
         [](PSRigidBodyGO&, PSRigidBodyGO& b) { b.mActivationState = PSBody::kStateOutside; }, false},
        {"A static", [](PSRigidBodyGO& a, PSRigidBodyGO&) { a.muiPhysicFlags |= PSRigidBody::kPhysicStatic; }, true},
        {"both static",
         [](PSRigidBodyGO& a, PSRigidBodyGO& b) {
             a.muiPhysicFlags |= PSRigidBody::kPhysicStatic;
             b.muiPhysicFlags |= PSRigidBody::kPhysicStatic;
         },
         false},
        {"collision masks apart", [](PSRigidBodyGO&, PSRigidBodyGO& b) { b.mpColModel->anyObjColMask = 0x2; }, false},
        {"same disable value",
         [](PSRigidBodyGO& a, PSRigidBodyGO& b) {
             a.mpColModel->commonExcludeBits = 0x4;
             b.mpColModel->commonExcludeBits = 0x4;
         },
         false},
        {"B excluded", [](PSRigidBodyGO&, PSRigidBodyGO& b) { b.AddEntityFlags(PSCollidable::kEntityExcluded); },
         false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since a change to flags or masks would otherwise carry over
        // into the next one.
        Ball ballA(1.0f, BUVector3(0, 0, 0));
        Ball ballB(1.0f, BUVector3(1.5f, 0, 0));
        PSRigidBodyGO a;
        PSRigidBodyGO b;
        ballA.Attach(a);
        ballB.Attach(b);
        c.change(a, b);
        PairOf pairOf(a, b);
        TestWorld world;
        // Only a is listed; b is reached through the pair. The case with a asleep still collides,
        // so a listed body that sleeps is not enough to skip its pairs.
        world.Add(&a);
        mNarrowPhase.DoObjCollisionDetection(&world);
        // An assertion rather than an expectation, so that GetManifold(0) below is not reached
        // when there is no manifold.
        ASSERT_EQ(pairOf.pair.GetManifoldCount(), c.collides ? 1u : 0u) << c.name;
        if (c.collides) {
            EXPECT_EQ(pairOf.pair.GetManifold(0)->GetNumContacts(), 1u) << c.name;
        }
    }
}

// Listed in both collidables' pair lists, the pair is tested once a step, from its first collidable, and keeps
// one manifold whose point ages.
TEST_F(PSNarrowPhaseMgrTest, APairIsTestedOnceAStepAndKeepsItsManifold)
{
    Ball ballA(1.0f, BUVector3(0, 0, 0));
    Ball ballB(1.0f, BUVector3(1.5f, 0, 0));
    PSRigidBodyGO a;
    PSRigidBodyGO b;
    ballA.Attach(a);
    ballB.Attach(b);
    PairOf pairOf(a, b);
    TestWorld world;
    // b is listed first although a is the client of handle 0, so body 0 of the manifold shows that
    // the pair's order decides and not the world's.
    world.Add(&b);
    world.Add(&a);
    mNarrowPhase.DoObjCollisionDetection(&world);
    EXPECT_EQ(mTests, 1);
    ASSERT_EQ(pairOf.pair.GetManifoldCount(), 1u);
    PSManifold* manifold = pairOf.pair.GetManifold(0);
    EXPECT_EQ(manifold->GetBody0(), static_cast<PSRigidBody*>(&a));
    mNarrowPhase.DoObjCollisionDetection(&world);
    // The counter is not reset between steps: 2 means one more test, not two in this step.
    EXPECT_EQ(mTests, 2);
    ASSERT_EQ(pairOf.pair.GetManifoldCount(), 1u);
    EXPECT_EQ(pairOf.pair.GetManifold(0), manifold);
    ASSERT_EQ(manifold->GetNumContacts(), 1u);
    // The point found in the first step was matched and aged by one instead of being added again.
    EXPECT_EQ(manifold->GetContactPoint(0).lifeTime, 1u);
}

namespace {

// A soft body without particles that collides with every object mask.
class SoftBody : public PSSoftBody {
public:
    SoftBody() : PSSoftBody(0, SB_SPRINGSYSTEM_PLAIN) { muiObjCollisionFlags = ~0u; }
};

} // namespace

TEST_F(PSNarrowPhaseMgrTest, SoftBodiesMeetOnlyRigidBodies)
{
    Ball ball(1.0f, BUVector3(0, 0, 0));
    PSRigidBodyGO body;
    ball.Attach(body);
    SoftBody soft;
    PSPrimGroup group;
    AddToGroup(group, {&ball});
    PairOf rigid(soft, body);
    PairOf ragdoll(soft, group);
    TestWorld world;
    world.Add(&soft);
    mNarrowPhase.DoObjCollisionDetection(&world);
    // Both pairs are in the soft body's list and the same ball stands behind each, so a count of 1
    // means that the group was passed over even though its primitive lies in the same place as the
    // body.
    EXPECT_EQ(mTests, 1);
    EXPECT_EQ(rigid.pair.GetManifoldCount(), 0u);
}

// A ball of radius 1 at the origin against a group: primitive 0 overlaps it, 1 is far away, 2 overlaps but
// keeps out of contacts with bodies that impose their depth.
TEST_F(PSNarrowPhaseMgrTest, BodyAgainstGroupKeepsAManifoldPerOverlappingPrimitive)
{
    Ball ball(1.0f, BUVector3(0, 0, 0));
    Ball near(1.0f, BUVector3(1.5f, 0, 0));
    Ball far(1.0f, BUVector3(10, 0, 0));
    Ball shy(1.0f, BUVector3(0, 1.5f, 0));
    PSRigidBodyGO body;
    ball.Attach(body);
    body.muiPhysicFlags |= PSRigidBody::kPhysicImposesDepth;
    PSPrimGroup group;
    AddToGroup(group, {&near, &far, &shy});
    // This flag works only together with kPhysicImposesDepth on the other body; further down the
    // body's flag is cleared, this one stays, and the primitive collides.
    group.GetPrim(2)->muiMemberFlags = PSRigidBodyPrim::kMemberFlagBlocked;
    PairOf pairOf(group, body);
    TestWorld world;
    world.Add(&group);
    // The manager is shared, so the final check compares against this count instead of assuming it
    // starts at zero.
    const uint32_t before = ManifoldMgr().GetCount();
    mNarrowPhase.DoObjCollisionDetection(&world);
    ASSERT_EQ(pairOf.pair.GetManifoldCount(), 1u);
    PSManifold* manifold = pairOf.pair.GetManifold(0);
    // The group is the pair's first collidable, yet the rigid body is body 0: here the manifold
    // does not follow the order of the pair.
    EXPECT_EQ(manifold->GetBody0(), static_cast<PSRigidBody*>(&body));
    EXPECT_EQ(manifold->GetBody1(), static_cast<PSRigidBody*>(group.GetPrim(0)));
    ASSERT_EQ(manifold->GetNumContacts(), 1u);
    // The centres are 1.5 apart and the radii add up to 2, so the distance is 1.5 - 2 = -0.5;
    // negative means penetration.
    EXPECT_FLOAT_EQ(group.GetPrim(0)->mfDeepestEnvPenetration, -0.5f);
    // Without the flag primitive 2 gets its manifold too.
    body.muiPhysicFlags &= ~PSRigidBody::kPhysicImposesDepth;
    mNarrowPhase.DoObjCollisionDetection(&world);
    EXPECT_EQ(pairOf.pair.GetManifoldCount(), 2u);
    // A primitive whose box leaves the body's loses its manifold.
    group.GetPrim(0)->mAabbMin = BUVector3(5, 5, 5);
    // Only the box moves, to 5..6 against the body's -1..1, while the sphere itself still
    // overlaps. The manifold is therefore dropped by the box check alone.
    group.GetPrim(0)->mAabbMax = BUVector3(6, 6, 6);
    mNarrowPhase.DoObjCollisionDetection(&world);
    ASSERT_EQ(pairOf.pair.GetManifoldCount(), 1u);
    EXPECT_EQ(pairOf.pair.GetManifold(0)->GetBody1(), static_cast<PSRigidBody*>(group.GetPrim(2)));
    // Two manifolds were held and one was dropped, so the manager is one above its start: the lost
    // manifold was returned to it and not just unlinked from the pair.
    EXPECT_EQ(ManifoldMgr().GetCount(), before + 1);
}

// Groups of two primitives; only the couple (0, 1) overlaps.
TEST_F(PSNarrowPhaseMgrTest, GroupAgainstGroupKeepsAManifoldPerOverlappingCouple)
{
    Ball a0(0.5f, BUVector3(0, 0, 0));
    Ball a1(0.5f, BUVector3(0, 10, 0));
    Ball b0(0.5f, BUVector3(10, 0, 0));
    // Its centre is 0.8 from a0, less than the radius sum of 1; the other three couples are at
    // least 10 apart.
    Ball b1(0.5f, BUVector3(0.8f, 0, 0));
    PSPrimGroup groupA;
    PSPrimGroup groupB;
    AddToGroup(groupA, {&a0, &a1});
    AddToGroup(groupB, {&b0, &b1});
    PairOf pairOf(groupA, groupB);
    TestWorld world;
    world.Add(&groupA);
    mNarrowPhase.DoObjCollisionDetection(&world);
    // The second step must find the couple's manifold again; adding a new one would make the count
    // 2.
    mNarrowPhase.DoObjCollisionDetection(&world);
    ASSERT_EQ(pairOf.pair.GetManifoldCount(), 1u);
    PSManifold* manifold = pairOf.pair.GetManifold(0);
    EXPECT_EQ(manifold->GetBody0(), static_cast<PSRigidBody*>(groupA.GetPrim(0)));
    // The overlapping primitives have different indices in their groups, so mixing up the two
    // sides would show here.
    EXPECT_EQ(manifold->GetBody1(), static_cast<PSRigidBody*>(groupB.GetPrim(1)));
    ASSERT_EQ(manifold->GetNumContacts(), 1u);
    // 0.8 - (0.5 + 0.5) = -0.2.
    EXPECT_FLOAT_EQ(manifold->GetContactPoint(0).distance, -0.2f);
}

} // namespace PSNarrowPhaseMgrTest_cpp

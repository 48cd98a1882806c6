// The Physic family's body slots through its table, on objects of a fixture
// world: the defaults without a body, a body given mass and velocity and
// stepped, the refused values, flags, contacts of a manifold and the pause.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "../Physic/PSCollisionMapFixture.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSUpdateFrequencyParams.h"
#include "GLAPIPhysicFixture.h"

namespace GLAPIPhysicTest_cpp {

namespace {

// The steps run at 60 frames a second, so the ten frames of the movement test cover 1/6 of a
// second.
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kNaN = NAN;
constexpr float kInf = INFINITY;
// The bits that AddFlags and RemoveFlags may change: 0 to 17, 29 and 30. The static bit lies
// outside this mask, so the flag tests read it from the body's own word.
constexpr uint32_t kSettable = 0x6003FFFF;
constexpr uint32_t kStatic = PSRigidBody::kPhysicStatic;

class GLAPIPhysicTest : public GLAPIPhysicFixture {};

// The table's size must equal the platform's slot count. ModuleKill has no result to compare, so
// here it only has to return.
TEST_F(GLAPIPhysicTest, TheTableKeepsAllItsSlotsAndTheUnfilledOnesAnswerZero)
{
    EXPECT_EQ(mFamily.GetAPISize(), GLAPIPhysic::kPlatformSlotCount);
    EXPECT_EQ(mpAPI->Unused125(), 0u);
    EXPECT_EQ(mpAPI->Unused127(), 0u);
    mpAPI->ModuleKill(0x00010001u);
}

// Two ways to have no body are run through the same checks: a handle that names no object, and a
// listed object that was never given one. Both must give the same answers.
TEST_F(GLAPIPhysicTest, WithoutABodyEveryGetterAnswersItsDefault)
{
    const GameObjHandle bodiless = Listed()->GetHandle();
    for (GameObjHandle handle : {kNone, bodiless}) {
        EXPECT_EQ(mpAPI->GetActivationState(handle, nullptr), PSBody::kStateOutside);
        EXPECT_EQ(mpAPI->GetPhysicTimeScale(handle, nullptr), 1.0f);
        EXPECT_EQ(mpAPI->GetMass(handle, nullptr), 0.0f);
        EXPECT_EQ(mpAPI->GetAngularFactor(handle, nullptr), 0.0f);
        EXPECT_EQ(mpAPI->GetFlags(handle, nullptr), 0u);
        EXPECT_EQ(mpAPI->CollidableFlagsGet(handle, nullptr), 0u);
        EXPECT_EQ(mpAPI->GetContext(handle, nullptr), 0u);
        BUVector3 velocity(7, 7, 7);
        mpAPI->GetLinearVelocity(handle, nullptr, velocity);
        // The linear velocity getter clears its output when there is no body, so the sevens become
        // zero. The three getters below leave theirs alone, and callers must therefore set a
        // default before calling them.
        EXPECT_EQ(velocity, BUVector3(0, 0, 0));
        BUVector3 untouched(7, 7, 7);
        mpAPI->GetAngularVelocity(handle, nullptr, untouched);
        mpAPI->GetCenterOfMassWorld(handle, nullptr, untouched);
        mpAPI->GetCenterOfMassLocal(handle, nullptr, untouched);
        EXPECT_EQ(untouched, BUVector3(7, 7, 7));
        BUMatrix matrix;
        matrix.SetIdentity();
        EXPECT_FALSE(mpAPI->GetPhysicTransform(handle, nullptr, matrix));
        // The matrix began as identity, so a 1 still in the corner goes with the false result: a
        // refused read does not clear the output.
        EXPECT_EQ(matrix.m[3][3], 1.0f);
        BUBox box(BUVector3(1, 2, 3), BUVector3(4, 5, 6));
        EXPECT_FALSE(mpAPI->CalculateBoundingBox(handle, nullptr, box));
        EXPECT_EQ(box.mCenter, BUVector3(1, 2, 3));
        PSUpdateFrequencyParams frequency{3.0f, 4.0f};
        mpAPI->GetPSUpdateFrequency(handle, nullptr, frequency);
        EXPECT_EQ(frequency.first, 3.0f);
        // The calls that change a body return nothing. Without a body they have to come back
        // without touching anything.
        mpAPI->AddFlags(handle, nullptr, 0x2);
        mpAPI->ApplyForce(handle, nullptr, BUVector3(1, 0, 0));
    }
}

// Mass and velocity go in through the table, the world is stepped, and the results are read back
// through the table as well as from the body's primitive.
TEST_F(GLAPIPhysicTest, ABodyGivenMassAndVelocityMovesWhenStepped)
{
    GOGameObj* object = WithBody(Spheres(1));
    object->Activate();
    const GameObjHandle handle = object->GetHandle();
    // The mass is set before anything is stepped. A body with infinite mass counts as static, and
    // giving it a finite mass is what clears that state.
    mpAPI->SetMass(handle, nullptr, 2.0f);
    mpAPI->SetLinearVelocity(handle, nullptr, BUVector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(mpAPI->GetMass(handle, nullptr), 2.0f);
    EXPECT_EQ(object->physicBody->mpColModel->GetPrim(0)->mass, 2.0f) << "its primitive carries it";
    EXPECT_EQ(mpAPI->GetActivationState(handle, nullptr), PSBody::kStateActive) << "a real velocity wakes";
    EXPECT_EQ(mpAPI->GetFlags(handle, nullptr) & kStatic, 0u);

    const unsigned before = mpAPI->GetPhysicFrameCount();
    // Ten frames at 3 units a second carry the body about 3 * 10 / 60 = 0.5 along x. The check
    // below asks only for more than 0.3, so it does not depend on exactly how the world divides
    // the time.
    for (int frame = 0; frame < 10; ++frame)
        mPhysics->Update(kFrame, 1.0f);
    EXPECT_GT(mpAPI->GetPhysicFrameCount(), before);

    BUVector3 velocity;
    mpAPI->GetLinearVelocity(handle, nullptr, velocity);
    // Nothing pushes along x, so that speed should survive the steps to within rounding, while y
    // picks up gravity.
    EXPECT_NEAR(velocity.x, 3.0f, 1e-4f);
    EXPECT_LT(velocity.y, 0.0f) << "gravity pulled";
    BUMatrix transform;
    ASSERT_TRUE(mpAPI->GetPhysicTransform(handle, nullptr, transform));
    // Row 3 of the matrix holds the translation, so m[3][0] is the x position.
    EXPECT_GT(transform.m[3][0], 0.3f);
    BUVector3 centre;
    mpAPI->GetCenterOfMassWorld(handle, nullptr, centre);
    // The local centre of mass was left at the origin, so in the world it falls exactly on the
    // translation row.
    EXPECT_EQ(centre, BUVector3(transform.m[3][0], transform.m[3][1], transform.m[3][2]));
}

TEST_F(GLAPIPhysicTest, PausingStopsTheStepAndResumingRunsItAgain)
{
    const auto step = [this] {
        for (int frame = 0; frame < 3; ++frame)
            mPhysics->Update(kFrame, 1.0f);
    };
    mpAPI->PausePhysic(true);
    step();
    // The frame count is still zero after three updates, so a paused world does not count the
    // frames it skips. After resuming, the same three updates must raise it.
    EXPECT_EQ(mpAPI->GetPhysicFrameCount(), 0u);
    mpAPI->PausePhysic(false);
    step();
    EXPECT_GT(mpAPI->GetPhysicFrameCount(), 0u);
    // A usable limit goes in first, so that the refused NaN has a known value to leave behind.
    // Reading back -12 shows that the second call changed nothing.
    mpAPI->SetWorldLowestLimit(-12.0f);
    mpAPI->SetWorldLowestLimit(kNaN);
    EXPECT_EQ(mPhysics->GetLowestLimit(), -12.0f);
}

TEST_F(GLAPIPhysicTest, TimeScaleAndUpdateFrequencyKeepOnlyUsableValues)
{
    const GameObjHandle handle = WithBody()->GetHandle();
    struct Case {
        float scale;
        float expected;
    };
    // The cases share one body and depend on their order. 0.5 is accepted, the next four values
    // are refused and still read back 0.5, and 2.0 then shows that the setter still works after
    // the refusals.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.0f, 0.5f}, Case{-1.0f, 0.5f}, Case{kInf, 0.5f}, Case{kNaN, 0.5f},
                          Case{2.0f, 2.0f}}) {
        mpAPI->SetPhysicTimeScale(handle, nullptr, c.scale);
        EXPECT_EQ(mpAPI->GetPhysicTimeScale(handle, nullptr), c.expected) << c.scale;
    }

    // A zero in the first field is stored as FLT_MAX, while 2.5 in the second is kept as given.
    mpAPI->SetPSUpdateFrequency(handle, nullptr, PSUpdateFrequencyParams{0.0f, 2.5f});
    PSUpdateFrequencyParams frequency{};
    mpAPI->GetPSUpdateFrequency(handle, nullptr, frequency);
    EXPECT_EQ(frequency.first, FLT_MAX);
    EXPECT_EQ(frequency.second, 2.5f);
    // The second field, 1.0, would be acceptable alone. It must still read 2.5 afterwards, because
    // a bad field refuses both values and not just itself.
    mpAPI->SetPSUpdateFrequency(handle, nullptr, PSUpdateFrequencyParams{kNaN, 1.0f});
    mpAPI->GetPSUpdateFrequency(handle, nullptr, frequency);
    EXPECT_EQ(frequency.second, 2.5f) << "a NaN refuses the record";
}

TEST_F(GLAPIPhysicTest, NonFiniteVectorsLeaveTheBodyUntouched)
{
    GOGameObj* object = WithBody(Spheres(1));
    const GameObjHandle handle = object->GetHandle();
    // With a finite mass the body can move, so when it stays still below, the cause is the refused
    // vectors and not a static body.
    mpAPI->SetMass(handle, nullptr, 1.0f);
    PSRigidBodyGO& body = *object->physicBody;
    // Each vector has its bad component on a different axis, with NaN and both infinities covered.
    // A check that looked at one axis only, or only for NaN, would let one of them through.
    const BUVector3 bad[] = {BUVector3(0, kNaN, 0), BUVector3(kInf, 0, 0), BUVector3(0, 0, -kInf)};
    for (const BUVector3& v : bad) {
        mpAPI->SetLinearVelocity(handle, nullptr, v);
        mpAPI->SetAngularVelocity(handle, nullptr, v);
        mpAPI->ApplyForce(handle, nullptr, v);
        mpAPI->ApplyTorque(handle, nullptr, v);
        mpAPI->ApplyImpulse(handle, nullptr, v, 0, nullptr, 0);
        const BUVector3 fine(1, 0, 0);
        // Here the impulse itself is finite and only the vector behind the pointer is bad. The
        // whole call must be dropped, otherwise the linear velocity would become (1, 0, 0).
        mpAPI->ApplyImpulse(handle, nullptr, fine, 0, &v, 0);
        mpAPI->SetCenterOfMassLocal(handle, nullptr, &v);
    }
    EXPECT_EQ(body.mLinearVelocity, BUVector3(0, 0, 0));
    EXPECT_EQ(body.mAngularVelocity, BUVector3(0, 0, 0));
    EXPECT_EQ(body.mForce, BUVector3(0, 0, 0));
    EXPECT_EQ(body.mTorque, BUVector3(0, 0, 0));
    EXPECT_EQ(body.mLocalCenterOfMass, BUVector3(0, 0, 0));
    // The refusal also has to come before the wake-up: a bad vector must not rouse a sleeping
    // body.
    EXPECT_EQ(body.mActivationState, PSBody::kStateSleeping);

    // The same calls with finite values do take effect, which shows the body was able to respond
    // all along. With mass 1 the impulse of 2 becomes a velocity of 2 at once, while the force
    // just sits in mForce because no step runs.
    mpAPI->ApplyForce(handle, nullptr, BUVector3(0, 4, 0));
    mpAPI->ApplyImpulse(handle, nullptr, BUVector3(2, 0, 0), 0, nullptr, 0);
    EXPECT_EQ(body.mForce, BUVector3(0, 4, 0));
    EXPECT_EQ(body.mLinearVelocity, BUVector3(2, 0, 0));
    EXPECT_EQ(body.mActivationState, PSBody::kStateActive);
}

// The steps build on one another: each expectation counts on the flags, mass and parent left by
// the calls before it.
TEST_F(GLAPIPhysicTest, FlagsKeepToTheirMaskAndTheStaticBitFollowsMassAndParent)
{
    GOGameObj* object = WithBody(Spheres(1));
    const GameObjHandle handle = object->GetHandle();
    PSRigidBodyGO& body = *object->physicBody;

    // Changing bit 0x2 makes the body work out its inertia again, and the counter records each
    // time. Only a real change counts: one when it is set, none for setting it twice, and a second
    // when it is removed below.
    mpAPI->AddFlags(handle, nullptr, 0x2);
    EXPECT_EQ(body.muiInertiaCount, 1u);
    mpAPI->AddFlags(handle, nullptr, 0x2);
    EXPECT_EQ(body.muiInertiaCount, 1u) << "already set: no new inertia";
    mpAPI->AddFlags(handle, nullptr, 0xFFFFFFFF);
    EXPECT_EQ(mpAPI->GetFlags(handle, nullptr), kSettable) << "0x200000 is the body's own";
    // The bits outside the mask are exactly the two the body manages for itself. A request for all
    // 32 bits adds none of the others.
    EXPECT_EQ(body.muiPhysicFlags & ~kSettable, kStatic | PSRigidBody::kPhysicPrimsOutOfDate);
    mpAPI->RemoveFlags(handle, nullptr, 0xFFFFFFFF);
    EXPECT_EQ(body.muiInertiaCount, 2u);
    // GetFlags reports only the bits of the mask, so it can answer zero while the body's own word
    // still has bits set.
    EXPECT_EQ(mpAPI->GetFlags(handle, nullptr), 0u);

    // Adding no flags still makes the body decide its static bit again. The test uses this call as
    // a plain refresh, here and after the parent is set.
    mpAPI->AddFlags(handle, nullptr, 0);
    EXPECT_NE(body.muiPhysicFlags & kStatic, 0u) << "infinite mass stays static";
    mpAPI->SetMass(handle, nullptr, 1.0f);
    EXPECT_EQ(body.muiPhysicFlags & kStatic, 0u);
    GOGameObj* parent = Listed();
    // The parent is written straight into the object, which does not update the body. The static
    // bit follows only at the next flags call.
    object->parent = parent;
    mpAPI->AddFlags(handle, nullptr, 0);
    EXPECT_NE(body.muiPhysicFlags & kStatic, 0u) << "a parented body without 0x20 is static";
    // The keep-dynamic flag outweighs the parent, but the finite mass is still needed: earlier,
    // with all settable flags on and infinite mass, the body was static.
    mpAPI->AddFlags(handle, nullptr, PSRigidBody::kPhysicKeepDynamicWithParent);
    EXPECT_EQ(body.muiPhysicFlags & kStatic, 0u);
    object->parent = nullptr;

    // The collidable flags have a mask of their own. Of 0xF0000011 only 0x11 is kept, and removing
    // 0x1 then leaves 0x10.
    mpAPI->CollidableFlagsAdd(handle, nullptr, 0xF0000011);
    EXPECT_EQ(mpAPI->CollidableFlagsGet(handle, nullptr), 0x11u);
    mpAPI->CollidableFlagsRemove(handle, nullptr, 0x1);
    EXPECT_EQ(mpAPI->CollidableFlagsGet(handle, nullptr), 0x10u);
}

TEST_F(GLAPIPhysicTest, ParamsActivationAndTransformsRoundTrip)
{
    GOGameObj* object = WithBody(Spheres(1));
    const GameObjHandle handle = object->GetHandle();
    PSPhysicParams params;
    params.friction = 0.25f;
    params.gravity = BUVector3(0, -5, 0);
    mpAPI->SetPhysicParams(handle, nullptr, params);
    // The bad record differs from the good one in its friction alone, and that is enough to refuse
    // all of it. The 0.25 read back below is from the first call.
    PSPhysicParams bad = params;
    bad.friction = kNaN;
    mpAPI->SetPhysicParams(handle, nullptr, bad);
    PSPhysicParams back;
    // The output starts with a tag and friction that differ from the body's, so the byte
    // comparison passes only if the getter overwrites both.
    back.tag = 0;
    back.friction = 9.0f;
    mpAPI->GetPhysicParams(handle, nullptr, back);
    EXPECT_EQ(std::memcmp(&back, &object->physicBody->mParams, sizeof back), 0) << "the whole record, tag included";
    EXPECT_EQ(back.friction, 0.25f);

    mpAPI->SetBodyActivationState(handle, nullptr, PSBody::kStateNeverSleeps);
    EXPECT_EQ(mpAPI->GetActivationState(handle, nullptr), PSBody::kStateNeverSleeps);
    // 9 is not one of the states, so the call is ignored and the earlier state stays.
    mpAPI->SetBodyActivationState(handle, nullptr, static_cast<PSBody::ActivationState>(9));
    EXPECT_EQ(mpAPI->GetActivationState(handle, nullptr), PSBody::kStateNeverSleeps);

    mpAPI->SetAngularFactor(handle, nullptr, 0.5f);
    EXPECT_EQ(mpAPI->GetAngularFactor(handle, nullptr), 0.5f);
    const BUVector3 centre(0, 1, 0);
    mpAPI->SetCenterOfMassLocal(handle, nullptr, &centre);
    BUVector3 local;
    mpAPI->GetCenterOfMassLocal(handle, nullptr, local);
    EXPECT_EQ(local, centre);
    // A null pointer means the body no longer has a centre chosen by the caller, and the flag that
    // marks one is cleared.
    mpAPI->SetCenterOfMassLocal(handle, nullptr, nullptr);
    EXPECT_EQ(object->physicBody->muiPhysicFlags & PSRequestUtils::kPhysicUserCenterOfMass, 0u);

    // The local tensor as it is, not its inverse; the world tensor the body
    // keeps (inverted, for the solver).
    constexpr float kLocalInertia = 0.1f;
    // The three matrices get different diagonals, 0.1, 10 and 7, so the result shows which of them
    // the slot copied. Picking the inverse by mistake would give 10 instead of 0.1.
    constexpr float kInverseLocal = 10.0f;
    constexpr float kInverseWorld = 7.0f;
    PSRigidBodyGO& body = *object->physicBody;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            body.mLocalInertia.m[i][j] = i == j ? kLocalInertia : 0.0f;
            body.mInvLocalInertia.m[i][j] = i == j ? kInverseLocal : 0.0f;
            body.mInvWorldInertia.m[i][j] = i == j ? kInverseWorld : 0.0f;
        }
    }
    BUMatrix3 localInertia;
    BUMatrix3 worldInertia;
    // Every float filled with 0xFF bytes is a NaN, so any element the slot failed to write would
    // break the byte comparison.
    std::memset(&localInertia, 0xFF, sizeof localInertia);
    std::memset(&worldInertia, 0xFF, sizeof worldInertia);
    mpAPI->GetInertiaTensor(handle, nullptr, &localInertia, &worldInertia);
    EXPECT_EQ(std::memcmp(&localInertia, &body.mLocalInertia, sizeof localInertia), 0);
    EXPECT_EQ(localInertia.m[1][1], kLocalInertia);
    EXPECT_EQ(std::memcmp(&worldInertia, &body.mInvWorldInertia, sizeof worldInertia), 0);
    // Either output may be left out; with both null the call only has to return.
    mpAPI->GetInertiaTensor(handle, nullptr, nullptr, nullptr);
    BUBox box;
    EXPECT_TRUE(mpAPI->CalculateBoundingBox(handle, nullptr, box));
    mpAPI->ResetPhysicGOTransform(handle, nullptr);
    EXPECT_EQ(object->physicBody->muiResetTransformCount, 1u);
}

// The primitives' box under the object's matrix; a body without primitives
// answers a zero box at the origin rather than refusing.
TEST_F(GLAPIPhysicTest, TheBoundingBoxIsThePrimitivesBoxUnderTheObjectsMatrix)
{
    GOGameObj* ball = WithBody(Spheres(1));
    Place(ball, 2.0f, 3.0f, -1.0f);
    // The sevens are a marker, so the values checked below must have been written by the call.
    BUBox box(BUVector3(7, 7, 7), BUVector3(7, 7, 7));
    ASSERT_TRUE(mpAPI->CalculateBoundingBox(ball->GetHandle(), nullptr, box));
    // The fixture's single sphere has radius 0.5 and sits at the object's origin. The box is
    // therefore centred on the placement (2, 3, -1) and reaches 0.5 along each axis.
    EXPECT_NEAR((box.mCenter - BUVector3(2.0f, 3.0f, -1.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((box.mHalfExtents - BUVector3(0.5f, 0.5f, 0.5f)).Length(), 0.0f, 1e-5f);

    GOGameObj* empty = WithBody();
    Place(empty, 2.0f, 3.0f, -1.0f);
    box = BUBox(BUVector3(7, 7, 7), BUVector3(7, 7, 7));
    EXPECT_TRUE(mpAPI->CalculateBoundingBox(empty->GetHandle(), nullptr, box));
    EXPECT_EQ(box.mCenter, BUVector3(0, 0, 0));
    EXPECT_EQ(box.mHalfExtents, BUVector3(0, 0, 0));
}

// Two contact points: one on a triangle of a map material, one between objects.
TEST_F(GLAPIPhysicTest, ContactPointsFillOneRecordEachAndKeepTheCallersHeaders)
{
    PSRigidBody a(PSRigidBody::kKindGameObjBody);
    PSRigidBody b(PSRigidBody::kKindGameObjBody);
    PSManifoldMgr& manifolds = *mPhysics->GetManifoldMgr();
    PSManifold* manifold = nullptr;
    {
        // The manager's lock is held while a manifold is taken from it, and the inner block
        // releases it before the points are added.
        BUScopedLock lock(manifolds.GetLock());
        manifold = manifolds.GetNewManifold(&a, &b);
    }
    ASSERT_NE(manifold, nullptr);
    romwriter::CollisionMap description;
    // An empty material takes index 0, so the triangle's material is number 1 and cannot be
    // mistaken for a zero left in the record.
    description.materials.push_back({});
    description.materials.push_back({0xC0, 0x42, 0, 0x3, 0.3f, 0.0f, 0.0f});
    description.triangles.push_back(PSCollisionMapFixture::Triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1));
    const std::unique_ptr<PSCollisionMap> map = PSCollisionMapFixture::Load(description);
    PSManifoldPoint onMap;
    onMap.Clear();
    onMap.normal = BUVector3(0, 1, 0);
    onMap.distance = -0.01f;
    onMap.primIndexA = 1;
    // kNoPrimitive on side B marks a contact with the map, where the triangle and material
    // pointers stand in for a second primitive.
    onMap.primIndexB = PSManifoldPoint::kNoPrimitive;
    onMap.triangle = map->GetTriangle(0);
    onMap.material = map->GetMaterial(1);
    PSManifoldPoint between;
    between.Clear();
    between.localPointA = BUVector3(1, 2, 3);
    between.primIndexA = 0;
    between.primIndexB = 2;
    // A positive distance means the two shapes do not touch yet. The point is still stored and
    // counted.
    between.distance = 0.02f;
    ASSERT_TRUE(manifold->AddNewContactPoint(onMap));
    ASSERT_TRUE(manifold->AddNewContactPoint(between));
    ASSERT_EQ(mpAPI->ManifoldGetNbContactPoints(manifold), 2u);

    PSContactPoint_Info records[3];
    // The tags are set by the caller and must survive the fill. The third record has no matching
    // point and acts as a guard against writing past the count.
    records[0].tag = records[1].tag = records[2].tag = 0x1234;
    records[2].distance = 99.0f;
    mpAPI->ManifoldGetContactPointInfo(manifold, records);
    EXPECT_EQ(records[0].tag, 0x1234u);
    EXPECT_EQ(records[0].size, sizeof(PSContactPoint_Info));
    EXPECT_EQ(records[0].distance, -0.01f);
    EXPECT_EQ(records[0].primIndexA, 1u);
    EXPECT_EQ(records[0].triangleVertices[2], BUVector3(1, 0, 0));
    EXPECT_EQ(std::memcmp(&records[0].trianglePlane, &map->GetTriangle(0)->data.plane, sizeof(BUPlane)), 0);
    EXPECT_EQ(records[0].materialIndex, 1);
    EXPECT_EQ(records[0].environment, PSCollisionMapFixture::kHandle);
    EXPECT_EQ(records[0].material[0] >> 16, 0x42u) << "the material's leading words, its surface at byte 2";
    EXPECT_EQ(records[0].material[2], 0x3u);
    EXPECT_EQ(records[1].localPointA, BUVector3(1, 2, 3));
    EXPECT_EQ(records[1].primIndexB, 2u);
    // Without a triangle the record says so explicitly: material -1, environment with all bits
    // set, and vertices at zero.
    EXPECT_EQ(records[1].materialIndex, -1);
    EXPECT_EQ(records[1].environment, 0xFFFFFFFFu);
    EXPECT_EQ(records[1].triangleVertices[0], BUVector3(0, 0, 0));
    EXPECT_EQ(records[2].distance, 99.0f) << "only the manifold's points are written";

    // A null manifold has no points, so the records stay unread and the count is zero.
    mpAPI->ManifoldGetContactPointInfo(nullptr, records);
    EXPECT_EQ(mpAPI->ManifoldGetNbContactPoints(nullptr), 0u);
    // The manifold was made for the two local bodies, so it goes back to the manager before they
    // leave scope.
    manifolds.ReleaseManifold(manifold);
}

TEST_F(GLAPIPhysicTest, AQueryChangesEveryBodyAndTheFirstBodyAnswers)
{
    // An object without a body is listed first, so the query has something to skip before it
    // reaches the two bodies.
    Listed();
    GOGameObj* first = WithBody();
    GOGameObj* second = WithBody();
    GetObjParams query;
    const GameObjHandle all = GOGameObjMgrBC::kHandleQueryFirst;
    mpAPI->SetAngularFactor(all, &query, 0.25f);
    EXPECT_EQ(first->physicBody->mfAngularFactor, 0.25f);
    EXPECT_EQ(second->physicBody->mfAngularFactor, 0.25f);
    // The two factors are made to differ, so the answer tells which body it came from: 0.25 is the
    // first, 0.75 would be the second.
    second->physicBody->mfAngularFactor = 0.75f;
    EXPECT_EQ(mpAPI->GetAngularFactor(all, &query), 0.25f) << "the bodiless object is passed by";
    BUVector3 spin(9, 9, 9);
    // A getter that writes through a reference behaves differently from one that returns a value.
    // It runs for each match, so here the last body's spin is what remains.
    first->physicBody->mAngularVelocity = BUVector3(1, 0, 0);
    second->physicBody->mAngularVelocity = BUVector3(2, 0, 0);
    mpAPI->GetAngularVelocity(all, &query, spin);
    EXPECT_EQ(spin, BUVector3(2, 0, 0)) << "each match writes; the last stays";
}

} // namespace

} // namespace GLAPIPhysicTest_cpp

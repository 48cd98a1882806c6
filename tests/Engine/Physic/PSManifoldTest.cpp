// Contact manifolds: refreshing and forgetting points, environment contacts
// merged or chosen among five, the breaking threshold, the material rules,
// and the removal of a collision map's points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "BaseUtils/Multithread/BUScopedLock.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "PSColModelFixture.h"
#include "PSManifoldTestSupport.h"

namespace PSManifoldTest_cpp {

using PSManifoldTestSupport::ManifoldMgr;
using PSManifoldTestSupport::ManifoldRig;

namespace {

// Unit normal shared by these tests; AddEnvPoint falls back to it when a test gives no normal.
const BUVector3 kUp(0.0f, 1.0f, 0.0f);
// With a threshold of 1, a limit stated as a fraction of it reads directly as a distance: 5 % is
// 0.05 and 0.2 T is 0.2.
constexpr float kThreshold = 1.0f;

// An environment point written the way the environment tests write one.
PSManifoldPoint* AddEnvPoint(PSManifold& manifold, const BUVector3& position, float distance,
                             const BUVector3& normal = kUp)
{
    // The manifold picks the slot, and the caller writes the contact into it. The slot may be a
    // new one, a stored point to merge with or the point a full manifold gives up, so the writes
    // below can overwrite an older contact. Null means the contact was dropped.
    PSManifoldPoint* point = manifold.GetNewEnvContactPoint(position, normal, distance);
    if (point == nullptr)
        return nullptr;
    // Local and world points are written alike, which is right only while both bodies sit at the
    // identity transform. A test that moves a body must do so after adding its points.
    point->localPointA = position;
    point->worldPointA = position;
    // Keeps (A - B) along the normal equal to the distance. At the origin with the normal up and
    // distance -0.3, B lies at y = 0.3, above A, so a negative distance is a penetration.
    point->localPointB = position - normal * distance;
    point->worldPointB = point->localPointB;
    point->normal = normal;
    point->distance = distance;
    return point;
}

// Unit vector turned from up towards +x. Its dot product with kUp is the cosine of the angle, so
// 30 degrees gives about 0.87 and 80 degrees about 0.17.
BUVector3 Tilted(float degrees)
{
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return BUVector3(std::sin(a), std::cos(a), 0.0f);
}

} // namespace

// Body 0 moves; points that separate beyond the threshold or slide sideways by more than 5 % of it go.
TEST(PSManifoldTest, RefreshDropsPointsThatSeparateOrSlideApart)
{
    struct Case {
        const char* name;
        BUVector3 move;
        uint32_t kept;
    };
    // The point starts with A and B both at the origin. Lifting body 0 by exactly 1 gives distance
    // 1, which is still kept, while 1.01 is dropped. Sideways moves leave the distance at 0 and
    // are judged by the slide limit of 0.05 alone.
    const Case cases[] = {
        {"still", {0.0f, 0.0f, 0.0f}, 1},
        {"lifted to the threshold", {0.0f, kThreshold, 0.0f}, 1},
        {"lifted beyond the threshold", {0.0f, kThreshold + 0.01f, 0.0f}, 0},
        {"slid by 4 %", {0.04f * kThreshold, 0.0f, 0.0f}, 1},
        {"slid by 6 %", {0.06f * kThreshold, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        ManifoldRig rig(kThreshold);
        AddEnvPoint(*rig.manifold, BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
        // Row 3 is the translation. Only mWorld changes and the inverse is left as it was, so the
        // expected values rest on the local points being carried to world space.
        rig.body0.mWorld.SetRow(3, c.move);
        rig.manifold->RefreshContactPoints();
        ASSERT_EQ(rig.Count(), c.kept) << c.name;
        // A surviving point ages by one per refresh, and its distance is measured again along the
        // normal. The point slid by 4 % therefore still expects 0.
        if (c.kept != 0) {
            EXPECT_EQ(rig.Point(0).lifeTime, 1u) << c.name;
            EXPECT_FLOAT_EQ(rig.Point(0).distance, c.move.y) << c.name;
        }
    }
}

TEST(PSManifoldTest, RemovingAPointMovesTheLastIntoItsPlace)
{
    ManifoldRig rig(kThreshold);
    for (int i = 0; i < 3; ++i)
        AddEnvPoint(*rig.manifold, BUVector3(static_cast<float>(i), 0.0f, 0.0f), -0.1f * static_cast<float>(i + 1));
    PSManifoldPoint* first = &rig.manifold->GetContactPoint(0);
    EXPECT_EQ(rig.manifold->RemoveContactPoint(0), 2u);
    EXPECT_EQ(&rig.Point(0), first);
    EXPECT_FLOAT_EQ(rig.Point(0).distance, -0.3f);
    EXPECT_FLOAT_EQ(rig.Point(1).distance, -0.2f);
}

// Near a stored point with a close normal the new contact merges: the point is handed back when the new
// contact is as deep or deeper, and the contact is dropped when it is shallower.
TEST(PSManifoldTest, EnvironmentContactMergesWithANearPointOfCloseNormal)
{
    struct Case {
        const char* name;
        BUVector3 offset;
        float normalDegrees;
        float distance;
        int expected; // 0: the stored point, -1: dropped, 1: a new point
    };
    // The stored point has distance -0.2, and lower means deeper: -0.3 and -0.2 hand it back, -0.1
    // is dropped. The last two cases each break one merge condition, the angle at 40 degrees or
    // the offset at 0.21, and so get a slot of their own.
    const Case cases[] = {
        {"30 degrees, deeper", {0.1f, 0.0f, 0.0f}, 30.0f, -0.3f, 0},
        {"30 degrees, as deep", {0.1f, 0.0f, 0.0f}, 30.0f, -0.2f, 0},
        {"30 degrees, shallower", {0.1f, 0.0f, 0.0f}, 30.0f, -0.1f, -1},
        {"40 degrees", {0.1f, 0.0f, 0.0f}, 40.0f, -0.3f, 1},
        {"beyond 0.2 T", {0.21f, 0.0f, 0.0f}, 0.0f, -0.3f, 1},
    };
    for (const Case& c : cases) {
        ManifoldRig rig(kThreshold);
        PSManifoldPoint* stored = AddEnvPoint(*rig.manifold, BUVector3(0.0f, 0.0f, 0.0f), -0.2f);
        // Called directly and not through AddEnvPoint, so that the returned pointer alone shows
        // the choice and the stored point is not rewritten.
        PSManifoldPoint* got = rig.manifold->GetNewEnvContactPoint(c.offset, Tilted(c.normalDegrees), c.distance);
        switch (c.expected) {
        case 0:
            EXPECT_EQ(got, stored) << c.name;
            break;
        case -1:
            EXPECT_EQ(got, nullptr) << c.name;
            break;
        // The slot counts as soon as it is handed out, before anything has been written into it by
        // the caller.
        default:
            EXPECT_TRUE(got != nullptr && got != stored) << c.name;
            EXPECT_EQ(rig.Count(), 2u) << c.name;
        }
    }
}

// Of two stored points equally near, the later one takes the merge.
TEST(PSManifoldTest, MergeTakesTheLaterOfEquallyNearPoints)
{
    // The two points are 0.25 apart, too far to merge with each other, yet each is 0.125 from the
    // origin and within reach of the new contact. 0.125 is exact in binary, so the tie is exact
    // too.
    ManifoldRig rig(kThreshold);
    AddEnvPoint(*rig.manifold, BUVector3(-0.125f, 0.0f, 0.0f), -0.2f);
    PSManifoldPoint* later = AddEnvPoint(*rig.manifold, BUVector3(0.125f, 0.0f, 0.0f), -0.2f);
    ASSERT_EQ(rig.Count(), 2u);
    EXPECT_EQ(rig.manifold->GetNewEnvContactPoint(BUVector3(0.0f, 0.0f, 0.0f), kUp, -0.3f), later);
}

// A full manifold chooses among its four points and the new contact (index 4); the returned point is the one
// given up, null when the new contact itself is dropped.
TEST(PSManifoldTest, FullManifoldKeepsTheDeepPointsAndTheWidestSet)
{
    // Indices 0 to 3 are stored slots in the order they were added; index 4 is the contact offered
    // last.
    struct Case {
        const char* name;
        BUVector3 positions[5];
        float distances[5];
        int dropped;
    };
    const BUVector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // Depth decides first, and area only when all five are deep. With 0, 2 and 4 deep, slots 1 and
    // 3 are left over and 3, the later, goes. In the first five-deep case the point at (0.5, 0.4)
    // goes, because the other four span the whole unit square.
    const Case cases[] = {
        {"one shallow point, a deeper new contact",
         {square[0], square[1], square[2], square[3], {0.5f, 0, 0.5f}},
         {-0.5f, -0.5f, -0.1f, -0.5f, -0.5f},
         2},
        {"the new contact is the shallow one",
         {square[0], square[1], square[2], square[3], {0.5f, 0, 0.5f}},
         {-0.5f, -0.5f, -0.5f, -0.5f, -0.1f},
         4},
        {"three deep: the later of the other two goes",
         {square[0], square[1], square[2], square[3], {0.5f, 0, 0.5f}},
         {-0.5f, -0.1f, -0.5f, -0.1f, -0.5f},
         3},
        {"three deep with the new contact among the others",
         {square[0], square[1], square[2], square[3], {0.5f, 0, 0.5f}},
         {-0.5f, -0.5f, -0.1f, -0.5f, -0.1f},
         4},
        {"five deep: the inner point goes",
         {square[0], square[1], {0.5f, 0, 0.4f}, square[3], square[2]},
         {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f},
         2},
        {"five deep: a new contact inside the square goes",
         {square[0], square[1], square[2], square[3], {0.5f, 0, 0.6f}},
         {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f},
         4},
    };
    for (const Case& c : cases) {
        ManifoldRig rig(kThreshold);
        PSManifoldPoint* stored[4];
        for (int i = 0; i < 4; ++i) {
            // The positions are all more than 0.2 apart, so none of them merge. Otherwise two
            // entries of stored could name the same slot and the manifold would not be full.
            stored[i] = AddEnvPoint(*rig.manifold, c.positions[i], c.distances[i]);
            ASSERT_NE(stored[i], nullptr) << c.name;
        }
        PSManifoldPoint* got = rig.manifold->GetNewEnvContactPoint(c.positions[4], kUp, c.distances[4]);
        EXPECT_EQ(got, c.dropped == 4 ? nullptr : stored[c.dropped]) << c.name;
        EXPECT_EQ(rig.Count(), 4u) << c.name;
    }
}

// The threshold is a tenth of the smaller bounding radius, capped at 10; against the environment (body 1
// without owner) only body 0's radius counts. The contact limit follows the same sides.
TEST(PSManifoldTest, BreakingThresholdAndContactLimitFollowTheBodies)
{
    struct Case {
        const char* name;
        float radius0;
        float radius1;
        bool object;
        float threshold;
    };
    // A tenth of 200 is 20, which the cap brings down to 10. In the environment case the smaller
    // radius 0.5 belongs to body 1 and is ignored, giving 0.2 and not 0.05.
    const Case cases[] = {
        {"200 and 300", 200.0f, 300.0f, true, 10.0f},
        {"0.5 and 2", 0.5f, 2.0f, true, 0.05f},
        {"2 and 0.5", 2.0f, 0.5f, true, 0.05f},
        {"environment, 2", 2.0f, 0.5f, false, 0.2f},
    };
    // Serves only as a non-null owner, which is what makes body 1 count as an object.
    GOGameObj owner(0, GAMEOBJ_BASE);
    for (const Case& c : cases) {
        PSColModelBC model0;
        PSColModelBC model1;
        model0.boundRadius = c.radius0;
        model1.boundRadius = c.radius1;
        PSRigidBody body0(PSRigidBody::kKindGameObjBody);
        PSRigidBody body1(PSRigidBody::kKindGameObjBody);
        body0.mpColModel = &model0;
        body1.mpColModel = &model1;
        // Between two objects the smaller limit, 2, is expected; against the environment it is
        // body 0's own 3.
        body0.mParams.contactLimit = 3.0f;
        body1.mParams.contactLimit = 2.0f;
        body1.mpOwner = c.object ? &owner : nullptr;
        PSManifold* manifold;
        {
            // The manager's lock is held around GetNewManifold, and the inner scope ends it before
            // ReleaseManifold is called.
            BUScopedLock lock(ManifoldMgr().GetLock());
            manifold = ManifoldMgr().GetNewManifold(&body0, &body1);
        }
        ASSERT_NE(manifold, nullptr);
        EXPECT_FLOAT_EQ(manifold->GetContactBreakingThreshold(), c.threshold) << c.name;
        EXPECT_FLOAT_EQ(manifold->GetContactLimit(), c.object ? 2.0f : 3.0f) << c.name;
        // The bodies and models live only for this pass of the loop, so the manifold made for them
        // is given back before they go.
        ManifoldMgr().ReleaseManifold(manifold);
    }
}

TEST(PSManifoldTest, ManagerListsManifoldsNewestFirstAndUnlinksThem)
{
    PSManifoldMgr& mgr = ManifoldMgr();
    PSRigidBody a(PSRigidBody::kKindGameObjBody);
    PSRigidBody b(PSRigidBody::kKindGameObjBody);
    // Counts are compared with this starting value, so the test does not depend on the manager
    // being empty.
    const uint32_t before = mgr.GetCount();
    PSManifold* made[3];
    {
        BUScopedLock lock(mgr.GetLock());
        for (PSManifold*& m : made)
            m = mgr.GetNewManifold(&a, &b);
    }
    EXPECT_EQ(mgr.GetCount(), before + 3);
    EXPECT_EQ(mgr.GetHead(), made[2]);
    EXPECT_EQ(made[2]->GetNext(), made[1]);
    // Takes out the middle of the list first, then the head, then the last one, so that both
    // relinking a neighbour and moving the head are covered.
    mgr.ReleaseManifold(made[1]);
    EXPECT_EQ(made[2]->GetNext(), made[0]);
    mgr.ReleaseManifold(made[2]);
    EXPECT_EQ(mgr.GetHead(), made[0]);
    mgr.ReleaseManifold(made[0]);
    EXPECT_EQ(mgr.GetCount(), before);
}

TEST(PSManifoldTest, MaterialsCombine)
{
    struct Case {
        const char* name;
        float friction0, friction1;
        float yield0, restitution0, yield1, restitution1;
        float friction, restitution;
    };
    // Friction is the product held to -10..10, so 16 becomes 10 and -15 becomes -10. Restitution
    // is the mean when neither side yields. A side with yield 1 drops out: its 0.9 is ignored and
    // the other side's 0.3 stands, and when both drop out the result is 0.
    const Case cases[] = {
        {"4 x 4 clamps to 10", 4.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f},
        {"-3 x 5 clamps to -10", -3.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, -10.0f, 0.0f},
        {"0.5 x 0.5", 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f},
        {"both yield fully", 1.0f, 1.0f, 1.0f, 0.9f, 1.0f, 0.7f, 1.0f, 0.0f},
        {"no yield: the mean", 1.0f, 1.0f, 0.0f, 0.2f, 0.0f, 0.6f, 1.0f, 0.4f},
        {"no yield: 0.5 and 0.2", 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.2f, 1.0f, 0.35f},
        {"one side yields fully", 1.0f, 1.0f, 1.0f, 0.9f, 0.0f, 0.3f, 1.0f, 0.3f},
    };
    for (const Case& c : cases) {
        ManifoldRig rig(kThreshold);
        rig.body0.mParams.friction = c.friction0;
        rig.body0.mParams.restitutionYield = c.yield0;
        rig.body0.mParams.restitution = c.restitution0;
        rig.body1.mParams.friction = c.friction1;
        rig.body1.mParams.restitutionYield = c.yield1;
        rig.body1.mParams.restitution = c.restitution1;
        EXPECT_FLOAT_EQ(rig.manifold->CalculateCombinedFriction(nullptr), c.friction) << c.name;
        EXPECT_FLOAT_EQ(rig.manifold->CalculateCombinedRestitution(nullptr), c.restitution) << c.name;
        // The same values as a material replace body 1.
        PSEnvColMaterial material;
        material.friction = c.friction1;
        // Despite its name, the material's weight takes the place of the body's yield: a value of
        // 1 removes the material's restitution from the result.
        material.restitutionWeight = c.yield1;
        material.restitution = c.restitution1;
        // Values far from those in the table make a mistake visible if body 1 were still read
        // while a material is given.
        rig.body1.mParams.friction = 99.0f;
        rig.body1.mParams.restitution = 99.0f;
        EXPECT_FLOAT_EQ(rig.manifold->CalculateCombinedFriction(&material), c.friction) << c.name;
        EXPECT_FLOAT_EQ(rig.manifold->CalculateCombinedRestitution(&material), c.restitution) << c.name;
    }
}

TEST(PSManifoldTest, BestPointIsTheOneWhoseNormalPointsLeastAlongTheDirection)
{
    ManifoldRig rig(kThreshold);
    // An empty manifold also answers 0, so the index alone does not prove that a point exists;
    // check the count first.
    EXPECT_EQ(rig.manifold->GetBestContactPoint(kUp), 0u);
    AddEnvPoint(*rig.manifold, BUVector3(0, 0, 0), -0.1f, Tilted(10.0f));
    AddEnvPoint(*rig.manifold, BUVector3(5, 0, 0), -0.1f, Tilted(80.0f));
    AddEnvPoint(*rig.manifold, BUVector3(9, 0, 0), -0.1f, Tilted(-80.0f));
    // The dot products with up are about 0.98, 0.17 and 0.17. The tilts of 80 and -80 degrees tie
    // exactly, and the earlier point is expected to win.
    EXPECT_EQ(rig.manifold->GetBestContactPoint(kUp), 1u);
}

// A body with kPhysicImposesDepth acts on the other like the environment; the environment depth takes
// body 0's own points.
TEST(PSManifoldTest, DepthsReachTheBodies)
{
    ManifoldRig rig(kThreshold);
    AddEnvPoint(*rig.manifold, BUVector3(0, 0, 0), -0.3f);
    AddEnvPoint(*rig.manifold, BUVector3(1, 0, 0), 0.2f);
    // Neither body has the flag yet, so the call leaves both depths at 0.
    rig.manifold->RefreshEnvPriorityDepth();
    EXPECT_EQ(rig.body0.mfDeepestEnvPenetration, 0.0f);
    EXPECT_EQ(rig.body1.mfDeepestEnvPenetration, 0.0f);
    rig.body0.muiPhysicFlags |= PSRigidBody::kPhysicImposesDepth;
    rig.manifold->RefreshEnvPriorityDepth();
    // The deepest point, -0.3, is passed on; the separated point at 0.2 has no part in it. The
    // body that imposes the depth keeps its own value.
    EXPECT_FLOAT_EQ(rig.body1.mfDeepestEnvPenetration, -0.3f);
    EXPECT_EQ(rig.body0.mfDeepestEnvPenetration, 0.0f);
    rig.manifold->RefreshEnvDepth();
    EXPECT_FLOAT_EQ(rig.body0.mfDeepestEnvPenetration, -0.3f);
}

TEST(PSManifoldTest, RemovingAMapDropsItsPointsFromEnvironmentManifoldsOnly)
{
    PSCollisionMap leaving;
    PSCollisionMap staying;
    leaving.SetEnvironmentHandle(0x00020001u);
    staying.SetEnvironmentHandle(0x00020002u);
    PSEnvColMaterial leavingMaterial;
    PSEnvColMaterial stayingMaterial;
    leavingMaterial.collisionMap = &leaving;
    stayingMaterial.collisionMap = &staying;
    GOGameObj owner(0, GAMEOBJ_BASE);
    ManifoldRig environment(kThreshold);
    ManifoldRig object(kThreshold);
    // The owner on body 1 is the only difference between the two rigs, and it turns the second
    // into an object manifold.
    object.body1.mpOwner = &owner;
    // The staying point sits between two leaving ones. Removing the first moves the last, also
    // leaving, into its place, so a pass that skipped the refilled slot would leave one behind.
    // The points are 1 apart and only three, so AddEnvPoint does not return null here.
    for (ManifoldRig* rig : {&environment, &object}) {
        AddEnvPoint(*rig->manifold, BUVector3(0, 0, 0), -0.1f)->material = &leavingMaterial;
        AddEnvPoint(*rig->manifold, BUVector3(1, 0, 0), -0.1f)->material = &stayingMaterial;
        AddEnvPoint(*rig->manifold, BUVector3(2, 0, 0), -0.1f)->material = &leavingMaterial;
    }
    ManifoldMgr().RemoveContactPointsEnvRef(0x00020001u);
    ASSERT_EQ(environment.Count(), 1u);
    EXPECT_EQ(environment.Point(0).material, &stayingMaterial);
    EXPECT_EQ(object.Count(), 3u);
}

// Points of primitives that moved this step are forgotten: on either side for object manifolds, on body 0
// for environment manifolds; so are those of a primitive index and of materials whose flags change.
TEST(PSManifoldTest, PointsOfMovedPrimitivesAndChangedMaterialsAreForgotten)
{
    PSColModelFixture::BuiltModel model0(PSColModelFixture::Shapeless(2));
    PSColModelFixture::BuiltModel model1(PSColModelFixture::Shapeless(2));
    model0.Prim(1).primFlags |= PSObjColPrim::kFlagMoved;
    model1.Prim(0).primFlags |= PSObjColPrim::kFlagMoved;
    // Fills a rig with the primitive pairs (0,1), (1,1) and (0,0). Each check below uses a fresh
    // rig, since the calls remove points.
    const auto fill = [](ManifoldRig& rig) {
        const uint16_t couples[3][2] = {{0, 1}, {1, 1}, {0, 0}};
        for (int i = 0; i < 3; ++i) {
            PSManifoldPoint* p = AddEnvPoint(*rig.manifold, BUVector3(static_cast<float>(i), 0, 0), -0.1f);
            p->primIndexA = couples[i][0];
            p->primIndexB = couples[i][1];
        }
    };
    ManifoldRig both(kThreshold);
    both.body0.mpColModel = &model0.model;
    both.body1.mpColModel = &model1.model;
    fill(both);
    // Primitive 1 of body 0 and primitive 0 of body 1 have moved. Pair (1,1) goes because of its A
    // side and (0,0) because of its B side, leaving (0,1).
    both.manifold->RefreshCacheFromMovedPrimitives();
    ASSERT_EQ(both.Count(), 1u);
    EXPECT_EQ(both.Point(0).primIndexA, 0u);
    EXPECT_EQ(both.Point(0).primIndexB, 1u);

    ManifoldRig env(kThreshold);
    env.body0.mpColModel = &model0.model;
    env.body1.mpColModel = &model1.model;
    fill(env);
    // Here only the A side is looked at, so (1,1) goes and (0,0) stays although its B primitive
    // has moved. Neither rig has an owner on body 1: the method called decides which sides count.
    env.manifold->RefreshEnvCacheFromMovedPrimitives();
    EXPECT_EQ(env.Count(), 2u);

    ManifoldRig byIndex(kThreshold);
    fill(byIndex);
    // The index is matched on either side, so (0,1) and (1,1) both go and (0,0) is left.
    byIndex.manifold->RefreshEnvCache(1);
    ASSERT_EQ(byIndex.Count(), 1u);
    EXPECT_EQ(byIndex.Point(0).primIndexA, 0u);

    PSEnvColMaterial changed;
    changed.collisionFlags = 0x6;
    ManifoldRig byMaterial(kThreshold);
    fill(byMaterial);
    byMaterial.manifold->GetContactPoint(1).material = &changed;
    // The argument is a mask: 0x6 and 0x4 share a bit, so the point with this material goes.
    byMaterial.manifold->RemoveOldContactPoints(0x4);
    EXPECT_EQ(byMaterial.Count(), 2u);
    // By now only the two points whose material this test never set remain, and they stay.
    byMaterial.manifold->RemoveOldContactPoints(0x1);
    EXPECT_EQ(byMaterial.Count(), 2u);
}

} // namespace PSManifoldTest_cpp

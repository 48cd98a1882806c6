// Primitive groups: manifolds between their own primitives, stretched joints
// and the rays that confirm or clear them, the group sphere and caches, flags
// on subtrees, deletion, and a ragdoll stepped by the world.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSConstraintCone.h"
#include "Engine/Physic/PSConstraintHinge.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSShape.h"
#include "PSColModelFixture.h"
#include "PSCollisionMapFixture.h"

namespace PSPrimGroupTest_cpp {

namespace {

// Collision mask given to the volume of each limb.
constexpr uint32_t kMask = 0x1;
constexpr uint16_t kBlocked = PSRigidBodyPrim::kMemberFlagBlocked;
constexpr uint16_t kExcluded = PSRigidBodyPrim::kMemberFlagExcluded;

// What the world's environment bodies answer to the group's rays.
int gEnvBodyAnswer = 0;
// Ignores the ray and returns the same answer for whatever is asked, so a test decides the outcome
// by setting gEnvBodyAnswer. It is a free function, so the answer has to live in a global.
int EnvBodies(const PSRayIntersectIn&, PSRayIntersectOut&)
{
    return gEnvBodyAnswer;
}

// A pure translation: the position goes into row 3 and the rotation stays identity. Joint depends
// on this, because world offsets and local offsets are then the same.
BUMatrix At(const BUVector3& position)
{
    BUMatrix m;
    m.SetIdentity();
    m.SetRow(3, position);
    return m;
}

class PSPrimGroupTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOGameObjPhysicFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
        // The answer is global and an earlier test may have left it set, so it is cleared before
        // the hook is installed.
        gEnvBodyAnswer = 0;
        PSPrimGroup::SetEnvBodyRayTest(EnvBodies);
    }
    // The order matters. The group leaves the world and gives up its primitives and their
    // manifolds, then the maps are unregistered, all while the world of the base fixture still
    // exists.
    void TearDown() override
    {
        PSPrimGroup::SetEnvBodyRayTest(nullptr);
        if (mGroup.IsRegistered())
            mPhysics->Unregister(&mGroup);
        mGroup.DeletePrims();
        for (std::unique_ptr<PSCollisionMap>& map : mMaps)
            mPhysics->Unregister(map.get());
        GOGameObjPhysicFixture::TearDown();
    }

    // A sphere primitive of the group at position, hung under parent.
    PSRigidBodyPrim* Limb(const BUVector3& position, float radius, PSRigidBodyPrim* parent = nullptr)
    {
        // A single volume with one value, the radius, makes a sphere.
        romwriter::ColVolume volume;
        volume.values = {radius};
        volume.collisionMask = kMask;
        // The model is kept by the fixture through a unique_ptr, because the primitive holds a
        // bare pointer into it that must stay valid as mModels grows.
        mModels.push_back(std::make_unique<PSColModelFixture::BuiltModel>(std::vector<romwriter::ColVolume>{volume}));
        auto* prim = new PSRigidBodyPrim;
        prim->mpColModel = &mModels.back()->model;
        prim->mpColModel->boundRadius = radius;
        prim->SetMass(1.0f);
        // A solid sphere has inertia 2/5 * m * r^2, with a mass of 1 here. For r = 0.25 that is
        // 0.025, so the inverse on the diagonal is 40.
        const float inertia = 0.4f * radius * radius;
        prim->mInvWorldInertia.SetIdentity();
        for (int axis = 0; axis < 3; ++axis)
            prim->mInvWorldInertia.m[axis][axis] = 1.0f / inertia;
        prim->mWorld = At(position);
        prim->OverrideActivationState(PSBody::kStateActive);
        // From here on the group is responsible for the primitive: DeletePrims releases it, and
        // the tests must not delete it themselves.
        mGroup.AddPrim(prim);
        // The parent link builds the tree that blocked and excluded flags travel down. It is
        // separate from the joints, which Joint adds.
        if (parent != nullptr)
            parent->AddChild(prim);
        // PrecalcData is run again after a primitive is added or moved, so that what the group
        // derives from the world matrices matches them.
        mGroup.PrecalcData();
        return prim;
    }
    void Move(PSRigidBodyPrim* prim, const BUVector3& position)
    {
        prim->mWorld = At(position);
        mGroup.PrecalcData();
    }
    // A joint of a and b meeting halfway between their positions.
    PSConstraint* Joint(PSConstraint::PSConstraintType_e type, PSRigidBodyPrim* a, PSRigidBodyPrim* b)
    {
        // Half the way from a to b, used as +half in a and -half in b, so both anchors meet at one
        // point and the joint starts unstretched. For a at the origin and b at (0, -1, 0), half is
        // (0, -0.5, 0).
        const BUVector3 half = (b->GetPosition() - a->GetPosition()) * 0.5f;
        PSConstraint* joint = nullptr;
        switch (type) {
        case PSConstraint::kTypeCone:
            joint = new PSConstraintCone(a, b, At(half), At(-half));
            break;
        case PSConstraint::kTypeHinge:
            joint = new PSConstraintHinge(a, b, At(half), At(-half), false);
            break;
        case PSConstraint::kTypePointToPoint:
            joint = new PSConstraintPointToPoint(a, b, half, -half);
            break;
        }
        // The joint is made known in three places: the world, and the reference lists of both
        // bodies.
        mPhysics->AddConstraint(joint);
        a->AddConstraintReference(joint);
        b->AddConstraintReference(joint);
        return joint;
    }
    // The fixture keeps ownership through mMaps and unregisters the map in TearDown; the returned
    // pointer is for use within the test.
    PSCollisionMap* AddMap(const romwriter::CollisionMap& description)
    {
        mMaps.push_back(PSCollisionMapFixture::Load(description));
        mPhysics->Register(mMaps.back().get());
        return mMaps.back().get();
    }

    std::vector<std::unique_ptr<PSColModelFixture::BuiltModel>> mModels;
    std::vector<std::unique_ptr<PSCollisionMap>> mMaps;
    // Declared last, so it is destroyed first, ahead of the maps and models that its caches and
    // primitives may refer to.
    PSPrimGroup mGroup;
};

// A wall in the plane y = -0.5 across the segment from the origin to (0, -1, 0).
romwriter::CollisionMap Wall()
{
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap map;
    map.materials.push_back({});
    // Two triangles form a square from -2 to 2 in x and z. Their corner order puts the normals
    // along +y by the right-hand rule.
    map.triangles.push_back(Triangle({-2, -0.5f, -2}, {-2, -0.5f, 2}, {2, -0.5f, 2}));
    map.triangles.push_back(Triangle({-2, -0.5f, -2}, {2, -0.5f, 2}, {2, -0.5f, -2}));
    return map;
}

} // namespace

TEST_F(PSPrimGroupTest, SelfManifoldsFollowOverlappingBoxes)
{
    // On x the spheres span -0.5..0.5, 0.3..1.3 and 4.5..5.5, so just a and b overlap. Their
    // centres are 0.8 apart with radii adding up to 1, so they really touch and give contacts.
    PSRigidBodyPrim* a = Limb(BUVector3(0, 0, 0), 0.5f);
    PSRigidBodyPrim* b = Limb(BUVector3(0.8f, 0, 0), 0.5f);
    PSRigidBodyPrim* c = Limb(BUVector3(5, 0, 0), 0.5f);
    PSManifoldMgr& manifolds = *mPhysics->GetManifoldMgr();
    // Manifolds are counted against this baseline, so one that the group dropped but the manager
    // kept would show up.
    const uint32_t before = manifolds.GetCount();

    mGroup.DoPrimPrimCollision();
    ASSERT_EQ(mGroup.GetSelfManifoldCount(), 1u);
    EXPECT_EQ(mGroup.GetSelfManifold(0)->GetBody0(), a);
    EXPECT_EQ(mGroup.GetSelfManifold(0)->GetBody1(), b);
    EXPECT_GT(mGroup.GetSelfManifold(0)->GetNumContacts(), 0u) << "the couple is tested";
    mGroup.DoPrimPrimCollision();
    EXPECT_EQ(mGroup.GetSelfManifoldCount(), 1u) << "one manifold per couple, kept across steps";

    // b leaves a and meets c: a's manifold goes in the same pass, c's comes.
    Move(b, BUVector3(4.2f, 0, 0));
    // b now spans 3.7..4.7: clear of a and overlapping c. The total must stay at before + 1, since
    // the old manifold is handed back when the new one is made.
    mGroup.DoPrimPrimCollision();
    ASSERT_EQ(mGroup.GetSelfManifoldCount(), 1u);
    EXPECT_EQ(mGroup.GetSelfManifold(0)->GetBody0(), b);
    EXPECT_EQ(mGroup.GetSelfManifold(0)->GetBody1(), c);
    EXPECT_EQ(manifolds.GetCount(), before + 1);

    mGroup.DeletePrims();
    EXPECT_EQ(manifolds.GetCount(), before);
}

TEST_F(PSPrimGroupTest, JointedCoupleGetsNoSelfManifold)
{
    PSRigidBodyPrim* a = Limb(BUVector3(0, 0, 0), 0.5f);
    // The distance and radii are those of the touching couple in the previous test. What differs
    // is the parent link and the cone, and no manifold may be made, as it would push against the
    // joint.
    PSRigidBodyPrim* b = Limb(BUVector3(0.8f, 0, 0), 0.5f, a);
    Joint(PSConstraint::kTypeCone, a, b);
    mGroup.DoPrimPrimCollision();
    EXPECT_EQ(mGroup.GetSelfManifoldCount(), 0u);
}

TEST_F(PSPrimGroupTest, StretchedJointsBlockTheChildSubtree)
{
    struct Case {
        const char* name;
        PSConstraint::PSConstraintType_e type;
        float stretch;
        bool enabled;
        bool blocked;
    };
    // The limit for cones and hinges lies between 0.03 and 0.05. A point-to-point joint stretched
    // by 0.05 does not count, and neither does a cone that is switched off.
    const Case cases[] = {
        {"cone 0.05", PSConstraint::kTypeCone, 0.05f, true, true},
        {"hinge 0.05", PSConstraint::kTypeHinge, 0.05f, true, true},
        {"point to point 0.05", PSConstraint::kTypePointToPoint, 0.05f, true, false},
        {"cone 0.03", PSConstraint::kTypeCone, 0.03f, true, false},
        {"cone switched off", PSConstraint::kTypeCone, 0.05f, false, false},
    };
    for (const Case& c : cases) {
        // Clears the group flags along with the primitives, so each case begins as a group that
        // has not started.
        mGroup.DeletePrims();
        PSRigidBodyPrim* root = Limb(BUVector3(0, 0, 0), 0.2f);
        PSRigidBodyPrim* child = Limb(BUVector3(0, -1, 0), 0.2f, root);
        PSRigidBodyPrim* grandChild = Limb(BUVector3(0, -2, 0), 0.2f, child);
        Joint(c.type, root, child)->muiEnabled = c.enabled ? 1 : 0;
        // This second joint stays at its rest length throughout, so a blocked grandchild must have
        // got its flag from the child above it.
        Joint(PSConstraint::kTypeHinge, child, grandChild);
        gEnvBodyAnswer = 0;
        // The first call on a group at rest sets the started flag and nothing else. It is made
        // before the stretch, so that the next call tests the joints and not the first-time rays.
        mGroup.HandleRagdollDeformation();
        ASSERT_EQ(mGroup.GetGroupFlags(), PSPrimGroup::kFlagStarted) << c.name;

        // The child pulled down with its own child; an environment body in between.
        Move(child, BUVector3(0, -1 - c.stretch, 0));
        // Moved by the same amount as the child, which keeps the two exactly 1 apart.
        Move(grandChild, BUVector3(0, -2 - c.stretch, 0));
        gEnvBodyAnswer = PSPrimGroup::kEnvBodyRayBlocked;
        // Two things are needed to block: a joint stretched past its limit leads to a ray, and the
        // ray has to report something in between. The flag goes to the child side of the joint and
        // below, so the root stays clear.
        mGroup.HandleRagdollDeformation();
        EXPECT_EQ((mGroup.GetGroupFlags() & PSPrimGroup::kFlagDeformed) != 0, c.blocked) << c.name;
        EXPECT_EQ(root->muiMemberFlags & kBlocked, 0) << c.name;
        EXPECT_EQ((child->muiMemberFlags & kBlocked) != 0, c.blocked) << c.name;
        EXPECT_EQ((grandChild->muiMemberFlags & kBlocked) != 0, c.blocked) << c.name;

        // The environment body is gone: the ray clears the subtree.
        gEnvBodyAnswer = 0;
        // Nothing has moved, so in the blocked cases the joint is still stretched. The clear ray
        // alone lifts the flags from the subtree and the deformed flag from the group.
        mGroup.HandleRagdollDeformation();
        EXPECT_EQ(mGroup.GetGroupFlags(), PSPrimGroup::kFlagStarted) << c.name;
        EXPECT_EQ(child->muiMemberFlags & kBlocked, 0) << c.name;
        EXPECT_EQ(grandChild->muiMemberFlags & kBlocked, 0) << c.name;
    }
}

TEST_F(PSPrimGroupTest, RaysThroughTheGroupCacheFindAWall)
{
    PSRigidBodyPrim* root = Limb(BUVector3(0, 0, 0), 0.2f);
    PSRigidBodyPrim* child = Limb(BUVector3(0, -1, 0), 0.2f, root);
    PSRigidBodyPrim* grandChild = Limb(BUVector3(0, -1, 1), 0.2f, child);
    AddMap(Wall());
    // Refreshes the group sphere and, with it, the cache of map triangles that the rays below
    // search.
    mGroup.UpdateColModelBSphere();

    // The ray from root to child goes from y = 0 to y = -1 and crosses the wall at -0.5. The
    // environment answer is 0 here, so the wall alone causes the hit. The grandchild is blocked as
    // part of the subtree, although its own segment stays below the wall.
    EXPECT_NE(mGroup.LaunchRaycastsWithChildren(root), 0);
    EXPECT_EQ(child->muiMemberFlags & kBlocked, kBlocked);
    EXPECT_EQ(grandChild->muiMemberFlags & kBlocked, kBlocked);

    // The first pre-collision stage of a group behind the wall starts deformed.
    mGroup.HandleRagdollDeformation();
    // No joints were made, so the deformed flag cannot come from stretching: the first call casts
    // rays down the tree whatever the joints say.
    EXPECT_EQ(mGroup.GetGroupFlags(), PSPrimGroup::kFlagStarted | PSPrimGroup::kFlagDeformed);

    // Only blocked children are cast again: a clear child is walked past.
    root->muiMemberFlags = 0;
    child->muiMemberFlags = 0;
    grandChild->muiMemberFlags = kBlocked;
    // The segment from child to grandchild runs along z at y = -1, half a unit below the wall, so
    // it is clear and the grandchild loses its flag. The segment from root to child does cross the
    // wall, but is not cast because the child is not blocked.
    EXPECT_EQ(mGroup.UpdatePrimEnvRaycast(root), 0) << "child to grandchild runs beside the wall";
    EXPECT_EQ(grandChild->muiMemberFlags & kBlocked, 0);
    EXPECT_EQ(child->muiMemberFlags & kBlocked, 0) << "no ray for the clear child";

    // An excluded parent casts nothing and clears its subtree.
    PSPrimGroup::AddFlagsPrimAndChildren(child, kBlocked);
    // The wall still lies between root and child, so a ray would have hit. The result of 0 and the
    // cleared flags come from the excluded parent.
    root->muiMemberFlags |= kExcluded;
    EXPECT_EQ(mGroup.LaunchRaycastsWithChildren(root), 0);
    EXPECT_EQ(child->muiMemberFlags & kBlocked, 0);
    EXPECT_EQ(grandChild->muiMemberFlags & kBlocked, 0);
}

// A ray that searches its requester's cache, asked for a primitive of the
// group, searches the group's cache (filled by the ray): it finds the wall
// the primitive touches but not a ceiling far out of the cache, which the
// same ray without the flag finds in the map.
TEST_F(PSPrimGroupTest, RayWithTheRequesterCacheSearchesTheGroupCache)
{
    using PSCollisionMapFixture::Triangle;
    // The limb spans y from -0.6 to -0.2 and so touches the wall at -0.5, while the ceiling at 50
    // is far away.
    PSRigidBodyPrim* limb = Limb(BUVector3(0, -0.4f, 0), 0.2f);
    AddMap(Wall());
    romwriter::CollisionMap ceiling;
    ceiling.materials.push_back({});
    // The corners run the other way round from those in Wall, which turns the normals down, toward
    // a ray coming from below.
    ceiling.triangles.push_back(Triangle({-2, 50, -2}, {2, 50, 2}, {-2, 50, 2}));
    ceiling.triangles.push_back(Triangle({-2, 50, -2}, {2, 50, -2}, {2, 50, 2}));
    AddMap(ceiling);
    PSRaycastMgrBC rays;
    // rays is a local, so the global pointer is set back to null at the end of the test.
    gpRaycastMgrPtr = &rays;
    ASSERT_FALSE(mGroup.ColPrimCache().IsValid());
    // An included primitive answers with the group's cache, not one of its own. The cache is still
    // invalid at this point, and the first ray below has to fill it.
    EXPECT_EQ(limb->GetRayColPrimCache(false), &mGroup.ColPrimCache());

    struct Case {
        const char* name;
        float direction;
        bool ownCache;
        RayIntersectResults_e result;
    };
    const Case cases[] = {
        {"touched wall through the cache", -1.0f, true, RAY_HIT_ENVIRONMENT},
        {"far ceiling not in the cache", 1.0f, true, RAY_NO_HIT},
        {"far ceiling through the map", 1.0f, false, RAY_HIT_ENVIRONMENT},
    };
    for (const Case& c : cases) {
        // The ray starts at the centre of the limb and is 100 long, so the wall is 0.1 away going
        // down and the ceiling 50.4 away going up. Both are within its length, so a miss can only
        // mean that the cache lacks the triangle.
        PSRayIntersectIn ray = PSCollisionMapFixture::Ray(BUVector3(0, -0.4f, 0), BUVector3(0, 100 * c.direction, 0));
        ray.flags = c.ownCache ? PSRayIntersectionIn::kFlagUseRequesterCache : 0;
        PSRayIntersectOut out;
        EXPECT_EQ(rays.TestRayIntersection(ray, out, limb), c.result) << c.name;
    }
    EXPECT_TRUE(mGroup.ColPrimCache().IsValid()) << "the ray filled the group's cache";
    gpRaycastMgrPtr = nullptr;
}

TEST_F(PSPrimGroupTest, GroupSphereHoldsTheIncludedPrimitives)
{
    struct Case {
        const char* name;
        std::vector<BUVector3> centres;
        std::vector<float> radii;
        unsigned excluded;
        BUVector3 centre;
        float radius;
    };
    // Beyond the index of the primitives in the table, so nothing is excluded.
    const unsigned kNone = 99;
    const Case cases[] = {
        {"two unit spheres 4 apart", {{0, 0, 0}, {4, 0, 0}}, {1, 1}, kNone, {2, 0, 0}, 3},
        {"one inside the other", {{0, 0, 0}, {0.5f, 0, 0}}, {2, 1}, kNone, {0, 0, 0}, 2},
        {"same centre", {{1, 1, 1}, {1, 1, 1}}, {1, 3}, kNone, {1, 1, 1}, 3},
        {"excluded far primitive", {{0, 0, 0}, {40, 0, 0}, {0, 2, 0}}, {1, 1, 1}, 1, {0, 1, 0}, 2},
    };
    // Unit spheres at x = 0 and 4 reach from -1 to 5, which gives centre 2 and radius 3. A sphere
    // that holds the other is kept as it is, since 0.5 + 1 < 2. Equal centres have distance 0, so
    // there is no direction to grow along and the larger radius wins. Leaving out the one at x =
    // 40, the others span y from -1 to 3.
    for (const Case& c : cases) {
        mGroup.DeletePrims();
        for (size_t i = 0; i < c.centres.size(); ++i) {
            PSRigidBodyPrim* prim = Limb(c.centres[i], c.radii[i]);
            // Flagged after Limb has added it, so the exclusion takes effect in the
            // UpdateColModelBSphere call below.
            if (i == c.excluded)
                prim->muiMemberFlags |= kExcluded;
        }
        mGroup.UpdateColModelBSphere();
        EXPECT_NEAR((mGroup.GetBSphereCentre() - c.centre).Length(), 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(mGroup.GetBSphereRadius(), c.radius, 1e-5f) << c.name;
    }
}

TEST_F(PSPrimGroupTest, CachesFollowTheGroupAndItsIncludedPrimitives)
{
    PSRigidBodyPrim* near = Limb(BUVector3(0, 0.2f, 0), 0.3f);
    PSRigidBodyPrim* high = Limb(BUVector3(1, 1.5f, 0), 0.3f, near);
    PSRigidBodyPrim* excluded = Limb(BUVector3(-1, 0.2f, 0), 0.3f, near);
    // Set before the cache is first requested, because the flag decides whether a primitive shares
    // the group's triangles or gathers its own.
    excluded->muiMemberFlags |= kExcluded;
    AddMap(Wall());
    mGroup.GetColPrimCache(false);
    const PSColPrimCache& group = mGroup.ColPrimCache();
    ASSERT_EQ(group.triangleCount, 2u);
    // The sub-cache borrows the triangle array of the group instead of copying it. The stored fill
    // count records which fill was borrowed, so a later refill can be noticed.
    EXPECT_EQ(high->mSubCache.prims, group.prims);
    EXPECT_EQ(high->mSubCache.parentFillCount, group.fillCount);
    EXPECT_EQ(excluded->mSubCache.cacheFlags & PSColPrimCache::kFlagBorrowedPrims, 0u)
        << "an excluded primitive fills its own cache";
    EXPECT_TRUE(excluded->mSubCache.IsValid());

    // The group cache refilled outside the sphere update (a map left the
    // world): the sub-caches are refreshed with it, never left pointing at
    // the old fill.
    PSCollisionMap other;
    mPhysics->Register(&other);
    // A map leaving the world raises the map counter, which makes the group's cache out of date
    // although no primitive has moved.
    mPhysics->Unregister(&other);
    mGroup.GetColPrimCache(false);
    EXPECT_EQ(high->mSubCache.parentFillCount, mGroup.ColPrimCache().fillCount);
    EXPECT_EQ(near->mSubCache.prims, mGroup.ColPrimCache().prims);

    // Without an included primitive the group cache is reset.
    for (PSRigidBodyPrim* prim : {near, high})
        prim->muiMemberFlags |= kExcluded;
    mGroup.UpdateColModelBSphere();
    EXPECT_FALSE(mGroup.ColPrimCache().IsValid());
}

TEST_F(PSPrimGroupTest, FlagsReachEveryDescendant)
{
    PSRigidBodyPrim* root = Limb(BUVector3(0, 0, 0), 0.2f);
    PSRigidBodyPrim* arm = Limb(BUVector3(1, 0, 0), 0.2f, root);
    PSRigidBodyPrim* hand = Limb(BUVector3(2, 0, 0), 0.2f, arm);
    PSRigidBodyPrim* leg = Limb(BUVector3(0, -1, 0), 0.2f, root);
    // The flag goes to the arm and the hand below it, but neither up to the root nor across to the
    // leg.
    PSPrimGroup::AddFlagsPrimAndChildren(arm, kExcluded);
    EXPECT_EQ(root->muiMemberFlags, 0);
    EXPECT_EQ(arm->muiMemberFlags, kExcluded);
    EXPECT_EQ(hand->muiMemberFlags, kExcluded);
    EXPECT_EQ(leg->muiMemberFlags, 0);
    PSPrimGroup::AddFlagsPrimAndChildren(root, kBlocked);
    // The exact comparison afterwards shows that removing one flag leaves the other in place, and
    // that root and leg, which were not excluded, are unharmed by the removal.
    PSPrimGroup::RemoveFlagsPrimAndChildren(root, kExcluded);
    for (PSRigidBodyPrim* prim : {root, arm, hand, leg})
        EXPECT_EQ(prim->muiMemberFlags, kBlocked);
}

TEST_F(PSPrimGroupTest, DeletePrimsReturnsToTheInitialState)
{
    PSRigidBodyPrim* a = Limb(BUVector3(0, 0, 0), 0.5f);
    // Centres 0.5 apart with radii adding up to 1 overlap, so the couple gets the one manifold
    // counted below.
    Limb(BUVector3(0.5f, 0, 0), 0.5f, a);
    mGroup.DoPrimPrimCollision();
    mGroup.HandleRagdollDeformation();
    ASSERT_EQ(mGroup.GetSelfManifoldCount(), 1u);
    // The pool and the manager are read just before deletion, so the expected drop is exactly the
    // two primitives and their one manifold.
    const uint32_t live = PSRigidBodyPrim::sPool.GetLive();
    const uint32_t manifolds = mPhysics->GetManifoldMgr()->GetCount();
    mGroup.DeletePrims();
    EXPECT_EQ(mGroup.GetCount(), 0u);
    EXPECT_EQ(mGroup.GetSelfManifoldCount(), 0u);
    EXPECT_EQ(mGroup.GetGroupFlags(), 0u);
    EXPECT_EQ(PSRigidBodyPrim::sPool.GetLive(), live - 2);
    EXPECT_EQ(mPhysics->GetManifoldMgr()->GetCount(), manifolds - 1);
    // Without primitives: no rays, a reset cache.
    mGroup.HandleRagdollDeformation();
    // An empty group still counts as started after its first stage, but has nothing that could
    // make it deformed.
    EXPECT_EQ(mGroup.GetGroupFlags(), PSPrimGroup::kFlagStarted);
}

// A three-ball chain joined by cones falls onto a floor of the collision
// map and comes to rest on it without sinking, creeping or flying apart.
TEST_F(PSPrimGroupTest, RagdollFallsAndSettles)
{
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap floor;
    floor.materials.push_back({});
    floor.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}));
    floor.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}));
    AddMap(floor);
    PSRigidBodyPrim* a = Limb(BUVector3(0, 2, 0), 0.25f);
    // Neighbours are 0.6 apart and their radii add up to 0.5, so 0.1 stays free between the balls
    // and the joints alone hold the chain together.
    PSRigidBodyPrim* b = Limb(BUVector3(0.6f, 2, 0), 0.25f, a);
    PSRigidBodyPrim* c = Limb(BUVector3(1.2f, 2, 0), 0.25f, b);
    Joint(PSConstraint::kTypeCone, a, b);
    Joint(PSConstraint::kTypeCone, b, c);
    // The solver moves only bodies of an object.
    mGroup.SetOwner(Listed());
    mPhysics->Register(&mGroup, true);
    ASSERT_NE(mGroup.GetBroadPhaseHandle(), nullptr);
    // The first frame just fills the accumulator; the stepping begins with the second. The many
    // frames leave time for the fall from y = 2 and for the motion to die down.
    for (int frame = 0; frame < 240; ++frame)
        mPhysics->Update(PSPhysicMgr::kDefaultStepLength * 1.01f, 1.0f);
    for (PSRigidBodyPrim* prim : {a, b, c}) {
        // A ball resting on the floor at y = 0 has its centre one radius up, at 0.25. A lower
        // value would mean that it sank in.
        EXPECT_NEAR(prim->GetPosition().y, 0.25f, 0.05f);
        EXPECT_LT(prim->mLinearVelocity.Length(), 0.1f);
    }
    // The joints were made at a spacing of 0.6, so the centres must still be that far apart after
    // the impact.
    EXPECT_NEAR((b->GetPosition() - a->GetPosition()).Length(), 0.6f, 0.05f);
    EXPECT_NEAR((c->GetPosition() - b->GetPosition()).Length(), 0.6f, 0.05f);
}

} // namespace PSPrimGroupTest_cpp

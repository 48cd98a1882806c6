// The clip through the tree against brute force: whatever the tree looks
// like after inserts, moves, removals and mask changes, every camera sees
// exactly the entries its mask admits that no plane wholly excludes.
#include "GRClipTestWorld.h"

namespace GRClipTreeOracleTest_cpp {

namespace {

using namespace GRClipTestWorld;

// Half the width of the world along x and z; RandomPoint flattens y to a quarter of it, so points
// lie within 400 by 100 by 400 of the origin.
constexpr float kWorld = 400.0f;

// The order in which the three draws run is the compiler's choice, so a seed repeats the same
// world only within one build. The tests therefore compare with brute force and not with recorded
// lists.
BUVector3 RandomPoint(std::mt19937& rng, float extent = kWorld)
{
    std::uniform_real_distribution<float> d(-extent, extent);
    return BUVector3(d(rng), d(rng) * 0.25f, d(rng));
}

float RandomSize(std::mt19937& rng)
{
    return std::uniform_real_distribution<float>(0.2f, 6.0f)(rng);
}

BUBox RandomBox(std::mt19937& rng)
{
    return BUBox(RandomPoint(rng), BUVector3(RandomSize(rng), RandomSize(rng), RandomSize(rng)));
}

// Up to twelve planes through points near the world's middle, normals
// anywhere: a convex set that cuts the tree at every depth.
std::vector<BUPlane> RandomPlanes(std::mt19937& rng)
{
    std::vector<BUPlane> planes;
    // Both ends are inclusive: there is at least one plane, and the full kMaxPlanes does occur.
    const unsigned count = std::uniform_int_distribution<unsigned>(1, GRPrecalcClipCam::kMaxPlanes)(rng);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (unsigned i = 0; i < count; ++i) {
        BUVector3 normal(unit(rng), unit(rng), unit(rng));
        // A normal under about 0.03 long has no dependable direction, so the x axis takes its
        // place.
        if (normal.LengthSq() < 1e-3f)
            normal = BUVector3(1, 0, 0);
        BUPlane plane;
        // Points within 240 of the origin in x and z, and 60 in y, make the planes pass through
        // the populated part of the world and not beside it.
        plane.FromPointNormal(RandomPoint(rng, kWorld * 0.6f), normal);
        planes.push_back(plane);
    }
    return planes;
}

// Clips one camera and compares the owners it lists, kind by kind, with those a plain loop over
// the world's own lists picks for the same planes and mask.
void ExpectMatchesBruteForce(World& world, const std::vector<BUPlane>& planes, uint32_t camMask)
{
    // The flags that drop partial objects or instances must stay off here, since brute force knows
    // nothing of them and would report the dropped entries as missing.
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagMainView, camMask);
    world.Clip(cam);
    const GRClipCamResult& r = cam.mResult;
    EXPECT_EQ(World::Owners(r, kKindObjSphere), World::BruteForce(world.mObjSpheres, planes, camMask));
    EXPECT_EQ(World::Owners(r, kKindSphere), World::BruteForce(world.mSpheres, planes, camMask));
    EXPECT_EQ(World::Owners(r, kKindBox), World::BruteForce(world.mBoxes, planes, camMask));
    EXPECT_EQ(World::Owners(r, kKindObjBox), World::BruteForce(world.mObjBoxes, planes, camMask));
    EXPECT_EQ(World::EnvOwners(r), World::BruteForce(world.mEnv, planes, camMask));
}

TEST(GRClipTreeOracleTest, SeededWorldsClipExactlyLikeBruteForceThroughInsertsMovesAndRemovals)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        World world;
        for (unsigned i = 0; i < 300; ++i) {
            // The masks cycle through 0x1, 0x2 and 0x4, so a camera with a single one of these
            // bits is given 100 of the 300 spheres at most.
            world.AddObjSphere(BUSphere(RandomPoint(rng), RandomSize(rng)), 1u << (i % 3));
            world.AddSphere(BUSphere(RandomPoint(rng), RandomSize(rng)));
            world.AddBox(RandomBox(rng));
            world.AddObjBox(RandomBox(rng), 0x3);
            world.AddEnv(RandomBox(rng), i % 2 ? GRCLIPENV_INSTANCE : GRCLIPENV_MESH);
        }
        world.Frames(40);
        // A tree of one node would pass the comparisons too; this makes sure that there is a
        // hierarchy to clip.
        EXPECT_GT(world.Tree().GetNodeCount(), 8u);
        // 300 passes with five entries each.
        EXPECT_EQ(world.CheckTree(), 1500u);
        for (unsigned round = 0; round < 6; ++round) {
            // Moves (small and across the world), removals and mask changes.
            for (unsigned i = 0; i < 60; ++i) {
                auto& sphere = world.mObjSpheres[rng() % world.mObjSpheres.size()];
                // A far move: the new volume has nothing to do with the old place.
                sphere->SetBoundingVolume(BUSphere(RandomPoint(rng), RandomSize(rng)));
                auto& box = world.mBoxes[rng() % world.mBoxes.size()];
                BUBox moved = box->GetBoundingVolume();
                // A near move of about 3.7 units, added to wherever the box is by now.
                moved.mCenter += BUVector3(3.0f, -1.0f, 2.0f);
                box->SetBoundingVolume(moved);
                auto& objBox = world.mObjBoxes[rng() % world.mObjBoxes.size()];
                // Mask 0 takes the entry out of the tree and 0x6 puts it back, or moves it from
                // cameras 0x1 and 0x2 to 0x2 and 0x4.
                world.mMgr.SetRenderCamMask(objBox.get(), rng() % 2 ? 0u : 0x6u);
            }
            // Unregister first: the entry points at its owner, which goes with pop_back.
            world.mMgr.UnregisterClippable(world.mSpheres.back().get());
            world.mSpheres.pop_back();
            world.AddSphere(BUSphere(RandomPoint(rng), RandomSize(rng)));
            // A single frame has to be enough for the clips below to see all changes of this
            // round.
            world.Frame();
            // The count is not compared, because the random zero masks leave a varying number of
            // entries in the tree.
            world.CheckTree();
            for (uint32_t camMask : {0x1u, 0x2u, 0x4u, 0xFu})
                ExpectMatchesBruteForce(world, RandomPlanes(rng), camMask);
        }
    }
}

TEST(GRClipTreeOracleTest, EntriesInsertedInSortedOrderStillClipExactly)
{
    World world;
    for (unsigned i = 0; i < 2000; ++i) {
        // The centres run from -400 in steps of 0.4 up to 399.6, an order that can make a tree
        // lopsided when it grows by insertion.
        const float x = -kWorld + i * (2.0f * kWorld / 2000.0f);
        world.AddSphere(BUSphere(BUVector3(x, 0.0f, x * 0.5f), 1.0f));
    }
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(kWorld, 10.0f, kWorld)), GRCLIPENV_MESH);
    world.Frames(60);
    // The 2000 spheres and the one mesh.
    EXPECT_EQ(world.CheckTree(), 2001u);
    EXPECT_GT(world.Tree().GetNodeCount(), 30u);
    std::mt19937 rng(7);
    for (unsigned i = 0; i < 8; ++i)
        ExpectMatchesBruteForce(world, RandomPlanes(rng), 0xF);
    // A narrow slab finds its few entries among many nodes.
    ExpectMatchesBruteForce(world, BoxPlanes(BUVector3(-20, -5, -20), BUVector3(20, 5, 20)), 0xF);
}

TEST(GRClipTreeOracleTest, RenderCameraMasksFilterPerCamera)
{
    World world;
    GRClippableSphere* first = world.AddSphere(BUSphere(BUVector3(1, 0, 0), 1.0f), 0x1);
    GRClippableSphere* second = world.AddSphere(BUSphere(BUVector3(2, 0, 0), 1.0f), 0x2);
    GRClippableSphere* both = world.AddSphere(BUSphere(BUVector3(3, 0, 0), 1.0f), 0x3);
    world.AddSphere(BUSphere(BUVector3(4, 0, 0), 1.0f), 0x0);
    world.Frame();
    // All four spheres lie well inside this box, so the masks alone decide who is seen.
    const auto planes = BoxPlanes(BUVector3(-10, -10, -10), BUVector3(10, 10, 10));
    GRClipCam camA = World::Camera(planes, GRClipCam::kFlagMainView, 0x1);
    world.Clip(camA);
    // 0x1 shares a bit with masks 0x1 and 0x3, but none with 0x2 or 0x0.
    EXPECT_EQ(World::Owners(camA.mResult, kKindSphere), (std::set<const GRClippable*>{first, both}));
    GRClipCam camB = World::Camera(planes, GRClipCam::kFlagMainView, 0x2);
    world.Clip(camB);
    EXPECT_EQ(World::Owners(camB.mResult, kKindSphere), (std::set<const GRClippable*>{second, both}));
}

TEST(GRClipTreeOracleTest, NearestDistancesOfObjectsAreTheMinimumOverCameras)
{
    World world;
    GRClippableObjSphere* sphere = world.AddObjSphere(BUSphere(BUVector3(10, 0, 0), 2.0f));
    world.Frame();
    const auto everywhere = BoxPlanes(BUVector3(-100, -100, -100), BUVector3(100, 100, 100));
    // From the first origin the sphere's surface is 10 - 2 = 8 away, from the second 5 - 2 = 3.
    GRClipCam cams[] = {World::Camera(everywhere, GRClipCam::kFlagMainView, 0x1, BUVector3(0, 0, 0)),
                        World::Camera(everywhere, GRClipCam::kFlagMainView, 0x2, BUVector3(10, 0, 5))};
    GRPrecalcClipCam precalc[2];
    GRClipCam* slots[] = {&cams[0], &cams[1]};
    cams[1].muiSlotIndex = 1;
    // The phases are run by hand because both cameras must fall between one BeginClip and one
    // EndClip for their distances to meet in the entry.
    world.Tree().BeginClip(2, slots);
    for (unsigned i = 0; i < 2; ++i) {
        cams[i].BeginClip(&precalc[i], nullptr);
        world.Tree().BroadPhase(&precalc[i], nullptr);
        world.Tree().NarrowPhase(&cams[i]);
    }
    world.Tree().EndClip(slots);
    EXPECT_FLOAT_EQ(sphere->GetEntry()->mfNearestDistance, 3.0f);
    EXPECT_FLOAT_EQ(sphere->GetEntry()->mfNearestVisibleDistance, 3.0f);
    EXPECT_EQ(sphere->GetEntry()->muiVisibleCamMask, 0x3);
    // The camera's own list keeps its own distance; only the entry holds the minimum.
    EXPECT_FLOAT_EQ(cams[0].mResult.mapObjLists[kKindObjSphere][0].mfDistance, 8.0f);
}

} // namespace

} // namespace GRClipTreeOracleTest_cpp

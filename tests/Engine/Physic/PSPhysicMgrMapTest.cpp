// Collision maps in the physics world: the map list, the tree of their
// boxes, the map counter, and the walk over the maps a box touches.
#include <gtest/gtest.h>

#include <vector>

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace PSPhysicMgrMapTest_cpp {

namespace {

using MapNode = BUDbvtNode<PSCollisionMap>;

// Collects the maps in the order the walk reaches their leaves. Process returns true so that the
// walk goes on to further leaves instead of ending at the first.
class Visitor : public BUDynCollideCallback<PSCollisionMap> {
public:
    bool Process(const MapNode* leaf) override
    {
        mVisited.push_back(leaf->mpObject);
        return true;
    }
    std::vector<PSCollisionMap*> mVisited;
};

class PSPhysicMgrMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static local runs the pool's StaticInit once per process, on the first test; the
        // comma expression merely yields a value to initialise it with. The tree takes its nodes
        // from this pool, so it must be ready before a map is registered.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
    }

    // A map whose octree root spans centre +- half on every axis.
    static void Place(PSCollisionMap& map, const BUVector3& centre, float half)
    {
        map.SetRootBox(centre, BUVector3(half, half, half));
    }

    // Follows the intrusive links from the head, so the result shows the list order: the newest
    // registration comes first.
    std::vector<PSCollisionMap*> List() const
    {
        std::vector<PSCollisionMap*> maps;
        for (PSCollisionMap* map = mPhysics.GetCollisionMaps(); map != nullptr; map = map->GetNext())
            maps.push_back(map);
        return maps;
    }

    std::vector<PSCollisionMap*> Touching(const BUVector3& min, const BUVector3& max) const
    {
        Visitor visitor;
        mPhysics.CollideCollisionMaps(BUAABB(min, max), visitor);
        return visitor.mVisited;
    }

    PSPhysicMgr mPhysics;
};

TEST_F(PSPhysicMgrMapTest, SecondMapMakesAnInnerRootAndLeavingRestoresTheLeafRoot)
{
    PSCollisionMap first;
    PSCollisionMap second;
    Place(first, {0, 0, 0}, 10);
    Place(second, {100, 0, 0}, 5);

    mPhysics.Register(&first);
    const MapNode* root = mPhysics.GetCollisionMapTree().mpRoot;
    // A lone map needs no inner node: its own leaf is the root, with the map's box unchanged.
    ASSERT_EQ(root, first.GetLeaf());
    EXPECT_EQ(root->mMin, BUVector3(-10, -10, -10));
    EXPECT_EQ(root->mMax, BUVector3(10, 10, 10));

    mPhysics.Register(&second);
    root = mPhysics.GetCollisionMapTree().mpRoot;
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->mpChildren[0], first.GetLeaf());
    EXPECT_EQ(root->mpChildren[1], second.GetLeaf());
    EXPECT_EQ(root->mMin, BUVector3(-10, -10, -10));
    // The inner box is the union of both leaves: x reaches 100 + 5 = 105 from the second map,
    // while y and z keep the 10 of the larger first map.
    EXPECT_EQ(root->mMax, BUVector3(105, 10, 10));
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 2u);
    EXPECT_EQ(List(), (std::vector<PSCollisionMap*>{&second, &first}));

    // Removing a leaf also removes the inner node above it, and the sibling moves up into its
    // place. Here the sibling is the first leaf, which becomes the root again.
    mPhysics.Unregister(&second);
    EXPECT_EQ(mPhysics.GetCollisionMapTree().mpRoot, first.GetLeaf());
    EXPECT_EQ(second.GetLeaf(), nullptr);
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 1u);
    // The counter goes up when a map leaves, not when one arrives: two registrations and one
    // removal give 1.
    EXPECT_EQ(mPhysics.GetCollisionMapCounter(), 1u);
    EXPECT_EQ(List(), (std::vector<PSCollisionMap*>{&first}));

    mPhysics.Unregister(&first);
    EXPECT_EQ(mPhysics.GetCollisionMapTree().mpRoot, nullptr);
    EXPECT_EQ(mPhysics.GetCollisionMaps(), nullptr);
    EXPECT_EQ(mPhysics.GetCollisionMapCounter(), 2u);
}

// Registering a map twice would link it after itself; unregistering one that
// is not in the world would remove a null leaf.
TEST_F(PSPhysicMgrMapTest, RepeatedRegistrationAndStrayRemovalChangeNothing)
{
    PSCollisionMap map;
    PSCollisionMap stray;
    Place(map, {0, 0, 0}, 1);
    mPhysics.Register(&map);
    mPhysics.Register(&map);
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 1u);
    // A map linked after itself would make List loop for ever, so a null next pointer is checked
    // first.
    EXPECT_EQ(map.GetNext(), nullptr);
    EXPECT_EQ(mPhysics.GetCollisionMapTree().mpRoot, map.GetLeaf());

    mPhysics.Unregister(&stray);
    // A removal that finds nothing to remove must not count as a departure.
    EXPECT_EQ(mPhysics.GetCollisionMapCounter(), 0u);
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 1u);
    mPhysics.Unregister(&map);
}

TEST_F(PSPhysicMgrMapTest, MiddleMapLeavesTheListAndTheTreeKeepsTheOthers)
{
    PSCollisionMap maps[3];
    for (int i = 0; i < 3; ++i) {
        Place(maps[i], {i * 50.0f, 0, 0}, 10);
        mPhysics.Register(&maps[i]);
    }
    // The boxes span x -10..10, 40..60 and 90..110. The middle map is neither head nor tail of the
    // list, so its neighbours have to be joined to each other.
    mPhysics.Unregister(&maps[1]);
    EXPECT_EQ(List(), (std::vector<PSCollisionMap*>{&maps[2], &maps[0]}));
    EXPECT_EQ(Touching({-100, -1, -1}, {200, 1, 1}).size(), 2u);
    // This query covers exactly the span of the removed map. It lies inside the root box that
    // joins the other two, so an empty result shows that overlapping an inner node is not reported
    // as a hit.
    EXPECT_EQ(Touching({40, -1, -1}, {60, 1, 1}), std::vector<PSCollisionMap*>{});
    mPhysics.Unregister(&maps[0]);
    mPhysics.Unregister(&maps[2]);
}

TEST_F(PSPhysicMgrMapTest, BoxTouchingAMapFaceVisitsItAndAnEmptyWorldVisitsNothing)
{
    EXPECT_TRUE(Touching({-1, -1, -1}, {1, 1, 1}).empty());
    PSCollisionMap map;
    Place(map, {0, 0, 0}, 10);
    mPhysics.Register(&map);
    // Touching counts as overlap: the query starts at x = 10, right on the map's face. Starting at
    // 10.001 already misses it.
    EXPECT_EQ(Touching({10, 0, 0}, {12, 1, 1}), std::vector<PSCollisionMap*>{&map});
    EXPECT_TRUE(Touching({10.001f, 0, 0}, {12, 1, 1}).empty());
    mPhysics.Unregister(&map);
}

// Many maps in a line make a deep, unbalanced tree; the walk still reaches
// every one.
TEST_F(PSPhysicMgrMapTest, DeepTreeIsWalkedWhole)
{
    constexpr int kMaps = 200;
    // Sized up front, because the world keeps the addresses of the maps and a growing vector would
    // move them.
    std::vector<PSCollisionMap> maps(kMaps);
    for (int i = 0; i < kMaps; ++i) {
        Place(maps[i], {i * 3.0f, 0, 0}, 1);
        mPhysics.Register(&maps[i]);
    }
    // The last centre is 199 * 3 = 597 and its box ends at 598, so a query up to 600 covers the
    // whole line.
    EXPECT_EQ(Touching({-10, -1, -1}, {kMaps * 3.0f, 1, 1}).size(), static_cast<size_t>(kMaps));
    for (PSCollisionMap& map : maps)
        mPhysics.Unregister(&map);
    EXPECT_EQ(mPhysics.GetCollisionMapTree().mpRoot, nullptr);
}

TEST_F(PSPhysicMgrMapTest, TeardownForgetsTheMapsStillListed)
{
    PSCollisionMap a;
    PSCollisionMap b;
    const unsigned liveBefore = BUDbvtNodePool::sPool.GetLive();
    {
        PSPhysicMgr physics;
        Place(a, {0, 0, 0}, 1);
        Place(b, {5, 0, 0}, 1);
        physics.Register(&a);
        physics.Register(&b);
        // Two leaves and the inner node that joins them make three live nodes.
        EXPECT_EQ(BUDbvtNodePool::sPool.GetLive(), liveBefore + 3);
    }
    EXPECT_EQ(BUDbvtNodePool::sPool.GetLive(), liveBefore);
    // The maps outlive the manager, so its destructor has to clear their leaf and list pointers as
    // well as return the nodes; otherwise they would point at freed nodes and a world that is
    // gone.
    EXPECT_EQ(a.GetLeaf(), nullptr);
    EXPECT_EQ(b.GetNext(), nullptr);
}

} // namespace

} // namespace PSPhysicMgrMapTest_cpp

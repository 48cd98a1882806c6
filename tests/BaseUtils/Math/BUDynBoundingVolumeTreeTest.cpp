/*
 * Tests a dynamic tree of bounding boxes through insertion, removal, box queries and deletion of
 * subtrees. The fixture owns the items, remembers the leaf of each and can walk the whole tree to
 * check its links and boxes. Query results are compared with a plain scan over the items. The
 * nodes come from one static pool, so its live count, taken before each test and compared
 * afterwards, shows whether every node was given back.
 */
#include "BaseUtils/Math/BUDynBoundingVolumeTree.h"
#include "BaseUtils/Containers/BUPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace BUDynBoundingVolumeTreeTest_cpp {

namespace {

struct Item {
    int id;
    BUVector3 min;
    BUVector3 max;
};

using Tree = BUDynBoundingVolumeTree<Item>;
using Node = BUDbvtNode<Item>;

// Collects the ids of the leaves reached, in order; stops after a limit.
class Collector : public BUDynCollideCallback<Item> {
public:
    // The leaf that reaches the limit is still recorded: with limit 1, the first Process stores
    // its id and returns false, as 1 < 1 fails.
    explicit Collector(size_t limit = SIZE_MAX) : mLimit(limit) {}
    bool Process(const Node* leaf) override
    {
        mIds.push_back(leaf->mpObject->id);
        return mIds.size() < mLimit;
    }
    std::vector<int> mIds;

private:
    size_t mLimit;
};

// Bounds are inclusive, so boxes that share only a face, edge or corner overlap. The tree must use
// the same rule or the comparisons with BruteForce fail.
bool Overlaps(const Item& item, const BUAABB& box)
{
    return item.min.x <= box.mMax.x && item.max.x >= box.mMin.x && item.min.y <= box.mMax.y &&
           item.max.y >= box.mMin.y && item.min.z <= box.mMax.z && item.max.z >= box.mMin.z;
}

// A multiset drops the visiting order but keeps repeats, so a leaf reached twice shows up as a
// difference.
std::multiset<int> Query(const Tree& tree, const BUAABB& box)
{
    Collector collector;
    tree.Collide(box, collector);
    return std::multiset<int>(collector.mIds.begin(), collector.mIds.end());
}

std::multiset<int> BruteForce(const std::vector<std::unique_ptr<Item>>& items, const BUAABB& box)
{
    std::multiset<int> ids;
    for (const auto& item : items) {
        if (Overlaps(*item, box))
            ids.insert(item->id);
    }
    return ids;
}

// Checks links, corner unions and boxes below node; returns the leaf count.
int CheckSubtree(const Node* node, const Node* parent, int depth, int& maxDepth)
{
    EXPECT_EQ(node->mpParent, parent);
    // mBox repeats the corners as centre and half extents. Both sides must come from the same
    // corners, or a change that updates only one form goes unnoticed by queries that use the
    // other.
    BUBox box;
    box.FromMinMax(node->mMin, node->mMax);
    EXPECT_EQ(node->mBox.mCenter, box.mCenter);
    EXPECT_EQ(node->mBox.mHalfExtents, box.mHalfExtents);
    maxDepth = std::max(maxDepth, depth);
    if (node->IsLeaf()) {
        EXPECT_EQ(node->mpChildren[0], nullptr);
        EXPECT_NE(node->mpObject, nullptr);
        EXPECT_EQ(node->mMin, node->mpObject->min);
        EXPECT_EQ(node->mMax, node->mpObject->max);
        return 1;
    }
    EXPECT_EQ(node->mpObject, nullptr);
    // An internal node's box is the exact union of its children's boxes. Slack left behind by a
    // removal fails here.
    BUVector3 min = node->mpChildren[0]->mMin;
    BUVector3 max = node->mpChildren[0]->mMax;
    min.Min(node->mpChildren[1]->mMin);
    max.Max(node->mpChildren[1]->mMax);
    EXPECT_EQ(node->mMin, min);
    EXPECT_EQ(node->mMax, max);
    return CheckSubtree(node->mpChildren[0], node, depth + 1, maxDepth) +
           CheckSubtree(node->mpChildren[1], node, depth + 1, maxDepth);
}

unsigned LiveNodes()
{
    return BUDbvtNodePool::sPool.GetLive();
}

class BUDynBoundingVolumeTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static makes the pool setup run once per process, however many tests use the
        // fixture.
        static const bool sInitialised = (BUDbvtNodePool::StaticInit(), true);
        (void)sInitialised;
        mLiveBefore = LiveNodes();
    }

    // Every node goes back to the pool.
    void TearDown() override
    {
        // A test that frees the nodes itself must leave mpRoot null, or they would be deleted a
        // second time here.
        if (mTree.mpRoot)
            Tree::RecursiveDeleteNode(&mTree, mTree.mpRoot);
        EXPECT_EQ(LiveNodes(), mLiveBefore);
    }

    // The id is the item count at insertion, so after removals two live items can share one; the
    // multisets in the queries allow for that.
    Item* Add(const BUVector3& min, const BUVector3& max)
    {
        mItems.push_back(std::make_unique<Item>(Item{static_cast<int>(mItems.size()), min, max}));
        Item* item = mItems.back().get();
        Node* leaf = mTree.Insert(item, min, max);
        EXPECT_NE(leaf, nullptr);
        mLeaves.push_back(leaf);
        return item;
    }

    // Takes the leaf out of the tree before its item is destroyed, then erases both entries so
    // that the two vectors stay parallel. Later indices move down by one.
    void RemoveAt(size_t index)
    {
        mTree.Remove(mLeaves[index]);
        mLeaves.erase(mLeaves.begin() + static_cast<long>(index));
        mItems.erase(mItems.begin() + static_cast<long>(index));
    }

    // Returns the depth of the deepest leaf.
    int CheckTree()
    {
        int maxDepth = 0;
        const int leaves = mTree.mpRoot ? CheckSubtree(mTree.mpRoot, nullptr, 0, maxDepth) : 0;
        EXPECT_EQ(leaves, static_cast<int>(mItems.size()));
        return maxDepth;
    }

    unsigned mLiveBefore = 0;
    Tree mTree;
    // Held by pointer so that an item keeps its address when the vector grows; the leaves point at
    // it.
    std::vector<std::unique_ptr<Item>> mItems;
    // mLeaves[i] is the leaf of mItems[i].
    std::vector<Node*> mLeaves;
};

BUAABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return BUAABB(BUVector3(x0, y0, z0), BUVector3(x1, y1, z1));
}

BUAABB RandomBox(std::mt19937& rng, float world, float maxSize)
{
    std::uniform_real_distribution<float> pos(-world, world);
    std::uniform_real_distribution<float> size(0.0f, maxSize);
    const BUVector3 min(pos(rng), pos(rng), pos(rng));
    return BUAABB(min, min + BUVector3(size(rng), size(rng), size(rng)));
}

} // namespace

TEST_F(BUDynBoundingVolumeTreeTest, EmptyTreeCallsNothing)
{
    Collector collector;
    mTree.Collide(Box(-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f), collector);
    EXPECT_TRUE(collector.mIds.empty());
}

TEST_F(BUDynBoundingVolumeTreeTest, QueryThatOnlyTouchesALeafReachesIt)
{
    Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    Add(BUVector3(10, 10, 10), BUVector3(11, 11, 11));
    const BUAABB touching[] = {
        Box(1, 0, 0, 2, 1, 1), Box(-1, 0, 0, 0, 1, 1), Box(0, 1, 0, 1, 2, 1), Box(0, -1, 0, 1, 0, 1),
        Box(0, 0, 1, 1, 1, 2), Box(0, 0, -1, 1, 1, 0), Box(1, 1, 1, 1, 1, 1), // a single corner point
    };
    for (const BUAABB& box : touching)
        EXPECT_EQ(Query(mTree, box), std::multiset<int>{0});
    EXPECT_TRUE(Query(mTree, Box(1.001f, 0, 0, 2, 1, 1)).empty());
    EXPECT_TRUE(Query(mTree, Box(0, 0, -1, 1, 1, -0.001f)).empty());
}

TEST_F(BUDynBoundingVolumeTreeTest, VisitsChildOneFirstAndStopsWhenProcessSaysSo)
{
    Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    Add(BUVector3(2, 0, 0), BUVector3(3, 1, 1));
    Add(BUVector3(4, 0, 0), BUVector3(5, 1, 1));
    const BUAABB all = Box(-10, -10, -10, 10, 10, 10);

    Collector everything;
    mTree.Collide(all, everything);
    // The third box is nearer to the second, so the tree is (0, (1, 2)). Taking child 1 first at
    // each level gives 2, 1, 0.
    EXPECT_EQ(everything.mIds, (std::vector<int>{2, 1, 0}));

    Collector firstOnly(1);
    mTree.Collide(all, firstOnly);
    EXPECT_EQ(firstOnly.mIds, (std::vector<int>{2}));
}

TEST_F(BUDynBoundingVolumeTreeTest, InsertionBuildsInternalNodesWithTheSiblingFirst)
{
    Item* a = Add(BUVector3(-3, 0, 0), BUVector3(-1, 1, 1));
    EXPECT_EQ(mTree.mpRoot, mLeaves[0]);
    EXPECT_EQ(mTree.mpRoot->mpParent, nullptr);

    Item* b = Add(BUVector3(1, 0, 0), BUVector3(3, 1, 1));
    const Node* root = mTree.mpRoot;
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->mpChildren[0]->mpObject, a);
    EXPECT_EQ(root->mpChildren[1]->mpObject, b);
    EXPECT_EQ(root->mMin, BUVector3(-3, 0, 0));
    EXPECT_EQ(root->mMax, BUVector3(3, 1, 1));
    EXPECT_EQ(root->mBox.mHalfExtents, BUVector3(3, 0.5f, 0.5f));

    // Centred between a and b: equally near both, so it goes to child 1.
    Item* c = Add(BUVector3(-0.5f, 0, 0), BUVector3(0.5f, 1, 1));
    // The root node stays; a new internal node takes b's place below it, with b as child 0 and the
    // new leaf as child 1.
    ASSERT_EQ(mTree.mpRoot, root);
    const Node* pair = root->mpChildren[1];
    ASSERT_FALSE(pair->IsLeaf());
    EXPECT_EQ(pair->mpChildren[0]->mpObject, b);
    EXPECT_EQ(pair->mpChildren[1]->mpObject, c);
    EXPECT_EQ(pair->mMin, BUVector3(-0.5f, 0, 0));
    CheckTree();

    // Nearer to a: goes to child 0 and grows the root.
    Add(BUVector3(-9, 0, 0), BUVector3(-8, 1, 1));
    // The new centre is x = -8.5, which is 6.5 from a's centre at -2 but 9.75 from the pair's at
    // 1.25.
    EXPECT_EQ(root->mpChildren[0]->mpChildren[0]->mpObject, a);
    EXPECT_EQ(root->mMin, BUVector3(-9, 0, 0));
    CheckTree();
}

TEST_F(BUDynBoundingVolumeTreeTest, RemovingTheOnlyLeafEmptiesTheTree)
{
    Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    EXPECT_EQ(LiveNodes(), mLiveBefore + 1);
    RemoveAt(0);
    EXPECT_EQ(mTree.mpRoot, nullptr);
    EXPECT_EQ(LiveNodes(), mLiveBefore);
    EXPECT_TRUE(Query(mTree, Box(-5, -5, -5, 5, 5, 5)).empty());
}

TEST_F(BUDynBoundingVolumeTreeTest, RemovingOneOfTwoMakesTheOtherTheRoot)
{
    for (size_t removed = 0; removed < 2; ++removed) {
        Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
        Add(BUVector3(5, 0, 0), BUVector3(6, 1, 1));
        // Fetched before RemoveAt, which shifts the indices.
        Node* kept = mLeaves[1 - removed];
        EXPECT_EQ(LiveNodes(), mLiveBefore + 3);
        RemoveAt(removed);
        EXPECT_EQ(LiveNodes(), mLiveBefore + 1); // the leaf and its parent are freed
        EXPECT_EQ(mTree.mpRoot, kept);
        EXPECT_EQ(kept->mpParent, nullptr);
        // The kept leaf is now at index 0; removing it leaves the tree empty for the next pass.
        RemoveAt(0);
    }
}

TEST_F(BUDynBoundingVolumeTreeTest, RemovalShrinksTheAncestors)
{
    Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    Add(BUVector3(2, 0, 0), BUVector3(3, 1, 1));
    Add(BUVector3(20, 0, 0), BUVector3(21, 1, 1));
    Add(BUVector3(22, 0, 0), BUVector3(23, 5, 1));
    // The removed box alone reached x = 23 and y = 5, so the root must shrink on both axes.
    RemoveAt(3);
    CheckTree();
    EXPECT_EQ(mTree.mpRoot->mMax, BUVector3(21, 1, 1));
    EXPECT_TRUE(Query(mTree, Box(22, 0, 0, 23, 5, 1)).empty());
}

TEST_F(BUDynBoundingVolumeTreeTest, ChainDeeperThanTheQueryStackAnswersExactly)
{
    // Boxes inserted in sorted order form a chain one leaf per level.
    for (int i = 0; i < 1000; ++i)
        Add(BUVector3(static_cast<float>(i), 0, 0), BUVector3(i + 0.5f, 1, 1));
    // Confirms that the tree really is deep before the queries below rely on it.
    EXPECT_GT(CheckTree(), 64);

    EXPECT_EQ(Query(mTree, Box(-1, -1, -1, 2000, 2, 2)).size(), 1000u);
    std::mt19937 rng(7);
    for (int q = 0; q < 200; ++q) {
        const BUAABB box = RandomBox(rng, 1000, 60);
        EXPECT_EQ(Query(mTree, box), BruteForce(mItems, box));
    }
}

TEST_F(BUDynBoundingVolumeTreeTest, MatchesBruteForceThroughInsertionsAndRemovals)
{
    std::mt19937 rng(12345);
    for (int i = 0; i < 1000; ++i) {
        const BUAABB box = RandomBox(rng, 100, 8);
        Add(box.mMin, box.mMax);
    }
    CheckTree();
    for (int round = 0; round < 10; ++round) {
        for (int q = 0; q < 50; ++q) {
            // Drawn from a slightly larger world than the items, so some queries reach past its
            // border.
            const BUAABB box = RandomBox(rng, 110, 30);
            ASSERT_EQ(Query(mTree, box), BruteForce(mItems, box));
        }
        // Each round removes 60 and adds 20, so the tree shrinks from 1000 items to 600. The
        // distribution is rebuilt every time because the last valid index drops with each removal.
        for (int r = 0; r < 60; ++r)
            RemoveAt(std::uniform_int_distribution<size_t>(0, mItems.size() - 1)(rng));
        for (int a = 0; a < 20; ++a) {
            const BUAABB box = RandomBox(rng, 100, 8);
            Add(box.mMin, box.mMax);
        }
        CheckTree();
    }
}

TEST_F(BUDynBoundingVolumeTreeTest, RecursiveDeleteNodeOfTheRootEmptiesTheTree)
{
    for (int i = 0; i < 300; ++i)
        Add(BUVector3(static_cast<float>(i), 0, 0), BUVector3(i + 1.0f, 1, 1));
    // Each internal node has two children, so 300 leaves need 299 internal nodes: 599 in all.
    EXPECT_EQ(LiveNodes(), mLiveBefore + 599);
    Tree::RecursiveDeleteNode(&mTree, mTree.mpRoot);
    EXPECT_EQ(mTree.mpRoot, nullptr);
    EXPECT_EQ(LiveNodes(), mLiveBefore);
}

TEST_F(BUDynBoundingVolumeTreeTest, RecursiveDeleteNodeOfASubtreeFreesOnlyIt)
{
    Add(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    Add(BUVector3(10, 0, 0), BUVector3(11, 1, 1));
    Add(BUVector3(12, 0, 0), BUVector3(13, 1, 1));
    // The boxes at 10 and 12 pair up under child 1, making a subtree of three nodes out of five.
    Node* subtree = mTree.mpRoot->mpChildren[1];
    ASSERT_FALSE(subtree->IsLeaf());
    Node* root = mTree.mpRoot;
    Tree::RecursiveDeleteNode(&mTree, subtree);
    EXPECT_EQ(mTree.mpRoot, root);
    // The root and its first leaf remain. The root's child 1 now names freed memory, so the tree
    // must not be walked or queried from here on.
    EXPECT_EQ(LiveNodes(), mLiveBefore + 2);
    // The caller unhooks what it freed.
    Tree::RecursiveDeleteNode(&mTree, root->mpChildren[0]);
    // The root is deleted on its own, because a recursive delete would follow its links to nodes
    // already freed. Clearing mpRoot then keeps TearDown away from it.
    delete root;
    mTree.mpRoot = nullptr;
}

} // namespace BUDynBoundingVolumeTreeTest_cpp

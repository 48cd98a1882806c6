// Node cells, splits, merges and out-of-node moves of the clip tree.
#include "GRClipTestWorld.h"

namespace GRClipTreeNodeTest_cpp {

namespace {

using namespace GRClipTestWorld;

TEST(GRClipTreeNodeTest, SplitAxisAndLooseBoxFollowDepthAndHalfExtents)
{
    GRClipTreeNode parent(nullptr, 0, BUBox(BUVector3(0, 0, 0), BUVector3(100, 100, 100)));
    struct Case {
        unsigned depth;
        BUVector3 half;
        int axis;
    };
    // The longest half-extent gives the axis and a tie goes to the earlier one: (10, 12, 12)
    // splits on y. It must be at least 12, so 11.9 is refused, and a node at depth 18 no longer
    // splits while one at 17 does.
    const Case cases[] = {
        {18, BUVector3(50, 50, 50), -1}, {1, BUVector3(11.9f, 5, 5), -1}, {1, BUVector3(12, 12, 12), 0},
        {1, BUVector3(10, 12, 12), 1},   {1, BUVector3(10, 12, 13), 2},   {17, BUVector3(5, 5, 30), 2},
    };
    for (const Case& c : cases) {
        GRClipTreeNode node(&parent, c.depth, BUBox(BUVector3(0, 0, 0), c.half));
        EXPECT_EQ(node.GetSplitAxis(), c.axis) << c.depth << " " << c.half.x;
        EXPECT_EQ((node.GetFlags() & GRClipTreeNode::kFlagMaySplit) != 0, c.axis != -1);
    }
    // A half-extent grows by a tenth but by no less than 2 here: 100 becomes 110, 5 becomes 7
    // rather than 5.5, and 0 becomes 2.
    EXPECT_EQ(GRClipTreeNode::LooseHalfExtents(BUVector3(5, 100, 0)), BUVector3(7, 110, 2));
    // The root does not follow that rule, which would give 110 for its half-extent of 100; it has
    // a fixed size.
    EXPECT_EQ(parent.GetLooseBox().mHalfExtents.x, GRClipTreeNode::kRootLooseHalfExtent);
}

// A world whose root covers [-100, 100] on x (split axis x) and holds the
// given object spheres at the root.
struct SplitCase {
    const char* name;
    std::vector<float> xs; // centres on the split axis
    // Whether a lower or an upper child is expected after one frame.
    bool left;
    bool right;
};

TEST(GRClipTreeNodeTest, SplitsNeedTwentyFittingEntriesPerHalf)
{
    auto repeat = [](float x, unsigned n) { return std::vector<float>(n, x); };
    std::vector<float> both = repeat(-50.0f, 20);
    both.insert(both.end(), 20, 50.0f);
    // The straddling spheres have radius 10 and reach down to x = -9.5. Their centres choose the
    // upper cell [0, 100], which loosened by 5 begins at -5 and cannot hold them.
    const SplitCase cases[] = {
        {"19 entries never split", repeat(-50.0f, 19), false, false},
        {"20 straddling the middle stay", repeat(0.5f, 20), false, false},
        {"40 in the lower half make one child", repeat(-50.0f, 40), true, false},
        {"20 on each side make two", both, true, true},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // The piece gives the root its box. Its mask of 0 keeps it out of camera results, though
        // it remains an entry of the tree.
        world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(100, 20, 20)), GRCLIPENV_MESH, 0);
        for (float x : c.xs)
            world.AddObjSphere(BUSphere(BUVector3(x, 0, 0), x == 0.5f ? 10.0f : 1.0f));
        world.Frame();
        GRClipTreeNode* root = world.Root();
        EXPECT_EQ(root->GetLeft() != nullptr, c.left);
        EXPECT_EQ(root->GetRight() != nullptr, c.right);
        // The flag is cleared only when both children exist; with one child the node may still
        // make the other.
        EXPECT_EQ((root->GetFlags() & GRClipTreeNode::kFlagMaySplit) != 0, !(c.left && c.right));
        world.CheckTree();
    }
}

// A root cell of half-extent 20 on x: its children (half 10) never split.
void SmallWorld(World& world)
{
    // The piece counts as one entry, which is why the totals expected from CheckTree are one
    // higher than the number of spheres.
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(20, 5, 5)), GRCLIPENV_MESH, 0);
}

void AddSpheres(World& world, unsigned count, float x)
{
    for (unsigned i = 0; i < count; ++i)
        world.AddObjSphere(BUSphere(BUVector3(x, 0, 0), 1.0f));
}

TEST(GRClipTreeNodeTest, ACentreOnTheSplitPlaneIsACandidateForTheUpperHalf)
{
    World world;
    SmallWorld(world);
    AddSpheres(world, 20, 0.0f);
    world.Frame();
    // The upper cell [0, 20] loosened by 2 holds them; the lower one is never tried.
    ASSERT_NE(world.Root()->GetRight(), nullptr);
    // The lower cell [-20, 0] loosened by 2 would hold spheres from -1 to 1 as well, so its
    // absence shows that the centre alone chose the half.
    EXPECT_EQ(world.Root()->GetLeft(), nullptr);
    EXPECT_EQ(world.Root()->GetRight()->GetEntryCount(), 20u);
}

TEST(GRClipTreeNodeTest, TheOtherChildComesLaterWhenTwentyFitTheOtherHalf)
{
    World world;
    SmallWorld(world);
    // All forty move into the lower child, so the upper half starts with no candidates.
    AddSpheres(world, 40, -10.0f);
    world.Frame();
    ASSERT_NE(world.Root()->GetLeft(), nullptr);
    ASSERT_EQ(world.Root()->GetRight(), nullptr);
    // One short of the twenty that a child needs; the single sphere added afterwards tips it.
    AddSpheres(world, 19, 10.0f);
    world.Frame();
    EXPECT_EQ(world.Root()->GetRight(), nullptr);
    AddSpheres(world, 1, 10.0f);
    world.Frame();
    ASSERT_NE(world.Root()->GetRight(), nullptr);
    EXPECT_EQ(world.Root()->GetRight()->GetEntryCount(), 20u);
    EXPECT_EQ(world.Root()->GetFlags() & GRClipTreeNode::kFlagMaySplit, 0u);
    // 40 + 19 + 1 spheres and the piece of environment.
    EXPECT_EQ(world.CheckTree(), 61u);
}

TEST(GRClipTreeNodeTest, LeavesBelowFifteenEntriesMergeBackAtTheParentsNextFullUpdate)
{
    // The two sides of the limit: 14 entries merge into the parent, 15 keep their leaf.
    for (unsigned keep : {14u, 15u}) {
        SCOPED_TRACE(keep);
        World world;
        SmallWorld(world);
        AddSpheres(world, 20, -10.0f);
        world.Frame();
        ASSERT_NE(world.Root()->GetLeft(), nullptr);
        const unsigned nodes = world.Tree().GetNodeCount();
        for (unsigned i = keep; i < 20; ++i)
            world.mMgr.UnregisterClippable(world.mObjSpheres[i].get());
        // Frees only the owners that were unregistered just above; the other way round the tree
        // would hold entries of freed owners.
        world.mObjSpheres.resize(keep);
        world.Frame();
        const bool merged = keep < GRClipTreeNode::kMergeMaxEntries;
        EXPECT_EQ(world.Root()->GetLeft() == nullptr, merged);
        // The merged leaf is the one node that goes.
        EXPECT_EQ(world.Tree().GetNodeCount(), merged ? nodes - 1 : nodes);
        EXPECT_EQ(world.CheckTree(), keep + 1);
    }
}

TEST(GRClipTreeNodeTest, ASmallRootNeverSplits)
{
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(11.5f, 11.5f, 11.5f)), GRCLIPENV_MESH, 0);
    // A hundred spheres on one side are far more than a split needs, so only the cell's
    // half-extent of 11.5, below 12, prevents it.
    for (unsigned i = 0; i < 100; ++i)
        world.AddObjSphere(BUSphere(BUVector3(-5, 0, 0), 0.5f));
    world.Frames(3);
    EXPECT_TRUE(world.Root()->IsLeaf());
    EXPECT_EQ(world.Root()->GetSplitAxis(), -1);
}

TEST(GRClipTreeNodeTest, OneFullUpdateSplitsAtMostFourLevelsAndQueuesTheFourth)
{
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(1024, 20, 20)), GRCLIPENV_MESH, 0);
    // The root takes its box from the environment before the spheres arrive, so the update below
    // starts from a single node 2048 wide.
    world.Frame();
    // The centres run from -1000 to about -998, so every split sends all of them to the lower
    // half: [-1024, 0], then down to -512, -768 and -896.
    for (unsigned i = 0; i < 200; ++i)
        world.AddObjSphere(BUSphere(BUVector3(-1000.0f + i * 0.01f, 0, 0), 0.5f));
    int delta = 0;
    // Called directly instead of through a frame, so that the queue it leaves behind can be
    // examined.
    world.Root()->FullUpdate(1, delta);
    unsigned depth = 0;
    GRClipTreeNode* node = world.Root();
    while (node->GetLeft()) {
        node = node->GetLeft();
        ++depth;
    }
    EXPECT_EQ(depth, 4u);
    // One node was added for each level, and the caller gets the change in the node count through
    // this argument.
    EXPECT_EQ(delta, 4);
    // The fourth cell still has a half-extent of 64 and could split further. It is queued so that
    // a later update can go on from there.
    EXPECT_NE(node->GetFlags() & GRClipTreeNode::kFlagInFullUpdateList, 0u);
    EXPECT_EQ(GRClipTreeBC::GetFullUpdateNodeCount(), 1u);
    EXPECT_GE(node->GetChangeCounter(), GRClipTreeNode::kFullUpdateThreshold);
}

TEST(GRClipTreeNodeTest, AnEntryLeavingALeafLandsInTheNearestNodeThatHoldsIt)
{
    // Root [-40, 40] on x; its lower child [-40, 0] splits into [-40, -20] and [-20, 0].
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(40, 5, 5)), GRCLIPENV_MESH, 0);
    // The first twenty spheres go to the cell [-40, -20] and the next twenty to [-20, 0], so one
    // frame builds both levels below the root.
    AddSpheres(world, 20, -30.0f);
    AddSpheres(world, 20, -10.0f);
    world.Frame();
    GRClipTreeNode* left = world.Root()->GetLeft();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left->GetLeft(), nullptr);
    GRClipTreeNode* leaf = left->GetLeft();
    GRClipTreeNode* sibling = left->GetRight();
    GRClippableObjSphere* moving = world.mObjSpheres[0].get();
    ASSERT_EQ(moving->GetEntry()->mpNode, leaf);
    const unsigned leafCount = leaf->GetEntryCount();

    // The sphere now covers -13 to -11. Its leaf, loosened by 2, ends at -18, while the sibling,
    // loosened to [-22, 2], holds it.
    moving->SetBoundingVolume(BUSphere(BUVector3(-12, 0, 0), 1.0f));
    // Changing the bounds only marks the entry and its node. The entry stays in the leaf, at the
    // front of its list, until the next frame moves it.
    EXPECT_NE(leaf->GetFlags() & GRClipEntrySphereObj::kOutOfNodeBit, 0u);
    EXPECT_NE(moving->GetEntry()->mucFlags & GRClipEntry::kFlagOutOfNode, 0);
    EXPECT_EQ(leaf->GetList(GRCLIPLIST_SPHERE_OBJ).mpNext, moving->GetEntry());
    world.Frame();
    EXPECT_EQ(moving->GetEntry()->mpNode, sibling);
    // Once the entry has moved, the marks on node and entry must both be gone, or the next update
    // would look for a move that is already done.
    EXPECT_EQ(leaf->GetFlags() & GRClipTreeNode::kFlagOutOfNodeMask, 0u);
    EXPECT_EQ(moving->GetEntry()->mucFlags & GRClipEntry::kFlagOutOfNode, 0);
    EXPECT_EQ(leaf->GetEntryCount(), leafCount - 1);
    EXPECT_EQ(sibling->GetEntryCount(), 21u);
    EXPECT_EQ(world.CheckTree(), 41u);
}

TEST(GRClipTreeNodeTest, BoundsChangesInsideTheNodeNeverQueueAndTheHundredAndTwentyEighthDoesOnce)
{
    World world;
    SmallWorld(world);
    AddSpheres(world, 20, -10.0f);
    world.Frame();
    GRClipTreeNode* child = world.Root()->GetLeft();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(GRClipTreeBC::GetFullUpdateNodeCount(), 0u);
    GRClippableObjSphere* sphere = world.mObjSpheres[3].get();
    ASSERT_EQ(sphere->GetEntry()->mpNode, child);
    for (int change = 1; change <= 200; ++change) {
        // The radius alternates between 0.5 and 1 so that each call is a real change, and both
        // sizes stay well inside the child's loose box.
        sphere->SetBoundingVolume(BUSphere(BUVector3(-10, 0, 0), change % 2 ? 0.5f : 1.0f));
        // Change 127 leaves the queue empty and 128 fills one slot. The changes up to 200 add no
        // second one.
        EXPECT_EQ(GRClipTreeBC::GetFullUpdateNodeCount(), change < 128 ? 0u : 1u) << change;
    }
    EXPECT_NE(child->GetFlags() & GRClipTreeNode::kFlagInFullUpdateList, 0u);
    // Queued twice, updated once: the second slot was nulled.
    GRClipTreeBC::AddNodeToFullUpdateList(child);
    world.Frame();
    EXPECT_EQ(child->GetChangeCounter(), 0);
    EXPECT_EQ(child->GetFlags() & GRClipTreeNode::kFlagInFullUpdateList, 0u);
    EXPECT_EQ(GRClipTreeBC::GetFullUpdateNodeCount(), 0u);
}

TEST(GRClipTreeNodeTest, AGrowingEnvironmentStartsANewRootAndDrainsTheOldOne)
{
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(100, 20, 20)), GRCLIPENV_MESH, 0);
    // The spheres repeat over 180 positions from -90 to 89, enough on both sides of the middle for
    // the tree to split.
    for (unsigned i = 0; i < 600; ++i)
        world.AddObjSphere(BUSphere(BUVector3(-90.0f + (i % 180), 0, 0), 0.5f));
    world.Frames(5);
    // A tree of one node would simply be given a new box, so the root must have children for the
    // old tree to be drained.
    ASSERT_FALSE(world.Root()->IsLeaf());
    GRClipTreeNode* old = world.Root();
    world.AddEnv(BUBox(BUVector3(150, 0, 0), BUVector3(100, 20, 20)), GRCLIPENV_MESH, 0);
    world.Frame();
    EXPECT_EQ(world.Tree().GetDrainRoot(), old);
    // The two pieces together cover x from -100 to 250, a width of 350 and so a half-extent of
    // 175.
    EXPECT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, 175.0f, 0.02f);
    world.Frames(10);
    EXPECT_EQ(world.Tree().GetDrainRoot(), nullptr);
    // The 600 spheres and two pieces have all reached the new tree; none was lost or linked twice
    // on the way.
    EXPECT_EQ(world.CheckTree(), 602u);
}

TEST(GRClipTreeNodeTest, ASingleNodeTreeIsReboxedAtOnceWhenTheEnvironmentGrowsByTen)
{
    struct Case {
        float grownHalf;
        bool reboxed;
    };
    // A half-extent of 102 widens the box by 4 in all and is ignored; 106 widens it by 12 and is
    // taken over in the same frame.
    for (const Case& c : {Case{102.0f, false}, Case{106.0f, true}}) {
        SCOPED_TRACE(c.grownHalf);
        World world;
        world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(100, 5, 5)), GRCLIPENV_MESH, 0);
        world.Frame();
        EXPECT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, 100.0f, 0.02f);
        world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(c.grownHalf, 5, 5)), GRCLIPENV_MESH, 0);
        world.Frame();
        EXPECT_TRUE(world.Root()->IsLeaf());
        EXPECT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, c.reboxed ? c.grownHalf : 100.0f, 0.02f);
    }
}

// A piece of environment that goes leaves its node's bounds to be
// recomputed; the root's box follows the smaller environment only after it
// has stayed so for thirty frames.
TEST(GRClipTreeNodeTest, AShrunkEnvironmentIsReboxedAfterThirtyStableFrames)
{
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(100, 5, 5)), GRCLIPENV_MESH, 0);
    GRClippableEnv* wide = world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(150, 5, 5)), GRCLIPENV_MESH, 0);
    world.Frame();
    ASSERT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, 150.0f, 0.02f);
    // The owner stays in the world's list, so the world's destructor passes it to
    // UnregisterClippable once more; the call has to accept an owner that is already gone.
    gpClippingMgrPtr->UnregisterClippable(wide);
    // The first frame finds the smaller bounds, thirty more see them hold.
    world.Frames(30);
    EXPECT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, 150.0f, 0.02f);
    // The thirty-first frame after the removal is the first that may shrink the box.
    world.Frame();
    EXPECT_NEAR(world.Root()->GetBaseBox().mHalfExtents.x, 100.0f, 0.02f);
    EXPECT_EQ(world.CheckTree(), 1u);
}

TEST(GRClipTreeNodeTest, ShadowCascadeOverridesKeepEightAndRemoveOneCopy)
{
    World world;
    GRClipTreeBC& tree = world.Tree();
    // The same handle is added nine times: copies take separate slots, and the ninth finds the
    // eight slots full.
    for (unsigned i = 0; i < 9; ++i)
        tree.AddObjShadowCascadeOverride(GRClipTreeBC::kHandleRunningLogic);
    EXPECT_EQ(tree.GetObjShadowCascadeOverrideCount(), 8u);
    // Each call takes away one copy, so eight calls are needed to empty the list.
    for (unsigned i = 0; i < 8; ++i)
        tree.RemoveObjShadowCascadeOverride(GRClipTreeBC::kHandleRunningLogic);
    tree.AddObjShadowCascadeOverride(GRClipTreeBC::kHandleNever);
    tree.AddObjShadowCascadeOverride(GRClipTreeBC::kHandleNever);
    tree.RemoveObjShadowCascadeOverride(GRClipTreeBC::kHandleNever);
    // Two copies were added and one removed. Had removal dropped every match, the count would be
    // 0.
    EXPECT_EQ(tree.GetObjShadowCascadeOverrideCount(), 1u);
    // A handle that never resolves is pruned by the next update.
    world.Frame();
    EXPECT_EQ(tree.GetObjShadowCascadeOverrideCount(), 0u);
}

} // namespace

} // namespace GRClipTreeNodeTest_cpp

// Animation trees built from their resources: the nodes and the slots
// they take in their blenders, names found in unsigned order, the root,
// rebuilding and tearing down.
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Resources/RZAnimTree.h"
#include "ANAnimTestFixture.h"
#include "support/writer/AnimWriter.h"

namespace ANTreeTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kTree = 0x7EE;
// The two names are neighbours as unsigned numbers, but read as signed, 0x80000000 is the smallest
// value of all. A table searched in signed order would look for kHigh on the wrong side of kInner.
constexpr uint32_t kLow = 0x7FFFFFFF;
constexpr uint32_t kHigh = 0x80000000;
constexpr uint32_t kInner = 0xB1;

// Blender 0 (weight blend) holds cues 0 and 1; the root, blender 1, holds
// blender 0 and cue 2. No name entry names cue 2.
AnimTree TwoLevels()
{
    AnimTree tree;
    // Each entry pairs a name with a cue index, and entries are sorted by name, not by index: 0x10
    // comes first although it names cue 1. The last entry names nothing, which leaves cue 2
    // without a name.
    tree.cueNames = {{0x10, 1}, {kLow, 0}, {RZAnimTree::kNone, RZAnimTree::kNone}};
    tree.blenderNames = {{kInner, 0}, {kHigh, 1}};
    // A cue gives its parent blender and its slot there, and both must agree with the links below:
    // cue 2 is {1, 1}, slot 1 of blender 1.
    tree.cues = {{0, 0, RZAnimTree::kNone, 0}, {0, 1, RZAnimTree::kNone, 0}, {1, 1, RZAnimTree::kNone, 0}};
    // A blender's second number is its child count and its third the index of its first link. The
    // root takes two links from index 2 on, so {0, 2} and {2, 1}. Its weight of 2 is out of range
    // on purpose, to show the clamp.
    tree.blenders = {{0, 2, 0, RZAnimTree::kBlenderMode2, 0.25f}, {0, 2, 2, 0, 2.0f}};
    // A link is an index and a kind, 1 for a cue and 2 for a blender.
    tree.links = {{0, 1}, {1, 1}, {0, 2}, {2, 1}};
    return tree;
}

// A chain of n blenders, each over the previous one and a cue of its own.
AnimTree Chain(uint32_t n)
{
    AnimTree tree;
    // The name tables have one entry for each node even though no node is named.
    tree.cueNames.assign(n, {RZAnimTree::kNone, RZAnimTree::kNone});
    tree.blenderNames.assign(n, {RZAnimTree::kNone, RZAnimTree::kNone});
    tree.cues.push_back({0, 0, RZAnimTree::kNone, 0});
    tree.blenders.push_back({0, 1, 0, 0, 1.0f});
    tree.links.push_back({0, 1});
    for (uint32_t b = 1; b < n; ++b) {
        tree.cues.push_back({b, 1, RZAnimTree::kNone, 0});
        // The first-link index is the size of the link list before this blender's own two links go
        // in, so this line has to come before the pushes below. Blender 1 starts at link 1,
        // blender 2 at link 3, blender 3 at link 5.
        tree.blenders.push_back({0, 2, static_cast<uint32_t>(tree.links.size()), 0, 1.0f});
        tree.links.push_back({b - 1, 2});
        tree.links.push_back({b, 1});
    }
    return tree;
}

// Counts its stops in an integer that belongs to the test, so the count can still be read once the
// tree has dropped the slot.
class CountingSlot : public ANAnimSlot {
public:
    explicit CountingSlot(int& stops) : ANAnimSlot(ANIMTYPE_KF), mStops(stops) {}
    void Stop(ANAnimationHandler& handler) override
    {
        ++mStops;
        ANAnimSlot::Stop(handler);
    }
    int Update(ANAnimationHandler&, ANUpdateNode&) override { return 0; }
    float GetDuration() const override { return 1.0f; }

private:
    int& mStops;
};

class ANTreeTest : public ANAnimTest {
protected:
    void SetUp() override
    {
        ANAnimTest::SetUp();
        ANAnimCue::StaticInit();
        ANBlender::StaticInit();
        ANTreeAnim::StaticInit();
        ANTreeUtil::StaticInit();
    }

    RZAnimTree* Load(const AnimTree& tree, uint32_t nameCRC = kTree)
    {
        // A failed load is only recorded here, since a function returning a value can't use
        // ASSERT. Callers therefore check the returned pointer before using it.
        EXPECT_TRUE(LoadLibrary(kChunkAnimTreeLibrary, {AnimTreeRecord(nameCRC, tree)}));
        return Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, nameCRC);
    }
};

TEST_F(ANTreeTest, ATreeFromItsResourceHasItsNodesInTheirSlots)
{
    RZAnimTree* resource = Load(TwoLevels());
    ASSERT_NE(resource, nullptr);
    ANTreeUtil tree;
    ASSERT_TRUE(tree.InitializeFromResource(mHandler, resource));
    ASSERT_EQ(tree.GetCueCount(), 3u);
    ASSERT_EQ(tree.GetBlenderCount(), 2u);

    ANBlender* root = tree.GetRootBlender();
    // Nothing in the resource marks the root. It is blender 1 because that is the last of the two.
    ASSERT_EQ(root, tree.BlenderGet(1));
    EXPECT_EQ(root->muiName, kHigh);
    EXPECT_EQ(resource->GetBlenderNames().Find(kHigh), 1u) << "names are found in unsigned order";
    EXPECT_EQ(resource->GetCueNames().Find(kLow), 0u);
    EXPECT_EQ(root->GetIndex(), 1u);
    EXPECT_EQ(root->muiChildCount, 2u);
    EXPECT_EQ(root->mapChildren[0], tree.BlenderGet(0));
    EXPECT_EQ(root->mapChildren[1], tree.AnimCueGet(2));
    // Only the mode bits are compared, because the word carries other flags too, such as
    // kAllChildren on the inner blender below. Mode 0 in the resource becomes kMode1 in the node.
    EXPECT_EQ(root->muiMode & 0xE00000, ANBlender::kMode1);
    EXPECT_FLOAT_EQ(root->GetWeight(), 1.0f) << "weights are clamped to [0, 1]";

    ANBlender* inner = tree.BlenderGet(0);
    EXPECT_EQ(inner->muiName, kInner);
    EXPECT_EQ(inner->muiMode, ANBlender::kMode2 | ANBlender::kAllChildren);
    EXPECT_FLOAT_EQ(inner->GetWeight(), 0.25f);
    EXPECT_EQ(inner->mapChildren[0], tree.AnimCueGet(0));
    EXPECT_EQ(inner->mapChildren[1], tree.AnimCueGet(1));
    // A node's flags combine the new-node mark with its index in the tree: 0 for this blender, 2
    // for the last cue below.
    EXPECT_EQ(inner->muiFlags, ANNode::kNewBlender | 0u);

    EXPECT_EQ(tree.AnimCueGet(0)->muiName, kLow);
    EXPECT_EQ(tree.AnimCueGet(1)->muiName, 0x10u);
    EXPECT_EQ(tree.AnimCueGet(2)->muiName, ANNode::kNoName) << "not in the name table, reached by index";
    EXPECT_EQ(tree.AnimCueGet(2)->muiFlags, ANNode::kNewCue | 2u);
    // Valid cue indices are 0 to 2. An index equal to the count gives null, and after Terminate
    // even index 0 does.
    EXPECT_EQ(tree.AnimCueGet(3), nullptr);
    tree.Terminate(mHandler);
    EXPECT_EQ(tree.AnimCueGet(0), nullptr);
}

TEST_F(ANTreeTest, TheRootIsTheLastBlender)
{
    RZAnimTree* resource = Load(Chain(5));
    ASSERT_NE(resource, nullptr);
    ANTreeUtil tree;
    ASSERT_TRUE(tree.InitializeFromResource(mHandler, resource));
    // With five blenders the root is index 4, and slot 0 leads one step down the chain to blender
    // 3. Blender 0 ends the chain, so it has only its cue.
    ASSERT_EQ(tree.GetRootBlender(), tree.BlenderGet(4));
    EXPECT_EQ(tree.GetRootBlender()->mapChildren[0], tree.BlenderGet(3));
    EXPECT_EQ(tree.BlenderGet(0)->muiChildCount, 1u);
    tree.Terminate(mHandler);
}

TEST_F(ANTreeTest, ASingleCueTreeHasARootWithOneChild)
{
    RZAnimTree resource(RZResource::kUnnamed);
    // The resource is built in place rather than loaded from a library. It is declared before the
    // tree, so it outlives the tree that refers to it.
    ASSERT_EQ(resource.InitializeFromBuilder({{1, 2}}), 1);
    ANTreeUtil tree;
    ASSERT_TRUE(tree.InitializeFromResource(mHandler, &resource));
    EXPECT_EQ(tree.GetRootBlender()->muiChildCount, 1u);
    EXPECT_EQ(tree.GetRootBlender()->mapChildren[0], tree.AnimCueGet(0));
    EXPECT_EQ(tree.GetRootBlender()->mapChildren[1], nullptr);
    tree.Terminate(mHandler);
}

TEST_F(ANTreeTest, RebuildingStopsTheFirstBuildsCuesAndLeavesNoNodeBehind)
{
    RZAnimTree* resource = Load(TwoLevels());
    ASSERT_NE(resource, nullptr);
    // The pools and the reference count may already be in use, so the checks below compare against
    // these starting values instead of fixed totals.
    const unsigned int cues = ANAnimCue::sPool.GetLive();
    const unsigned int blenders = ANBlender::sPool.GetLive();
    const int32_t references = resource->GetRefCount();
    int stops = 0;
    {
        ANTreeAnim tree(nullptr);
        ASSERT_TRUE(tree.InitializeFromResource(mHandler, resource));
        // The slot sits on a cue of the first build, so the rebuild has something to stop. One
        // stop in the count shows that the old cue was stopped exactly once.
        tree.AnimCueGet(1)->mpSlot = new CountingSlot(stops);
        EXPECT_EQ(resource->GetRefCount(), references + 1);
        ASSERT_TRUE(tree.InitializeFromResource(mHandler, resource));
        EXPECT_EQ(stops, 1);
        // Three cues and two blenders are one build's worth. If the first build's nodes were left
        // behind, the growth would be six and four, and the resource would hold two extra
        // references instead of one.
        EXPECT_EQ(ANAnimCue::sPool.GetLive(), cues + 3);
        EXPECT_EQ(ANBlender::sPool.GetLive(), blenders + 2);
        EXPECT_EQ(resource->GetRefCount(), references + 1);
        // Cue 1 is now a node of the second build, and the slot did not carry over to it.
        EXPECT_EQ(tree.AnimCueGet(1)->mpSlot, nullptr);
        tree.Terminate(mHandler);
        EXPECT_EQ(tree.muiHandle, ANTree::kNoHandle);
    }
    // Checked outside the block, when the tree itself is gone as well, so a node or reference kept
    // by either build would show here.
    EXPECT_EQ(ANAnimCue::sPool.GetLive(), cues);
    EXPECT_EQ(ANBlender::sPool.GetLive(), blenders);
    EXPECT_EQ(resource->GetRefCount(), references);
}

TEST_F(ANTreeTest, ATreeWithoutResourceHasNoCues)
{
    ANTreeAnim tree(nullptr);
    EXPECT_EQ(tree.GetType(), ANTree::kTypeAnim);
    EXPECT_EQ(tree.AnimCueGet(0), nullptr);
    EXPECT_EQ(tree.GetRootBlender(), nullptr);
    EXPECT_FALSE(tree.InitializeFromResource(mHandler, nullptr));
    ANTreeUtil copy;
    // Copying from a tree that was never built is allowed and leaves the copy without a resource.
    copy.Copy(mHandler, tree);
    EXPECT_EQ(copy.GetResource(), nullptr);
}

} // namespace

} // namespace ANTreeTest_cpp

// Animation trees: records read from their four sub-chunks, trees built
// from a TreeBuilder, cue resources resolved and given back, and data
// whose indices do not hold together refused.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "RZModelTestFixture.h"
#include "support/writer/AnimWriter.h"

namespace RZAnimTreeTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kTree = 0x7EE;
constexpr uint32_t kWalk = 0xC0E1;
constexpr uint32_t kRun = 0xC0E2;
constexpr uint32_t kRoot = 0xB1E;

// Two cues under one blender; the run cue names a cue resource.
AnimTree TwoCues()
{
    // Names pair a hash with a record index and must ascend by hash. A cue is parent blender,
    // slot, cue hash, flags; a blender is first word, child count, first link, mode flags, weight;
    // a link is child index, then kind, where 1 means cue and 2 blender.
    AnimTree tree;
    tree.cueNames = {{kWalk, 0}, {kRun, 1}};
    tree.blenderNames = {{kRoot, 0}};
    tree.cues = {{0, 0, RZAnimTree::kNone, 1}, {0, 1, kRun, 8}};
    tree.blenders = {{7, 2, 0, 4, 0.5f}};
    tree.links = {{0, 1}, {1, 1}};
    return tree;
}

class RZAnimTreeTest : public RZModelTest {
protected:
    // The load is checked without stopping, so callers must test the pointer before using it.
    RZAnimTree* Load(const AnimTree& tree)
    {
        EXPECT_TRUE(LoadLibrary(kChunkAnimTreeLibrary, {AnimTreeRecord(kTree, tree)}));
        return Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, kTree);
    }
};

TEST_F(RZAnimTreeTest, RecordsAndNamesAreReadFromTheirSubChunks)
{
    RZAnimTree* tree = Load(TwoCues());
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetCueCount(), 2u);
    ASSERT_EQ(tree->GetBlenderCount(), 1u);
    ASSERT_EQ(tree->GetLinkCount(), 2u);
    EXPECT_EQ(tree->GetCueNames().Find(kRun), 1u);
    EXPECT_EQ(tree->GetBlenderNames().Find(kRoot), 0u);
    // The two name tables are separate; a hash missing from the one asked gives all bits set, not
    // index 0.
    EXPECT_EQ(tree->GetCueNames().Find(kRoot), 0xFFFFFFFFu) << "blender names are not cue names";
    EXPECT_EQ(tree->GetCues()[1].muiSlot, 1u);
    EXPECT_EQ(tree->GetCues()[1].muiCueCRC, kRun);
    EXPECT_EQ(tree->GetCues()[1].muiFlags, RZAnimTree::kCueGivesDuration);
    const RZAnimTree::BlenderRecord& blender = tree->GetBlenders()[0];
    EXPECT_EQ(blender.muiWord0, 7u);
    EXPECT_EQ(blender.muiChildCount, 2u);
    EXPECT_EQ(blender.muiModeFlags, RZAnimTree::kBlenderMode4);
    EXPECT_FLOAT_EQ(blender.mfWeight, 0.5f);
    EXPECT_EQ(tree->GetLinks()[1].muiChild, 1u);
    EXPECT_EQ(tree->GetLinks()[1].muiKind, RZAnimTree::kLinkCue);
}

// Each lambda damages one value in a fresh copy of TwoCues, so a refusal can be put down to that
// value. The name becomes part of the test's name and so has to be unique and free of spaces.
struct BrokenTree {
    const char* name;
    void (*breakIt)(AnimTree&);
};

class RZAnimTreeRefusedTest : public RZAnimTreeTest, public testing::WithParamInterface<BrokenTree> {};

TEST_P(RZAnimTreeRefusedTest, IndicesThatDoNotHoldTogetherLeaveTheTreeEmpty)
{
    AnimTree data = TwoCues();
    GetParam().breakIt(data);
    RZAnimTree* tree = Load(data);
    // Refusal does not remove the resource: it is still found, but with zero counts and null
    // tables, and asking for a cue resource gives null.
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCueCount(), 0u);
    EXPECT_EQ(tree->GetBlenderCount(), 0u);
    EXPECT_EQ(tree->GetCues(), nullptr);
    EXPECT_EQ(tree->GetCueResource(0), nullptr);
}

// The valid indices are cues 0 and 1, blender 0 and links 0 and 1. So a link to cue 2, a link of
// kind 2 to blender 1 or a cue with parent 1 points at nothing, and a blender with two children
// starting at link 1 would need link 2. Clearing the blender names leaves none for one blender,
// and swapping the cue names breaks the ascending hash order.
INSTANTIATE_TEST_SUITE_P(
    Cases, RZAnimTreeRefusedTest,
    testing::Values(BrokenTree{"LinkToAMissingCue", [](AnimTree& t) { t.links[1].first = 2; }},
                    BrokenTree{"LinkToAMissingBlender", [](AnimTree& t) { t.links[1] = {1, 2}; }},
                    BrokenTree{"LinkOfNoKind", [](AnimTree& t) { t.links[0].second = 3; }},
                    BrokenTree{"BlenderLinksPastTheTable", [](AnimTree& t) { t.blenders[0].firstLink = 1; }},
                    BrokenTree{"CueParentMissing", [](AnimTree& t) { t.cues[0][0] = 1; }},
                    BrokenTree{"NameTableShort", [](AnimTree& t) { t.blenderNames.clear(); }},
                    BrokenTree{"CueNamesOutOfOrder", [](AnimTree& t) { std::swap(t.cueNames[0], t.cueNames[1]); }},
                    BrokenTree{"NameOfAMissingCue", [](AnimTree& t) { t.cueNames[1].second = 2; }},
                    BrokenTree{"NameOfAMissingBlender", [](AnimTree& t) { t.blenderNames[0].second = 1; }}),
    [](const testing::TestParamInfo<BrokenTree>& info) { return info.param.name; });

// The counts promise two links; the link sub-chunk holds one and a half.
TEST_F(RZAnimTreeTest, ARecordSubChunkOfAnotherSizeLeavesTheTreeEmpty)
{
    const AnimTree good = TwoCues();
    ChunkWriter counts(CM_SUBCHUNK_ANIM_TREE_DATA);
    // Counts of cues, blenders and links come first, followed by the cue names and then the
    // blender names in the same sub-chunk.
    counts.U32(2).U32(1).U32(2);
    for (const auto& [nameCRC, index] : good.cueNames)
        counts.U32(nameCRC).U32(index);
    counts.U32(kRoot).U32(0);
    ChunkWriter cues(CM_SUBCHUNK_ANIM_TREE_DATA);
    for (const auto& cue : good.cues)
        cues.U32(cue[0]).U32(cue[1]).U32(cue[2]).U32(cue[3]);
    ChunkWriter blenders(CM_SUBCHUNK_ANIM_TREE_DATA);
    blenders.U32(0).U32(2).U32(0).U32(0).F32(1.0f);
    ChunkWriter links(CM_SUBCHUNK_ANIM_TREE_DATA);
    // Two links take four words, 16 bytes; these three words make 12.
    links.U32(0).U32(1).U32(1);
    ChunkWriter data(CM_SUBCHUNK_ANIM_TREE_DATA);
    // The four sub-chunks carry the same id, so their order alone tells counts, cues, blenders and
    // links apart.
    data.Sub(counts).Sub(cues).Sub(blenders).Sub(links);
    ResourceRecord record = AnimTreeRecord(kTree, good);
    // Replaces the well-formed payload but keeps the rest of the record, so the tree can still be
    // looked up by its hash.
    record.classData = data;
    ASSERT_TRUE(LoadLibrary(kChunkAnimTreeLibrary, {record}));
    RZAnimTree* tree = Find<RZAnimTree>(CM_RESOURCE_ANIM_TREE, kTree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCueCount(), 0u);
    EXPECT_EQ(tree->GetLinks(), nullptr);
}

TEST_F(RZAnimTreeTest, ResolvingTakesTheCueResourcesAndUnresolvingGivesThemBack)
{
    // The cue library is loaded first so that the run cue's hash has a resource to resolve to.
    ASSERT_TRUE(LoadLibrary(kChunkAnimationCueLibrary, {AnimCueRecord(kRun, {{0x1, 1, 1.0f, 0}})}));
    RZAnimationCue* cue = Find<RZAnimationCue>(CM_RESOURCE_ANIMATION_CUE, kRun);
    ASSERT_NE(cue, nullptr);
    RZAnimTree* tree = Load(TwoCues());
    ASSERT_NE(tree, nullptr);
    // Compared as a difference, since the load itself may already hold references.
    const int32_t before = cue->GetRefCount();

    tree->ResolveCRC(kPackage);
    EXPECT_EQ(tree->GetCueResource(0), nullptr) << "no cue named";
    EXPECT_EQ(tree->GetCueResource(1), cue);
    EXPECT_EQ(cue->GetRefCount(), before + 1);

    // Must undo exactly what resolving took: one reference for cue 1 and none for cue 0, which
    // names no cue. Keeping the hash in the record is what leaves a later resolve possible.
    tree->UnresolveCRC();
    EXPECT_EQ(tree->GetCueResource(1), nullptr);
    EXPECT_EQ(cue->GetRefCount(), before);
    EXPECT_EQ(tree->GetCues()[1].muiCueCRC, kRun) << "the record keeps its name hash";
}

struct BuilderCase {
    const char* name;
    // Nodes are laid out as a binary heap: the children of node i are at 2i + 1 and 2i + 2. A
    // value of 1 is a blender and 2 a cue; nodes left out are 0.
    RZAnimTree::TreeBuilder builder;
    uint32_t cues;
    uint32_t blenders;
    // Root blender's links, kind and index each.
    std::vector<std::pair<uint32_t, uint32_t>> rootLinks;
};

class RZAnimTreeBuilderTest : public testing::TestWithParam<BuilderCase> {};

TEST_P(RZAnimTreeBuilderTest, BuildsBlendersChildrenFirst)
{
    const BuilderCase& c = GetParam();
    RZAnimTree tree(RZResource::kUnnamed);
    ASSERT_EQ(tree.InitializeFromBuilder(c.builder), 1);
    ASSERT_EQ(tree.GetCueCount(), c.cues);
    ASSERT_EQ(tree.GetBlenderCount(), c.blenders);
    // Every node but the root is the child of one link, so {1, 1, 2, 2, 2} gives 3 + 2 - 1 = 4
    // links.
    EXPECT_EQ(tree.GetLinkCount(), c.cues + c.blenders - 1);
    // Children are built before their parent, which makes the root the last blender.
    const RZAnimTree::BlenderRecord& root = tree.GetBlenders()[c.blenders - 1];
    ASSERT_EQ(root.muiChildCount, c.rootLinks.size());
    EXPECT_EQ(root.muiModeFlags, RZAnimTree::kBuilderModeFlags);
    EXPECT_FLOAT_EQ(root.mfWeight, 1.0f);
    for (uint32_t i = 0; i < root.muiChildCount; ++i) {
        const RZAnimTree::LinkRecord& link = tree.GetLinks()[root.muiFirstLink + i];
        EXPECT_EQ(link.muiKind, c.rootLinks[i].first) << i;
        EXPECT_EQ(link.muiChild, c.rootLinks[i].second) << i;
    }
    // A builder carries no hashes, so the records and the name table both hold kNone.
    for (uint32_t i = 0; i < c.cues; ++i) {
        EXPECT_EQ(tree.GetCues()[i].muiCueCRC, RZAnimTree::kNone);
        EXPECT_EQ(tree.GetCueNames().GetEntries()[i].hash, RZAnimTree::kNone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RZAnimTreeBuilderTest,
    testing::Values(BuilderCase{"BlenderOfTwoCues", {{1, 2, 2}}, 2, 1, {{1, 0}, {1, 1}}},
                    BuilderCase{"BlenderOfOneCue", {{1, 2}}, 1, 1, {{1, 0}}},
                    BuilderCase{"InnerBlenderFirst", {{1, 1, 2, 2, 2}}, 3, 2, {{2, 0}, {1, 2}}}),
    [](const testing::TestParamInfo<BuilderCase>& info) { return info.param.name; });

TEST(RZAnimTreeBuilder, TheInnerBlenderOwnsTheFirstCues)
{
    RZAnimTree tree(RZResource::kUnnamed);
    // Node 1 is the inner blender and takes nodes 3 and 4 as cues 0 and 1, with links 0 and 1. The
    // root comes second, as blender 1; its own cue at node 2 becomes cue 2 and its links start at
    // 2.
    ASSERT_EQ(tree.InitializeFromBuilder({{1, 1, 2, 2, 2}}), 1);
    EXPECT_EQ(tree.GetCues()[0].muiParent, 0u);
    EXPECT_EQ(tree.GetCues()[1].muiParent, 0u);
    EXPECT_EQ(tree.GetCues()[1].muiSlot, 1u);
    EXPECT_EQ(tree.GetCues()[2].muiParent, 1u);
    EXPECT_EQ(tree.GetBlenders()[1].muiFirstLink, 2u);
}

TEST(RZAnimTreeBuilder, ABuilderThatIsNoTreeIsRefused)
{
    // One tree goes through all three refusals, so a failed build must leave nothing behind for
    // the next.
    RZAnimTree tree(RZResource::kUnnamed);
    EXPECT_EQ(tree.InitializeFromBuilder({{2, 2, 2}}), 0) << "the root must be a blender";
    // Node 1 stands for a cue the level count does not see, node 2's
    // blender adds two more: three cues where two were counted.
    EXPECT_EQ(tree.InitializeFromBuilder({{1, 0, 1, 0, 0, 2, 2}}), 0);
    EXPECT_EQ(tree.GetCueCount(), 0u);
    EXPECT_EQ(tree.InitializeFromBuilder({{1}}), 0) << "a blender without children";
}

} // namespace

} // namespace RZAnimTreeTest_cpp

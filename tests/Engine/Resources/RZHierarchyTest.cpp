// Hierarchies: nodes, bone names, collision volumes, transforms, extra data
// and constraint groups read into one resident block; bind-pose frames;
// collision volumes handed to a body; data that does not hold together.
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/RZHierarchy.h"
#include "RZModelTestFixture.h"

namespace RZHierarchyTest_cpp {

namespace {

using namespace romwriter;

// Tests that load several hierarchies add a small number to this name, so each is found under its
// own.
constexpr uint32_t kSkeleton = 0x5CE1E7;
// Sorted by value these names belong to nodes 1, 2 and 0. A search that returned the place in a
// sorted table, and not the node stored with the name, would fail the lookups below.
constexpr uint32_t kHip = 0x300;
constexpr uint32_t kSpine = 0x100;
constexpr uint32_t kHead = 0x200;
constexpr uint32_t kArms = 0xA7;
constexpr uint32_t kLegs = 0x1E6;

// The offset and radius are fixed values the tests read back. The height y goes into the local
// matrix, where a translation sits in row 3, so it is read as m[3][1].
HierarchyNode Node(uint32_t nameCRC, uint16_t parent, float y, uint16_t flags = 0)
{
    HierarchyNode node;
    node.nameCRC = nameCRC;
    node.parent = parent;
    node.flags = flags;
    node.local = TranslationMatrix(0.0f, y, 0.0f);
    node.offset = {0.0f, 0.5f, 0.0f};
    node.radius = 0.25f;
    return node;
}

// Each node hangs from the one before it. The heights 1, 2 and 3 add up to different sums along
// the chain, which makes a skipped or repeated parent visible. Flags go to the last node only.
std::vector<HierarchyNode> ThreeNodes(uint16_t headFlags = 0)
{
    return {Node(kHip, 0xFFFF, 1.0f), Node(kSpine, 0, 2.0f), Node(kHead, 1, 3.0f, headFlags)};
}

// Block and values hold distinct numbers, so a field read from the wrong place shows up.
HierarchyConstraint Cone(uint32_t node)
{
    HierarchyConstraint constraint;
    constraint.node = node;
    constraint.flags = 4;
    constraint.block = {1, 2, 3, 4};
    constraint.values = {10, 20, 30};
    return constraint;
}

class RZHierarchyTest : public RZModelTest {
protected:
    // Bad data does not make the library load fail: the resource is still created and found, only
    // without nodes. That is why the refusal test can use this helper too. Callers must give a
    // different nameCRC for each hierarchy loaded in one test.
    RZHierarchy* Load(const std::vector<ChunkWriter>& subs, uint32_t nameCRC = kSkeleton)
    {
        EXPECT_TRUE(LoadLibrary(kChunkHierarchyLibrary, {HierarchyRecord(nameCRC, subs)}));
        return Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, nameCRC);
    }
};

TEST_F(RZHierarchyTest, EverySubChunkIsReadIntoTheResidentBlock)
{
    const Bytes volumeData = {9, 8, 7, 6, 5};
    const Bytes extra = {1, 2, 3};
    // Each float holds its own index. The ten floats end with the scale, so mafScale[2] must read
    // 9.
    std::array<float, 10> transform{};
    for (size_t i = 0; i < transform.size(); ++i)
        transform[i] = static_cast<float>(i);
    HierarchyGroup arms{kArms, {Cone(1), Cone(2)}};
    HierarchyGroup legs{kLegs, {Cone(0)}};
    // The two groups differ in flags and length, so the reader has to find where the first ends
    // before it can read the second.
    legs.constraints[0].flags = 2;
    // One volume and two primitives share a name list of three entries, the last number being the
    // volume version. The constraint chunk is version 2 and so names its default group itself.
    RZHierarchy* hierarchy = Load({HierarchyNodesChunk(ThreeNodes(0x1), 11, 0xABCD, 1.5f),
                                   HierarchyVolumesChunk(1, 2, {{0x10, 0}, {0x20, 1}, {0x30, 2}}, volumeData, 3),
                                   HierarchyTransformsChunk({transform, transform, transform}),
                                   HierarchyExtraChunk(4, extra), HierarchyConstraintsChunk({arms, legs}, 2, kLegs)});
    ASSERT_NE(hierarchy, nullptr);

    ASSERT_EQ(hierarchy->GetNodeCount(), 3u);
    EXPECT_EQ(hierarchy->GetHeaderWord(), 0xABCDu);
    EXPECT_FLOAT_EQ(hierarchy->GetHeaderValue(), 1.5f);
    // Nothing in the file sets this flag directly here: it follows from the head node's flags of
    // 1.
    EXPECT_EQ(hierarchy->GetFlags(), RZHierarchy::kFlagAnimMasks) << "a node carries a mask flag";
    const CMHierarchyNode& head = hierarchy->GetNodes()[2];
    EXPECT_EQ(head.muiParent, 1);
    EXPECT_EQ(head.muiFlags, 1);
    EXPECT_FLOAT_EQ(head.mLocal.m[3][1], 3.0f);
    EXPECT_FLOAT_EQ(head.mafOffset[1], 0.5f);
    EXPECT_FLOAT_EQ(head.mfRadius, 0.25f);
    EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(kHead, false), 2u);
    EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(kHip, false), 0u);
    EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(0x999, false), RZHierarchy::kNoBone);

    EXPECT_EQ(hierarchy->GetVolumeCount(), 1u);
    EXPECT_EQ(hierarchy->GetPrimitiveCount(), 2u);
    EXPECT_EQ(hierarchy->GetVolumeVersion(), 3u);
    // The count is volumes plus primitives, 1 + 2.
    EXPECT_EQ(hierarchy->GetVolumeNames().GetCount(), 3);
    EXPECT_EQ(hierarchy->GetVolumeNames().Find(0x30), 2u);
    // Sizes are asserted first so that memcmp never reads past the stored data.
    ASSERT_EQ(hierarchy->GetVolumeDataSize(), volumeData.size());
    EXPECT_EQ(0, std::memcmp(hierarchy->GetVolumeData(), volumeData.data(), volumeData.size()));
    ASSERT_NE(hierarchy->GetNodeTransforms(), nullptr);
    EXPECT_FLOAT_EQ(hierarchy->GetNodeTransforms()[2].mafScale[2], 9.0f);
    EXPECT_EQ(hierarchy->GetExtraCount(), 4u);
    ASSERT_EQ(hierarchy->GetExtraSize(), extra.size());
    EXPECT_EQ(hierarchy->GetExtraData()[2], 3);

    ASSERT_EQ(hierarchy->GetGroupCount(), 2u);
    EXPECT_EQ(hierarchy->GetDefaultGroup(), kLegs);
    const RZHierarchy::Group& second = hierarchy->GetGroups()[1];
    EXPECT_EQ(second.muiNameCRC, kLegs);
    ASSERT_EQ(second.muiCount, 1u);
    // Arms holds two constraints, so legs begins at the third element of the common array.
    EXPECT_EQ(second.mpFirst, hierarchy->GetGroups()[0].mpFirst + 2) << "groups share one array";
    EXPECT_EQ(second.mpFirst->mauiValues[1], 20u);
    EXPECT_EQ(hierarchy->GetGroups()[0].mpFirst[1].mauiValues[2], 30u);
    EXPECT_EQ(hierarchy->GetGroups()[0].mpFirst[1].mauiBlock[3], 4u);
}

TEST_F(RZHierarchyTest, BoneSearchFindsEveryNameOfSmallTables)
{
    // The names are out of order, and two have the top bit set. A search that compared them as
    // signed numbers, or by the sign of a difference, would miss some of them.
    const uint32_t names[] = {0x80000001u, 0x10, 0xFFFFFFF0u};
    // Counts 0 to 3 cover the empty table and the places where a binary search easily goes wrong
    // by one at either end.
    for (unsigned int count = 0; count <= 3; ++count) {
        std::vector<HierarchyNode> nodes;
        for (unsigned int i = 0; i < count; ++i)
            nodes.push_back(Node(names[i], 0xFFFF, 0.0f));
        RZHierarchy* hierarchy = Load({HierarchyNodesChunk(nodes)}, kSkeleton + count);
        ASSERT_NE(hierarchy, nullptr);
        for (unsigned int i = 0; i < count; ++i)
            EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(names[i], false), i) << count << " nodes";
        // 0x11 lies just above 0x10 and below the other names, so with two or three nodes the miss
        // happens inside the table and not past its end.
        EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(0x11, false), RZHierarchy::kNoBone) << count << " nodes";
    }
}

// Version 10 has four more header bytes and a u32 parent; 11 a u16 parent
// and u16 flags.
TEST_F(RZHierarchyTest, NodeLayoutsOfVersions10And11)
{
    for (const uint16_t version : {uint16_t{10}, uint16_t{11}}) {
        RZHierarchy* hierarchy = Load({HierarchyNodesChunk(ThreeNodes(0x2), version, 7)}, kSkeleton + version);
        ASSERT_NE(hierarchy, nullptr);
        ASSERT_EQ(hierarchy->GetNodeCount(), 3u) << version;
        EXPECT_EQ(hierarchy->GetHeaderWord(), 7u) << version;
        // The parent is stored in two widths, yet both layouts must give the same no-parent value
        // in memory.
        EXPECT_EQ(hierarchy->GetNodes()[0].muiParent, CMHierarchyNode::kNoParent) << version;
        EXPECT_EQ(hierarchy->GetNodes()[2].muiParent, 1) << version;
        // Version 10 has no place for flags, so the 0x2 given to the head is lost and reads as 0.
        EXPECT_EQ(hierarchy->GetNodes()[2].muiFlags, version == 11 ? 2 : 0) << version;
        EXPECT_FLOAT_EQ(hierarchy->GetNodes()[2].mfRadius, 0.25f) << version;
    }
}

TEST_F(RZHierarchyTest, DefaultGroupByVersion)
{
    const HierarchyGroup arms{kArms, {Cone(0)}};
    const HierarchyGroup legs{kLegs, {}};
    // Version 1 stores no default, so the first group in the file serves as one.
    RZHierarchy* first = Load({HierarchyNodesChunk(ThreeNodes()), HierarchyConstraintsChunk({arms, legs}, 1)});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDefaultGroup(), kArms) << "version 1: the first group";
    // Here the stored default is the second group, so it cannot be mistaken for the version 1
    // rule. That group is also empty, which is allowed.
    RZHierarchy* stored =
        Load({HierarchyNodesChunk(ThreeNodes()), HierarchyConstraintsChunk({arms, legs}, 2, kLegs)}, kSkeleton + 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetDefaultGroup(), kLegs);
    EXPECT_EQ(stored->GetGroups()[1].muiCount, 0u);
}

TEST_F(RZHierarchyTest, FlagsChunkReplacesTheWholeWord)
{
    // The head's flag of 1 would by itself raise kFlagAnimMasks, as the first test shows. The
    // flags chunk comes later and overwrites the word instead of adding to it, so that bit is
    // gone.
    RZHierarchy* hierarchy =
        Load({HierarchyNodesChunk(ThreeNodes(0x1)), HierarchyFlagsChunk(RZHierarchy::kFlagStatic, 2, 2.5f)});
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->GetFlags(), RZHierarchy::kFlagStatic);
    EXPECT_FLOAT_EQ(hierarchy->GetScale(), 2.5f);
    // 9.0 is handed to the writer, but a version 1 chunk must leave the scale at 1.
    RZHierarchy* old = Load({HierarchyNodesChunk(ThreeNodes()), HierarchyFlagsChunk(1, 1, 9.0f)}, kSkeleton + 1);
    ASSERT_NE(old, nullptr);
    EXPECT_FLOAT_EQ(old->GetScale(), 1.0f) << "no scale before version 2";
}

TEST_F(RZHierarchyTest, StaticFramesChainTheBindPose)
{
    RZHierarchy* hierarchy = Load({HierarchyNodesChunk(ThreeNodes())});
    ASSERT_NE(hierarchy, nullptr);
    // The array has one frame more than there are nodes: frames 0 to 2 belong to the nodes and
    // frame 3 is the root, which also owns the others. Later calls return the same array.
    BUFrame* frames = hierarchy->GetStaticFrames();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(hierarchy->GetStaticFrames(), frames) << "built once";
    EXPECT_EQ(frames[0].mpParent, &frames[3]) << "a root node hangs from the root frame";
    EXPECT_EQ(frames[2].mpParent, &frames[1]);
    EXPECT_EQ(frames[2].mpOwner, &frames[3]);
    EXPECT_FLOAT_EQ(frames[0].mWorld.m[3][1], 1.0f);
    // World matrices are already chained on return: the heights are 1, then 1 + 2 = 3, then 3 + 3
    // = 6.
    EXPECT_FLOAT_EQ(frames[2].mWorld.m[3][1], 6.0f) << "1 + 2 + 3";
    EXPECT_FLOAT_EQ(frames[3].mWorld.m[1][1], 1.0f);

    // With no nodes the root moves to index 0, and the call still returns a frame instead of null.
    RZHierarchy* empty = Load({HierarchyNodesChunk({})}, kSkeleton + 1);
    ASSERT_NE(empty, nullptr);
    BUFrame* root = empty->GetStaticFrames();
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root[0].mWorld.m[2][2], 1.0f) << "only the root";

    // Here the caller supplies the frames, exactly one for each node. No root is appended; the
    // owner frame passed in takes its place as parent of the root node and owner of all.
    BUFrame own[3];
    BUFrame owner;
    hierarchy->InitFrames(own, &owner);
    EXPECT_EQ(own[0].mpParent, &owner);
    EXPECT_EQ(own[1].mpParent, &own[0]);
    EXPECT_EQ(own[2].mpOwner, &owner);
    EXPECT_FLOAT_EQ(own[1].mLocal.m[3][1], 2.0f);
}

TEST_F(RZHierarchyTest, CollisionVolumesGoToABodyWithoutAny)
{
    const Bytes volumeData = {4, 3, 2, 1};
    RZHierarchy* hierarchy =
        Load({HierarchyNodesChunk(ThreeNodes()), HierarchyVolumesChunk(2, 0, {{0x10, 0}, {0x20, 1}}, volumeData, 5)});
    ASSERT_NE(hierarchy, nullptr);
    GOGameObj owner(0, GAMEOBJ_BASE);
    // The owner must be placed before the volumes are handed over: the 4 in its translation row is
    // what the body's collision origin is expected to hold.
    owner.worldMatrix.SetIdentity();
    owner.worldMatrix.m[3][0] = 4.0f;
    PSRigidBodyGO body;
    body.SetOwner(&owner);
    hierarchy->InitColVolumes(&body);
    EXPECT_EQ(body.muiVolumeCount, 2u);
    EXPECT_EQ(body.muiVolumeVersion, 5u);
    // The body keeps the bytes in a vector of its own, apart from the hierarchy's resident block.
    EXPECT_EQ(body.mVolumeData, std::vector<uint8_t>(volumeData.begin(), volumeData.end()));
    ASSERT_EQ(body.mVolumeNames.size(), 2u);
    EXPECT_EQ(body.mVolumeNames[1].hash, 0x20u);
    EXPECT_FLOAT_EQ(body.mafColModelOrigin[0], 4.0f);
    EXPECT_EQ(body.muiResetTransformCount, 1u);
    // The end pointer is one past the last byte, so end minus start is the size, 4 here.
    EXPECT_EQ(hierarchy->GetVolumeDataEnd(), hierarchy->GetVolumeData() + volumeData.size());

    // The body now counts two volumes, so the second call must return early. Another transform
    // reset would raise the counter to 2.
    hierarchy->InitColVolumes(&body);
    EXPECT_EQ(body.muiResetTransformCount, 1u) << "a body with volumes is left alone";
}

// Each of these leaves the hierarchy without nodes, whatever came before.
TEST_F(RZHierarchyTest, DataThatDoesNotHoldTogetherIsRefused)
{
    // A parent's index must be lower than its child's. Here node 1 names node 2, which comes
    // later; below, node 2 names itself, the case where the two indexes are equal.
    std::vector<HierarchyNode> childFirst = ThreeNodes();
    childFirst[1].parent = 2;
    std::vector<HierarchyNode> selfParent = ThreeNodes();
    selfParent[2].parent = 2;
    HierarchyGroup overCount{kArms, {Cone(0)}};
    // The group claims 100000 constraints but one is written, so the count must be checked against
    // the bytes left before anything is sized or read by it.
    overCount.claimedCount = 100000;
    struct Case {
        const char* name;
        std::vector<ChunkWriter> subs;
    };
    // Most rows begin with a good node table, so the loader must give back nodes it had already
    // accepted when a later chunk fails. The raw chunks build what the helpers cannot: 901 is the
    // node chunk, 906 the extra data and 911 the constraints. In the row for a bone naming no
    // node, the table has one node but the name entry points to index 5. The short transforms row
    // gives one transform for three nodes.
    const Case cases[] = {
        {"no node table", {HierarchyFlagsChunk(1)}},
        {"a parent after its child", {HierarchyNodesChunk(childFirst)}},
        {"a node its own parent", {HierarchyNodesChunk(selfParent)}},
        {"a wide parent after its child", {HierarchyNodesChunk(childFirst, 10)}},
        {"node count past the chunk", {ChunkWriter(901, 11).U32(1000).U32(0).U32(0)}},
        {"a bone naming no node",
         {ChunkWriter(901, 11)
              .U32(1)
              .U32(0)
              .U32(0)
              .U32(kHip)
              .U32(5)
              .Raw(Bytes(128, 0))
              .U16(0xFFFF)
              .U16(0)
              .Raw(Bytes(16, 0))}},
        {"volumes before nodes", {HierarchyVolumesChunk(1, 0, {{1, 0}}, {}), HierarchyNodesChunk(ThreeNodes())}},
        {"volume entries past the chunk",
         {HierarchyNodesChunk(ThreeNodes()), HierarchyVolumesChunk(500, 9, {{1, 0}}, {})}},
        {"transforms short of the nodes", {HierarchyNodesChunk(ThreeNodes()), HierarchyTransformsChunk({{}})}},
        {"constraints past the chunk", {HierarchyNodesChunk(ThreeNodes()), HierarchyConstraintsChunk({overCount})}},
        {"groups past the chunk", {HierarchyNodesChunk(ThreeNodes()), ChunkWriter(911, 2).U32(0).U32(70000)}},
        {"a cone cut short at the end of the file",
         {HierarchyNodesChunk(ThreeNodes()), ChunkWriter(911, 2).U32(0).U32(1).U32(kArms).U32(1).U32(0).U32(4)}},
        {"extra data cut short", {HierarchyNodesChunk(ThreeNodes()), ChunkWriter(906).U16(1)}},
    };
    // Raised after each case, so that Find cannot return the hierarchy of an earlier one.
    uint32_t name = kSkeleton;
    for (const Case& test : cases) {
        // Names the case for failures reported inside Load as well, where test.name is not
        // printed.
        SCOPED_TRACE(test.name);
        RZHierarchy* hierarchy = Load(test.subs, name++);
        ASSERT_NE(hierarchy, nullptr) << test.name;
        EXPECT_EQ(hierarchy->GetNodeCount(), 0u) << test.name;
        EXPECT_EQ(hierarchy->GetNodes(), nullptr) << test.name;
        EXPECT_EQ(hierarchy->GetGroupCount(), 0u) << test.name;
        // Even a lookup of a name that was in the file must answer kNoBone: a refused hierarchy
        // behaves like an empty one and can still be asked.
        EXPECT_EQ(hierarchy->FindBoneIndexFromCRC(kHip, false), RZHierarchy::kNoBone) << test.name;
    }
}

} // namespace

} // namespace RZHierarchyTest_cpp

// The audio occlusion map as read from its sub-chunk: materials and their
// index, triangles, the octree checks, the propagation graph with its
// limits, and maps that do not hold together.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/AudioOcclusionMapWriter.h"

namespace ADOcclusionMapTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kLeaf = 0x100;
// Bytes one triangle takes in the geometry block. Octree leaves name triangles by byte offset, so
// triangle 1 is written as 108 and triangle 2 would be 216.
constexpr uint32_t kTriangleSize = 108;

// Gives a plane facing up the y axis at distance d. Edge plane e points down axis e, so edge 2 has
// the normal (0, 0, -1), which tells the three edges apart when read back.
AudioOcclusionTriangle Triangle(uint32_t material, float d)
{
    AudioOcclusionTriangle triangle;
    triangle.material = material;
    triangle.plane[1] = 1.0f;
    triangle.plane[3] = d;
    for (int e = 0; e < 3; ++e)
        triangle.edges[e][e] = -1.0f;
    return triangle;
}

// Two materials listed out of hash order, two triangles (the second naming
// a material that does not exist) under one leaf, and a three-node graph.
AudioOcclusionMap Street()
{
    AudioOcclusionMap map;
    map.materials = {{0x30, 0x4, 0.25f}, {0x10, 0x0, 1.0f}};
    map.triangles = {Triangle(1, -2.0f), Triangle(7, -3.0f)};
    map.octree = AudioLeafOctree(2);
    // The last two numbers are a node's first connection and its connection count. Node 0 takes
    // connections 0 and 1, node 1 asks for 2 to 6 although only four exist, and node 2 starts at
    // 300. The positions give easy lengths: node 0 to node 1 is 5 (3, 4, 0), and node 0 to node 2
    // is 1.
    map.nodes = {{{0, 0, 0}, 0.5f, 0, 2}, {{3, 4, 0}, 1.0f, 2, 5}, {{0, 0, 1}, 1.0f, 300, 1}};
    // The third connection names a node that does not exist.
    map.connections = {{1, 7}, {2, 0}, {0, 0}, {9, 0}};
    return map;
}

// An inner node: flags with the child bits, centre, half size, eight links.
std::vector<uint32_t> Inner(uint32_t childBits, const std::vector<uint32_t>& links)
{
    // Seven header words and eight links make 15 words, or 60 bytes. Links are byte offsets from
    // the start of the octree, and missing ones are filled with 0. Offset 0 is also the root, so
    // only the child bits tell an unused link from one that leads back there.
    std::vector<uint32_t> words = {childBits, 0, 0, 0, 100, 100, 100};
    for (uint32_t i = 0; i < 8; ++i)
        words.push_back(i < links.size() ? links[i] : 0);
    return words;
}

// depth inner nodes in a chain (each one's child 0 the next), then a leaf.
std::vector<uint32_t> Chain(uint32_t depth)
{
    constexpr uint32_t kInnerSize = 60;
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < depth; ++i) {
        // Node i starts at byte i * 60, so its link is the start of the next one. The last inner
        // node's link is depth * 60, exactly where the leaf is appended.
        const std::vector<uint32_t> node = Inner(0x1, {(i + 1) * kInnerSize});
        words.insert(words.end(), node.begin(), node.end());
    }
    const std::vector<uint32_t> leaf = AudioLeafOctree(1);
    words.insert(words.end(), leaf.begin(), leaf.end());
    return words;
}

class ADOcclusionMapTest : public ::testing::Test {
protected:
    // Changing a material's flags is reported to the manager, so the global has to point at this
    // test's own manager before a map is used. TearDown clears it while the manager still exists,
    // leaving no dangling pointer for the next test.
    void SetUp() override { gpAudioOcclusionMgrPtr = &mManager; }
    void TearDown() override { gpAudioOcclusionMgrPtr = nullptr; }

    bool Load(const ChunkWriter& chunk)
    {
        // The stream runs over this buffer, which is a member so that it outlives the call.
        mBytes = chunk.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk read;
        // Reading the chunk comes first, as the map then loads from the same stream. This is
        // EXPECT rather than ASSERT because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(read.Read(stream));
        return mMap.Load(read, stream);
    }
    bool Load(const AudioOcclusionMap& map) { return Load(AudioOcclusionMapChunk(map)); }

    Bytes mBytes;
    ADAudioOcclusionMgr mManager;
    ADOcclusionMap mMap;
};

TEST_F(ADOcclusionMapTest, MaterialsTrianglesAndOctreeAreRead)
{
    ASSERT_TRUE(Load(Street()));
    EXPECT_EQ(mMap.FindAudioOcclusionMatIndexFromCRC(0x10, false), 1);
    EXPECT_EQ(mMap.FindAudioOcclusionMatIndexFromCRC(0x30, false), 0);
    // 0x20 lies between the two hashes that are present, so a search that settles for the nearest
    // entry would fail here.
    EXPECT_EQ(mMap.FindAudioOcclusionMatIndexFromCRC(0x20, false), -1);
    ASSERT_EQ(mMap.GetMaterialCount(), 2u);
    EXPECT_EQ(mMap.GetMaterial(0)->muiFlags, 0x4u);
    EXPECT_FLOAT_EQ(mMap.GetMaterial(0)->mfTransmission, 0.25f);
    ASSERT_EQ(mMap.GetPrimCount(), 2u);
    const ADOcclusionPrim* first = mMap.GetPrim(0);
    EXPECT_EQ(first->muiMaterial, 1u);
    EXPECT_EQ(first->mPlane.mNormal, BUVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(first->mPlane.mD, -2.0f);
    EXPECT_EQ(first->maEdges[2].mNormal, BUVector3(0, 0, -1));
    EXPECT_EQ(mMap.GetPrim(1)->muiMaterial, 0u) << "a material past the count counts as the first";
    EXPECT_EQ(mMap.GetPrim(2), nullptr);
    ASSERT_NE(mMap.GetOctree(), nullptr);
    // Ten words: the seven-word header, the triangle count in word 7 and one offset for each of
    // the two triangles.
    EXPECT_EQ(mMap.GetOctreeSize(), 40u);
    EXPECT_EQ(mMap.GetOctree()[9], kTriangleSize);
}

TEST_F(ADOcclusionMapTest, TheGraphJoinsNodesAndListeners)
{
    ASSERT_TRUE(Load(Street()));
    const ADPropagationGraph& graph = mMap.GetGraph();
    ASSERT_EQ(graph.GetNodeCount(), 3u);
    const ADPropagationNode* node = graph.GetNode(0);
    EXPECT_FLOAT_EQ(node->mfFactor, 0.5f);
    // Pushed to the head: the second connection comes first.
    ASSERT_NE(node->mpConnections, nullptr);
    EXPECT_EQ(node->mpConnections->mpTarget, graph.GetNode(2));
    EXPECT_FLOAT_EQ(node->mpConnections->mfLength, 1.0f);
    ASSERT_NE(node->mpConnections->mpNext, nullptr);
    EXPECT_FLOAT_EQ(node->mpConnections->mpNext->mfLength, 5.0f);
    EXPECT_EQ(node->mpConnections->mpNext->mucValue, 7u);
    // Node 1's range runs past the connections and ends at the fourth,
    // whose target does not exist: it keeps the third alone.
    const ADPropagationConnection* second = graph.GetNode(1)->mpConnections;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mpTarget, graph.GetNode(0));
    EXPECT_EQ(second->mpNext, nullptr);
    EXPECT_EQ(graph.GetNode(2)->mpConnections, nullptr) << "a first connection past the kept ones";
    // Each listener has a node of its own, joined to all three graph nodes. In turn, a graph node
    // keeps separate flags for each listener.
    for (uint32_t listener = 0; listener < ADPropagationNode::kListenerCount; ++listener) {
        unsigned joined = 0;
        for (const ADPropagationConnection* c = graph.GetListenerNode(listener)->mpConnections; c != nullptr;
             c = c->mpNext)
            ++joined;
        EXPECT_EQ(joined, 3u);
        EXPECT_EQ(node->maFlags[listener], ADPropagationNode::kFlagSettled | ADPropagationNode::kFlagCheckVisibility);
    }
    EXPECT_EQ(graph.GetListenerNode(2), nullptr);
}

TEST_F(ADOcclusionMapTest, TheGraphKeepsItsFirstNodesAndConnections)
{
    AudioOcclusionMap map = Street();
    // Every node owns connection 0 alone, so changing that one target decides where node 0 leads.
    // The other 299 connections all name node 199.
    map.nodes.assign(200, {{1, 1, 1}, 1.0f, 0, 1});
    map.connections.assign(300, {199, 0});
    map.connections[0].target = 159;
    ASSERT_TRUE(Load(map));
    EXPECT_EQ(mMap.GetGraph().GetNodeCount(), ADOcclusionMapBC::kMaxGraphNodes);
    EXPECT_EQ(mMap.GetGraph().GetConnectionCount(), ADOcclusionMapBC::kMaxGraphConnections);
    EXPECT_EQ(mMap.GetGraph().GetNode(0)->mpConnections->mpTarget, mMap.GetGraph().GetNode(159));
}

// Without geometry the map keeps its name index and stops reading.
TEST_F(ADOcclusionMapTest, AMapWithoutGeometryHasNoMaterialsToChange)
{
    AudioOcclusionMap map = Street();
    map.geometry = false;
    ASSERT_TRUE(Load(map));
    EXPECT_EQ(mMap.GetPrimCount(), 0u);
    EXPECT_EQ(mMap.GetOctree(), nullptr);
    EXPECT_EQ(mMap.GetGraph().GetNodeCount(), 0u);
    // The name still resolves to index 1 although no material stands behind it, so the flag calls
    // below must cope with an index that the lookup itself handed out.
    EXPECT_EQ(mMap.FindAudioOcclusionMatIndexFromCRC(0x10, false), 1);
    mMap.AudioOcclusionMaterialSetFlags(1, 0x1);
    EXPECT_EQ(mMap.AudioOcclusionMaterialGetFlags(1), 0u);
    EXPECT_FALSE(mManager.IsChanged());
}

TEST_F(ADOcclusionMapTest, ChangedFlagsMarkTheManager)
{
    ASSERT_TRUE(Load(Street()));
    // The manager's mark isn't cleared between steps, so the calls that must leave it alone come
    // before the one that sets it.
    mMap.AudioOcclusionMaterialSetFlags(0, 0x4);
    EXPECT_FALSE(mManager.IsChanged()) << "the same flags change nothing";
    mMap.AudioOcclusionMaterialSetFlags(2, 0x1);
    EXPECT_FALSE(mManager.IsChanged()) << "past the materials";
    EXPECT_EQ(mMap.AudioOcclusionMaterialGetFlags(2), 0u);
    mMap.AudioOcclusionMaterialSetFlags(1, 0x1);
    EXPECT_TRUE(mManager.IsChanged());
    EXPECT_EQ(mMap.AudioOcclusionMaterialGetFlags(1), 0x1u);
}

TEST_F(ADOcclusionMapTest, TheManagerListsEachMapOnceNewestFirst)
{
    ADOcclusionMap other;
    mManager.AddMap(&mMap);
    mManager.AddMap(&other);
    // Adding a listed map again neither duplicates it nor moves it to the front: the list stays
    // other, then mMap.
    mManager.AddMap(&mMap);
    EXPECT_EQ(mManager.GetFirstMap(), &other);
    EXPECT_EQ(other.mpNext, &mMap);
    EXPECT_EQ(mMap.mpNext, nullptr);
    mManager.RemoveMap(&other);
    // Removing a map that is no longer listed must leave the rest of the list intact.
    mManager.RemoveMap(&other);
    EXPECT_EQ(mManager.GetFirstMap(), &mMap);
    mManager.RemoveMap(&mMap);
    EXPECT_EQ(mManager.GetFirstMap(), nullptr);
}

// Each broken map is refused whole; the map is left empty.
TEST_F(ADOcclusionMapTest, MapsThatDoNotHoldTogetherAreRefused)
{
    struct Case {
        std::string what;
        AudioOcclusionMap map;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh Street(), which loads, so the refusal comes from the one
    // change made to it.
    const auto add = [&cases](const std::string& what, auto change) {
        AudioOcclusionMap map = Street();
        change(map);
        cases.push_back({what, map});
    };
    // At eight bytes an index entry, this count would need 0x80000000 bytes.
    add("a material count past the header chunk", [](AudioOcclusionMap& m) { m.materialCount = 0x10000000; });
    // With two materials the valid indices are 0 and 1, so 2 is the first one out of range.
    add("an index entry naming no material", [](AudioOcclusionMap& m) { m.index = {{0x10, 0}, {0x30, 2}}; });
    // Two materials take 16 bytes after the 40-byte octree; this total leaves room for only one.
    add("material bytes other than the count's", [](AudioOcclusionMap& m) { m.total = 40 + 8; });
    add("an octree larger than the total", [](AudioOcclusionMap& m) { m.octreeSize = 64; });
    add("an octree size not in words", [](AudioOcclusionMap& m) {
        m.octreeSize = 38;
        // The total is adjusted to match, so that only the odd octree size is left to refuse.
        m.total = 38 + 16;
    });
    add("triangles past the geometry", [](AudioOcclusionMap& m) { m.primCount = 1000; });
    // A triangle with a bad material falls back to the first, which needs at least one material to
    // exist.
    add("triangles without materials", [](AudioOcclusionMap& m) {
        m.materials.clear();
        m.index.clear();
    });
    add("a leaf naming a triangle past the count", [](AudioOcclusionMap& m) { m.octree[9] = 2 * kTriangleSize; });
    add("a leaf offset inside a triangle", [](AudioOcclusionMap& m) { m.octree[9] = 4; });
    // Four bytes an offset makes this 2^32, which wraps to 0 in 32 bits. The check has to hold
    // without trusting that product.
    add("a leaf count past the block", [](AudioOcclusionMap& m) { m.octree[7] = 0x40000000; });
    add("a root too short for its header", [](AudioOcclusionMap& m) { m.octree.resize(6); });
    add("a child outside the block", [](AudioOcclusionMap& m) { m.octree = Inner(0x1, {4000}); });
    add("a child off the word grid", [](AudioOcclusionMap& m) { m.octree = Inner(0x1, {2}); });
    // The second node sits at byte 60 and its child 0 is the root, so a walk without a guard would
    // never end.
    add("a child leading back to the root", [](AudioOcclusionMap& m) {
        m.octree = Inner(0x1, {60});
        const std::vector<uint32_t> back = Inner(0x1, {0});
        m.octree.insert(m.octree.end(), back.begin(), back.end());
    });
    // There is no loop here, but both links lead to byte 60: a node may have only one parent.
    add("two children sharing a node", [](AudioOcclusionMap& m) {
        m.octree = Inner(0x3, {60, 60});
        const std::vector<uint32_t> leaf = AudioLeafOctree(1);
        m.octree.insert(m.octree.end(), leaf.begin(), leaf.end());
    });
    // Eight words hold the full header and just one of the eight links, 32 bytes where 60 are
    // needed.
    add("an inner node cut by the block's end", [](AudioOcclusionMap& m) { m.octree = {0x1, 0, 0, 0, 1, 1, 1, 0}; });
    add("a chain deeper than the walk may recurse", [](AudioOcclusionMap& m) { m.octree = Chain(32); });
    add("graph nodes past the chunk", [](AudioOcclusionMap& m) { m.nodeCount = 0x20000000; });
    add("graph connections past the chunk", [](AudioOcclusionMap& m) { m.connectionCount = 100; });
    // All cases load into the same map. The name index must be empty too, unlike a map without
    // geometry, which loads and keeps its index.
    for (Case& test : cases) {
        EXPECT_FALSE(Load(test.map)) << test.what;
        EXPECT_EQ(mMap.GetMaterialCount(), 0u) << test.what;
        EXPECT_EQ(mMap.GetPrimCount(), 0u) << test.what;
        EXPECT_EQ(mMap.FindAudioOcclusionMatIndexFromCRC(0x10, false), -1) << test.what;
        EXPECT_EQ(mMap.GetGraph().GetNodeCount(), 0u) << test.what;
    }
    AudioOcclusionMap deepest = Street();
    // 31 inner nodes and the leaf make 32 levels, the deepest accepted; Chain(32) above has one
    // more. It also shows that a map can still load after refusals.
    deepest.octree = Chain(31);
    EXPECT_TRUE(Load(deepest)) << "a chain as deep as the walk allows";
}

// A geometry sub-chunk cut short is refused, not read past.
TEST_F(ADOcclusionMapTest, ATruncatedGeometryIsRefused)
{
    ChunkWriter chunk(CM_SUBCHUNK_ENV_AUDIO_OCCLUSION_MAP);
    ChunkWriter header(0);
    // The total of 56 is the 40-byte octree plus two 8-byte materials. The counts of 2 are
    // followed by the index as pairs of hash and material.
    header.U32(56).U32(2).U32(40).U32(2).U32(0x30).U32(0).U32(0x10).U32(1);
    ChunkWriter geometry(0);
    // Holds the octree, the materials and one triangle, 164 bytes, while the header promises two
    // triangles and so needs 272.
    geometry.Raw(Bytes(40 + 16 + kTriangleSize, 0));
    chunk.Sub(header).Sub(geometry);
    EXPECT_FALSE(Load(chunk));
    EXPECT_EQ(mMap.GetMaterialCount(), 0u);
}

} // namespace

} // namespace ADOcclusionMapTest_cpp

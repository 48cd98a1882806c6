// The navigation-mesh map as read from its sub-chunk: meshes in both
// layouts, triangle storage blocks, groups with their values and parameter
// blocks, the octree checks, the lookups, and maps that do not hold together.
#include <bit>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace NMNavMeshMapTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kNone = NMNavMeshMap::kNone;
constexpr uint32_t kWalk = 0x1A;
constexpr uint32_t kClimb = 0x2B;
constexpr uint32_t kSwim = 0x3C;

// Sets a different slot in each array, so a reader that mixes up fields or indices gives a wrong
// value. Slots left alone keep the writer's defaults; neighbour 2, for example, reads back as
// kNoNeighbour.
NavTriangle Triangle(float x, uint32_t group)
{
    NavTriangle triangle;
    triangle.centre[0] = x;
    triangle.vertices[1][0] = x + 1.0f;
    triangle.neighbours[0] = 1;
    triangle.costs[1] = 2.5f;
    triangle.values[2] = 0xABCD;
    triangle.group = group;
    return triangle;
}

// Triangle t has its centre at x = t, so the last of n triangles is known by x = n - 1; the
// storage and full-count tests rely on this.
NavMesh Mesh(uint32_t crc, uint32_t triangles, uint32_t group = 0)
{
    NavMesh mesh;
    mesh.crc = crc;
    mesh.header[0] = 0x77;
    mesh.header[23] = 0x88;
    for (uint32_t t = 0; t < triangles; ++t)
        mesh.triangles.push_back(Triangle(static_cast<float>(t), group));
    return mesh;
}

// The movement value is what tells one block from another; it reads back at offset 12 of the
// loaded record.
ChunkWriter Block(uint32_t movement)
{
    return ParamBlockChunk(movement, ArgsRecordWriter(0x5151).U32(movement).U32(3).Build());
}

// Three groups (walk and climb with blocks, swim without), two meshes in
// name order, an octree naming both meshes.
NavMeshMap Yard()
{
    NavMeshMap map;
    // The names are not in ascending order, so a group's index (swim 0, walk 1, climb 2) differs
    // from its rank by name, and lookups have to answer the index.
    map.groups = {kSwim, kWalk, kClimb};
    map.meshes = {Mesh(0x100, 2, 1), Mesh(0x200, 3, 2)};
    // Group 0 is swim, which gets no block, and 7 is past the three groups. Both triangles must
    // come out with kNoGroup, while triangle 2 keeps group 2.
    map.meshes[1].triangles[0].group = 0;
    map.meshes[1].triangles[1].group = 7;
    map.octree = NavLeafOctree({{0, 1}, {1, 2}}, 50.0f);
    // Pairs and blocks run in parallel: walk takes 11 and Block(4), climb takes 13 and Block(6).
    // 0xDEAD is no group here, yet its Block(5) still takes up a place in the stream.
    map.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{kWalk, 11}, {0xDEAD, 12}, {kClimb, 13}};
    map.blocks = {Block(4), Block(5), Block(6)};
    return map;
}

// Loads written maps into one NMNavMeshMap, with a parameter block manager of its own behind the
// global pointer. Tests may call Load repeatedly on the same map, so each load also has to replace
// what the one before left.
class NMNavMeshMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLParamBlock::StaticInit();
        gpParamBlockMgrPtr = &mBlocks;
    }
    void TearDown() override
    {
        // Cleared while the global pointer is still set, because clearing the map gives its
        // parameter blocks back to that manager.
        mMap.Clear();
        gpParamBlockMgrPtr = nullptr;
    }

    // Writes the map out as a chunk and reads it back. A chunk header that can't be read fails the
    // test here, while the returned value is the map's own verdict, which the refusal test expects
    // to be false.
    bool Load(const NavMeshMap& map)
    {
        mBytes = NavMeshMapChunk(map).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk read;
        EXPECT_TRUE(read.Read(stream));
        return mMap.Load(read, stream);
    }

    static uint32_t Field(const BaseArgs* args, size_t offset) { return args->ReadField<uint32_t>(offset, 0xDEAD); }

    Bytes mBytes;
    // Declared before mMap, so it is destroyed after it.
    GLParamBlockMgr mBlocks;
    NMNavMeshMap mMap{0x10002};
};

TEST_F(NMNavMeshMapTest, MeshesAndTrianglesAreReadFieldByField)
{
    ASSERT_TRUE(Load(Yard()));
    EXPECT_EQ(mMap.GetEnvironment(), 0x10002u);
    ASSERT_EQ(mMap.GetNavMeshCount(), 2u);
    EXPECT_EQ(mMap.FindNavMeshIndexFromCRC(0x200, false), 1u);
    EXPECT_EQ(mMap.FindNavMeshIndexFromCRC(0x150, false), kNone);
    ASSERT_EQ(mMap.GetTriCount(1), 3u);
    // Triangle 2 of mesh 1 was written with x = 2, which puts its centre at 2 and its vertex 1 at
    // 3.
    const NMNavMeshTriInfos& triangle = mMap.GetTriangles(1)[2];
    EXPECT_EQ(triangle.mCentre, BUVector3(2, 0, 0));
    EXPECT_EQ(triangle.maVertices[1], BUVector3(3, 0, 0));
    EXPECT_EQ(triangle.mauiNeighbours[0], 1u);
    EXPECT_EQ(triangle.mauiNeighbours[2], NMNavMeshTriInfos::kNoNeighbour);
    EXPECT_FLOAT_EQ(triangle.mafEdgeCosts[1], 2.5f);
    EXPECT_EQ(triangle.mauiEdgeValues[2], 0xABCDu);
    // Index 2 is one past the last mesh: the count is zero and the pointer null, so callers can
    // ask without checking the index first.
    EXPECT_EQ(mMap.GetTriCount(2), 0u);
    EXPECT_EQ(mMap.GetTriangles(2), nullptr);
    BUVector3 min;
    BUVector3 max;
    ASSERT_TRUE(mMap.GetOctreeBox(min, max));
    EXPECT_EQ(min, BUVector3(-50, -50, -50));
    EXPECT_EQ(max, BUVector3(50, 50, 50));
}

// Version 2 has no size table: the sizes are measured, and the map is the same.
TEST_F(NMNavMeshMapTest, BothLayoutsGiveTheSameMap)
{
    NavMeshMap older = Yard();
    older.version = 2;
    ASSERT_TRUE(Load(older));
    ASSERT_EQ(mMap.GetTriCount(0), 2u);
    ASSERT_EQ(mMap.GetTriCount(1), 3u);
    EXPECT_EQ(mMap.GetTriangles(1)[2].maVertices[1], BUVector3(3, 0, 0));
    EXPECT_EQ(mMap.GetTriangles(0)[1].muiGroup, 1u);
    // Five triangles in all are far below one block's size, so both meshes share it.
    EXPECT_EQ(mMap.GetStorageBlockCount(), 1u);
}

TEST_F(NMNavMeshMapTest, GroupsTakeTheirValuesAndBlocks)
{
    ASSERT_TRUE(Load(Yard()));
    ASSERT_EQ(mMap.GetGroupCount(), 3u);
    EXPECT_EQ(mMap.FindGroupIndexFromCRC(kWalk), 1u);
    EXPECT_EQ(mMap.FindGroupIndexFromCRC(kSwim), 0u);
    // 0x20 lies between walk (0x1A) and climb (0x2B), so the search has to end between two
    // entries.
    EXPECT_EQ(mMap.FindGroupIndexFromCRC(0x20), kNone);
    EXPECT_EQ(mMap.GetGroupValue(0), kNone) << "no pair names it";
    EXPECT_EQ(mMap.GetGroupValue(1), 11u);
    EXPECT_EQ(mMap.GetGroupValue(2), 13u);
    EXPECT_EQ(mMap.GetGroupData(0), nullptr);
    // The pair naming no group has its block read past: climb gets the third.
    ASSERT_NE(mMap.GetGroupData(2), nullptr);
    EXPECT_EQ(Field(mMap.GetGroupData(2), 12), 6u);
    EXPECT_EQ(Field(mMap.GetGroupData(1), 12), 4u);
    EXPECT_EQ(mMap.GetGroupData(3), nullptr);
    // Triangles of a group without a block, or of no group, are detached.
    EXPECT_EQ(mMap.GetTriangles(0)[0].muiGroup, 1u);
    EXPECT_EQ(mMap.GetTriangles(1)[2].muiGroup, 2u);
    EXPECT_EQ(mMap.GetTriangles(1)[0].muiGroup, NMNavMeshTriInfos::kNoGroup);
    EXPECT_EQ(mMap.GetTriangles(1)[1].muiGroup, NMNavMeshTriInfos::kNoGroup);

    // Group 0 had no block and gains one holding 9, null takes group 1's block away, and index 3
    // is past the end, so that call must add nothing. The zero block count after Clear covers the
    // blocks set here as well as the loaded ones.
    const Bytes record = ArgsRecordWriter(0x5151).U32(9).U32(1).Build();
    mMap.SetGroupData(0, reinterpret_cast<const BaseArgs*>(record.data()));
    ASSERT_NE(mMap.GetGroupData(0), nullptr);
    EXPECT_EQ(Field(mMap.GetGroupData(0), 12), 9u);
    mMap.SetGroupData(1, nullptr);
    EXPECT_EQ(mMap.GetGroupData(1), nullptr);
    mMap.SetGroupData(3, reinterpret_cast<const BaseArgs*>(record.data()));
    mMap.Clear();
    EXPECT_EQ(mBlocks.GetBlockCount(), 0u) << "every block is given back";
}

// Blocks of 0x20000 bytes: meshes share one while they fit, a larger mesh
// has its own.
TEST_F(NMNavMeshMapTest, TrianglesAreStoredInBlocks)
{
    constexpr uint32_t kTriangle = NMNavMeshMap::kTriFileSize;
    struct Case {
        std::vector<uint32_t> triangles;
        uint32_t blocks;
    };
    // Sizes are given in bytes and rounded down to whole triangles. 0x18000 + 0x10000 is 0x28000,
    // more than 0x20000, so the first case takes two blocks. In the fourth, the first two meshes
    // share a block, the large one has its own, and the 5 triangles after it open a third instead
    // of going back to the first. No meshes means no block.
    const Case cases[] = {
        {{0x18000 / kTriangle, 0x10000 / kTriangle}, 2},
        {{0x30000 / kTriangle}, 1},
        {{10, 20, 30}, 1},
        {{0x10000 / kTriangle, 10, 0x30000 / kTriangle, 5}, 3},
        {{}, 0},
    };
    for (const Case& test : cases) {
        NavMeshMap map;
        for (uint32_t i = 0; i < test.triangles.size(); ++i)
            map.meshes.push_back(Mesh(i, test.triangles[i]));
        ASSERT_TRUE(Load(map)) << test.triangles.size();
        EXPECT_EQ(mMap.GetStorageBlockCount(), test.blocks) << test.triangles.size();
        for (uint32_t i = 0; i < test.triangles.size(); ++i) {
            ASSERT_EQ(mMap.GetTriCount(i), test.triangles[i]);
            if (test.triangles[i] != 0) {
                // Checking the last triangle of each mesh shows that no later mesh was stored over
                // its end.
                EXPECT_EQ(mMap.GetTriangles(i)[test.triangles[i] - 1].mCentre.x, test.triangles[i] - 1.0f);
            }
        }
    }
}

TEST_F(NMNavMeshMapTest, CRCLookupsFindEveryEntry)
{
    // Tables of one, two, three, six and fifty names take the search through odd and even sizes,
    // down to a single entry. Each is ascending and has no two consecutive numbers.
    std::vector<std::vector<uint32_t>> tables = {{0x50}, {0x10, 0x50}, {0x10, 0x50, 0x90}, {3, 7, 9, 11, 20, 40}};
    // Fifty names, the top ones with the high bit set: the search compares unsigned.
    std::vector<uint32_t> fifty;
    // Names 0 to 44 run from 0x1000 to 0x12C0, and the last five start at 0xF00002D0. Compared as
    // signed numbers those five would be negative and sort first, so the search would miss names.
    for (uint32_t i = 0; i < 50; ++i)
        fifty.push_back(i < 45 ? 0x1000 + i * 16 : 0xF0000000u + i * 16);
    tables.push_back(fifty);
    for (const std::vector<uint32_t>& names : tables) {
        NavMeshMap map;
        map.groups = names;
        for (uint32_t crc : names)
            map.meshes.push_back(Mesh(crc, 1));
        ASSERT_TRUE(Load(map));
        for (uint32_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(mMap.FindGroupIndexFromCRC(names[i]), i) << names.size();
            EXPECT_EQ(mMap.FindNavMeshIndexFromCRC(names[i], false), i) << names.size();
        }
        // Below the first, between every two, above the last.
        std::vector<uint32_t> missing = {names.front() - 1, names.back() + 1};
        // Adding 1 never lands on another name, because the closest names in any table are 2 apart
        // (7, 9 and 11).
        for (uint32_t i = 0; i < names.size(); ++i)
            missing.push_back(names[i] + 1);
        for (uint32_t crc : missing) {
            EXPECT_EQ(mMap.FindGroupIndexFromCRC(crc), kNone) << names.size() << " " << crc;
            EXPECT_EQ(mMap.FindNavMeshIndexFromCRC(crc, false), kNone) << names.size() << " " << crc;
        }
    }
    // A map with no meshes, groups or octree is still valid: it loads, lookups answer kNone and
    // the octree is null.
    ASSERT_TRUE(Load(NavMeshMap{}));
    EXPECT_EQ(mMap.FindGroupIndexFromCRC(0x50), kNone);
    EXPECT_EQ(mMap.GetOctree(), nullptr);
}

// A mesh may hold as many triangles as a 16-bit count names, in either layout.
TEST_F(NMNavMeshMapTest, AMeshOfAFullSixteenBitCountLoads)
{
    constexpr uint32_t kMostTriangles = 0xFFFF;
    for (uint16_t version : {uint16_t{2}, uint16_t{3}}) {
        NavMeshMap map;
        map.version = version;
        map.meshes = {Mesh(0x100, 1), Mesh(0x200, kMostTriangles)};
        // Marks the last triangle alone, so reading z = 7.5 back proves that the whole mesh was
        // read and not just counted.
        map.meshes[1].triangles.back().centre[2] = 7.5f;
        ASSERT_TRUE(Load(map)) << version;
        ASSERT_EQ(mMap.GetTriCount(1), kMostTriangles) << version;
        const NMNavMeshTriInfos& last = mMap.GetTriangles(1)[kMostTriangles - 1];
        EXPECT_EQ(last.mCentre.x, kMostTriangles - 1.0f) << version;
        EXPECT_EQ(last.mCentre.z, 7.5f) << version;
        // The small mesh ahead of the full one must keep its own data.
        EXPECT_EQ(mMap.GetTriangles(0)[0].mauiEdgeValues[2], 0xABCDu) << version;
    }
}

// Each broken map is refused whole; the map is left empty.
TEST_F(NMNavMeshMapTest, MapsThatDoNotHoldTogetherAreRefused)
{
    struct Case {
        std::string what;
        NavMeshMap map;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh Yard, which loads, and makes its own change, so a refusal can
    // be put down to that change. The parameter is auto because every lambda has its own type.
    const auto add = [&cases](const std::string& what, auto change) {
        NavMeshMap map = Yard();
        change(map);
        cases.push_back({what, map});
    };
    add("a mesh count past the chunk", [](NavMeshMap& m) { m.meshCount = 0x01000000; });
    // The second name points at mesh 2, while the map holds meshes 0 and 1.
    add("a name naming no mesh", [](NavMeshMap& m) { m.index = {{0x100, 0}, {0x200, 2}}; });
    add("a size that is not whole triangles", [](NavMeshMap& m) { m.meshes[0].size = 100; });
    add("sizes past the chunk", [](NavMeshMap& m) { m.meshes[1].size = 0xFFFF * 88; });
    // The mesh still carries three triangles, so its size says 3 where the count says 2.
    add("a count other than the size's", [](NavMeshMap& m) { m.meshes[1].count = 2; });
    add("an old layout's count past the chunk", [](NavMeshMap& m) {
        m.version = 2;
        m.meshes[1].count = 0x00100000;
    });
    // 0x10000 is one more than a 16-bit count can hold. The triangles are really written, so the
    // refusal comes from the limit and not from the chunk running out.
    add("more than a u16 of triangles", [](NavMeshMap& m) {
        m.version = 2;
        m.meshes[1].count = 0x10000;
        m.meshes[1].triangles.resize(0x10000);
    });
    add("a size table naming more than a u16 of triangles", [](NavMeshMap& m) { m.meshes[1].triangles.resize(0x10000); });
    add("an octree leaf past the block", [](NavMeshMap& m) { (*m.octree)[7] = 0x40000000; });
    // Fifteen words: the node's first word, six for its box, then eight child slots, of which the
    // first names 4000, far beyond the block.
    add("an octree child outside the block",
        [](NavMeshMap& m) { m.octree = std::vector<uint32_t>{0x1, 0, 0, 0, 1, 1, 1, 4000, 0, 0, 0, 0, 0, 0, 0}; });
    // Word 4 is the first of the box's half sizes, stored as the bits of a float.
    add("an octree root with an infinite box",
        [](NavMeshMap& m) { (*m.octree)[4] = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()); });
    // All cases go through the same map. The zero block count matters for maps refused late:
    // parameter blocks taken before the fault was found have to be given back too.
    for (const Case& test : cases) {
        EXPECT_FALSE(Load(test.map)) << test.what;
        EXPECT_EQ(mMap.GetNavMeshCount(), 0u) << test.what;
        EXPECT_EQ(mMap.GetGroupCount(), 0u) << test.what;
        EXPECT_EQ(mMap.GetOctree(), nullptr) << test.what;
        EXPECT_EQ(mBlocks.GetBlockCount(), 0u) << test.what;
    }
}

} // namespace

} // namespace NMNavMeshMapTest_cpp

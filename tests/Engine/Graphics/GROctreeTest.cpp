// World octrees read from their chunk: both header layouts, instances
// grouped by object, per-LOD light maps, the material name search, material
// animations started at load and snapshotted per frame, registration with
// the visibility manager, the level-of-detail choice, and a table of broken
// chunks each refused whole without a leak.
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../Resources/DeviceMemoryTestFixture.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Memory/MMBuffer.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/OctreeWriter.h"

namespace GROctreeTest_cpp {

namespace {

using namespace romwriter;

// The two name values ascend, as the search by bisection needs its list sorted.
constexpr uint32_t kStone = 0x51000001, kGlass = 0x51000002;
constexpr uint32_t kLightMapA = 0x1A1A0001;
// Three vertices of 12 bytes and three 16-bit indices.
constexpr uint32_t kVertexBytes = 36, kIndexBytes = 6;

// The other fields keep the writer's defaults, so a test changes just the ones it is about.
OctreeMeshDesc Mesh(uint32_t material, uint32_t flags = 0)
{
    OctreeMeshDesc mesh;
    mesh.material = material;
    mesh.flags = flags;
    return mesh;
}

// Two materials, two primitives, object A (one LOD) and object B (two LODs),
// instances B, A, B; the first B has a light-map table with a block for
// LOD 0 only.
OctreeDesc Good()
{
    // The chunk built here is the valid starting point that the tests edit. Its offsets and sizes
    // fit their buffers exactly, so raising one of them by a little is enough to run past an end.
    OctreeDesc o;
    o.materialNames = {{kStone, 0}, {kGlass, 1}};
    o.materials.push_back(MaterialChunk(0xA0001));
    o.materials.push_back(MaterialChunk(0xA0002));
    o.vertexBuffers = {Bytes(kVertexBytes)};
    o.indexBuffers = {Bytes(kIndexBytes)};
    o.prims.resize(2);
    o.prims[1].mesh.material = 1;
    o.prims[1].box.center = {5, 0, 0};
    OctreeObjDesc a;
    a.lods[0].meshes = {Mesh(0)};
    OctreeObjDesc b;
    // B's levels differ in mesh count, two and then one, so a total that takes the larger level
    // per instance can be told from one that takes the last level or the sum.
    b.lods = {OctreeLODDesc{4.0f, 0, {Mesh(0), Mesh(1)}}, OctreeLODDesc{1e30f, 0, {Mesh(1)}}};
    o.objs = {a, b};
    // The x translations 1, 2 and 3 mark the file order, which lets a test follow an instance
    // after loading has regrouped them.
    o.instances.resize(3);
    o.instances[0].object = 1;
    o.instances[0].translation = {1, 0, 0};
    o.instances[0].lightMapTable = 0;
    o.instances[1].object = 0;
    o.instances[1].translation = {2, 0, 0};
    o.instances[2].object = 1;
    o.instances[2].translation = {3, 0, 0};
    // Table at 0: LOD 0 block at 8, LOD 1 none; block: texture, two UV offsets.
    o.lightMapTables = {8, kOctreeNone, kLightMapA, 0, 64};
    o.instanceUV = Bytes(128);
    return o;
}

// Octrees are built from a description, written to bytes and read back through the real loader. A
// test either deletes what Load returns or hands it to Keep. TearDown then checks that no octree
// and no material is left, which also covers the partly loaded octrees of refused chunks.
class GROctreeTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    // The resource manager's pools and the octree's own records outgrow the
    // fixture's default heap.
    unsigned HeapBytes() const override { return 0x800000; }

    void SetUp() override
    {
        RZModelTestT<DeviceMemoryTest>::SetUp();
        GROctree::StaticInit();
    }
    void TearDown() override
    {
        // The octree has to go before the two counts are read, and the counts before the base
        // fixture takes its managers down.
        delete mpOctree;
        EXPECT_EQ(GROctree::sPool.GetLive(), 0u);
        EXPECT_EQ(GRMaterialBC::spMaterialList->GetCount(), 0) << "every material released";
        RZModelTestT<DeviceMemoryTest>::TearDown();
    }

    // The octree of the chunk bytes, or null when it is refused.
    GROctree* LoadBytes(const Bytes& bytes)
    {
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        GROctree* octree = new GROctree(3, 1);
        // A refused octree may already hold part of its contents, so it is deleted here and its
        // destructor has to cope with that state. On success the caller owns the result.
        if (octree->Load(chunk, stream))
            return octree;
        delete octree;
        return nullptr;
    }
    GROctree* Load(const OctreeDesc& desc) { return LoadBytes(OctreeChunk(desc).Build()); }
    // Ownership passes to the fixture, so a test that uses this must not delete the octree itself.
    void Keep(GROctree* octree)
    {
        ASSERT_NE(octree, nullptr);
        mpOctree = octree;
    }

    GROctree* mpOctree = nullptr;
};

TEST_F(GROctreeTest, BothHeaderLayoutsGiveTheInfoRecord)
{
    struct Case {
        const char* name;
        uint16_t headerVersion;
        uint32_t infoType;
        uint32_t cubeMapCRC;
        std::vector<std::pair<uint32_t, uint32_t>> cubeMaps;
        uint32_t expectedCubeMaps;
    };
    const Case cases[] = {
        {"v4, no cube-map field", 4, 100, 0, {}, 0},
        {"v4, info cube map", 4, 101, 0x77, {}, 1},
        {"v5, info and cube-map chunks", 5, 101, 0, {{0x10003, 0x99}, {4, 0x98}}, 2},
        {"v5, info of another type", 5, 105, 0, {}, 0},
    };
    for (const Case& c : cases) {
        OctreeDesc desc = Good();
        // The name is written only with header version 5, so the two settings change together.
        desc.withName = c.headerVersion == 5;
        desc.headerVersion = c.headerVersion;
        desc.infoType = c.infoType;
        desc.infoCubeMap = c.cubeMapCRC;
        desc.cubeMaps = c.cubeMaps;
        desc.box.center = {1, 2, 3};
        GROctree* octree = Load(desc);
        ASSERT_NE(octree, nullptr) << c.name;
        EXPECT_EQ(octree->GetMaterialCount(), 2u) << c.name;
        EXPECT_EQ(octree->GetPrimCount(), 2u) << c.name;
        EXPECT_EQ(octree->GetInstanceCount(), 3u) << c.name;
        EXPECT_EQ(octree->GetObjCount(), 2u) << c.name;
        EXPECT_EQ(octree->GetBox().mCenter.z, 3.0f) << c.name;
        EXPECT_EQ(octree->GetCubeMapCount(), c.expectedCubeMaps) << c.name;
        // The id 0x10003 does not fit in 16 bits: its low half, 3, is what remains.
        if (c.cubeMaps.size() == 2) {
            EXPECT_EQ(octree->GetCubeMap(0).musId, 3u) << "the id keeps its low 16 bits";
        }
        // The fixture frees only the octree in mpOctree, so the ones made in this loop are deleted
        // here.
        delete octree;
    }
}

TEST_F(GROctreeTest, InstancesAreGroupedByObjectAndKeepTheirLightMapsPerLOD)
{
    Keep(Load(Good()));
    GROctreeObjInstance* instances = mpOctree->GetInstances();
    const GROctreeObj* objs = mpOctree->GetObjs();
    // The file order B, A, B becomes A, B, B. The translations show the move: 2 comes first, then
    // 1 and 3 in the order they were written.
    EXPECT_EQ(instances[0].mpObject, &objs[0]);
    EXPECT_EQ(instances[1].mpObject, &objs[1]);
    EXPECT_EQ(instances[2].mpObject, &objs[1]);
    EXPECT_EQ(instances[0].mWorld.GetRow(3).x, 2.0f);
    EXPECT_EQ(instances[1].mWorld.GetRow(3).x, 1.0f) << "the B instances keep their file order";
    EXPECT_EQ(instances[2].mWorld.GetRow(3).x, 3.0f);
    // The light-map table was given to the first instance in the file, which now stands at index
    // 1, so the blocks must move along with their instance.
    ASSERT_NE(instances[1].mapLightMapBlocks[0], nullptr);
    EXPECT_EQ(instances[1].mapLightMapBlocks[0][0], kLightMapA);
    // Word 2 of the block is word 4 of the table data, the coordinate offset 64 for the second
    // mesh.
    EXPECT_EQ(instances[1].mapLightMapBlocks[0][2], 64u);
    EXPECT_EQ(instances[1].mapLightMapBlocks[1], nullptr) << "-1 for LOD 1";
    EXPECT_EQ(instances[2].mapLightMapBlocks[0], nullptr);
    // Largest LOD mesh count per instance: 1 + 2 + 2.
    EXPECT_EQ(mpOctree->GetInstanceMeshTotal(), 5u);
    // Primitives and object meshes share one record per material: both pieces checked here name
    // material 1 and lead to that same entry.
    const GROctreeMeshData& prim = mpOctree->GetPrims()[1].mData;
    EXPECT_EQ(prim.mpRecord, mpOctree->GetMaterialRecord(1));
    EXPECT_NE(prim.mpVertices, nullptr);
    EXPECT_EQ(objs[1].maLODs[0].mpMeshes[1].mData.mpRecord->mpMaterial, mpOctree->GetMaterial(1));
}

TEST_F(GROctreeTest, MaterialNamesAreFoundByBisection)
{
    struct Case {
        std::vector<uint32_t> names;
        uint32_t crc;
        int expected;
    };
    const Case cases[] = {
        {{}, 5, -1},         {{5}, 5, 0},          {{5}, 6, -1},         {{5, 9}, 5, 0},
        {{5, 9}, 9, 1},      {{5, 9}, 7, -1},      {{1, 5, 9}, 9, 2},    {{1, 5, 9, 12, 20}, 12, 3},
        {{1, 5, 9, 12, 20}, 4, -1},
    };
    for (const Case& c : cases) {
        OctreeDesc desc = Good();
        desc.materialNames.clear();
        // Each name is stored with its own position as the material index, so the expected result
        // is the position: 12 in {1, 5, 9, 12, 20} gives 3. The indices run up to 4 although the
        // chunk has two materials, and the chunk must load all the same.
        for (uint32_t i = 0; i < c.names.size(); ++i)
            desc.materialNames.push_back({c.names[i], i});
        GROctree* octree = Load(desc);
        ASSERT_NE(octree, nullptr);
        EXPECT_EQ(octree->FindMaterialIndexFromCRC(c.crc), c.expected) << c.names.size() << " names, crc " << c.crc;
        delete octree;
    }
}

TEST_F(GROctreeTest, BrokenChunksAreRefusedWhole)
{
    using Edit = std::function<void(OctreeDesc&)>;
    // Each edit breaks one thing, mostly by the smallest step. Vertices from offset 4 need 4 + 36
    // = 40 bytes of 36, and four 16-bit indices need 8 bytes of 6. The light-map data is 20 bytes
    // long: a two-word table at 16 would end at 24, and so would a three-word block at 12. With
    // three vertices, index 3 is the first that names none.
    const std::pair<const char*, Edit> cases[] = {
        {"more primitives announced than written", [](OctreeDesc& o) { o.infoPrims = 3; }},
        {"fewer instances announced than written", [](OctreeDesc& o) { o.infoInstances = 2; }},
        {"more objects announced than written", [](OctreeDesc& o) { o.infoObjs = 3; }},
        {"more materials announced than written", [](OctreeDesc& o) { o.infoMaterials = 3; }},
        {"an instance inside an object", [](OctreeDesc& o) { o.instances[1].objectOffset = 4; }},
        {"an instance past the objects", [](OctreeDesc& o) { o.instances[1].objectOffset = 4096; }},
        {"LOD count 0", [](OctreeDesc& o) { o.objs[0].claimedLODs = 0; }},
        {"LOD count 5", [](OctreeDesc& o) { o.objs[0].claimedLODs = 5; }},
        {"meshes past the objects chunk", [](OctreeDesc& o) { o.objs[1].claimedLODs = 4; }},
        {"vertex buffer index out of range", [](OctreeDesc& o) { o.prims[0].mesh.vertexBuffer = 1; }},
        {"index buffer index out of range", [](OctreeDesc& o) { o.objs[0].lods[0].meshes[0].indexBuffer = 7; }},
        {"vertices past their buffer", [](OctreeDesc& o) { o.prims[1].mesh.vertexOffset = 4; }},
        {"indices past their buffer", [](OctreeDesc& o) { o.objs[1].lods[1].meshes[0].indexCount = 4; }},
        {"a stride below a position", [](OctreeDesc& o) { o.prims[0].mesh.stride = 8; }},
        {"a light-mapped stride without its coordinates",
         [](OctreeDesc& o) { o.objs[0].lods[0].meshes[0].flags = GROctreeObjMesh::kFlagLightMapped; }},
        {"17 cube maps", [](OctreeDesc& o) { o.cubeMaps.assign(17, {1, 2}); }},
        {"a cube-map count past its chunk", [](OctreeDesc& o) { o.claimedCubeMaps = 2; }},
        {"bindings before the buffers", [](OctreeDesc& o) { o.bindingsFirst = true; }},
        {"a light-map table past its chunk", [](OctreeDesc& o) { o.instances[0].lightMapTable = 16; }},
        {"a light-map block past its chunk", [](OctreeDesc& o) { o.lightMapTables[0] = 12; }},
        {"a misaligned light-map table", [](OctreeDesc& o) { o.instances[0].lightMapTable = 2; }},
        {"a sixteen-bit index of 0xFFFF in a three-vertex mesh",
         [](OctreeDesc& o) { o.indexBuffers[0][4] = o.indexBuffers[0][5] = 0xFF; }},
        {"a sixteen-bit index naming the vertex after the last", [](OctreeDesc& o) { o.indexBuffers[0][0] = 3; }},
        {"an eight-bit index naming the vertex after the last",
         [](OctreeDesc& o) {
             // The new index buffer is the second one, hence buffer index 1. Its three single
             // bytes fit the mesh's three indices, so only the value 3 is wrong.
             o.indexBuffers.push_back({0, 1, 3});
             o.prims[1].mesh.indexBuffer = 1;
             o.prims[1].mesh.attribFlags = GRMeshConstants::kFormatIndex8;
         }},
    };
    // Without this check, a fault in the starting chunk would make every refusal below pass for
    // the wrong reason.
    ASSERT_NE(mpOctree = Load(Good()), nullptr) << "the unbroken chunk loads";
    for (const auto& [name, edit] : cases) {
        // The description is built afresh for each case, so edits do not add up.
        OctreeDesc desc = Good();
        edit(desc);
        EXPECT_EQ(Load(desc), nullptr) << name;
    }
    // A chunk whose last sub-chunk runs past its end.
    Bytes bytes = OctreeChunk(Good()).Build();
    // The outer size at byte 8 is lowered by 4 and the same 4 bytes are cut from the end. The
    // outer header therefore agrees with the data, and only the last sub-chunk still announces
    // more than is there.
    const uint32_t shorter = uint32_t(bytes.size()) - ChunkWriter::kHeaderSize - 4;
    std::memcpy(&bytes[8], &shorter, sizeof shorter);
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(LoadBytes(bytes), nullptr) << "truncated";
}

// The first instance's LOD 0 light-maps its first mesh (three vertices,
// four bytes of coordinates each) from the offset in its block.
TEST_F(GROctreeTest, LightMapCoordinatesMustLieInsideTheInstanceCoordinateData)
{
    struct Case {
        const char* name;
        uint32_t offset;
        size_t coordinateBytes;
        bool loads;
    };
    // Three vertices of 4 bytes need 12 bytes from the offset on: 116 + 12 = 128 just fits, 120 +
    // 12 = 132 does not, and 8 bytes of data are too few even from offset 0.
    const Case cases[] = {
        {"the last twelve bytes", 116, 128, true},
        {"four bytes past the end", 120, 128, false},
        {"an offset far past the end", 0xFFFFFFF0u, 128, false},
        {"coordinate data shorter than the block says", 0, 8, false},
        {"no coordinate data", 0, 0, false},
    };
    for (const Case& c : cases) {
        OctreeDesc desc = Good();
        // The mesh's stride grows to 20 bytes, so its three vertices need 60. The meshes that keep
        // the shorter stride still fit in the larger buffer.
        desc.vertexBuffers[0].resize(60);
        // Both B instances use this mesh, but only the first has a light-map table. The case that
        // loads shows that an instance without one is not a reason to refuse the chunk.
        OctreeMeshDesc& mesh = desc.objs[1].lods[0].meshes[0];
        mesh.flags = GROctreeObjMesh::kFlagLightMapped;
        mesh.stride = 20;
        // Word 3 is the first coordinate offset in the block, the one that belongs to the mesh
        // edited above.
        desc.lightMapTables[3] = c.offset;
        desc.instanceUV.resize(c.coordinateBytes);
        GROctree* octree = Load(desc);
        EXPECT_EQ(octree != nullptr, c.loads) << c.name;
        delete octree;
    }
}

TEST_F(GROctreeTest, AMaterialIndexPastTheMaterialsLeavesTheMeshUndrawn)
{
    OctreeDesc desc = Good();
    // With two materials, 2 is the first index out of range. Unlike a wrong buffer index, it does
    // not refuse the chunk: the mesh loads with a null record.
    desc.prims[0].mesh.material = 2;
    desc.objs[0].lods[0].meshes[0].material = 0xFFFF;
    Keep(Load(desc));
    EXPECT_EQ(mpOctree->GetPrims()[0].mData.mpRecord, nullptr);
    EXPECT_EQ(mpOctree->GetObjs()[0].maLODs[0].mpMeshes[0].mData.mpRecord, nullptr);
}

TEST_F(GROctreeTest, AnimationsStartAtLoadAndTheFrameSnapshotHoldsThroughLaterUpdates)
{
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_SCALAR_A;
    // The keys hold raw words, so the floats are stored by their bits. The value runs from 0 at
    // time 0 to 8 at time 2, which is 4 per unit of time and gives the figures checked below.
    channel.keys = {{0, 0, {std::bit_cast<uint32_t>(0.0f)}}, {2, 0, {std::bit_cast<uint32_t>(8.0f)}}};
    MaterialDesc animated;
    animated.key = 0xA0003;
    animated.index = {{0x100, 0}, {0x101, 1}};
    animated.animations = {{0, -1, {}}, {1, -1, {channel}}};
    OctreeDesc desc = Good();
    desc.materials[1] = MaterialChunk(animated);
    Keep(Load(desc));
    EXPECT_EQ(mpOctree->GetPlayerCount(), 1u) << "only the material with an animation to start";
    ANMaterialAnim* player = mpOctree->GetMaterialRecord(1)->mpPlayer;
    ASSERT_NE(player, nullptr);
    // Both halves of the word are 1: the upper one stands for the material and the lower one for
    // the animation. MaterialAnimPlay takes the same form, so 2u << 16 further down names a third
    // material that does not exist.
    EXPECT_EQ(player->GetPlaying(), 1u | 1u << 16);
    EXPECT_EQ(player->GetFlags() & ANMaterialAnim::kFlagLoop, ANMaterialAnim::kFlagLoop);
    EXPECT_EQ(mpOctree->MaterialAnimGetCount(1), 2u);
    EXPECT_EQ(mpOctree->MaterialAnimGetDuration(1), 2.0f);
    EXPECT_EQ(mpOctree->MaterialAnimGetDuration(0), 0.0f);

    mpOctree->UpdateEnvMatAnim(0.5f);
    MMBuffer frame(MEMHEAP_MAIN);
    ASSERT_TRUE(frame.Init(4096, 4096, 4096));
    // The player's current values are copied into the frame buffer and the record points at that
    // copy. The buffer must therefore outlive each use of the state.
    mpOctree->PrepareEnvMatAnims(&frame);
    const ANMaterialAnimResult* state = mpOctree->GetMaterialRecord(1)->mpAnimState;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->mfIntensity, 2.0f);
    // A second half step brings the player to 4 while the copy stays at 2, so draws prepared for
    // this frame do not change under a later update.
    mpOctree->UpdateEnvMatAnim(0.5f);
    EXPECT_EQ(state->mfIntensity, 2.0f) << "the frame's copy, not the player's values";
    EXPECT_EQ(player->GetValues().mfIntensity, 4.0f);

    // The player is paused before its time is set, so the update by 1.0 adds nothing and the value
    // stays at 0.25 * 4 = 1.
    mpOctree->MaterialAnimPause(1, true);
    mpOctree->MaterialAnimSetTime(1, 0.25f);
    mpOctree->UpdateEnvMatAnim(1.0f);
    EXPECT_EQ(player->GetValues().mfIntensity, 1.0f);
    mpOctree->MaterialAnimSetSpeedScale(1, 2.0f);
    EXPECT_EQ(mpOctree->MaterialAnimGetSpeedScale(1), 2.0f);
    // Out of range: ignored.
    EXPECT_EQ(mpOctree->MaterialAnimPlay(2u << 16, 0, kNoGameObjHandle, nullptr), -1);
    mpOctree->MaterialAnimStop(7);
    EXPECT_EQ(mpOctree->MaterialAnimGetSpeedScale(7), 0.0f);
    mpOctree->MaterialAnimStop(1);
    // Preparing again has to clear the record's pointer, or it would still lead to the state from
    // before the stop.
    mpOctree->PrepareEnvMatAnims(&frame);
    EXPECT_EQ(mpOctree->GetMaterialRecord(1)->mpAnimState, nullptr) << "a stopped player gives no state";
    // A play on a material without a player makes one.
    EXPECT_EQ(mpOctree->MaterialAnimPlay(0, 0, kNoGameObjHandle, nullptr), -1);
    EXPECT_EQ(mpOctree->GetPlayerCount(), 2u);
}

TEST_F(GROctreeTest, RegistrationGivesEveryPieceAnEntryAndTheCameraMaskReachesThemOnlyThen)
{
    GRClippingMgrImp clipping;
    // The global manager is swapped for a local one. The octree has to be unregistered and the
    // saved pointer put back before the local one goes out of scope.
    GRClippingMgrBC* saved = gpClippingMgrPtr;
    gpClippingMgrPtr = &clipping;
    Keep(Load(Good()));
    // No entries exist yet, so the mask can only be remembered by the octree. Registration then
    // writes its low 16 bits into the entries: 0x10005 becomes 5.
    mpOctree->SetRenderCamMask(0x10005);
    EXPECT_EQ(mpOctree->GetPrims()[0].mpEntry, nullptr);
    clipping.RegisterEnvMap(mpOctree);
    EXPECT_TRUE(mpOctree->GetFlags() & GROctreeBC::kFlagRegistered);
    const auto& entries = clipping.GetEntryArray<GRClipEntryBoxEnv>();
    // Two primitives and three instances give five entries.
    EXPECT_EQ(entries.GetLiveCount(), 5u);
    GROctreeObjInstance& instance = mpOctree->GetInstances()[2];
    ASSERT_NE(instance.GetEntry(), nullptr);
    EXPECT_EQ(instance.GetEntry()->muiRenderCamMask, 5u);
    EXPECT_EQ(instance.GetEntry()->mucKind, GRCLIPENV_INSTANCE);
    EXPECT_EQ(mpOctree->GetPrims()[1].GetEntry()->mBox.mCenter.x, 5.0f);
    // Once the octree is registered, a new mask must reach the existing entries at once, those of
    // primitives and instances alike.
    mpOctree->SetRenderCamMask(0x3);
    for (uint32_t i = 0; i < mpOctree->GetPrimCount(); ++i)
        EXPECT_EQ(mpOctree->GetPrims()[i].GetEntry()->muiRenderCamMask, 3u);
    EXPECT_EQ(instance.GetEntry()->muiRenderCamMask, 3u);
    clipping.UnregisterEnvMap(mpOctree);
    EXPECT_FALSE(mpOctree->GetFlags() & GROctreeBC::kFlagRegistered);
    EXPECT_EQ(entries.GetLiveCount(), 0u);
    EXPECT_EQ(instance.GetEntry(), nullptr);
    gpClippingMgrPtr = saved;
}

TEST(GROctreeLODTest, MetricChoosesTheLevelAndTheFade)
{
    GROctreeObj obj;
    obj.mfLowerCull = 1;
    obj.mfFadeInEnd = 3;
    obj.mfFadeOutStart = 8;
    obj.mfUpperCull = 10;
    obj.muiLODCount = 2;
    obj.maLODs[0].mfSwitchThreshold = 4;
    obj.maLODs[1].mfSwitchThreshold = 10;
    struct Case {
        float m;
        int lod;
        float fade;
    };
    // Between 1 and 3 the fade rises, so 2 gives (2 - 1) / (3 - 1) = 0.5. Between 8 and 10 it
    // falls, so 9 gives (10 - 9) / (10 - 8) = 0.5. The limits 1 and 10 still choose a level, with
    // fade 0, and a metric equal to a threshold stays in that level, so 4 gives level 0. NaN
    // chooses none.
    const Case cases[] = {
        {10.0f, 1, 0.0f}, {10.5f, -1, 0}, {9.0f, 1, 0.5f}, {5.0f, 1, 1.0f}, {4.0f, 0, 1.0f},
        {2.0f, 0, 0.5f},  {1.0f, 0, 0.0f}, {0.5f, -1, 0},  {std::nanf(""), -1, 0},
    };
    for (const Case& c : cases) {
        // The start value lies outside the fade range, so a level chosen without writing the fade
        // would be noticed.
        float fade = -1.0f;
        EXPECT_EQ(GROctreeImp::ChooseLOD(obj, c.m, fade), c.lod) << c.m;
        if (c.lod >= 0) {
            EXPECT_FLOAT_EQ(fade, c.fade) << c.m;
        }
    }
}

} // namespace

} // namespace GROctreeTest_cpp

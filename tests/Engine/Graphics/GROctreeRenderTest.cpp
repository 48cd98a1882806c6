// A loaded octree's meshes as the GPU draws them: instances in the opaque
// pass only when fully present, their transparent draw with every mesh
// after the depth pre-pass, primitive runs translated to their box centres,
// and lit pieces with the camera's lights around them.
#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "RenderPassFixture.h"
#include "support/writer/OctreeWriter.h"

namespace GROctreeRenderTest_cpp {

namespace {

using namespace romwriter;
using namespace GRMeshConstants;

// The two masks share no bit, so a light and a piece match only through a bit set in both. A light
// of mask 0x2 is left out for a piece of mask 0x1, while one of mask 0x3 reaches it because 0x3 &
// 0x1 is not zero.
constexpr uint32_t kLitMask = 0x1, kOtherMask = 0x2;

// Each test gets a camera and a loaded octree, calls the render functions directly and then looks
// at what they left behind. RunCollecting gives the recorded draws with their uniforms, and
// UploadedLights gives the light slots as they stand right after a call.
class GROctreeRenderTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GROctree::StaticInit();
        mCamera = MovedCamera();
        LoadOctree(0);
    }
    // The octree goes before the base fixture takes down what it was loaded with. Deleting is
    // harmless when a load stopped early, because LoadOctree leaves the pointer null until a new
    // octree exists.
    void TearDown() override
    {
        delete mpOctree;
        RenderPassTest::TearDown();
    }

    // Two primitives and two instances of one object whose LOD has an
    // opaque and a transparent mesh, all of one material with these flags.
    void LoadOctree(uint32_t materialFlags)
    {
        // A second load in the same test replaces the first. The pointer is cleared at once
        // because the assertions below can leave the function early, and TearDown would otherwise
        // delete the old octree again.
        delete mpOctree;
        mpOctree = nullptr;
        OctreeDesc o;
        MaterialDesc material;
        // The shift binds tighter than the exclusive or, so the flags land above the low byte.
        // Flags of 0 give key 0x0C7, and different flags give different keys, so a reloaded
        // material never carries the key of one with other flags.
        material.key = 0x0C7 ^ uint64_t(materialFlags) << 8;
        material.flags = materialFlags;
        material.contexts[0] = ContextDesc{}.Encode();
        o.materials.push_back(MaterialChunk(material));
        o.materialNames = {{1, 0}};
        // One vertex buffer serves both primitives: the first reads from offset 0 and the second
        // from 36. The 12 index bytes likewise hold two runs of 6 bytes, the second one for the
        // transparent mesh.
        o.vertexBuffers = {Bytes(36 + 36)};
        o.indexBuffers = {Bytes(12)};
        o.prims.resize(2);
        o.prims[0].box.center = {1, 2, 3};
        o.prims[1].box.center = {-5, 0, 7};
        for (OctreePrimDesc& prim : o.prims)
            prim.lightMask = kLitMask;
        o.prims[1].mesh.vertexOffset = 36;
        OctreeMeshDesc opaque, transparent;
        transparent.flags = GROctreeObjMesh::kFlagTransparent;
        // A different index offset gives the two meshes different index addresses, which is how
        // the tests tell which of them was drawn.
        transparent.indexOffset = 6;
        OctreeObjDesc obj;
        obj.lods[0].meshes = {opaque, transparent};
        obj.lods[0].flags = GROctreeObjLOD::kFlagLit;
        o.objs = {obj};
        o.instances.resize(2);
        // The instances stand 8 units apart, further than a camera light reaches, so a light
        // placed close to one does not touch the other.
        o.instances[0].translation = {4, 0, 9};
        o.instances[1].translation = {-4, 0, 9};
        for (OctreeInstanceDesc& instance : o.instances) {
            instance.box.center = instance.translation;
            instance.lightMask = kLitMask;
        }
        const Bytes bytes = OctreeChunk(o).Build();
        // The stream takes a mutable pointer, hence the cast, but it is opened for reading only.
        // The bytes have to outlive it, as both Read and Load pull from it.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mpOctree = new GROctree(0, 0);
        ASSERT_TRUE(mpOctree->Load(chunk, stream));
    }

    // A point light of the camera's, reaching 5 units from its position.
    const GRLight* CameraLight(const BUVector3& position, uint32_t mask)
    {
        GOLight& light = MakeLight(GRRenderLighting::kLightNoDirection, {1, 1, 1}, 1.0f, position);
        GRLight entry;
        entry.mpLight = &light;
        entry.muiLightMask = mask;
        entry.mPosition = position;
        entry.mfRangeEnd = light.range;
        EXPECT_TRUE(mCamera->mLights.Append(GRCameraLights::kPoint, entry));
        // The address returned is that of the element in the camera's list, not of the local
        // entry, so it can be compared with the pointers the renderer uploads. Callers keep it
        // across later appends, which relies on the list not moving its elements.
        const uint32_t count = mCamera->mLights.GetCount(GRCameraLights::kPoint);
        return &mCamera->mLights.GetLights(GRCameraLights::kPoint)[count - 1];
    }

    // Empty slots are skipped and the rest keep their slot order, so a comparison checks which
    // lights were uploaded and in what order, but not which slot each one took.
    static std::vector<const GRLight*> UploadedLights()
    {
        std::vector<const GRLight*> lights;
        for (const GRLight* light : GRRenderLighting::smppUploadedLights)
            if (light != nullptr)
                lights.push_back(light);
        return lights;
    }

    GRMainCamera* mCamera = nullptr;
    GROctree* mpOctree = nullptr;
};

TEST_F(GROctreeRenderTest, OnlyFullyPresentInstancesDrawTheirOpaqueMeshes)
{
    GROctreeObjInstance* instances[] = {&mpOctree->GetInstances()[0], &mpOctree->GetInstances()[1]};
    // Two instances of a LOD with two meshes could give four draws. The half-faded instance is
    // left out altogether and the transparent mesh is left out of the other, which leaves one.
    instances[0]->mfFade = 1.0f;
    instances[1]->mfFade = 0.5f;
    const GROctreeObjLOD& lod = mpOctree->GetObjs()[0].maLODs[0];
    GROctreeImp::RenderInstance(0, mCamera, &lod, instances, 2, 0);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    const GROctreeMeshData& mesh = lod.mpMeshes[0].mData;
    EXPECT_EQ(draws[0].record.vertexBuffers[0][0], mesh.muiVertexGpuOffset);
    // The index address in the record is absolute, the device memory base plus the mesh's offset,
    // while the vertex buffer entry is compared with the bare offset.
    EXPECT_EQ(draws[0].record.indexAddress, guiDeviceMemoryPhysicalAddress + mesh.muiIndexGpuOffset);
    EXPECT_EQ(draws[0].record.count, 3u);
    EXPECT_EQ(draws[0].rows[kWorld][3], 4.0f) << "the first instance's translation";
    EXPECT_EQ(draws[0].rows[kMeshKind][2], kKindOctreeInstance);
}

TEST_F(GROctreeRenderTest, AQueuedInstanceDrawsEveryMeshAndLeavesTheQueue)
{
    GROctreeObjInstance& instance = mpOctree->GetInstances()[1];
    instance.mfFade = 0.5f;
    // A LOD the object does not have draws nothing.
    EXPECT_FALSE(Writes([&] { GROctreeImp::RenderTransInstance(2, mCamera, &instance, true, 3); }));
    // No transparency list takes part here, so the flag is set by hand. The draw itself has to
    // clear it, which the last check confirms.
    instance.muiFlags |= GROctreeObjInstance::kFlagQueuedTransparent;
    GROctreeImp::RenderTransInstance(2, mCamera, &instance, true, 0);
    const std::vector<DrawUniforms> draws = RunCollecting();
    // The pre-pass is asked for, but the material's flags are 0, so no depth draws are added and
    // the two meshes give exactly two draws.
    ASSERT_EQ(draws.size(), 2u);
    const GROctreeObjLOD& lod = mpOctree->GetObjs()[0].maLODs[0];
    EXPECT_EQ(draws[1].record.indexAddress, guiDeviceMemoryPhysicalAddress + lod.mpMeshes[1].mData.muiIndexGpuOffset);
    EXPECT_EQ(draws[1].rows[kWorld][3], -4.0f);
    EXPECT_EQ(instance.muiFlags & GROctreeObjInstance::kFlagQueuedTransparent, 0u);
}

TEST_F(GROctreeRenderTest, PrimitivesAreDrawnAtTheirBoxCentres)
{
    GROctreePrim* prims[] = {&mpOctree->GetPrims()[0], &mpOctree->GetPrims()[1]};
    GROctreeImp::RenderPrimMeshes(mCamera, prims, 2, false);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 2u);
    const float centres[2][3] = {{1, 2, 3}, {-5, 0, 7}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(draws[i].record.vertexBuffers[0][0], prims[i]->mData.muiVertexGpuOffset);
        // The three world rows hold x, y and z of the translation in their fourth column, so the
        // second primitive reads -5, 0 and 7 down that column.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(draws[i].rows[kWorld + c][3], centres[i][c]) << i;
        EXPECT_EQ(draws[i].rows[kMeshKind][2], kKindOctreePrim);
    }
}

TEST_F(GROctreeRenderTest, LitPiecesAreDrawnWithTheLightsAroundThem)
{
    // Each light sits 3 units from the centre of its own piece and more than 8 from the other
    // pieces checked, against a reach of 5. The light at (4, 0, 6) is also 3 units from the first
    // instance and about 4.7 from the first primitive, so its mask alone keeps it out.
    const GRLight* nearFirst = CameraLight({4, 0, 12}, kLitMask);
    const GRLight* nearSecond = CameraLight({-4, 0, 12}, kLitMask);
    CameraLight({4, 0, 6}, kOtherMask);
    const GRLight* nearPrim = CameraLight({1, 2, 0}, kLitMask | kOtherMask);
    const GROctreeObjLOD& lod = mpOctree->GetObjs()[0].maLODs[0];
    struct Case {
        unsigned instance;
        std::vector<const GRLight*> lights;
    } cases[] = {{0, {nearFirst}}, {1, {nearSecond}}};
    for (const Case& c : cases) {
        GROctreeObjInstance* instance = &mpOctree->GetInstances()[c.instance];
        instance->mfFade = 1.0f;
        // The slots are cleared before each draw, so lights left by the previous one cannot pass
        // for lights of this one.
        GRRenderLighting::ForgetUploadedLights();
        GROctreeImp::RenderInstance(0, mCamera, &lod, &instance, 1, 0);
        EXPECT_EQ(UploadedLights(), c.lights) << "instance " << c.instance;
        GRRenderLighting::ForgetUploadedLights();
        instance->muiFlags |= GROctreeObjInstance::kFlagQueuedTransparent;
        GROctreeImp::RenderTransInstance(2, mCamera, instance, false, 0);
        EXPECT_EQ(UploadedLights(), c.lights) << "instance " << c.instance << ", transparent pass";
    }
    GRRenderLighting::ForgetUploadedLights();
    GROctreePrim* prim = &mpOctree->GetPrims()[0];
    GROctreeImp::RenderPrimMeshes(mCamera, &prim, 1, false);
    EXPECT_EQ(UploadedLights(), std::vector<const GRLight*>{nearPrim});

    // An unlit LOD draws without lights.
    const_cast<GROctreeObjLOD&>(lod).muiFlags &= ~GROctreeObjLOD::kFlagLit;
    // The light near the first instance is still within reach, so an empty list can only come from
    // the cleared flag.
    GRRenderLighting::ForgetUploadedLights();
    GROctreeObjInstance* first = &mpOctree->GetInstances()[0];
    GROctreeImp::RenderInstance(0, mCamera, &lod, &first, 1, 0);
    EXPECT_EQ(UploadedLights(), std::vector<const GRLight*>{});
    EXPECT_FALSE(Cache().mLightCommon.enabled);
}

TEST_F(GROctreeRenderTest, APrePassMaterialWritesDepthFirstForTransparentOrFadingMeshes)
{
    struct Case {
        uint32_t materialFlags;
        bool prePass;
        float fade;
        size_t draws;
    } cases[] = {
        {GRMaterialImp::kFlagPrePass, true, 1.0f, 3},  // the transparent mesh first writes depth
        {GRMaterialImp::kFlagPrePass, true, 0.5f, 4},  // fading: both meshes do
        {GRMaterialImp::kFlagPrePass, false, 0.5f, 2}, // no pre-pass asked
        {0, true, 0.5f, 2},                            // the material does not ask for one
    };
    // The main list keeps what earlier cases recorded: each case's draws
    // follow those.
    size_t before = 0;
    // The expected count is the two mesh draws plus one depth draw for each mesh that needs it: 2
    // + 1 at full fade, 2 + 2 while fading.
    for (const Case& c : cases) {
        LoadOctree(c.materialFlags);
        ASSERT_NE(mpOctree, nullptr);
        // Instance and LOD are fetched again in each round, since LoadOctree has deleted the
        // octree that held the earlier ones.
        GROctreeObjInstance& instance = mpOctree->GetInstances()[1];
        const GROctreeObjLOD& lod = mpOctree->GetObjs()[0].maLODs[0];
        instance.mfFade = c.fade;
        GROctreeImp::RenderTransInstance(2, mCamera, &instance, c.prePass, 0);
        const std::vector<DrawUniforms> draws = RunCollecting();
        ASSERT_EQ(draws.size() - before, c.draws);
        // Without a pre-pass the opaque mesh would come first. Finding the transparent mesh's
        // indices in the first new draw shows that its depth is written ahead of both meshes.
        if (c.draws == 3) {
            EXPECT_EQ(draws[before].record.indexAddress,
                      guiDeviceMemoryPhysicalAddress + lod.mpMeshes[1].mData.muiIndexGpuOffset);
        }
        before = draws.size();
    }
}

TEST_F(GROctreeRenderTest, QueuedPiecesDrawFarToNearThroughTheTransparencyList)
{
    GRTransparencyList list;
    list.Begin(4);
    TransSortEntry prim;
    prim.mucKind = TransSortEntry::kEnvPrimitive;
    prim.mpObject = &mpOctree->GetPrims()[1];
    // The primitive is added first but has the smaller key. The instance with key 2 must still be
    // drawn before it, so the order comes from the keys and not from the adding.
    prim.mfKey = 1.0f;
    list.Add(prim);
    TransSortEntry instance;
    instance.mucKind = TransSortEntry::kEnvInstance;
    instance.mpObject = &mpOctree->GetInstances()[0];
    instance.mfKey = 2.0f;
    instance.mValue2.mui = 0;
    list.Add(instance);
    list.Render(mCamera);
    list.End();
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 3u) << "the instance's two meshes, then the primitive";
    EXPECT_EQ(draws[0].rows[kMeshKind][2], kKindOctreeInstance);
    EXPECT_EQ(draws[1].rows[kMeshKind][2], kKindOctreeInstance);
    EXPECT_EQ(draws[0].rows[kWorld][3], 4.0f);
    EXPECT_EQ(draws[2].rows[kMeshKind][2], kKindOctreePrim);
    EXPECT_EQ(draws[2].rows[kWorld][3], -5.0f);
}

} // namespace

} // namespace GROctreeRenderTest_cpp

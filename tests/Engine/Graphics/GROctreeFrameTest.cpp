// A world octree in a frame: registered with the graphics manager, clipped
// for the screen's render camera and drawn by the camera's octree pass, as
// the GPU runs the frame's commands. The camera's view begins with a clear,
// which leaves the shader at its clear entry: the octree's meshes must still
// reach the GPU as mesh draws.
#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GROctree.h"
#include "RenderPassFixture.h"
#include "support/writer/OctreeWriter.h"

namespace GROctreeFrameTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kPrimIndices = 3;
constexpr uint32_t kEveryCamera = 0xFFFFFFFFu;

class GROctreeFrameTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GROctree::StaticInit();
        AddCamera(SCREEN_TOP);
    }
    void TearDown() override
    {
        if (mpOctree != nullptr) {
            gpGraphicsMgrPtr->Unregister(mpOctree);
            delete mpOctree;
        }
        RenderPassTest::TearDown();
    }

    // One triangle primitive of one plain material, its box centred at z.
    void Load(float z)
    {
        OctreeDesc o;
        MaterialDesc material;
        material.key = 0x0F7A;
        material.contexts[0] = ContextDesc{}.Encode();
        o.materials.push_back(MaterialChunk(material));
        o.materialNames = {{0x51000000, 0}};
        o.vertexBuffers = {Bytes(36)};
        Bytes indices;
        for (uint16_t i = 0; i < kPrimIndices; ++i)
            PutU16(indices, i);
        o.indexBuffers = {indices};
        o.prims.resize(1);
        o.prims[0].box.center = {0, 0, z};
        o.box.center = {0, 0, z};
        LoadAndRegister(o);
    }

    void LoadAndRegister(const OctreeDesc& o)
    {
        const Bytes bytes = OctreeChunk(o).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mpOctree = new GROctree(0, 0);
        ASSERT_TRUE(mpOctree->Load(chunk, stream));
        ASSERT_TRUE(gpGraphicsMgrPtr->Register(mpOctree));
        mpOctree->SetRenderCamMask(kEveryCamera);
    }

    // The primitive's draws the GPU ran over a few frames, and those it took
    // for clears.
    std::pair<unsigned, unsigned> PrimDrawsOverFrames()
    {
        unsigned draws = 0, clears = 0;
        host::Gpu().SetDrawObserver([&](const host::DrawRecord& draw, const host::GpuState&) {
            if (draw.count == kPrimIndices)
                ++(draw.clear ? clears : draws);
        });
        for (int frame = 0; frame < 3; ++frame)
            gpGraphicsMgrPtr->Render();
        host::Gpu().SetDrawObserver(nullptr);
        return {draws, clears};
    }

    GROctree* mpOctree = nullptr;
};

TEST_F(GROctreeFrameTest, APrimitiveTheCameraSeesIsDrawnAsAMesh)
{
    Load(5.0f);
    const auto [draws, clears] = PrimDrawsOverFrames();
    EXPECT_GT(draws, 0u);
    EXPECT_EQ(clears, 0u) << "drawn through the clear entry";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GROctreeFrameTest, APrimitiveBehindTheCameraIsNotDrawn)
{
    Load(-5.0f);
    EXPECT_EQ(PrimDrawsOverFrames(), std::make_pair(0u, 0u));
}

// One instance in front of the camera, fully present, of an object whose
// only LOD has an opaque mesh of three indices and a transparent one of six:
// the opaque mesh is drawn by the instance pass, the transparent one only
// once the instance is queued for the transparent pass.
TEST_F(GROctreeFrameTest, AFullyPresentInstanceWithATransparentMeshIsQueuedForTheTransparentPass)
{
    constexpr uint32_t kOpaqueIndices = 3, kTransparentIndices = 6;
    OctreeDesc o;
    MaterialDesc material;
    material.key = 0x0F7B;
    material.contexts[0] = ContextDesc{}.Encode();
    o.materials.push_back(MaterialChunk(material));
    o.materialNames = {{0x51000000, 0}};
    o.vertexBuffers = {Bytes(36)};
    Bytes indices;
    for (uint32_t i = 0; i < kOpaqueIndices + kTransparentIndices; ++i)
        PutU16(indices, uint16_t(i % 3));
    o.indexBuffers = {indices};
    OctreeMeshDesc opaque, transparent;
    transparent.flags = GROctreeObjMesh::kFlagTransparent;
    transparent.indexOffset = 2 * kOpaqueIndices;
    transparent.indexCount = kTransparentIndices;
    OctreeObjDesc obj;
    obj.lods[0].meshes = {opaque, transparent};
    o.objs = {obj};
    o.instances.resize(1);
    o.instances[0].translation = {0, 0, 5};
    o.instances[0].box.center = {0, 0, 5};
    o.box.center = {0, 0, 5};
    LoadAndRegister(o);

    unsigned opaqueDraws = 0, transparentDraws = 0;
    host::Gpu().SetDrawObserver([&](const host::DrawRecord& draw, const host::GpuState&) {
        if (draw.clear)
            return;
        opaqueDraws += draw.count == kOpaqueIndices;
        transparentDraws += draw.count == kTransparentIndices;
    });
    gpGraphicsMgrPtr->Render();
    gpGraphicsMgrPtr->Render();
    host::Gpu().SetDrawObserver(nullptr);
    EXPECT_GT(opaqueDraws, 0u);
    EXPECT_GT(transparentDraws, 0u) << "the transparent mesh drawn through the transparency list";
    EXPECT_EQ(mpOctree->GetInstances()[0].muiFlags & GROctreeObjInstance::kFlagQueuedTransparent, 0u)
        << "the transparent pass took it off the queue";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GROctreeFrameTest_cpp

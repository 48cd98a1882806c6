// Projected decals on screen: the environment inside a decal's projection
// taken as textured triangles, projected again when the world octrees
// change, and drawn by the camera's decal pass with the material's texture
// (nothing without its pixels, nothing where the decal covers nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../../Resources/RZModelTestFixture.h"
#include "../RenderPassFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/FX/GRProjectedDecal.h"
#include "Engine/Graphics/FX/GRProjectedDecalInfo.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Resources/RZProjectedDecal.h"
#include "Engine/Resources/RZTexture.h"
#include "host_runtime.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/OctreeWriter.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace GRProjectedDecalDrawTest_cpp {

namespace {

using namespace romwriter;

constexpr float kWallZ = 5.0f;
constexpr uint32_t kEveryCamera = 0xFFFFFFFFu;
constexpr uint32_t kDecalResource = 0xDEC5;
constexpr uint32_t kDecalTexture = 0x7EC5;
// The wall's two triangles.
constexpr unsigned kWallVertices = 6;
constexpr float kTolerance = 1e-4f;
constexpr uint16_t kTextureSide = 8;

void PutF32(Bytes& b, float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(u >> (8 * i)));
}

// A 2 x 2 x 2 box whose projection runs along +z from (x, 0, 4): the wall
// at z = 5 lies inside it.
ProjectedDecalDesc DecalAt(float x)
{
    ProjectedDecalDesc decal;
    decal.resource = kDecalResource;
    decal.version = 1;
    decal.frame = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, x, 0, kWallZ - 1.0f, 1};
    return decal;
}

class GRProjectedDecalDrawTest : public RZModelTestT<RenderPassTest> {
protected:
    void SetUp() override
    {
        RZModelTestT<RenderPassTest>::SetUp();
        GROctree::StaticInit();
        mCamera = AddCamera(SCREEN_TOP);
        ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary,
                                {TextureRecord(kDecalTexture, {kTextureSide, kTextureSide, 1, 0}, false, -1)}));
        mTexture = Find<RZTexture>(CM_RESOURCE_TEXTURE, kDecalTexture);
        ASSERT_NE(mTexture, nullptr);
        MaterialDesc material;
        material.key = 0xDEC6;
        material.textures = {kDecalTexture, 0, 0};
        material.contexts[0] = ContextDesc{}.Encode();
        ASSERT_TRUE(LoadLibrary(kChunkProjectedDecalLibrary, {ProjectedDecalRecord(kDecalResource, 0, material)}));
        LoadWall();
    }

    void TearDown() override
    {
        if (GRClipCam* cam = ClipCam())
            cam->mResult.maObjCounts[GRProjectedDecalBC::kClipKind] = 0;
        mSet.reset();
        UnloadWall();
        std::vector<GRObjClipResult>().swap(mVisible);
        mpResourceMgr->UnloadAllRes();
        gpGraphicsMgrPtr->DeleteAllDelayed();
        RZModelTestT<RenderPassTest>::TearDown();
    }

    GRClipCam* ClipCam() const { return gpGraphicsMgrPtr->GetClippingMgr().GetClipCam(mCamera->muiClipCamHandle); }

    // A 4 x 4 wall facing the camera at z = 5, drawn two-sided.
    void LoadWall()
    {
        OctreeDesc o;
        MaterialDesc material;
        material.key = 0x0D3C;
        material.flags = 0x1;
        material.contexts[0] = ContextDesc{}.Encode();
        o.materials.push_back(MaterialChunk(material));
        o.materialNames = {{0x51000000, 0}};
        Bytes vertices, indices;
        const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
        for (const auto& xy : corners) {
            PutF32(vertices, xy[0]);
            PutF32(vertices, xy[1]);
            PutF32(vertices, 0.0f);
        }
        for (uint16_t i = 0; i < 4; ++i)
            PutU16(indices, i);
        o.vertexBuffers = {vertices};
        o.indexBuffers = {indices};
        o.prims.resize(1);
        o.prims[0].box.center = {0, 0, kWallZ};
        o.prims[0].box.halfExtents = {2, 2, 0.1f};
        o.prims[0].mesh.vertexCount = 4;
        o.prims[0].mesh.indexCount = 4;
        o.box.center = {0, 0, kWallZ};
        o.box.halfExtents = {4, 4, 4};
        const Bytes bytes = OctreeChunk(o).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mpOctree = new GROctree(0, 0);
        ASSERT_TRUE(mpOctree->Load(chunk, stream));
        ASSERT_TRUE(gpGraphicsMgrPtr->Register(mpOctree));
        mpOctree->SetRenderCamMask(kEveryCamera);
    }

    void UnloadWall()
    {
        if (mpOctree == nullptr)
            return;
        gpGraphicsMgrPtr->Unregister(mpOctree);
        delete mpOctree;
        mpOctree = nullptr;
    }

    // As the loader thread reads the pixels and marks them in memory.
    void ReadTexturePixels()
    {
        const uint32_t bytes = mTexture->GetTextureObject()->GetHeader().DataBytes();
        ASSERT_TRUE(LoadData(*mTexture, DiscardableDataChunk(Bytes(bytes, 0))));
        mTexture->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
    }

    // A registered set of the decals, which the camera sees.
    GRProjectedDecalInfo& LoadSet(const std::vector<ProjectedDecalDesc>& decals)
    {
        mBytes = ProjectedDecalsChunk(decals).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        mSet = std::make_unique<GRProjectedDecalInfo>();
        EXPECT_TRUE(mSet->Load(chunk, stream));
        mSet->Register();
        {
            host::SystemAllocationScope system;
            mVisible.clear();
            for (unsigned i = 0; i < mSet->GetCount(); ++i)
                mVisible.push_back(GRObjClipResult{&mSet->GetDecal(i)->GetClipBox(), 5.0f});
        }
        GRClipCam* cam = ClipCam();
        EXPECT_NE(cam, nullptr);
        cam->mResult.mapObjLists[GRProjectedDecalBC::kClipKind] = mVisible.data();
        cam->mResult.maObjCounts[GRProjectedDecalBC::kClipKind] = uint32_t(mVisible.size());
        return *mSet;
    }

    // The vertices of the last draw of the camera's decal pass; empty when
    // it drew nothing.
    std::vector<GRVertex> RenderDecalPass()
    {
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
        mCamera->GetCmdBuffer()->CurrentList().ClearCmdList();
        mCamera->GetCmdBuffer()->CurrentList().BindCurrent();
        GRCmdCache& c = Cache();
        c.mCommon.vertexCount = 0;
        gpGraphicsMgrPtr->RenderCam(mCamera, GRGraphicsMgrImp::kPassDecals);
        const auto* at =
            reinterpret_cast<const GRVertex*>(uintptr_t(guiDeviceMemoryPhysicalAddress + c.mVtxArray.offsets[0]));
        std::vector<GRVertex> drawn(at, at + c.mCommon.vertexCount);
        // The pass unbinds its texture at its end: the one drawn with is
        // the GPU's at the draw.
        GRCmdBuffer* buffer = mCamera->GetCmdBuffer();
        buffer->WriteDirtyStates();
        nngxFlush3DCommand();
        buffer->CurrentList().Fold();
        GRCmdList::Bind(buffer->CurrentList().Id(0));
        mDrawnTexture = 0;
        host::Gpu().SetDrawObserver(
            [this](const host::DrawRecord& draw, const host::GpuState&) { mDrawnTexture = draw.textures[0].address; });
        nngxRunCmdlist();
        host::Gpu().SetDrawObserver(nullptr);
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        return drawn;
    }

    GRMainCamera* mCamera = nullptr;
    RZTexture* mTexture = nullptr;
    GROctree* mpOctree = nullptr;
    Bytes mBytes;
    std::unique_ptr<GRProjectedDecalInfo> mSet;
    std::vector<GRObjClipResult> mVisible;
    uint32_t mDrawnTexture = 0;
};

} // namespace

// The decal's box covers the wall's middle: both wall triangles are taken,
// whole, with u = x / 2 + 0.5 and v = 0.5 - y / 2 (the version-1 texture
// transform over a 2 x 2 frame).
TEST_F(GRProjectedDecalDrawTest, TheWallUnderTheDecalIsTakenWithTheDecalsTextureCoordinates)
{
    GRProjectedDecal& decal = *LoadSet({DecalAt(0.0f)}).GetDecal(0);
    unsigned count = 0;
    const GRVertex* vertices = decal.GetProjectedVertices(count);
    ASSERT_EQ(count, kWallVertices);
    ASSERT_NE(vertices, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_NEAR(vertices[i].z, kWallZ, kTolerance) << i;
        EXPECT_NEAR(vertices[i].u, vertices[i].x * 0.5f + 0.5f, kTolerance) << i;
        EXPECT_NEAR(vertices[i].v, 0.5f - vertices[i].y * 0.5f, kTolerance) << i;
    }
    EXPECT_EQ(decal.GetTexture(), mTexture);
    EXPECT_FALSE(decal.IsAdditive());
}

TEST_F(GRProjectedDecalDrawTest, ADecalBesideTheWallInFrontOfItOrWithoutDepthCoversNothing)
{
    ProjectedDecalDesc short_ = DecalAt(0.0f);
    short_.frame[14] = kWallZ - 3.0f; // reaches z = 4 only
    ProjectedDecalDesc flat = DecalAt(0.0f);
    flat.frame[10] = GRProjectedDecalBC::kNearDepth * 0.5f; // no deeper than the near depth
    flat.frame[14] = kWallZ - flat.frame[10] * 0.5f;          // and across the wall
    GRProjectedDecalInfo& set = LoadSet({DecalAt(10.0f), short_, flat});
    for (unsigned i = 0; i < set.GetCount(); ++i) {
        unsigned count = 99;
        EXPECT_EQ(set.GetDecal(i)->GetProjectedVertices(count), nullptr) << i;
        EXPECT_EQ(count, 0u) << i;
    }
}

TEST_F(GRProjectedDecalDrawTest, TheDecalIsProjectedAgainWhenTheWorldOctreesChange)
{
    GRProjectedDecal& decal = *LoadSet({DecalAt(0.0f)}).GetDecal(0);
    unsigned count = 0;
    decal.GetProjectedVertices(count);
    ASSERT_EQ(count, kWallVertices);
    UnloadWall();
    EXPECT_EQ(decal.GetProjectedVertices(count), nullptr) << "the wall is gone";
    EXPECT_EQ(count, 0u);
    LoadWall();
    decal.GetProjectedVertices(count);
    EXPECT_EQ(count, kWallVertices) << "the wall is back";
}

TEST_F(GRProjectedDecalDrawTest, TheDecalPassDrawsTheCoveredWallOnceItsTextureIsInMemory)
{
    LoadSet({DecalAt(0.0f), DecalAt(10.0f)});
    EXPECT_TRUE(RenderDecalPass().empty()) << "no pixels yet";
    ReadTexturePixels();
    const std::vector<GRVertex> drawn = RenderDecalPass();
    ASSERT_EQ(drawn.size(), kWallVertices) << "the decal beside the wall draws nothing";
    for (const GRVertex& v : drawn) {
        EXPECT_NEAR(v.z, kWallZ, kTolerance);
        EXPECT_EQ(v.colour, GRVertex::kWhite);
    }
    EXPECT_EQ(mDrawnTexture, mTexture->GetTexture(false)->GetPhysicalAddress());
}

TEST_F(GRProjectedDecalDrawTest, AnUnregisteredSetDrawsNothing)
{
    GRProjectedDecalInfo& set = LoadSet({DecalAt(0.0f)});
    ReadTexturePixels();
    ASSERT_EQ(RenderDecalPass().size(), kWallVertices);
    set.Unregister();
    ClipCam()->mResult.maObjCounts[GRProjectedDecalBC::kClipKind] = 0;
    EXPECT_TRUE(RenderDecalPass().empty());
    EXPECT_FALSE(set.IsRegistered());
}

// The resource itself waits out its deletion delay: unloading it lets go of
// its material, and so of the texture, at once. Left to a later delayed
// deletion, the material would give back a texture that the unloading of
// every resource at shut-down has already freed.
TEST_F(GRProjectedDecalDrawTest, UnloadingTheResourceGivesItsTextureBackAtOnce)
{
    auto* resource = Find<RZProjectedDecal>(CM_RESOURCE_PROJECTED_DECAL, kDecalResource);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->GetMaterial(), nullptr);
    const int32_t held = mTexture->GetRefCount();
    resource->Unload();
    EXPECT_EQ(resource->GetMaterial(), nullptr);
    EXPECT_EQ(mTexture->GetRefCount(), held - 1);
}

} // namespace GRProjectedDecalDrawTest_cpp

// Run-time decals on two walls of a world octree that meet in a corner
// facing the camera, drawn in whole frames by the camera's decal pass and
// dumped as the player sees it: one decal on each wall, projected along
// the wall's normal, and one projected straight into the corner, which
// both walls take a part of. The picture is compared with its approved
// one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../FramePicture.h"
#include "../RenderPassFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/FX/GRDecalsMgr.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRVertex.h"
#include "gpu/tiling.h"
#include "support/writer/OctreeWriter.h"

namespace GRDecalFrameTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kClearColour = 0x182028;
constexpr uint32_t kEveryCamera = 0xFFFFFFFFu;
constexpr uint16_t kTextureSide = 16;
constexpr uint16_t kSourceConstant = 0x0E;
// Grey-blue, opaque, as a combiner constant holds it: red in the top byte,
// alpha in the lowest.
constexpr uint32_t kWallColour = 0x506080FF;
constexpr unsigned kBytesPerTexel = 4;
constexpr unsigned kNoId = GRDecalsMgrBC::kNoId;
// The corner's apex is this deep; each wall reaches this far to its side.
constexpr float kApexZ = 6.0f;
constexpr float kWallReach = 3.0f;
constexpr float kWallHalfHeight = 2.0f;
constexpr float kDecalSize = 0.6f;
// Fades far beyond what the test's camera sees.
constexpr float kFadeStart = 100.0f, kFadeEnd = 200.0f;

void PutF32(Bytes& b, float f)
{
    PutU32(b, std::bit_cast<uint32_t>(f));
}

class GRDecalFrameTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GROctree::StaticInit();
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, kClearColour);
        AddCamera(SCREEN_TOP);
        LoadWalls();
    }

    void TearDown() override
    {
        if (mGroup != kNoId)
            gpDecalsMgrPtr->DestroyGroup(mGroup);
        if (mpOctree != nullptr) {
            gpGraphicsMgrPtr->Unregister(mpOctree);
            delete mpOctree;
        }
        RenderPassTest::TearDown();
    }

    // One strip over both walls, of one plain colour: the left wall from (-3, y, 3) to the apex
    // (0, y, 6), the right one from the apex to (3, y, 3); two-sided. A
    // primitive's vertices are stored from its box's centre.
    void LoadWalls()
    {
        OctreeDesc o;
        MaterialDesc material;
        material.key = 0x0D3D;
        material.flags = 0x1;
        ContextDesc plain;
        plain.stages[0].constant = kWallColour;
        plain.stages[0].colorSources = kSourceConstant;
        plain.stages[0].alphaSources = kSourceConstant;
        material.contexts[0] = plain.Encode();
        o.materials.push_back(MaterialChunk(material));
        o.materialNames = {{0x51000000, 0}};
        constexpr float kCentreZ = kApexZ - kWallReach / 2;
        Bytes vertices, indices;
        const float columns[3][2] = {
            {-kWallReach, kApexZ - kWallReach}, {0.0f, kApexZ}, {kWallReach, kApexZ - kWallReach}};
        for (const auto& xz : columns)
            for (const float y : {-kWallHalfHeight, kWallHalfHeight}) {
                PutF32(vertices, xz[0]);
                PutF32(vertices, y);
                PutF32(vertices, xz[1] - kCentreZ);
            }
        for (uint16_t i = 0; i < 6; ++i)
            PutU16(indices, i);
        o.vertexBuffers = {vertices};
        o.indexBuffers = {indices};
        o.prims.resize(1);
        o.prims[0].box.center = {0, 0, kCentreZ};
        o.prims[0].box.halfExtents = {kWallReach, kWallHalfHeight, kWallReach / 2};
        o.prims[0].mesh.vertexCount = 6;
        o.prims[0].mesh.indexCount = 6;
        o.box.center = {0, 0, kCentreZ};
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

    // An opaque orange disc with a yellow quarter towards its texture's
    // last row and column, so that the picture shows which way up each
    // decal lies. Clear around it up to the texture's edges: a projection
    // hands back whole triangles of the wall, whose texture coordinates
    // run past the decal and take the edge texels.
    RZTexture* DiscTexture()
    {
        RZTexture* texture = MakeTexture(kTextureSide);
        auto* texels = reinterpret_cast<uint8_t*>(uintptr_t(TextureAddress(texture)));
        constexpr float kHalf = kTextureSide / 2.0f, kRadius = kHalf - 1.0f;
        for (uint32_t y = 0; y < kTextureSide; ++y)
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                const float dx = float(x) + 0.5f - kHalf, dy = float(y) + 0.5f - kHalf;
                const bool inside = dx * dx + dy * dy <= kRadius * kRadius;
                const bool quarter = dx > 0.0f && dy > 0.0f;
                const uint8_t texel[kBytesPerTexel] = {0xF0, uint8_t(quarter ? 0xE0 : 0x70), 0x10,
                                                       uint8_t(inside ? 0xFF : 0x00)};
                std::copy(texel, texel + kBytesPerTexel,
                          texels +
                              gpu::TiledOffset(x, y, kTextureSide * gpu::kTileSide * kBytesPerTexel, kBytesPerTexel));
            }
        return texture;
    }

    GROctree* mpOctree = nullptr;
    unsigned mGroup = kNoId;
};

TEST_F(GRDecalFrameTest, ThreeDecalsOnTwoWallsMatchTheApprovedPicture)
{
    mGroup = gpDecalsMgrPtr->CreateGroup(DiscTexture(), 3, kFadeStart, kFadeEnd, false);
    ASSERT_NE(mGroup, kNoId);
    const float k = 1.0f / std::sqrt(2.0f);
    // Each wall's normal towards the camera.
    const BUVector3 leftNormal(k, 0, -k), rightNormal(-k, 0, -k);
    const BUVector3 onLeft(-1.5f, 0.6f, kApexZ - 1.5f), onRight(1.5f, -0.6f, kApexZ - 1.5f);
    const unsigned left = gpDecalsMgrPtr->CreateInstance(mGroup, onLeft + leftNormal, onLeft - leftNormal, kDecalSize);
    const unsigned right =
        gpDecalsMgrPtr->CreateInstance(mGroup, onRight + rightNormal, onRight - rightNormal, kDecalSize);
    const unsigned corner = gpDecalsMgrPtr->CreateInstance(mGroup, BUVector3(0, 0, kApexZ - 1.0f),
                                                           BUVector3(0, 0, kApexZ + 1.0f), kDecalSize);
    ASSERT_NE(left, kNoId);
    ASSERT_NE(right, kNoId);
    ASSERT_NE(corner, kNoId);
    // A decal within one wall is two triangles' worth; the corner's lies
    // on both walls.
    const GRDecal* across = gpDecalsMgrPtr->FindInstance(mGroup, corner);
    ASSERT_NE(across, nullptr);
    EXPECT_GT(across->musCount, gpDecalsMgrPtr->FindInstance(mGroup, left)->musCount);
    bool leftPart = false, rightPart = false;
    for (uint16_t i = 0; i < across->musCount; ++i) {
        leftPart = leftPart || across->mpVertices[i].x < -1e-3f;
        rightPart = rightPart || across->mpVertices[i].x > 1e-3f;
    }
    EXPECT_TRUE(leftPart && rightPart) << "the corner's decal lies on both walls";

    const PngPicture actual = framepicture::Render(Root() + "/frames");
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    framepicture::ExpectApproved(actual, "DecalsOnTwoWalls.png");
}

} // namespace

} // namespace GRDecalFrameTest_cpp

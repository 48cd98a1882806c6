// Octree meshes: instances drawn with their light maps (and skipped when
// material and light map disagree), depth-only instances, and runs of
// translated primitive meshes.
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderOctree.h"
#include "RenderPassFixture.h"

namespace GRRenderOctreeTest_cpp {

namespace {

using namespace GRMeshConstants;

// Marks a texture slot that the material leaves open; the draw fills it with the light map passed
// in the input.
constexpr uint32_t kPerDrawTextureId = 0xFFFFFFFEu;

// Builds one tangent mesh, one world and two materials, one with a light map slot and one without.
// Each instance test then sets the material, and a light map if it needs one, in mInput.
class GRRenderOctreeTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        mCamera = MovedCamera();
        const Mesh cube = Cube();
        // Eight corners of 40 bytes, all zero: the tests compare addresses, counts and uniform
        // rows, so the vertex contents don't matter.
        const uint8_t vertices[8][40] = {}; // positions, normals and tangents
        mMesh.muiVertexOffset = DeviceBlock(vertices, sizeof vertices);
        mMesh.mucStride = 40;
        mMesh.muiIndexOffset = cube.indexOffset;
        mMesh.muiIndexCount = cube.indexCount;
        mMesh.muiFormatFlags = kFormatTangents;
        mWorld = World(1.5f, 1.0f, BUVector3(-4, 0, 8));
        mPlain = MakeMaterial(ContextDesc{});
        romwriter::MaterialDesc lit;
        lit.textures = {0, kPerDrawTextureId, 0};
        ContextDesc context;
        context.textureCount = 1;
        // Unit 0 reads texture slot 1, the per-draw one; 255 leaves a unit without a slot, and is
        // also what LightMapSlot returns when a material has none.
        context.unitSlots = {1, 255, 255};
        lit.contexts[0] = context.Encode();
        mLightMapped = MakeMaterial(lit);
        mInput.mpCamera = mCamera;
        mInput.mpMesh = &mMesh;
        mInput.mpWorld = &mWorld;
    }

    GRMainCamera* mCamera = nullptr;
    GRRenderOctreeMesh mMesh;
    BUMatrix mWorld;
    GRMaterial* mPlain = nullptr;
    GRMaterial* mLightMapped = nullptr;
    GRRenderOctreeMeshInput mInput;
};

TEST_F(GRRenderOctreeTest, MaterialAndLightMapMustAgreeOrNothingIsTouched)
{
    RZTexture* lightMap = MakeTexture(16);
    EXPECT_EQ(GRRenderOctree::LightMapSlot(*mLightMapped), 1u);
    EXPECT_EQ(GRRenderOctree::LightMapSlot(*mPlain), 255u);
    // The two ways to disagree: a material that wants a light map without one, and a light map for
    // a material with no slot for it.
    const std::pair<GRMaterial*, RZTexture*> cases[] = {{mLightMapped, nullptr}, {mPlain, lightMap}};
    for (const auto& [material, map] : cases) {
        mInput.mpMaterial = material;
        mInput.mpLightMap = map;
        GRRenderOctreePrimInput prims;
        const GRRenderOctreePrim prim;
        prims.mpCamera = mCamera;
        prims.mpPrims = &prim;
        prims.muiPrimCount = 1;
        prims.mpMaterial = material;
        prims.mpLightMap = map;
        // Flushes what is still pending, so that anything written below comes from the two calls
        // alone.
        GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
        const GRCmdCache before = Cache();
        EXPECT_FALSE(Writes([&] {
            GRRenderOctree().RenderOctreeInstance(&mInput);
            GRRenderOctree().RenderOctreePrimMesh(&prims);
        }));
        // Catches state that was changed in the cache but not yet written as commands, which the
        // check above would miss.
        EXPECT_EQ(std::memcmp(&before, &Cache(), sizeof before), 0);
    }
    EXPECT_TRUE(RunMain().empty());
}

TEST_F(GRRenderOctreeTest, AnInstanceIsDrawnWithItsLightMapAndItsWorld)
{
    RZTexture* lightMap = MakeTexture(16);
    const uint16_t uvs[8][2] = {};
    mInput.mpMaterial = mLightMapped;
    mInput.mpLightMap = lightMap;
    mInput.muiLightMapUVOffset = DeviceBlock(uvs, sizeof uvs);
    GRRenderOctree().RenderOctreeInstance(&mInput);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    const host::DrawRecord& d = draws[0].record;
    EXPECT_EQ(d.textures[0].address, TextureAddress(lightMap));
    EXPECT_EQ(d.vertexBuffers[0][0], mMesh.muiVertexOffset);
    EXPECT_EQ(d.vertexBuffers[1][0], mInput.muiLightMapUVOffset);
    // Bits 16 to 23 hold the stride: two 16-bit coordinates make 4 bytes.
    EXPECT_EQ(d.vertexBuffers[1][2] >> 16 & 0xFF, 4u);
    // Vertex buffers are recorded as offsets into device memory but the index address is absolute,
    // hence the added base.
    EXPECT_EQ(d.indexAddress, guiDeviceMemoryPhysicalAddress + mMesh.muiIndexOffset);
    EXPECT_EQ(d.count, 36u);
    EXPECT_EQ(draws[0].rows[kMeshKind], (std::vector<float>{0, 2, 1, 0})) << "tangents, octree instance";
    // Each uniform row is a column of the world matrix, so the translation, kept in row 3, ends up
    // in the fourth component.
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(draws[0].rows[kWorld + c],
                  (std::vector<float>{mWorld.m[0][c], mWorld.m[1][c], mWorld.m[2][c], mWorld.m[3][c]}));
    const BUVector3 got = ThroughRows(draws[0].rows, kRightModelView, BUVector3(1, 1, 1));
    const BUVector3 want = ThroughView(*mCamera, 1, mWorld, BUVector3(1, 1, 1));
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_EQ(Cache().mTexture.units[0].address, 0u) << "unbound after the draw";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderOctreeTest, ADepthOnlyInstanceWritesDepthButNoColour)
{
    // No light map slot and no light map agree, so this instance is not skipped.
    mInput.mpMaterial = mPlain;
    mInput.mucDepthOnly = 1;
    GRRenderOctree().RenderOctreeInstance(&mInput);
    // This is the cache after the call, with colour writes on again; the record below holds the
    // mask used by the draw itself.
    EXPECT_EQ(Cache().mFB.colorMask, 7);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    // Bits 8 to 11 are the colour writes and bit 12 is the depth write.
    EXPECT_EQ(draws[0].record.depthColorMask >> 8 & 0xF, 0u);
    EXPECT_EQ(draws[0].record.depthColorMask >> 12 & 1, 1u) << "depth flags 5 force the write";
}

TEST_F(GRRenderOctreeTest, PrimitiveMeshesAreOnlyTranslated)
{
    GRRenderOctreePrim prims[2];
    const float translations[2][3] = {{1, 2, 3}, {-5, 0, 7}};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(prims[i].mafTranslation, translations[i], sizeof translations[i]);
        prims[i].mMesh = mMesh;
        // Normals instead of tangents turn the second component of the mesh kind from 2 to 1.
        prims[i].mMesh.muiFormatFlags = kFormatNormals;
    }
    GRRenderOctreePrimInput input;
    input.mpCamera = mCamera;
    input.mpPrims = prims;
    input.muiPrimCount = 2;
    input.mpMaterial = mPlain;
    GRRenderOctree().RenderOctreePrimMesh(&input);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const float* t = translations[i];
        const std::vector<std::vector<float>>& rows = draws[i].rows;
        EXPECT_EQ(rows[kWorld], (std::vector<float>{1, 0, 0, t[0]})) << i;
        EXPECT_EQ(rows[kWorld + 1], (std::vector<float>{0, 1, 0, t[1]})) << i;
        EXPECT_EQ(rows[kWorld + 2], (std::vector<float>{0, 0, 1, t[2]})) << i;
        // The third component is 2 for primitive meshes, against 1 for an octree instance.
        EXPECT_EQ(rows[kMeshKind], (std::vector<float>{0, 1, 2, 0})) << i;
        for (unsigned eye = 0; eye < 2; ++eye) {
            const nn::math::MTX44& v = mCamera->GetEyeView(eye);
            for (int r = 0; r < 3; ++r) {
                const std::vector<float>& row = rows[(eye == 0 ? kLeftModelView : kRightModelView) + r];
                // A translation leaves the view's 3x3 part untouched, so it must match exactly.
                EXPECT_EQ((std::vector<float>(row.begin(), row.begin() + 3)),
                          (std::vector<float>{v.m[r][0], v.m[r][1], v.m[r][2]}));
                // Only the fourth column changes: for the first mesh, at (1, 2, 3), it is m0 + 2
                // m1 + 3 m2 + m3 of the view row. The tolerance covers rounding in the sum.
                EXPECT_NEAR(row[3], v.m[r][0] * t[0] + v.m[r][1] * t[1] + v.m[r][2] * t[2] + v.m[r][3], 1e-4f);
            }
        }
    }
}

} // namespace

} // namespace GRRenderOctreeTest_cpp

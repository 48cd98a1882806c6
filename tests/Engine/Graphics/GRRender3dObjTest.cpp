// Object sub-meshes: what a draw carries (buffers, entry point, transforms,
// mesh kind, bone palette), instance chains, depth-only draws, camera-
// centred objects and sub-meshes whose bones do not fit.
#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRender3dObj.h"
#include "gpu/regs.h"
#include "RenderPassFixture.h"

namespace GRRender3dObjTest_cpp {

namespace {

using namespace GRMeshConstants;

// Every test starts from one cube draw whose pieces are members of the fixture. mParams and
// mRecord hold pointers to mSubMesh, mCamera and mWorld, so a test changes the draw by editing a
// member before calling Render3dObjSubMesh, then reads the result from the collected draws.
class GRRender3dObjTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        mCamera = MovedCamera();
        mMaterial = MakeMaterial(ContextDesc{});
        const Mesh cube = Cube();
        mSubMesh.muiVertexOffset = cube.vertexOffset;
        mSubMesh.mucVertexStride = cube.stride;
        mSubMesh.muiIndexOffset = cube.indexOffset;
        mSubMesh.muiIndexCount = cube.indexCount;
        mWorld = World(2.0f, 0.3f, BUVector3(1, 2, 3));
        // The sub-mesh and camera are reachable both through the record and through the
        // parameters, so both must point at the same objects. The world matrix is reached through
        // the record alone.
        mRecord.mpSubMesh = &mSubMesh;
        mRecord.mpCamera = mCamera;
        mRecord.mpWorld = &mWorld;
        mParams.mpSubMesh = &mSubMesh;
        mParams.mpCamera = mCamera;
        mParams.mpMaterial = mMaterial;
        mParams.mpLocToWrld = &mRecord;
    }

    // Each uploaded world row is a column of the world matrix.
    static void ExpectWorld(const std::vector<std::vector<float>>& rows, const BUMatrix& world)
    {
        // With the translation in row 3 of the matrix, it ends up in the fourth component of each
        // uploaded row: a world placed at x = 10 gives 10 in rows[kWorld][3].
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(rows[kWorld + c], (std::vector<float>{world.m[0][c], world.m[1][c], world.m[2][c], world.m[3][c]}))
                << c;
    }

    void ExpectViews(const std::vector<std::vector<float>>& rows, const BUMatrix& world) const
    {
        // The origin shows an error in the translation, the other two points one in the axes, with
        // y and z tested as a sum. Both eyes are compared, since each has its own block of rows.
        for (const BUVector3& p : {BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(0, 1, 1)})
            for (unsigned eye = 0; eye < 2; ++eye) {
                const BUVector3 got = ThroughRows(rows, eye == 0 ? kLeftModelView : kRightModelView, p);
                const BUVector3 want = ThroughView(*mCamera, eye, world, p);
                // The uploaded rows and ThroughView reach the point by different float arithmetic,
                // so the results are compared with a tolerance rather than exactly.
                EXPECT_NEAR(got.x, want.x, 1e-4f);
                EXPECT_NEAR(got.y, want.y, 1e-4f);
                EXPECT_NEAR(got.z, want.z, 1e-4f);
            }
    }

    GRMainCamera* mCamera = nullptr;
    GRMaterial* mMaterial = nullptr;
    GR3dObjSubMesh mSubMesh;
    BUMatrix mWorld;
    GO3dObjLocToWrldMatParams mRecord;
    GRRender3dObjParams mParams;
};

TEST_F(GRRender3dObjTest, ACubeIsDrawnFromItsBlocksThroughTheMaterialEntryWithItsTransforms)
{
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    const host::DrawRecord& d = draws[0].record;
    const uint32_t base = guiDeviceMemoryPhysicalAddress;
    EXPECT_EQ(d.entry, gpGraphicsMgrPtr->GetRenderer().GetUberShader().Entry(GRRenderer::kEntryMaterial)->entryAddress);
    EXPECT_EQ(d.vertexBase, base);
    EXPECT_EQ(d.vertexBuffers[0][0], mSubMesh.muiVertexOffset);
    // The shift binds tighter than the mask, so this takes bits 16 to 23 of the word.
    EXPECT_EQ(d.vertexBuffers[0][2] >> 16 & 0xFF, 12u) << "stride";
    EXPECT_EQ(d.indexAddress, base + mSubMesh.muiIndexOffset);
    EXPECT_TRUE(d.index16);
    // Six faces of two triangles with three indices each make 36.
    EXPECT_EQ(d.count, 36u);
    ExpectWorld(draws[0].rows, mWorld);
    ExpectViews(draws[0].rows, mWorld);
    // The plain cube has neither bones nor normals, so the whole row stays zero. The skinned strip
    // below expects 1 in the first two components.
    EXPECT_EQ(draws[0].rows[kMeshKind], (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRender3dObjTest, ASkinnedStripUploadsThePaletteOfItsBones)
{
    // The skeleton is larger than the palette of one draw, so the sub-mesh has to pick its bones
    // by index.
    constexpr uint32_t kSkeleton = 25;
    std::vector<nn::math::MTX34> palette(kSkeleton);
    // Each element gets a value of its own, so a swapped bone, row or column shows up: bone 24,
    // row 2, column 3 holds 2423.
    for (uint32_t b = 0; b < kSkeleton; ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                palette[b].m[r][c] = float(100 * b + 10 * r + c);
    std::vector<uint32_t> bones;
    // The bones are listed backwards from 24, so a palette slot and its bone number differ.
    // Uploading the skeleton's matrices in their own order would fail the comparison below.
    for (uint32_t i = 0; i < kMaxBones; ++i)
        bones.push_back(kSkeleton - 1 - i);
    const uint8_t strip[10] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
    const uint8_t vertices[8][32] = {}; // positions and normals
    mSubMesh.muiVertexOffset = DeviceBlock(vertices, sizeof vertices);
    mSubMesh.mucVertexStride = 32;
    mSubMesh.muiIndexOffset = DeviceBlock(strip, sizeof strip);
    mSubMesh.muiIndexCount = 10;
    // The first flag is what makes index16 false in the draw, the second sets the second component
    // of the mesh kind.
    mSubMesh.muiFormatFlags = kFormatIndex8 | kFormatNormals;
    mSubMesh.muiSkinned = 1;
    // This is the largest count that is still drawn; the next test goes one above it.
    mSubMesh.muiBoneCount = kMaxBones;
    mSubMesh.mpBoneIndices = bones.data();
    mRecord.muiSkeletonBoneCount = kSkeleton;
    mParams.mpBonePalette = palette.data();

    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].record.index16);
    EXPECT_EQ(draws[0].record.count, 10u);
    EXPECT_EQ(draws[0].record.indexAddress, guiDeviceMemoryPhysicalAddress + mSubMesh.muiIndexOffset);
    EXPECT_EQ(draws[0].rows[kMeshKind], (std::vector<float>{1, 1, 0, 0})) << "skinned, normals";
    for (uint32_t i = 0; i < kMaxBones; ++i)
        for (unsigned r = 0; r < 3; ++r) {
            // Slot i takes three registers and holds the matrix of bones[i], not matrix i. Slot 1
            // is bone 23, so its first row starts at 2300 and lies at kBonePalette + 3.
            const float* want = palette[bones[i]].m[r];
            ASSERT_EQ(draws[0].rows[kBonePalette + 3 * i + r], std::vector<float>(want, want + 4)) << i << " " << r;
        }
    // Ties the constants together: 19 bones of three rows are 57 registers, so the palette has to
    // start at 27 to end at 83.
    EXPECT_EQ(kBonePalette + 3 * kMaxBones - 1, 83u) << "the palette ends at register 83";
}

TEST_F(GRRender3dObjTest, BonesThatDoNotFitThePaletteOrTheSkeletonAreNotDrawn)
{
    std::vector<uint32_t> bones(kMaxBones + 1, 0);
    std::vector<nn::math::MTX34> palette(4);
    struct Case {
        const char* name;
        uint32_t count, lastBone;
    };
    // Each case breaks one rule alone. The 20 entries of the first all name bone 0, which exists,
    // so the count is what stops it. The second has a fitting count, but its last entry is 4 where
    // a skeleton of four bones ends at 3.
    const Case cases[] = {{"20 bones", kMaxBones + 1, 0}, {"a bone past the skeleton", 3, 4}};
    for (const Case& c : cases) {
        bones[c.count - 1] = c.lastBone;
        mSubMesh.muiSkinned = 1;
        mSubMesh.muiBoneCount = c.count;
        mSubMesh.mpBoneIndices = bones.data();
        mRecord.muiSkeletonBoneCount = 4;
        mParams.mpBonePalette = palette.data();
        // The refusal has to come before anything is written, so the call itself is checked as
        // well as the absence of draws.
        EXPECT_FALSE(Writes([&] { GRRender3dObj().Render3dObjSubMesh(&mParams); })) << c.name;
        EXPECT_TRUE(RunCollecting().empty()) << c.name;
    }
}

TEST_F(GRRender3dObjTest, ASingleBoneWithoutPaletteIsFoldedIntoTheWorldMatrix)
{
    BUMatrix geometry[3], skeleton[3];
    // Bones 0 and 1 stay identity, so folding in the wrong bone would lose the shift or the scale
    // set on bone 2.
    for (int b = 0; b < 3; ++b) {
        geometry[b].SetIdentity();
        skeleton[b].SetIdentity();
    }
    // The three matrices are chosen so that their order matters: the geometry bone moves x by 1,
    // the skeleton bone doubles, and the world moves z by 5. The origin goes to (1, 0, 0), then
    // (2, 0, 0), then (2, 0, 5).
    geometry[2].SetRow(3, BUVector3(1, 0, 0));
    for (int r = 0; r < 3; ++r)
        skeleton[2].m[r][r] = 2.0f;
    BUMatrix placed;
    placed.SetIdentity();
    placed.SetRow(3, BUVector3(0, 0, 5));
    const uint32_t bone = 2;
    mSubMesh.muiBoneCount = 1;
    mSubMesh.mpBoneIndices = &bone;
    mRecord.mpGeomBones = geometry;
    mRecord.mpSkeletonBones = skeleton;
    mRecord.muiSkeletonBoneCount = 3;
    mRecord.mpWorld = &placed;

    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    // Were the skeleton bone applied before the geometry bone, the x translation would come out as
    // 1 instead of 2.
    BUMatrix expected;
    expected.SetIdentity();
    for (int r = 0; r < 3; ++r)
        expected.m[r][r] = 2.0f;
    expected.SetRow(3, BUVector3(2, 0, 5)); // (p + x) * 2 + 5 z
    ExpectWorld(draws[0].rows, expected);
    ExpectViews(draws[0].rows, expected);
}

TEST_F(GRRender3dObjTest, AnInstanceChainDrawsOncePerObjectUnderOneMaterialSetUp)
{
    BUMatrix matrices[3][2];
    GR3dObjInstanceLink links[3];
    for (int i = 0; i < 3; ++i) {
        // Entry 1 of each pair is filled and muiInstanceMatrixIndex selects it, so the test
        // depends on the index being honoured. The x positions 10, 11 and 12 identify the
        // instances in the draws.
        matrices[i][1] = World(1.0f, 0.0f, BUVector3(float(10 + i), 0, 0));
        links[i].mpWorldMatrices = matrices[i];
        // A null link ends the chain.
        links[i].mpNext = i < 2 ? &links[i + 1] : nullptr;
    }
    mParams.muiInstanceMatrixIndex = 1;

    mParams.muiRenderFlags = GRRender3dObjParams::kRenderInstancesOnly;
    // A value planted in the cache before the call. Finding 0 there afterwards proves that the
    // material set-up ran even though nothing was drawn.
    Cache().mCombiner.bufferColor = 0xDEAD;
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    EXPECT_TRUE(RunCollecting().empty()) << "no object and no instances: nothing drawn";
    EXPECT_EQ(Cache().mCombiner.bufferColor, 0u) << "the material was still set up";
    EXPECT_FALSE(Cache().mLightCommon.enabled);

    mParams.muiRenderFlags = 0;
    mParams.mpInstanceChain = &links[0];
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<DrawUniforms> draws = RunCollecting();
    // The object itself comes first, followed by the three instances in chain order.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].rows[kWorld][3], mWorld.m[3][0]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(draws[i + 1].rows[kWorld][3], float(10 + i)) << i;
    // The record belongs to the caller. If its pointer were left on an instance matrix, the next
    // draw through it would appear at that instance's place.
    EXPECT_EQ(mRecord.mpWorld, &mWorld) << "the record points at the object again";
}

TEST_F(GRRender3dObjTest, ADepthOnlyDrawWritesNoColourAndPutsTheMaskBack)
{
    mParams.mbDepthOnly = true;
    mParams.muiDepthFlags = 5;
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    // The cache shows the state after the call, the draw record the state during it. The mask must
    // be 7 again here while the draw below still carries 0.
    EXPECT_EQ(Cache().mFB.colorMask, 7);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    // The colour mask is taken from bits 8 to 11 of the register and the depth write from bit 12.
    EXPECT_EQ(draws[0].record.depthColorMask >> 8 & 0xF, 0u) << "no colour written";
    EXPECT_EQ(draws[0].record.depthColorMask >> 12 & 1, 1u) << "depth written";
}

TEST_F(GRRender3dObjTest, ACameraCentredObjectKeepsItsAxesAndTakesTheCamerasPosition)
{
    mRecord.muiFlags = GO3dObjLocToWrldMatParams::kFlagCameraCentred;
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    // Rows 0 to 2 keep the object's rotation and scale, and row 3 alone is replaced by the
    // camera's position.
    BUMatrix expected = mWorld;
    expected.SetRow(3, mCamera->mWorld.GetRow(3));
    ExpectWorld(draws[0].rows, expected);
    ExpectViews(draws[0].rows, expected);
}

TEST_F(GRRender3dObjTest, ASecondStreamAndTheCallersBooleanAreRaisedAroundTheDraw)
{
    const float offsets[8][3] = {};
    const uint32_t offset = DeviceBlock(offsets, sizeof offsets);
    // The stream is handed over as a physical address in pointer form, while the draw must carry
    // it as an offset from the device memory base, as checked below.
    mParams.mpSecondStream = reinterpret_cast<const void*>(uintptr_t(guiDeviceMemoryPhysicalAddress + offset));
    mParams.mbCallerBool = true;
    uint32_t boolsAtDraw = 0;
    // Boolean 3 is lowered again after the draw, so its raised value can be seen only while the
    // draw executes. The observer copies the register at that moment.
    host::Gpu().SetDrawObserver([&](const host::DrawRecord&, const host::GpuState& state) {
        boolsAtDraw = state.regs[gpu::reg::kVertexBools];
    });
    GRRender3dObj().Render3dObjSubMesh(&mParams);
    const std::vector<host::DrawRecord> draws = RunMain();
    // The observer refers to the local boolsAtDraw, so it has to be removed before the function
    // ends. It goes ahead of the assertion because a failing ASSERT returns at once.
    host::Gpu().SetDrawObserver(nullptr);
    ASSERT_EQ(draws.size(), 1u);
    // 0xC is 4 + 8, the bits of booleans 2 and 3.
    EXPECT_EQ(boolsAtDraw & 0xC, 0xCu) << "booleans 2 and 3";
    EXPECT_EQ(draws[0].vertexBuffers[1][0], offset);
    EXPECT_EQ(draws[0].vertexBuffers[1][2] >> 16 & 0xFF, 12u);
    EXPECT_EQ(Cache().mVShader.bools & 0x8, 0) << "boolean 3 down again";
}

} // namespace

} // namespace GRRender3dObjTest_cpp

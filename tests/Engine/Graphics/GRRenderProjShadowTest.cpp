// Projected shadows: the caster square cleared, drawn and block-copied into
// the shadow texture, and the receivers' modes, constants, combiners,
// blending and scratch geometry.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOShadowSourceParams.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/Shadow/GRRenderProjShadow.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRRenderedShadowInfos.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "RenderPassFixture.h"
#include "gpu/tiling.h"

namespace GRRenderProjShadowTest_cpp {

namespace {

using namespace GRPassState;
using P = GRRenderProjShadow;

class GRRenderProjShadowTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        mCamera = MovedCamera();
        mRendered.muiWidth = mRendered.muiHeight = 64;
        mRendered.mucLevelCount = 1;
        mRenderedPixels.resize(64 * 64 * 4);
        mInfos.muiRenderedAddress = DeviceBlock(mRenderedPixels.data(), mRenderedPixels.size()) +
                                    guiDeviceMemoryPhysicalAddress;
        mInfos.mpRenderedHeader = &mRendered;
        mInfos.mafIntensity[0] = 0.5f;
        mInfos.mafIntensity[1] = 2.0f;
        mInfos.mTextureProj.SetIdentity();
        mSource.textureHandle = kNoResourceHandle;
    }

    void TearDown() override
    {
        if (P::smpRezTex != nullptr)
            P().EndReceiver();
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        RenderPassTest::TearDown();
    }

    // A texture resource reachable by handle, loaded or not.
    RZTexture* Source(bool loaded, uint8_t format = CM_TEXFMT_RGBA8888)
    {
        RZTexture* texture = MakeTexture(16);
        GRTexture* gpu = texture->GetTexture(false);
        CMTextureHeader3DS header = gpu->GetHeader();
        header.mucPixelFormat = format;
        gpu->SetTextureHeader(header, gpu->GetDataSize());
        if (!loaded)
            texture->ClearFlags(RZResource::kFlagLoaded);
        texture->SetHandle(RZResourceMgrBC::TakeHandle(texture));
        texture->Get();
        mSource.textureHandle = texture->GetHandle();
        return texture;
    }

    static const GRCombinerStage& StageOf(unsigned s) { return Cache().mCombiner.stages[s]; }

    // The casters of a 64-pixel shadow drawn into the fixture's texture;
    // matrices: the shadow's projection and view.
    GRRenderedShadowInfos CasterSquare(GO3dObj** casters, uint32_t count, const BUMatrix* matrices) const
    {
        GRRenderedShadowInfos info;
        info.mppObjs = casters;
        info.muiObjCount = count;
        info.mpMatrices = matrices;
        info.muiTextureAddress = mInfos.muiRenderedAddress;
        info.muiSide = 64;
        return info;
    }

    // How many pixels of the target have each grey level, and how many are
    // not grey; the target's pixels outside the cleared screen are never
    // written and stay zero, so they are left out.
    static std::vector<uint32_t> GreyLevels(const GRRenderTarget& target, uint32_t& coloured)
    {
        std::vector<uint32_t> counts(256);
        coloured = 0;
        const auto* pixels = static_cast<const uint8_t*>(target.mpData);
        for (uint32_t p = 0; p < target.muiWidth * target.muiHeight; ++p) {
            const uint8_t* c = pixels + 4 * p;
            if ((c[0] | c[1] | c[2] | c[3]) == 0)
                continue;
            if (c[0] == c[1] && c[1] == c[2])
                ++counts[c[0]];
            else
                ++coloured;
        }
        return counts;
    }

    // The camera 20 units before the plane z = 0, at (3, 4), looking at it,
    // and the shadow's fade coordinate 1 everywhere.
    void LookAtThePlane()
    {
        mSource.values[GOShadowSourceParams::kValueFadeStart] = 10.0f;
        mSource.values[GOShadowSourceParams::kValueShadowDistance] = 10.0f;
        mCamera->SetPerspective(1.0f, 320.0f / 240.0f, 1.0f, 100.0f);
        mCamera->SetupNormalMatrices();
    }

    // Clears the screen white and draws the plane z = 0 as the receiver.
    void DrawReceiverPlane()
    {
        GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
        renderer.ClearDepthAndColor(BURect(0, 0, 400, 240), false, true, 0xFFFFFFFFu, 1.0f);
        renderer.ResetViewport(true);
        mCamera->SetupCam(0);
        P().BeginReceiverFrame(mCamera);
        ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
        // Both windings: whichever faces the camera survives the culling.
        uint16_t indices[6] = {0, 1, 2, 0, 2, 1};
        GRProjShadowCacheL1Vtx plane[3] = {{-1000, -1000, 0}, {1000, -1000, 0}, {0, 1000, 0}};
        P().RenderReceiver(indices, plane, 2, 3);
        P().EndReceiver();
        P().EndReceiverFrame();
        RunMain();
    }

    GRMainCamera* mCamera = nullptr;
    CMTextureHeader3DS mRendered;
    std::vector<uint8_t> mRenderedPixels;
    GR3dObjShadowCasterInfos mInfos;
    GOShadowSourceParams mSource;
};

TEST_F(GRRenderProjShadowTest, TheRenderedShadowAloneNeverTouchesTheSourceTexture)
{
    mSource.textureHandle = 0x12345678u;
    for (float blend : {1.0f, 3.0f}) {
        mInfos.mfBlend = blend;
        ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
        EXPECT_EQ(P::smpRezTex, nullptr);
        EXPECT_EQ(P::smuiCombCount, 2u);
        EXPECT_EQ(Cache().mTexture.units[2].address, mInfos.muiRenderedAddress);
        const GRCombinerStage& s = StageOf(0);
        EXPECT_EQ(s.rgbSources[0], kSrcConstant);
        EXPECT_EQ(s.constant, 127u) << "black, alpha the receiver's intensity";
        EXPECT_EQ(s.alphaSources[0], kSrcTexture2);
        EXPECT_EQ(s.alphaOperands[0], kAlphaOpRed);
        EXPECT_EQ(s.alphaMode, kModeModulate);
        EXPECT_EQ(StageOf(1).alphaSources[1], kSrcTexture1) << "the fade stage";
        EXPECT_EQ(Cache().mFB.dstRgb, kFactorOneMinusSrcAlpha);
        P().EndReceiver();
    }
}

TEST_F(GRRenderProjShadowTest, ABlendOfSourceAndShadowTakesThreeStagesAndTheFade)
{
    RZTexture* texture = Source(true);
    mInfos.mfBlend = 0.5f;
    ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 1));
    EXPECT_EQ(P::smpRezTex, texture);
    EXPECT_EQ(texture->GetRefCount(), 2);
    EXPECT_EQ(P::smuiCombCount, 4u);
    EXPECT_EQ(Cache().mTexture.units[0].address, TextureAddress(texture));
    EXPECT_EQ(Cache().mTexture.units[2].address, mInfos.muiRenderedAddress);
    EXPECT_EQ(StageOf(0).rgbSources[0], kSrcTexture0);
    EXPECT_EQ(StageOf(0).alphaMode, kModeReplace);
    EXPECT_EQ(StageOf(1).rgbMode, kModeInterpolate);
    EXPECT_EQ(StageOf(1).constant, 127u) << "the blend factor as alpha";
    EXPECT_EQ(StageOf(1).alphaSources[1], kSrcTexture2);
    EXPECT_EQ(StageOf(2).constant, 255u) << "intensity 2.0 clamps";
    EXPECT_EQ(StageOf(2).alphaMode, kModeModulate);
    EXPECT_EQ(StageOf(3).alphaSources[1], kSrcTexture1);
    EXPECT_EQ(Cache().mFB.srcRgb, kFactorSrcAlpha);
    EXPECT_EQ(Cache().mFB.dstRgb, kFactorOneMinusSrcAlpha);

    P().EndReceiver();
    EXPECT_EQ(P::smpRezTex, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(P::smuiCombCount, 0u);
    for (unsigned s = 1; s < 4; ++s) {
        EXPECT_EQ(StageOf(s).rgbSources[0], kSrcPrevious) << s;
        EXPECT_EQ(StageOf(s).alphaMode, kModeReplace) << s;
    }
}

TEST_F(GRRenderProjShadowTest, WithBloomTheColourIsHalvedBeforeTheFade)
{
    Source(true);
    mInfos.mfBlend = 0.5f;
    WhileRecording(GOCameraImp::kPostFxBloom, [&](GRMainCamera*) {
        ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
        EXPECT_EQ(P::smuiCombCount, 5u);
        EXPECT_EQ(StageOf(3).constant, P::kBloomHalving);
        EXPECT_EQ(StageOf(3).rgbMode, kModeModulate);
        EXPECT_EQ(StageOf(4).alphaSources[1], kSrcTexture1);
        P().EndReceiver();
    });
}

TEST_F(GRRenderProjShadowTest, TheSourceTextureAloneIsAddedUnlessTheSourceAsksForAShadow)
{
    Source(false);
    mInfos.mfBlend = 0.0f;
    EXPECT_FALSE(P().BeginReceiver(&mSource, &mInfos, 0)) << "a source texture that is not loaded";
    EXPECT_EQ(P::smpRezTex, nullptr);
    RZTexture* alpha = Source(true, CM_TEXFMT_A8);
    for (uint32_t flags : {0u, P::kSourceShadowBlend}) {
        mSource.flags = flags;
        ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
        EXPECT_EQ(P::smuiCombCount, 2u);
        EXPECT_EQ(Cache().mTexture.units[0].address, TextureAddress(alpha));
        EXPECT_EQ(StageOf(0).rgbSources[0], kSrcConstant) << "an alpha-only source colours with the constant";
        EXPECT_EQ(StageOf(0).alphaSources[1], kSrcConstant);
        EXPECT_EQ(Cache().mFB.dstRgb, flags ? kFactorOneMinusSrcAlpha : kFactorOne);
        P().EndReceiver();
    }
    mSource.textureHandle = kNoResourceHandle;
    EXPECT_FALSE(P().BeginReceiver(&mSource, &mInfos, 0)) << "no source texture";
    EXPECT_FALSE(P().BeginReceiver(&mSource, &mInfos, 2)) << "no such receiver";
}

TEST_F(GRRenderProjShadowTest, AReceiverTriangleIsDrawnFromOneScratchBlockWithTheProjectionRows)
{
    mInfos.mfBlend = 1.0f;
    float rows[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    std::memcpy(mInfos.mTextureProj.m, rows, sizeof rows);
    mSource.values[GOShadowSourceParams::kValueFadeStart] = 5.0f;
    mSource.values[GOShadowSourceParams::kValueShadowDistance] = 10.0f;
    P().BeginReceiverFrame(mCamera);
    ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
    uint16_t indices[3] = {0, 1, 2};
    GRProjShadowCacheL1Vtx vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    P().RenderReceiver(indices, vertices, 1, 3);
    P().EndReceiver();
    P().EndReceiverFrame();
    EXPECT_EQ(Cache().mCommon.primitiveMode, P::kPrimitiveDefault);
    EXPECT_TRUE(Cache().mFB.depthWrite);

    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u);
    const host::DrawRecord& d = draws[0].record;
    EXPECT_EQ(d.count, 3u);
    EXPECT_TRUE(d.index16);
    EXPECT_EQ(d.mode, P::kPrimitiveGeometry);
    EXPECT_EQ(guiDeviceMemoryPhysicalAddress + d.vertexBuffers[0][0], d.indexAddress + 128) << "indices rounded to 128";
    const auto* stored = reinterpret_cast<const float*>(uintptr_t(d.indexAddress + 128));
    EXPECT_EQ(stored[3], 1.0f);
    EXPECT_EQ(d.textures[1].address, gpGraphicsMgrPtr->GetRenderer().GetRampAddress()) << "the fade ramp";
    EXPECT_EQ(d.textures[2].address, mInfos.muiRenderedAddress);
    EXPECT_EQ(draws[0].rows[15], (std::vector<float>{0.5f, 2.5f, 4.5f, 7.0f}));
    EXPECT_EQ(draws[0].rows[16], (std::vector<float>{-1.0f, -3.0f, -5.0f, -6.5f}));
    // g = -1 / (1 - 5 / 10) = -2
    EXPECT_EQ(draws[0].rows[13], (std::vector<float>{-6.0f, -14.0f, -22.0f, -28.0f}));
    EXPECT_EQ(draws[0].rows[14], (std::vector<float>{0, 0, 0, 0}));
    const nn::math::MTX44& view = mCamera->GetEyeView(1);
    EXPECT_EQ(draws[0].rows[8], (std::vector<float>{view.m[0][0], view.m[0][1], view.m[0][2], view.m[0][3]}));
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderProjShadowTest, AFadeStartAtOrBeyondTheEndLeavesThePlainThirdColumn)
{
    mInfos.mfBlend = 1.0f;
    mInfos.mTextureProj.SetRow(2, BUVector3(0, 0, 3));
    mInfos.mTextureProj.m[3][2] = 7.0f;
    for (float start : {10.0f, 12.0f}) {
        mSource.values[GOShadowSourceParams::kValueFadeStart] = start;
        mSource.values[GOShadowSourceParams::kValueShadowDistance] = 10.0f;
        P().BeginReceiverFrame(mCamera);
        ASSERT_TRUE(P().BeginReceiver(&mSource, &mInfos, 0));
        uint16_t indices[3] = {0, 1, 2};
        GRProjShadowCacheL1Vtx vertices[3] = {};
        P().RenderReceiver(indices, vertices, 1, 3);
        P().EndReceiver();
        P().EndReceiverFrame();
    }
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 2u);
    for (const DrawUniforms& draw : draws)
        EXPECT_EQ(draw.rows[13], (std::vector<float>{0, 0, 3, 7}));
}

// The casters of a 64-pixel shadow: the corner is cleared and drawn into,
// then copied tile row by tile row into the shadow texture.
TEST_F(GRRenderProjShadowTest, ACasterSquareIsDrawnInTheTargetCornerAndCopiedIntoTheTexture)
{
    const GRRenderTarget& target = gpGraphicsMgrPtr->GetDevice().GetColorTarget();
    std::memset(mRenderedPixels.data(), 0x5A, mRenderedPixels.size());
    void* texture = reinterpret_cast<void*>(uintptr_t(mInfos.muiRenderedAddress));
    std::memset(texture, 0x5A, mRenderedPixels.size());
    // Made with the global allocator: 3D objects have a pool of their own.
    struct HeldObject {
        GO3dObj o{0};
    };
    auto first = std::make_unique<HeldObject>(), second = std::make_unique<HeldObject>();
    GO3dObj* casters[2] = {&first->o, &second->o};
    BUMatrix matrices[2];
    matrices[0].SetIdentity();
    matrices[0].m[1][2] = 0.25f;
    matrices[1].SetIdentity();
    matrices[1].SetRow(3, BUVector3(1, 2, 3));
    GRRenderedShadowInfos info = CasterSquare(casters, 2, matrices);
    Cache().SetViewport(16, 112, 240, 400);

    struct Seen {
        GO3dObj* object;
        unsigned mask, path;
        float fade;
        GRCommonState common;
        GRFrameBufferState fb;
        nn::math::MTX44 view;
    };
    static std::vector<Seen> sSeen;
    sSeen.clear();
    GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera* camera, float fade, unsigned mask,
                                         unsigned path) {
        sSeen.push_back({object, mask, path, fade, Cache().mCommon, Cache().mFB,
                         static_cast<GRMainCamera*>(camera)->GetEyeView(1)});
    };
    P().RenderCaster(&info);
    ASSERT_EQ(sSeen.size(), 2u);
    for (const Seen& seen : sSeen) {
        EXPECT_EQ(seen.mask, 0x2Du);
        EXPECT_EQ(seen.path, 3u);
        EXPECT_EQ(seen.fade, 1.0f);
        EXPECT_EQ(seen.common.viewportX, 192u);
        EXPECT_EQ(seen.common.viewportY, 448u);
        EXPECT_EQ(seen.common.viewportWidth, 64u);
        EXPECT_EQ(seen.common.scissorX, 192u);
        EXPECT_EQ(seen.common.cullMode, 0);
        EXPECT_FALSE(seen.fb.depthTest);
        EXPECT_FALSE(seen.fb.depthWrite);
        // Rows (column 1, -column 0, -column 2) of the view.
        EXPECT_EQ(seen.view.m[0][3], 2.0f);
        EXPECT_EQ(seen.view.m[1][3], -1.0f);
        EXPECT_EQ(seen.view.m[2][3], -3.0f);
        EXPECT_EQ(seen.view.m[1][0], -1.0f);
    }
    EXPECT_EQ(Cache().mCommon.viewportX, 16u) << "the viewport before the shadow comes back";
    EXPECT_EQ(Cache().mCommon.scissorHeight, 400u);
    EXPECT_EQ(Cache().mCommon.cullMode, 1);

    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 1u) << "the clear";
    EXPECT_EQ(draws[0].record.viewportX, 192u);
    EXPECT_EQ(draws[0].record.viewportY, 448u);
    EXPECT_EQ(Uniform(2), (std::vector<float>{0, 1, 0, 0})) << "the projection transposed";
    EXPECT_EQ(Uniform(3), (std::vector<float>{0, 0.25f, 1, 0}));
    // Source offset 6144, lines of 2048 with 6144 skipped, 16384 bytes.
    const auto* from = static_cast<const uint8_t*>(target.mpData);
    const auto* to = static_cast<const uint8_t*>(texture);
    for (uint32_t line = 0; line < 8; ++line)
        EXPECT_EQ(std::memcmp(to + line * 2048, from + 6144 + line * 8192, 2048), 0) << line;
    const uint8_t cleared[4] = {to[0], to[1], to[2], to[3]};
    EXPECT_NE(std::memcmp(cleared, "\x5A\x5A\x5A\x5A", 4), 0) << "the copy holds the cleared corner";
    for (uint32_t p = 0; p < 64 * 64; ++p)
        ASSERT_EQ(std::memcmp(to + 4 * p, cleared, 4), 0) << p;
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

namespace {

// On the host GPU: a receiver plane under a rendered shadow whose texels are
// set on one half. The frame darkens by the receiver's intensity where the
// shadow is set (the fade row reads the ramp's far end, about one) and stays
// as cleared where it is not; a stronger receiver is darker.
TEST_F(GRRenderProjShadowTest, OnTheHostGpuTheShadowDarkensTheReceiverWhereItsTextureIsSet)
{
    const GRRenderTarget& target = gpGraphicsMgrPtr->GetDevice().GetColorTarget();
    auto* texture = reinterpret_cast<uint8_t*>(uintptr_t(mInfos.muiRenderedAddress));
    for (uint32_t row = 0; row < 64; ++row)
        for (uint32_t x = 0; x < 64; ++x)
            std::memset(texture + gpu::TiledOffset(x, row, 64 * gpu::kTileSide * 4, 4), x < 32 ? 0xFF : 0, 4);
    mInfos.mfBlend = 1.0f;
    // s = 0.025 (y - 4) + 0.5: the shadow's halves meet at the camera's
    // height; t = 0.5; the fade coordinate is 1 everywhere.
    BUMatrix& m = mInfos.mTextureProj;
    std::memset(m.m, 0, sizeof m.m);
    m.m[1][0] = 0.05f;
    m.m[3][0] = -0.2f;
    m.m[3][2] = 1.0f;
    LookAtThePlane();

    const float intensities[2] = {0.25f, 0.75f};
    uint32_t darkest[2] = {};
    for (uint32_t i = 0; i < 2; ++i) {
        mInfos.mafIntensity[0] = intensities[i];
        DrawReceiverPlane();

        uint32_t coloured = 0;
        const std::vector<uint32_t> counts = GreyLevels(target, coloured);
        darkest[i] = uint32_t(std::max_element(counts.begin(), counts.end() - 1) - counts.begin());
        EXPECT_EQ(coloured, 0u);
        // About half the screen each, with a line of filtered levels between.
        EXPECT_GT(counts[255], 30000u);
        EXPECT_GT(counts[darkest[i]], 30000u);
        EXPECT_NEAR(255.0f - float(darkest[i]), intensities[i] * 255.0f, 8.0f);
        for (uint32_t level = 0; level < darkest[i]; ++level)
            EXPECT_EQ(counts[level], 0u) << "nothing darker than the shadow";
    }
    EXPECT_LT(darkest[1], darkest[0]) << "the stronger receiver is darker";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// On the host GPU, end to end: a caster drawn as a white square in the
// middle of the shadow's corner is copied into the shadow texture, which is
// projected onto the receiver plane; the plane darkens under the square
// only, and without the caster not at all.
TEST_F(GRRenderProjShadowTest, OnTheHostGpuACasterDarkensOnlyTheReceiverUnderIt)
{
    struct HeldObject {
        GO3dObj o{0};
    };
    auto caster = std::make_unique<HeldObject>();
    GO3dObj* casters[1] = {&caster->o};
    BUMatrix matrices[2];
    matrices[0].SetIdentity();
    matrices[1].SetIdentity();
    GRRenderedShadowInfos info = CasterSquare(casters, 1, matrices);

    // s = 0.025 (y - 4) + 0.5 and t = 0.5 - 0.025 (x - 3): texels 24 to 39
    // both ways shade the plane within 5 units of the point the camera, in
    // front of it, looks at.
    mInfos.mfBlend = 1.0f;
    mInfos.mafIntensity[0] = 0.5f;
    BUMatrix& m = mInfos.mTextureProj;
    std::memset(m.m, 0, sizeof m.m);
    m.m[1][0] = 0.05f;
    m.m[3][0] = -0.2f;
    m.m[0][1] = 0.05f;
    m.m[3][1] = -0.15f;
    m.m[3][2] = 1.0f;
    mCamera->mWorld = World(1.0f, 0.0f, BUVector3(3, 4, -20));
    LookAtThePlane();

    const GRRenderTarget& target = gpGraphicsMgrPtr->GetDevice().GetColorTarget();
    for (const bool drawn : {false, true}) {
        // The caster's draw: a white square in the middle of the corner,
        // so its texels are the same whatever the copy's orientation.
        GRObjectDraw::smpfnDraw = drawn ? +[](GO3dObj*, unsigned, GRCamera*, float, unsigned, unsigned) {
            gpGraphicsMgrPtr->GetRenderer().ClearColor(BURect(24, 24, 16, 16), false, true, 0xFFFFFFFFu);
        } : +[](GO3dObj*, unsigned, GRCamera*, float, unsigned, unsigned) {};
        P().RenderCaster(&info);
        RunMain();
        DrawReceiverPlane();

        uint32_t coloured = 0;
        const std::vector<uint32_t> counts = GreyLevels(target, coloured);
        EXPECT_EQ(coloured, 0u) << drawn;
        uint32_t shaded = 0, all = 0;
        for (uint32_t level = 0; level < 256; ++level) {
            all += counts[level];
            if (level < 0x90)
                shaded += counts[level];
        }
        for (uint32_t level = 0; level < 0x70; ++level)
            EXPECT_EQ(counts[level], 0u) << "no darker than the receiver's intensity " << drawn;
        if (!drawn) {
            EXPECT_EQ(counts[255], all) << "no caster, no shadow";
            continue;
        }
        // The square is under half the visible plane each way.
        EXPECT_GT(shaded, all / 20) << "the plane darkens under the caster";
        EXPECT_LT(shaded, all * 2 / 5) << "and only under it";
        EXPECT_GT(counts[255], all / 2);
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRRenderProjShadowTest_cpp

// Material set-up: a render context becomes combiner, texture, lighting,
// vertex-constant, depth, blend, alpha-test and fog state for one draw, the
// shared material is never changed, and End puts the defaults back.
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Animation/ANMaterialAnimResult.h"
#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/3ds/GRRenderMaterial.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "RenderPassFixture.h"

namespace GRRenderMaterialTest_cpp {

namespace {

// Texture id a material puts in a slot to have the texture supplied by the draw itself. The tests
// that use it also set mpPerDrawTexture, and it is that texture's address the draw then samples.
constexpr uint32_t kPerDrawTextureId = 0xFFFFFFFEu;

// Tests work on two levels. Most call Begin, read the command cache that Begin filled, and call
// End with the same parameters. EndPutsBackEveryGroupBeginChanged also draws a triangle before,
// between and after the two calls, so that it compares what reached the GPU and not just the
// cache.
class GRRenderMaterialTest : public RenderPassTest {
protected:
    GRRenderMaterialParams Params(const GRMaterial* material) const
    {
        // Fields other than the material keep their defaults, so a test sets just the inputs it is
        // about: camera, context, lights, animation result or per-draw texture.
        GRRenderMaterialParams params;
        params.mpMaterial = material;
        return params;
    }

    // A triangle in device memory, drawn with whatever state is set.
    std::vector<host::DrawRecord> DrawTriangle()
    {
        // The two blocks are created on the first call and reused by later ones. Draws within a
        // test therefore share their vertices and indices, and a difference between their records
        // comes from the state around them.
        if (mTriangle == 0) {
            const float vertices[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
            // The vertex count below is 3, so the fourth index is not drawn; it only fills the
            // block up to 8 bytes.
            const uint16_t indices[4] = {0, 1, 2, 0};
            mTriangle = DeviceBlock(vertices, sizeof vertices);
            mTriangleIndices = DeviceBlock(indices, sizeof indices);
        }
        GRCmdCache& c = Cache();
        // The attribute set-up comes first; the triangle's own address, stride and index values
        // are then written over the cache before the draw is issued.
        gpGraphicsMgrPtr->GetRenderer().SetupVtxAttribMaterial(0, 0, false, GRRenderer::kNoStreamedSet);
        c.Set(c.mVtxArray.offsets[0], mTriangle, kDirtyVtxArray, 0x8);
        // Three floats of 4 bytes make the 12-byte stride; a vertex here is a position and nothing
        // else.
        c.Set(c.mVtxElem.strides[0], 12, kDirtyVtxElem, 0x1000);
        c.Set(c.mCommon.indexOffset, mTriangleIndices, kDirtyCommon, 0x10);
        c.Set(c.mCommon.index16, true, kDirtyCommon, 0x10);
        c.Set(c.mCommon.vertexCount, 3, kDirtyCommon, 0x20);
        GRCmdBufferMgr::DrawElements(true);
        return RunMain();
    }

    uint32_t mTriangle = 0, mTriangleIndices = 0;
};

TEST_F(GRRenderMaterialTest, ColourChannelsBecomeBytes)
{
    // 0.25 gives 64 and 0.5 gives 128, where cutting 255 times the value would give 63 and 127.
    // The last three kinds of input fix the ends: 1.5 stays at 255, -0.5 stays at 0, and 0.99999
    // must not run over into 256. The alpha reference converts differently: there 0.5 becomes 127.
    const std::pair<float, uint32_t> cases[] = {{0.5f, 128}, {0.99999f, 255}, {1.5f, 255}, {0.25f, 64},
                                                {0.0f, 0},   {-0.5f, 0},      {0.999f, 255}};
    for (const auto& [value, byte] : cases)
        EXPECT_EQ(GRRenderMaterial::ColorByte(value), byte) << value;
}

TEST_F(GRRenderMaterialTest, AnimatedColoursAndIntensityGoToTheirStagesOfACopy)
{
    ContextDesc context;
    context.stageCount = 3;
    context.colorAnimMap = 0x0021; // colour 0 to stage 1, colour 1 to stage 2
    context.intensity = 0x10;      // stage 0, divided by 2^1
    // A recognisable start value: the animated colour has to replace it in the cache, while the
    // material itself must still hold it after End.
    context.stages[1].constant = 0x11111111;
    GRMaterial* material = MakeMaterial(context);
    // Taken by value before Begin. The memcmp after End compares the whole context, so a write to
    // a field other than the constants would be noticed too.
    const CMMaterialContext3DS before = material->GetContext(CM_MATERIAL_CONTEXT_NORMAL);

    ANMaterialAnimResult result{};
    // Bits 0 and 1 announce colours 0 and 1; the intensity has a bit of its own. Values whose bit
    // is clear are not meant to be applied, which the second half relies on when it leaves the
    // colours in place.
    result.muiMask = 0x1 | 0x2 | ANMaterialAnimResult::kMaskIntensity;
    const float colours[2][4] = {{0.5f, 0.5f, 0.5f, 0.99999f}, {1.0f, 0.0f, 0.25f, 0.5f}};
    std::memcpy(result.mafColors, colours, sizeof colours);
    result.mfIntensity = 3.0f;
    GRRenderMaterialParams params = Params(material);
    params.mpAnimResult = &result;
    GRRenderMaterial().Begin(&params);
    const GRCombinerState& c = Cache().mCombiner;
    // The first channel goes to the highest byte and the fourth to the lowest. Colour 1 shows the
    // order best: 1.0, 0.0, 0.25, 0.5 become FF, 00, 40, 80.
    EXPECT_EQ(c.stages[1].constant, 0x808080FFu);
    EXPECT_EQ(c.stages[2].constant, 0xFF004080u);
    EXPECT_EQ(c.stages[0].constant, 0xFFFFFFFFu) << "3.0 / 2 clamped to 1.0 in all four channels";
    GRRenderMaterial().End(&params);
    EXPECT_EQ(std::memcmp(&before, &material->GetContext(CM_MATERIAL_CONTEXT_NORMAL), sizeof before), 0)
        << "the shared material keeps its own colours";

    result.muiMask = ANMaterialAnimResult::kMaskIntensity;
    result.mfIntensity = 1.0f;
    // Stage 0 again but with a shift of 0, so the intensity of 1.0 is not divided by the material.
    // Without bloom it would fill the constant with FF; the expected 80 in each channel can only
    // come from the halving.
    context.intensity = 0x00;
    GRMaterial* bright = MakeMaterial(context);
    WhileRecording(GOCameraImp::kPostFxBloom, [&](GRMainCamera*) {
        // Params names no camera, so the bloom setting has to be found through the camera that is
        // being recorded.
        GRRenderMaterialParams bloom = Params(bright);
        bloom.mpAnimResult = &result;
        GRRenderMaterial().Begin(&bloom);
        EXPECT_EQ(Cache().mCombiner.stages[0].constant, 0x80808080u) << "bloom halves 1.0 to 128";
        GRRenderMaterial().End(&bloom);
    });
}

TEST_F(GRRenderMaterialTest, OneAnimatedTransformSendsIdentityRowsForTheOthers)
{
    romwriter::MaterialDesc desc;
    // UV sets are listed by texture slot, while the shader wants them by texture unit. Unit 0
    // reads slot 0 and gets set 2; unit 1 reads slot 2 and gets set 1. Slot 1 with its set 0 is
    // skipped, so using the unit number as the slot would give 0 for unit 1.
    desc.uvSets = {2, 0, 1};
    ContextDesc context;
    context.textureCount = 2;
    context.unitSlots = {0, 2, 255};
    desc.contexts[0] = context.Encode();
    desc.secondFlags = GRMaterialImp::kSecondFlagFade;
    desc.flags = GRMaterialImp::kFlagUnlit;
    GRMaterial* material = MakeMaterial(desc);

    ANMaterialAnimResult result{};
    // The shift binds tighter than the bitwise or: this is the bit of transform 1 together with
    // the parameter bit. Transforms 0 and 2 stay unannounced and must come out as identity rows.
    result.muiMask = ANMaterialAnimResult::kMaskTransform0 << 1 | ANMaterialAnimResult::kMaskParams;
    BUMatrix& m = result.maTransforms[1];
    // Each element spells its own row and column, so 21 is row 2, column 1. A transposed upload
    // would show up as 0, 1, 2, 3 in constant 18 in place of 0, 10, 20, 30.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = float(10 * r + c);
    result.mafParams[ANMaterialAnimResult::kParamFade] = 0.25f;
    GRRenderMaterial().SetVShaderConstants(CM_MATERIAL_CONTEXT_NORMAL, material, &result);
    RunMain();
    EXPECT_EQ(Uniform(16), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(Uniform(17), (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(Uniform(18), (std::vector<float>{0, 10, 20, 30})) << "the first column as a row";
    EXPECT_EQ(Uniform(19), (std::vector<float>{1, 11, 21, 31}));
    EXPECT_EQ(Uniform(20), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(Uniform(21), (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(Uniform(22), (std::vector<float>{2, 1, 0, 1})) << "UV sets of slots 0 and 2; w: a transform moves";
    EXPECT_EQ(Uniform(23), (std::vector<float>{0, 1, 0.75f, 0})) << "unlit, fading to 1 - 0.25";

    // The parameter bit is gone from the mask, although the 0.25 is still stored in the result.
    result.muiMask = ANMaterialAnimResult::kMaskTransform0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.maTransforms[0].m[r][c] = -1.0f;
    // Two uploads run before the list does. The first leaves -1 in the rows of unit 0 and the
    // second, without an animation, must not touch them; finding -1 afterwards proves that it sent
    // no rows. The zero in the last component of constant 22 then says that no transform moves.
    GRRenderMaterial().SetVShaderConstants(CM_MATERIAL_CONTEXT_NORMAL, material, &result);
    GRRenderMaterial().SetVShaderConstants(CM_MATERIAL_CONTEXT_NORMAL, material, nullptr);
    RunMain();
    EXPECT_EQ(Uniform(16), (std::vector<float>{-1, -1, -1, -1})) << "nothing animated: no transform rows";
    EXPECT_EQ(Uniform(22)[3], 0.0f);
    EXPECT_EQ(Uniform(23), (std::vector<float>{0, 1, 0, 0}));
}

TEST_F(GRRenderMaterialTest, DepthBlendAndAlphaTestFollowTheMaterialUnlessOverridden)
{
    // One row of the table: the material's own settings, the overrides given for the draw, and the
    // cache state expected between Begin and End.
    struct Case {
        const char* name;
        uint32_t materialFlags, depthFlags;
        uint8_t alphaRef;
        float animatedRef; // < 0: no animation result
        bool test, write, alphaTest;
        uint8_t ref;
    };
    const uint32_t noTest = GRMaterialImp::kFlagNoDepthTest, write = GRMaterialImp::kFlagDepthWrite;
    // Depth flags of 0 leave the choice to the material. 5 turns writing on where the material has
    // it off, and 3 turns off both the test and a write the material asks for. An animated
    // reference replaces the material's 40: 0.5 times 255 is 127.5, cut to 127, while 0.0 switches
    // the alpha test off altogether.
    const Case cases[] = {
        {"material's own", 0, 0, 0, -1, true, false, false, 0},
        {"material writes, no test", noTest | write, 0, 0, -1, false, true, false, 0},
        {"forced write", 0, 5, 0, -1, true, true, false, 0},
        {"forced no test, no write", write, 3, 0, -1, false, false, false, 0},
        {"alpha reference", 0, 0, 40, -1, true, false, true, 40},
        {"animated alpha reference", 0, 0, 40, 0.5f, true, false, true, 127},
        {"animated to zero", 0, 0, 40, 0.0f, true, false, false, 0},
    };
    for (const Case& c : cases) {
        romwriter::MaterialDesc desc;
        desc.flags = c.materialFlags;
        desc.alphaRef = c.alphaRef;
        desc.blend = CM_BLEND_ALPHA;
        GRRenderMaterialParams params = Params(MakeMaterial(desc));
        params.muiDepthFlags = c.depthFlags;
        ANMaterialAnimResult result{};
        result.muiMask = ANMaterialAnimResult::kMaskParams;
        result.mafParams[ANMaterialAnimResult::kParamAlphaRef] = c.animatedRef;
        // With a negative animatedRef the result is not passed at all, so the -1 stored in it just
        // above is never read as a reference.
        params.mpAnimResult = c.animatedRef >= 0 ? &result : nullptr;
        // End may leave the old reference in the cache. Clearing it keeps the rows independent:
        // the last one expects 0 and would otherwise start from the 127 of the row before.
        Cache().mFB.alphaRef = 0;
        GRRenderMaterial().Begin(&params);
        const GRFrameBufferState& fb = Cache().mFB;
        EXPECT_EQ(fb.depthTest, c.test) << c.name;
        EXPECT_EQ(fb.depthWrite, c.write) << c.name;
        // The comparison function is the same in each row, including those where the test is off.
        EXPECT_EQ(fb.depthFunction, 5) << c.name;
        EXPECT_EQ(fb.alphaTest, c.alphaTest) << c.name;
        EXPECT_EQ(fb.alphaRef, c.ref) << c.name;
        EXPECT_EQ((std::vector<int>{fb.rgbEquation, fb.srcRgb, fb.dstRgb}), (std::vector<int>{0, 6, 7})) << c.name;
        GRRenderMaterial().End(&params);
    }
}

TEST_F(GRRenderMaterialTest, BlendModesSetTheColourEquationOnly)
{
    // Indexed by blend mode, each row being equation, source factor and destination factor. The
    // modes are set one after another with no reset between them, so mode 3 also has to bring the
    // equation back from 2 to 0.
    const std::vector<int> expected[] = {{0, 1, 0}, {0, 6, 1}, {2, 6, 1}, {0, 6, 7}};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        GRRenderMaterial().SetBlend(CMStageBlends_e(mode), 0);
        const GRFrameBufferState& fb = Cache().mFB;
        EXPECT_EQ((std::vector<int>{fb.rgbEquation, fb.srcRgb, fb.dstRgb}), expected[mode]) << int(mode);
        EXPECT_EQ((std::vector<int>{fb.alphaEquation, fb.srcAlpha, fb.dstAlpha}), (std::vector<int>{0, 1, 0}));
    }
}

TEST_F(GRRenderMaterialTest, ANeverFoggedMaterialTurnsFogOffForItsOwnDrawOnly)
{
    GRMaterial* fogged = MakeMaterial(ContextDesc{});
    GRMaterial* clear = MakeMaterial(ContextDesc{}, GRMaterialImp::kFlagNeverFogged);
    WhileRecording(GOCameraImp::kPostFxFog, [&](GRMainCamera* camera) {
        // The third draw repeats the first, to show that the material without fog left nothing
        // behind for its successor.
        const std::pair<GRMaterial*, uint8_t> draws[] = {{fogged, 5}, {clear, 0}, {fogged, 5}};
        for (const auto& [material, mode] : draws) {
            GRRenderMaterialParams params = Params(material);
            params.mpCamera = camera;
            GRRenderMaterial().Begin(&params);
            EXPECT_EQ(Cache().mFB.fogMode, mode);
            GRRenderMaterial().End(&params);
            EXPECT_EQ(Cache().mFB.fogMode, 5) << "fog is back after the draw";
            // The flag is static and outlives the renderer object. Left set, it would carry over
            // into the next Begin and End pair.
            EXPECT_FALSE(GRRenderMaterial::smbReenableFog);
        }
    });
}

TEST_F(GRRenderMaterialTest, TheFlatColourContextTakesTheContextColourAndNoLights)
{
    romwriter::MaterialDesc desc;
    ContextDesc flat;
    flat.stageCount = 2;
    // Both contexts get the same contents, so the differences seen below come from which context
    // is chosen and not from its data.
    desc.contexts[CM_MATERIAL_CONTEXT_NORMAL] = desc.contexts[CM_MATERIAL_CONTEXT_FLAT_COLOR] = flat.Encode();
    // Names the stage whose constant receives muiContextColor when the flat colour context is
    // drawn.
    desc.context2Stage = 1;
    GRMaterial* material = MakeMaterial(desc);
    const GRLight light{&MakeLight(0x10, {1, 1, 1}, 1.0f, {0, 0, 0})};
    // The selection holds a bare pointer to the light, so both have to stay in scope until the
    // last End.
    GRLightSelection selection;
    selection.mapLights[0] = &light;
    selection.muiLightCount = 1;

    GRRenderMaterialParams params = Params(material);
    params.mContext = CM_MATERIAL_CONTEXT_FLAT_COLOR;
    params.muiContextColor = 0xFF0000FF;
    params.mpLightSelection = &selection;
    GRRenderMaterial().Begin(&params);
    EXPECT_EQ(Cache().mCombiner.stages[1].constant, 0xFF0000FFu);
    EXPECT_FALSE(Cache().mLightCommon.enabled);
    EXPECT_EQ(GRRenderLighting::smppUploadedLights[0], nullptr) << "no light was uploaded";
    GRRenderMaterial().End(&params);

    params.mContext = CM_MATERIAL_CONTEXT_NORMAL;
    // Stage scales are stored as powers of two: level 2 becomes a scale of 2, which multiplies by
    // 4.
    selection.mucRangeLevel = 2;
    GRRenderMaterial().Begin(&params);
    EXPECT_TRUE(Cache().mLightCommon.enabled);
    EXPECT_EQ(Cache().mCombiner.stages[0].rgbScale, 2) << "the lighting-scale stage (0) brings x4 back";
    GRRenderMaterial().End(&params);
}

TEST_F(GRRenderMaterialTest, EndPutsBackEveryGroupBeginChanged)
{
    romwriter::MaterialDesc desc;
    desc.flags = GRMaterialImp::kFlagPolygonOffset;
    desc.alphaRef = 20;
    desc.blend = CM_BLEND_ADDITIVE;
    desc.textures = {kPerDrawTextureId, 0, 0};
    desc.uvSets = {0, 255, 255};
    ContextDesc context;
    context.textureCount = 1;
    context.unitSlots = {0, 255, 255};
    context.stageCount = 3;
    context.bufferColor = 0x12345678;
    // The same unusual values go into each stage, so that stages 0 to 2 differ from the defaults
    // in sources, operands, modes and scales and End has something to undo in each.
    for (CombinerDesc& stage : context.stages)
        stage = {0xAABBCCDD, 0x321, 0x123, 0x111, 0x222, 0x11, 0x21};
    desc.contexts[0] = context.Encode();
    GRMaterial* material = MakeMaterial(desc);
    RZTexture* lightMap = MakeTexture(32);
    const GRLight light{&MakeLight(0x10, {1, 1, 1}, 1.0f, {0, 0, 0})};
    GRLightSelection selection;
    selection.mapLights[0] = &light;
    selection.muiLightCount = 1;

    // The reference for the whole test, recorded before the material is set. The newest record is
    // at the back of the list.
    const host::DrawRecord plain = DrawTriangle().back();
    GRRenderMaterialParams params = Params(material);
    params.mpPerDrawTexture = lightMap;
    params.mpLightSelection = &selection;
    GRRenderMaterial().Begin(&params);
    const host::DrawRecord during = DrawTriangle().back();
    EXPECT_EQ(during.textures[0].address, TextureAddress(lightMap));
    EXPECT_NE(during.combiners[1].sources, plain.combiners[1].sources);
    EXPECT_NE(during.alphaTest, plain.alphaTest);
    EXPECT_NE(during.blend, plain.blend);
    EXPECT_TRUE(Cache().mCommon.polygonOffset);
    EXPECT_EQ(Cache().mCommon.polygonOffsetUnits, GRRenderMaterial::kPolygonOffsetUnits);
    GRRenderMaterial().End(&params);

    const host::DrawRecord after = DrawTriangle().back();
    // Stage 0 is left out of this loop; only its scales are compared, just below.
    for (unsigned s = 1; s < 6; ++s) {
        EXPECT_EQ(after.combiners[s].sources, plain.combiners[s].sources) << s;
        EXPECT_EQ(after.combiners[s].operands, plain.combiners[s].operands) << s;
        EXPECT_EQ(after.combiners[s].modes, plain.combiners[s].modes) << s;
        EXPECT_EQ(after.combiners[s].scales, plain.combiners[s].scales) << s;
    }
    EXPECT_EQ(after.combiners[0].scales, plain.combiners[0].scales);
    EXPECT_EQ(after.textures[0].enabled, plain.textures[0].enabled);
    EXPECT_EQ(after.textures[0].address, 0u);
    // Bit 0 is the switch of the alpha test. The remaining bits are masked off because End need
    // not clear the reference.
    EXPECT_EQ(after.alphaTest & 1, plain.alphaTest & 1) << "the test is off (its reference may stay)";
    EXPECT_EQ(after.depthColorMask, plain.depthColorMask);
    EXPECT_FALSE(Cache().mCommon.polygonOffset);
    EXPECT_FALSE(Cache().mLightCommon.enabled);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderMaterialTest, APerDrawTexturesMultiplierScalesItsStageOnlyForTwoAndFour)
{
    romwriter::MaterialDesc desc;
    desc.textures = {kPerDrawTextureId, 0, 0};
    ContextDesc context;
    context.textureCount = 1;
    context.unitSlots = {0, 255, 255};
    context.stageCount = 2;
    context.perDrawStage = 1;
    // The material asks for no scaling of its own, so a scale found in stage 1 comes from the
    // texture's multiplier.
    context.stages[1].scales = 0x00;
    desc.contexts[0] = context.Encode();
    GRMaterial* material = MakeMaterial(desc);
    // Multiplier 2 is stored as scale 1 and 4 as scale 2. 1, 3 and 8 leave the scale at 0, so 8 is
    // not treated as the next power of two.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {8, 0}};
    for (const auto& [multiplier, scale] : cases) {
        GRRenderMaterialParams params = Params(material);
        params.mpPerDrawTexture = MakeTexture(8, multiplier);
        GRRenderMaterial().Begin(&params);
        EXPECT_EQ(Cache().mCombiner.stages[1].rgbScale, scale) << int(multiplier);
        EXPECT_EQ(Cache().mCombiner.stages[1].alphaScale, 0) << int(multiplier);
        GRRenderMaterial().End(&params);
    }
}

TEST_F(GRRenderMaterialTest, StageIndicesPastTheStageCountAreIgnored)
{
    romwriter::MaterialDesc desc;
    desc.context2Stage = 9;
    ContextDesc context;
    context.stageCount = 2;
    // The lowest four bits send colour 0 to stage 5 and the next four send colour 1 to stage 15.
    // With two stages in use both are out of range, as are stage 7 for the intensity, 6 for the
    // per-draw texture and 9 for the context colour.
    context.colorAnimMap = 0x00F5;
    context.intensity = 0x07;
    context.perDrawStage = 6;
    desc.contexts[0] = desc.contexts[2] = context.Encode();
    GRMaterial* material = MakeMaterial(desc);
    ANMaterialAnimResult result{};
    result.muiMask = 0x3 | ANMaterialAnimResult::kMaskIntensity;
    result.mfIntensity = 1.0f;
    // A copy of the whole cache from before the first Begin; both passes of the loop are measured
    // against it.
    const GRCmdCache before = Cache();
    for (CM3DSMaterialContexts_e which : {CM_MATERIAL_CONTEXT_NORMAL, CM_MATERIAL_CONTEXT_FLAT_COLOR}) {
        GRRenderMaterialParams params = Params(material);
        params.mContext = which;
        params.mpAnimResult = &result;
        params.mpPerDrawTexture = MakeTexture(8, 4);
        params.muiContextColor = 0x12345678;
        GRRenderMaterial().Begin(&params);
        // Checked before End, which could hide a stray write by restoring defaults. Stage 5 lies
        // inside the compared range, so the animated colour aimed at it would be seen here.
        for (unsigned s = 2; s < 6; ++s)
            EXPECT_EQ(std::memcmp(&Cache().mCombiner.stages[s], &before.mCombiner.stages[s], sizeof(GRCombinerStage)),
                      0)
                << s;
        GRRenderMaterial().End(&params);
    }
}

} // namespace

} // namespace GRRenderMaterialTest_cpp

/*
 * Turns a material, one of its contexts and its animation results into GPU state for a draw, and
 * puts back afterwards what would leak into the next one. Begin settles the lights first, since
 * the combiners need to know whether the draw is lit, then sets textures, combiner stages, normal
 * map, shader constants, depth, blending and fog. Most state goes through the shared command
 * cache, while shader constants go straight to the command buffer. Begin and End must be paired
 * with the same parameters: End reads the context and material flags again to decide what to
 * reset, and a static flag carries the suspended fog between them.
 */
#include "Engine/Graphics/3ds/GRRenderMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANMaterialAnimResult.h"
#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/RZTexture.h"

using namespace GRRenderState;

// True from a Begin that switched the fog off until the End that switches it on again, so
// materials cannot be nested.
bool GRRenderMaterial::smbReenableFog = false;

namespace {

constexpr uint32_t kNibble = 4, kNibbleMask = 0xF;
constexpr unsigned kCombinerInputs = 3;
// Stages 1-4 latch into the combiner buffer; the update byte has their
// colour flags in bits 0-3 and alpha flags in bits 4-7.
constexpr unsigned kFirstBufferStage = 1, kLastBufferStage = 4, kAlphaUpdateShift = 4;
constexpr float kColorSaturated = 0.99999f;
constexpr float kColorSteps = 256.0f;
constexpr float kAlphaRefScale = 255.0f;
constexpr uint32_t kAllChannels = 0x01010101u;
// The vertex shader animates the first three texture matrices.
constexpr unsigned kAnimatedTransforms = 3;
constexpr uint32_t kRedShift = 24, kGreenShift = 16, kBlueShift = 8;
// Texture format whose normal map carries only x and y.
constexpr uint8_t kFormatHilo8 = 6;
// Brightness multipliers of a per-draw texture and their colour scales.
constexpr uint8_t kMultiplierX2 = 2, kMultiplierX4 = 4;
constexpr uint8_t kScaleX1 = 0, kScaleX2 = 1, kScaleX4 = 2;
// Blend equations and factors.
constexpr uint8_t kEquationAdd = 0, kEquationReverseSubtract = 2;
constexpr uint8_t kFactorZero = 0, kFactorOne = 1, kFactorSrcAlpha = 6, kFactorOneMinusSrcAlpha = 7;

constexpr float kIdentityRows[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};

struct BlendSetting {
    uint8_t equation, source, destination;
};
// Indexed by the blend mode, so the order must follow the enumeration. With s the source, a its
// alpha and d the destination, the rows give s, s * a + d, d - s * a, and s * a + d * (1 - a).
constexpr BlendSetting kBlends[] = {
    {kEquationAdd, kFactorOne, kFactorZero},
    {kEquationAdd, kFactorSrcAlpha, kFactorOne},
    {kEquationReverseSubtract, kFactorSrcAlpha, kFactorOne},
    {kEquationAdd, kFactorSrcAlpha, kFactorOneMinusSrcAlpha},
};

const CMMaterialContext3DS& ContextOf(const GRRenderMaterialParams* params)
{
    return params->mpMaterial->GetContext(params->mContext);
}

// The texture a slot shows in this draw, when it has one that is loaded.
RZTexture* SlotTexture(const GRRenderMaterialParams* params, unsigned slot)
{
    // A slot marked per-draw shows the caller's texture and does not fall back to the material's
    // own when that is null. An out-of-range slot or an unloaded texture gives null, so callers
    // can pass a slot number straight from the material and test the result.
    const GRMaterial& material = *params->mpMaterial;
    if (slot >= GRMaterialImp::kSlots)
        return nullptr;
    RZTexture* texture = (material.GetSlotFlags(slot) & GRMaterialImp::kSlotPerDrawTexture)
                             ? params->mpPerDrawTexture
                             : static_cast<RZTexture*>(material.GetTexture(slot));
    return texture != nullptr && texture->IsResLoaded(false) ? texture : nullptr;
}

// Red is in the top byte and alpha in the lowest: (1, 0.5, 0, 1) gives 0xFF8000FF.
uint32_t PackColor(const float (&rgba)[4])
{
    return GRRenderMaterial::ColorByte(rgba[0]) << kRedShift | GRRenderMaterial::ColorByte(rgba[1]) << kGreenShift |
           GRRenderMaterial::ColorByte(rgba[2]) << kBlueShift | GRRenderMaterial::ColorByte(rgba[3]);
}

// The colour scale a per-draw texture asks for through its brightness
// multiplier (header byte 7): x2 and x4; anything else leaves the stage alone.
bool MultiplierScale(RZTexture* texture, uint8_t& scale)
{
    const GRTexture* gpu = texture->GetTexture(false);
    if (gpu == nullptr)
        return false;
    const uint8_t multiplier = gpu->GetHeader().mucByte7;
    if (multiplier != kMultiplierX2 && multiplier != kMultiplierX4)
        return false;
    scale = multiplier == kMultiplierX2 ? kScaleX2 : kScaleX4;
    return true;
}

// The first two columns of a row-vector texture transform, each as a row.
void TransformRows(const BUMatrix& m, float (&rows)[2][4])
{
    // A transformed coordinate is the dot product of the input with one matrix column, so a column
    // is laid out as one constant row. The columns past the second do not affect u and v.
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned r = 0; r < 4; ++r)
            rows[c][r] = m.m[r][c];
}

} // namespace

// Scales by 256 and truncates, so 0.5 gives 128 and 0.25 gives 64. Values from kColorSaturated up
// return 255 directly, as 1.0 would otherwise give 256 and spill into the next channel once
// packed. Negatives and NaN give 0.
uint32_t GRRenderMaterial::ColorByte(float value)
{
    if (value >= kColorSaturated)
        return 255;
    return value > 0.0f ? uint32_t(value * kColorSteps) : 0;
}

void GRRenderMaterial::Begin(const GRRenderMaterialParams* params) const
{
    const GRMaterial& material = *params->mpMaterial;
    const bool flat = params->mContext == CM_MATERIAL_CONTEXT_FLAT_COLOR;
    GRRenderLightingParams lighting;
    // A null selection makes the lighting pass switch itself off and stops SetCombiners from
    // applying the lighting scale.
    if (!flat && !(material.GetFlags() & GRMaterialImp::kFlagUnlit))
        lighting.mpSelection = params->mpLightSelection;
    GRRenderLighting().Begin(&lighting);
    BindTextures(params);
    SetCombiners(params, lighting.mpSelection);
    SetNormalMap(params);
    SetVShaderConstants(params->mContext, &material, params->mpAnimResult);
    SetDepth(params);
    // Set here only for materials with the flag; End clears it under the same test.
    if (material.GetFlags() & GRMaterialImp::kFlagPolygonOffset) {
        GRCmdCache& c = Cache();
        c.Set(c.mCommon.polygonOffset, true, kDirtyCommon, kCommonDepthMap);
        c.Set(c.mCommon.polygonOffsetUnits, kPolygonOffsetUnits, kDirtyCommon, kCommonDepthMap);
    }
    unsigned alphaRef = material.GetAlphaRef();
    const ANMaterialAnimResult* result = params->mpAnimResult;
    // An animated reference replaces the material's own: 0.5 gives 127. The clamp keeps it in
    // 0..255 before the cast.
    if (result != nullptr && (result->muiMask & ANMaterialAnimResult::kMaskParams))
        alphaRef = unsigned(std::clamp(kAlphaRefScale * result->mafParams[ANMaterialAnimResult::kParamAlphaRef], 0.0f,
                                       kAlphaRefScale));
    SetBlend(material.GetBlendMode(), alphaRef);
    // The flag is raised only if fog was active, so End does not switch on fog that was off before
    // this draw.
    if (gpGraphicsMgrPtr->IsFogActive() && (material.GetFlags() & GRMaterialImp::kFlagNeverFogged)) {
        smbReenableFog = true;
        gpGraphicsMgrPtr->SetFog(nullptr);
    }
}

void GRRenderMaterial::BindTextures(const GRRenderMaterialParams* params) const
{
    const CMMaterialContext3DS& context = ContextOf(params);
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    for (unsigned unit = 0; unit < context.mucTextureCount; ++unit) {
        const unsigned slot = context.maucUnitSlots[unit];
        RZTexture* texture = SlotTexture(params, slot);
        // A unit whose texture is missing or not yet loaded is skipped, and the draw goes on
        // without it.
        if (texture != nullptr)
            renderer.SetTexture(texture->GetTexture(false), unit, params->mpMaterial->GetUVAddressing(slot));
    }
}

void GRRenderMaterial::SetNormalMap(const GRRenderMaterialParams* params) const
{
    const GRMaterial& material = *params->mpMaterial;
    const unsigned slot = material.GetNormalMapSlot();
    // Flat-colour draws use no normal map, and a slot filled by the caller's per-draw texture
    // cannot supply one. The bump state then stays as it was.
    if (params->mContext == CM_MATERIAL_CONTEXT_FLAT_COLOR || !(material.GetFlags() & GRMaterialImp::kFlagNormalMap) ||
        slot >= GRMaterialImp::kSlots || (material.GetSlotFlags(slot) & GRMaterialImp::kSlotPerDrawTexture))
        return;
    RZTexture* texture = SlotTexture(params, slot);
    const GRTexture* gpu = texture != nullptr ? texture->GetTexture(false) : nullptr;
    if (gpu == nullptr)
        return;
    GRCmdCache& c = Cache();
    GRLightCommonState& l = c.mLightCommon;
    c.Set(l.bumpMode, kBumpNormalMap, kDirtyLightCommon, kLightConfig0);
    c.Set(l.bumpUnit, slot, kDirtyLightCommon, kLightConfig0);
    // This format stores two components, so the third has to be rebuilt from them.
    c.Set(l.renormalise, gpu->GetHeader().mucPixelFormat == kFormatHilo8, kDirtyLightCommon, kLightConfig0);
}

void GRRenderMaterial::SetDepth(const GRRenderMaterialParams* params) const
{
    using P = GRRenderMaterialParams;
    // Override bits say whether the caller decides, and value bits say what. With
    // kDepthOverrideWrite set and kDepthWriteValue clear, depth is not written even if the
    // material asks for it, while the test still follows the material. The material flags have
    // opposite senses: testing is on unless refused, writing is off unless requested.
    const uint32_t flags = params->muiDepthFlags;
    const uint32_t materialFlags = params->mpMaterial->GetFlags();
    const bool test =
        (flags & P::kDepthOverrideTest) ? (flags & P::kDepthTestValue) != 0 : !(materialFlags & GRMaterialImp::kFlagNoDepthTest);
    const bool write = (flags & P::kDepthOverrideWrite) ? (flags & P::kDepthWriteValue) != 0
                                                        : (materialFlags & GRMaterialImp::kFlagDepthWrite) != 0;
    Cache().SetZMode(test, kDepthLessEqual, write);
}

void GRRenderMaterial::SetCombiners(const GRRenderMaterialParams* params, const GRLightSelection* selection) const
{
    const CMMaterialContext3DS& context = ContextOf(params);
    // The limit keeps the copy below in bounds. The stage numbers read from the context are each
    // compared with this count before use.
    const unsigned stages = std::min<unsigned>(context.mucStageCount, CMMaterialContext3DS::kMaxStages);
    GRCmdCache& c = Cache();
    c.Set(c.mCombiner.bufferColor, context.muiBufferColor, kDirtyCombiner, kCombBufferColor);

    // Changes go to a copy: the material is shared.
    const CMMaterialCombiner3DS* records = context.maCombiners;
    CMMaterialCombiner3DS copy[CMMaterialContext3DS::kMaxStages];
    const auto edit = [&](unsigned stage) -> CMMaterialCombiner3DS& {
        // The first edit copies the records and points the loop below at the copy; later edits add
        // to it. With no edit the material's records are read in place.
        if (records != copy) {
            std::copy(records, records + stages, copy);
            records = copy;
        }
        return copy[stage];
    };

    const ANMaterialAnimResult* result = params->mpAnimResult;
    if (result != nullptr) {
        for (unsigned k = 0; k < ANMaterialAnimResult::kColors; ++k) {
            // Each nibble names the stage for one animated colour: 0x21 sends colour 0 to stage 1
            // and colour 1 to stage 2. A nibble at or past the stage count drops that colour.
            const unsigned stage = (context.musColorAnimStageMap >> (kNibble * k)) & kNibbleMask;
            if ((result->muiMask & (ANMaterialAnimResult::kMaskColor0 << k)) && stage < stages)
                edit(stage).muiConstant = PackColor(result->mafColors[k]);
        }
        // The low nibble is the stage and the high nibble a power of two to divide by. For 0x12
        // and an intensity of 1.5, stage 2 gets 0.75, which is byte 192 and constant 0xC0C0C0C0;
        // with bloom it is halved to 0x60606060.
        const unsigned stage = context.mucIntensity & kNibbleMask;
        if ((result->muiMask & ANMaterialAnimResult::kMaskIntensity) && stage < stages) {
            float value = std::ldexp(result->mfIntensity, -int(context.mucIntensity >> kNibble));
            if (gpGraphicsMgrPtr->IsBloom())
                value *= 0.5f;
            // The multiplication repeats the byte in all four channels. This comes after the
            // colours, so intensity wins if both name the same stage.
            edit(stage).muiConstant = ColorByte(std::min(value, 1.0f)) * kAllChannels;
        }
    }
    uint8_t scale = kScaleX1;
    // Replaces both scales of the stage: the code goes in the low nibble for colour, and the zero
    // high nibble puts alpha at x1. A multiplier of 4 stores code 2.
    if (params->mpPerDrawTexture != nullptr && context.mucPerDrawTextureStage < stages &&
        MultiplierScale(params->mpPerDrawTexture, scale))
        edit(context.mucPerDrawTextureStage).mucScales = scale;

    // Must come before the overrides below, which change single fields in the cache and would be
    // overwritten by the records.
    for (unsigned s = 0; s < stages; ++s)
        SetCombiner(s, context.mucBufferUpdate, &records[s]);

    if (params->mContext == CM_MATERIAL_CONTEXT_FLAT_COLOR) {
        // The caller's colour replaces the constant of one stage, including any animated value
        // written to it.
        const unsigned stage = params->mpMaterial->GetContext2ColorStage();
        if (stage < stages)
            c.Set(c.mCombiner.stages[stage].constant, params->muiContextColor, kDirtyCombiner, kCombConstant0 << stage);
    } else if (selection != nullptr && selection->mucRangeLevel != 0 && context.mucLightingScaleStage < stages) {
        const unsigned stage = context.mucLightingScaleStage;
        // The level is used directly as a scale code, so 1 doubles the stage's colour and 2
        // multiplies it by four. It replaces a scale the record or a per-draw texture gave the
        // same stage.
        c.Set(c.mCombiner.stages[stage].rgbScale, selection->mucRangeLevel, kDirtyCombiner, kCombScales0 << stage);
    }
}

void GRRenderMaterial::SetCombiner(unsigned stage, uint8_t bufferUpdate, const CMMaterialCombiner3DS* record) const
{
    BU_ASSERT(stage < kGRCombinerStages, "combiner stage");
    GRCmdCache& c = Cache();
    if (stage >= kFirstBufferStage && stage <= kLastBufferStage) {
        // Stage 3 has bit 0x04: its colour flag is bit 2 of bufferUpdate and its alpha flag bit 6.
        // The cached bytes are shared by the four stages, so the other bits are carried over.
        const uint8_t bit = uint8_t(1u << (stage - 1));
        const auto flag = [bit](uint8_t bits, bool on) { return uint8_t(on ? bits | bit : bits & ~bit); };
        GRFrameBufferState& fb = c.mFB;
        c.Set(fb.combinerColorUpdate, flag(fb.combinerColorUpdate, bufferUpdate & bit), kDirtyFrameBuffer, kFBFog);
        c.Set(fb.combinerAlphaUpdate, flag(fb.combinerAlphaUpdate, (bufferUpdate >> kAlphaUpdateShift) & bit),
              kDirtyFrameBuffer, kFBFog);
    }
    GRCombinerStage& s = c.mCombiner.stages[stage];
    // The first input is in the lowest nibble: for 0x0123, inputs 0, 1 and 2 are 3, 2 and 1.
    const auto nibble = [](uint32_t packed, unsigned k) { return uint8_t((packed >> (kNibble * k)) & kNibbleMask); };
    for (unsigned k = 0; k < kCombinerInputs; ++k) {
        c.Set(s.rgbSources[k], nibble(record->musColorSources, k), kDirtyCombiner, kCombSources0 << stage);
        c.Set(s.alphaSources[k], nibble(record->musAlphaSources, k), kDirtyCombiner, kCombSources0 << stage);
        c.Set(s.rgbOperands[k], nibble(record->musColorOperands, k), kDirtyCombiner, kCombOperands0 << stage);
        c.Set(s.alphaOperands[k], nibble(record->musAlphaOperands, k), kDirtyCombiner, kCombOperands0 << stage);
    }
    // Colour is in the low nibble and alpha in the high one, as for the scales: 0x41 means colour
    // mode 1 and alpha mode 4.
    c.Set(s.rgbMode, nibble(record->mucModes, 0), kDirtyCombiner, kCombModes0 << stage);
    c.Set(s.alphaMode, nibble(record->mucModes, 1), kDirtyCombiner, kCombModes0 << stage);
    c.Set(s.constant, record->muiConstant, kDirtyCombiner, kCombConstant0 << stage);
    c.Set(s.rgbScale, nibble(record->mucScales, 0), kDirtyCombiner, kCombScales0 << stage);
    c.Set(s.alphaScale, nibble(record->mucScales, 1), kDirtyCombiner, kCombScales0 << stage);
}

void GRRenderMaterial::SetVShaderConstants(CM3DSMaterialContexts_e context, const GRMaterial* material,
                                           const ANMaterialAnimResult* result) const
{
    GRCmdBuffer& buffer = Buffer();
    float rows[kAnimatedTransforms][2][4];
    bool animated[kAnimatedTransforms] = {};
    bool any = false;
    for (unsigned t = 0; t < kAnimatedTransforms; ++t) {
        animated[t] = result != nullptr && (result->muiMask & (ANMaterialAnimResult::kMaskTransform0 << t));
        any = any || animated[t];
    }
    // The transforms are uploaded as one block of six rows, so a single animated one sends the
    // others too, filled with identity. With none animated nothing is sent, and the flag set below
    // is 0.
    if (any) {
        for (unsigned t = 0; t < kAnimatedTransforms; ++t) {
            if (animated[t])
                TransformRows(result->maTransforms[t], rows[t]);
            else
                std::memcpy(rows[t], kIdentityRows, sizeof rows[t]);
        }
        buffer.SetVShaderConstantF(kTexTransformConstant, &rows[0][0][0], 2 * kAnimatedTransforms);
    }

    const CMMaterialContext3DS& ctx = material->GetContext(context);
    // Zeroed first, so a unit that is unused or has an invalid slot reads UV set 0.
    float constants[2][4] = {};
    for (unsigned unit = 0; unit < ctx.mucTextureCount; ++unit) {
        const unsigned slot = ctx.maucUnitSlots[unit];
        if (slot < GRMaterialImp::kSlots)
            constants[0][unit] = float(material->GetUVSet(slot));
    }
    // Set after the loop because this component is the animated-transform flag and not a unit's UV
    // set.
    constants[0][3] = any ? 1.0f : 0.0f;
    const bool fade = (material->GetSecondFlags() & GRMaterialImp::kSecondFlagFade) != 0;
    constants[1][0] = (material->GetFlags() & GRMaterialImp::kFlagUnlit) ? 0.0f : 1.0f;
    constants[1][1] = fade ? 1.0f : 0.0f;
    // The animated parameter is inverted: 0.25 gives 0.75. Without the fade flag or an animation
    // the value is 0.
    constants[1][2] = fade && result != nullptr ? 1.0f - result->mafParams[ANMaterialAnimResult::kParamFade] : 0.0f;
    buffer.SetVShaderConstantF(kUVSetConstant, &constants[0][0], 2);
}

void GRRenderMaterial::SetBlend(CMStageBlends_e mode, unsigned alphaRef) const
{
    // Modes past the table do not occur in materials; they draw opaque.
    const BlendSetting& blend = kBlends[mode < std::size(kBlends) ? mode : CM_BLEND_OPAQUE];
    GRCmdCache& c = Cache();
    GRFrameBufferState& fb = c.mFB;
    c.Set(fb.rgbEquation, blend.equation, kDirtyFrameBuffer, kFBBlend);
    c.Set(fb.srcRgb, blend.source, kDirtyFrameBuffer, kFBBlend);
    c.Set(fb.dstRgb, blend.destination, kDirtyFrameBuffer, kFBBlend);
    c.UpdateFBCtrlColRead();
    // A reference of 0 means no alpha test, and the old reference is then left in the cache, where
    // it has no effect.
    c.Set(fb.alphaTest, alphaRef != 0, kDirtyFrameBuffer, kFBAlphaTest);
    if (alphaRef != 0)
        c.Set(fb.alphaRef, alphaRef, kDirtyFrameBuffer, kFBAlphaTest);
}

// Undoes Begin after the draws. It walks the same clamped number of stages, so stages this
// material did not set are not touched.
void GRRenderMaterial::End(const GRRenderMaterialParams* params) const
{
    GRRenderLighting().End();
    const CMMaterialContext3DS& context = ContextOf(params);
    const unsigned stages = std::min<unsigned>(context.mucStageCount, CMMaterialContext3DS::kMaxStages);
    GRCmdCache& c = Cache();
    for (unsigned s = 0; s < stages; ++s) {
        GRCombinerStage& stage = c.mCombiner.stages[s];
        // Stages after the first are made to take the previous stage's result for every input, so
        // one that the next material does not set passes the colour through. Stage 0 has no
        // previous stage and keeps its inputs.
        if (s != 0) {
            for (unsigned k = 0; k < kCombinerInputs; ++k) {
                c.Set(stage.rgbSources[k], kCombinerSourcePrevious, kDirtyCombiner, kCombSources0 << s);
                c.Set(stage.alphaSources[k], kCombinerSourcePrevious, kDirtyCombiner, kCombSources0 << s);
                c.Set(stage.rgbOperands[k], 0, kDirtyCombiner, kCombOperands0 << s);
                c.Set(stage.alphaOperands[k], 0, kDirtyCombiner, kCombOperands0 << s);
            }
            c.Set(stage.rgbMode, 0, kDirtyCombiner, kCombModes0 << s);
            c.Set(stage.alphaMode, 0, kDirtyCombiner, kCombModes0 << s);
        }
        // Done for stage 0 as well, since the lighting level or a per-draw texture may have raised
        // its scale.
        c.Set(stage.rgbScale, kScaleX1, kDirtyCombiner, kCombScales0 << s);
        c.Set(stage.alphaScale, kScaleX1, kDirtyCombiner, kCombScales0 << s);
    }
    for (unsigned unit = 0; unit < context.mucTextureCount && unit < kGRTextureUnits; ++unit)
        GRRenderer::UnbindTexture(unit);
    c.Set(c.mFB.alphaTest, false, kDirtyFrameBuffer, kFBAlphaTest);
    const GRMaterial& material = *params->mpMaterial;
    GRLightCommonState& l = c.mLightCommon;
    // Matches the flat-colour and flag tests in SetNormalMap, so the bump mode is cleared wherever
    // that method could have set it.
    if (params->mContext != CM_MATERIAL_CONTEXT_FLAT_COLOR && (material.GetFlags() & GRMaterialImp::kFlagNormalMap))
        c.Set(l.bumpMode, kBumpNone, kDirtyLightCommon, kLightConfig0);
    c.Set(l.tableD0, false, kDirtyLightCommon, kLightConfig1);
    c.Set(l.tableD1, false, kDirtyLightCommon, kLightConfig1);
    // Back to testing and writing depth, whatever the material or the caller's override chose.
    c.SetZMode(true, kDepthLessEqual, true);
    if (material.GetFlags() & GRMaterialImp::kFlagPolygonOffset)
        c.Set(c.mCommon.polygonOffset, false, kDirtyCommon, kCommonDepthMap);
    // The flag is cleared before the fog is set up again from the camera, so the next End does not
    // repeat it.
    if (smbReenableFog) {
        smbReenableFog = false;
        gpGraphicsMgrPtr->SetFog(params->mpCamera);
    }
}

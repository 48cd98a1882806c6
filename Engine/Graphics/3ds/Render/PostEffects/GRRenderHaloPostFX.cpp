/*
 * Draws a glow round haloed objects, using a full-size target F and two half-size ones, A and B.
 * Render sorts the visible objects into casters and hiders, then runs the steps in a fixed order,
 * as each relies on the target, viewport, combiners or write mask left by those before. Alpha
 * carries the halo's strength: inverted in F at first, upright in A, B and the upsampled F, where
 * the hider pass zeroes it under the objects before FinalBlend uses it as the blend weight.
 * Without a caster nothing is drawn.
 */
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderHaloPostFX.h"

#include <algorithm>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZGeometry.h"

using namespace GRPassState;
using PostFX = GRRenderPostEffects;

namespace {

constexpr float kByteMax = 255.0f;

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// A slot's geometry has been handled since its last change: an instance
// has seen its source's change count, any other object has nothing pending.
bool GeometryLinkCurrent(const GO3dObj& object, const GO3dObjGeomInfo& geometry)
{
    // An instance without instance infos counts as not current, so IsDrawable leaves it out.
    if (object.IsInstance())
        return object.geomInstanceInfos != nullptr &&
               object.geomInstanceInfos[0].seenChangeCount == geometry.changeCount;
    return geometry.pending == 0;
}

// The third source keeps its default; a caller whose mode adds has to set it, as HaloBlurBegin
// does.
Stage Weighted(uint8_t texture, uint8_t mode, uint32_t constant)
{
    Stage s;
    s.rgbSources[0] = s.alphaSources[0] = texture;
    s.rgbSources[1] = s.alphaSources[1] = kSrcConstant;
    s.rgbMode = s.alphaMode = mode;
    s.constant = constant;
    return s;
}

Stage Sample0()
{
    Stage s;
    s.rgbSources[0] = s.alphaSources[0] = kSrcTexture0;
    return s;
}

void DrawObjects(GO3dObj* const* objects, unsigned count, GRCamera* camera, unsigned mask, unsigned path)
{
    // The object's lastLod is taken as it stands; no level of detail is chosen here.
    for (unsigned i = 0; i < count; ++i)
        GRObjectDraw::Draw(objects[i], objects[i]->lastLod, camera, GRRenderHaloPostFX::kFade, mask, path);
}

// All three units read the same picture. It is the offsets given to the shader that turn them into
// three different taps.
void BindTaps(uint32_t source, uint32_t width, uint32_t height)
{
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit) {
        BindTarget(unit, source, width, height);
        SetUnitSize(unit, width, height);
    }
}

} // namespace

bool GRRenderHaloPostFX::IsDrawable(const GO3dObj& object, const GRCamera& camera)
{
    if ((object.flags & GOGameObj::kActiveNotRemovedMask) != GOGameObj::kFlagsFullyActive)
        return false;
    const GO3dObjSourceInfo* source = object.sourceInfo;
    // Only the first geometry is checked, and it stands for the whole object. The checks below
    // dereference it, so this one has to come first.
    if (source == nullptr || source->geomCount == 0 || source->geomInfos[0].geometry == nullptr)
        return false;
    const GO3dObjGeomInfo& geometry = source->geomInfos[0];
    if (!GeometryLinkCurrent(object, geometry) || !geometry.geometry->IsResLoadedQuick())
        return false;
    // One common bit between the two camera masks is enough: 0x5 against 0x4 passes, 0x2 against
    // 0x4 does not.
    const GRClipEntrySphereObj* entry = object.clipSphere.GetEntry();
    return entry != nullptr && (entry->muiRenderCamMask & camera.muiRenderCamMask) != 0;
}

bool GRRenderHaloPostFX::IsCaster(const GO3dObj& object)
{
    return (object.haloFlags & GO3dObjBC::kHaloShown) != 0;
}

uint32_t GRRenderHaloPostFX::SpreadByte(float spread)
{
    // Spread 1 gives 0.4167 and the byte 106. Three taps of that weight sum to about 1.25, so a
    // blur pass brightens the halo as well as widening it.
    const float k = std::clamp(spread * kSpreadScale, 0.0f, 1.0f);
    return uint32_t(k * kByteMax);
}

uint32_t GRRenderHaloPostFX::StrengthByte(float strength)
{
    // Strength 0.5 gives 127, and 2 gives 510, cut to 255. The lower limit is applied before the
    // conversion, because a negative float cannot be converted to an unsigned integer.
    return std::min(uint32_t(std::max(strength, 0.0f) * kByteMax), uint32_t(kByteMax));
}

void GRRenderHaloPostFX::SetupRTs(uint32_t* targets, uint16_t* fullSize, uint16_t* halfSize)
{
    fullSize[0] = uint16_t(PostFX::TargetWidth());
    fullSize[1] = uint16_t(PostFX::TargetHeight());
    halfSize[0] = uint16_t(fullSize[0] / 2);
    halfSize[1] = uint16_t(fullSize[1] / 2);
    // F, A and B lie one behind the other in the memory that bloom works in too, so bloom must be
    // finished by now. A 240 x 400 target puts A 96000 pixels behind F, and B another 24000 behind
    // A.
    targets[0] = PostFX::smuiRTAddr;
    targets[1] = targets[0] + uint32_t(fullSize[0]) * fullSize[1] * PostFX::kBytesPerPixel;
    targets[2] = targets[1] + uint32_t(halfSize[0]) * halfSize[1] * PostFX::kBytesPerPixel;
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    // Alpha has to be writable for all the passes up to the hiders, since it carries the strength.
    SetColorMask(kColorMaskRGBA);
    SetColorTarget(targets[1], halfSize[0], 2 * halfSize[1]);
    renderer.ClearColor(BURect(0.0f, 0.0f, float(2 * halfSize[1]), float(halfSize[0])), false, false,
                        GRRenderPostEffects::kBlack);
    // F is left as the current target, which RenderHaloCasters draws into without setting it. The
    // clear puts 255 into alpha, the colour's low byte, meaning that no strength has been taken
    // away yet.
    SetColorTarget(targets[0], fullSize[0], fullSize[1]);
    renderer.ClearColor(BURect(0.0f, 0.0f, float(fullSize[1]), float(fullSize[0])), false, false, kClearF);
}

void GRRenderHaloPostFX::RenderHaloCasters(GO3dObj* const* casters, unsigned count, GRMainCamera* camera)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    PostFX::SetFullViewport(*camera);
    // Colour is replaced, while the stored alpha is multiplied by 1 - strength and the source
    // alpha is ignored. Two casters of strength 0.5 over one pixel leave 0.25, which the
    // downsample turns into 0.75, so overlapping halos add up without passing 1.
    SetBlend(kFactorOne, kFactorZero, kFactorZero, kFactorOneMinusConstAlpha);
    renderer.BeginVtxAttribMaterial();
    for (unsigned i = 0; i < count; ++i) {
        // The strength sits in the blend colour, so each caster needs a draw of its own.
        SetBlendColor(StrengthByte(casters[i]->haloStrength));
        DrawObjects(&casters[i], 1, camera, kCasterPassFlags, kCasterPath);
    }
    renderer.EndVtxAttribMaterial();
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
}

void GRRenderHaloPostFX::HaloBlurBegin(const Mapping& mapping, float spread, GRMainCamera* camera,
                                       const uint16_t* halfSize)
{
    GRCmdCache& c = GRRenderState::Cache();
    // The address stays F's for the moment and only the size changes. DownsampleAndBlurV sets the
    // real target before anything is drawn.
    SetColorTarget(c.mFB.colorAddress, halfSize[0], halfSize[1]);
    PostFX::SetHalfViewport(*camera);
    PostFX::SetupFullScreen(mapping, PostFX::kWhite);
    c.SetZMode(true, kDepthAlways, false);
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit)
        ClearUnitSampling(unit);
    // The weight goes into all channels alike, so colour and strength are blurred by the same
    // amount.
    const uint32_t k = SpreadByte(spread) * GRRenderPostEffects::kEveryChannel;
    SetStage(0, Weighted(kSrcTexture0, kModeModulate, k));
    for (unsigned stage = 1; stage < GRRenderPostEffects::kTaps; ++stage) {
        Stage tap = Weighted(uint8_t(kSrcTexture0 + stage), kModeMultiplyAdd, k);
        // Each further tap adds texture x k to the result of the stage before it.
        tap.rgbSources[2] = tap.alphaSources[2] = kSrcPrevious;
        SetStage(stage, tap);
    }
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
}

// Shrinks and blurs in a single draw. The direction comes from the offsets argument alone, and
// Render passes the horizontal ones here.
void GRRenderHaloPostFX::DownsampleAndBlurV(uint32_t target, uint32_t source, const uint16_t* sourceSize,
                                            const uint16_t* targetSize, const Offsets& offsets)
{
    GRCmdCache& c = GRRenderState::Cache();
    SetColorTarget(target, targetSize[0], targetSize[1]);
    BindTaps(source, sourceSize[0], sourceSize[1]);
    PostFX::SetOffsets(offsets);
    // A receives the summed caster strength, not what F's alpha kept.
    for (unsigned stage = 0; stage < GRRenderPostEffects::kTaps; ++stage)
        c.Set(c.mCombiner.stages[stage].alphaOperands[0], kAlphaOpOneMinus, kDirtyCombiner,
              GRRenderState::kCombOperands0 << stage);
    GRCmdBufferMgr::DrawElements(true);
    // Only F holds inverted alpha. If the operand stayed on, each following blur would turn the
    // strength round again.
    for (unsigned stage = 0; stage < GRRenderPostEffects::kTaps; ++stage)
        c.Set(c.mCombiner.stages[stage].alphaOperands[0], 0, kDirtyCombiner, GRRenderState::kCombOperands0 << stage);
    // The passes that follow read A and B at their own size, so the units are prepared for that
    // here.
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit) {
        SetUnitFilters(unit, kFilterNearest, kFilterNearest);
        SetUnitSize(unit, targetSize[0], targetSize[1]);
    }
}

void GRRenderHaloPostFX::BlurDownsampled(uint32_t target, uint32_t source, const Offsets& offsets)
{
    // The size is taken from the framebuffer state that DownsampleAndBlurV left, so this works
    // only after it and for targets of that size. Source and target must differ.
    GRCmdCache& c = GRRenderState::Cache();
    SetColorTarget(target, c.mFB.width, c.mFB.height);
    BindTaps(source, c.mFB.width, c.mFB.height);
    PostFX::SetOffsets(offsets);
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderHaloPostFX::HaloBlurEnd()
{
    // Stage 0 and texture 0 are left as they are, because UpsampleBlurred sets both anew.
    for (unsigned stage = 1; stage < GRRenderPostEffects::kTaps; ++stage)
        SetStage(stage, Stage());
    GRRenderer::UnbindTexture(1);
    GRRenderer::UnbindTexture(2);
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit)
        SetUnitFilters(unit, kFilterLinear, kFilterMipLinear);
}

void GRRenderHaloPostFX::UpsampleBlurred(GRMainCamera* camera, uint32_t target, const uint16_t* size,
                                         uint32_t source)
{
    // The downsample has already used what the casters drew into F, so F can take the blurred
    // halo, colour and alpha together. The full-screen quad and mapping from HaloBlurBegin are
    // still in force.
    SetColorTarget(target, size[0], size[1]);
    PostFX::SetFullViewport(*camera);
    BindTarget(0, source, size[0] / 2, size[1] / 2);
    SetUnitFilters(0, kFilterLinear, kFilterNearest);
    SetStage(0, Sample0());
    PostFX::SetOffsets(PostFX::NoOffsets());
    GRCmdBufferMgr::DrawElements(true);
    // Stage 0 goes back to its constant sources before the hider pass draws objects.
    SetStageConstantSources(0);
    SetUnitFilters(0, kFilterLinear, kFilterMipLinear);
}

void GRRenderHaloPostFX::RenderHaloHiders(GO3dObj* const* casters, unsigned casterCount, GO3dObj* const* hiders,
                                          unsigned hiderCount, GRCamera* camera)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    SetColorMask(kColorMaskAlpha);
    // With both alpha factors zero, every pixel drawn gets alpha 0 and loses its halo. The mask
    // keeps the halo's colour untouched.
    SetBlend(kFactorOne, kFactorZero, kFactorZero, kFactorZero);
    renderer.BeginVtxAttribMaterial();
    DrawObjects(hiders, hiderCount, camera, kHiderPassFlags, kHiderPath);
    // Casters are cut out as well, which leaves the glow around them and not on top of them.
    DrawObjects(casters, casterCount, camera, kHiderPassFlags, kHiderPath);
    renderer.EndVtxAttribMaterial();
    // FinalBlend draws with this mask, so the frame's own alpha is not changed.
    SetColorMask(kColorMaskRGB);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
}

void GRRenderHaloPostFX::FinalBlend(const Mapping& mapping, uint32_t frameBuffer, uint32_t source, float intensity,
                                    uint32_t width, uint32_t height)
{
    GRCmdCache& c = GRRenderState::Cache();
    SetColorTarget(frameBuffer, width, height);
    // Objects were drawn since the last full-screen pass, so its shader and quad are set up again.
    PostFX::SetupFullScreen(mapping, PostFX::kWhite);
    PostFX::SetOffsets(PostFX::NoOffsets());
    BindTarget(0, source, width, height);
    SetUnitFilters(0, kFilterLinear, kFilterNearest);
    Stage blend = Sample0();
    blend.alphaSources[1] = kSrcConstant;
    blend.alphaMode = kModeModulate;
    // The blend weight is the halo's alpha times the intensity: 0.6 at intensity 0.5 gives about
    // 0.3, and the frame keeps 0.7. An intensity above 1 counts as 1.
    blend.constant = StrengthByte(std::min(intensity, 1.0f));
    SetStage(0, blend);
    SetBlend(kFactorSrcAlpha, kFactorOneMinusSrcAlpha, kFactorSrcAlpha, kFactorOneMinusSrcAlpha);
    c.SetZMode(true, kDepthAlways, false);
    GRCmdBufferMgr::DrawElements(true);

    SetStage(0, Stage());
    SetStageConstantSources(0);
    SetUnitFilters(0, kFilterLinear, kFilterMipLinear);
    GRRenderer::UnbindTexture(0);
    c.SetZMode(true, kDepthLessEqual, true);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
}

void GRRenderHaloPostFX::Render(GRCamera* camera, const PostFx_Halo& halo)
{
    GRGraphicsMgr& graphics = *gpGraphicsMgrPtr;
    const unsigned haloed = graphics.GetHaloedObjCount();
    if (haloed == 0)
        return;
    const unsigned bytes = haloed * sizeof(GO3dObj*);
    // Each list has room for the case that all haloed objects end up in it.
    auto** visible = static_cast<GO3dObj**>(WorkBuffer().Get(bytes));
    auto** casters = static_cast<GO3dObj**>(WorkBuffer().Get(bytes));
    auto** hiders = static_cast<GO3dObj**>(WorkBuffer().Get(bytes));
    unsigned casterCount = 0, hiderCount = 0;
    // If one of the lists could not be had, both counts stay 0 and the pass draws nothing.
    if (visible != nullptr && casters != nullptr && hiders != nullptr) {
        const unsigned count = graphics.GetVisibleHaloedObjs(visible, camera);
        for (unsigned i = 0; i < count; ++i) {
            if (!IsDrawable(*visible[i], *camera))
                continue;
            if (IsCaster(*visible[i]))
                casters[casterCount++] = visible[i];
            else
                hiders[hiderCount++] = visible[i];
        }
    }
    if (casterCount != 0) {
        // The cast is unchecked: a caller must pass a GRMainCamera whenever the halo effect is on.
        auto* main = static_cast<GRMainCamera*>(camera);
        uint32_t targets[kTargets];
        uint16_t fullSize[2], halfSize[2];
        SetupRTs(targets, fullSize, halfSize);
        RenderHaloCasters(casters, casterCount, main);
        const Mapping mapping = PostFX::MappingOf(*camera);
        HaloBlurBegin(mapping, halo.values[1], main, halfSize);
        const Offsets horizontal = PostFX::HorizontalOffsets(fullSize[0]);
        const Offsets vertical = PostFX::VerticalOffsets(fullSize[1]);
        // The four passes go F to A, A to B, B to A and A to B, horizontal and vertical in turn,
        // so the finished blur is in targets[2].
        DownsampleAndBlurV(targets[1], targets[0], fullSize, halfSize, horizontal);
        BlurDownsampled(targets[2], targets[1], vertical);
        BlurDownsampled(targets[1], targets[2], horizontal);
        BlurDownsampled(targets[2], targets[1], vertical);
        HaloBlurEnd();
        UpsampleBlurred(main, targets[0], fullSize, targets[2]);
        RenderHaloHiders(casters, casterCount, hiders, hiderCount, camera);
        FinalBlend(mapping, PostFX::MainTarget(), targets[0], halo.values[0], fullSize[0], fullSize[1]);
    }
    // The lists go back in the reverse order of the Get calls.
    WorkBuffer().Free(bytes, hiders);
    WorkBuffer().Free(bytes, casters);
    WorkBuffer().Free(bytes, visible);
}

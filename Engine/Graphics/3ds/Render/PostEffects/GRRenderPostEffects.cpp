/*
 * Runs a camera's post effects and provides the tools they share: the full-screen quad with its
 * mapping, the tap offsets, the viewports and the frame copy. The helpers treat the picture as
 * turned by a quarter, so a camera's x and width are measured along the target's height.
 * SetupFullScreen uploads the mapping but no offsets, so SetOffsets has to follow before a draw.
 */
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"

#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderBloom.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderHaloPostFX.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRPassState;

uint32_t GRRenderPostEffects::smuiRTCopy = 0;
// Work memory the effects use in turn: bloom puts its two half-size targets here, the halo pass
// all three of its own. No effect may count on what another left.
uint32_t GRRenderPostEffects::smuiRTAddr = 0;

namespace {

constexpr float kHalf = 0.5f;
constexpr float kTexelStep = 2.0f;

} // namespace

uint32_t GRRenderPostEffects::MainTarget()
{
    return GRGpuAddr(gpGraphicsMgrPtr->GetDevice().GetColorTarget().mpData);
}

uint32_t GRRenderPostEffects::TargetWidth()
{
    return gpGraphicsMgrPtr->GetDevice().GetColorTarget().muiWidth;
}

uint32_t GRRenderPostEffects::TargetHeight()
{
    return gpGraphicsMgrPtr->GetDevice().GetColorTarget().muiHeight;
}

GRRenderPostEffects::Offsets GRRenderPostEffects::HorizontalOffsets(uint32_t width)
{
    // Two texels of the full picture, or one of a half-size picture: a width of 400 gives 0.005.
    // The middle tap stays in place.
    const float step = kTexelStep / float(width);
    return {{{-step, 0, 0, 0}, {0, 0, 0, 0}, {step, 0, 0, 0}}};
}

GRRenderPostEffects::Offsets GRRenderPostEffects::VerticalOffsets(uint32_t height)
{
    const float step = kTexelStep / float(height);
    return {{{0, -step, 0, 0}, {0, 0, 0, 0}, {0, step, 0, 0}}};
}

GRRenderPostEffects::Mapping GRRenderPostEffects::MappingOf(const GRCamera& camera)
{
    const BURect& r = camera.mViewport;
    const float w = float(TargetWidth()), h = float(TargetHeight());
    // The third column is the start, and the negative factors run back from it. On a target 240
    // wide, mY = 0 and mHeight = 120 give -0.5 and 1, so a coordinate going from 0 to 1 reads from
    // 1 down to 0.5.
    return {{{0.0f, -r.mHeight / w, 1.0f - r.mY / w, 0.0f}, {-r.mWidth / h, 0.0f, 1.0f - r.mX / h, 0.0f}}};
}

void GRRenderPostEffects::SetupFullScreen(const Mapping& mapping, uint32_t vertexColor)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    GRCmdBufferMgr::BindShader(&renderer.GetUberShader(), kEntryFullScreen);
    GRRenderState::Buffer().SetVShaderConstantF(kMappingRow, &mapping.rows[0][0], 2);
    renderer.SetupFullScreenBlurArray(vertexColor);
}

void GRRenderPostEffects::SetOffsets(const Offsets& offsets)
{
    GRRenderState::Buffer().SetVShaderConstantF(kOffsetRow, &offsets.rows[0][0], kOffsetRows);
}

void GRRenderPostEffects::SetHalfViewport(const GRCamera& camera)
{
    const BURect& r = camera.mViewport;
    const uint32_t w = TargetWidth() / 2, h = TargetHeight() / 2;
    // The start is counted back from the far edge: at a half width of 120, mY = 0 and mHeight =
    // 120 give 120 - 60 = 60, with a length of 60. The halves are added before the cut to whole
    // pixels.
    SetViewportAndScissor(w - uint32_t(kHalf * r.mY + kHalf * r.mHeight), h - uint32_t(kHalf * r.mX + kHalf * r.mWidth),
                          uint32_t(kHalf * r.mHeight), uint32_t(kHalf * r.mWidth));
}

void GRRenderPostEffects::SetFullViewport(const GRCamera& camera)
{
    const BURect& r = camera.mViewport;
    SetViewportAndScissor(TargetWidth() - uint32_t(r.mY + r.mHeight), TargetHeight() - uint32_t(r.mX + r.mWidth),
                          uint32_t(r.mHeight), uint32_t(r.mWidth));
}

void GRRenderPostEffects::RenderPostFX(GRCamera* camera)
{
    const GOCamera* owner = camera->mpOwner;
    if (owner == nullptr)
        return;
    if (owner->postFxMask & GOCameraImp::kPostFxBloom) {
        // Bloom's composite overwrites the colour buffer while it needs the frame as input, so the
        // frame is copied first.
        CopyBackBuffer(camera);
        GRRenderBloom().Render(camera, owner->hdr);
    }
    // The halo comes second, so it blends over the bloomed frame and is not itself picked up by
    // the bright pass.
    if (owner->postFxMask & GOCameraImp::kPostFxHalo)
        GRRenderHaloPostFX().Render(camera, owner->halo);
}

void GRRenderPostEffects::CopyBackBuffer(GRCamera* camera)
{
    const uint32_t w = TargetWidth(), h = TargetHeight();
    GRCmdCache& c = GRRenderState::Cache();
    SetColorTarget(smuiRTCopy, w, h);
    SetupFullScreen(MappingOf(*camera), kWhite);
    SetOffsets(NoOffsets());
    BindTarget(0, MainTarget(), w, h);
    SetUnitFilters(0, kFilterNearest, kFilterLinear);
    GRRenderer::UnbindTexture(1);
    GRRenderer::UnbindTexture(2);
    Stage copy;
    copy.rgbSources[0] = copy.alphaSources[0] = kSrcTexture0;
    SetStage(0, copy);
    // The copy takes alpha along; the mask goes back to rgb below.
    SetColorMask(kColorMaskRGBA);
    c.SetZMode(true, kDepthAlways, false);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
    GRCmdBufferMgr::DrawElements(true);

    // What is drawn next must land in the colour buffer again, not in the copy.
    SetColorTarget(MainTarget(), w, h);
    SetUnitFilters(0, kFilterLinear, kFilterMipLinear);
    GRRenderer::UnbindTexture(0);
    SetColorMask(kColorMaskRGB);
    c.SetZMode(true, kDepthLessEqual, true);
    SetStageConstantSources(0);
}

/*
 * Writes fixed-function GPU state into the command cache for passes that set it up by hand. Most
 * functions hand each field to Set together with its dirty group and a finer bit within that
 * group, so a new field needs both flags to match. The colour mask, the viewport with its scissor,
 * and texture binding are passed on to GRRenderState or the renderer instead. Nothing is drawn
 * here, and fields a function doesn't name keep what an earlier pass left in them.
 */
#include "Engine/Graphics/3ds/Render/GRPassState.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRRenderState;

namespace GRPassState {

namespace {

constexpr uint32_t kFBBlendColor = 0x4, kFBColorAddress = 0x4000, kFBFrameSize = 0x8000;
constexpr uint32_t kCommonViewport = 0x2, kCommonScissor = 0x4;
// These are the bits of unit 0, shifted left by the unit. Three units fit before the next group
// starts: kTexSize gives 0x400, 0x800 and 0x1000, while a shift by 3 would hit kTexBorder at
// 0x2000.
constexpr uint32_t kTexParams = 0x10, kTexSize = 0x400, kTexBorder = 0x2000, kTexLod = 0x10000;

} // namespace

// Colour and alpha share one bit per stage for sources, operands, modes and scales, so changing
// either half marks both. All three inputs are written even when the mode reads fewer.
void SetStage(unsigned stage, const Stage& s)
{
    BU_ASSERT(stage < kGRCombinerStages, "combiner stage");
    GRCmdCache& c = Cache();
    GRCombinerStage& d = c.mCombiner.stages[stage];
    for (unsigned k = 0; k < 3; ++k) {
        c.Set(d.rgbSources[k], s.rgbSources[k], kDirtyCombiner, kCombSources0 << stage);
        c.Set(d.alphaSources[k], s.alphaSources[k], kDirtyCombiner, kCombSources0 << stage);
        c.Set(d.rgbOperands[k], s.rgbOperands[k], kDirtyCombiner, kCombOperands0 << stage);
        c.Set(d.alphaOperands[k], s.alphaOperands[k], kDirtyCombiner, kCombOperands0 << stage);
    }
    c.Set(d.rgbMode, s.rgbMode, kDirtyCombiner, kCombModes0 << stage);
    c.Set(d.alphaMode, s.alphaMode, kDirtyCombiner, kCombModes0 << stage);
    c.Set(d.constant, s.constant, kDirtyCombiner, kCombConstant0 << stage);
    c.Set(d.rgbScale, s.rgbScale, kDirtyCombiner, kCombScales0 << stage);
    c.Set(d.alphaScale, s.alphaScale, kDirtyCombiner, kCombScales0 << stage);
}

// Touches input 0 alone; the other inputs, operands, modes and constant stay. The stage isn't
// checked here, so it must be below kGRCombinerStages.
void SetStageConstantSources(unsigned stage)
{
    GRCmdCache& c = Cache();
    GRCombinerStage& d = c.mCombiner.stages[stage];
    c.Set(d.rgbSources[0], kSrcConstant, kDirtyCombiner, kCombSources0 << stage);
    c.Set(d.alphaSources[0], kSrcConstant, kDirtyCombiner, kCombSources0 << stage);
}

// Both masks are replaced whole, not merged: latching at stages 1 and 3 takes 0x5 in one call.
// They're marked in the frame-buffer group, not the combiner group.
void SetBufferUpdate(uint8_t colorBits, uint8_t alphaBits)
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.combinerColorUpdate, colorBits, kDirtyFrameBuffer, kFBFog);
    c.Set(c.mFB.combinerAlphaUpdate, alphaBits, kDirtyFrameBuffer, kFBFog);
}

// Resets both equations to add, so the factors don't combine with an equation left by an earlier
// draw.
void SetBlend(uint8_t srcRgb, uint8_t dstRgb, uint8_t srcAlpha, uint8_t dstAlpha)
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.rgbEquation, kBlendAdd, kDirtyFrameBuffer, kFBBlend);
    c.Set(c.mFB.alphaEquation, kBlendAdd, kDirtyFrameBuffer, kFBBlend);
    c.Set(c.mFB.srcRgb, srcRgb, kDirtyFrameBuffer, kFBBlend);
    c.Set(c.mFB.dstRgb, dstRgb, kDirtyFrameBuffer, kFBBlend);
    c.Set(c.mFB.srcAlpha, srcAlpha, kDirtyFrameBuffer, kFBBlend);
    c.Set(c.mFB.dstAlpha, dstAlpha, kDirtyFrameBuffer, kFBBlend);
}

void SetBlendColor(uint32_t rgba)
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.blendColor, rgba, kDirtyFrameBuffer, kFBBlendColor);
}

void SetColorMask(uint8_t mask)
{
    // The qualifier is required: unqualified, the name would find this very function and recurse
    // without end.
    GRRenderState::SetColorMask(mask);
}

// Leaves the viewport and scissor alone; a target of another size needs SetViewportAndScissor too.
void SetColorTarget(uint32_t address, uint32_t width, uint32_t height)
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.colorAddress, address, kDirtyFrameBuffer, kFBColorAddress);
    c.Set(c.mFB.width, width, kDirtyFrameBuffer, kFBFrameSize);
    c.Set(c.mFB.height, height, kDirtyFrameBuffer, kFBFrameSize);
}

void SetViewportAndScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    GRCmdCache& c = Cache();
    GRRenderer::SetViewport(c, x, y, width, height);
    GRRenderer::SetScissor(c, x, y, width, height);
}

void BindTarget(unsigned unit, uint32_t address, uint32_t width, uint32_t height)
{
    CMTextureHeader3DS header;
    // The size is narrowed to 16 bits, so a dimension must stay below 65536. The header is a local
    // and ends with this call.
    header.muiWidth = uint16_t(width);
    header.muiHeight = uint16_t(height);
    header.mucLevelCount = 1;
    header.mucPixelFormat = CM_TEXFMT_RGBA8888;
    gpGraphicsMgrPtr->GetRenderer().SetTexture(&header, address, unit, CM_UV_ADDRESS_CLAMP);
}

void SetUnitFilters(unsigned unit, uint8_t mag, uint8_t min)
{
    GRCmdCache& c = Cache();
    GRTextureUnitState& u = c.mTexture.units[unit];
    c.Set(u.magFilter, mag, kDirtyTexture, kTexParams << unit);
    c.Set(u.minFilter, min, kDirtyTexture, kTexParams << unit);
}

void SetUnitSize(unsigned unit, uint32_t width, uint32_t height)
{
    GRCmdCache& c = Cache();
    GRTextureUnitState& u = c.mTexture.units[unit];
    c.Set(u.width, width, kDirtyTexture, kTexSize << unit);
    c.Set(u.height, height, kDirtyTexture, kTexSize << unit);
}

void ClearUnitSampling(unsigned unit)
{
    GRCmdCache& c = Cache();
    GRTextureUnitState& u = c.mTexture.units[unit];
    c.Set(u.wrapS, 0, kDirtyTexture, kTexParams << unit);
    c.Set(u.wrapT, 0, kDirtyTexture, kTexParams << unit);
    c.Set(u.borderColor, 0u, kDirtyTexture, kTexBorder << unit);
    c.Set(u.lodBias, 0.0f, kDirtyTexture, kTexLod << unit);
    // Minimum and maximum level 0 hold sampling to the base level. Filters and size are not reset
    // here.
    c.Set(u.minLevel, 0, kDirtyTexture, kTexLod << unit);
    c.Set(u.maxLevel, 0, kDirtyTexture, kTexLod << unit);
}

} // namespace GRPassState

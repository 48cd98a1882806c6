/*
 * Sets the render state for batches of decal triangles and issues one draw per batch. Begin sets
 * what the batches share, including the combiner stage; each batch then takes
 * SetupTextureAndCombiners for its texture and blend, and Render for its buffer offsets and count.
 * End puts back primitive mode, z writes, culling and texture unit 0, so it has to close the
 * sequence.
 */
#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GREffectPass.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRPassState;

namespace {

constexpr uint32_t kDecalAttributes = 3;
// From the lowest nibble up: 3 floats, 4 bytes, 2 floats, which is 0x7DB and 12 + 4 + 8 = 24
// bytes, the size of GRDecalVertex. A change to that struct has to be matched here.
constexpr uint32_t kDecalFormats =
    GREffectPass::kFormat3Floats | GREffectPass::kFormat4Bytes << 4 | GREffectPass::kFormat2Floats << 8;
constexpr uint32_t kDirtyDecalOffset0 = GRRenderState::kVtxOffset0;

} // namespace

void GRRenderDecals::Begin(GRCamera* camera)
{
    GREffectPass::SetVertexLayout(kDecalAttributes, kDecalFormats, uint8_t(sizeof(GRDecalVertex)));
    GREffectPass::SetPrimitiveMode(GREffectPass::kPrimitiveGeometry);
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), kEntryDecals);
    // Decals are tested against depth but do not write it, so overlapping decals do not hide one
    // another.
    GRRenderState::Cache().SetZMode(true, kDepthLessEqual, false);
    GREffectPass::SetCull(GREffectPass::kCullNone);
    GREffectPass::SetViews(camera, nullptr);
    Stage stage;
    stage.rgbSources[0] = stage.alphaSources[0] = kSrcTexture0;
    stage.rgbSources[1] = stage.alphaSources[1] = kSrcPrimary;
    stage.rgbMode = stage.alphaMode = kModeModulate;
    SetStage(0, stage);
}

void GRRenderDecals::SetupTextureAndCombiners(const GRTexture* texture, bool additive)
{
    gpGraphicsMgrPtr->GetRenderer().SetTexture(texture, 0, CM_UV_ADDRESS_CLAMP);
    const uint8_t destination = additive ? kFactorOne : kFactorOneMinusSrcAlpha;
    SetBlend(kFactorSrcAlpha, destination, kFactorSrcAlpha, destination);
}

void GRRenderDecals::Render(const GRPhysAddr& offsets, unsigned int count, bool index8)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.offsets[0], offsets.vertexOffset, kDirtyVtxArray, kDirtyDecalOffset0);
    c.Set(c.mCommon.indexOffset, offsets.indexOffset, kDirtyCommon, GRRenderState::kCommonIndex);
    // The cache stores the opposite flag, so index8 is inverted.
    c.Set(c.mCommon.index16, !index8, kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.vertexCount, count, kDirtyCommon, GRRenderState::kCommonVertexCount);
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderDecals::End()
{
    GREffectPass::SetPrimitiveMode(GREffectPass::kPrimitiveDefault);
    GRRenderState::Cache().SetZMode(true, kDepthLessEqual, true);
    GREffectPass::SetCull(GREffectPass::kCullDefault);
    GRRenderer::UnbindTexture(0);
}

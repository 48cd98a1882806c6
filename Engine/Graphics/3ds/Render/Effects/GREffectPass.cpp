/*
 * Small state setters for effect draws. Most write to the active command buffer's cache, pairing
 * each value with a group bit and a field bit that mark what has to be sent again. SetViews
 * differs, writing shader constants straight to the command buffer. Vertex data is always
 * described as one interleaved stream in buffer 0.
 */
#include "Engine/Graphics/3ds/Render/Effects/GREffectPass.h"

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

namespace {

constexpr uint32_t kDirtyFormats = 0x2, kDirtyAttributeCount = 0x4, kDirtyFixedMask = 0x4, kDirtyElemCount0 = 0x1000;
constexpr uint32_t kNibbleBits = 4;

} // namespace

void GREffectPass::SetCull(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.cullMode, mode, kDirtyCommon, GRRenderState::kCommonCull);
}

void GREffectPass::SetPrimitiveMode(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.primitiveMode, mode, kDirtyCommon, GRRenderState::kCommonPrimitive);
}

void GREffectPass::SetStage0Scale(uint8_t scale)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCombiner.stages[0].rgbScale, scale, kDirtyCombiner, GRRenderState::kCombScales0);
}

// Attribute i is fed from element i of buffer 0, so vertices must store their attributes in that
// order, stride bytes apart.
void GREffectPass::SetVertexLayout(uint32_t count, uint32_t formats, uint8_t stride)
{
    GRCmdCache& c = GRRenderState::Cache();
    // Each attribute has a four-bit format: a count of 2 gives mask 0xFF, replacing the low byte
    // and keeping the formats above it. The count must stay below 8, as a shift by 32 is
    // undefined.
    const uint32_t mask = (1u << (kNibbleBits * count)) - 1;
    c.Set(c.mVtxArray.attributeCount, uint8_t(count), kDirtyVtxArray, kDirtyAttributeCount);
    c.Set(c.mVtxArray.formats, (c.mVtxArray.formats & ~mask) | (formats & mask), kDirtyVtxArray, kDirtyFormats);
    // No attribute stays fixed, so a constant colour set by an earlier draw cannot replace one
    // from the stream.
    c.Set(c.mVtxArray.fixedMask, 0, kDirtyVtxArray, kDirtyFixedMask);
    for (uint32_t attribute = 0; attribute < count; ++attribute)
        c.SetVtxArrayElem(0, attribute, uint8_t(attribute));
    c.Set(c.mVtxElem.counts[0], uint8_t(count), kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mVtxElem.strides[0], stride, kDirtyVtxElem, kDirtyElemCount0);
}

void GREffectPass::SetVertexBuffer(const void* vertices, uint32_t count, uint32_t formats, uint8_t stride)
{
    SetVertexLayout(count, formats, stride);
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.offsets[0], GRGpuOffset(vertices), kDirtyVtxArray, GRRenderState::kVtxOffset0);
}

// The count is the number of indices to draw, held in the same field as a vertex count. Offset and
// index width share one dirty bit.
void GREffectPass::SetIndexBuffer(const void* indices, bool index16, uint32_t count)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.indexOffset, GRGpuOffset(indices), kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.index16, index16, kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.vertexCount, count, kDirtyCommon, GRRenderState::kCommonVertexCount);
}

// The camera must really be a GRMainCamera, since the cast is unchecked. A null matrix means the
// vertices are already in world space. Both eyes' matrices are uploaded, each to its own constant
// range.
void GREffectPass::SetViews(GRCamera* camera, const BUMatrix* matrix)
{
    BUMatrix identity;
    identity.SetIdentity();
    const GRMainCamera& view = *static_cast<const GRMainCamera*>(camera);
    GRCmdBuffer& buffer = GRRenderState::Buffer();
    for (unsigned eye = 0; eye < 2; ++eye) {
        const nn::math::MTX34 modelView =
            GRMeshConstants::ModelView(view.GetEyeView(eye), matrix != nullptr ? *matrix : identity);
        buffer.SetVShaderConstantF(eye == 0 ? kLeftView : kRightView, &modelView.m[0][0], GRMeshConstants::kRows);
    }
}

/*
 * Writes the vertex, index, depth, blend and combiner state of HUD draws into the shared command
 * cache, and hands out frame memory for their data. Nothing here draws: a caller fills and flushes
 * its block, calls the setup functions and then issues the draw itself. The cache keeps what it is
 * given, so a caller that departs from the usual primitive or depth mode has to put it back.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDDraw.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Memory/MMBuffer.h"

namespace GRRenderHUDDraw {

namespace {

constexpr uint32_t kNibbleBits = 4;
constexpr uint32_t kMaxAttributes = 8;
constexpr uint32_t kDirtyFormats = 0x2, kDirtyAttributeCount = 0x4, kDirtyFixedMask = 0x4;
constexpr uint32_t kDirtyPrimitive = 0x400;

} // namespace

GRCmdCache& Cache()
{
    return GRRenderState::Cache();
}

unsigned ScreenIndex()
{
    // Every screen value other than SCREEN_BOTTOM counts as the top screen.
    return gpGraphicsMgrPtr->GetCurrentScreen() == SCREEN_BOTTOM ? 1 : 0;
}

uint8_t* TakeFrameMemory(uint32_t size)
{
    MMBuffer* scratch = gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch();
    // Null comes back both without a scratch buffer and when Get yields none, so callers have one
    // check to make and skip their draw.
    return scratch != nullptr ? static_cast<uint8_t*>(scratch->Get(size)) : nullptr;
}

void SetupVertexArray(const void* vertices, const uint8_t* formats, uint32_t count, uint32_t stride)
{
    BU_ASSERT(count != 0 && count <= kMaxAttributes, "HUD vertex attribute count");
    GRCmdCache& c = Cache();
    // Each attribute's format takes four bits, the first one lowest. Three attributes of formats
    // 7, 13 and 7 give the mask 0xFFF and the word 0x7D7.
    const uint32_t mask = (1u << (kNibbleBits * count)) - 1u;
    uint32_t words = 0;
    for (uint32_t a = 0; a < count; ++a)
        words |= uint32_t(formats[a]) << (kNibbleBits * a);
    c.Set(c.mVtxArray.attributeCount, count, kDirtyVtxArray, kDirtyAttributeCount);
    // Only the nibbles in use are replaced; those of higher attributes keep their value.
    c.Set(c.mVtxArray.formats, (c.mVtxArray.formats & ~mask) | words, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.fixedMask, 0, kDirtyVtxArray, kDirtyFixedMask);
    c.Set(c.mVtxArray.offsets[0], GRGpuOffset(vertices), kDirtyVtxArray, GRRenderState::kVtxOffset0);
    // Element a of array 0 is attribute a, so the order of formats must be the order of the fields
    // in a vertex.
    for (uint32_t a = 0; a < count; ++a)
        c.SetVtxArrayElem(0, a, uint8_t(a));
    c.Set(c.mVtxElem.counts[0], count, kDirtyVtxElem, GRRenderState::kElemStride0);
    c.Set(c.mVtxElem.strides[0], stride, kDirtyVtxElem, GRRenderState::kElemStride0);
}

void SetupIndices(const void* indices, bool index16, uint32_t count, uint8_t primitive)
{
    GRCmdCache& c = Cache();
    // The offset and the index width have to change together: the same bytes read at the wrong
    // width would name other vertices.
    c.Set(c.mCommon.indexOffset, GRGpuOffset(indices), kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.index16, index16, kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.vertexCount, count, kDirtyCommon, GRRenderState::kCommonVertexCount);
    SetPrimitive(primitive);
}

void SetPrimitive(uint8_t primitive)
{
    GRCmdCache& c = Cache();
    c.Set(c.mCommon.primitiveMode, primitive, kDirtyCommon, kDirtyPrimitive);
}

void BeginDepth()
{
    // With the test passing always and writes off, HUD draws stack in the order they are issued,
    // and leave the depth buffer as it was.
    Cache().SetZMode(true, GRPassState::kDepthAlways, false);
}

void EndDepth()
{
    Cache().SetZMode(true, GRPassState::kDepthLessEqual, true);
}

void SetAlphaBlend()
{
    using namespace GRPassState;
    // Colour and alpha use the same factors. A source of 1.0 with alpha 0.25 over 0.4 gives 0.25 +
    // 0.3 = 0.55.
    SetBlend(kFactorSrcAlpha, kFactorOneMinusSrcAlpha, kFactorSrcAlpha, kFactorOneMinusSrcAlpha);
}

void SetStage0(uint8_t source0, uint8_t source1, uint8_t mode)
{
    using namespace GRRenderState;
    GRCmdCache& c = Cache();
    GRCombinerStage& s = c.mCombiner.stages[0];
    c.Set(s.rgbSources[0], source0, kDirtyCombiner, kCombSources0);
    c.Set(s.alphaSources[0], source0, kDirtyCombiner, kCombSources0);
    c.Set(s.rgbSources[1], source1, kDirtyCombiner, kCombSources0);
    c.Set(s.alphaSources[1], source1, kDirtyCombiner, kCombSources0);
    // Operands are reset for the two sources set here, since a value left by another draw would
    // change how they are read.
    for (unsigned k = 0; k < 2; ++k) {
        c.Set(s.rgbOperands[k], 0, kDirtyCombiner, kCombOperands0);
        c.Set(s.alphaOperands[k], 0, kDirtyCombiner, kCombOperands0);
    }
    c.Set(s.rgbMode, mode, kDirtyCombiner, kCombModes0);
    c.Set(s.alphaMode, mode, kDirtyCombiner, kCombModes0);
}

} // namespace GRRenderHUDDraw

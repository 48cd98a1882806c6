/*
 * Clears targets, copies textures to the current target, and lays out vertex attributes and
 * texture units for quads, blur passes and material meshes. Init puts two screen quads and a ramp
 * texture in device memory and loads the shader whose entries the passes bind, so it has to
 * succeed before anything is drawn. State goes into the active command buffer's cache, where a
 * value is stored together with the dirty bit of its group. That cache is shared by the passes, so
 * an operation either puts back fixed defaults after its draw or leaves state that the next pass
 * must set itself. Material meshes are bracketed by BeginVtxAttribMaterial and
 * EndVtxAttribMaterial, with SetupVtxAttribMaterial called between them for a mesh.
 */
#include "Engine/Graphics/3ds/GRRenderer.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMaterialVertex.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Shaders/GRUberShaderData.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMMemoryMgr.h"

namespace {

constexpr uint32_t kQuadAlignment = 16;
// Each vertex is x, y, u, v. The coordinates run crosswise, u along y and v along x, because the
// target lies on its side relative to the display.
constexpr float kQuadAVertices[GRRenderer::kQuadVertices][4] = {
    {1, 1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {-1, -1, 1, 1}};
// The same corners with u mirrored: where quad A has u = 0, this one has 1.
constexpr float kQuadBVertices[GRRenderer::kQuadVertices][4] = {
    {1, 1, 1, 0}, {1, -1, 0, 0}, {-1, 1, 1, 1}, {-1, -1, 0, 1}};
constexpr uint32_t kQuadVertexBytes = sizeof kQuadAVertices;

constexpr uint32_t kRampRuns = 16;
constexpr uint32_t kRampRunBytes = 64;
constexpr uint32_t kRampValues = 8;
constexpr float kRampScale = 255.0f / 128.0f;

constexpr uint8_t kDepthAlways = 1;
constexpr uint8_t kCombinerConstant = 14;
constexpr uint8_t kCombinerTexture0 = 3;
constexpr uint8_t kColorMaskRGBA = 15;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDisplayColumns = 240;
constexpr uint8_t kQuadFormat = 7; // two floats
constexpr uint32_t kQuadAttributes = 2;
constexpr uint32_t kFormatNibbles = 0xFF;

// Dirty bits of the groups these operations touch.
constexpr uint32_t kDirtyViewport = 0x2, kDirtyScissor = 0x4, kDirtyIndex = 0x10, kDirtyVertexCount = 0x20;
// A bit has meaning only together with its group: 0x2 is the viewport in the common group,
// blending in the frame-buffer group and the formats in the vertex-array group.
constexpr uint32_t kDirtyBlend = 0x2, kDirtyColorMask = 0x40;
constexpr uint32_t kDirtyFormats = 0x2, kDirtyAttributeCount = 0x4, kDirtyOffset0 = 0x8;
constexpr uint32_t kDirtyElemCount0 = 0x1000;

// Material meshes: ten attributes (formats: component type in bits 0-1,
// count - 1 in bits 2-3): position, colour, normal, tangent, three UV sets,
// the streamed pair and the second stream.
constexpr uint32_t kMaterialAttributes = 10;
// Read from the lowest nibble up. B is type 3 with three components, the float position; D is type
// 1 with four components, the colour; each 6 is type 2 with two components, a UV set in four
// bytes.
constexpr uint32_t kMaterialFormats = 0xD666CCDBu; // attributes 0-7
constexpr uint16_t kMaterialFormatsHigh = 0xBD;    // attributes 8-9
constexpr unsigned kMaterialBoolean = 2;
constexpr uint32_t kDirtyElemCount1 = 0x2000;
constexpr uint32_t kDirtyFixedMask = 0x4, kDirtyAllFixed = 0x8000, kDirtyFixed0 = 0x10000;

// Attributes of material meshes and the mesh flags that stream them.
constexpr uint8_t kAttrColor = 1, kAttrNormal = 2, kAttrTangent = 3, kAttrUV0 = 4, kAttrPair0 = 7, kAttrPair1 = 8,
                  kAttrSecond = 9;
constexpr unsigned kUVSets = 3;
constexpr int kMeshColors = 0x2, kMeshFixedColor = 0x4, kMeshNormals = 0x1000, kMeshTangents = 0x10000,
              kMeshStreamedPair = 0x8000;
constexpr int kMeshUVSetShift = 5, kMeshUVSetMask = 7;
// Bytes of the streamed material attributes (their formats above): a float
// position; every other streamed attribute four bytes.
constexpr uint32_t kPositionBytes = 12, kAttributeBytes = 4;

// Full-screen blur quads: positions and coordinates from quad A, a fixed colour.
constexpr uint32_t kBlurAttributes = 3;
constexpr uint8_t kFormatColorBytes = 13; // four unsigned bytes
constexpr uint32_t kBlurFormatNibbles = 0xFFF;

// Texture units: filters, wrap modes and the dirty bits of each group.
constexpr uint8_t kFilterLinear = 1, kFilterLinearMipLinear = 5;
constexpr uint8_t kWrapClampToEdge = 0, kWrapRepeat = 2;
constexpr uint32_t kDirtyUnit0Address = 0x1, kDirtyTexConfig = 0x8, kDirtyTexParams = 0x10, kDirtyTexFormat = 0x80,
                   kDirtyTexSize = 0x400, kDirtyTexLod = 0x10000;

// One allocation holds the vertices and, right behind them, four byte-sized indices 0 to 3. With
// 64 bytes of vertices, the indices start 64 bytes after the vertex offset. If the allocation
// fails, the quad record is left untouched.
bool CreateQuad(GRScreenQuad& quad, const float (&vertices)[GRRenderer::kQuadVertices][4])
{
    auto* data = static_cast<uint8_t*>(gpMemoryMgr->Alloc(GRRenderer::kQuadBytes, kQuadAlignment, MEMHEAP_DEVICE, 0));
    if (data == nullptr)
        return false;
    std::memcpy(data, vertices, kQuadVertexBytes);
    for (uint8_t i = 0; i < GRRenderer::kQuadVertices; ++i)
        data[kQuadVertexBytes + i] = i;
    // Pushes the CPU's writes out of its cache; without this the GPU could read stale memory.
    nngxUpdateBuffer(data, GRRenderer::kQuadBytes);
    quad.mpData = data;
    quad.muiVertexOffset = GRGpuOffset(data);
    quad.muiIndexOffset = quad.muiVertexOffset + kQuadVertexBytes;
    return true;
}

void FreeQuad(GRScreenQuad& quad)
{
    ::operator delete[](quad.mpData);
    // An emptied record lets Release run again, as it does from the destructor, without freeing
    // the same block twice.
    quad = {};
}

// Makes stage 0 yield one colour for both RGB and alpha. Only source and operand 0 are written,
// and the other stages keep their settings.
void WriteStage0Constant(GRCmdCache& c, unsigned colour)
{
    GRCombinerStage& s = c.mCombiner.stages[0];
    c.Set(s.rgbSources[0], kCombinerConstant, kDirtyCombiner, 0x1);
    c.Set(s.alphaSources[0], kCombinerConstant, kDirtyCombiner, 0x1);
    c.Set(s.rgbOperands[0], 0, kDirtyCombiner, 0x40);
    c.Set(s.alphaOperands[0], 0, kDirtyCombiner, 0x40);
    c.Set(s.rgbMode, 0, kDirtyCombiner, 0x1000);
    c.Set(s.alphaMode, 0, kDirtyCombiner, 0x1000);
    c.Set(s.constant, colour, kDirtyCombiner, 0x40000);
}

// Writes equation 0, source factor 1 and destination factor 0 for colour and alpha alike, so that
// a clear does not inherit the blending of the last material.
void SetNeutralBlend(GRCmdCache& c)
{
    c.Set(c.mFB.rgbEquation, 0, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.alphaEquation, 0, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.srcRgb, 1, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.srcAlpha, 1, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.dstRgb, 0, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.dstAlpha, 0, kDirtyFrameBuffer, kDirtyBlend);
}

void WriteColorMask(GRCmdCache& c, uint8_t mask)
{
    c.Set(c.mFB.colorMask, mask, kDirtyFrameBuffer, kDirtyColorMask);
    // Has to follow the new mask, since colour write access is worked out from the cached state.
    c.UpdateFBCtrlColWrite();
}

void SetFixedAttribute(GRCmdCache& c, uint32_t attribute, uint32_t value)
{
    // Each fixed attribute has its own dirty bit: attribute 1, the colour, marks 0x20000.
    c.Set(c.mVtxArray.fixed[attribute], value, kDirtyVtxArray, kDirtyFixed0 << attribute);
}

// A new fixed-attribute mask is stored and, when not empty, every fixed
// value rewritten.
void SetFixedMask(GRCmdCache& c, uint16_t mask)
{
    if (c.mVtxArray.fixedMask == mask)
        return;
    c.Set(c.mVtxArray.fixedMask, mask, kDirtyVtxArray, kDirtyFixedMask);
    if (mask != 0)
        c.MarkDirty(kDirtyVtxArray, kDirtyAllFixed);
}

// Unit 0's address and type: a cube map's six faces follow each other.
void SetUnit0Address(GRCmdCache& c, uint32_t address, bool cube, uint32_t dataSize)
{
    GRTextureState& t = c.mTexture;
    if (cube) {
        t.units[0].address = address;
        // The faces split the data evenly: with a data size of 0x6000 they lie 0x1000 bytes apart.
        // Face 0 uses the unit's own address, so the array holds only the other five.
        for (uint32_t face = 1; face < kGRCubeFaces; ++face)
            t.cubeFaces[face - 1] = address + face * (dataSize / kGRCubeFaces);
        c.MarkDirty(kDirtyTexture, kDirtyUnit0Address);
        c.Set(t.type0, address != 0 ? kGRTextureTypeCube : kGRTextureTypeDisabled, kDirtyTexture,
              kDirtyTexConfig | kDirtyTexParams);
        return;
    }
    // An equal address is not enough to skip the write: after a cube map the type must still
    // change back to 2D, or to disabled for address zero.
    if (t.units[0].address == address && t.type0 != kGRTextureTypeCube)
        return;
    t.units[0].address = address;
    c.MarkDirty(kDirtyTexture, kDirtyUnit0Address);
    c.Set(t.type0, address != 0 ? kGRTextureType2D : kGRTextureTypeDisabled, kDirtyTexture,
          kDirtyTexConfig | kDirtyTexParams);
}

// Unit 1 or 2: a new address switches the unit on or off.
void SetUnitAddress(GRCmdCache& c, unsigned unit, uint32_t address)
{
    GRTextureState& t = c.mTexture;
    // The enable flag depends only on the address, so an unchanged address means there is nothing
    // to write for either.
    if (t.units[unit].address == address)
        return;
    c.Set(t.units[unit].address, address, kDirtyTexture, kDirtyUnit0Address << unit);
    c.Set(unit == 1 ? t.unit1Enabled : t.unit2Enabled, address != 0, kDirtyTexture, kDirtyTexConfig);
}

const CMTextureHeader3DS& NullTextureHeader()
{
    // Built once, on the first call. SetTexture pairs it with the start of device memory when it
    // is given no header.
    static const CMTextureHeader3DS header = [] {
        CMTextureHeader3DS h;
        h.muiWidth = GRRenderer::kNullTextureSide;
        h.muiHeight = GRRenderer::kNullTextureSide;
        h.mucLevelCount = 1;
        h.mucPixelFormat = CM_TEXFMT_RGBA8888;
        return h;
    }();
    return header;
}

} // namespace

// The four fields share one dirty bit, so a change to any of them marks the whole viewport.
void GRRenderer::SetViewport(GRCmdCache& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    c.Set(c.mCommon.viewportX, x, kDirtyCommon, kDirtyViewport);
    c.Set(c.mCommon.viewportY, y, kDirtyCommon, kDirtyViewport);
    c.Set(c.mCommon.viewportWidth, width, kDirtyCommon, kDirtyViewport);
    c.Set(c.mCommon.viewportHeight, height, kDirtyCommon, kDirtyViewport);
}

void GRRenderer::SetScissor(GRCmdCache& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    // Setting a rectangle also turns scissoring on; callers need no separate switch.
    c.Set(c.mCommon.scissor, true, kDirtyCommon, kDirtyScissor);
    c.Set(c.mCommon.scissorX, x, kDirtyCommon, kDirtyScissor);
    c.Set(c.mCommon.scissorY, y, kDirtyCommon, kDirtyScissor);
    c.Set(c.mCommon.scissorWidth, width, kDirtyCommon, kDirtyScissor);
    c.Set(c.mCommon.scissorHeight, height, kDirtyCommon, kDirtyScissor);
}

GRRenderer::~GRRenderer()
{
    Release();
}

// Fills the ramp, flushes it and describes it with a single-level header. If the allocation fails,
// the header and the address stay as they were.
bool GRRenderer::CreateRamp()
{
    mpRampData = static_cast<uint8_t*>(
        GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(kRampBytes)));
    if (mpRampData == nullptr)
        return false;
    // Run t holds the eight values 8t to 8t + 7, scaled and repeated eight times. Run 0 starts 0,
    // 1, 3, 5, and the last value of run 15 is 127 * 255 / 128, which truncates to 253.
    for (uint32_t t = 0; t < kRampRuns; ++t)
        for (uint32_t i = 0; i < kRampRunBytes; ++i)
            mpRampData[t * kRampRunBytes + i] = uint8_t(float(kRampValues * t + i % kRampValues) * kRampScale);
    nngxUpdateBuffer(mpRampData, GLsizei(kRampBytes));
    mRampHeader = {};
    mRampHeader.muiWidth = kRampWidth;
    mRampHeader.muiHeight = kRampHeight;
    mRampHeader.mucLevelCount = 1;
    mRampHeader.mucPixelFormat = kRampFormatA8;
    muiRampAddress = GRGpuAddr(mpRampData);
    return true;
}

bool GRRenderer::Init()
{
    // The chain stops at the first failure. Whatever was created before it stays allocated until
    // Release, which the destructor also calls.
    return CreateQuad(mQuadA, kQuadAVertices) && CreateQuad(mQuadB, kQuadBVertices) &&
           mUberShader.LoadFromShBin(pUberShader_VSHData, kuiUberShader_VSHDataSize) && CreateRamp();
}

void GRRenderer::Release()
{
    mUberShader.Release();
    FreeQuad(mQuadA);
    FreeQuad(mQuadB);
    // Area, purpose and name must match those given to nngxAllocate in CreateRamp.
    GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpRampData);
    mpRampData = nullptr;
    muiRampAddress = 0;
}

void GRRenderer::ResetViewport(bool scissor)
{
    const uint32_t screen = gpGraphicsMgrPtr->GetCurrentScreen();
    const uint32_t length = gpGraphicsMgrPtr->GetScreenWidth(screen);
    // The display's image sits against the far edges of the target, with its short side along x.
    // The scissor below therefore works out to the same 240 by length rectangle as the viewport.
    const uint32_t x = GRDeviceMgr::kTargetWidth - kDisplayColumns, y = GRDeviceMgr::kTargetHeight - length;
    GRCmdCache& c = GRRenderState::Cache();
    c.SetViewport(x, y, kDisplayColumns, length);
    // Without the flag, whatever scissor was set before stays in force.
    if (scissor)
        c.SetScissor(x, y, GRDeviceMgr::kTargetWidth - x, GRDeviceMgr::kTargetHeight - y);
}

// Sets viewport and scissor to the same area, so the quad covers exactly what is to be cleared.
// Neither is put back afterwards; ResetViewport returns to the full display.
void GRRenderer::PlaceClear(const BURect& rect, bool normalised, bool useRect)
{
    GRCmdCache& c = GRRenderState::Cache();
    if (!useRect) {
        // Here the rectangle's size is taken as pixels whatever the normalised flag says, and its
        // position is ignored. Height comes first because the target is on its side.
        c.SetViewport(0, 0, uint32_t(rect.mHeight), uint32_t(rect.mWidth));
        c.SetScissor(0, 0, uint32_t(rect.mHeight), uint32_t(rect.mWidth));
        return;
    }
    const uint32_t screen = gpGraphicsMgrPtr->GetCurrentScreen();
    const float length = float(gpGraphicsMgrPtr->GetScreenWidth(screen));
    const float side = float(gpGraphicsMgrPtr->GetScreenHeight(screen));
    BURect r = rect;
    if (!normalised)
        r = BURect(r.mX / length, r.mY / side, r.mWidth / length, r.mHeight / side);
    // Both axes are swapped and reversed. For the top left quarter (0, 0, 0.5, 0.5) on a screen
    // 400 long, x is 120 past the display's first column, y is the target height minus 200, and
    // the size is 120 by 200. Fractions are cut off.
    const auto x = uint32_t(float(GRDeviceMgr::kTargetWidth - kDisplayColumns) +
                            (1.0f - (r.mY + r.mHeight)) * float(kDisplayColumns));
    const auto y = uint32_t(float(GRDeviceMgr::kTargetHeight) - length + (1.0f - (r.mX + r.mWidth)) * length);
    const auto width = uint32_t(r.mHeight * float(kDisplayColumns));
    const auto height = uint32_t(r.mWidth * length);
    c.SetViewport(x, y, width, height);
    c.SetScissor(x, y, width, height);
}

// Draws quad A in one colour at one depth. The caller chooses depth mode and colour mask
// beforehand and restores them; shader, combiner and blend state remain as set here.
void GRRenderer::Clear(const BURect& rect, bool normalised, bool useRect, float depth, unsigned colour)
{
    PlaceClear(rect, normalised, useRect);
    GRCmdBufferMgr::BindShader(&mUberShader, kEntryClear);
    // The clear entry takes the depth negated, since clip-space z on this GPU runs from 0 to -w.
    const float clearDepth[4] = {-depth, -depth, -depth, -depth};
    GRCmdBufferMgr::mspActiveCmdBuffer->SetVShaderConstantF(kClearDepthConstant, clearDepth, 1);
    SetupQuadBufArray(false);
    GRCmdCache& c = GRRenderState::Cache();
    WriteStage0Constant(c, colour);
    SetNeutralBlend(c);
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderer::ClearDepthAndColor(const BURect& rect, bool normalised, bool useRect, unsigned colour, float depth)
{
    // The test stays enabled with a comparison that always passes, because depth is written only
    // while the test is on. Afterwards the mode becomes less-or-equal with writes, whatever it was
    // before.
    GRRenderState::Cache().SetZMode(true, kDepthAlways, true);
    Clear(rect, normalised, useRect, depth, colour);
    GRRenderState::Cache().SetZMode(true, GRRenderState::kDepthLessEqual, true);
}

void GRRenderer::ClearColor(const BURect& rect, bool normalised, bool useRect, unsigned colour)
{
    // Depth writes are off, so the 1.0 passed to Clear never reaches the depth buffer. Colour
    // channels that the current mask excludes are not cleared either.
    GRRenderState::Cache().SetZMode(true, kDepthAlways, false);
    Clear(rect, normalised, useRect, 1.0f, colour);
    GRRenderState::Cache().SetZMode(true, GRRenderState::kDepthLessEqual, true);
}

void GRRenderer::ClearDepth(const BURect& rect, bool normalised, bool useRect, float depth)
{
    // With all colour channels masked, the white passed to Clear is never stored.
    if (GRRenderState::Cache().mFB.colorMask != 0)
        WriteColorMask(GRRenderState::Cache(), 0);
    GRRenderState::Cache().SetZMode(true, kDepthAlways, true);
    Clear(rect, normalised, useRect, depth, 0xFFFFFFFFu);
    // The mask always ends as RGB rather than its earlier value, so a caller that had colour
    // writes off must switch them off again.
    WriteColorMask(GRRenderState::Cache(), GRRenderState::kColorMaskRGB);
    GRRenderState::Cache().SetZMode(true, GRRenderState::kDepthLessEqual, true);
}

void GRRenderer::SetupQuadBufArray(bool quadB)
{
    SetupQuadBufArray(GetQuad(quadB));
}

void GRRenderer::SetStage0Constant(GRCmdCache& c, unsigned colour)
{
    WriteStage0Constant(c, colour);
}

void GRRenderer::SetColorMask(GRCmdCache& c, uint8_t mask)
{
    WriteColorMask(c, mask);
}

void GRRenderer::UnbindTexture0()
{
    SetUnit0Address(GRRenderState::Cache(), 0, false, 0);
}

// Describes buffer 0 only. A second buffer left over from material meshes would still be active,
// which is why EndVtxAttribMaterial empties buffer 1.
void GRRenderer::SetupQuadBufArray(const GRScreenQuad& quad)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.attributeCount, kQuadAttributes, kDirtyVtxArray, kDirtyAttributeCount);
    // Only the two lowest nibbles change: the material formats 0xD666CCDB become 0xD666CC77.
    // BeginVtxAttribMaterial therefore writes the whole word again.
    const uint32_t formats = (c.mVtxArray.formats & ~kFormatNibbles) | kQuadFormat | uint32_t(kQuadFormat) << 4;
    c.Set(c.mVtxArray.formats, formats, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.offsets[0], quad.muiVertexOffset, kDirtyVtxArray, kDirtyOffset0);
    c.SetVtxArrayElem(0, 0, 0);
    c.SetVtxArrayElem(0, 1, 1);
    // Both attributes come from the quad: a fixed colour left by a blur pass
    // would stand in for the texture coordinates.
    SetFixedMask(c, 0);
    c.Set(c.mVtxElem.counts[0], kQuadAttributes, kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mVtxElem.strides[0], kQuadStride, kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mCommon.indexOffset, quad.muiIndexOffset, kDirtyCommon, kDirtyIndex);
    // CreateQuad stores byte indices, so 16-bit fetching must be off.
    c.Set(c.mCommon.index16, false, kDirtyCommon, kDirtyIndex);
    c.Set(c.mCommon.vertexCount, kQuadVertices, kDirtyCommon, kDirtyVertexCount);
}

// Declares the full set of ten attributes once for a run of meshes. A mesh that lacks some of them
// does not change the formats; SetupVtxAttribMaterial gives those a fixed value instead.
void GRRenderer::BeginVtxAttribMaterial()
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.attributeCount, kMaterialAttributes, kDirtyVtxArray, kDirtyAttributeCount);
    c.Set(c.mVtxArray.formats, kMaterialFormats, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.formatsHigh, kMaterialFormatsHigh, kDirtyVtxArray, kDirtyAttributeCount);
    GRCmdBufferMgr::BindShader(&mUberShader, kEntryMaterial);
    GRCmdBufferMgr::SetVShaderConstantB(kMaterialBoolean, false);
}

// Returns to a neutral layout: nothing fixed, element i feeding attribute i, and buffer 1 without
// elements. Attribute count and formats are not reset, as the quad and blur set-ups write what
// they need.
void GRRenderer::EndVtxAttribMaterial()
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.fixedMask, 0, kDirtyVtxArray, kDirtyAttributeCount);
    for (uint32_t i = 0; i < kMaterialAttributes; ++i)
        c.SetVtxArrayElem(0, i, uint8_t(i));
    c.Set(c.mVtxElem.counts[1], 0, kDirtyVtxElem, kDirtyElemCount1);
    c.Set(c.mVtxElem.strides[1], 0, kDirtyVtxElem, kDirtyElemCount1);
    c.SetVtxArrayElem(1, 0, 0);
}

void GRRenderer::SetupFullScreenBlurArray(unsigned colour)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.attributeCount, kBlurAttributes, kDirtyVtxArray, kDirtyAttributeCount);
    const uint32_t formats = (c.mVtxArray.formats & ~kBlurFormatNibbles) | kQuadFormat |
                             uint32_t(kFormatColorBytes) << 4 | uint32_t(kQuadFormat) << 8;
    c.Set(c.mVtxArray.formats, formats, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.offsets[0], mQuadA.muiVertexOffset, kDirtyVtxArray, kDirtyOffset0);
    c.SetVtxArrayElem(0, 0, 0);
    // The second element of the quad feeds attribute 2, because attribute 1 is the fixed colour.
    // The formats end in 0x7D7: two floats, four bytes, two floats.
    c.SetVtxArrayElem(0, 1, 2);
    c.Set(c.mVtxElem.counts[0], 2, kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mVtxElem.strides[0], kQuadStride, kDirtyVtxElem, kDirtyElemCount0);
    SetFixedAttribute(c, kAttrColor, colour);
    // When the mask is already in place this does nothing, and a changed colour is still marked by
    // its own dirty bit.
    SetFixedMask(c, 1u << kAttrColor);
    c.Set(c.mCommon.indexOffset, mQuadA.muiIndexOffset, kDirtyCommon, kDirtyIndex);
    c.Set(c.mCommon.index16, false, kDirtyCommon, kDirtyIndex);
    c.Set(c.mCommon.vertexCount, kQuadVertices, kDirtyCommon, kDirtyVertexCount);
}

void GRRenderer::UnbindTexture(unsigned unit)
{
    BU_ASSERT(unit < kGRTextureUnits, "texture unit");
    // Unit 0 is switched off through its texture type, the others through an enable flag, hence
    // the two paths.
    if (unit == 0)
        SetUnit0Address(GRRenderState::Cache(), 0, false, 0);
    else
        SetUnitAddress(GRRenderState::Cache(), unit, 0);
}

void GRRenderer::SetTexture(const GRTexture* texture, unsigned unit, CMStageUVAdrresses_e addressing)
{
    // A texture without data is treated like none at all: the null header is bound, so the unit is
    // not switched off.
    if (texture == nullptr || texture->GetTextureData() == nullptr) {
        SetTexture(nullptr, 0, unit, addressing);
        return;
    }
    const CMTextureHeader3DS& header = texture->GetHeader();
    // Only this overload can bind a cube map, since the face addresses need the data size.
    SetTextureUnit(header, texture->GetPhysicalAddress(), unit, addressing, header.IsCubeMap(),
                   texture->GetDataSize());
}

void GRRenderer::SetTexture(const CMTextureHeader3DS* header, unsigned physicalAddress, unsigned unit,
                            CMStageUVAdrresses_e addressing)
{
    if (header == nullptr) {
        header = &NullTextureHeader();
        // Any address passed without a header is discarded.
        physicalAddress = guiDeviceMemoryPhysicalAddress;
    }
    SetTextureUnit(*header, physicalAddress, unit, addressing, false, 0);
}

// Common end of both SetTexture overloads. A cube map belongs on unit 0, the only unit with face
// addresses; on the others the flag affects nothing but wrapping. Filtering is linear between mip
// levels for any texture, and the level range set at the end keeps sampling within the levels the
// header declares.
void GRRenderer::SetTextureUnit(const CMTextureHeader3DS& header, uint32_t address, unsigned unit,
                                CMStageUVAdrresses_e addressing, bool cube, uint32_t dataSize)
{
    BU_ASSERT(unit < kGRTextureUnits, "texture unit out of range");
    GRCmdCache& c = GRRenderState::Cache();
    if (unit == 0)
        SetUnit0Address(c, address, cube, dataSize);
    else
        SetUnitAddress(c, unit, address);
    // Repeat needs both a flat texture and the wrap mode; cube maps and every other addressing
    // mode clamp.
    const uint8_t wrap = cube || addressing != CM_UV_ADDRESS_WRAP ? kWrapClampToEdge : kWrapRepeat;
    GRTextureUnitState& u = c.mTexture.units[unit];
    c.Set(u.format, header.mucPixelFormat, kDirtyTexture, kDirtyTexFormat << unit);
    c.Set(u.magFilter, kFilterLinear, kDirtyTexture, kDirtyTexParams << unit);
    c.Set(u.minFilter, kFilterLinearMipLinear, kDirtyTexture, kDirtyTexParams << unit);
    c.Set(u.wrapS, wrap, kDirtyTexture, kDirtyTexParams << unit);
    c.Set(u.wrapT, wrap, kDirtyTexture, kDirtyTexParams << unit);
    c.Set(u.width, header.muiWidth, kDirtyTexture, kDirtyTexSize << unit);
    c.Set(u.height, header.muiHeight, kDirtyTexture, kDirtyTexSize << unit);
    c.Set(u.minLevel, 0, kDirtyTexture, kDirtyTexLod << unit);
    // A header without levels binds its top level only.
    c.Set(u.maxLevel, header.mucLevelCount != 0 ? header.mucLevelCount - 1 : 0, kDirtyTexture, kDirtyTexLod << unit);
}

// Walks the attributes in vertex order and either streams each as the next element of buffer 0 or
// marks it fixed. Flags 0x1042 (colours, normals, two UV sets) with no second buffer give five
// elements, attributes 0, 1, 2, 4 and 5, and the fixed mask 0x3C8. The vertex data must be packed
// in this same order.
void GRRenderer::SetupVtxAttribMaterial(int meshFlags, unsigned colour, bool secondStream, unsigned streamedSet)
{
    GRCmdCache& c = GRRenderState::Cache();
    uint16_t fixed = 0;
    uint32_t element = 1; // element 0 is the position
    const auto stream = [&](uint8_t attribute) { c.SetVtxArrayElem(0, element++, attribute); };
    const auto streamIf = [&](int flag, uint8_t attribute) {
        if (meshFlags & flag)
            stream(attribute);
        else
            fixed |= uint16_t(1u << attribute);
    };
    streamIf(kMeshColors, kAttrColor);
    // Colour is the only fixed value written here; other missing attributes take whatever the
    // cache holds for them.
    if (!(meshFlags & kMeshColors))
        SetFixedAttribute(c, kAttrColor, (meshFlags & kMeshFixedColor) ? colour : kWhite);
    streamIf(kMeshNormals, kAttrNormal);
    streamIf(kMeshTangents, kAttrTangent);
    // Slots beyond the three UV sets, the 255 for none included, all count as no streamed set.
    if (streamedSet >= kUVSets)
        streamedSet = kNoStreamedSet;
    // The field has three bits and could say up to 7, but the layout has room for three sets.
    const unsigned sets = std::min(unsigned(meshFlags >> kMeshUVSetShift) & kMeshUVSetMask, kUVSets);
    for (unsigned j = 0; j < kUVSets; ++j) {
        if (j >= sets)
            fixed |= uint16_t(1u << (kAttrUV0 + j));
        else if (j != streamedSet)
            stream(uint8_t(kAttrUV0 + j));
    }
    streamIf(kMeshStreamedPair, kAttrPair0);
    streamIf(kMeshStreamedPair, kAttrPair1);

    uint8_t secondCount = 1;
    // Buffer 1 carries at most one attribute. A streamed UV set takes precedence over the second
    // stream, whose attribute then becomes fixed.
    if (streamedSet != kNoStreamedSet) {
        c.SetVtxArrayElem(1, 0, uint8_t(kAttrUV0 + streamedSet));
        fixed |= uint16_t(1u << kAttrSecond);
    } else if (secondStream) {
        c.SetVtxArrayElem(1, 0, kAttrSecond);
    } else {
        secondCount = 0;
        // Only the empty case sets a stride; otherwise the code that binds the second buffer
        // supplies it.
        c.Set(c.mVtxElem.strides[1], 0, kDirtyVtxElem, kDirtyElemCount1);
        c.SetVtxArrayElem(1, 0, 0);
        fixed |= uint16_t(1u << kAttrSecond);
    }
    c.Set(c.mVtxElem.counts[1], secondCount, kDirtyVtxElem, kDirtyElemCount1);
    // By now the counter equals the number of elements placed, the position included.
    c.Set(c.mVtxElem.counts[0], element, kDirtyVtxElem, kDirtyElemCount0);
    SetFixedMask(c, fixed);
}

// Has to stay in step with SetupVtxAttribMaterial, which reads the same flags. For 0x1042 it gives
// 12 + 4 * 4 = 28 bytes; the streamed pair adds 8 more.
uint32_t GRMaterialVertex::Bytes(uint32_t meshFlags)
{
    const uint32_t sets = std::min(unsigned(meshFlags >> kMeshUVSetShift) & kMeshUVSetMask, kUVSets);
    uint32_t attributes = sets;
    for (const int flag : {kMeshColors, kMeshNormals, kMeshTangents})
        attributes += (meshFlags & uint32_t(flag)) ? 1 : 0;
    attributes += (meshFlags & uint32_t(kMeshStreamedPair)) ? 2 : 0;
    return kPositionBytes + kAttributeBytes * attributes;
}

// Draws the texture over the current viewport, then restores the depth, mask and combiner
// defaults. The viewport is the caller's to set beforehand.
void GRRenderer::PrepareResolve(const GRTexture* texture, const BURect& rect, bool quadB)
{
    BU_ASSERT(texture != nullptr, "resolve of no texture");
    const float width = float(texture->GetHeader().muiWidth), height = float(texture->GetHeader().muiHeight);
    // Scales the coordinates to the used part of a sideways texture. For a 400 by 240 rectangle in
    // a 256 by 512 texture the scales are 0.9375 and 0.78125; the second row's offset 0.21875
    // makes its range end at 1.
    const float rows[2][4] = {{rect.mHeight / width, 0, 0, 0}, {0, rect.mWidth / height, 1 - rect.mWidth / height, 0}};
    GRCmdBufferMgr::BindShader(&mUberShader, kEntryResolve);
    GRCmdBufferMgr::mspActiveCmdBuffer->SetVShaderConstantF(kResolveRow0Constant, rows[0], 2);
    SetupQuadBufArray(quadB);
    GRCmdCache& c = GRRenderState::Cache();
    // Every pixel is copied whatever depth is stored, and the stored depth is kept.
    c.SetZMode(true, kDepthAlways, false);
    SetTexture(texture, 0, CM_UV_ADDRESS_CLAMP);
    WriteStage0Constant(c, kWhite);
    // Must come after the constant set-up, which would otherwise overwrite this source. Colour now
    // comes from the texture while alpha stays at the constant's 255.
    c.Set(c.mCombiner.stages[0].rgbSources[0], kCombinerTexture0, kDirtyCombiner, 0x1);
    WriteColorMask(c, kColorMaskRGBA);
    c.Set(c.mFB.rgbEquation, 0, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.srcRgb, 1, kDirtyFrameBuffer, kDirtyBlend);
    c.Set(c.mFB.dstRgb, 0, kDirtyFrameBuffer, kDirtyBlend);
    GRCmdBufferMgr::DrawElements(true);

    c.SetZMode(true, GRRenderState::kDepthLessEqual, true);
    // Stage 0 must not go on reading unit 0, which is unbound just below.
    c.Set(c.mCombiner.stages[0].rgbSources[0], kCombinerConstant, kDirtyCombiner, 0x1);
    WriteColorMask(c, GRRenderState::kColorMaskRGB);
    SetUnit0Address(c, 0, false, 0);
}

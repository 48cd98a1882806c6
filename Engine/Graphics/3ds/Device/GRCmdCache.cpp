/*
 * Keeps a shadow copy of the GPU register state and tracks which parts of it still have to be
 * sent. Invalidate loads defaults and marks all groups dirty; later setters change fields and mark
 * bits, and Clean drops the marks. The frame-buffer access mask is derived: the UpdateFBCtrl
 * methods work it out from the colour, blend, depth, stencil and fragment-mode fields, so they
 * have to run after those fields change. ValidateAccessMask then swaps the result for a
 * combination the GPU supports.
 */
#include "Engine/Graphics/3ds/Device/GRCmdCache.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "nngx.h"

namespace {

// Bits in use per dirty word. A bit added to a group has to be added here too, or Invalidate
// leaves it unmarked. Word 4, for example, is 0xFFFFFF: 24 bits, two for each of the 12 vertex
// buffers.
constexpr uint32_t kInvalidateMasks[kDirtyWordCount] = {0x3FFFF, 0xFFF,      0x1FF,     0xFFFFFFF,  0xFFFFFF,
                                                        0x7FFFF, 0x7FFFFFFF, 0x1FFFFFF, 0xFFFFFFFF, 0xFF};

// Word 0 bits that carry the access mask's registers.
constexpr uint32_t kFBColorReadBit = 0x80;
constexpr uint32_t kFBColorWriteBit = 0x100;
// Depth and stencil share one dirty bit per direction, so a change to either marks both.
constexpr uint32_t kFBDepthStencilReadBit = 0x200;
constexpr uint32_t kFBDepthStencilWriteBit = 0x400;
constexpr uint32_t kFBDepthBit = 0x40;
constexpr uint32_t kFBGasBit = 0x10000;
// Word 1 bits of the viewport and the scissor.
constexpr uint32_t kCommonViewportBit = 0x2;
constexpr uint32_t kCommonScissorBit = 0x4;

constexpr uint8_t kModeNormal = 0;
constexpr uint8_t kModeGas = 1;
constexpr uint8_t kColorMaskAll = 15;
constexpr uint8_t kCombinerSourceConstant = 14;
// The upper screen's 400 by 240 picture is stored rotated, hence a width of 240 and a height of
// 400.
constexpr uint16_t kUpperTargetWidth = 240;
constexpr uint16_t kUpperTargetHeight = 400;
constexpr uint32_t kDefaultGpuAddress = 0x20000;
constexpr uint16_t kDefaultTextureSide = 16;
constexpr uint32_t kOutputMapPosition = 0x03020100;
constexpr uint32_t kOutputMapUnused = 0x1F1F1F1F;
constexpr float kDefaultGasDeltaZ = 10.0f;
constexpr uint8_t kDefaultGasDepthMode = 3;
constexpr uint8_t kDepthFormat24Stencil8 = 3;
constexpr uint8_t kAbsoluteD0D1Spot = 7;

// Supported masks and the unsupported ones with their replacement.
struct MaskMapping {
    uint8_t from, to;
};
constexpr uint8_t kSupportedMasks[] = {2,  3,  6,  7,  10, 11, 14, 15, 20, 22, 23, 24, 26, 27, 28, 30, 31, 36,
                                       38, 39, 40, 42, 43, 44, 46, 47, 52, 54, 55, 56, 58, 59, 60, 62, 63};
constexpr MaskMapping kReplacedMasks[] = {{16, 20}, {17, 20}, {18, 22}, {19, 23}, {21, 23}, {25, 27}, {29, 31},
                                          {32, 40}, {33, 40}, {34, 42}, {35, 43}, {41, 43}, {37, 39}, {45, 47},
                                          {48, 52}, {49, 52}, {50, 54}, {51, 55}, {53, 55}, {57, 59}, {61, 63}};
constexpr uint32_t kAccessMaskCount = 64;

// Covers all 64 masks: 35 supported, 21 replaced, and the 8 left over, which hold no write bit,
// become 0. A replacement adds an access, as from 16 (depth write) to 20 (depth read and write);
// 17, 33 and 49 also lose their colour read, which has no colour write to serve.
struct PossibleMaskTable {
    uint8_t masks[kAccessMaskCount] = {}; // everything else maps to 0
    PossibleMaskTable()
    {
        for (uint8_t mask : kSupportedMasks)
            masks[mask] = mask;
        for (const MaskMapping& m : kReplacedMasks)
            masks[m.from] = m.to;
    }
};

} // namespace

const uint8_t* GRCmdCache::PossibleMasks()
{
    // Built at the first call and not changed afterwards, so callers may hold on to the pointer.
    static const PossibleMaskTable skuiPossibleMasks;
    return skuiPossibleMasks.masks;
}

// Cached values stay as they are, so this is correct only when the registers already match them.
void GRCmdCache::Clean()
{
    std::memset(muiDirty, 0, sizeof muiDirty);
}

// Resets the cached values as well as the dirty bits, so the next state write sends these defaults
// and not what was set before. Fields are assigned without Set because the copied masks have
// already marked everything.
void GRCmdCache::Invalidate()
{
    std::memcpy(muiDirty, kInvalidateMasks, sizeof muiDirty);
    miShaderId = -1;
    muiEntryPoint = 0xFF;
    std::memset(muiFogColor, 0, sizeof muiFogColor);

    mFB = GRFrameBufferState{};
    mFB.gasDeltaZ = kDefaultGasDeltaZ;
    mFB.depthFunction = GRCmdCache::kDepthLessEqual;
    mFB.gasDepthMode = kDefaultGasDepthMode;
    mFB.colorMask = 7;
    mFB.depthTest = true;
    mFB.depthWrite = true;
    mFB.blending = true;
    mFB.srcRgb = mFB.srcAlpha = 1;
    mFB.alphaFunction = 1;
    mFB.blendColor = 0xFFFFFFFF;
    mFB.colorAddress = nngxGetVramStartAddr(NNGX_AREA_VRAM_A);
    mFB.depthAddress = nngxGetVramStartAddr(NNGX_AREA_VRAM_B);
    mFB.width = kUpperTargetWidth;
    mFB.height = kUpperTargetHeight;
    mFB.depthFormat = kDepthFormat24Stencil8;

    mCommon = GRCommonState{};
    // Viewport, scissor and render size all span the full target, so the enabled scissor cuts
    // nothing off.
    mCommon.viewportWidth = mCommon.scissorWidth = mCommon.renderWidth = kUpperTargetWidth;
    mCommon.viewportHeight = mCommon.scissorHeight = mCommon.renderHeight = kUpperTargetHeight;
    mCommon.scissor = true;
    mCommon.cullMode = 1;
    mCommon.index16 = true;
    mCommon.vertexCount = 3;
    mCommon.depthFar = 1.0f;
    mCommon.primitiveMode = 1;

    mVShader = GRVShaderState{};
    mVShader.outputMask = 1;
    mVShader.outputCount = 1;
    mVShader.inputCount = 1;
    mVShader.outputClock = 1;
    mVShader.outputMaps[0] = kOutputMapPosition;
    for (uint32_t i = 1; i < kGROutputMaps; ++i)
        mVShader.outputMaps[i] = kOutputMapUnused;

    mVtxArray = GRVtxArrayState{};
    mVtxArray.base = kDefaultGpuAddress;
    mVtxArray.attributeCount = 1;
    mVtxElem = GRVtxElemState{};

    mTexture = GRTextureState{};
    for (GRTextureUnitState& unit : mTexture.units) {
        unit.address = kDefaultGpuAddress;
        unit.width = unit.height = kDefaultTextureSide;
        unit.borderColor = 0xFFFFFFFF;
    }

    mCombiner = GRCombinerState{};
    for (uint32_t s = 0; s < kGRCombinerStages; ++s) {
        // Stage 0 has no stage before it to read from, so it takes its constant; later stages pass
        // on the previous result.
        const uint8_t source = s == 0 ? kCombinerSourceConstant : GRCmdCache::kCombinerSourcePrevious;
        std::memset(mCombiner.stages[s].rgbSources, source, 3);
        std::memset(mCombiner.stages[s].alphaSources, source, 3);
    }
    mCombiner.bufferColor = 0xFFFFFFFF;

    mLightCommon = GRLightCommonState{};
    mLightCommon.absoluteInputs = kAbsoluteD0D1Spot;
    mLightSetting = GRLightSettingState{};
    for (float& scale : mLightSetting.attenuationScale)
        scale = 1.0f;
    mLightConfig = GRLightConfigState{};
    mLightConfig.directional = 0xFF;

    // Has to come last: the fresh mFB holds access mask 0 and the bits are derived from the fields
    // above. Colour mask 7 needs colour read and write, depth test and write need both depth bits:
    // 1 + 2 + 4 + 16 = 23, a supported mask.
    UpdateAllAccessBits();
}

// Marks the group only when the mask really changes, so the update methods can be rerun without
// causing needless register writes.
void GRCmdCache::SetAccessBit(uint8_t bit, bool on, uint32_t dirtyBit)
{
    const uint8_t mask = on ? uint8_t(mFB.accessMask | bit) : uint8_t(mFB.accessMask & ~bit);
    if (mask == mFB.accessMask)
        return;
    mFB.accessMask = mask;
    muiDirty[kDirtyFrameBuffer] |= dirtyBit;
}

// Colour is read when the old pixel can affect the new one. Factors 1 and 0 with equation 0 just
// replace it; any other blend, a logic operation (blending off) or a mask that keeps some
// channels, such as 7, needs the read.
void GRCmdCache::UpdateFBCtrlColRead()
{
    const GRFrameBufferState& fb = mFB;
    const bool plainBlend = fb.blending && fb.rgbEquation == 0 && fb.alphaEquation == 0 && fb.srcRgb == 1 &&
                            fb.dstRgb == 0 && fb.srcAlpha == 1 && fb.dstAlpha == 0;
    const bool partialMask = fb.colorMask != 0 && fb.colorMask != kColorMaskAll;
    SetAccessBit(kAccessColorRead, fb.fragmentMode != kModeNormal || partialMask || !plainBlend, kFBColorReadBit);
}

// Outside normal mode colour counts as written even when the colour mask is 0.
void GRCmdCache::UpdateFBCtrlColWrite()
{
    SetAccessBit(kAccessColorWrite, mFB.colorMask != 0 || mFB.fragmentMode != kModeNormal, kFBColorWriteBit);
}

// In normal mode a depth test needs the read only if depth or colour is written, so a new colour
// mask calls for this update too. Gas mode reads depth whatever the test setting; shadow mode
// doesn't.
void GRCmdCache::UpdateFBCtrlDepthRead()
{
    const bool normalRead = mFB.fragmentMode == kModeNormal && mFB.depthTest && (mFB.depthWrite || mFB.colorMask != 0);
    SetAccessBit(kAccessDepthRead, mFB.fragmentMode == kModeGas || normalRead, kFBDepthStencilReadBit);
}

// Same rule as for depth, with a non-zero stencil write mask in place of depthWrite.
void GRCmdCache::UpdateFBCtrlStencilRead()
{
    const bool normalRead =
        mFB.fragmentMode == kModeNormal && mFB.stencilTest && (mFB.stencilWriteMask != 0 || mFB.colorMask != 0);
    SetAccessBit(kAccessStencilRead, mFB.fragmentMode == kModeGas || normalRead, kFBDepthStencilReadBit);
}

void GRCmdCache::UpdateFBCtrlDepthWrite()
{
    SetAccessBit(kAccessDepthWrite, mFB.fragmentMode == kModeNormal && mFB.depthWrite, kFBDepthStencilWriteBit);
}

void GRCmdCache::UpdateFBCtrlStencilWrite()
{
    SetAccessBit(kAccessStencilWrite, mFB.fragmentMode == kModeNormal && mFB.stencilWriteMask != 0,
                 kFBDepthStencilWriteBit);
}

void GRCmdCache::UpdateAllAccessBits()
{
    UpdateFBCtrlColRead();
    UpdateFBCtrlColWrite();
    UpdateFBCtrlDepthRead();
    UpdateFBCtrlStencilRead();
    UpdateFBCtrlDepthWrite();
    UpdateFBCtrlStencilWrite();
}

// Leaves the dirty word alone: a true result is what tells the caller that the register needs the
// new mask.
bool GRCmdCache::ValidateAccessMask()
{
    BU_ASSERT(mFB.accessMask < kAccessMaskCount, "access mask has six bits");
    const uint8_t valid = PossibleMasks()[mFB.accessMask];
    if (valid == mFB.accessMask)
        return false;
    mFB.accessMask = valid;
    return true;
}

void GRCmdCache::SetZMode(bool test, uint8_t function, bool write)
{
    if (mFB.depthTest == test && mFB.depthFunction == function && mFB.depthWrite == write)
        return;
    mFB.depthTest = test;
    mFB.depthFunction = function;
    mFB.depthWrite = write;
    muiDirty[kDirtyFrameBuffer] |= kFBDepthBit;
    // Functions 0 and 1 keep their code, 6 and 7 become 2, and 2 to 5 become 3. The default
    // less-or-equal (5) thus gives 3, the value Invalidate loads.
    const uint8_t gasMode = function <= 1 ? function : (function == 6 || function == 7) ? 2 : 3;
    Set(mFB.gasDepthMode, gasMode, kDirtyFrameBuffer, kFBGasBit);
    UpdateFBCtrlDepthRead();
    UpdateFBCtrlDepthWrite();
}

// Set narrows to the 16-bit field before comparing, so 65536 counts as 0. The four values share
// one dirty bit.
void GRCmdCache::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    Set(mCommon.viewportX, x, kDirtyCommon, kCommonViewportBit);
    Set(mCommon.viewportY, y, kDirtyCommon, kCommonViewportBit);
    Set(mCommon.viewportWidth, width, kDirtyCommon, kCommonViewportBit);
    Set(mCommon.viewportHeight, height, kDirtyCommon, kCommonViewportBit);
}

void GRCmdCache::SetScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    Set(mCommon.scissor, true, kDirtyCommon, kCommonScissorBit);
    Set(mCommon.scissorX, x, kDirtyCommon, kCommonScissorBit);
    Set(mCommon.scissorY, y, kDirtyCommon, kCommonScissorBit);
    Set(mCommon.scissorWidth, width, kDirtyCommon, kCommonScissorBit);
    Set(mCommon.scissorHeight, height, kDirtyCommon, kCommonScissorBit);
}

// Replaces one nibble and keeps its neighbours. Elements 0-7 live in the 32-bit word, 8-11 in the
// 16-bit one: buffer 2, element 9, attribute 5 gives shift 4, so 0x50 goes into elementsHigh[2].
void GRCmdCache::SetVtxArrayElem(unsigned buffer, unsigned element, uint8_t attribute)
{
    BU_ASSERT(buffer < kGRVertexBuffers && element < kGRVertexBuffers, "vertex buffer or element out of range");
    constexpr unsigned kLowElements = 8;
    constexpr unsigned kNibble = 4;
    if (element < kLowElements) {
        const unsigned shift = element * kNibble;
        const uint32_t value = (mVtxElem.elements[buffer] & ~(0xFu << shift)) | uint32_t(attribute & 0xF) << shift;
        Set(mVtxElem.elements[buffer], value, kDirtyVtxElem, 1u << buffer);
        return;
    }
    const unsigned shift = (element - kLowElements) * kNibble;
    const uint16_t value =
        uint16_t((mVtxElem.elementsHigh[buffer] & ~(0xFu << shift)) | uint32_t(attribute & 0xF) << shift);
    // High words use dirty bits 12 to 23, above the low words' 0 to 11; buffer 2 marks bit 14.
    Set(mVtxElem.elementsHigh[buffer], value, kDirtyVtxElem, 1u << (12 + buffer));
}

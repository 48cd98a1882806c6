/*
 * Turns cached GPU state into register writes in the current command list. Each writing method
 * gets a position from BeginWrite, fills it through a GRCmdWriter and ends with EndWrite, which
 * moves the library's pointer past the new words. WriteDirtyStates does this for the whole cache:
 * each state group has a word of dirty bits that choose the registers to write, and the cache is
 * cleaned at the end. Shader constants, light positions and directions and the fog table go
 * straight to the list without the cache. Append flushes the cache before joining another buffer's
 * list.
 */
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"

#include <bit>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRCmdFormats.h"
#include "Engine/Graphics/3ds/Device/GRCmdWriter.h"
#include "nngx.h"

using namespace GRCmdFormats;
using GRCmd::Header;

namespace {

constexpr uint32_t kLowerHalfMask = 0x7FFF0000u; // written with the boolean and entry registers
constexpr uint32_t kFrameSizeEnable = 1u << 24;
constexpr uint32_t kSizeHeightShift = 12;
constexpr uint32_t kNibble = 4;

// The units of the given size that hold count, rounded up.
uint32_t UnitsFor(uint32_t count, uint32_t unit)
{
    return count / unit + (count % unit != 0 ? 1u : 0u);
}

uint32_t FrameSize(uint32_t width, uint32_t height)
{
    // The height is stored less one, the width as it is: 240 by 400 gives 0x0118F0F0. A height of
    // 0 would wrap.
    return width | (height - 1) << kSizeHeightShift | kFrameSizeEnable;
}

uint32_t ByteSwap(uint32_t value)
{
    return __builtin_bswap32(value);
}

} // namespace

GRCmdBuffer* GRCmdBuffer::spMainCmdBuffer = nullptr;

void GRCmdBuffer::Init(unsigned bufferBytes, unsigned requests)
{
    mCache.Invalidate();
    for (GRCmdList& list : mLists) {
        list.SetUnits(UnitsFor(bufferBytes, GRCmdList::kSizeUnitBytes), UnitsFor(requests, GRCmdList::kRequestUnit));
        list.AddCmdList();
    }
}

// Gives the place in the current list where the next commands go, or null when the list fails its
// threshold check, in which case callers write nothing. The library's pointer stays put until
// MoveOver or EndWrite moves it.
uint32_t* GRCmdBuffer::BeginWrite()
{
    if (!CurrentList().CheckThreshold())
        return nullptr;
    GLint at = 0;
    nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &at);
    // The address comes back in a signed integer; passing through uint32_t keeps one with the top
    // bit set from being sign-extended.
    return reinterpret_cast<uint32_t*>(uintptr_t(uint32_t(at)));
}

// Moves the library's pointer past the words MoveOver has not yet handed over. The assertion runs
// once the words are in memory, so callers must keep within the headroom themselves.
void GRCmdBuffer::EndWrite(const GRCmdWriter& writer)
{
    BU_ASSERT(writer.Bytes() <= GRCmdList::kHeadroomBytes, "one write ran past the list's headroom");
    if (writer.Moved() >= sizeof(uint32_t))
        nngxMoveCommandbufferPointer(GLint(writer.Moved() & ~3u));
}

// Hands over what has been written so far in the middle of a write. The mark keeps the next
// MoveOver or EndWrite from counting those words twice.
void GRCmdBuffer::MoveOver(GRCmdWriter& writer)
{
    if (writer.Moved() >= sizeof(uint32_t))
        nngxMoveCommandbufferPointer(GLint(writer.Moved() & ~3u));
    writer.MarkMoved();
}

void GRCmdBuffer::WriteDirtyStates(bool)
{
    // Without room the dirty bits stay set, so a later call can write the same states.
    uint32_t* at = BeginWrite();
    if (at == nullptr)
        return;
    // 0x780 marks the four access registers, 0x112 to 0x115, and must be set before the
    // frame-buffer group is tested below.
    if (mCache.ValidateAccessMask())
        mCache.MarkDirty(kDirtyFrameBuffer, 0x780);
    GRCmdWriter w(at);
    const uint32_t* dirty = mCache.muiDirty;
    if (dirty[kDirtyFrameBuffer] != 0)
        WriteFBCacheDirtyStates(w);
    MoveOver(w);
    if (dirty[kDirtyCommon] != 0)
        WriteCommonDirtyStates(w);
    if (dirty[kDirtyVShader] != 0)
        WriteVShaderDirtyStates(w);
    if (dirty[kDirtyVtxArray] != 0)
        WriteVtxArrayDirtyStates(w);
    MoveOver(w);
    if (dirty[kDirtyVtxElem] != 0)
        WriteVtxElemDirtyStates(w);
    if (dirty[kDirtyTexture] != 0)
        WriteTextureDirtyStates(w);
    MoveOver(w);
    if (dirty[kDirtyCombiner] != 0)
        WriteCombinerDirtyStates(w);
    if (dirty[kDirtyLightCommon] != 0)
        WriteLightCommonDirtyStates(w);
    if (dirty[kDirtyLightSetting] != 0)
        WriteLightSettingDirtyStates(w);
    if (dirty[kDirtyLightConfig] != 0)
        WriteLightConfigDirtyStates(w);
    EndWrite(w);
    mCache.Clean();
}

void GRCmdBuffer::WriteFBCacheDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyFrameBuffer);
    const GRFrameBufferState& fb = mCache.mFB;
    w.Reg(0x111, 1);
    w.Reg(0x110, 1);
    // With test and write on, function 4 and colour mask 15, the word is 1 + 0x40 + 0xF00 + 0x1000
    // = 0x1F41.
    if (d & 0x40)
        w.Reg(0x107, uint32_t(fb.depthTest) | uint32_t(fb.depthFunction) << 4 | uint32_t(fb.colorMask) << 8 |
                         uint32_t(fb.depthWrite) << 12);
    if (d & 0x10)
        w.Reg(0x105, uint32_t(fb.stencilTest) | uint32_t(fb.stencilFunction) << 4 | uint32_t(fb.stencilWriteMask) << 8 |
                         uint32_t(fb.stencilRef) << 16 | uint32_t(fb.stencilInputMask) << 24);
    if (d & 0x20)
        w.Reg(0x106, uint32_t(fb.stencilFail) | uint32_t(fb.stencilDepthFail) << 4 | uint32_t(fb.stencilPass) << 8);
    if (d & 0x10000)
        w.Reg(0x126, Depth24(fb.gasDeltaZ) | uint32_t(fb.gasDepthMode) << 24);
    if (d & 0x1)
        w.Reg(0x100, uint32_t(fb.fragmentMode) | uint32_t(fb.blending) << 8 | 0xE4u << 16);
    if (d & 0x8)
        w.Reg(0x104, uint32_t(fb.alphaTest) | uint32_t(fb.alphaFunction) << 4 | uint32_t(fb.alphaRef) << 8, 0x3);
    if (d & 0x2)
        w.Reg(0x101, uint32_t(fb.rgbEquation) | uint32_t(fb.alphaEquation) << 8 | uint32_t(fb.srcRgb) << 16 |
                         uint32_t(fb.dstRgb) << 20 | uint32_t(fb.srcAlpha) << 24 | uint32_t(fb.dstAlpha) << 28);
    if (d & 0x4)
        w.Reg(0x103, ByteSwap(fb.blendColor));
    // Fog mode and the combiner buffer updates share this register, so a change to either must set
    // this bit and rewrites both.
    if (d & 0x20000)
        w.Reg(0x0E0, uint32_t(fb.fogMode) | uint32_t(fb.shadingDensitySource) << 3 |
                         uint32_t(fb.combinerColorUpdate & 0xF) << 8 | uint32_t(fb.combinerAlphaUpdate & 0xF) << 12 |
                         uint32_t(fb.depthFlip) << 16);
    // Buffer addresses are given in units of 8 bytes; lower bits are lost.
    if (d & 0x4000)
        w.Reg(0x11D, fb.colorAddress >> 3);
    if (d & 0x2000)
        w.Reg(0x11C, fb.depthAddress >> 3);
    if (d & 0x8000)
        w.Reg(0x11E, FrameSize(fb.width, fb.height));
    if (d & 0x1000)
        w.Reg(0x117, uint32_t(fb.colorFormat) << 16 | (fb.colorFormat == 0 ? 2u : 0u));
    if (d & 0x800)
        w.Reg(0x116, fb.depthFormat);
    const uint8_t access = fb.accessMask;
    if (d & 0x80)
        w.Reg(0x112, (access & kAccessColorRead) ? 15 : 0, 0x1);
    if (d & 0x100)
        w.Reg(0x113, (access & kAccessColorWrite) ? 15 : 0, 0x1);
    // Stencil is bit 0 and depth bit 1, so depth alone gives 2. The colour registers above take 15
    // or 0 instead.
    if (d & 0x200)
        w.Reg(0x114, uint32_t((access & kAccessStencilRead) != 0) | uint32_t((access & kAccessDepthRead) != 0) << 1,
              0x1);
    if (d & 0x400)
        w.Reg(0x115, uint32_t((access & kAccessStencilWrite) != 0) | uint32_t((access & kAccessDepthWrite) != 0) << 1,
              0x1);
}

namespace {

constexpr uint32_t kDepthMax24 = (1u << 24) - 1;
constexpr uint32_t kDepthMax16 = (1u << 16) - 1;
constexpr float kPolygonOffsetScale24 = 128.0f;

// Register 0x6D tells the two mappings apart. With depthW 0, near 0 and far 1 give scale -1 and
// offset 0, and a polygon offset of 1 unit on a 16-bit buffer makes the offset 1/65535. Otherwise
// the scale is -depthW and the offset comes from the polygon offset alone. The depth format
// belongs to the frame-buffer state, so a change of it reaches this mapping only when bit 0x200 of
// the common group is set too.
void WriteDepthMapping(GRCmdWriter& w, const GRCommonState& c, uint8_t depthFormat)
{
    const bool depth24 = depthFormat == 2 || depthFormat == 3;
    const float d = float(depth24 ? kDepthMax24 : kDepthMax16);
    if (c.depthW == 0.0f) {
        const float scale = c.depthNear - c.depthFar;
        const float offset = c.polygonOffset ? c.depthNear - scale * c.polygonOffsetUnits / d : c.depthNear;
        w.Reg(0x6D, 1);
        w.Reg(0x4D, Float24(scale));
        w.Reg(0x4E, Float24(offset));
        return;
    }
    const float k = depth24 ? kPolygonOffsetScale24 : 1.0f;
    w.Reg(0x6D, 0);
    w.Reg(0x4D, Float24(-c.depthW));
    w.Reg(0x4E, Float24(c.polygonOffset ? c.polygonOffsetUnits * k / d : 0.0f));
}

// The first value lands in the lowest nibble: {1, 2, 3} gives 0x321. Bits above the low four of a
// value are cut off.
uint32_t Nibbles(const uint8_t* values, uint32_t count)
{
    uint32_t packed = 0;
    for (uint32_t i = 0; i < count; ++i)
        packed |= uint32_t(values[i] & 0xF) << (kNibble * i);
    return packed;
}

} // namespace

void GRCmdBuffer::WriteCommonDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyCommon);
    const GRCommonState& c = mCache.mCommon;
    // Each side is written as its half and as 2 divided by it: width 400 gives 200 and 0.005.
    // Neither side may be 0.
    if (d & 0x2) {
        w.Cmd(Float24(float(c.viewportWidth) / 2), Header(0x41, 0x7));
        w.Reg(0x42, Float31(2.0f / float(c.viewportWidth)));
        w.Cmd(Float24(float(c.viewportHeight) / 2), Header(0x43, 0x7));
        w.Reg(0x44, Float31(2.0f / float(c.viewportHeight)));
        w.Reg(0x68, uint32_t(c.viewportX) | uint32_t(c.viewportY) << 16);
    }
    // The end is inclusive: x 10 and width 100 end at 109. With the scissor off the rectangle runs
    // from 0 to the viewport size, so a resized viewport needs this bit as well as 0x2.
    if (d & 0x4) {
        const uint32_t xEnd = c.scissor ? uint32_t(c.scissorX + c.scissorWidth) : c.viewportWidth;
        const uint32_t yEnd = c.scissor ? uint32_t(c.scissorY + c.scissorHeight) : c.viewportHeight;
        w.Cmd(c.scissor ? 3 : 0, Header(0x65, GRCmd::kByteMaskAll, 2, true));
        w.Word(c.scissor ? uint32_t(c.scissorX) | uint32_t(c.scissorY) << 16 : 0);
        w.Word((xEnd - 1) | (yEnd - 1) << 16);
    }
    if (d & 0x8)
        w.Reg(0x40, c.cullMode == 0 ? 0 : c.cullMode == 2 ? 2 : 1);
    if (d & 0x10)
        w.Reg(0x227, c.indexOffset | (c.index16 ? 0x80000000u : 0));
    if (d & 0x20)
        w.Reg(0x228, c.vertexCount);
    if (d & 0x40)
        w.Reg(0x2BB, Nibbles(c.inputRegister, 8));
    if (d & 0x80)
        w.Reg(0x2BC, Nibbles(c.inputRegister + 8, 4));
    if (d & 0x100)
        w.Reg(0x280, c.geometryBools | kLowerHalfMask);
    if (d & 0x200)
        WriteDepthMapping(w, c, mCache.mFB.depthFormat);
    // Byte mask 0x2 touches bits 8 to 15 alone. In 0x25E the low byte holds the output count from
    // WriteVShaderDirtyStates and must survive a change of primitive.
    if (d & 0x400) {
        const uint32_t geometry = uint32_t(c.primitiveMode == 3) << 8;
        w.Reg(0x229, geometry, 0x2);
        w.Reg(0x253, geometry, 0x2);
        w.Reg(0x25E, uint32_t(c.primitiveMode) << 8, 0x2);
    }
    if (d & 0x1)
        w.Reg(0x6E, FrameSize(c.renderWidth, c.renderHeight));
    if (d & 0x800)
        w.Reg(0x0E1, uint32_t(mCache.muiFogColor[0]) | uint32_t(mCache.muiFogColor[1]) << 8 |
                         uint32_t(mCache.muiFogColor[2]) << 16);
}

void GRCmdBuffer::WriteVShaderDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyVShader);
    const GRVShaderState& v = mCache.mVShader;
    if (d & 0x1) {
        const uint32_t inputs = uint32_t(v.inputCount - 1) & 15;
        w.Reg(0x2B9, inputs | 0xA0000000u, 0xB);
        w.Reg(0x242, inputs);
    }
    if (d & 0x2)
        w.Reg(0x2BA, v.entry | kLowerHalfMask);
    if (d & 0x4)
        w.Reg(0x2BD, v.outputMask);
    // Register 0x4F takes the count itself, the other three the count less one. Mask 0x1 keeps the
    // primitive mode in the next byte of 0x25E.
    if (d & 0x8) {
        w.Reg(0x251, v.outputCount - 1u);
        w.Reg(0x24A, v.outputCount - 1u);
        w.Reg(0x4F, v.outputCount);
        w.Reg(0x25E, v.outputCount - 1u, 0x1);
    }
    // Both writes go to 0x2B0 with different masks: this one, for the main buffer only, skips byte
    // 0, and the next skips byte 1.
    if ((d & 0x10) && this == spMainCmdBuffer)
        w.Reg(0x2B0, v.bools | kLowerHalfMask, 0xE);
    if (d & 0x20)
        w.Reg(0x2B0, v.bools | kLowerHalfMask, 0xD);
    if (d & 0x40)
        w.Reg(0x64, v.outputAttrMode);
    if (d & 0x80)
        w.Reg(0x6F, v.outputClock);
    if (d & 0x100) {
        w.Cmd(v.outputMaps[0], Header(0x50, GRCmd::kByteMaskAll, kGROutputMaps - 1, true));
        for (uint32_t i = 1; i < kGROutputMaps; ++i)
            w.Word(v.outputMaps[i]);
    }
}

namespace {

constexpr uint32_t kFixedAttrHeader = 0x803F0232;

// A fixed attribute: bytes x, y, z, w as unnormalised floats in 24-bit form.
void WriteFixedAttribute(GRCmdWriter& w, uint32_t index, uint32_t value)
{
    const uint32_t x = Float24(float(value >> 24));
    const uint32_t y = Float24(float((value >> 16) & 0xFF));
    const uint32_t z = Float24(float((value >> 8) & 0xFF));
    const uint32_t wv = Float24(float(value & 0xFF));
    w.Cmd(index & 15, kFixedAttrHeader);
    // Four 24-bit numbers fill three words from the top down in the order w, z, y, x. z and y
    // straddle words: the top byte of z ends the first word and its lower 16 bits begin the
    // second.
    w.Word(wv << 8 | z >> 16);
    w.Word(z << 16 | y >> 8);
    w.Word(y << 24 | x);
    // Pads the command to an even number of words.
    w.Word(0);
}

} // namespace

void GRCmdBuffer::WriteVtxArrayDirtyStates(GRCmdWriter& w)
{
    uint32_t d = mCache.Dirty(kDirtyVtxArray);
    const GRVtxArrayState& a = mCache.mVtxArray;
    // Rounds the base down to 16 bytes and gives it in units of 8: 0x1238 becomes 0x246.
    if (d & 0x1)
        w.Reg(0x200, a.base / 16 * 2);
    if (d & 0x2)
        w.Reg(0x201, a.formats);
    if (d & 0x4)
        w.Reg(0x202,
              uint32_t(a.formatsHigh) | uint32_t(a.fixedMask & 0xFFF) << 16 | uint32_t(a.attributeCount - 1u) << 28);
    // Bit 0x8000 rewrites every attribute in the mask; clearing bits 16 to 27 keeps the loop below
    // from writing them again.
    if (d & 0x8000) {
        for (uint32_t i = 0; i < kGRVertexBuffers; ++i)
            if (a.fixedMask & (1u << i))
                WriteFixedAttribute(w, i, a.fixed[i]);
        d &= ~0x0FFF0000u;
    }
    if (a.fixedMask != 0)
        for (uint32_t i = 0; i < kGRVertexBuffers; ++i)
            if (d & (0x10000u << i))
                WriteFixedAttribute(w, i, a.fixed[i]);
    // Each vertex buffer has three registers in a row: the offset here and two from
    // WriteVtxElemDirtyStates. Buffer 2 uses 0x209, 0x20A and 0x20B.
    for (uint32_t i = 0; i < kGRVertexBuffers; ++i)
        if (d & (0x8u << i))
            w.Reg(0x203 + 3 * i, a.offsets[i]);
}

void GRCmdBuffer::WriteVtxElemDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyVtxElem);
    const GRVtxElemState& e = mCache.mVtxElem;
    for (uint32_t i = 0; i < kGRVertexBuffers; ++i)
        if (d & (1u << i))
            w.Reg(0x204 + 3 * i, e.elements[i]);
    for (uint32_t i = 0; i < kGRVertexBuffers; ++i)
        if (d & (0x1000u << i))
            w.Reg(0x205 + 3 * i,
                  uint32_t(e.elementsHigh[i]) | uint32_t(e.strides[i]) << 16 | uint32_t(e.counts[i]) << 28);
}

namespace {

constexpr uint8_t kFormatEtc1 = 12;
constexpr uint32_t kCubeFaceAddressMask = 0x3FFFFF;
constexpr uint16_t kParamReg[kGRTextureUnits] = {0x83, 0x93, 0x9B};
constexpr uint16_t kAddrReg[kGRTextureUnits] = {0x85, 0x95, 0x9D};
// Register tables of the per-unit state.
constexpr uint16_t kResReg[kGRTextureUnits] = {0x82, 0x92, 0x9A};
constexpr uint16_t kColReg[kGRTextureUnits] = {0x81, 0x91, 0x99};
constexpr uint16_t kFmtReg[kGRTextureUnits] = {0x8E, 0x96, 0x9E};
constexpr uint16_t kLodReg[kGRTextureUnits] = {0x84, 0x94, 0x9C};

// Unit 0 has no enable flag of its own; a type other than disabled turns it on. Bit 12 is set
// regardless.
uint32_t UnitConfig(const GRTextureState& t)
{
    return uint32_t(t.type0 != kGRTextureTypeDisabled) | uint32_t(t.unit1Enabled) << 1 | uint32_t(t.unit2Enabled) << 2 |
           uint32_t(t.thirdCoordSource & 3) << 8 | uint32_t(t.configFlag) << 10 | 1u << 12 |
           uint32_t(t.unit2CoordSet1) << 13;
}

bool MipLinear(uint8_t minFilter)
{
    return minFilter == 2 || minFilter == 5;
}

uint32_t UnitParameters(const GRTextureState& t, uint32_t unit)
{
    const GRTextureUnitState& u = t.units[unit];
    // The minifying filters form two triples, 0-2 and 3-5. The second triple sets bit 2, and the
    // last of each (2 and 5) sets bit 24; for the first of each (0 and 3) UnitLod drops the level
    // range.
    uint32_t value = uint32_t(u.magFilter & 1) << 1 | uint32_t(u.minFilter >= 3 && u.minFilter <= 5) << 2 |
                     uint32_t(u.format == kFormatEtc1) << 5 | uint32_t(u.wrapT & 7) << 8 | uint32_t(u.wrapS & 7) << 12 |
                     uint32_t(MipLinear(u.minFilter)) << 24;
    if (unit == 0)
        value |= uint32_t(t.type0 == 2 || t.type0 == 4) << 20 | uint32_t(t.type0 & 7) << 28;
    return value;
}

uint32_t UnitLod(const GRTextureUnitState& u)
{
    const bool levels = u.minFilter != 0 && u.minFilter != 3;
    return LodBias(u.lodBias) | (levels ? uint32_t(u.maxLevel & 0xF) << 16 | uint32_t(u.minLevel & 0xF) << 24 : 0);
}

} // namespace

void GRCmdBuffer::WriteTextureDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyTexture);
    const GRTextureState& t = mCache.mTexture;
    const uint32_t config = UnitConfig(t);
    // Must match the top byte UnitParameters builds for unit 0, because it is written on each
    // call, even when that unit's parameters are not dirty.
    const uint32_t typeWord = uint32_t(MipLinear(t.units[0].minFilter)) << 24 | uint32_t(t.type0) << 28;
    // Texture-cache clear sequence.
    w.Cmd(0, Header(0x80, 0, 2));
    w.Word(0);
    w.Word(0);
    // This write and the next put fixed values over the configuration and type bytes, so the real
    // ones have to follow at the end of the sequence.
    w.Reg(0x80, 0x11407, 0xB);
    w.Reg(0x83, 0x10000000, 0x8);
    w.Reg(0x80, 0x11001, 0x4);
    w.Reg(0x80, config, 0xB);
    w.Reg(0x83, typeWord, 0x8);

    if (d & 0x1) {
        // A cube map takes six addresses in a row: unit 0's own, then five from cubeFaces, cut to
        // 22 bits after the shift. The pad evens out an odd number of words.
        if (t.type0 == kGRTextureTypeCube) {
            w.Cmd(t.units[0].address >> 3, Header(0x85, GRCmd::kByteMaskAll, kGRCubeFaces - 1, true));
            for (uint32_t face = 0; face < kGRCubeFaces - 1; ++face)
                w.Word((t.cubeFaces[face] >> 3) & kCubeFaceAddressMask);
            w.Pad();
        } else {
            w.Reg(0x85, t.units[0].address >> 3);
        }
    }
    for (uint32_t i = 1; i < kGRTextureUnits; ++i)
        if (d & (0x1u << i))
            w.Reg(kAddrReg[i], t.units[i].address >> 3);
    if (d & 0x8)
        w.Reg(0x80, config, 0xB);
    for (uint32_t i = 0; i < kGRTextureUnits; ++i)
        if (d & (0x10u << i))
            w.Reg(kParamReg[i], UnitParameters(t, i));
    for (uint32_t i = 0; i < kGRTextureUnits; ++i)
        if (d & (0x80u << i))
            w.Reg(kFmtReg[i], t.units[i].format);
    for (uint32_t i = 0; i < kGRTextureUnits; ++i)
        if (d & (0x400u << i))
            w.Reg(kResReg[i], uint32_t(t.units[i].width) << 16 | t.units[i].height);
    for (uint32_t i = 0; i < kGRTextureUnits; ++i)
        if (d & (0x2000u << i))
            w.Reg(kColReg[i], t.units[i].borderColor);
    for (uint32_t i = 0; i < kGRTextureUnits; ++i)
        if (d & (0x10000u << i))
            w.Reg(kLodReg[i], UnitLod(t.units[i]));
}

namespace {

// Register of combiner stage s.
constexpr uint16_t spuiTexCombStartReg[kGRCombinerStages] = {0xC0, 0xC8, 0xD0, 0xD8, 0xF0, 0xF8};

uint32_t CombinerSources(const GRCombinerStage& s)
{
    return Nibbles(s.rgbSources, 3) | Nibbles(s.alphaSources, 3) << 16;
}

// Colour operands fill bits 0 to 11 and alpha operands start at bit 12: {1, 2, 3} and {4, 5, 6}
// give 0x654321.
uint32_t CombinerOperands(const GRCombinerStage& s)
{
    return Nibbles(s.rgbOperands, 3) | uint32_t(s.alphaOperands[0] & 7) << 12 | uint32_t(s.alphaOperands[1] & 7) << 16 |
           uint32_t(s.alphaOperands[2] & 7) << 20;
}

} // namespace

// Each stage has five registers counted from its table entry (sources, operands, modes, constant,
// scales), and each kind has its own run of six dirty bits. Stage 2's constant is bit 0x100000 and
// register 0xD3. The table is needed because the start registers jump from 0xD8 to 0xF0.
void GRCmdBuffer::WriteCombinerDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyCombiner);
    const GRCombinerState& c = mCache.mCombiner;
    if (d & 0x40000000)
        w.Reg(0xFD, c.bufferColor);
    for (uint32_t s = 0; s < kGRCombinerStages; ++s)
        if (d & (1u << s))
            w.Reg(spuiTexCombStartReg[s], CombinerSources(c.stages[s]));
    for (uint32_t s = 0; s < kGRCombinerStages; ++s)
        if (d & (0x40u << s))
            w.Reg(spuiTexCombStartReg[s] + 1u, CombinerOperands(c.stages[s]));
    for (uint32_t s = 0; s < kGRCombinerStages; ++s)
        if (d & (0x1000u << s))
            w.Reg(spuiTexCombStartReg[s] + 2u, uint32_t(c.stages[s].rgbMode) | uint32_t(c.stages[s].alphaMode) << 16);
    for (uint32_t s = 0; s < kGRCombinerStages; ++s)
        if (d & (0x40000u << s))
            w.Reg(spuiTexCombStartReg[s] + 3u, ByteSwap(c.stages[s].constant));
    for (uint32_t s = 0; s < kGRCombinerStages; ++s)
        if (d & (0x1000000u << s))
            w.Reg(spuiTexCombStartReg[s] + 4u, uint32_t(c.stages[s].rgbScale) | uint32_t(c.stages[s].alphaScale) << 16);
}

namespace {

constexpr uint32_t kLightStride = 16;
constexpr uint32_t kLutTables = 7;

// Bit 0 is on when a shadow flag other than the invert flag is on. Bit 30 needs a bump mode and no
// renormalising; bits 10 and 31 are constant.
uint32_t LightConfig0(const GRLightCommonState& l)
{
    const uint32_t shadows = uint32_t(l.shadowPrimary) | uint32_t(l.shadowSecondary) << 1 |
                             uint32_t(l.shadowInvert) << 2 | uint32_t(l.shadowAlpha) << 3;
    return uint32_t(l.shadowPrimary || l.shadowSecondary || l.shadowAlpha) | uint32_t(l.fresnelSelector & 3) << 2 |
           uint32_t(l.configuration & 0xF) << 4 | 1u << 10 | shadows << 16 | uint32_t(l.bumpUnit & 3) << 22 |
           uint32_t(l.shadowUnit & 3) << 24 | uint32_t(l.clampHighlights) << 27 | uint32_t(l.bumpMode & 3) << 28 |
           uint32_t(l.bumpMode != 0 && !l.renormalise) << 30 | 1u << 31;
}

// The per-light masks and table flags go in inverted, so a set bit here means off: castShadow 0x01
// gives 0xFE. The ~ yields an int with its upper bits set, and the cast to uint8_t keeps them out
// of the neighbouring fields.
uint32_t LightConfig1(const GRLightCommonState& l)
{
    return uint32_t(uint8_t(~l.castShadow)) | uint32_t(uint8_t(~l.spotAttenuation)) << 8 | uint32_t(!l.tableD0) << 16 |
           uint32_t(!l.tableD1) << 17 | 1u << 18 | uint32_t(l.fresnelSelector == 0) << 19 |
           (l.tableReflection ? 0u : 7u << 20) | uint32_t(uint8_t(~l.distanceAttenuation)) << 24;
}

// Sets bit 1 of a table's nibble when the table is not absolute: 0 gives 0x2222222 and 0x01 gives
// 0x2222220.
uint32_t RelativeInputs(uint8_t absolute)
{
    uint32_t value = 0;
    for (uint32_t t = 0; t < kLutTables; ++t)
        if (!(absolute & (1u << t)))
            value |= 1u << (kNibble * t + 1);
    return value;
}

} // namespace

void GRCmdBuffer::WriteLightCommonDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyLightCommon);
    const GRLightCommonState& l = mCache.mLightCommon;
    if (d & 0x1) {
        w.Reg(0x8F, l.enabled);
        w.Reg(0x1C6, uint32_t(l.enabled) ^ 1);
    }
    // Written less one; a count of 0 stays 0 instead of wrapping.
    if (d & 0x2)
        w.Reg(0x1C2, l.lightCount == 0 ? 0 : l.lightCount - 1u);
    if (d & 0x4)
        w.Reg(0x1D9, l.permutation);
    if (d & 0x8)
        w.Reg(0x1C0, LightColor(l.ambient));
    if (d & 0x10)
        w.Reg(0x1C3, LightConfig0(l));
    if (d & 0x20)
        w.Reg(0x1C4, LightConfig1(l));
    if (d & 0x40)
        w.Reg(0x1D1, l.inputSelect);
    if (d & 0x80)
        w.Reg(0x1D2, l.inputScale);
    if (d & 0x100)
        w.Reg(0x1D0, RelativeInputs(l.absoluteInputs));
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (0x200u << i))
            w.Reg(0x140 + kLightStride * i, LightColor(l.specular0[i]));
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (0x20000u << i))
            w.Reg(0x141 + kLightStride * i, LightColor(l.specular1[i]));
}

// Each of the four quantities has its own byte of dirty bits, one bit per light, and lights lie 16
// registers apart. Light 3's attenuation bias is bit 0x80000 and register 0x17A.
void GRCmdBuffer::WriteLightSettingDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyLightSetting);
    const GRLightSettingState& l = mCache.mLightSetting;
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (1u << i))
            w.Reg(0x142 + kLightStride * i, LightColor(l.diffuse[i]));
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (0x100u << i))
            w.Reg(0x143 + kLightStride * i, LightColor(l.ambient[i]));
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (0x10000u << i))
            w.Reg(0x14A + kLightStride * i, Float20(l.attenuationBias[i]));
    for (uint32_t i = 0; i < kGRLights; ++i)
        if (d & (0x1000000u << i))
            w.Reg(0x14B + kLightStride * i, Float20(l.attenuationScale[i]));
}

void GRCmdBuffer::WriteLightConfigDirtyStates(GRCmdWriter& w)
{
    const uint32_t d = mCache.Dirty(kDirtyLightConfig);
    const GRLightConfigState& l = mCache.mLightConfig;
    for (uint32_t i = 0; i < kGRLights; ++i) {
        if (!(d & (1u << i)))
            continue;
        const uint32_t bit = 1u << i;
        // A directional light is written as 1 whatever its other flags. Otherwise the flags add
        // up, so two-sided with geometric1 gives 10.
        const uint32_t config = (l.directional & bit)
                                    ? 1u
                                    : uint32_t((l.twoSided & bit) != 0) * 2 + uint32_t((l.geometric0 & bit) != 0) * 4 +
                                          uint32_t((l.geometric1 & bit) != 0) * 8;
        w.Reg(0x149 + kLightStride * i, config);
    }
}

void GRCmdBuffer::Append(const GRCmdBuffer* other)
{
    // This buffer's pending states must be in its list before the other's commands follow them.
    WriteDirtyStates();
    CurrentList().Append(&other->CurrentList());
}

void GRCmdBuffer::SetVShaderConstantF(unsigned index, const float* values, unsigned count)
{
    constexpr unsigned kMaxVectorsPerWrite = 80; // 40 bytes each stays inside the headroom
    BU_ASSERT(count <= kMaxVectorsPerWrite, "too many vectors for one write");
    uint32_t* at = BeginWrite();
    if (at == nullptr)
        return;
    GRCmdWriter w(at);
    // index and count are in vectors of four floats, and only the low 8 bits of index are used.
    // The start is written once; each vector then goes out with w first and x last.
    w.Reg(0x2C0, (index & 0xFF) | 0x80000000u);
    for (unsigned v = 0; v < count; ++v) {
        const float* f = values + 4 * v;
        w.Cmd(std::bit_cast<uint32_t>(f[3]), Header(0x2C1, GRCmd::kByteMaskAll, 3, true));
        w.Word(std::bit_cast<uint32_t>(f[2]));
        w.Word(std::bit_cast<uint32_t>(f[1]));
        w.Word(std::bit_cast<uint32_t>(f[0]));
        w.Word(0);
    }
    EndWrite(w);
}

void GRCmdBuffer::SetFragLightPos(unsigned light, const BUVector3* position)
{
    BU_ASSERT(light < kGRLights, "light index");
    uint32_t* at = BeginWrite();
    if (at == nullptr)
        return;
    GRCmdWriter w(at);
    w.Reg(0x144 + kLightStride * light, Float16(position->x) | Float16(position->y) << 16);
    w.Reg(0x145 + kLightStride * light, Float16(position->z));
    EndWrite(w);
}

void GRCmdBuffer::SetFragLightDir(unsigned light, const BUVector3* direction)
{
    BU_ASSERT(light < kGRLights, "light index");
    uint32_t* at = BeginWrite();
    if (at == nullptr)
        return;
    GRCmdWriter w(at);
    // The register takes the reverse of the given direction in fixed point with 11 fraction bits.
    // The vector is not normalised here.
    w.Reg(0x146 + kLightStride * light, BUF32ToS13Frac11(-direction->x) | BUF32ToS13Frac11(-direction->y) << 16);
    w.Reg(0x147 + kLightStride * light, BUF32ToS13Frac11(-direction->z));
    EndWrite(w);
}

void GRCmdBuffer::SetFogLUT(const float* values, const float* deltas)
{
    uint32_t* at = BeginWrite();
    if (at == nullptr)
        return;
    GRCmdWriter w(at);
    w.Reg(0x0E6, 0);
    // Unlike the runs above, this header does not ask for successive registers: all entries go to
    // 0x0E8, after 0x0E6 has been set to 0. Each word holds the value above a 13-bit delta, and
    // both arrays need kFogEntries elements.
    w.Cmd(Fraction11(values[0]) << 13 | BUF32ToS13Frac11(deltas[0]),
          Header(0x0E8, GRCmd::kByteMaskAll, kFogEntries - 1));
    for (uint32_t i = 1; i < kFogEntries; ++i)
        w.Word(Fraction11(values[i]) << 13 | BUF32ToS13Frac11(deltas[i]));
    w.Word(0);
    EndWrite(w);
}

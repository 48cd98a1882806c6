// Decodes the register state of a draw into the Pipeline the rasteriser
// and fragment stages read, refusing the modes this GPU's users never set
// (fragment modes other than the normal one, gas fog, stencil tests,
// shadow and projection texture types).
#include <algorithm>
#include <cstring>

#include "../fields.h"
#include "../gpu_internal.h"
#include "gpu/regs.h"
#include "gpu/tiling.h"
#include "raster.h"

namespace gpu::detail {

namespace {

// Turns register words into one Pipeline per draw in two phases: the decoders unpack bit fields,
// then flags and shortcuts are derived from several of those fields together. Targets go first,
// because the window clip needs their size and the fragment operations need their depth byte
// count. Units, stages and lighting must all be decoded before CollectReads, which works out what
// the combiners read and numbers the varyings. ModulatesTexture0 in turn relies on what
// CollectReads found. A decoder that meets a refused mode reports it and returns false, which ends
// decoding, and ExecuteDraw then drops the draw.
constexpr uint32_t kParamMagLinear = 1u << 1;
constexpr uint32_t kParamMinLinear = 1u << 2;
constexpr uint32_t kParamWrapTShift = 8;
constexpr uint32_t kParamWrapSShift = 12;
constexpr uint32_t kWrapBits = 0x7;
constexpr uint32_t kParamMipLinear = 1u << 24;
constexpr uint32_t kLodBiasBits = 0x1FFF;
constexpr uint32_t kLodBiasSign = 0x1000;
constexpr float kLodBiasScale = 1.0f / 256.0f;
constexpr uint32_t kMinLevelShift = 24;
constexpr uint32_t kConfigUnit2UsesTex1 = 1u << 13;
// Combiner stage registers.
constexpr uint32_t kStageOperands = 1, kStageModes = 2, kStageConstant = 3, kStageScales = 4;
constexpr uint32_t kAlphaShift = 16;
constexpr uint32_t kAlphaOperandShift = 12;
constexpr uint32_t kAlphaOperandBits = 0x7;
constexpr uint32_t kScaleBits = 0x3;
constexpr uint32_t kSourcePrimary = 0, kSourceLightPrimary = 1, kSourceLightSecondary = 2, kSourceTexture0 = 3,
                   kSourceBuffer = 13, kSourceConstant = 14, kSourcePrevious = 15;
// Fog and combiner buffer register 0x0E0.
constexpr uint32_t kFogModeBits = 0x7;
constexpr uint32_t kFogModeOff = 0, kFogModeFog = 5;
constexpr uint32_t kBufferRgbShift = 8, kBufferAlphaShift = 12;
// The stages that can write the combiner buffer are 1 to 4; each has one rgb bit from bit 8 up and
// one alpha bit from bit 12 up.
constexpr uint32_t kBufferStages = 4;
constexpr uint32_t kFogFlip = 1u << 16;
// Fragment operations.
constexpr uint32_t kFragmentModeBits = 0x3;
constexpr uint32_t kBlendEnabled = 1u << 8;
constexpr uint32_t kTestEnabled = 1;
constexpr uint32_t kFunctionShift = 4;
constexpr uint32_t kFunctionBits = 0x7;
constexpr uint32_t kAlphaRefShift = 8;
constexpr uint32_t kDepthMapZBuffer = 1;
constexpr uint32_t kEquationAdd = 0;
constexpr uint32_t kFactorZero = 0, kFactorOne = 1, kFactorSourceAlpha = 6, kFactorOneMinusSourceAlpha = 7;

uint32_t Reg(const host::GpuState& s, uint32_t r)
{
    return s.regs[r];
}

// Splits a word into bytes with the lowest first, whatever the host's byte order: 0x44332211 gives
// 0x11, 0x22, 0x33, 0x44.
void Bytes(uint32_t value, uint8_t out[4])
{
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

void DecodeTargets(const host::GpuState& s, Pipeline& p)
{
    const uint32_t size = Reg(s, reg::kFrameBufferSize);
    p.width = size & kSizeWidthBits;
    // The register holds the height less one but the width as it is, so a height field of 239
    // means 240 rows.
    p.height = ((size >> kSizeHeightShift) & kSizeHeightBits) + 1;
    p.colorFormat = (Reg(s, reg::kColorFormat) >> kColorFormatShift) & kColorFormatBits;
    p.colorBytes = ColorFormatBytes(p.colorFormat);
    p.depthFormat = Reg(s, reg::kDepthFormat) & 3u;
    p.depthBytes = DepthFormatBytes(p.depthFormat);
    // The value is widened to pointer size before the shift, so no high bits are lost. The result
    // is used directly as a host pointer, so GPU addresses must be valid addresses in this
    // process.
    p.color = reinterpret_cast<uint8_t*>(uintptr_t(Reg(s, reg::kColorAddr)) << kAddressShift);
    p.depth = reinterpret_cast<uint8_t*>(uintptr_t(Reg(s, reg::kDepthAddr)) << kAddressShift);
}

void DecodeWindow(const host::GpuState& s, Pipeline& p)
{
    p.halfWidth = Float24ToFloat(Reg(s, reg::kViewportWidth));
    p.halfHeight = Float24ToFloat(Reg(s, reg::kViewportHeight));
    const uint32_t origin = Reg(s, reg::kViewportOrigin);
    // The origin halves are signed: 0xFFFF becomes -1, not 65535, so a viewport may start left of
    // or below the target.
    p.originX = float(int16_t(origin & kLow16));
    p.originY = float(int16_t(origin >> 16));
    p.depthScale = Float24ToFloat(Reg(s, reg::kDepthScale));
    p.depthOffset = Float24ToFloat(Reg(s, reg::kDepthOffset));
    // With the bit clear, depth is a w buffer: ToWindow then scales z before dividing by w,
    // instead of after.
    p.wBuffer = (Reg(s, reg::kDepthMapEnable) & kDepthMapZBuffer) == 0;
    p.cull = Reg(s, reg::kCullMode) & 3u;
    // Pixels drawn: the viewport, the scissor box when on, the target.
    float x0 = std::max(p.originX, 0.0f), y0 = std::max(p.originY, 0.0f);
    // The viewport registers hold half sizes, so the far edge is the origin plus twice the half:
    // origin 0 and half width 200 end at 400, or at the target's width if that is smaller.
    float x1 = std::min(p.originX + 2.0f * p.halfWidth, float(p.width));
    float y1 = std::min(p.originY + 2.0f * p.halfHeight, float(p.height));
    if ((Reg(s, reg::kScissorMode) & 3u) == kScissorEnabled) {
        const uint32_t start = Reg(s, reg::kScissorOrigin), end = Reg(s, reg::kScissorEnd);
        x0 = std::max(x0, float(start & kLow16));
        y0 = std::max(y0, float(start >> 16));
        // The scissor end names the last pixel inside, while x1 and y1 are exclusive, hence the
        // added one: an end of 399 gives a limit of 400.
        x1 = std::min(x1, float((end & kLow16) + 1));
        y1 = std::min(y1, float((end >> 16) + 1));
    }
    // Conversion drops fractions. The boxes may not overlap at all, leaving a start at or past its
    // end; nothing is corrected here, and ExecuteDraw skips such a draw before shading any vertex.
    p.clipX0 = int32_t(x0);
    p.clipY0 = int32_t(y0);
    p.clipX1 = int32_t(x1);
    p.clipY1 = int32_t(y1);
}

// The bias is a 13-bit two's complement number with 8 fraction bits, so it runs from -16 to just
// under 16. For 0x1F80 the sign bit is set, 8064 - 8192 is -128, and the result is -0.5.
float LodBias(uint32_t lod)
{
    const uint32_t bits = lod & kLodBiasBits;
    const int32_t value = (bits & kLodBiasSign) != 0 ? int32_t(bits) - int32_t(kLodBiasBits + 1) : int32_t(bits);
    return float(value) * kLodBiasScale;
}

// Decodes one texture unit. Returning true does not mean the unit is on: a unit that is off also
// succeeds, with its other fields left as they were. False means a type that cannot be drawn, and
// it fails the whole draw even if no combiner stage reads the unit.
bool DecodeUnit(Library& lib, const CommandSource& source, uint32_t unit, Pipeline& p)
{
    const host::GpuState& s = lib.state;
    TextureUnit& t = p.units[unit];
    const uint32_t config = Reg(s, reg::kTextureConfig);
    t.enabled = ((config >> unit) & 1u) != 0;
    const uint32_t base = kUnitBorder[unit];
    const uint32_t param = Reg(s, base + kUnitParam);
    // Unit 0 alone has a type field; the others are taken as 2D, so a cube map or a refused type
    // can only come from unit 0.
    const uint32_t type = unit == 0 ? (param >> kUnit0TypeShift) & kUnitTypeBits : kUnitType2D;
    if (type == kUnitTypeDisabled)
        t.enabled = false;
    if (!t.enabled)
        return true;
    if (type != kUnitType2D && type != kUnitTypeCube) {
        Report(lib, "texture", source.list, source.offset, uint16_t(base + kUnitParam),
               "texture unit 0 type %u (shadow or projection) is not supported", type);
        return false;
    }
    const uint32_t size = Reg(s, base + kUnitSize);
    t.width = size >> 16;
    t.height = size & kLow16;
    // Unit 0 keeps its format and address in registers of their own, not at the offsets the other
    // units use from their base.
    t.format = Reg(s, unit == 0 ? reg::kTexture0Format : base + kUnitFormat) & kNibbleBits;
    t.magLinear = (param & kParamMagLinear) != 0;
    t.minLinear = (param & kParamMinLinear) != 0;
    t.mipLinear = (param & kParamMipLinear) != 0;
    t.wrapS = (param >> kParamWrapSShift) & kWrapBits;
    t.wrapT = (param >> kParamWrapTShift) & kWrapBits;
    const uint32_t lod = Reg(s, base + kUnitLod);
    t.lodBias = LodBias(lod);
    t.maxLevel = (lod >> kMaxLevelShift) & kNibbleBits;
    // The lowest level is held to the highest, so the range is never inverted: a minimum of 5 with
    // a maximum of 3 gives 3 to 3.
    t.minLevel = std::min((lod >> kMinLevelShift) & kNibbleBits, t.maxLevel);
    Bytes(Reg(s, base), t.border);
    t.cube = type == kUnitTypeCube;
    const uint32_t address = Reg(s, unit == 0 ? reg::kTexture0Addr : base + kUnitAddr) << kAddressShift;
    t.faces[0] = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    if (t.cube) {
        // The six-face layout shares its upper address bits: face 0 has a full address, and the
        // other registers supply just the low bits, which replace those of face 0. The shift binds
        // tighter than the or, so low is moved into place before it is merged.
        const uint32_t high = address & ~(kCubeFaceAddressBits << kAddressShift);
        for (uint32_t face = 1; face < kCubeFaces; ++face) {
            const uint32_t low = Reg(s, reg::kTexture0Addr + face) & kCubeFaceAddressBits;
            t.faces[face] = reinterpret_cast<const uint8_t*>(uintptr_t(high | low << kAddressShift));
        }
    }
    // Unit 2 has no fixed coordinate set: a configuration bit makes it share the second set with
    // unit 1.
    t.coord = unit == 0 ? kSemTex0 : unit == 1 ? kSemTex1 : (config & kConfigUnit2UsesTex1) != 0 ? kSemTex1 : kSemTex2;
    return true;
}

void DecodeStages(const host::GpuState& s, Pipeline& p)
{
    const uint32_t fog = Reg(s, reg::kFogMode);
    for (uint32_t i = 0; i < kCombinerStages; ++i) {
        const uint32_t r = kCombinerStageReg[i];
        CombinerStage& c = p.stages[i];
        const uint32_t sources = Reg(s, r), operands = Reg(s, r + kStageOperands), modes = Reg(s, r + kStageModes);
        const uint32_t scales = Reg(s, r + kStageScales);
        // Each argument takes one nibble, rgb from bit 0 and alpha from bit 16. Sources of
        // 0x00E300F3 give rgb 3, 15, 0 and alpha 3, 14, 0, that is texture 0, previous, primary
        // and texture 0, constant, primary. Alpha operands are packed after the three rgb ones,
        // from bit 12.
        for (uint32_t k = 0; k < 3; ++k) {
            c.rgbSource[k] = uint8_t((sources >> (4 * k)) & kNibbleBits);
            c.alphaSource[k] = uint8_t((sources >> (kAlphaShift + 4 * k)) & kNibbleBits);
            c.rgbOperand[k] = uint8_t((operands >> (4 * k)) & kNibbleBits);
            c.alphaOperand[k] = uint8_t((operands >> (kAlphaOperandShift + 4 * k)) & kAlphaOperandBits);
        }
        c.rgbMode = uint8_t(modes & kNibbleBits);
        c.alphaMode = uint8_t((modes >> kAlphaShift) & kNibbleBits);
        // The field can hold 3, but the shift is capped at 2.
        c.rgbShift = uint8_t(std::min(scales & kScaleBits, 2u));
        c.alphaShift = uint8_t(std::min((scales >> kAlphaShift) & kScaleBits, 2u));
        Bytes(Reg(s, r + kStageConstant), c.constant);
        // Stage 3, for example, uses bits 10 and 14. The range test matters because the bits are
        // adjacent: without it stage 0 would take its alpha flag from bit 11, which is the rgb
        // flag of stage 4.
        const bool latches = i >= 1 && i <= kBufferStages;
        c.rgbToBuffer = latches && ((fog >> (kBufferRgbShift + i - 1)) & 1u) != 0;
        c.alphaToBuffer = latches && ((fog >> (kBufferAlphaShift + i - 1)) & 1u) != 0;
        // All three sources are looked at, even those the mode ignores, so this flag and
        // bufferUsed may be set without need but are never missed. bufferUsed gathers over the
        // stages and must start out false.
        c.usesConstant = false;
        for (uint32_t k = 0; k < 3; ++k) {
            c.usesConstant = c.usesConstant || c.rgbSource[k] == kSourceConstant || c.alphaSource[k] == kSourceConstant;
            p.bufferUsed = p.bufferUsed || c.rgbSource[k] == kSourceBuffer || c.alphaSource[k] == kSourceBuffer;
        }
        // Such a stage hands on the previous colour and alpha unchanged, so it can be skipped
        // unless it also writes the combiner buffer.
        c.passThrough = c.rgbSource[0] == kSourcePrevious && c.alphaSource[0] == kSourcePrevious &&
                        c.rgbOperand[0] == 0 && c.alphaOperand[0] == 0 && c.rgbMode == 0 && c.alphaMode == 0 &&
                        c.rgbShift == 0 && c.alphaShift == 0;
    }
    Bytes(Reg(s, reg::kCombinerBufferColor), p.bufferColor);
    p.activeStageCount = 0;
    // Lists the stages that have an effect, in ascending order, since each works on the result of
    // the one before. A pass-through stage stays in the list when it latches, or a later read of
    // the buffer would see an old value.
    for (uint32_t i = 0; i < kCombinerStages; ++i) {
        const CombinerStage& c = p.stages[i];
        if (!c.passThrough || c.rgbToBuffer || c.alphaToBuffer)
            p.activeStages[p.activeStageCount++] = uint8_t(i);
    }
}

bool DecodeFog(Library& lib, const CommandSource& source, Pipeline& p)
{
    const uint32_t fog = Reg(lib.state, reg::kFogMode);
    const uint32_t mode = fog & kFogModeBits;
    if (mode != kFogModeOff && mode != kFogModeFog) {
        Report(lib, "fragment", source.list, source.offset, reg::kFogMode, "fog mode %u is not supported", mode);
        return false;
    }
    p.fog = mode == kFogModeFog;
    p.fogFlip = (fog & kFogFlip) != 0;
    const uint32_t color = Reg(lib.state, reg::kFogColor);
    for (uint32_t i = 0; i < 3; ++i)
        p.fogColor[i] = uint8_t(color >> (8 * i));
    p.fogTable = lib.state.fog;
    return true;
}

bool DecodeFragmentOps(Library& lib, const CommandSource& source, Pipeline& p)
{
    const host::GpuState& s = lib.state;
    const uint32_t mode = Reg(s, reg::kFragmentMode);
    if ((mode & kFragmentModeBits) != 0) {
        Report(lib, "fragment", source.list, source.offset, reg::kFragmentMode,
               "fragment mode %u (gas or shadow) is not supported", mode & kFragmentModeBits);
        return false;
    }
    if ((Reg(s, reg::kStencilTest) & kTestEnabled) != 0) {
        Report(lib, "fragment", source.list, source.offset, reg::kStencilTest, "stencil tests are not supported");
        return false;
    }
    p.blend = (mode & kBlendEnabled) != 0;
    const uint32_t blend = Reg(s, reg::kBlend);
    p.rgbEquation = uint8_t(blend & kFunctionBits);
    p.alphaEquation = uint8_t((blend >> 8) & kFunctionBits);
    p.srcRgb = uint8_t((blend >> 16) & kNibbleBits);
    p.dstRgb = uint8_t((blend >> 20) & kNibbleBits);
    p.srcAlpha = uint8_t((blend >> 24) & kNibbleBits);
    p.dstAlpha = uint8_t((blend >> 28) & kNibbleBits);
    Bytes(Reg(s, reg::kBlendColor), p.blendColor);
    const uint32_t alpha = Reg(s, reg::kAlphaTest);
    p.alphaTest = (alpha & kTestEnabled) != 0;
    p.alphaFunction = uint8_t((alpha >> kFunctionShift) & kFunctionBits);
    p.alphaRef = uint8_t(alpha >> kAlphaRefShift);
    const uint32_t depth = Reg(s, reg::kDepthColorMask);
    p.depthTest = (depth & kTestEnabled) != 0;
    p.depthFunction = uint8_t((depth >> kFunctionShift) & kFunctionBits);
    p.colorMask = uint8_t((depth >> kWriteMaskShift) & kNibbleBits);
    // Without a depth format there is nothing to write to, so the flag is cleared whatever the
    // register says. This needs depthBytes from DecodeTargets.
    p.depthWrite = (depth & kDepthWriteBit) != 0 && p.depthBytes != 0;
    // Depth can be settled before the colour is worked out only when no alpha test can still
    // reject the pixel; otherwise a hidden-to-be pixel could already have changed the depth
    // buffer.
    p.earlyDepth = p.depthTest && !p.alphaTest && p.depthBytes != 0;
    const bool sameForAlpha = p.alphaEquation == p.rgbEquation && p.srcAlpha == p.srcRgb && p.dstAlpha == p.dstRgb;
    // Source times one plus destination times zero is the source itself, so blending is turned off
    // and plainWrite can still hold. A blend register of 0x01010000 decodes to this case.
    if (p.blend && sameForAlpha && p.rgbEquation == kEquationAdd && p.srcRgb == kFactorOne && p.dstRgb == kFactorZero)
        p.blend = false; // source replaces destination
    // Marks ordinary alpha blending, which plainWrite also accepts; 0x76760000 decodes to it.
    // Alpha must use the same equation and factors as rgb.
    p.alphaOver = p.blend && sameForAlpha && p.rgbEquation == kEquationAdd && p.srcRgb == kFactorSourceAlpha &&
                  p.dstRgb == kFactorOneMinusSourceAlpha;
    return true;
}

// Whether a source the stage's modes read is this one (a source past
// those its mode reads is never looked at).
bool Reads(const CombinerStage& c, uint32_t source)
{
    for (uint32_t k = 0; k < CombinerArguments(c.rgbMode); ++k)
        if (c.rgbSource[k] == source)
            return true;
    for (uint32_t k = 0; k < CombinerArguments(c.alphaMode); ++k)
        if (c.alphaSource[k] == source)
            return true;
    return false;
}

// The texture units the combiners read, and the semantics interpolated for
// them: the vertex colour when a stage takes the primary colour (stage 0's
// previous result is the primary colour too), each sampled unit's
// coordinates.
void CollectReads(Pipeline& p)
{
    // Semantics are first marked here and numbered afterwards, so one wanted by several stages or
    // units gets a single slot.
    bool used[kSemanticCount] = {};
    for (uint32_t i = 0; i < kCombinerStages; ++i) {
        const CombinerStage& c = p.stages[i];
        // A pass-through stage adds no reads of its own, but stage 0 must still be looked at: its
        // previous result is the vertex colour, which then has to be interpolated.
        if (c.passThrough && i != 0)
            continue;
        if (Reads(c, kSourcePrimary) || (i == 0 && Reads(c, kSourcePrevious)))
            for (uint32_t k = 0; k < kComponents; ++k)
                used[kSemColor + k] = true;
        // Lighting counts only if a stage takes one of its colours, so an enabled but unread light
        // costs no varyings and cannot get the draw refused later.
        p.lit = p.lit || (p.lighting.enabled && (Reads(c, kSourceLightPrimary) || Reads(c, kSourceLightSecondary)));
        for (uint32_t u = 0; u < kTextureUnits; ++u)
            p.sampled[u] = p.sampled[u] || (p.units[u].enabled && Reads(c, kSourceTexture0 + u));
    }
    // A normal map is read by the lighting whether a stage reads it or not.
    Lighting& l = p.lighting;
    l.normalMap = p.lit && l.bumpMode == kBumpNormalMap && p.units[l.bumpUnit].enabled;
    if (l.normalMap)
        p.sampled[l.bumpUnit] = true;
    for (uint32_t u = 0; u < kTextureUnits; ++u) {
        if (!p.sampled[u])
            continue;
        // The two coordinates are neighbouring semantics; a cube map needs a third component,
        // which has a semantic of its own.
        used[p.units[u].coord] = used[p.units[u].coord + 1] = true;
        if (p.units[u].cube)
            used[kSemTex0W] = true;
    }
    for (uint32_t k = 0; k < kComponents && p.lit; ++k)
        used[kSemQuaternion + k] = true;
    for (uint32_t k = 0; k < 3 && p.lit; ++k)
        used[kSemView + k] = true;
    // Packs the marked semantics into consecutive slots in ascending order. Components of a group
    // are marked together, so storing the slot of the first is enough to find the rest. An
    // unmarked semantic has slot 0, which is not its own, so a slot may be used only when its
    // input is known to be read.
    p.varyingCount = 0;
    uint32_t slot[kSemanticCount] = {};
    for (uint32_t i = 0; i < kSemanticCount; ++i)
        if (used[i]) {
            slot[i] = p.varyingCount;
            p.varyings[p.varyingCount++] = uint8_t(i);
        }
    p.primaryUsed = used[kSemColor];
    p.colorSlot = slot[kSemColor];
    p.tex0WSlot = slot[kSemTex0W];
    p.normalSlot = slot[kSemQuaternion];
    p.viewSlot = slot[kSemView];
    for (uint32_t u = 0; u < kTextureUnits; ++u)
        p.coordSlot[u] = slot[p.units[u].coord];
}

// Whether sources a and b of a stage are the vertex colour and texture 0,
// in either order (the previous result is the vertex colour while no stage
// before has changed it).
bool PrimaryAndTexture0(uint32_t a, uint32_t b)
{
    auto primary = [](uint32_t source) { return source == kSourcePrimary || source == kSourcePrevious; };
    return (primary(a) && b == kSourceTexture0) || (a == kSourceTexture0 && primary(b));
}

constexpr uint32_t kModeModulate = 1;

// Recognises draws whose whole combiner work is vertex colour times texture 0, for rgb and alpha
// alike, with plain operands and no scaling. Stages that merely pass through are ignored, and a
// second working stage rules the shortcut out. That is also why a previous source counts as the
// vertex colour: no other stage can have changed it.
bool ModulatesTexture0(const Pipeline& p)
{
    if (!p.primaryUsed || p.lit || !p.sampled[0] || p.sampled[1] || p.sampled[2] || !DirectNearest(p.units[0]))
        return false;
    const CombinerStage* modulating = nullptr;
    for (uint32_t k = 0; k < p.activeStageCount; ++k) {
        const CombinerStage& c = p.stages[p.activeStages[k]];
        if (c.passThrough)
            continue;
        if (modulating != nullptr)
            return false;
        modulating = &c;
    }
    if (modulating == nullptr)
        return false;
    const CombinerStage& c = *modulating;
    return c.rgbMode == kModeModulate && c.alphaMode == kModeModulate && c.rgbShift == 0 && c.alphaShift == 0 &&
           c.rgbOperand[0] == 0 && c.rgbOperand[1] == 0 && c.alphaOperand[0] == 0 && c.alphaOperand[1] == 0 &&
           PrimaryAndTexture0(c.rgbSource[0], c.rgbSource[1]) &&
           PrimaryAndTexture0(c.alphaSource[0], c.alphaSource[1]);
}

} // namespace

// Fills p for one draw; on false p may be only partly filled and must not be used. p has to start
// with its flags clear, because lit, sampled and bufferUsed are only ever added to.
bool DecodePipeline(Library& lib, const CommandSource& source, Pipeline& p)
{
    DecodeTargets(lib.state, p);
    DecodeWindow(lib.state, p);
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit)
        if (!DecodeUnit(lib, source, unit, p))
            return false;
    DecodeStages(lib.state, p);
    if (!DecodeFog(lib, source, p) || !DecodeFragmentOps(lib, source, p))
        return false;
    DecodeLighting(lib.state, p.lighting);
    CollectReads(p);
    // This check waits for CollectReads because lit is not known earlier: a lighting setup that no
    // stage reads does not stop the draw.
    if (p.lit && (p.lighting.configuration != 0 || p.lighting.bumpMode > kBumpNormalMap)) {
        Report(lib, "fragment", source.list, source.offset, reg::kLightConfig0,
               "lighting configuration %u with bump mode %u is not supported", p.lighting.configuration,
               p.lighting.bumpMode);
        return false;
    }
    // Fog needs the pixel's depth even when there is no depth buffer to test or write.
    p.depthRead = (p.depthBytes != 0 && (p.depthTest || p.depthWrite)) || p.fog;
    p.plainWrite = !p.fog && !p.alphaTest && (!p.depthTest || p.earlyDepth || p.depthBytes == 0) &&
                   p.colorFormat == kColorRGBA8 && p.colorMask == 0xF && (!p.blend || p.alphaOver);
    p.modulatedTexture = ModulatesTexture0(p);
    p.vectorSpans = lib.vectorSpans;
    p.wideLanes = lib.wideLanes;
    if (p.vectorSpans)
        ChooseCombiners(p);
    // A colour format with a size of zero bytes refuses the draw as well, here without a report.
    return p.colorBytes != 0;
}

} // namespace gpu::detail

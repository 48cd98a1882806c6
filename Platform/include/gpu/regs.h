// GPU command words and register numbers as the renderer writes them, and
// the few registers whose numbers are this system's own choice (lookup-table
// upload and the end-of-block marker).
//
// A command is a value word followed by a header word: register in bits
// 0-15, byte-write mask in bits 16-19, number of extra value words in bits
// 20-27, bit 31 set when the extra words go to the following registers
// instead of the same one. Commands take whole 8-byte units: an odd number
// of words is followed by a zero word.
#pragma once

#include <cstdint>

namespace gpu {

constexpr uint32_t kCommandUnitWords = 2;
constexpr uint32_t kHeaderRegisterMask = 0xFFFFu;
constexpr uint32_t kHeaderByteMaskShift = 16;
constexpr uint32_t kHeaderByteMaskBits = 0xFu;
constexpr uint32_t kHeaderExtraShift = 20;
constexpr uint32_t kHeaderExtraBits = 0xFFu;
constexpr uint32_t kHeaderReservedMask = 0x70000000u;
constexpr uint32_t kHeaderConsecutive = 0x80000000u;

// Number of registers the GPU has; every register id is below it.
constexpr uint32_t kRegisterCount = 0x300;

struct CommandHeader {
    uint16_t reg;
    uint8_t byteMask;
    uint8_t extra;
    bool consecutive;
};

constexpr CommandHeader DecodeHeader(uint32_t header)
{
    return {uint16_t(header & kHeaderRegisterMask), uint8_t((header >> kHeaderByteMaskShift) & kHeaderByteMaskBits),
            uint8_t((header >> kHeaderExtraShift) & kHeaderExtraBits), (header & kHeaderConsecutive) != 0};
}

constexpr uint32_t MakeHeader(uint16_t reg, uint8_t byteMask = 0xF, uint8_t extra = 0, bool consecutive = false)
{
    return uint32_t{reg} | uint32_t{byteMask} << kHeaderByteMaskShift | uint32_t{extra} << kHeaderExtraShift |
           (consecutive ? kHeaderConsecutive : 0u);
}

// Register numbers. Ranges give their first register.
namespace reg {
constexpr uint16_t kEndMarker = 0x010; // value kEndMarkerValue ends a referenced block
constexpr uint16_t kCullMode = 0x040;
constexpr uint16_t kViewportWidth = 0x041;  // float24 of width / 2
constexpr uint16_t kViewportHeight = 0x043; // float24 of height / 2
constexpr uint16_t kDepthScale = 0x04D;
constexpr uint16_t kDepthOffset = 0x04E;
constexpr uint16_t kOutputCount = 0x04F;
constexpr uint16_t kOutputMap0 = 0x050; // 0x050-0x056
constexpr uint16_t kOutputAttrMode = 0x064;
constexpr uint16_t kScissorMode = 0x065; // 0x066 origin, 0x067 last pixel (inclusive)
constexpr uint16_t kScissorOrigin = 0x066;
constexpr uint16_t kScissorEnd = 0x067;
constexpr uint16_t kViewportOrigin = 0x068;
constexpr uint16_t kDepthMapEnable = 0x06D;
constexpr uint16_t kRenderBufferSize = 0x06E;
constexpr uint16_t kOutputAttrClock = 0x06F;
constexpr uint16_t kTextureConfig = 0x080;
constexpr uint16_t kTexture0Border = 0x081; // unit 0: 0x081 border, 0x082 size, 0x083 parameters,
                                            // 0x084 level of detail, 0x085-0x08A addresses, 0x08E format
constexpr uint16_t kTexture0Addr = 0x085;
constexpr uint16_t kTexture0Format = 0x08E;
constexpr uint16_t kLightingEnable = 0x08F;
constexpr uint16_t kTexture1Border = 0x091; // units 1 and 2: border, size, parameters, lod, address, format
constexpr uint16_t kTexture2Border = 0x099;
constexpr uint16_t kCombiner0 = 0x0C0; // stages at 0x0C0, 0x0C8, 0x0D0, 0x0D8, 0x0F0, 0x0F8; 5 registers each
constexpr uint16_t kFogMode = 0x0E0;
constexpr uint16_t kFogColor = 0x0E1;
constexpr uint16_t kFogIndex = 0x0E6;
constexpr uint16_t kFogData = 0x0E8; // data port 0x0E8-0x0EF
constexpr uint16_t kCombinerBufferColor = 0x0FD;
constexpr uint16_t kFragmentMode = 0x100;
constexpr uint16_t kBlend = 0x101;
constexpr uint16_t kLogicOp = 0x102;
constexpr uint16_t kBlendColor = 0x103;
constexpr uint16_t kAlphaTest = 0x104;
constexpr uint16_t kStencilTest = 0x105;
constexpr uint16_t kStencilOp = 0x106;
constexpr uint16_t kDepthColorMask = 0x107;
constexpr uint16_t kFrameBufferInvalidate = 0x110;
constexpr uint16_t kFrameBufferFlush = 0x111;
constexpr uint16_t kColorRead = 0x112;
constexpr uint16_t kColorWrite = 0x113;
constexpr uint16_t kDepthStencilRead = 0x114;
constexpr uint16_t kDepthStencilWrite = 0x115;
constexpr uint16_t kDepthFormat = 0x116;
constexpr uint16_t kColorFormat = 0x117;
constexpr uint16_t kDepthAddr = 0x11C; // physical address / 8
constexpr uint16_t kColorAddr = 0x11D; // physical address / 8
constexpr uint16_t kFrameBufferSize = 0x11E;
constexpr uint16_t kGasDeltaZ = 0x126;
constexpr uint16_t kLight0 = 0x140; // lights 0-7 at 0x140 + 16 i, registers 0x140-0x14B each
constexpr uint16_t kLightStride = 0x10;
constexpr uint16_t kLightAmbient = 0x1C0;
constexpr uint16_t kLightCount = 0x1C2;
constexpr uint16_t kLightConfig0 = 0x1C3;
constexpr uint16_t kLightConfig1 = 0x1C4;
constexpr uint16_t kLutIndex = 0x1C5; // table in bits 8-12, first entry in bits 0-7
constexpr uint16_t kLightingDisable = 0x1C6;
constexpr uint16_t kLutData = 0x1C8; // data port 0x1C8-0x1CF
constexpr uint16_t kLutAbsInput = 0x1D0;
constexpr uint16_t kLutInputSelect = 0x1D1;
constexpr uint16_t kLutInputScale = 0x1D2;
constexpr uint16_t kLightPermutation = 0x1D9;
constexpr uint16_t kVertexBase = 0x200; // physical address / 8
constexpr uint16_t kVertexFormatLow = 0x201;
constexpr uint16_t kVertexFormatHigh = 0x202;
constexpr uint16_t kVertexBuffer0 = 0x203; // buffers 0-11: offset, elements 0-7, elements 8-11 | stride | count
constexpr uint16_t kVertexBufferStride = 3;
constexpr uint16_t kIndexBuffer = 0x227;
constexpr uint16_t kVertexCount = 0x228;
constexpr uint16_t kGeometryMode = 0x229;
constexpr uint16_t kDrawIndexed = 0x22F;
constexpr uint16_t kVertexCacheClear = 0x231;
constexpr uint16_t kFixedAttrIndex = 0x232; // data 0x233-0x235
constexpr uint16_t kFixedAttrData = 0x233;
constexpr uint16_t kInputCountGeometry = 0x242;
constexpr uint16_t kGeometryEnable = 0x244;
constexpr uint16_t kDrawMode = 0x245;
constexpr uint16_t kOutputCountGeometry = 0x24A;
constexpr uint16_t kOutputCountTotal = 0x251;
constexpr uint16_t kGeometryConfig = 0x252;
constexpr uint16_t kPrimitiveConfig = 0x253;
constexpr uint16_t kPrimitiveMode = 0x25E; // bits 8-9
constexpr uint16_t kRestartPrimitive = 0x25F;
constexpr uint16_t kGeometryBools = 0x280;
constexpr uint16_t kGeometryMisc = 0x289;
constexpr uint16_t kVertexBools = 0x2B0;
constexpr uint16_t kVertexInts = 0x2B1; // integer uniforms 0-3
constexpr uint16_t kVertexInputCount = 0x2B9;
constexpr uint16_t kVertexEntry = 0x2BA; // entry address in bits 0-15
constexpr uint16_t kVertexInputMapLow = 0x2BB;
constexpr uint16_t kVertexInputMapHigh = 0x2BC;
constexpr uint16_t kVertexOutputMask = 0x2BD;
constexpr uint16_t kProgramEnd = 0x2BF;
constexpr uint16_t kFloatUniformIndex = 0x2C0; // bit 31: 32-bit floats, else 24-bit
constexpr uint16_t kFloatUniformData = 0x2C1;  // data port 0x2C1-0x2C8
constexpr uint16_t kProgramIndex = 0x2CB;
constexpr uint16_t kProgramData = 0x2CC; // data port 0x2CC-0x2D3
constexpr uint16_t kDescriptorIndex = 0x2D5;
constexpr uint16_t kDescriptorData = 0x2D6; // data port 0x2D6-0x2DD
} // namespace reg

constexpr uint32_t kEndMarkerValue = 0x12345678u;
constexpr uint32_t kDataPortWidth = 8; // registers that alias one data port
constexpr uint32_t kCombinerStages = 6;
constexpr uint16_t kCombinerStageReg[kCombinerStages] = {0x0C0, 0x0C8, 0x0D0, 0x0D8, 0x0F0, 0x0F8};
constexpr uint32_t kCombinerConstantOffset = 3; // stage register + 3: constant colour
constexpr uint32_t kTextureUnits = 3;
constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kVertexBuffers = 12;
constexpr uint32_t kLights = 8;
constexpr uint32_t kLutTables = 32;
constexpr uint32_t kLutEntries = 256;
constexpr uint32_t kFogEntries = 128;
constexpr uint32_t kFloatUniforms = 96;
constexpr uint32_t kIntUniforms = 4;
constexpr uint32_t kProgramWords = 4096;
constexpr uint32_t kDescriptors = 128;
constexpr uint32_t kFixedAttributes = 12;
constexpr uint32_t kIndexBufferOffsetMask = 0x0FFFFFFFu;
constexpr uint32_t kIndexBuffer16Bit = 0x80000000u;
constexpr uint32_t kFloatUniform32Bit = 0x80000000u;
constexpr uint32_t kAddressShift = 3; // colour, depth, texture and vertex base registers hold address / 8

// The renderer's uber shader carries no real program: each of its program
// words is kProgramEntryTag | entry number << kProgramEntryShift | word
// index, and the host runs the entry point named by the word at the bound
// entry address.
constexpr uint32_t kProgramEntryTag = 0x4E000000u;
constexpr uint32_t kProgramTagMask = 0xFF000000u;
constexpr uint32_t kProgramEntryShift = 16;
constexpr uint32_t kProgramEntryBits = 0xFFu;

// Entry address of the shader's clear entry point: the renderer's own
// shader places it at the start of its program, and the host recognises a
// draw through it as a clear of the viewport.
constexpr uint32_t kClearEntryAddress = 0;
// Float uniform holding the negated clear depth in its x component.
constexpr uint32_t kClearDepthUniform = 84;

// Primitive modes (register 0x25E bits 8-9).
constexpr uint32_t kPrimitiveTriangles = 0;
constexpr uint32_t kPrimitiveStrip = 1;
constexpr uint32_t kPrimitiveFan = 2;
constexpr uint32_t kPrimitiveGeometry = 3;

// Whether the register is one the renderer writes (the known set the
// command checker accepts).
bool IsKnownRegister(uint32_t reg);
// A readable name ("COLOR_ADDR", "COMBINER2_SOURCE", "LIGHT3_DIFFUSE"...);
// "UNKNOWN" for registers outside the known set.
const char* RegisterName(uint32_t reg);

// Decodes the GPU's 24-bit float (sign bit 23, exponent bits 16-22 biased
// by 63, mantissa bits 0-15).
float Float24ToFloat(uint32_t value);
uint32_t FloatToFloat24(float value);
// Unpacks four 24-bit floats sent in three words (w first, x in the low
// bits of the last word) into x, y, z, w.
void UnpackFloat24Vector(const uint32_t words[3], float out[4]);

} // namespace gpu

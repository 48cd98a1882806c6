// The registers the renderer writes, with readable names for reports and
// listings.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gpu/regs.h"

namespace gpu {

namespace {

// A run of registers with one name; runs longer than one register get the
// register's index within the run appended to the name.
struct NamedRange {
    // Both ends belong to the run. `Names()` indexes its table with these numbers without a check,
    // so `last` has to stay below `kRegisterCount`.
    uint16_t first;
    // Must not be below `first`: the fill loop would then run zero times and leave the run
    // unnamed.
    uint16_t last;
    // Stored without an index or trailing separator, since `Names()` appends the decimal index
    // straight after the last letter.
    const char* name;
};

// The order of entries carries no meaning unless two runs overlap, in which case the later entry
// overwrites the earlier one's names. Runs given partly as literals have to be kept in step with
// gpu/regs.h by hand, because nothing here checks that a named first register and a literal last
// one still belong together.
constexpr NamedRange kRanges[] = {
    {reg::kEndMarker, reg::kEndMarker, "END_MARKER"},
    {reg::kCullMode, reg::kCullMode, "CULL_MODE"},
    {0x041, 0x041, "VIEWPORT_WIDTH"},
    {0x042, 0x042, "VIEWPORT_INV_WIDTH"},
    {0x043, 0x043, "VIEWPORT_HEIGHT"},
    {0x044, 0x044, "VIEWPORT_INV_HEIGHT"},
    {reg::kDepthScale, reg::kDepthScale, "DEPTH_SCALE"},
    {reg::kDepthOffset, reg::kDepthOffset, "DEPTH_OFFSET"},
    {reg::kOutputCount, reg::kOutputCount, "OUTPUT_COUNT"},
    {reg::kOutputMap0, 0x056, "OUTPUT_MAP"},
    {reg::kOutputAttrMode, reg::kOutputAttrMode, "OUTPUT_ATTR_MODE"},
    {reg::kScissorMode, reg::kScissorMode, "SCISSOR_MODE"},
    {reg::kScissorOrigin, reg::kScissorOrigin, "SCISSOR_ORIGIN"},
    {reg::kScissorEnd, reg::kScissorEnd, "SCISSOR_END"},
    {reg::kViewportOrigin, reg::kViewportOrigin, "VIEWPORT_ORIGIN"},
    {reg::kDepthMapEnable, reg::kDepthMapEnable, "DEPTH_MAP_ENABLE"},
    {reg::kRenderBufferSize, reg::kRenderBufferSize, "RENDER_BUFFER_SIZE"},
    {reg::kOutputAttrClock, reg::kOutputAttrClock, "OUTPUT_ATTR_CLOCK"},
    {reg::kTextureConfig, reg::kTextureConfig, "TEXTURE_CONFIG"},
    {0x081, 0x081, "TEXTURE0_BORDER"},
    {0x082, 0x082, "TEXTURE0_SIZE"},
    {0x083, 0x083, "TEXTURE0_PARAM"},
    {0x084, 0x084, "TEXTURE0_LOD"},
    {0x085, 0x08A, "TEXTURE0_ADDR"},
    {reg::kTexture0Format, reg::kTexture0Format, "TEXTURE0_FORMAT"},
    {reg::kLightingEnable, reg::kLightingEnable, "LIGHTING_ENABLE"},
    {0x091, 0x091, "TEXTURE1_BORDER"},
    {0x092, 0x092, "TEXTURE1_SIZE"},
    {0x093, 0x093, "TEXTURE1_PARAM"},
    {0x094, 0x094, "TEXTURE1_LOD"},
    {0x095, 0x095, "TEXTURE1_ADDR"},
    {0x096, 0x096, "TEXTURE1_FORMAT"},
    {0x099, 0x099, "TEXTURE2_BORDER"},
    {0x09A, 0x09A, "TEXTURE2_SIZE"},
    {0x09B, 0x09B, "TEXTURE2_PARAM"},
    {0x09C, 0x09C, "TEXTURE2_LOD"},
    {0x09D, 0x09D, "TEXTURE2_ADDR"},
    {0x09E, 0x09E, "TEXTURE2_FORMAT"},
    {0x0C0, 0x0C0, "COMBINER0_SOURCE"},
    {0x0C1, 0x0C1, "COMBINER0_OPERAND"},
    {0x0C2, 0x0C2, "COMBINER0_MODE"},
    {0x0C3, 0x0C3, "COMBINER0_CONSTANT"},
    {0x0C4, 0x0C4, "COMBINER0_SCALE"},
    {0x0C8, 0x0C8, "COMBINER1_SOURCE"},
    {0x0C9, 0x0C9, "COMBINER1_OPERAND"},
    {0x0CA, 0x0CA, "COMBINER1_MODE"},
    {0x0CB, 0x0CB, "COMBINER1_CONSTANT"},
    {0x0CC, 0x0CC, "COMBINER1_SCALE"},
    {0x0D0, 0x0D0, "COMBINER2_SOURCE"},
    {0x0D1, 0x0D1, "COMBINER2_OPERAND"},
    {0x0D2, 0x0D2, "COMBINER2_MODE"},
    {0x0D3, 0x0D3, "COMBINER2_CONSTANT"},
    {0x0D4, 0x0D4, "COMBINER2_SCALE"},
    {0x0D8, 0x0D8, "COMBINER3_SOURCE"},
    {0x0D9, 0x0D9, "COMBINER3_OPERAND"},
    {0x0DA, 0x0DA, "COMBINER3_MODE"},
    {0x0DB, 0x0DB, "COMBINER3_CONSTANT"},
    {0x0DC, 0x0DC, "COMBINER3_SCALE"},
    {reg::kFogMode, reg::kFogMode, "FOG_MODE"},
    {reg::kFogColor, reg::kFogColor, "FOG_COLOR"},
    {reg::kFogIndex, reg::kFogIndex, "FOG_INDEX"},
    {reg::kFogData, 0x0EF, "FOG_DATA"},
    {0x0F0, 0x0F0, "COMBINER4_SOURCE"},
    {0x0F1, 0x0F1, "COMBINER4_OPERAND"},
    {0x0F2, 0x0F2, "COMBINER4_MODE"},
    {0x0F3, 0x0F3, "COMBINER4_CONSTANT"},
    {0x0F4, 0x0F4, "COMBINER4_SCALE"},
    {0x0F8, 0x0F8, "COMBINER5_SOURCE"},
    {0x0F9, 0x0F9, "COMBINER5_OPERAND"},
    {0x0FA, 0x0FA, "COMBINER5_MODE"},
    {0x0FB, 0x0FB, "COMBINER5_CONSTANT"},
    {0x0FC, 0x0FC, "COMBINER5_SCALE"},
    {reg::kCombinerBufferColor, reg::kCombinerBufferColor, "COMBINER_BUFFER_COLOR"},
    {reg::kFragmentMode, reg::kFragmentMode, "FRAGMENT_MODE"},
    {reg::kBlend, reg::kBlend, "BLEND"},
    {reg::kLogicOp, reg::kLogicOp, "LOGIC_OP"},
    {reg::kBlendColor, reg::kBlendColor, "BLEND_COLOR"},
    {reg::kAlphaTest, reg::kAlphaTest, "ALPHA_TEST"},
    {reg::kStencilTest, reg::kStencilTest, "STENCIL_TEST"},
    {reg::kStencilOp, reg::kStencilOp, "STENCIL_OP"},
    {reg::kDepthColorMask, reg::kDepthColorMask, "DEPTH_COLOR_MASK"},
    {reg::kFrameBufferInvalidate, reg::kFrameBufferInvalidate, "FRAMEBUFFER_INVALIDATE"},
    {reg::kFrameBufferFlush, reg::kFrameBufferFlush, "FRAMEBUFFER_FLUSH"},
    {reg::kColorRead, reg::kColorRead, "COLOR_READ"},
    {reg::kColorWrite, reg::kColorWrite, "COLOR_WRITE"},
    {reg::kDepthStencilRead, reg::kDepthStencilRead, "DEPTH_STENCIL_READ"},
    {reg::kDepthStencilWrite, reg::kDepthStencilWrite, "DEPTH_STENCIL_WRITE"},
    {reg::kDepthFormat, reg::kDepthFormat, "DEPTH_FORMAT"},
    {reg::kColorFormat, reg::kColorFormat, "COLOR_FORMAT"},
    {reg::kDepthAddr, reg::kDepthAddr, "DEPTH_ADDR"},
    {reg::kColorAddr, reg::kColorAddr, "COLOR_ADDR"},
    {reg::kFrameBufferSize, reg::kFrameBufferSize, "FRAMEBUFFER_SIZE"},
    {reg::kGasDeltaZ, reg::kGasDeltaZ, "GAS_DELTA_Z"},
    {reg::kLightAmbient, reg::kLightAmbient, "LIGHT_AMBIENT"},
    {reg::kLightCount, reg::kLightCount, "LIGHT_COUNT"},
    {reg::kLightConfig0, reg::kLightConfig0, "LIGHT_CONFIG0"},
    {reg::kLightConfig1, reg::kLightConfig1, "LIGHT_CONFIG1"},
    {reg::kLutIndex, reg::kLutIndex, "LUT_INDEX"},
    {reg::kLightingDisable, reg::kLightingDisable, "LIGHTING_DISABLE"},
    {reg::kLutData, 0x1CF, "LUT_DATA"},
    {reg::kLutAbsInput, reg::kLutAbsInput, "LUT_ABS_INPUT"},
    {reg::kLutInputSelect, reg::kLutInputSelect, "LUT_INPUT_SELECT"},
    {reg::kLutInputScale, reg::kLutInputScale, "LUT_INPUT_SCALE"},
    {reg::kLightPermutation, reg::kLightPermutation, "LIGHT_PERMUTATION"},
    {reg::kVertexBase, reg::kVertexBase, "VERTEX_BASE"},
    {reg::kVertexFormatLow, reg::kVertexFormatLow, "VERTEX_FORMAT_LOW"},
    {reg::kVertexFormatHigh, reg::kVertexFormatHigh, "VERTEX_FORMAT_HIGH"},
    {reg::kVertexBuffer0, 0x226, "VERTEX_BUFFER"},
    {reg::kIndexBuffer, reg::kIndexBuffer, "INDEX_BUFFER"},
    {reg::kVertexCount, reg::kVertexCount, "VERTEX_COUNT"},
    {reg::kGeometryMode, reg::kGeometryMode, "GEOMETRY_MODE"},
    {reg::kDrawIndexed, reg::kDrawIndexed, "DRAW_INDEXED"},
    {reg::kVertexCacheClear, reg::kVertexCacheClear, "VERTEX_CACHE_CLEAR"},
    {reg::kFixedAttrIndex, reg::kFixedAttrIndex, "FIXED_ATTR_INDEX"},
    {reg::kFixedAttrData, 0x235, "FIXED_ATTR_DATA"},
    {reg::kInputCountGeometry, reg::kInputCountGeometry, "GEOMETRY_INPUT_COUNT"},
    {reg::kGeometryEnable, reg::kGeometryEnable, "GEOMETRY_ENABLE"},
    {reg::kDrawMode, reg::kDrawMode, "DRAW_MODE"},
    {reg::kOutputCountGeometry, reg::kOutputCountGeometry, "GEOMETRY_OUTPUT_COUNT"},
    {reg::kOutputCountTotal, reg::kOutputCountTotal, "OUTPUT_COUNT_TOTAL"},
    {reg::kGeometryConfig, reg::kGeometryConfig, "GEOMETRY_CONFIG"},
    {reg::kPrimitiveConfig, reg::kPrimitiveConfig, "PRIMITIVE_CONFIG"},
    {reg::kPrimitiveMode, reg::kPrimitiveMode, "PRIMITIVE_MODE"},
    {reg::kRestartPrimitive, reg::kRestartPrimitive, "RESTART_PRIMITIVE"},
    {reg::kGeometryBools, reg::kGeometryBools, "GEOMETRY_BOOLS"},
    {reg::kGeometryMisc, reg::kGeometryMisc, "GEOMETRY_MISC"},
    {reg::kVertexBools, reg::kVertexBools, "VERTEX_BOOLS"},
    {reg::kVertexInts, 0x2B4, "VERTEX_INTS"},
    {reg::kVertexInputCount, reg::kVertexInputCount, "VERTEX_INPUT_COUNT"},
    {reg::kVertexEntry, reg::kVertexEntry, "VERTEX_ENTRY"},
    {reg::kVertexInputMapLow, reg::kVertexInputMapLow, "VERTEX_INPUT_MAP_LOW"},
    {reg::kVertexInputMapHigh, reg::kVertexInputMapHigh, "VERTEX_INPUT_MAP_HIGH"},
    {reg::kVertexOutputMask, reg::kVertexOutputMask, "VERTEX_OUTPUT_MASK"},
    {reg::kProgramEnd, reg::kProgramEnd, "PROGRAM_END"},
    {reg::kFloatUniformIndex, reg::kFloatUniformIndex, "FLOAT_UNIFORM_INDEX"},
    {reg::kFloatUniformData, 0x2C8, "FLOAT_UNIFORM_DATA"},
    {reg::kProgramIndex, reg::kProgramIndex, "PROGRAM_INDEX"},
    {reg::kProgramData, 0x2D3, "PROGRAM_DATA"},
    {reg::kDescriptorIndex, reg::kDescriptorIndex, "DESCRIPTOR_INDEX"},
    {reg::kDescriptorData, 0x2DD, "DESCRIPTOR_DATA"},
};

// Registers named per light, counted from the start of that light's block.
constexpr uint32_t kLightRegisters = 12;
// The position in this array is the register's offset within a light's block, so order matters:
// RESERVED8 holds offset 8 and keeps CONFIG at 9. The offsets it fills count as known registers
// too. Each slot needs a string, since a missing initializer would be a null pointer handed to
// `%s`.
constexpr const char* kLightNames[kLightRegisters] = {
    "SPECULAR0", "SPECULAR1", "DIFFUSE",   "AMBIENT", "POSITION_XY", "POSITION_Z",
    "SPOT_XY",   "SPOT_Z",    "RESERVED8", "CONFIG",  "ATTN_BIAS",   "ATTN_SCALE",
};

// Includes the terminating zero. `snprintf` cuts a longer name to 39 characters instead of writing
// into the next register's entry.
constexpr uint32_t kNameLength = 40;
using Name = std::array<char, kNameLength>;

// Every register's name, built once; empty names mark unknown registers.
const std::array<Name, kRegisterCount>& Names()
{
    // A function-local static is built on the first call, and the language makes other threads
    // wait for that to finish. Afterwards the table is only read, so lookups need no lock.
    static const std::array<Name, kRegisterCount> names = [] {
        // The braces zero every character, so a register that no loop below reaches keeps an empty
        // string, which is the mark `IsKnownRegister` tests for.
        std::array<Name, kRegisterCount> table{};
        for (const NamedRange& range : kRanges) {
            // Inclusive of `last`. The 32-bit counter also makes `r - range.first` unsigned, as
            // `%u` expects.
            for (uint32_t r = range.first; r <= range.last; ++r) {
                // A single register keeps the bare name, while a run counts from zero: 0x085 to
                // 0x08A become TEXTURE0_ADDR0 to TEXTURE0_ADDR5, so 0x087 reads TEXTURE0_ADDR2.
                if (range.first == range.last)
                    std::snprintf(table[r].data(), kNameLength, "%s", range.name);
                else
                    std::snprintf(table[r].data(), kNameLength, "%s%u", range.name, r - range.first);
            }
        }
        // Runs after the table of ranges, so a light's name would replace a range name given to
        // the same register.
        for (uint32_t light = 0; light < kLights; ++light) {
            for (uint32_t i = 0; i < kLightRegisters; ++i) {
                // For example, light 2 and offset 9 give `kLight0 + 2 * kLightStride + 9`, named
                // LIGHT2_CONFIG.
                const uint32_t r = reg::kLight0 + light * reg::kLightStride + i;
                std::snprintf(table[r].data(), kNameLength, "LIGHT%u_%s", light, kLightNames[i]);
            }
        }
        return table;
    }();
    return names;
}

constexpr uint32_t kFloat24MantissaBits = 16;
constexpr uint32_t kFloat24ExponentMask = 0x7F;
// A stored exponent of 63 stands for a power of zero, so 1.0 is 0x3F0000.
constexpr int kFloat24Bias = 63;
constexpr uint32_t kFloat24Sign = 1u << 23;
constexpr int kFloat32Bias = 127;
constexpr uint32_t kFloat32MantissaBits = 23;

} // namespace

// Takes any number: the range test comes first and short-circuits, so the table is never indexed
// past its end.
bool IsKnownRegister(uint32_t r)
{
    return r < kRegisterCount && Names()[r][0] != '\0';
}

// Never returns null. Known names point into the static table and stay valid for the rest of the
// run, so callers may keep the pointer but must not free it.
const char* RegisterName(uint32_t r)
{
    return IsKnownRegister(r) ? Names()[r].data() : "UNKNOWN";
}

// Reads one sign bit, seven exponent bits and sixteen mantissa bits; bits 24 to 31 are ignored.
// The conversion is exact, as a 32-bit float has room for both fields. For example, 0xBF8000 has
// the sign set, exponent 63 and mantissa 0x8000, giving -1.5.
float Float24ToFloat(uint32_t value)
{
    const uint32_t mantissa = value & ((1u << kFloat24MantissaBits) - 1);
    const uint32_t exponent = (value >> kFloat24MantissaBits) & kFloat24ExponentMask;
    const float sign = (value & kFloat24Sign) != 0 ? -1.0f : 1.0f;
    // Zero needs its own case, because the implied leading one below would turn it into 2^-63.
    // Multiplying by the sign keeps negative zero.
    if (exponent == 0 && mantissa == 0)
        return sign * 0.0f;
    // The leading one is added for every other value, including exponent 0 with a nonzero
    // mantissa, so there are no denormals. Exponent 127 is likewise an ordinary power, not
    // infinity or NaN.
    const float fraction = 1.0f + float(mantissa) / float(1u << kFloat24MantissaBits);
    return sign * std::ldexp(fraction, int(exponent) - kFloat24Bias);
}

// Works on the bit pattern by moving the exponent to the smaller bias and shortening the mantissa.
// For example, -1.5f is 0xBFC00000: exponent 127 becomes 63 and mantissa 0x400000 becomes 0x8000,
// giving 0xBF8000.
uint32_t FloatToFloat24(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = bits >> 31;
    // Subtracts 64, the difference of the two biases. The result is signed because small inputs
    // take it below zero.
    const int exponent = int((bits >> kFloat32MantissaBits) & 0xFF) - (kFloat32Bias - kFloat24Bias);
    // Magnitudes below 2^-63, among them zero and the 32-bit denormals, become a zero that keeps
    // its sign. For example, 1e-20f has stored exponent 60, which becomes -4.
    if (exponent < 0)
        return sign << 23;
    // Drops the low seven mantissa bits without rounding, so the fraction is cut toward zero.
    const uint32_t mantissa = (bits >> (kFloat32MantissaBits - kFloat24MantissaBits)) & 0xFFFF;
    return sign << 23 | (uint32_t(exponent) & kFloat24ExponentMask) << kFloat24MantissaBits | mantissa;
}

// Splits 96 bits into four 24-bit floats. The words run from most to least significant, so
// `out[0]` comes from the last word and `out[3]` from the first. `VertexFetcher` uses it to load
// fixed attributes.
void UnpackFloat24Vector(const uint32_t words[3], float out[4])
{
    // The middle two values straddle words. For example, {0x3F000000, 0x00004000, 0x003F0000}
    // splits into 0x3F0000, 0x400000, 0 and 0x3F0000, which is (1, 2, 0, 1).
    const uint32_t packed[4] = {words[2] & 0xFFFFFF, (words[2] >> 24) | (words[1] & 0xFFFF) << 8,
                                (words[1] >> 16) | (words[0] & 0xFF) << 16, words[0] >> 8};
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = Float24ToFloat(packed[i]);
}

} // namespace gpu

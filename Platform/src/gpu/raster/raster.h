// The host GPU's execution stage: a draw's vertices are fetched from the
// vertex arrays, run through the uber shader's entry point (a C++ function
// per entry), assembled into triangles, clipped, mapped to the window and
// rasterised; each fragment goes through the texture units, the combiners,
// fog and the per-fragment operations into the render targets.
//
// Everything a draw needs is decoded once from the register state into a
// Pipeline, so the per-pixel code reads plain fields.
#pragma once

#include <cstdint>

#include "gpu/tiling.h"
#include "host/gpu.h"

namespace gpu::detail {

constexpr uint32_t kInputRegisters = 16;
constexpr uint32_t kOutputRegisters = 7;
constexpr uint32_t kComponents = 4;

// Output semantic ids (byte c of an output map names the semantic of
// component c of that output register).
constexpr uint32_t kSemanticCount = 24;
constexpr uint8_t kSemanticUnused = 0x1F;
constexpr uint32_t kSemPosition = 0;   // 0-3: x, y, z, w
constexpr uint32_t kSemQuaternion = 4; // 4-7
constexpr uint32_t kSemColor = 8;      // 8-11: r, g, b, a in 0..1
constexpr uint32_t kSemTex0 = 12;      // 12-13: s, t
constexpr uint32_t kSemTex1 = 14;      // 14-15
constexpr uint32_t kSemTex0W = 16;
constexpr uint32_t kSemView = 18; // 18-20
constexpr uint32_t kSemTex2 = 22; // 22-23

struct ShaderInput {
    float v[kInputRegisters][kComponents];
};

struct ShaderOutput {
    float o[kOutputRegisters][kComponents];
};

// What an entry point reads besides its inputs.
struct UniformFile {
    const float (*f)[kComponents]; // float uniforms c0-c95, x y z w
    uint32_t bools;                // bit i: boolean uniform i
};

using EntryFunction = void (*)(const UniformFile&, const ShaderInput&, ShaderOutput&);

// The function of the entry point bound at the program address, or null
// when the program word there carries no entry tag this stage executes.
EntryFunction FindEntry(const host::GpuState& state, uint32_t address);

// A vertex as the shader left it, by semantic id.
struct ShadedVertex {
    float s[kSemanticCount];
};

// Reads the vertex arrays and fixed attributes of a draw into the input
// registers through the attribute-to-register map.
class VertexFetcher {
public:
    explicit VertexFetcher(const host::GpuState& state);
    void Fetch(uint32_t index, ShaderInput& in) const;

private:
    struct Element {
        const uint8_t* base; // the buffer's first vertex plus the element's offset in it
        uint32_t stride;
        uint8_t type;  // 0 signed byte, 1 unsigned byte, 2 short, 3 float
        uint8_t count; // components, 1-4
        uint8_t reg;   // input register
    };
    Element mElements[gpu::kFixedAttributes];
    uint32_t mElementCount = 0;
    ShaderInput mFixed{}; // fixed attributes and the defaults of registers no element writes
};

// Texture unit state as a sampler needs it.
struct TextureUnit {
    bool enabled = false;
    const uint8_t* faces[gpu::kCubeFaces] = {};
    uint32_t width = 0, height = 0, format = 0;
    uint32_t wrapS = 0, wrapT = 0;
    bool magLinear = false, minLinear = false, mipLinear = false, cube = false;
    uint32_t minLevel = 0, maxLevel = 0;
    float lodBias = 0.0f;
    uint8_t border[4] = {};
    uint32_t coord = kSemTex0; // semantic id of the coordinates it samples
};

struct CombinerStage {
    uint8_t rgbSource[3], alphaSource[3], rgbOperand[3], alphaOperand[3];
    uint8_t rgbMode, alphaMode, rgbShift, alphaShift;
    uint8_t constant[4];
    bool rgbToBuffer, alphaToBuffer; // the buffer takes the previous stage's result after this stage
    bool passThrough;                // replaces with the previous result, unscaled
};

struct Pipeline {
    // Targets.
    uint8_t* color = nullptr;
    uint8_t* depth = nullptr;
    uint32_t width = 0, height = 0, colorFormat = 0, colorBytes = 0, depthFormat = 0, depthBytes = 0;
    // Window mapping.
    float halfWidth = 0, halfHeight = 0, originX = 0, originY = 0;
    float depthScale = 0, depthOffset = 0;
    bool wBuffer = false;
    uint32_t cull = 0;
    int32_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0; // pixels drawn: [x0, x1) x [y0, y1)
    // Fragment stages.
    TextureUnit units[gpu::kTextureUnits];
    bool sampled[gpu::kTextureUnits] = {}; // enabled and read by a combiner stage
    CombinerStage stages[gpu::kCombinerStages];
    uint8_t bufferColor[4] = {};
    bool fog = false, fogFlip = false;
    uint8_t fogColor[3] = {};
    const uint32_t* fogTable = nullptr;
    bool alphaTest = false;
    uint8_t alphaFunction = 0, alphaRef = 0;
    bool depthTest = false, depthWrite = false;
    uint8_t depthFunction = 0;
    bool earlyDepth = false; // the depth test runs before shading (no alpha test can drop the fragment)
    bool blend = false;
    bool alphaOver = false; // blending is the usual source-alpha over
    uint8_t rgbEquation = 0, alphaEquation = 0, srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0;
    uint8_t blendColor[4] = {};
    uint8_t colorMask = 0; // bit 0 red ... bit 3 alpha
    // The combiner stages that do something (not a plain pass-through) or
    // latch the buffer, in order.
    uint8_t activeStages[gpu::kCombinerStages] = {};
    uint32_t activeStageCount = 0;
    // Semantics the fragment stages read, interpolated across triangles.
    uint8_t varyings[kSemanticCount] = {};
    uint32_t varyingCount = 0;
    // Where the fragment stages find their inputs among the varyings.
    bool primaryUsed = false; // the vertex colour is among the varyings
    uint32_t colorSlot = 0, tex0WSlot = 0;
    uint32_t coordSlot[gpu::kTextureUnits] = {};
};

// Decodes the register state at a draw; returns false (after reporting)
// when the state asks for something this GPU does not do.
struct Library;
struct CommandSource;
bool DecodePipeline(Library& lib, const CommandSource& source, Pipeline& p);

// A vertex in window coordinates: x, y in pixels, z the depth in 0..1
// (before clamping), invW 1/w, and the varyings divided by w.
struct WindowVertex {
    float x, y, z, invW;
    float v[kSemanticCount];
};

// Rasterises one triangle whose window vertices are already culled and
// clipped against the near plane.
void RasterizeTriangle(const Pipeline& p, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c);

// Pixel (x, y) (window coordinates) of a tiled target.
inline uint8_t* TargetPixel(uint8_t* base, const Pipeline& p, int32_t x, int32_t y, uint32_t bytes)
{
    return base + TiledOffset(uint32_t(x), MemoryRow(uint32_t(y), p.height), p.width * kTileSide * bytes, bytes);
}

inline uint32_t ReadDepth(const uint8_t* at, uint32_t bytes)
{
    return bytes == 2 ? uint32_t(at[0] | at[1] << 8) : uint32_t(at[0] | at[1] << 8 | at[2] << 16);
}

// Depth comparison functions: 0 never, 1 always, 2 equal, 3 not equal,
// 4 less, 5 less or equal, 6 greater, 7 greater or equal.
inline bool Compare(uint32_t function, uint32_t value, uint32_t reference)
{
    switch (function) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return value == reference;
    case 3:
        return value != reference;
    case 4:
        return value < reference;
    case 5:
        return value <= reference;
    case 6:
        return value > reference;
    default:
        return value >= reference;
    }
}

// Shades one fragment and writes it through the per-fragment operations.
// varyings holds the perspective-corrected value of each semantic the
// pipeline reads; lod the texture level of detail per unit. With an early
// depth test the caller has run it already.
void ShadeFragment(const Pipeline& p, int32_t x, int32_t y, float depth, const float* varyings, const float* lod);

// Samples a texture unit at (s, t) (a cube map at the direction (s, t, r))
// with level of detail lod into RGBA bytes.
void SampleTexture(const TextureUnit& unit, float s, float t, float r, float lod, uint8_t out[4]);
// Decodes texel (x, y) (y from the bottom) of a level into RGBA bytes.
void DecodeTexel(const uint8_t* level, uint32_t width, uint32_t height, uint32_t format, uint32_t x, uint32_t y,
                 uint8_t out[4]);
// Bytes of one level of a texture.
uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format);

// Runs the draw the registers describe: fetch, shade, assemble, clip and
// rasterise every primitive.
void ExecuteDraw(Library& lib, const CommandSource& source, const host::DrawRecord& record);

} // namespace gpu::detail

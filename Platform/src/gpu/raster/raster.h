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
#include <cstring>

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
    // The registers no element writes, set once for the draw's vertices.
    void Start(ShaderInput& in) const;
    // The registers the elements write, for vertex index (in Started).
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
    bool usesConstant;               // a source is the stage's constant
};

// Sources a combine mode reads, the first ones of a stage's three.
inline uint32_t CombinerArguments(uint32_t mode)
{
    constexpr uint8_t kArguments[16] = {1, 2, 2, 2, 3, 2, 2, 2, 3, 3, 1, 1, 1, 1, 1, 1};
    return kArguments[mode & 0xF];
}

// How a lighting lookup table is read: the input it is indexed by (an
// input code), through its absolute value or signed, times a scale.
struct TableInput {
    uint8_t input = 0;
    bool absolute = true;
    float scale = 1.0f;
};

// A fragment light as the lighting stage reads it (view space, colours 0..1).
struct Light {
    float diffuse[3] = {}, ambient[3] = {}, specular0[3] = {}, specular1[3] = {};
    float position[3] = {}; // a directional light: the direction towards it
    float spot[3] = {};     // the spot direction register
    bool directional = false, twoSided = false;
    bool geometric0 = false, geometric1 = false; // the specular terms take the geometric factor
    float distanceBias = 0, distanceScale = 0;
    const uint32_t* spotTable = nullptr;     // null: no spot attenuation
    const uint32_t* distanceTable = nullptr; // null: no distance attenuation
};

// Bump modes: the normal map is the one run.
constexpr uint32_t kBumpNormalMap = 1;

struct Lighting {
    bool enabled = false;
    uint32_t configuration = 0; // which lookup tables exist; only 0 is run
    uint32_t count = 0;         // lights evaluated, in permutation order
    Light lights[gpu::kLights];
    float ambient[3] = {};
    TableInput spot, distribution0, reflection;
    const uint32_t* distribution0Table = nullptr; // null: the term is 1
    const uint32_t* reflectionTable = nullptr;    // null: the term is 1
    bool clampHighlights = false;                 // no specular where N.L is not positive
    // Normal mapping: the normal comes from the bump unit's texture, in the
    // tangent frame; z is recomputed from x and y unless told not to.
    bool normalMap = false;
    uint32_t bumpUnit = 0;
    bool recomputeZ = false;
    uint32_t bumpMode = 0; // 0 none, 1 normal map; others are not run
};

struct Pipeline;
struct CombinerInputs;
struct RunColor;
// Runs a draw's combiner stages over a run (see RunCombiners).
constexpr uint32_t kCombinerReadArguments = 2;
using CombinerRoutine = const RunColor& (*)(const Pipeline& p, const CombinerInputs& in, RunColor results[2]);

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
    bool bufferUsed = false; // a stage reads the combiner buffer
    bool fog = false, fogFlip = false;
    uint8_t fogColor[3] = {};
    const uint32_t* fogTable = nullptr;
    bool alphaTest = false;
    uint8_t alphaFunction = 0, alphaRef = 0;
    bool depthTest = false, depthWrite = false;
    uint8_t depthFunction = 0;
    bool earlyDepth = false; // the depth test runs before shading (no alpha test can drop the fragment)
    bool depthRead = false;  // a depth test, a depth write or fog reads the fragment's depth
    // No fog, alpha test or late depth test; all of an RGBA8 target written,
    // as it stands or blended source-alpha over.
    bool plainWrite = false;
    // The combiners' result is texture 0 times the vertex colour (a single
    // modulating stage), and texture 0 is read straight from memory.
    bool modulatedTexture = false;
    // Spans are interpolated and shaded four pixels at a time where a
    // vector path takes them; off, only by the plain per-stage code (the
    // tests compare the two).
    bool vectorSpans = true;
    // The vector paths use the processor's widest lanes (AVX2) where it
    // has them; off, only their plain four-lane code.
    bool wideLanes = true;
    bool blend = false;
    bool alphaOver = false; // blending is the usual source-alpha over
    uint8_t rgbEquation = 0, alphaEquation = 0, srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0;
    uint8_t blendColor[4] = {};
    uint8_t colorMask = 0; // bit 0 red ... bit 3 alpha
    // The combiner stages that do something (not a plain pass-through) or
    // latch the buffer, in order.
    uint8_t activeStages[gpu::kCombinerStages] = {};
    uint32_t activeStageCount = 0;
    // A routine made for the draw's stage set-up, chosen once for the draw;
    // null: the stages are interpreted run by run. What it reads for
    // argument k of colour channel c (ChooseCombiners).
    CombinerRoutine combiners = nullptr;
    uint16_t combinerReads[kCombinerReadArguments][kComponents] = {};
    // Semantics the fragment stages read, interpolated across triangles.
    uint8_t varyings[kSemanticCount] = {};
    uint32_t varyingCount = 0;
    // Where the fragment stages find their inputs among the varyings.
    bool primaryUsed = false; // the vertex colour is among the varyings
    uint32_t colorSlot = 0, tex0WSlot = 0;
    // Fragment lighting, run when enabled and a stage reads its colours.
    Lighting lighting;
    bool lit = false;
    uint32_t normalSlot = 0, viewSlot = 0;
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

// Depth of 24 bits with stencil: the depth is the low three bytes of a
// little-endian word, read as one load.
constexpr uint32_t kDepthStencilBytes = 4;
constexpr uint32_t kDepth24Mask = 0xFFFFFF;

inline uint32_t ReadDepth(const uint8_t* at, uint32_t bytes)
{
    if (bytes == kDepthStencilBytes) {
        uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return word & kDepth24Mask;
    }
    return bytes == 2 ? uint32_t(at[0] | at[1] << 8) : uint32_t(at[0] | at[1] << 8 | at[2] << 16);
}

// Depth comparison functions: 0 never, 1 always, 2 equal, 3 not equal,
// 4 less, 5 less or equal, 6 greater, 7 greater or equal.
constexpr uint32_t kCompareLess = 4, kCompareLessEqual = 5;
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
    case kCompareLess:
        return value < reference;
    case kCompareLessEqual:
        return value <= reference;
    case 6:
        return value > reference;
    default:
        return value >= reference;
    }
}

// A pixel's index within its tile is its column's bits or'ed with its
// row's (TilePixelIndex by table).
constexpr uint8_t kTileColumnBits[kTileSide] = {0, 1, 4, 5, 16, 17, 20, 21};
constexpr uint8_t kTileRowBits[kTileSide] = {0, 2, 8, 10, 32, 34, 40, 42};
static_assert(TilePixelIndex(7, 0) == 21 && TilePixelIndex(0, 7) == 42, "tile bits");

// A run of pixels on one window row, shaded together: each stage of the
// fragment pipeline runs over the whole run before the next, so the choice
// of what a stage does is made once per run, not per pixel.
constexpr uint32_t kRunPixels = 64;

struct FragmentRun {
    int32_t x = 0, y = 0; // the first pixel
    uint32_t count = 0;
    // Perspective-corrected varyings in the pipeline's order, depth in 0..1
    // (before clamping), the texture level of detail per unit.
    float varyings[kSemanticCount][kRunPixels];
    float depth[kRunPixels];
    float lod[kTextureUnits][kRunPixels];
    // The vertex colour as the rasteriser steps it, when it leaves it so
    // (null: it is in the varyings): r g b a of pixel k at lead + k, lead
    // the first column's place in its group of four; the lanes before the
    // first pixel and the three past the last are zero.
    const float (*primary)[kComponents] = nullptr;
};

// Colours are bytes held in int32 while the fragment stages work on them.
constexpr int32_t kColorMax = 255;
constexpr int32_t kColorHalf = 128;

// x / 255 rounded down, for x a product of two bytes (or a sum of two such).
inline int32_t Div255(int32_t x)
{
    return (x + 1 + ((x + 1) >> 8)) >> 8;
}

inline int32_t ClampColor(int32_t v)
{
    return v < 0 ? 0 : v > kColorMax ? kColorMax : v;
}

// A colour per pixel of a run, channel by channel (r, g, b, a).
struct RunColor {
    int32_t c[4][kRunPixels];
};

// What the combiners read besides their constants.
struct CombinerInputs {
    uint32_t count;
    const RunColor* primary;                       // the vertex colour
    const RunColor *lightPrimary, *lightSecondary; // the fragment lighting's colours
    const RunColor* texture[gpu::kTextureUnits];
    const RunColor* black; // for sources with no colour
};

// Runs the combiner stages over a run; the result is the primary colour
// or one of the two result buffers.
const RunColor& RunCombiners(const Pipeline& p, const CombinerInputs& in, RunColor results[2]);
// Sets the routine RunCombiners runs for the decoded stages of a draw (and
// what it reads), null for a set-up only the general code takes. Either
// gives the same bytes.
void ChooseCombiners(Pipeline& p);

// What every pixel of an affine triangle shares, worked out once for the
// triangle: the vertex colour when its planes are flat, the stored depth
// when the depth plane is, and the shaded colour when no input of the
// fragment stages varies over the triangle.
struct FlatShade {
    bool primaryFlat = false, depthFlat = false, colorFlat = false;
    RunColor primary;
    uint32_t depth[kRunPixels];
    RunColor color;
};

// Fills the parts of flat marked flat from a run whose flat planes and
// level of detail hold the triangle's values over all its pixels; the
// colour is shaded from the run's first count pixels (one is enough).
void PrepareFlatShade(const Pipeline& p, const FragmentRun& run, FlatShade& flat);

// Whether ShadeRun reads the vertex colour of a triangle with these flat
// parts from FragmentRun::primary when the rasteriser gives it.
bool ReadsPrimaryLanes(const Pipeline& p, const FlatShade& flat);
// Shades the run's pixels and writes them through the per-fragment
// operations (the depth test included).
void ShadeRun(const Pipeline& p, const FragmentRun& run, const FlatShade& flat);
// ShadeRun, or the one of its paths that takes every run of a triangle
// with these flat parts, chosen once for the triangle.
using RunShader = void (*)(const Pipeline& p, const FragmentRun& run, const FlatShade& flat);
RunShader ChooseRunShader(const Pipeline& p, const FlatShade& flat);
// A triangle whose runs ChooseRunShader gives to texture 0 times the vertex
// colour through the early depth test, taken in the processor's eight
// lanes (AVX2): its planes are stepped as one register, a lane each, then
// turned so that a register holds eight pixels of one plane. The same
// additions in the same order, and the same bytes, as the four-lane path.
constexpr uint32_t kEightLanes = 8;
// The lanes: the vertex colour's r g b a, texture 0's s and t, depth, 1/w.
constexpr uint32_t kLaneS = 4, kLaneT = 5, kLaneDepth = 6, kLaneInvW = 7;

struct EightLaneTriangle {
    alignas(32) float base[kEightLanes] = {}, dx[kEightLanes] = {}, dy[kEightLanes] = {};
    float originX = 0, originY = 0;
    bool perspective = false;
    float constantW = 1.0f; // w of an affine triangle
};

// Whether the vector paths of this pipeline take the processor's eight lanes.
bool UsesEightLanes(const Pipeline& p);
// Whether ShadeEightLaneRows takes the runs of a triangle with these flat
// parts (its level of detail not worked out per pixel).
bool TakesEightLanes(const Pipeline& p, const FlatShade& flat);
// Shades rows y, y + 1, ... of such a triangle: pixels [first[i], last[i])
// of row y + i, a row empty when first[i] >= last[i].
constexpr uint32_t kEightLaneRows = 64; // rows at most, a call
void ShadeEightLaneRows(const Pipeline& p, const EightLaneTriangle& t, const FlatShade& flat, int32_t y,
                        const int32_t* first, const int32_t* last, uint32_t rows);

// Whether every pixel of a triangle with these flat parts has one colour
// and one stored depth that ShadeFlatRow writes: then a row's pixels need
// no run of their own.
bool ShadesRowsFlat(const Pipeline& p, const FlatShade& flat);
// Writes pixels [x, x + count) of row y of such a triangle, any count.
void ShadeFlatRow(const Pipeline& p, const FlatShade& flat, int32_t x, uint32_t count, int32_t y);

// Writes rows y and y + 1 of such a triangle when they share the 2 x 2
// blocks of the targets (MemoryRow(y) odd): pixels [first[i], last[i]) of
// row y + i, a row empty when first[i] >= last[i].
void ShadeFlatRowPair(const Pipeline& p, const FlatShade& flat, int32_t y, const int32_t* first, const int32_t* last);

// Bracket the sampling of a draw on this thread: within them, a texture
// level decoded and found unchanged in memory is not compared again for the
// draw (unless it lies in the draw's targets), and runs are sampled in the
// widest lanes the processor has, unless the pipeline's vector spans are off.
void BeginDrawSampling(const Pipeline& p);
void EndDrawSampling();
// Samples a texture unit at (s, t) (a cube map at the direction (s, t, r))
// with level of detail lod into RGBA bytes.
void SampleTexture(const TextureUnit& unit, float s, float t, float r, float lod, uint8_t out[4]);
// Samples a unit for every pixel of a run: its coordinates are the run's
// varyings from slot on (and wSlot for a cube map's third), lod its level
// of detail per pixel. With alive, the pixels it does not set are not
// drawn: they may be given zero without sampling.
void SampleRun(const TextureUnit& unit, const FragmentRun& run, uint32_t slot, uint32_t wSlot, const float* lod,
               const bool* alive, RunColor& out);
// Whether a unit samples only the nearest texel of one RGBA8 level made of
// whole tiles, which SampleDirectPacked reads straight from memory.
bool DirectNearest(const TextureUnit& unit);
// The texels of count pixels at coordinates (s, t) of such a unit, packed
// as stored (red in the low byte), the border colour where it applies, in
// groups of four from lead lanes before the first pixel: out (16-byte
// aligned) holds lead + count texels rounded up to four, the lanes before
// the first pixel that pixel's texel and those past the last the last's.
// Only s and t of the count pixels are read.
void SampleDirectPacked(const TextureUnit& unit, const float* s, const float* t, uint32_t lead, uint32_t count,
                        uint32_t* out);
// Decodes the fragment-lighting registers and tables.
void DecodeLighting(const host::GpuState& state, Lighting& lighting);
// The lit primary and secondary colours of every pixel of a run; bump is
// the bump unit's texture when a normal map is used.
void LightRun(const Pipeline& p, const FragmentRun& run, const RunColor* bump, RunColor& primary, RunColor& secondary);
// Decodes texel (x, y) (y from the bottom) of a level into RGBA bytes.
void DecodeTexel(const uint8_t* level, uint32_t width, uint32_t height, uint32_t format, uint32_t x, uint32_t y,
                 uint8_t out[4]);
// Whether DecodeLevel takes the format: each texel whole bytes of its own
// (not the 4-bit or block-compressed formats).
bool DecodesWholeLevels(uint32_t format);
// Decodes the first count texels of a level in memory order (tile after
// tile, each in its Z order) into RGBA bytes packed red in the low byte,
// as DecodeTexel gives them.
void DecodeLevel(const uint8_t* level, uint32_t count, uint32_t format, uint32_t* out);
// Bytes of one level of a texture.
uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format);

// The triangles a draw of count indices assembles in the primitive mode.
uint32_t TriangleCount(uint32_t mode, uint32_t count);

// Runs the draw the registers describe: fetch, shade, assemble, clip and
// rasterise every primitive.
void ExecuteDraw(Library& lib, const CommandSource& source, const host::DrawRecord& record);

} // namespace gpu::detail

// Fixture for the GPU's execution stage: hand-built command lists that
// bind a tagged entry point, lay out vertices, textures and combiners, and
// draw into the fixture's RGBA8 / D24S8 targets; helpers read pixels back.
#pragma once

#include <array>
#include <vector>

#include "GpuTest.h"

namespace raster {

namespace reg = gpu::reg;

// Vertex attribute formats: component type in bits 0-1, count - 1 in 2-3.
constexpr uint8_t kFloat2 = 7, kFloat3 = 11, kFloat4 = 15, kUByte4 = 13, kSByte4 = 12, kShort2 = 6;
// Output semantic ids of the shader's output maps.
constexpr uint32_t kMapPosition = 0x03020100, kMapQuaternion = 0x07060504, kMapColor = 0x0B0A0908,
                   kMapTex0 = 0x1F1F0D0C, kMapTex1 = 0x1F1F0F0E, kMapTex2 = 0x1F1F1716, kMapView = 0x1F141312,
                   kMapUnused = 0x1F1F1F1F;
// Entry points and the output maps their binary entries give them.
constexpr uint32_t kEntryHudText = 2, kEntryHudTwoTextures = 3, kEntryHudBackground = 4, kEntryMesh = 5,
                   kEntryResolve = 8, kEntryPostEffect = 10;
constexpr uint32_t kWordsPerEntry = 8;
// Combiner codes.
constexpr uint32_t kSrcPrimary = 0, kSrcTexture0 = 3, kSrcTexture1 = 4, kSrcBuffer = 13, kSrcConstant = 14,
                   kSrcPrevious = 15;
constexpr uint32_t kReplace = 0, kModulate = 1, kAdd = 2, kAddSigned = 3, kInterpolate = 4, kSubtract = 5,
                   kMultiplyAdd = 8, kAddMultiply = 9;
// Blend factors and fragment-mode blending bit.
constexpr uint32_t kOne = 1, kZero = 0, kSrcAlpha = 6, kOneMinusSrcAlpha = 7;
constexpr uint32_t kBlendOn = 1u << 8;
constexpr uint32_t kDepthLessEqual = 5, kDepthAlways = 1;

// A repeatable stream of noise for the path tests' vertices, textures and
// target patterns.
struct Random {
    uint32_t seed;
    uint32_t Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    float Unit() { return float(Next()) / float(1u << 24); }
    uint8_t Byte() { return uint8_t(Next()); }
};

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// One combiner stage: three sources and operands per part, modes, scales.
struct Stage {
    std::array<uint32_t, 3> rgb{kSrcPrevious, kSrcPrevious, kSrcPrevious};
    std::array<uint32_t, 3> alpha{kSrcPrevious, kSrcPrevious, kSrcPrevious};
    std::array<uint32_t, 3> rgbOperand{};
    std::array<uint32_t, 3> alphaOperand{};
    uint32_t rgbMode = kReplace, alphaMode = kReplace;
    uint32_t constant = 0; // red in the low byte
    uint32_t rgbScale = 0, alphaScale = 0;
};

inline Stage Sources(uint32_t a, uint32_t b = kSrcPrevious, uint32_t c = kSrcPrevious)
{
    Stage s;
    s.rgb = s.alpha = {a, b, c};
    return s;
}

class RasterTest : public GpuTest {
public:
    // A bound entry point with its tagged program word and output maps;
    // viewport and targets over the whole target, no scissor, no culling,
    // depth test and writes off, all colour channels written, blending off,
    // combiner stage 0 replacing with the vertex colour.
    Commands Base(uint32_t entry, std::initializer_list<uint32_t> maps)
    {
        Commands c;
        c.Reg(reg::kColorAddr, Address(mColor) >> 3)
            .Reg(reg::kDepthAddr, Address(mDepth) >> 3)
            .Reg(reg::kFrameBufferSize, kTargetWidth | (kTargetHeight - 1) << 12 | 1u << 24)
            .Reg(reg::kColorFormat, 2)
            .Reg(reg::kDepthFormat, 3)
            .Reg(reg::kDepthColorMask, 0xFu << 8)
            .Reg(reg::kFragmentMode, 0)
            .Reg(reg::kCullMode, 0)
            .Reg(reg::kDepthMapEnable, 1)
            .Reg(reg::kDepthScale, gpu::FloatToFloat24(-1.0f))
            .Reg(reg::kDepthOffset, 0)
            .Reg(reg::kProgramIndex, entry * kWordsPerEntry)
            .Reg(reg::kProgramData, gpu::kProgramEntryTag | entry << gpu::kProgramEntryShift)
            .Reg(reg::kVertexEntry, entry * kWordsPerEntry | 0x7FFF0000u);
        uint32_t r = 0;
        for (uint32_t map : maps)
            c.Reg(uint16_t(reg::kOutputMap0 + r++), map);
        for (; r < 7; ++r)
            c.Reg(uint16_t(reg::kOutputMap0 + r), kMapUnused);
        Viewport(c, 0, 0, kTargetWidth, kTargetHeight);
        Scissor(c, false, 0, 0, kTargetWidth, kTargetHeight);
        SetStage(c, 0, Sources(kSrcPrimary));
        for (uint32_t s = 1; s < gpu::kCombinerStages; ++s)
            SetStage(c, s, Stage{});
        return c;
    }

    static void SetStage(Commands& c, uint32_t index, const Stage& s)
    {
        auto nibbles = [](const std::array<uint32_t, 3>& v) { return v[0] | v[1] << 4 | v[2] << 8; };
        const uint16_t r = gpu::kCombinerStageReg[index];
        c.Reg(r, nibbles(s.rgb) | nibbles(s.alpha) << 16)
            .Reg(uint16_t(r + 1),
                 nibbles(s.rgbOperand) | s.alphaOperand[0] << 12 | s.alphaOperand[1] << 16 | s.alphaOperand[2] << 20)
            .Reg(uint16_t(r + 2), s.rgbMode | s.alphaMode << 16)
            .Reg(uint16_t(r + 3), s.constant)
            .Reg(uint16_t(r + 4), s.rgbScale | s.alphaScale << 16);
    }

    static void Blend(Commands& c, uint32_t src, uint32_t dst, uint32_t equation = 0)
    {
        c.Reg(reg::kFragmentMode, kBlendOn)
            .Reg(reg::kBlend, equation | equation << 8 | src << 16 | dst << 20 | src << 24 | dst << 28);
    }

    // Vertex buffer 0 holding attributes 0..n-1 of the given formats in
    // order, indices and the primitive mode; inputMap nibble i is the input
    // register of attribute i.
    template <typename Vertex>
    static void Vertices(Commands& c, std::initializer_list<uint8_t> formats, const std::vector<Vertex>& vertices,
                         const std::vector<uint16_t>& indices, uint32_t mode = gpu::kPrimitiveStrip,
                         uint64_t inputMap = 0xBA9876543210ull)
    {
        const uint32_t base = uint32_t(nn::os::GetDeviceMemoryAddress());
        auto* data = Device<Vertex>(sizeof(Vertex) * vertices.size());
        std::copy(vertices.begin(), vertices.end(), data);
        auto* index = Device<uint16_t>(2 * indices.size());
        std::copy(indices.begin(), indices.end(), index);
        uint32_t low = 0, elements = 0, count = 0;
        for (uint8_t f : formats) {
            low |= uint32_t(f) << (4 * count);
            elements |= count << (4 * count);
            ++count;
        }
        c.Reg(reg::kVertexBase, base >> 3)
            .Reg(reg::kVertexFormatLow, low)
            .Reg(reg::kVertexFormatHigh, (count - 1) << 28)
            .Reg(reg::kVertexInputMapLow, uint32_t(inputMap))
            .Reg(reg::kVertexInputMapHigh, uint32_t(inputMap >> 32))
            .Write(reg::kVertexBuffer0, {Address(data) - base, elements, uint32_t(sizeof(Vertex)) << 16 | count << 28},
                   0xF, true)
            .Reg(reg::kIndexBuffer, (Address(index) - base) | gpu::kIndexBuffer16Bit)
            .Reg(reg::kVertexCount, uint32_t(indices.size()))
            .Reg(reg::kPrimitiveMode, mode << 8, 0x2);
        for (uint32_t b = 1; b < gpu::kVertexBuffers; ++b)
            c.Reg(uint16_t(reg::kVertexBuffer0 + b * reg::kVertexBufferStride + 2), 0);
    }

    // Binds a texture to a unit: parameters are the register's bits
    // (filters, wrap modes), lod the level register.
    static void Texture(Commands& c, uint32_t unit, const void* data, uint32_t width, uint32_t height, uint32_t format,
                        uint32_t parameters = 0, uint32_t lod = 0, uint32_t border = 0)
    {
        static constexpr uint16_t kBorder[3] = {reg::kTexture0Border, reg::kTexture1Border, reg::kTexture2Border};
        const uint16_t b = kBorder[unit];
        const uint16_t address = unit == 0 ? reg::kTexture0Addr : uint16_t(b + 4);
        const uint16_t formatReg = unit == 0 ? reg::kTexture0Format : uint16_t(b + 5);
        c.Reg(reg::kTextureConfig, EnabledUnits(c) | 1u << unit)
            .Reg(b, border)
            .Reg(uint16_t(b + 1), width << 16 | height)
            .Reg(uint16_t(b + 2), parameters)
            .Reg(uint16_t(b + 3), lod)
            .Reg(address, Address(data) >> 3)
            .Reg(formatReg, format);
    }

    // Units enabled by the commands so far.
    static uint32_t EnabledUnits(const Commands& c)
    {
        uint32_t units = 0;
        const std::vector<uint32_t>& w = c.Words();
        for (size_t i = 0; i + 1 < w.size(); i += 2)
            if ((w[i + 1] & 0xFFFF) == reg::kTextureConfig)
                units = w[i];
        return units;
    }

    Rgba Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = mColor + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 8 * 4, 4);
        return {p[0], p[1], p[2], p[3]};
    }

    uint32_t Depth(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 8 * 4, 4);
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16);
    }

    // Pixels of the target's bottom-left w x h corner whose colour is not
    // the cleared zero.
    uint32_t Covered(uint32_t w, uint32_t h) const
    {
        uint32_t covered = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                covered += Pixel(x, y) != Rgba{0, 0, 0, 0};
        return covered;
    }

    // Writes an RGBA8 picture (rows from the bottom) into a tiled texture.
    static uint8_t* TiledRgba8(const std::vector<Rgba>& texels, uint32_t width, uint32_t height)
    {
        auto* data = static_cast<uint8_t*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, GLsizei(width * height * 4)));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const Rgba& t = texels[y * width + x];
                uint8_t* p = data + gpu::TiledOffset(x, gpu::MemoryRow(y, height), width * 8 * 4, 4);
                p[0] = t.r, p[1] = t.g, p[2] = t.b, p[3] = t.a;
            }
        return data;
    }

    static uint32_t Address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
};

// A screen-space vertex: clip x, y, colour bytes, texture coordinates.
struct HudVertex {
    float x, y;
    uint8_t color[4];
    float u, v;
};

// The clip-space quad covering the viewport, as a strip (top-right,
// bottom-right, top-left, bottom-left: the renderer's winding).
inline std::vector<HudVertex> Quad(std::array<uint8_t, 4> color, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
{
    return {{1, 1, {color[0], color[1], color[2], color[3]}, u1, v1},
            {1, -1, {color[0], color[1], color[2], color[3]}, u1, v0},
            {-1, 1, {color[0], color[1], color[2], color[3]}, u0, v1},
            {-1, -1, {color[0], color[1], color[2], color[3]}, u0, v0}};
}

} // namespace raster

// The rasteriser's specialised runs (texture times a flat vertex colour;
// flat-shaded runs through an early depth test; grouped writes of some
// colour channels) against the per-pixel
// path: the same draws over the same patterned targets, once as they
// stand and once with an alpha test that always passes (which takes every
// fragment through the per-pixel path), must leave the same bytes in the
// colour and depth targets. The shapes start and end at every column
// within a group of four and on rows of either parity (flat triangles are
// written two rows at a time where the rows share 2 x 2 blocks), and the
// texture coordinates leave the texture.
#include <cstring>

#include "RasterTest.h"

namespace RunPathTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kShapes = 48;
constexpr float kArea = 120.0f; // shapes lie in the target's bottom-left kArea x kArea pixels
constexpr float kSliverRows = 3.0f;
constexpr uint32_t kTextureSide = 16;
constexpr uint32_t kAlphaAlways = 1u | 1u << 4;
constexpr uint32_t kDepthLess = 4;
// Texture wrap modes in the unit parameter's S and T fields.
constexpr uint32_t kWrapEdge = 0, kWrapBorder = 1, kWrapRepeat = 2, kWrapMirror = 3;

struct PathCase {
    const char* name;
    bool textured; // texture 0 times the vertex colour through the text entry; else flat meshes
    bool blended;
    uint32_t wrap;            // textured: wrap mode of both coordinates
    uint32_t depthFunction;   // meshes: the depth test's function
    bool slopedDepth;         // meshes: depth varies across each triangle
    bool slivers;             // meshes: triangles at most three rows tall, so rows often lack a partner
    bool scissored;           // a scissor box whose edges fall on odd and even rows and columns
    uint32_t colorMask = 0xF; // channels written, bit 0 red ... bit 3 alpha
};

const PathCase kPathCases[] = {
    {"TexturedBlendedClampedToEdge", true, true, kWrapEdge, 0, false, false, false},
    {"TexturedBlendedWithBorder", true, true, kWrapBorder, 0, false, false, false},
    {"TexturedRepeated", true, false, kWrapRepeat, 0, false, false, false},
    {"TexturedBlendedMirrored", true, true, kWrapMirror, 0, false, false, false},
    {"FlatDepthLessEqual", false, false, 0, kDepthLessEqual, false, false, false},
    {"FlatDepthLessBlended", false, true, 0, kDepthLess, false, false, false},
    {"FlatDepthLessEqualSlivers", false, false, 0, kDepthLessEqual, false, true, false},
    {"FlatDepthLessBlendedSlivers", false, true, 0, kDepthLess, false, true, false},
    {"FlatDepthLessEqualScissored", false, false, 0, kDepthLessEqual, false, false, true},
    {"SlopedDepthLessEqualBlended", false, true, 0, kDepthLessEqual, true, false, false},
    {"SlopedDepthLessScissored", false, false, 0, kDepthLess, true, false, true},
    {"TexturedRgbOnly", true, false, kWrapRepeat, 0, false, false, false, 0x7},
    {"FlatDepthLessEqualRedAndAlphaOnly", false, false, 0, kDepthLessEqual, false, false, false, 0x9},
    {"SlopedDepthLessGreenOnly", false, false, 0, kDepthLess, true, false, false, 0x2},
};

// The scissor box of the scissored cases: [x0, x1) x [y0, y1).
constexpr uint32_t kScissorX0 = 13, kScissorY0 = 7, kScissorX1 = 102, kScissorY1 = 96;

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunPathTest : public RasterTest, public ::testing::WithParamInterface<PathCase> {
protected:
    // Both targets filled with the same noise before each draw: the stencil
    // byte included, so keeping it is checked too.
    void Pattern()
    {
        Random r{7};
        for (uint32_t i = 0; i < kTargetBytes; ++i) {
            mColor[i] = r.Byte();
            mDepth[i] = r.Byte();
        }
    }

    static float ClipX(float x) { return x / (float(kTargetWidth) / 2) - 1; }
    static float ClipY(float y) { return y / (float(kTargetHeight) / 2) - 1; }

    Commands Textured(const PathCase& pc)
    {
        Random r{11};
        std::vector<Rgba> texels;
        for (uint32_t i = 0; i < kTextureSide * kTextureSide; ++i)
            texels.push_back({r.Byte(), r.Byte(), r.Byte(), r.Byte()});
        std::vector<HudVertex> vertices;
        std::vector<uint16_t> indices;
        for (uint32_t q = 0; q < kShapes; ++q) {
            const uint8_t color[4] = {r.Byte(), r.Byte(), r.Byte(), r.Byte()};
            const auto first = uint16_t(vertices.size());
            // Axis-aligned quads for the first half, any four corners after.
            const float x = r.Unit() * kArea, y = r.Unit() * kArea, w = 1 + r.Unit() * 40, h = 1 + r.Unit() * 40;
            const float u0 = r.Unit() - 0.5f, v0 = r.Unit() - 0.5f, u1 = u0 + 0.5f + r.Unit(),
                        v1 = v0 + 0.5f + r.Unit();
            const bool aligned = q < kShapes / 2;
            const float corners[4][2] = {{x, y},
                                         {x + w, aligned ? y : y + r.Unit() * 10},
                                         {aligned ? x : x + r.Unit() * 10, y + h},
                                         {x + w, y + h}};
            const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
            for (uint32_t i = 0; i < 4; ++i)
                vertices.push_back({ClipX(corners[i][0]), ClipY(corners[i][1]),
                                    {color[0], color[1], color[2], color[3]}, uv[i][0], uv[i][1]});
            for (uint16_t i : {0, 1, 2, 1, 3, 2})
                indices.push_back(uint16_t(first + i));
        }
        Commands c = Base(kEntryHudText, {kMapPosition, kMapColor, kMapTex0});
        Vertices(c, {kFloat2, kUByte4, kFloat2}, vertices, indices, gpu::kPrimitiveTriangles);
        const uint32_t wrap = pc.wrap << 8 | pc.wrap << 12;
        Texture(c, 0, TiledRgba8(texels, kTextureSide, kTextureSide), kTextureSide, kTextureSide, gpu::kTexRGBA8,
                wrap, 0, 0x80C04020);
        Stage modulate = Sources(kSrcTexture0, kSrcPrimary);
        modulate.rgbMode = modulate.alphaMode = kModulate;
        SetStage(c, 0, modulate);
        c.Reg(reg::kDepthColorMask, pc.colorMask << 8);
        return c;
    }

    Commands Meshes(const PathCase& pc)
    {
        struct MeshVertex {
            float x, y, z;
            uint8_t color[4];
        };
        Random r{13};
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        for (uint32_t t = 0; t < kShapes; ++t) {
            const uint8_t color[4] = {r.Byte(), r.Byte(), r.Byte(), r.Byte()};
            const float z = -r.Unit();
            const float sliverY = r.Unit() * kArea;
            const auto first = uint16_t(vertices.size());
            for (uint32_t i = 0; i < 3; ++i) {
                const float depth = pc.slopedDepth ? -r.Unit() : z;
                const float y = pc.slivers ? sliverY + r.Unit() * kSliverRows : r.Unit() * kArea;
                vertices.push_back(
                    {ClipX(r.Unit() * kArea), ClipY(y), depth, {color[0], color[1], color[2], color[3]}});
                indices.push_back(uint16_t(first + i));
            }
        }
        Commands c = Base(kEntryMesh, {kMapPosition, kMapQuaternion, kMapColor});
        c.IdentityTransforms().Uniform(14, 0, 0, 0, 0);
        c.Reg(reg::kDepthColorMask, 1u | pc.depthFunction << 4 | pc.colorMask << 8 | 1u << 12);
        Vertices(c, {kFloat3, kUByte4}, vertices, indices, gpu::kPrimitiveTriangles);
        return c;
    }

    // The targets' bytes after the case's draw, through the per-pixel path
    // when asked.
    std::vector<uint8_t> Draw(bool perPixel)
    {
        const PathCase& pc = GetParam();
        Pattern();
        Commands c = pc.textured ? Textured(pc) : Meshes(pc);
        if (pc.blended)
            Blend(c, kSrcAlpha, kOneMinusSrcAlpha);
        if (pc.scissored)
            Scissor(c, true, kScissorX0, kScissorY0, kScissorX1, kScissorY1);
        if (perPixel)
            c.Reg(reg::kAlphaTest, kAlphaAlways);
        Run(c.Kick());
        EXPECT_TRUE(host::Gpu().Issues().empty());
        std::vector<uint8_t> bytes(2 * kTargetBytes);
        std::memcpy(bytes.data(), mColor, kTargetBytes);
        std::memcpy(bytes.data() + kTargetBytes, mDepth, kTargetBytes);
        return bytes;
    }
};

TEST_P(RunPathTest, SpecialisedRunsLeaveTheSameBytesAsThePerPixelPath)
{
    const std::vector<uint8_t> specialised = Draw(false);
    const std::vector<uint8_t> perPixel = Draw(true);
    ASSERT_EQ(specialised.size(), perPixel.size());
    uint32_t differing = 0, first = 0;
    for (uint32_t i = 0; i < specialised.size(); ++i)
        if (specialised[i] != perPixel[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "first at byte " << first << (first < kTargetBytes ? " of colour" : " of depth");
    // The draw did something: the pattern changed.
    std::vector<uint8_t> untouched(2 * kTargetBytes);
    Pattern();
    std::memcpy(untouched.data(), mColor, kTargetBytes);
    std::memcpy(untouched.data() + kTargetBytes, mDepth, kTargetBytes);
    EXPECT_NE(specialised, untouched);
}

INSTANTIATE_TEST_SUITE_P(Pipelines, RunPathTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace RunPathTest_cpp

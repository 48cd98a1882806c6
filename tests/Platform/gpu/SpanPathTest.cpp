// The rasteriser's vector span paths (planes stepped four or eight to a
// register, texture times vertex colour through the depth test four or
// eight pixels at a time, a triangle's rows sampled together), in the
// processor's widest lanes and in plain four-lane code, against its plain
// per-stage code: the same draws over the same patterned
// targets, once each way, must leave the same bytes in the colour and
// depth targets. The triangles are shaded (a colour of their
// own at each corner), depth-sloped, small, large, slivers, and reach past
// the viewport's edges; some cases draw in perspective (w varies).
#include <cmath>
#include <cstring>
#include <string>

#include "RasterTest.h"

namespace SpanPathTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kEntryDecal = 12;
constexpr uint32_t kTriangles = 90;
constexpr uint32_t kTextureSide = 16;
// A texture read from the colour target: its first two strips of tiles.
constexpr uint32_t kTargetTextureSide = 64;
constexpr uint32_t kDepthLess = 4;
constexpr uint32_t kMagnifyLinear = 1u << 1;
constexpr uint32_t kLinearFilters = kMagnifyLinear | 1u << 2; // magnification and minification
// A texture too large to be decoded whole for its draw.
constexpr uint32_t kLargeTextureSide = 64;
// The shapes' sizes in pixels: a third small, a third large, a third slivers.
constexpr float kSmall = 4.0f, kLarge = 300.0f, kSliverLength = 120.0f, kSliverWidth = 1.5f;
// Large shapes' centres reach this far past the target's edges.
constexpr float kOverhang = 40.0f;
constexpr uint8_t kOpaque = 255;
constexpr uint32_t kAllChannels = 0xF, kColourOnly = 0x7;

struct SpanCase {
    const char* name;
    bool textured;    // texture 0 times the vertex colour; else the vertex colour alone
    bool linear;      // textured: linear filtering (sampled by the general texture path)
    bool perspective; // w grows with depth
    bool blended;     // source-alpha over
    uint32_t depthFunction;
    bool flatColor;      // one colour at every corner of a triangle
    bool flatDepth;      // one depth at every corner of a triangle
    bool opaque = false; // alpha 255 at every corner: one colour plane flat, the others not
    uint32_t wrap = 0;   // textured: the wrap modes (texture parameter bits)
    // Textured: every coordinate inside the texture, so that the wide lanes
    // take every group of a run (else some fall back to fewer lanes).
    bool inside = false;
    // Textured: the texture is the colour target's first bytes, so a row
    // samples what the rows before it drew.
    bool fromTarget = false;
    uint32_t colorMask = kAllChannels; // the channels written, a bit each from red
    bool depthWrite = true;
    bool fog = false; // fog by a ramp table over the fragments' depth
    // Textured: the texture's side and format (random bytes but for RGBA8),
    // and filters added to those linear sets (a texture parameter's bits).
    uint32_t textureSide = kTextureSide;
    uint32_t textureFormat = gpu::kTexRGBA8;
    uint32_t filters = 0;
};

constexpr uint32_t kRepeatBoth = 2u << 12 | 2u << 8, kMirrorAndBorder = 3u << 12 | 1u << 8;

const SpanCase kSpanCases[] = {
    {"TexturedShadedLessEqual", true, false, false, false, kDepthLessEqual, false, false},
    {"TexturedShadedLessBlended", true, false, false, true, kDepthLess, false, false},
    {"TexturedShadedPerspective", true, false, true, false, kDepthLessEqual, false, false},
    {"TexturedLinearPerspective", true, true, true, true, kDepthLess, false, false},
    {"TexturedFlatColourSlopedDepth", true, false, false, false, kDepthLess, true, false},
    {"TexturedShadedFlatDepth", true, false, false, true, kDepthLessEqual, false, true},
    {"TexturedShadedOpaque", true, false, false, false, kDepthLessEqual, false, false, true},
    {"TexturedShadedOpaquePerspective", true, false, true, true, kDepthLess, false, false, true},
    {"ShadedLessEqual", false, false, false, false, kDepthLessEqual, false, false},
    {"ShadedPerspectiveBlended", false, false, true, true, kDepthLess, false, false},
    {"ShadedAlwaysPasses", false, false, false, false, kDepthAlways, false, false},
    {"TexturedRepeatedPerspective", true, false, true, false, kDepthLessEqual, false, false, false, kRepeatBoth},
    {"TexturedMirroredAndBordered", true, false, false, true, kDepthLess, false, false, false, kMirrorAndBorder},
    {"TexturedLinearRepeated", true, true, false, false, kDepthLessEqual, false, false, false, kRepeatBoth},
    {"TexturedShadedInside", true, false, false, false, kDepthLessEqual, false, false, false, 0, true},
    {"TexturedShadedInsidePerspectiveBlended", true, false, true, true, kDepthLess, false, false, false, 0, true},
    {"TexturedFromTheTarget", true, false, false, false, kDepthLessEqual, false, false, false, kRepeatBoth, false,
     true},
    // Alpha kept: the write replaces only the colour channels, the depth
    // written after shading or not at all.
    {"TexturedLinearColourOnly", true, true, true, false, kDepthLessEqual, false, false, false, kRepeatBoth, false,
     false, kColourOnly},
    {"TexturedLinearColourOnlyNoDepthWrite", true, true, true, false, kDepthLessEqual, false, false, false, kRepeatBoth,
     false, false, kColourOnly, false},
    {"ShadedColourOnlyLessNoDepthWrite", false, false, false, false, kDepthLess, false, false, false, 0, false, false,
     kColourOnly, false},
    // Blended over with alpha kept: the alpha bytes stay as the target holds them.
    {"ShadedBlendedColourOnly", false, false, false, true, kDepthLessEqual, false, false, false, 0, false, false,
     kColourOnly},
    {"TexturedBlendedColourOnlyPerspective", true, false, true, true, kDepthLess, false, false, false, kRepeatBoth,
     false, false, kColourOnly, false},
    // Fogged: the fog colour mixed in by the table at each pixel's depth
    // before the write.
    {"ShadedFogged", false, false, false, false, kDepthLessEqual, false, false, false, 0, false, false, kAllChannels,
     true, true},
    {"FlatColourAndDepthFogged", false, false, false, false, kDepthLess, true, true, false, 0, false, false,
     kAllChannels, true, true},
    {"TexturedFoggedBlendedColourOnlyPerspective", true, false, true, true, kDepthLessEqual, false, false, false, 0,
     true, false, kColourOnly, false, true},
    // Textures too large to be decoded whole, filtered, read from memory
    // texel by texel; magnified linear and minified nearest, so the level
    // of detail of each pixel picks its filter.
    {.name = "TexturedLinearLargePerspectiveBlended",
     .textured = true,
     .linear = true,
     .perspective = true,
     .blended = true,
     .depthFunction = kDepthLessEqual,
     .flatColor = false,
     .flatDepth = false,
     .textureSide = kLargeTextureSide},
    {.name = "TexturedLinearLargeRgb8RepeatedBlended",
     .textured = true,
     .linear = true,
     .perspective = false,
     .blended = true,
     .depthFunction = kDepthLess,
     .flatColor = false,
     .flatDepth = false,
     .wrap = kRepeatBoth,
     .colorMask = kColourOnly,
     .textureSide = kLargeTextureSide,
     .textureFormat = gpu::kTexRGB8},
    {.name = "TexturedMagnifiedLinearLargeMirroredPerspective",
     .textured = true,
     .linear = false,
     .perspective = true,
     .blended = false,
     .depthFunction = kDepthLessEqual,
     .flatColor = false,
     .flatDepth = false,
     .wrap = kMirrorAndBorder,
     .textureSide = kLargeTextureSide,
     .filters = kMagnifyLinear},
};

// How a draw is shaded: by the vector paths in the widest lanes the
// processor has, by them in four lanes, or by the plain code.
enum class Path { kWidest, kFourLanes, kPlain };

void PrintTo(const SpanCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpanPathTest : public RasterTest, public ::testing::WithParamInterface<SpanCase> {
protected:
    struct Vertex {
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };

    void Pattern()
    {
        Random r{5};
        for (uint32_t i = 0; i < kTargetBytes; ++i) {
            mColor[i] = r.Byte();
            mDepth[i] = r.Byte();
        }
    }

    static float ClipX(float x) { return x / (float(kTargetWidth) / 2) - 1; }
    static float ClipY(float y) { return y / (float(kTargetHeight) / 2) - 1; }

    // A texture coordinate from a random unit: inside the texture for a
    // case that asks for it, else reaching half the texture past each edge.
    static float Coordinate(const SpanCase& sc, float unit)
    {
        constexpr float kInside = 0.999f;
        return sc.inside ? unit * kInside : unit * 2 - 0.5f;
    }

    static std::vector<Vertex> Triangles(const SpanCase& sc)
    {
        Random r{17};
        std::vector<Vertex> vertices;
        for (uint32_t t = 0; t < kTriangles; ++t) {
            const uint32_t kind = t % 3;
            const float size = kind == 0 ? kSmall : kind == 1 ? kLarge : kSliverLength;
            const float span = float(kTargetWidth) + 2 * kOverhang;
            const float cx = r.Unit() * span - kOverhang,
                        cy = r.Unit() * (float(kTargetHeight) + 2 * kOverhang) - kOverhang;
            const float depth = -r.Unit();
            uint8_t color[4] = {r.Byte(), r.Byte(), r.Byte(), r.Byte()};
            // A sliver: two corners side by side across its thin direction.
            const float angle = r.Unit() * 6.2831853f;
            const float along[2] = {std::cos(angle), std::sin(angle)};
            for (uint32_t corner = 0; corner < 3; ++corner) {
                float x = cx + (r.Unit() - 0.5f) * size, y = cy + (r.Unit() - 0.5f) * size;
                if (kind == 2) {
                    const float at = (corner == 0 ? -0.5f : 0.5f) * kSliverLength;
                    const float across = corner == 2 ? kSliverWidth : 0.0f;
                    x = cx + along[0] * at - along[1] * across;
                    y = cy + along[1] * at + along[0] * across;
                }
                if (!sc.flatColor)
                    for (uint8_t& c : color)
                        c = r.Byte();
                if (sc.opaque)
                    color[3] = kOpaque;
                vertices.push_back({ClipX(x),
                                    ClipY(y),
                                    sc.flatDepth ? depth : -r.Unit(),
                                    {color[0], color[1], color[2], color[3]},
                                    Coordinate(sc, r.Unit()),
                                    Coordinate(sc, r.Unit())});
            }
        }
        return vertices;
    }

    Commands Scene(const SpanCase& sc)
    {
        Commands c = Base(kEntryDecal, {kMapPosition, kMapColor, kMapTex0});
        // Identity model-view (rows c5-c7, chosen by c0.x) and projection
        // (c1-c4); in perspective w = 1 - z, which keeps z / w in the depth range.
        c.Uniform(0, 5, 0, 0, 0)
            .Uniform(1, 1, 0, 0, 0)
            .Uniform(2, 0, 1, 0, 0)
            .Uniform(3, 0, 0, 1, 0)
            .Uniform(4, 0, 0, sc.perspective ? -1.0f : 0.0f, 1)
            .Uniform(5, 1, 0, 0, 0)
            .Uniform(6, 0, 1, 0, 0)
            .Uniform(7, 0, 0, 1, 0);
        c.Reg(reg::kDepthColorMask, 1u | sc.depthFunction << 4 | sc.colorMask << 8 | (sc.depthWrite ? 1u : 0u) << 12);
        const std::vector<Vertex> vertices = Triangles(sc);
        std::vector<uint16_t> indices;
        for (uint32_t i = 0; i < vertices.size(); ++i)
            indices.push_back(uint16_t(i));
        Vertices(c, {kFloat3, kUByte4, kFloat2}, vertices, indices, gpu::kPrimitiveTriangles);
        if (sc.fromTarget) {
            Texture(c, 0, mColor, kTargetTextureSide, kTargetTextureSide, gpu::kTexRGBA8, sc.wrap);
        } else if (sc.textured) {
            Random r{23};
            const uint32_t side = sc.textureSide;
            const uint32_t parameters = (sc.linear ? kLinearFilters : 0) | sc.filters | sc.wrap;
            if (sc.textureFormat == gpu::kTexRGBA8) {
                std::vector<Rgba> texels;
                for (uint32_t i = 0; i < side * side; ++i)
                    texels.push_back({r.Byte(), r.Byte(), r.Byte(), r.Byte()});
                Texture(c, 0, TiledRgba8(texels, side, side), side, side, gpu::kTexRGBA8, parameters);
            } else {
                constexpr uint32_t kRgb8Bytes = 3;
                const uint32_t bytes = side * side * kRgb8Bytes;
                auto* data = static_cast<uint8_t*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, GLsizei(bytes)));
                for (uint32_t i = 0; i < bytes; ++i)
                    data[i] = r.Byte();
                Texture(c, 0, data, side, side, sc.textureFormat, parameters);
            }
        }
        if (sc.textured) {
            Stage modulate = Sources(kSrcTexture0, kSrcPrimary);
            modulate.rgbMode = modulate.alphaMode = kModulate;
            SetStage(c, 0, modulate);
        }
        if (sc.blended)
            Blend(c, kSrcAlpha, kOneMinusSrcAlpha);
        if (sc.fog) {
            // Entry i: the value i * 16 and a difference of 16 to the next,
            // so the fraction between entries counts.
            constexpr uint32_t kFogModeFog = 5, kFogColour = 0x3080C0, kValueShift = 13, kStep = 16;
            c.Reg(reg::kFogMode, kFogModeFog).Reg(reg::kFogColor, kFogColour).Reg(reg::kFogIndex, 0);
            for (uint32_t i = 0; i < gpu::kFogEntries; ++i)
                c.Reg(reg::kFogData, i * kStep << kValueShift | kStep);
        }
        return c;
    }

    // The targets' bytes after the case's draw along a path.
    std::vector<uint8_t> Draw(Path path)
    {
        Pattern();
        host::Gpu().SetVectorSpans(path != Path::kPlain);
        host::Gpu().SetWideLanes(path == Path::kWidest);
        Run(Scene(GetParam()).Kick());
        host::Gpu().SetVectorSpans(true);
        host::Gpu().SetWideLanes(true);
        EXPECT_TRUE(host::Gpu().Issues().empty());
        std::vector<uint8_t> bytes(2 * kTargetBytes);
        std::memcpy(bytes.data(), mColor, kTargetBytes);
        std::memcpy(bytes.data() + kTargetBytes, mDepth, kTargetBytes);
        return bytes;
    }
};

TEST_P(SpanPathTest, VectorSpansLeaveTheSameBytesAsThePlainCode)
{
    const std::vector<uint8_t> vector = Draw(Path::kWidest);
    const std::vector<uint8_t> fourLanes = Draw(Path::kFourLanes);
    const std::vector<uint8_t> plain = Draw(Path::kPlain);
    for (const auto* lanes : {&vector, &fourLanes}) {
        ASSERT_EQ(lanes->size(), plain.size());
        uint32_t differing = 0, first = 0;
        for (uint32_t i = 0; i < plain.size(); ++i)
            if ((*lanes)[i] != plain[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << (lanes == &vector ? "widest lanes" : "four lanes") << ": first at byte " << first
                                 << (first < kTargetBytes ? " of colour" : " of depth");
    }
    // The draw covered a good part of the target: the pattern changed widely.
    Pattern();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kTargetBytes; i += 4)
        changed += std::memcmp(mColor + i, vector.data() + i, 4) != 0 ? 1u : 0u;
    EXPECT_GT(changed, kTargetWidth * kTargetHeight / 8);
}

INSTANTIATE_TEST_SUITE_P(Pipelines, SpanPathTest, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace SpanPathTest_cpp

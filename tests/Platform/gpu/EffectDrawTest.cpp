// The effect entries: webs, decals, trails and shadow receivers draw
// world-space points through the eye's model-view and projection rows, with
// texture coordinates from their vertices (webs, decals, trails) or
// projected from the point (shadow receivers: the shadow's rows for units 0
// and 2, the fade rows for unit 1). A trail ribbon widens each point across
// its line by its width curve and takes its colour from its colour curve.
#include <cstring>

#include "RasterTest.h"

namespace EffectDrawTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kEntryTrail = 6, kEntryWeb = 7, kEntryShadowReceiver = 9, kEntryDecal = 12;
constexpr uint32_t kSrcTexture2 = 5;
constexpr uint32_t kSide = 16;
constexpr uint32_t kLeft = 2, kRight = kSide - 3, kRow = kSide / 2;
constexpr float kQuadZ = -0.5f;
constexpr uint32_t kTextureSide = 8;
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

struct DecalVertex {
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

struct WebVertex {
    float x, y, z;
    float u, v;
};

struct Point {
    float x, y, z;
};

struct TrailVertex {
    float position[4];
    float next[4];
    uint8_t bytes[4];
};

// Trail uniforms: the curves from c11 (six rows a curve: per section a
// start and a step), the parameters (opacity, half width, points) at c35.
constexpr uint32_t kTrailColourRow = 11, kTrailWidthRow = 17, kTrailParamsRow = 35;
constexpr uint32_t kCornerFirst = 2, kCornerSecond = 0;

// A ribbon down the middle of the viewport from y = 1 to y = -1: two
// vertices a point, each point's next the one below (the last its own).
std::vector<TrailVertex> Ribbon(uint8_t section, uint8_t share)
{
    const float ys[] = {1.0f, 0.0f, -1.0f};
    std::vector<TrailVertex> out;
    for (size_t i = 0; i < std::size(ys); ++i) {
        const float next = ys[i + 1 < std::size(ys) ? i + 1 : i];
        for (const auto& [side, corner] : {std::pair{0.0f, kCornerFirst}, {1.0f, kCornerSecond}})
            out.push_back(
                {{0.0f, ys[i], kQuadZ, side}, {0.0f, next, kQuadZ, 0.0f}, {section, share, uint8_t(corner), 0}});
    }
    return out;
}

class EffectDrawTest : public RasterTest {
protected:
    // An entry over a kSide x kSide viewport with the eye's model-view
    // (c5-c7) and projection (c1-c4) the identity.
    Commands Effect(uint32_t entry, std::initializer_list<uint32_t> maps)
    {
        Commands c = Base(entry, maps);
        Viewport(c, 0, 0, kSide, kSide);
        c.IdentityTransforms();
        return c;
    }

    // A texture red in its left half, green in its right half.
    static uint8_t* Halves()
    {
        std::vector<Rgba> texels;
        for (uint32_t y = 0; y < kTextureSide; ++y)
            for (uint32_t x = 0; x < kTextureSide; ++x)
                texels.push_back(x < kTextureSide / 2 ? kRed : kGreen);
        return TiledRgba8(texels, kTextureSide, kTextureSide);
    }

    void ExpectHalves(Rgba left, Rgba right, const char* what = "")
    {
        EXPECT_TRUE(host::Gpu().Issues().empty()) << what;
        EXPECT_EQ(Pixel(kLeft, kRow), left) << what;
        EXPECT_EQ(Pixel(kRight, kRow), right) << what;
    }
};

// The world quad over the viewport, as a strip, with (u, v) from its corners.
template <typename Vertex, typename Make>
std::vector<Vertex> WorldQuad(Make make)
{
    std::vector<Vertex> quad;
    for (const auto& [x, y] : {std::pair{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}})
        quad.push_back(make(x, y, (x + 1) / 2, (y + 1) / 2));
    return quad;
}

TEST_F(EffectDrawTest, ADecalModulatesItsTextureByItsVertexColour)
{
    Commands c = Effect(kEntryDecal, {kMapPosition, kMapColor, kMapTex0});
    Texture(c, 0, Halves(), kTextureSide, kTextureSide, 0);
    Stage modulate = Sources(kSrcTexture0, kSrcPrimary);
    modulate.rgbMode = modulate.alphaMode = kModulate;
    SetStage(c, 0, modulate);
    Vertices(c, {kFloat3, kUByte4, kFloat2}, WorldQuad<DecalVertex>([](float x, float y, float u, float v) {
                 return DecalVertex{x, y, kQuadZ, {255, 128, 255, 255}, u, v};
             }),
             {0, 1, 2, 3});
    Run(c.Kick());
    ExpectHalves(kRed, Rgba{0, 128, 0, 255});
}

TEST_F(EffectDrawTest, AWebSamplesAtItsVertexCoordinates)
{
    Commands c = Effect(kEntryWeb, {kMapPosition, kMapColor, kMapTex0});
    Texture(c, 0, Halves(), kTextureSide, kTextureSide, 0);
    SetStage(c, 0, Sources(kSrcTexture0));
    Vertices(c, {kFloat3, kFloat2}, WorldQuad<WebVertex>([](float x, float y, float u, float v) {
                 return WebVertex{x, y, kQuadZ, u, v};
             }),
             {0, 1, 2, 3});
    Run(c.Kick());
    ExpectHalves(kRed, kGreen);
}

// The shadow's rows map world x in -1..1 to s in 0..1; the fade rows run
// the other way, so a unit reading the wrong rows sees the halves swapped.
TEST_F(EffectDrawTest, AShadowReceiverProjectsEachUnitsCoordinatesFromItsPoint)
{
    struct Case {
        const char* name;
        uint32_t unit, source;
        Rgba left, right;
    };
    for (const Case& k : {Case{"unit 0", 0, kSrcTexture0, kRed, kGreen}, Case{"unit 1", 1, kSrcTexture1, kGreen, kRed},
                          Case{"unit 2", 2, kSrcTexture2, kRed, kGreen}}) {
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Effect(kEntryShadowReceiver,
                            {kMapPosition, kMapColor, kMapTex0, kMapUnused, kMapTex1, kMapTex2});
        c.Uniform(15, 0.5f, 0, 0, 0.5f).Uniform(16, 0, 0.5f, 0, 0.5f);
        c.Uniform(13, -0.5f, 0, 0, 0.5f).Uniform(14, 0, 0, 0, 0);
        Texture(c, k.unit, Halves(), kTextureSide, kTextureSide, 0);
        SetStage(c, 0, Sources(k.source));
        Vertices(c, {kFloat3}, WorldQuad<Point>([](float x, float y, float, float) { return Point{x, y, kQuadZ}; }),
                 {0, 1, 2, 3});
        Run(c.Kick());
        ExpectHalves(k.left, k.right, k.name);
    }
}

// A width curve of 1 with half width 0.5 spreads the ribbon a quarter of
// the viewport to each side of its line; the colour is the colour curve
// at the vertex's section and share.
TEST_F(EffectDrawTest, ATrailRibbonSpreadsAcrossItsLineInItsCurvesColour)
{
    const struct Case {
        const char* name;
        uint8_t section, share;
        Rgba want;
    } cases[] = {
        {"section 0 start", 0, 0, kRed},
        {"section 1 end", 1, 255, Rgba{0, 0, 255, 255}},
    };
    for (const Case& k : cases) {
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Effect(kEntryTrail, {kMapPosition, kMapColor, kMapTex0});
        c.Uniform(kTrailColourRow, 1, 0, 0, 1).Uniform(kTrailColourRow + 1, 0, 0, 0, 0);
        c.Uniform(kTrailColourRow + 2, 0, 1, 0, 1).Uniform(kTrailColourRow + 3, 0, -1, 1, 0);
        c.Uniform(kTrailWidthRow, 1, 0, 0, 0).Uniform(kTrailWidthRow + 1, 0, 0, 0, 0);
        c.Uniform(kTrailWidthRow + 2, 1, 0, 0, 0).Uniform(kTrailWidthRow + 3, 0, 0, 0, 0);
        c.Uniform(kTrailParamsRow, 1, 0.5f, 1, 0);
        SetStage(c, 0, Sources(kSrcPrimary));
        Vertices(c, {kFloat4, kFloat4, kUByte4}, Ribbon(k.section, k.share), {0, 1, 2, 3, 4, 5});
        Run(c.Kick());
        EXPECT_TRUE(host::Gpu().Issues().empty()) << k.name;
        // A quarter of the row up, the ribbon is full width; past its
        // edges the target stays clear.
        EXPECT_EQ(Pixel(kSide / 2 - 2, kSide / 4), k.want) << k.name;
        EXPECT_EQ(Pixel(kSide / 2 + 1, kSide / 4), k.want) << k.name;
        EXPECT_EQ(Pixel(kLeft - 1, kSide / 4), Rgba{}) << k.name;
        EXPECT_EQ(Pixel(kRight + 1, kSide / 4), Rgba{}) << k.name;
    }
}

} // namespace

} // namespace EffectDrawTest_cpp

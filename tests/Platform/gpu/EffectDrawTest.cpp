// The effect entries: webs, decals and shadow receivers draw world-space
// points through the eye's model-view and projection rows, with texture
// coordinates from their vertices (webs, decals) or projected from the
// point (shadow receivers: the shadow's rows for units 0 and 2, the fade
// rows for unit 1).
#include <cstring>

#include "RasterTest.h"

namespace EffectDrawTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kEntryWeb = 7, kEntryShadowReceiver = 9, kEntryDecal = 12;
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

} // namespace

} // namespace EffectDrawTest_cpp

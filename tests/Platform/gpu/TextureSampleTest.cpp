// Texture units as the fragments see them: each format's texels, the tiled
// layout, ETC1 blocks, wrap modes, filters and mipmap levels. Textures are
// drawn 1:1 (or as stated) with combiner stage 0 replacing by texture 0.
#include "RasterTest.h"

namespace TextureSampleTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kParamLinear = 0x6; // magnification and minification linear
constexpr uint32_t kWrapRepeatS = 2u << 12, kWrapMirrorS = 3u << 12;
constexpr uint32_t kMaxLevelOne = 1u << 16;

class TextureSampleTest : public RasterTest {
protected:
    struct QuadVertex {
        float x, y, u, v;
    };

    // Draws texture unit 0 over a side x side viewport with coordinates
    // u0..u1 across and 0..1 up.
    void DrawTexture(const void* texture, uint32_t width, uint32_t height, uint32_t format, uint32_t side,
                     uint32_t parameters = 0, uint32_t lod = 0, float u0 = 0, float u1 = 1)
    {
        const std::vector<QuadVertex> quad = {{1, 1, u1, 1}, {1, -1, u1, 0}, {-1, 1, u0, 1}, {-1, -1, u0, 0}};
        Commands c = Base(11, {kMapPosition, kMapTex0}); // the movie entry: (u, v) as they stand
        Viewport(c, 0, 0, side, side);
        Vertices(c, {kFloat2, kFloat2}, quad, {0, 1, 2, 3});
        Texture(c, 0, texture, width, height, format, parameters, lod);
        SetStage(c, 0, Sources(kSrcTexture0));
        Run(c.Kick());
        EXPECT_TRUE(host::Gpu().Issues().empty());
    }

    // An 8 x 8 texture of one repeated texel value.
    static uint8_t* Filled(std::vector<uint8_t> texel, uint32_t texelBits)
    {
        const uint32_t bytes = 64 * texelBits / 8;
        auto* data = Device<uint8_t>(bytes);
        for (uint32_t i = 0; i < bytes; ++i)
            data[i] = texel[i % texel.size()];
        return data;
    }
};

struct FormatCase {
    const char* name;
    uint32_t format;
    std::vector<uint8_t> texel; // memory bytes, repeated
    Rgba expected;
};

class TextureFormats : public TextureSampleTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TextureFormats, DecodeTheirTexels)
{
    const FormatCase& k = GetParam();
    DrawTexture(Filled(k.texel, gpu::TextureFormatBits(k.format)), 8, 8, k.format, 8);
    EXPECT_EQ(Pixel(3, 5), k.expected);
}

const FormatCase kFormatCases[] = {
    {"RGBA8", gpu::kTexRGBA8, {10, 20, 30, 40}, {10, 20, 30, 40}},
    {"RGB8", gpu::kTexRGB8, {10, 20, 30}, {10, 20, 30, 255}},
    {"RGB5A1", gpu::kTexRGB5A1, {0x21, 0xF8}, {255, 0, 132, 255}},
    {"RGB565", gpu::kTexRGB565, {0xE8, 0x07}, {0, 255, 66, 255}},
    {"RGBA4", gpu::kTexRGBA4, {0x34, 0x12}, {17, 34, 51, 68}},
    {"LA8", gpu::kTexLA8, {100, 50}, {100, 100, 100, 50}},
    {"HiLo8", gpu::kTexHiLo8, {100, 50}, {100, 50, 0, 255}},
    {"L8", gpu::kTexL8, {77}, {77, 77, 77, 255}},
    {"A8", gpu::kTexA8, {77}, {0, 0, 0, 77}},
    {"LA4", gpu::kTexLA4, {0x3C}, {51, 51, 51, 204}},
    {"L4", gpu::kTexL4, {0xAA}, {170, 170, 170, 255}},
    {"A4", gpu::kTexA4, {0xAA}, {0, 0, 0, 170}},
};

INSTANTIATE_TEST_SUITE_P(All, TextureFormats, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(TextureSampleTest, TexelsFollowTheTiledLayoutWithTheFirstRowAtTheTop)
{
    // 16 x 16 L8: byte 64 + 3 is the second tile of the first strip (the
    // top eight rows), Z index 3 = column 1, row 1 of the tile: texel
    // (9, 1) from the top, (9, 14) from the bottom.
    auto* data = Device<uint8_t>(256);
    data[64 + 3] = 255;
    DrawTexture(data, 16, 16, gpu::kTexL8, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(Pixel(x, y).r, x == 9 && y == 14 ? 255 : 0) << x << ", " << y;
}

// RGBA8 texels are read straight from memory, four pixels at a time: each
// of the 16 x 16 texels holds its own memory index and shows up where the
// tiled layout puts it.
TEST_F(TextureSampleTest, EveryRgba8TexelLandsWhereTheTiledLayoutPutsIt)
{
    constexpr uint32_t kSide = 16;
    auto* data = Device<uint8_t>(kSide * kSide * 4);
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        std::memset(data + 4 * i, int(i), 4);
    DrawTexture(data, kSide, kSide, gpu::kTexRGBA8, kSide);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            ASSERT_EQ(Pixel(x, y).r, gpu::TiledOffset(x, kSide - 1 - y, kSide * gpu::kTileSide, 1)) << x << ", " << y;
}

// One ETC1 block repeated over an 8 x 8 tile. Individual mode: left half
// red 0xF, right half green 0xF, modifier table 0 (2, 8); every pixel
// index 0 (+2) except pixel (0, 0), index 3 (-8).
constexpr uint64_t kIndividualBlock = uint64_t{0xF00F0000} << 32 | 0x00010001;
// Differential mode: red 16 (5 bits) on the left, 16 - 1 on the right.
constexpr uint64_t kDifferentialBlock = uint64_t{0x87000002} << 32;

uint8_t* EtcTexture(uint64_t block, bool alpha, uint64_t alphaWord = 0)
{
    const uint32_t blockBytes = alpha ? 16 : 8;
    auto* data = GpuTest::Device<uint8_t>(4 * blockBytes);
    for (uint32_t b = 0; b < 4; ++b) {
        uint8_t* at = data + b * blockBytes;
        if (alpha) {
            std::memcpy(at, &alphaWord, 8);
            at += 8;
        }
        std::memcpy(at, &block, 8);
    }
    return data;
}

TEST_F(TextureSampleTest, Etc1BlocksDecodeInBothModes)
{
    DrawTexture(EtcTexture(kIndividualBlock, false), 8, 8, gpu::kTexETC1, 8);
    EXPECT_EQ(Pixel(0, 7), (Rgba{247, 0, 0, 255}));
    EXPECT_EQ(Pixel(1, 7), (Rgba{255, 2, 2, 255}));
    EXPECT_EQ(Pixel(2, 7), (Rgba{2, 255, 2, 255}));
    EXPECT_EQ(Pixel(4, 3), (Rgba{247, 0, 0, 255}));
    EXPECT_EQ(Pixel(5, 2), (Rgba{255, 2, 2, 255}));

    DrawTexture(EtcTexture(kDifferentialBlock, false), 8, 8, gpu::kTexETC1, 8);
    EXPECT_EQ(Pixel(1, 6), (Rgba{134, 2, 2, 255}));
    EXPECT_EQ(Pixel(3, 6), (Rgba{125, 2, 2, 255}));
}

TEST_F(TextureSampleTest, Etc1A4CarriesFourBitsOfAlphaPerPixel)
{
    // Alpha 0 for pixel (0, 0) of each block, 0xF elsewhere; pixel (1, 0)
    // (nibble 4) gets 0x8.
    DrawTexture(EtcTexture(kIndividualBlock, true, 0xFFFFFFFFFFF8FFF0ull), 8, 8, gpu::kTexETC1A4, 8);
    EXPECT_EQ(Pixel(0, 7), (Rgba{247, 0, 0, 0}));
    EXPECT_EQ(Pixel(1, 7), (Rgba{255, 2, 2, 136}));
    EXPECT_EQ(Pixel(2, 7), (Rgba{2, 255, 2, 255}));
}

struct WrapCase {
    const char* name;
    uint32_t parameters;
    uint8_t columns[4]; // red at columns 8, 9, 14, 15
};

class WrapModes : public TextureSampleTest, public ::testing::WithParamInterface<WrapCase> {};

// u runs 0..2 over 16 pixels: the right half reads past the texture's edge.
TEST_P(WrapModes, ReadPastTheEdgeAsCoded)
{
    const WrapCase& k = GetParam();
    std::vector<Rgba> texels(64);
    for (uint32_t i = 0; i < 64; ++i)
        texels[i] = {uint8_t((i % 8) * 30), 0, 0, 255};
    DrawTexture(TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8, 16, k.parameters, 0, 0, 2);
    EXPECT_EQ(Pixel(3, 3).r, 90);
    const uint32_t columns[4] = {8, 9, 14, 15};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(columns[i], 3).r, k.columns[i]) << "column " << columns[i];
}

const WrapCase kWrapCases[] = {
    {"ClampToEdge", 0, {210, 210, 210, 210}},
    {"Repeat", kWrapRepeatS, {0, 30, 180, 210}},
    {"MirroredRepeat", kWrapMirrorS, {210, 180, 30, 0}},
};

INSTANTIATE_TEST_SUITE_P(Modes, WrapModes, ::testing::ValuesIn(kWrapCases),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(TextureSampleTest, TheBorderModeReadsTheBorderColourPastTheEdge)
{
    std::vector<Rgba> texels(64, Rgba{10, 10, 10, 255});
    const std::vector<QuadVertex> quad = {{1, 1, 2, 1}, {1, -1, 2, 0}, {-1, 1, 0, 1}, {-1, -1, 0, 0}};
    Commands c = Base(11, {kMapPosition, kMapTex0});
    Viewport(c, 0, 0, 16, 16);
    Vertices(c, {kFloat2, kFloat2}, quad, {0, 1, 2, 3});
    Texture(c, 0, TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8, 1u << 12, 0, 0x40302010);
    SetStage(c, 0, Sources(kSrcTexture0));
    Run(c.Kick());
    EXPECT_EQ(Pixel(3, 3), (Rgba{10, 10, 10, 255}));
    EXPECT_EQ(Pixel(12, 3), (Rgba{0x10, 0x20, 0x30, 0x40}));
}

TEST_F(TextureSampleTest, LinearFilteringWeighsTheFourNearestTexels)
{
    std::vector<Rgba> texels(64);
    for (uint32_t i = 0; i < 64; ++i)
        texels[i] = {uint8_t((i % 8) * 30), 0, 0, 255};
    DrawTexture(TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8, 16, kParamLinear);
    // Pixel 3 samples u = 1.25 texels past the first centre: 30 x 0.75 + 60 x 0.25.
    EXPECT_EQ(Pixel(3, 5).r, 38);
    EXPECT_EQ(Pixel(0, 5).r, 0); // clamped at the edge
}

TEST_F(TextureSampleTest, MinificationPicksTheMipLevelOfTheFootprint)
{
    // Level 0 (8 x 8) red, level 1 (4 x 4) green.
    auto* data = Device<uint8_t>(8 * 8 * 4 + 4 * 4 * 4);
    std::vector<Rgba> level0(64, Rgba{255, 0, 0, 255}), level1(16, Rgba{0, 255, 0, 255});
    std::memcpy(data, TiledRgba8(level0, 8, 8), 256);
    for (uint32_t i = 0; i < 16; ++i) {
        data[256 + 4 * i + 1] = 255;
        data[256 + 4 * i + 3] = 255;
    }
    DrawTexture(data, 8, 8, gpu::kTexRGBA8, 8, 0, kMaxLevelOne);
    EXPECT_EQ(Pixel(2, 2), (Rgba{255, 0, 0, 255}));
    std::memset(mColor, 0, kTargetBytes);
    DrawTexture(data, 8, 8, gpu::kTexRGBA8, 4, 0, kMaxLevelOne);
    EXPECT_EQ(Pixel(2, 2), (Rgba{0, 255, 0, 255}));
}

// Level 1 of an 8 x 16 texture is 4 x 8: half its tile positions lie past
// its 128 bytes. Those texels read as transparent black, never the bytes
// that follow the level (here a red block).
TEST_F(TextureSampleTest, ALevelNarrowerThanATileNeverReadsPastItsBytes)
{
    auto* data = Device<uint8_t>(8 * 16 * 4 + 4 * 8 * 4 + 256);
    for (uint32_t i = 0; i < 32; ++i) {
        data[512 + 4 * i + 1] = 255; // level 1 green
        data[512 + 4 * i + 3] = 255;
    }
    for (uint32_t i = 640; i < 640 + 256; i += 4) {
        data[i] = 255; // past the texture: red
        data[i + 3] = 255;
    }
    // Drawn 4 x 8: level 1 texel for texel.
    const std::vector<QuadVertex> quad = {{1, 1, 1, 1}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {-1, -1, 0, 0}};
    Commands c = Base(11, {kMapPosition, kMapTex0});
    Viewport(c, 0, 0, 4, 8);
    Vertices(c, {kFloat2, kFloat2}, quad, {0, 1, 2, 3});
    Texture(c, 0, data, 8, 16, gpu::kTexRGBA8, 0, kMaxLevelOne | kMaxLevelOne << 8);
    SetStage(c, 0, Sources(kSrcTexture0));
    Run(c.Kick());
    uint32_t green = 0;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const Rgba p = Pixel(x, y);
            ASSERT_NE(p.r, 255) << x << ", " << y;
            green += p == Rgba{0, 255, 0, 255};
        }
    EXPECT_GT(green, 0u);
}

// Linear filtering of a small single level decodes the level once and
// keeps it while its bytes and state hold. The same draw with a second mip
// level allowed (and magnified, so still sampling level 0) goes texel by
// texel: both must leave the same bytes. The quad is skewed, and its
// coordinates run past the texture's edges.
class LinearLevelTest : public TextureSampleTest {
public:
    struct Level {
        uint32_t format, width, height, wrapS, wrapT;
        float offset; // added to the coordinates, which run offset - 0.2 .. offset + 1.2
    };

protected:
    static constexpr uint32_t kSide = 64;

    // What a draw covers: vertices, indices and how they make triangles.
    struct Shape {
        std::vector<QuadVertex> vertices;
        std::vector<uint16_t> indices;
        uint32_t mode = gpu::kPrimitiveTriangles;
    };

    // A quad over most of the target, skewed, its coordinates running
    // offset - 0.2 .. offset + 1.2.
    static Shape Skewed(const Level& l)
    {
        const float lo = l.offset - 0.2f, hi = l.offset + 1.2f;
        return {{{1, 0.9f, hi, hi}, {0.9f, -1, hi, lo}, {-0.8f, 1, lo, hi}, {-1, -0.8f, lo, lo}},
                {0, 1, 2, 3},
                gpu::kPrimitiveStrip};
    }

    // Runs one row high, one a row, starting at every column mod 8 with
    // every length mod 8 (one to three groups of eight), the coordinates
    // running as over the skewed quad.
    static Shape Runs(const Level& l)
    {
        constexpr uint32_t kLanes = 8, kLongerEvery = 3, kShiftedEvery = 5;
        const float lo = l.offset - 0.2f, span = 1.4f, side = float(kSide);
        Shape shape;
        auto corner = [&](float x, float y) {
            const float u = lo + span * (x + 0.3f * y) / (1.3f * side), v = lo + span * y / side;
            shape.vertices.push_back({2 * x / side - 1, 2 * y / side - 1, u, v});
        };
        for (uint32_t row = 0; row < kSide; ++row) {
            const uint32_t first = row % kLanes + kLanes * (row % kShiftedEvery);
            const uint32_t length = 1 + row / kLanes + kLanes * (row % kLongerEvery);
            const auto at = uint16_t(shape.vertices.size());
            corner(float(first), float(row));
            corner(float(first + length), float(row));
            corner(float(first), float(row + 1));
            corner(float(first + length), float(row + 1));
            for (uint16_t i : {0, 1, 2, 1, 3, 2})
                shape.indices.push_back(uint16_t(at + i));
        }
        return shape;
    }

    std::vector<uint8_t> Draw(const uint8_t* texture, const Level& l, uint32_t lod, uint32_t border, const Shape& shape)
    {
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Base(11, {kMapPosition, kMapTex0});
        Viewport(c, 0, 0, kSide, kSide);
        Vertices(c, {kFloat2, kFloat2}, shape.vertices, shape.indices, shape.mode);
        Texture(c, 0, texture, l.width, l.height, l.format, kParamLinear | l.wrapS << 12 | l.wrapT << 8, lod, border);
        SetStage(c, 0, Sources(kSrcTexture0));
        Run(c.Kick());
        EXPECT_TRUE(host::Gpu().Issues().empty());
        return std::vector<uint8_t>(mColor, mColor + kTargetBytes);
    }

    std::vector<uint8_t> DrawSkewed(const uint8_t* texture, const Level& l, uint32_t lod, uint32_t border)
    {
        return Draw(texture, l, lod, border, Skewed(l));
    }

    // Level 0 and room for level 1, filled with noise.
    static uint8_t* Noise(const Level& l, uint32_t seed)
    {
        const uint32_t bytes = 2 * l.width * l.height * gpu::TextureFormatBits(l.format) / 8;
        auto* data = Device<uint8_t>(bytes);
        Fill(data, bytes, seed);
        return data;
    }

    static void Fill(uint8_t* data, uint32_t bytes, uint32_t seed)
    {
        for (uint32_t i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            data[i] = uint8_t(seed >> 24);
        }
    }

    // The decoded level, sampled in the widest lanes and four pixels at
    // once (the widest lanes off, and the vector spans off), leaves the
    // bytes sampling texel by texel leaves.
    void ExpectTexelByTexel(const uint8_t* texture, const Level& l, uint32_t border = 0x80402010)
    {
        ExpectTexelByTexel(texture, l, border, Skewed(l));
    }

    void ExpectTexelByTexel(const uint8_t* texture, const Level& l, uint32_t border, const Shape& shape)
    {
        const std::vector<uint8_t> wide = Draw(texture, l, 0, border, shape);
        host::Gpu().SetWideLanes(false);
        const std::vector<uint8_t> four = Draw(texture, l, 0, border, shape);
        host::Gpu().SetWideLanes(true);
        host::Gpu().SetVectorSpans(false);
        const std::vector<uint8_t> plainSpans = Draw(texture, l, 0, border, shape);
        host::Gpu().SetVectorSpans(true);
        const std::vector<uint8_t> texelByTexel = Draw(texture, l, kMaxLevelOne, border, shape);
        ExpectSame(wide, texelByTexel, "widest lanes");
        ExpectSame(four, texelByTexel, "four lanes");
        ExpectSame(plainSpans, texelByTexel, "plain spans");
        EXPECT_NE(wide, std::vector<uint8_t>(kTargetBytes, 0));
    }

    static void ExpectSame(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& texelByTexel,
                           const char* path)
    {
        uint32_t differing = 0, first = 0;
        for (uint32_t i = 0; i < kTargetBytes; ++i)
            if (decoded[i] != texelByTexel[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << path << ": first at byte " << first;
    }
};

constexpr uint32_t kEdge = 0, kBorder = 1, kRepeat = 2, kMirror = 3;

struct LinearCase {
    const char* name;
    LinearLevelTest::Level level;
};

class LinearLevels : public LinearLevelTest, public ::testing::WithParamInterface<LinearCase> {};

TEST_P(LinearLevels, LeaveTheSameBytesAsSamplingTexelByTexel)
{
    const LinearLevelTest::Level& l = GetParam().level;
    ExpectTexelByTexel(Noise(l, 5), l);
}

// Runs of every start and length mod 8: the last group of a run, partly
// covered, reads only the coordinates the run wrote.
TEST_P(LinearLevels, RunsOfEveryStartAndLengthLeaveTheSameBytes)
{
    const LinearLevelTest::Level& l = GetParam().level;
    ExpectTexelByTexel(Noise(l, 7), l, 0x80402010, Runs(l));
}

const LinearCase kLinearCases[] = {
    {"Rgb565Repeated", {gpu::kTexRGB565, 8, 8, kRepeat, kRepeat, 0}},
    {"Rgb565RepeatedFarBelowZero", {gpu::kTexRGB565, 8, 8, kRepeat, kRepeat, -7.6f}},
    {"Rgb565RepeatedTooFarOutForTheLanes", {gpu::kTexRGB565, 8, 8, kRepeat, kRepeat, 600000.0f}},
    {"Rgb565RepeatedFourTilesAcross", {gpu::kTexRGB565, 32, 8, kRepeat, kRepeat, 0.3f}},
    {"Rgba8ClampedToEdge", {gpu::kTexRGBA8, 16, 16, kEdge, kEdge, 0}},
    {"Rgb5A1MirroredAndRepeated", {gpu::kTexRGB5A1, 32, 8, kMirror, kRepeat, -1.1f}},
    {"Rgba4WithBorder", {gpu::kTexRGBA4, 8, 16, kBorder, kBorder, 0}},
    {"La8RepeatedAndClamped", {gpu::kTexLA8, 16, 8, kRepeat, kEdge, 0.5f}},
    {"Rgb8WithBorderAndMirrored", {gpu::kTexRGB8, 8, 8, kBorder, kMirror, 0}},
    {"HiLo8Mirrored", {gpu::kTexHiLo8, 8, 8, kMirror, kMirror, 0.7f}},
    {"L8ClampedAndWithBorder", {gpu::kTexL8, 8, 8, kEdge, kBorder, 0}},
    {"A8Repeated", {gpu::kTexA8, 16, 16, kRepeat, kRepeat, 0}},
    {"La4Repeated", {gpu::kTexLA4, 8, 32, kRepeat, kRepeat, 0}},
    {"L4Repeated", {gpu::kTexL4, 8, 8, kRepeat, kRepeat, 0}},
    {"Rgba8LargerThanDecodedRepeated", {gpu::kTexRGBA8, 32, 16, kRepeat, kRepeat, 0}},
    {"Rgb565SixteenSquareRepeated", {gpu::kTexRGB565, 16, 16, kRepeat, kRepeat, 0.35f}},
    {"Rgb565RepeatedAcrossAndClampedUp", {gpu::kTexRGB565, 16, 16, kRepeat, kEdge, -0.45f}},
    {"Rgba8SixteenSquareRepeatedFarAbove", {gpu::kTexRGBA8, 16, 16, kRepeat, kRepeat, 3000.25f}},
};

INSTANTIATE_TEST_SUITE_P(Levels, LinearLevels, ::testing::ValuesIn(kLinearCases),
                         [](const ::testing::TestParamInfo<LinearCase>& info) { return std::string(info.param.name); });

// Texels of 0 and 255 side by side give each row's weighed sum its extremes
// (0 and 255 * 256), which the decoded level's 16-bit sums must still hold.
TEST_F(LinearLevelTest, BlackAndWhiteTexelsFilterAsTexelByTexel)
{
    for (const Level& l :
         {Level{gpu::kTexRGBA8, 16, 16, kRepeat, kRepeat, 0.1f}, Level{gpu::kTexRGB8, 8, 8, kEdge, kMirror, 0},
          Level{gpu::kTexLA8, 8, 16, kBorder, kRepeat, 0.4f}}) {
        const uint32_t texelBytes = gpu::TextureFormatBits(l.format) / 8;
        const uint32_t bytes = 2 * l.width * l.height * texelBytes;
        auto* texture = Device<uint8_t>(bytes);
        for (uint32_t i = 0; i < bytes; ++i)
            texture[i] = (i / texelBytes) % 3 == 0 ? 0xFF : 0x00;
        ExpectTexelByTexel(texture, l, 0xFF00FF00);
    }
}

// A level kept from an earlier draw is not read once its bytes, its place
// or its border colour have changed.
TEST_F(LinearLevelTest, AKeptLevelGivesWayToWhatTheTextureNowHolds)
{
    const Level l = {gpu::kTexRGB565, 8, 8, kBorder, kRepeat, 0};
    uint8_t* texture = Noise(l, 21);
    DrawSkewed(texture, l, 0, 0x80402010);
    Fill(texture, 8 * 8 * 2, 22); // written in place
    ExpectTexelByTexel(texture, l);
    ExpectTexelByTexel(texture, l, 0xFF00FF00); // another border colour
    ExpectTexelByTexel(Noise(l, 23), l);        // another texture of the same state
}

// A level decoded for one draw and then rewritten by the GPU (a memory
// fill, a block copy, a tiled-to-linear transfer) is decoded again for the
// next draw.
struct GpuWriteCase {
    const char* name;
    void (*write)(uint8_t* texture, uint32_t bytes);
};

class GpuWrites : public LinearLevelTest, public ::testing::WithParamInterface<GpuWriteCase> {};

TEST_P(GpuWrites, ALevelRewrittenBetweenDrawsIsDecodedAgain)
{
    const Level l = {gpu::kTexRGBA8, 16, 16, kRepeat, kRepeat, 0.2f};
    const uint32_t bytes = l.width * l.height * 4;
    uint8_t* texture = Noise(l, 31);
    DrawSkewed(texture, l, 0, 0);
    const std::vector<uint8_t> before(texture, texture + bytes);
    MakeList();
    GetParam().write(texture, bytes);
    nngxRunCmdlist();
    ASSERT_TRUE(host::Gpu().Issues().empty());
    ASSERT_NE(std::vector<uint8_t>(texture, texture + bytes), before);
    ExpectTexelByTexel(texture, l);
}

const GpuWriteCase kGpuWriteCases[] = {
    {"MemoryFill",
     [](uint8_t* texture, uint32_t bytes) {
         nngxAddMemoryFillCommand(texture, GLsizei(bytes), 0x80C01040, 32, nullptr, 0, 0, 0);
     }},
    {"BlockCopy",
     [](uint8_t* texture, uint32_t bytes) {
         uint8_t* source = LinearLevelTest::Device<uint8_t>(bytes);
         for (uint32_t i = 0; i < bytes; ++i)
             source[i] = uint8_t(i * 7);
         nngxAddBlockImageCopyCommand(source, 0, 0, texture, 0, 0, GLsizei(bytes));
     }},
    {"TiledToLinearTransfer",
     [](uint8_t* texture, uint32_t bytes) {
         uint8_t* source = LinearLevelTest::Device<uint8_t>(bytes);
         for (uint32_t i = 0; i < bytes; ++i)
             source[i] = uint8_t(i * 13 + 5);
         nngxAddB2LTransferCommand(source, 16, 16, NNGX_FORMAT_RGBA8, texture, 16, 16, NNGX_FORMAT_RGBA8,
                                   NNGX_ANTIALIAS_NONE, 0, 8);
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, GpuWrites, ::testing::ValuesIn(kGpuWriteCases),
                         [](const ::testing::TestParamInfo<GpuWriteCase>& info) {
                             return std::string(info.param.name);
                         });

// A draw into the very texture it samples reads, further on, what it has
// written there: the level lies in the draw's colour target (its first
// tiles), so the decoded level is checked against memory run by run.
TEST_F(LinearLevelTest, ADrawIntoTheLevelItSamplesReadsItsOwnWrites)
{
    const Level l = {gpu::kTexRGBA8, 16, 16, kRepeat, kRepeat, 0};
    const uint32_t bytes = l.width * l.height * 4;
    auto draw = [&](uint32_t lod) {
        Fill(mColor, kTargetBytes, 41);
        const std::vector<QuadVertex> quad = {{1, 1, 9.3f, 17.1f}, {1, -1, 9.3f, 0}, {-1, 1, 0, 17.1f}, {-1, -1, 0, 0}};
        Commands c = Base(11, {kMapPosition, kMapTex0});
        Vertices(c, {kFloat2, kFloat2}, quad, {0, 1, 2, 3});
        Texture(c, 0, mColor, l.width, l.height, l.format, kParamLinear | kRepeat << 12 | kRepeat << 8, lod);
        SetStage(c, 0, Sources(kSrcTexture0));
        Run(c.Kick());
        EXPECT_TRUE(host::Gpu().Issues().empty());
        return std::vector<uint8_t>(mColor, mColor + kTargetBytes);
    };
    Fill(mColor, kTargetBytes, 41);
    const std::vector<uint8_t> level(mColor, mColor + bytes);
    const std::vector<uint8_t> decoded = draw(0);
    const std::vector<uint8_t> texelByTexel = draw(kMaxLevelOne);
    ASSERT_NE(std::vector<uint8_t>(decoded.begin(), decoded.begin() + bytes), level);
    ExpectSame(decoded, texelByTexel, "drawn into its own level");
}

} // namespace

} // namespace TextureSampleTest_cpp

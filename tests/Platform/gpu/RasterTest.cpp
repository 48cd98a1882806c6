// The execution stage on screen-space draws: coverage and the fill rule,
// interpolation, culling, textured glyphs, masks, combiners and blending.
#include "RasterTest.h"

namespace RasterTest_cpp {

namespace {

using namespace raster;

// Draws small quads through hand-built command lists and compares the pixels they leave in the
// colour target with values worked out by hand. A test starts from Background or Base, which lay
// down a full default state, and then writes the registers it is about; these overrides have to
// follow Base, since the later write to a register wins, and precede Kick. Run executes the list,
// then Pixel or Covered reads the target. The target keeps its contents between draws of one test,
// so loops clear it where old pixels would spoil the next pass. Combiner and blend arithmetic is
// table-driven, one draw per row.
constexpr uint32_t kSide = 16;

// Adds the plain coloured draw that many of the tests start from. Base leaves combiner stage 0
// replacing with the vertex colour and blending off, so without further registers a pixel ends up
// with the interpolated vertex colour.
class ScreenDrawTest : public RasterTest {
protected:
    // A background-entry draw over a kSide x kSide viewport at the origin.
    Commands Background(const std::vector<HudVertex>& vertices, const std::vector<uint16_t>& indices,
                        uint32_t mode = gpu::kPrimitiveStrip)
    {
        Commands c = Base(kEntryHudBackground, {kMapPosition, kMapColor});
        // Replaces the whole-target viewport that Base sets, so the clip-space quad from -1 to 1
        // lands on kSide x kSide pixels.
        Viewport(c, 0, 0, kSide, kSide);
        Vertices(c, {kFloat2, kUByte4}, vertices, indices, mode);
        return c;
    }
};

TEST_F(ScreenDrawTest, AQuadFillsExactlyItsViewport)
{
    Commands c = Background(Quad({10, 20, 30, 40}), {0, 1, 2, 3});
    Run(c.Kick());
    EXPECT_TRUE(host::Gpu().Issues().empty());
    // Counts one column and one row more than the viewport: 256 of the 17 x 17 pixels must be
    // covered, so a quad spilling over its right or top edge fails as well as one with a gap.
    EXPECT_EQ(Covered(kSide + 1, kSide + 1), kSide * kSide);
    EXPECT_EQ(Pixel(0, 0), (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(Pixel(kSide - 1, kSide - 1), (Rgba{10, 20, 30, 40}));
}

TEST_F(ScreenDrawTest, ColoursAreInterpolatedAtPixelCentres)
{
    // Red rises from 0 at the left edge to 255 at the right edge.
    std::vector<HudVertex> quad = Quad({0, 0, 0, 255});
    // Vertices 0 and 1 are the top-right and bottom-right corners, so red varies along x alone.
    quad[0].color[0] = quad[1].color[0] = 255;
    Run(Background(quad, {0, 1, 2, 3}).Kick());
    for (uint32_t x = 0; x < kSide; ++x) {
        // The half added to x samples at the pixel centre and the last 0.5 rounds to nearest:
        // column 0 gives 0.5 / 16 * 255 + 0.5 = 8.47, stored as 8, and column 15 gives 247.
        const uint8_t expected = uint8_t((float(x) + 0.5f) / kSide * 255.0f + 0.5f);
        EXPECT_NEAR(Pixel(x, 3).r, expected, 1) << "column " << x;
        // The strip is split from bottom-right to top-left, so in columns 4 to 11 row 3 lies in
        // one triangle and row 12 in the other. Equal reds show that both triangles interpolate
        // alike.
        EXPECT_EQ(Pixel(x, 3).r, Pixel(x, 12).r) << "column " << x;
    }
}

// Additive blending shows a pixel drawn twice as 200 and one left out as 0;
// the shared diagonal runs through pixel centres.
TEST_F(ScreenDrawTest, TwoTrianglesSharingADiagonalDrawEveryPixelExactlyOnce)
{
    // The corners run around the square from the bottom left, so the two index lists below can
    // split it along either diagonal: 0-2 rising to the right, then 1-3 falling.
    const std::vector<HudVertex> corners = {{-1, -1, {100, 0, 0, 255}, 0, 0},
                                            {1, -1, {100, 0, 0, 255}, 0, 0},
                                            {1, 1, {100, 0, 0, 255}, 0, 0},
                                            {-1, 1, {100, 0, 0, 255}, 0, 0}};
    for (const std::vector<uint16_t>& indices : {std::vector<uint16_t>{0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}}) {
        // With additive blending a second pass would add to the first and read 200 even if it were
        // right.
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Background(corners, indices, gpu::kPrimitiveTriangles);
        Blend(c, kOne, kOne);
        Run(c.Kick());
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                ASSERT_EQ(Pixel(x, y).r, 100) << x << ", " << y;
    }
}

TEST_F(ScreenDrawTest, CullModeOneKeepsTheRendererQuadsAndModeTwoDropsThem)
{
    struct Case {
        uint32_t cull;
        uint32_t covered;
    };
    // Mode 0 culls nothing, which shows that the quad is drawable at all before modes 1 and 2 are
    // compared.
    for (const Case& k : {Case{0, kSide * kSide}, Case{1, kSide * kSide}, Case{2, 0}}) {
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Background(Quad({1, 2, 3, 4}), {0, 1, 2, 3});
        c.Reg(reg::kCullMode, k.cull);
        Run(c.Kick());
        EXPECT_EQ(Covered(kSide, kSide), k.covered) << "cull mode " << k.cull;
    }
}

TEST_F(ScreenDrawTest, TheScissorAndTheColourMaskLimitWhatIsWritten)
{
    // A non-zero fill tells a channel that was left alone from one written as zero.
    std::memset(mColor, 0x11, kTargetBytes);
    Commands c = Background(Quad({200, 150, 100, 50}), {0, 1, 2, 3});
    // The box is half open, covering columns 4 to 7 and rows 2 to 5. The checks below take its two
    // extreme corners and then a pixel just outside the left, right and top edges.
    Scissor(c, true, 4, 2, 8, 6);
    // The channel bits start at bit 8, red lowest, so 0x5 writes red and blue while green and
    // alpha keep 0x11. The low bits stay zero, which leaves the depth test off as in Base.
    c.Reg(reg::kDepthColorMask, 0x5u << 8); // red and blue
    Run(c.Kick());
    EXPECT_EQ(Pixel(4, 2), (Rgba{200, 0x11, 100, 0x11}));
    EXPECT_EQ(Pixel(7, 5), (Rgba{200, 0x11, 100, 0x11}));
    EXPECT_EQ(Pixel(3, 2), (Rgba{0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(Pixel(8, 5), (Rgba{0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(Pixel(4, 6), (Rgba{0x11, 0x11, 0x11, 0x11}));
}

// A 8 x 8 glyph in an 8-bit alpha texture drawn 1:1, tinted by the vertex
// colour: the HUD text path.
TEST_F(ScreenDrawTest, ATexturedGlyphShowsItsTexelsTintedByTheVertexColour)
{
    static const char* const kGlyph[8] = {"..####..", ".#....#.", "#......#", "########",
                                          "#......#", "#......#", "#......#", "........"};
    std::vector<Rgba> texels(64);
    // The glyph is written top row first while texel rows count from the bottom, hence 7 - y here
    // and in the check.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            texels[y * 8 + x] = {255, 255, 255, uint8_t(kGlyph[7 - y][x] == '#' ? 255 : 0)};
    const uint8_t* texture = TiledRgba8(texels, 8, 8);
    Commands c = Base(kEntryHudText, {kMapPosition, kMapColor, kMapTex0});
    Viewport(c, 0, 0, 8, 8);
    // Texture coordinates 0 to 1 over eight pixels put pixel x at (x + 0.5) / 8, the centre of
    // texel x, so texels and pixels match one to one.
    Vertices(c, {kFloat2, kUByte4, kFloat2}, Quad({255, 128, 0, 255}), {0, 1, 2, 3});
    Texture(c, 0, texture, 8, 8, gpu::kTexRGBA8);
    Stage modulate = Sources(kSrcPrimary, kSrcTexture0);
    modulate.rgbMode = modulate.alphaMode = kModulate;
    SetStage(c, 0, modulate);
    Run(c.Kick());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const bool ink = kGlyph[7 - y][x] == '#';
            // Blending is off, so pixels outside the ink still receive the tint; there the texel's
            // zero alpha shows up only in the alpha channel.
            EXPECT_EQ(Pixel(x, y), (ink ? Rgba{255, 128, 0, 255} : Rgba{255, 128, 0, 0})) << x << ", " << y;
        }
}

// The textured-window path with a mask on unit 1: stage 1 multiplies the
// alpha by the mask's, and blending lets the background show through.
TEST_F(ScreenDrawTest, AMaskedQuadBlendsByTheMasksAlpha)
{
    // The image is opaque blue throughout, so differences across the quad can come only from the
    // mask.
    std::vector<Rgba> image(64, Rgba{0, 0, 255, 255}), mask(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            mask[y * 8 + x] = {0, 0, 0, uint8_t(x < 4 ? 255 : 0)};
    std::memset(mColor, 0, kTargetBytes);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            mColor[gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4)] = 200; // red
    // The members follow the order of the formats passed to Vertices, which takes the stride from
    // sizeof; a member added or moved here needs the same change in that list.
    struct MaskVertex {
        float x, y;
        uint8_t color[4];
        float u, v, mu, mv;
    };
    const std::vector<MaskVertex> quad = {{1, 1, {255, 255, 255, 255}, 1, 1, 1, 1},
                                          {1, -1, {255, 255, 255, 255}, 1, 0, 1, 0},
                                          {-1, 1, {255, 255, 255, 255}, 0, 1, 0, 1},
                                          {-1, -1, {255, 255, 255, 255}, 0, 0, 0, 0}};
    Commands c = Base(kEntryHudTwoTextures, {kMapPosition, kMapColor, kMapTex0, kMapTex1});
    Viewport(c, 0, 0, 8, 8);
    Vertices(c, {kFloat2, kUByte4, kFloat2, kFloat2}, quad, {0, 1, 2, 3});
    Texture(c, 0, TiledRgba8(image, 8, 8), 8, 8, gpu::kTexRGBA8);
    Texture(c, 1, TiledRgba8(mask, 8, 8), 8, 8, gpu::kTexRGBA8);
    Stage first = Sources(kSrcPrimary, kSrcTexture0);
    first.rgbMode = first.alphaMode = kModulate;
    SetStage(c, 0, first);
    // Colour keeps the defaults, which pass the previous stage's result on. If the mask's black
    // rgb were multiplied in too, the blue would vanish.
    Stage second;
    second.alpha = {kSrcPrevious, kSrcTexture1, kSrcPrevious};
    second.alphaMode = kModulate;
    SetStage(c, 1, second);
    Blend(c, kSrcAlpha, kOneMinusSrcAlpha);
    Run(c.Kick());
    // Column 1 has mask alpha 255, so the source replaces the red background; column 6 has alpha
    // 0, so the destination stays at 200, 0, 0, 0.
    EXPECT_EQ(Pixel(1, 1), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(6, 6), (Rgba{200, 0, 0, 0}));
}

// One row of the combiner table. The scale is a code rather than a factor: 0 leaves the result as
// it is, 1 doubles it and 2 multiplies it by four, before the clamp to 255.
struct CombinerCase {
    const char* name;
    uint32_t mode;
    uint32_t a, b, c; // red of the three sources
    uint32_t scale;
    uint8_t expected;
};

class CombinerModes : public ScreenDrawTest, public ::testing::WithParamInterface<CombinerCase> {};

// Stage 0 combines the constant (a), the vertex colour (b) and the buffer
// colour (c) in red; green is the scaled stage constant.
TEST_P(CombinerModes, CombineTheirSourcesAsCoded)
{
    const CombinerCase& k = GetParam();
    // The vertex colour is the same at all four corners, so interpolation cannot alter operand b.
    Commands c = Background(Quad({uint8_t(k.b), 0, 0, 255}), {0, 1, 2, 3});
    Stage s = Sources(kSrcConstant, kSrcPrimary, kSrcBuffer);
    s.rgbMode = s.alphaMode = k.mode;
    s.constant = k.a;
    s.rgbScale = k.scale;
    // Stages 1 and up were set by Base to hand on the previous result, so what stage 0 computes
    // reaches the pixel unchanged.
    SetStage(c, 0, s);
    c.Reg(reg::kCombinerBufferColor, k.c);
    Run(c.Kick());
    EXPECT_EQ(Pixel(5, 5).r, k.expected);
}

// Worked in bytes with 255 as one. AddSigned is 200 + 100 - 128 = 172. InterpolateHalfway weights
// a by c and b by the rest: 200 * 128 / 255 = 100. MultiplyAdd is 128 * 128 / 255 + 10 = 74, and
// AddMultiply is (100 + 100) * 128 / 255 = 100. ScaleFourSaturates would reach 400 and stops at
// 255.
const CombinerCase kCombinerCases[] = {
    {"Replace", kReplace, 77, 10, 20, 0, 77},
    {"Modulate", kModulate, 128, 255, 0, 0, 128},
    {"ModulateHalves", kModulate, 128, 128, 0, 0, 64},
    {"AddSaturates", kAdd, 200, 100, 0, 0, 255},
    {"AddSigned", kAddSigned, 200, 100, 0, 0, 172},
    {"InterpolateByTheThird", kInterpolate, 200, 100, 255, 0, 200},
    {"InterpolateHalfway", kInterpolate, 200, 0, 128, 0, 100},
    {"SubtractStopsAtZero", kSubtract, 50, 100, 0, 0, 0},
    {"Subtract", kSubtract, 150, 100, 0, 0, 50},
    {"MultiplyAdd", kMultiplyAdd, 128, 128, 10, 0, 74},
    {"AddMultiply", kAddMultiply, 100, 100, 128, 0, 100},
    {"ScaleTwo", kReplace, 100, 0, 0, 1, 200},
    {"ScaleFourSaturates", kReplace, 100, 0, 0, 2, 255},
};

INSTANTIATE_TEST_SUITE_P(Modes, CombinerModes, ::testing::ValuesIn(kCombinerCases),
                         [](const ::testing::TestParamInfo<CombinerCase>& info) {
                             // GoogleTest puts this into the test's name, so the names in the
                             // table must be unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(ScreenDrawTest, AStageLatchesThePreviousResultIntoTheBufferForLaterStages)
{
    // Stage 0: constant red 40. Stage 1 (latching): constant 90. Stage 2
    // reads the buffer: 40, the result before stage 1. Without the latch it
    // reads the buffer colour 7.
    for (const bool latch : {true, false}) {
        Commands c = Background(Quad({0, 0, 0, 255}), {0, 1, 2, 3});
        Stage first = Sources(kSrcConstant);
        first.constant = 40 | 0xFFu << 24;
        SetStage(c, 0, first);
        Stage second = Sources(kSrcConstant);
        second.constant = 90 | 0xFFu << 24;
        SetStage(c, 1, second);
        SetStage(c, 2, Sources(kSrcBuffer));
        // The latch bits share a register with the fog mode, so writing 0 turns the latch off. The
        // buffer then still holds the 7 written here when stage 2 reads it.
        c.Reg(reg::kCombinerBufferColor, 7).Reg(reg::kFogMode, latch ? 0x3u << 8 : 0);
        Run(c.Kick());
        // A 90 here would mean that stage 2 saw the result of the stage directly before it instead
        // of the buffer.
        EXPECT_EQ(Pixel(2, 2).r, latch ? 40 : 7);
    }
}

// One row of the blend table, with the equation and factors as raw register codes. Blend applies
// them to colour and alpha alike.
struct BlendCase {
    const char* name;
    uint32_t equation, src, dst;
    uint8_t expected; // red, source 200 with alpha 64 over destination 100 with alpha 255
};

class BlendModes : public ScreenDrawTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModes, CombineSourceAndDestination)
{
    const BlendCase& k = GetParam();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            // Pixels are stored tiled and not row by row, so the address has to come from the same
            // calculation that Pixel uses to read them back.
            uint8_t* p = mColor + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4);
            p[0] = 100, p[3] = 255;
        }
    Commands c = Background(Quad({200, 0, 0, 64}), {0, 1, 2, 3});
    Blend(c, k.src, k.dst, k.equation);
    // The top byte is the constant alpha, 128, which the ConstantAlpha row reads through factors
    // 12 and 13.
    c.Reg(reg::kBlendColor, 0x80000000u);
    Run(c.Kick());
    EXPECT_EQ(Pixel(3, 3).r, k.expected);
}

// Results are clamped and fractions dropped. SourceAlphaOver is (200 * 64 + 100 * 191) / 255 =
// 125. ReverseSubtract is 100 - 200, held at 0, and ReverseSubtractHalf is (100 * 255 - 200 * 64)
// / 255 = 49. ConstantAlpha is (200 * 128 + 100 * 127) / 255 = 150.
const BlendCase kBlendCases[] = {
    {"Replace", 0, kOne, kZero, 200},
    {"Additive", 0, kOne, kOne, 255},
    {"SourceAlphaOver", 0, kSrcAlpha, kOneMinusSrcAlpha, 125},
    {"Subtract", 1, kOne, kOne, 100},
    {"ReverseSubtract", 2, kOne, kOne, 0},
    {"ReverseSubtractHalf", 2, kSrcAlpha, kOne, 49},
    {"ConstantAlpha", 0, 12, 13, 150},
    {"Min", 3, kOne, kOne, 100},
    {"Max", 4, kOne, kOne, 200},
};

INSTANTIATE_TEST_SUITE_P(Equations, BlendModes, ::testing::ValuesIn(kBlendCases),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// Source and destination differ in every column, and the quad starts and
// ends off a multiple of four columns: each pixel blends with its own.
TEST_F(ScreenDrawTest, SourceAlphaOverBlendsEachPixelWithItsOwnDestination)
{
    // The quad covers columns 3 to 10, so it begins and ends partway through a group of four.
    constexpr uint32_t kFirst = 3, kWidth = 8, kRow = 2;
    // The factors keep the channels inside a byte for i up to 7, as alpha runs from 40 to 215; a
    // wider quad would wrap them.
    auto source = [](uint32_t i) {
        return Rgba{uint8_t(20 + 25 * i), uint8_t(200 - 20 * i), uint8_t(30 * i), uint8_t(40 + 25 * i)};
    };
    auto destination = [](uint32_t x) { return Rgba{uint8_t(10 * x), uint8_t(255 - 10 * x), uint8_t(7 * x), 255}; };
    std::vector<Rgba> texels;
    for (uint32_t y = 0; y < kWidth; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            texels.push_back(source(x));
    for (uint32_t x = 0; x < kSide; ++x) {
        const Rgba d = destination(x);
        uint8_t* p = mColor + gpu::TiledOffset(x, gpu::MemoryRow(kRow, kTargetHeight), kTargetWidth * 32, 4);
        p[0] = d.r, p[1] = d.g, p[2] = d.b, p[3] = d.a;
    }
    Commands c = Base(kEntryHudText, {kMapPosition, kMapColor, kMapTex0});
    // The viewport's offset moves texture column i to target column 3 + i, which is why the check
    // below asks for source(x - kFirst).
    Viewport(c, kFirst, 0, kWidth, kWidth);
    Vertices(c, {kFloat2, kUByte4, kFloat2}, Quad({255, 255, 255, 255}), {0, 1, 2, 3});
    Texture(c, 0, TiledRgba8(texels, kWidth, kWidth), kWidth, kWidth, gpu::kTexRGBA8);
    // Stage 0 takes the texel alone, so the source colour that reaches the blender is exactly
    // source(i).
    SetStage(c, 0, Sources(kSrcTexture0));
    Blend(c, kSrcAlpha, kOneMinusSrcAlpha);
    Run(c.Kick());
    // The sum is formed in full and divided once, rounding down. For red in column 3, source 20
    // with alpha 40 over 30 gives (800 + 6450) / 255 = 28. The comparison below has no tolerance,
    // so rounding the two products separately could fail it.
    auto over = [](uint8_t s, uint8_t d, uint8_t a) { return uint8_t((s * a + d * (255 - a)) / 255); };
    for (uint32_t x = 0; x < kSide; ++x) {
        Rgba expected = destination(x);
        if (x >= kFirst && x < kFirst + kWidth) {
            const Rgba s = source(x - kFirst);
            // The right-hand side is built completely before it is assigned, so these reads of
            // expected still see the destination's values.
            expected = {over(s.r, expected.r, s.a), over(s.g, expected.g, s.a), over(s.b, expected.b, s.a),
                        over(s.a, expected.a, s.a)};
        }
        EXPECT_EQ(Pixel(x, kRow), expected) << "column " << x;
    }
}

TEST_F(ScreenDrawTest, TheAlphaTestDropsFragmentsThatFailIt)
{
    std::vector<HudVertex> quad = Quad({50, 60, 70, 0});
    quad[0].color[3] = quad[1].color[3] = 255; // alpha 0 on the left, 255 on the right
    Commands c = Background(quad, {0, 1, 2, 3});
    // Bit 0 enables the test, the function code starts at bit 4 and the reference value at bit 8.
    c.Reg(reg::kAlphaTest, 1u | 6u << 4 | 128u << 8); // greater than 128
    Run(c.Kick());
    // Alpha is interpolated across the quad: about 24 in column 1, which fails, and about 231 in
    // column 14, which passes.
    EXPECT_EQ(Pixel(1, 4), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(kSide - 2, 4).g, 60);
}

TEST_F(ScreenDrawTest, ModesTheGpuDoesNotRunAreRefusedAndDrawNothing)
{
    struct Case {
        const char* name;
        uint16_t reg;
        uint32_t value;
    };
    for (const Case& k : {Case{"stencil", reg::kStencilTest, 1}, Case{"gas fog", reg::kFogMode, 7},
                          Case{"shadow fragments", reg::kFragmentMode, 3}}) {
        // Issues accumulate, so without this the second case would also report the first one's and
        // the comparison with a single rule would fail.
        host::Gpu().ClearIssues();
        std::memset(mColor, 0, kTargetBytes);
        Commands c = Background(Quad({1, 2, 3, 4}), {0, 1, 2, 3});
        c.Reg(k.reg, k.value);
        Run(c.Kick());
        EXPECT_EQ(Rules(), std::vector<std::string>{"fragment"}) << k.name;
        EXPECT_EQ(Covered(kSide, kSide), 0u) << k.name;
        // Reading the GL error also clears it, so one raised by this case does not carry over into
        // the next.
        glGetError();
    }
}

// With --gpu record a clear and a quad are checked, recorded and counted,
// and the target keeps what it held; with --gpu soft the same list draws.
TEST_F(ScreenDrawTest, RecordModeRecordsDrawsWithoutDrawingThem)
{
    for (const char* mode : {host::kGpuModeRecord, host::kGpuModeSoft}) {
        host::Config().gpuMode = mode;
        // The draw list and the counters run on across both passes, so the checks compare against
        // the values from before the draw.
        const size_t drawsBefore = host::Gpu().Draws().size();
        const uint64_t runBefore = host::Gpu().DrawsRun(), trianglesBefore = host::Gpu().TrianglesRun();
        std::memset(mColor, 0, kTargetBytes);
        Commands clear = Base(gpu::kClearEntryAddress, {kMapPosition, kMapColor});
        Viewport(clear, 0, 0, kSide, kSide);
        Stage constant = Sources(kSrcConstant);
        // Red is the low byte, so this clear colour reads back as 3, 2, 1, 255.
        constant.constant = 0xFF010203;
        SetStage(clear, 0, constant);
        Vertices(clear, {kFloat2, kUByte4}, Quad({0, 0, 0, 0}), {0, 1, 2, 3});
        Commands c = Background(Quad({10, 20, 30, 40}), {0, 1, 2, 3});
        // Narrows the second quad to the left half, so that the clear colour stays visible on the
        // right.
        Viewport(c, 0, 0, kSide / 2, kSide);
        // Appending puts both draws into one list with the clear first; the other way round it
        // would wipe the quad.
        clear.Kick().Append(c.Kick());
        Run(clear);
        EXPECT_TRUE(host::Gpu().Issues().empty()) << mode;
        const std::vector<host::DrawRecord> draws = host::Gpu().Draws();
        // Asserts rather than expects, because the next lines index the two new records.
        ASSERT_EQ(draws.size(), drawsBefore + 2) << mode;
        EXPECT_TRUE(draws[drawsBefore].clear) << mode;
        EXPECT_FALSE(draws[drawsBefore + 1].clear) << mode;
        // Two draws are recorded but the run counter rises by one, since the clear is not counted;
        // the quad's strip of four vertices accounts for the two triangles.
        EXPECT_EQ(host::Gpu().DrawsRun(), runBefore + 1) << mode;
        EXPECT_EQ(host::Gpu().TrianglesRun(), trianglesBefore + 2) << mode;
        const bool drawn = host::Config().gpuMode == host::kGpuModeSoft;
        EXPECT_EQ(Covered(kSide + 1, kSide + 1), drawn ? kSide * kSide : 0u) << mode;
        EXPECT_EQ(Pixel(0, 0), drawn ? (Rgba{10, 20, 30, 40}) : (Rgba{0, 0, 0, 0})) << mode;
        EXPECT_EQ(Pixel(kSide - 1, 0), drawn ? (Rgba{3, 2, 1, 0xFF}) : (Rgba{0, 0, 0, 0})) << mode;
    }
}

// The resolve entry maps the quad into a part of a texture through c85/c86.
TEST_F(ScreenDrawTest, TheResolveEntryMapsTheQuadThroughItsConstants)
{
    // Red and green encode the texel's own column and row times ten, so a pixel tells which texel
    // it sampled.
    std::vector<Rgba> texels(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            texels[y * 8 + x] = {uint8_t(x * 10), uint8_t(y * 10), 0, 255};
    struct QuadVertex {
        float x, y, u, v;
    };
    const std::vector<QuadVertex> quad = {{1, 1, 1, 1}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {-1, -1, 0, 0}};
    Commands c = Base(kEntryResolve, {kMapPosition, kMapTex0});
    Viewport(c, 0, 0, 4, 4);
    Vertices(c, {kFloat2, kFloat2}, quad, {0, 1, 2, 3});
    Texture(c, 0, TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8);
    SetStage(c, 0, Sources(kSrcTexture0));
    // s = u / 2, t = v / 2 + 0.5: the top-left 4 x 4 texels.
    c.Uniform(85, 0.5f, 0, 0, 0).Uniform(86, 0, 0.5f, 0.5f, 0);
    Run(c.Kick());
    // Pixel (0, 0) has u = v = 0.125, giving s = 0.0625 and t = 0.5625, which is texel (0, 4).
    // Pixel (3, 3) has u = v = 0.875 and lands on texel (3, 7).
    EXPECT_EQ(Pixel(0, 0), (Rgba{0, 40, 0, 255}));
    EXPECT_EQ(Pixel(3, 3), (Rgba{30, 70, 0, 255}));
}

} // namespace

} // namespace RasterTest_cpp

// Fills, tiled-to-linear transfers, block copies and clears move the bytes
// the renderer's arithmetic expects.
#include "GpuTest.h"

namespace TransferTest_cpp {

namespace {

namespace reg = gpu::reg;
using gpu::TiledOffset;

constexpr uint32_t kStrip = GpuTest::kTargetWidth * 8 * 4;
constexpr uint32_t kDisplayWidth = 240;
constexpr uint32_t kDisplayHeight = 400;

class TransferTest : public GpuTest {
protected:
    // Render-target pixel at column x, memory row y.
    uint8_t* TargetPixel(uint32_t x, uint32_t y) { return mColor + TiledOffset(x, y, kStrip, 4); }

    // Every pixel names its column and memory row.
    void FillTargetWithCoordinates()
    {
        for (uint32_t y = 0; y < kTargetHeight; ++y)
            for (uint32_t x = 0; x < kTargetWidth; ++x) {
                uint8_t* p = TargetPixel(x, y);
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(y >> 8);
                p[3] = 0xAA;
            }
    }
};

// The upper screen's transfer: the source starts 16 columns into the first
// strip, so the display buffer's column c is the target's column c + 16, and
// its row r the target's memory row r.
TEST_F(TransferTest, TiledTargetBecomesALinearDisplayPictureCroppedBy16Columns)
{
    FillTargetWithCoordinates();
    uint8_t* display = MakeDisplayBuffer(kDisplayWidth, kDisplayHeight);
    ASSERT_NE(display, nullptr);
    MakeList();
    nngxAddB2LTransferCommand(mColor + 4 * 8 * (kTargetWidth - kDisplayWidth), kTargetWidth, kTargetHeight,
                              NNGX_FORMAT_RGBA8, display, kDisplayWidth, kDisplayHeight, NNGX_FORMAT_RGB8,
                              NNGX_ANTIALIAS_NONE, 0, 8);
    nngxRunCmdlist();

    uint32_t wrong = 0;
    for (uint32_t r = 0; r < kDisplayHeight; ++r)
        for (uint32_t c = 0; c < kDisplayWidth; ++c) {
            const uint8_t* p = display + (r * kDisplayWidth + c) * 3;
            wrong += p[0] != uint8_t(c + 16) || p[1] != uint8_t(r) || p[2] != uint8_t(r >> 8);
        }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// Reads a picture row by row and tile row by tile row, the last tile of a
// row cut short where the destination's width is not a multiple of 8:
// each case is checked byte for byte against the layout's pixel-by-pixel
// arithmetic, and the bytes just past the destination stay as they were.
struct TransferCase {
    const char* name;
    uint32_t sourceWidth, sourceHeight;
    GLenum sourceFormat;
    uint32_t width, height; // the destination's
    GLenum destinationFormat;
    bool flipY;
};

class TransferShapes : public TransferTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferShapes, CopyEveryPixelAsTheTiledLayoutPlacesIt)
{
    constexpr uint32_t kGuardBytes = 16;
    constexpr uint8_t kUntouched = 0xEE;
    const TransferCase& k = GetParam();
    const uint32_t in = k.sourceFormat == NNGX_FORMAT_RGBA8 ? 4 : 3;
    const uint32_t out = k.destinationFormat == NNGX_FORMAT_RGBA8 ? 4 : 3;
    const uint32_t strip = k.sourceWidth * 8 * in;
    // Whole strips of the source, the last one perhaps partly used.
    const uint32_t sourceBytes = (k.sourceHeight + 7) / 8 * strip;
    auto* source = Device(sourceBytes);
    uint32_t seed = 7;
    for (uint32_t i = 0; i < sourceBytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        source[i] = uint8_t(seed >> 24);
    }
    const uint32_t destinationBytes = k.width * k.height * out;
    auto* destination = Device(destinationBytes + kGuardBytes);
    std::memset(destination, kUntouched, destinationBytes + kGuardBytes);
    MakeList();
    nngxAddB2LTransferCommand(source, GLsizei(k.sourceWidth), GLsizei(k.sourceHeight), k.sourceFormat, destination,
                              GLsizei(k.width), GLsizei(k.height), k.destinationFormat, NNGX_ANTIALIAS_NONE,
                              GLboolean(k.flipY), 8);
    nngxRunCmdlist();
    ASSERT_TRUE(host::Gpu().Issues().empty());

    uint32_t wrong = 0, first = 0;
    for (uint32_t y = 0; y < k.height; ++y)
        for (uint32_t x = 0; x < k.width; ++x) {
            const uint32_t row = k.flipY ? k.sourceHeight - 1 - y : y;
            const uint8_t* from = source + TiledOffset(x, row, strip, in);
            const uint8_t* to = destination + (y * k.width + x) * out;
            uint8_t expected[4] = {from[0], from[1], from[2], 0xFF};
            if (in == 4 && out == 4)
                expected[3] = from[3];
            if (std::memcmp(to, expected, out) != 0 && wrong++ == 0)
                first = y * k.width + x;
        }
    EXPECT_EQ(wrong, 0u) << "first at pixel " << first;
    for (uint32_t i = 0; i < kGuardBytes; ++i)
        EXPECT_EQ(destination[destinationBytes + i], kUntouched) << "byte " << i << " past the end";
}

const TransferCase kTransferCases[] = {
    {"Rgba8ToRgb8WholeTiles", 64, 32, NNGX_FORMAT_RGBA8, 64, 32, NNGX_FORMAT_RGB8, false},
    {"Rgba8ToRgb8CroppedToPartOfATileAndFlipped", 32, 24, NNGX_FORMAT_RGBA8, 21, 16, NNGX_FORMAT_RGB8, true},
    {"Rgba8ToRgba8Cropped", 24, 16, NNGX_FORMAT_RGBA8, 13, 8, NNGX_FORMAT_RGBA8, false},
    {"Rgb8ToRgba8Flipped", 16, 16, NNGX_FORMAT_RGB8, 16, 16, NNGX_FORMAT_RGBA8, true},
    {"Rgb8ToRgb8NarrowerThanATile", 32, 24, NNGX_FORMAT_RGB8, 5, 8, NNGX_FORMAT_RGB8, false},
    {"Rgba8ToRgb8OneColumn", 8, 8, NNGX_FORMAT_RGBA8, 1, 8, NNGX_FORMAT_RGB8, false},
    {"Rgba8ToRgb8FlippedFromAHeightOfPartStrips", 16, 20, NNGX_FORMAT_RGBA8, 16, 16, NNGX_FORMAT_RGB8, true},
    {"Rgba8ToRgb8ManyTilesAndAPartOne", 264, 24, NNGX_FORMAT_RGBA8, 261, 24, NNGX_FORMAT_RGB8, false},
    {"Rgba8ToRgba8FlippedManyTilesAndAPartOne", 48, 44, NNGX_FORMAT_RGBA8, 45, 32, NNGX_FORMAT_RGBA8, true},
    {"Rgba8ToRgb8TheUpperScreensShape", 256, 512, NNGX_FORMAT_RGBA8, 240, 400, NNGX_FORMAT_RGB8, false},
    {"Rgba8ToRgba8WholeTilesFlipped", 64, 40, NNGX_FORMAT_RGBA8, 64, 40, NNGX_FORMAT_RGBA8, true},
};

INSTANTIATE_TEST_SUITE_P(Shapes, TransferShapes, ::testing::ValuesIn(kTransferCases),
                         [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// Patterns of 16, 24 and 32 bits repeat from the first byte of a range to
// its last, the last pattern cut short where the size is not a multiple of
// its length, over ranges shorter and longer than the block a fill copies.
TEST_F(TransferTest, MemoryFillsOfEverySizeRepeatTheirPatternToTheLastByte)
{
    constexpr uint32_t kGuardBytes = 8;
    constexpr uint8_t kUntouched = 0xEE;
    struct Case {
        uint32_t size, width;
    };
    const uint32_t value = 0x44332211;
    for (const Case& k : {Case{1, 16}, Case{7, 24}, Case{10, 32}, Case{3071, 24}, Case{6149, 24}, Case{9001, 16},
                          Case{12290, 32}}) {
        auto* block = Device(k.size + kGuardBytes);
        std::memset(block, kUntouched, k.size + kGuardBytes);
        MakeList();
        nngxAddMemoryFillCommand(block, GLsizei(k.size), value, GLsizei(k.width), nullptr, 0, 0, 0);
        nngxRunCmdlist();
        const uint32_t bytes = k.width / 8;
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < k.size; ++i)
            wrong += block[i] != uint8_t(value >> (8 * (i % bytes)));
        for (uint32_t i = k.size; i < k.size + kGuardBytes; ++i)
            wrong += block[i] != kUntouched;
        EXPECT_EQ(wrong, 0u) << k.size << " bytes of a " << k.width << "-bit pattern";
    }
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// Copying the render target's last h columns into a texture: units of
// h x 32 bytes are h columns of one 8-row strip.
TEST_F(TransferTest, BlockCopyTakesTheLastColumnsOfEachStrip)
{
    FillTargetWithCoordinates();
    constexpr uint32_t h = 64, w = 16;
    auto* texture = Device(0x80000);
    MakeList();
    nngxAddBlockImageCopyCommand(mColor + (kTargetWidth - h) * 32, h * 32, (kTargetWidth - h) * 32, texture, h * 32,
                                 (256 - h) * 32, w * h * 4);
    nngxRunCmdlist();

    uint32_t wrong = 0;
    for (uint32_t y = 0; y < w; ++y)
        for (uint32_t x = 0; x < h; ++x)
            wrong += std::memcmp(texture + TiledOffset(x, y, kStrip, 4), TargetPixel(kTargetWidth - h + x, y), 4) != 0;
    EXPECT_EQ(wrong, 0u);
    // Past the copied columns of each strip the texture is untouched.
    EXPECT_EQ(texture[TiledOffset(h, 0, kStrip, 4)], 0);
    EXPECT_EQ(texture[TiledOffset(0, w, kStrip, 4)], 0);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

TEST_F(TransferTest, MemoryFillRepeatsEachPatternOverItsRangeOnly)
{
    auto* block = Device(64);
    MakeList();
    nngxAddMemoryFillCommand(block, 16, 0x11223344, 32, block + 32, 8, 0xBEEF, 16);
    nngxRunCmdlist();
    const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33,
                                0x22, 0x11, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                0,    0,    0,    0,    0xEF, 0xBE, 0xEF, 0xBE, 0xEF, 0xBE, 0xEF, 0xBE, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof expected),
              std::vector<uint8_t>(expected, expected + sizeof expected));
}

// A draw through the clear entry point fills viewport and scissor's overlap
// with stage 0's constant colour, only in the channels the write mask
// enables, and the depth buffer with the negated clear uniform.
TEST_F(TransferTest, AClearQuadFillsViewportAndScissorOverlapThroughTheWriteMask)
{
    std::memset(mColor, 0x11, kTargetBytes);
    std::memset(mDepth, 0x22, kTargetBytes);
    Commands c = DrawState(gpu::kClearEntryAddress);
    Viewport(c, 16, 112, 240, 400);
    Scissor(c, true, 0, 0, 100, 300);
    c.Reg(reg::kDepthColorMask, 1u | 1u << 4 | 3u << 8 | 1u << 12) // red and green, depth written
        .Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, 0x40302010)
        .Uniform(gpu::kClearDepthUniform, -0.5f, -0.5f, -0.5f, -0.5f)
        .Kick();
    Run(c);
    ASSERT_TRUE(host::Gpu().Issues().empty());
    ASSERT_TRUE(host::Gpu().Draws().at(0).clear);

    uint32_t wrong = 0;
    for (uint32_t y = 0; y < kTargetHeight; ++y)
        for (uint32_t x = 0; x < kTargetWidth; ++x) {
            const bool inside = x >= 16 && x < 100 && y >= 112 && y < 300;
            const uint32_t at = TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kStrip, 4);
            const uint8_t* color = mColor + at;
            const uint8_t* depth = mDepth + at;
            const uint8_t expectedColor[4] = {uint8_t(inside ? 0x10 : 0x11), uint8_t(inside ? 0x20 : 0x11), 0x11, 0x11};
            const uint8_t expectedDepth[4] = {uint8_t(inside ? 0x00 : 0x22), uint8_t(inside ? 0x00 : 0x22),
                                              uint8_t(inside ? 0x80 : 0x22), 0x22};
            wrong += std::memcmp(color, expectedColor, 4) != 0 || std::memcmp(depth, expectedDepth, 4) != 0;
        }
    EXPECT_EQ(wrong, 0u);
}

// Whole tiles in x: the strips the rectangle covers fully are filled as
// runs (only the channels the write mask enables, a word at a time where
// some are off), the part-covered strips at its top and bottom pixel by
// pixel; nothing outside changes.
TEST_F(TransferTest, AClearOfWholeTileColumnsFillsExactlyItsRows)
{
    for (const uint32_t mask : {15u, 5u, 8u}) {
        std::memset(mColor, 0x11, kTargetBytes);
        Commands c = DrawState(gpu::kClearEntryAddress);
        Viewport(c, 8, 107, 96, 200); // rows 107-306: memory rows 205-404, part strips at both ends
        Scissor(c, false, 0, 0, 1, 1);
        c.Reg(reg::kDepthColorMask, mask << 8)
            .Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, 0x40302010);
        Run(c.Kick());
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kTargetHeight; ++y)
            for (uint32_t x = 0; x < kTargetWidth; ++x) {
                const bool inside = x >= 8 && x < 104 && y >= 107 && y < 307;
                const uint8_t* color = mColor + TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kStrip, 4);
                uint8_t expected[4];
                for (uint32_t byte = 0; byte < 4; ++byte)
                    expected[byte] = inside && (mask >> byte & 1u) != 0 ? uint8_t(0x10 * (byte + 1)) : 0x11;
                wrong += std::memcmp(color, expected, 4) != 0;
            }
        EXPECT_EQ(wrong, 0u) << "write mask " << mask;
    }
}

TEST_F(TransferTest, AClearWithTheScissorOffCoversTheViewportAndSkipsDepthWhenNotWritten)
{
    std::memset(mColor, 0, kTargetBytes);
    std::memset(mDepth, 0x22, kTargetBytes);
    Commands c = DrawState(gpu::kClearEntryAddress);
    Viewport(c, 0, 500, 8, 12); // runs past the top: only rows 500-511 exist
    Scissor(c, false, 0, 0, 1, 1);
    c.Reg(reg::kDepthColorMask, 15u << 8).Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, 0xFFFFFFFF);
    Run(c.Kick());
    // Window rows 500-511 are memory rows 0-11.
    EXPECT_EQ(*TargetPixel(7, 11), 0xFF);
    EXPECT_EQ(*TargetPixel(8, 0), 0x00);
    EXPECT_EQ(*TargetPixel(0, 12), 0x00);
    EXPECT_EQ(mDepth[0], 0x22);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// The far end of the depth range is the largest stored value in every
// depth format, not one past it (which would wrap to 0 in 24 bits).
TEST_F(TransferTest, AClearToTheFarEndStoresTheLargestDepth)
{
    struct Case {
        uint32_t format;
        uint32_t bytes;
        uint32_t expected;
    };
    for (const Case& k : {Case{0, 2, 0xFFFF}, Case{2, 3, 0xFFFFFF}, Case{3, 4, 0xFFFFFF}}) {
        std::memset(mDepth, 0x22, kTargetBytes);
        Commands c = DrawState(gpu::kClearEntryAddress);
        c.Reg(reg::kDepthFormat, k.format)
            .Reg(reg::kDepthColorMask, 1u << 12)
            .Uniform(gpu::kClearDepthUniform, -1, -1, -1, -1);
        Run(c.Kick());
        // Every pixel of the target, which the viewport covers.
        uint32_t wrong = 0;
        const uint32_t depthBytes = k.bytes == 4 ? 3 : k.bytes;
        for (uint32_t at = 0; at < kTargetWidth * kTargetHeight * k.bytes; at += k.bytes) {
            uint32_t stored = 0;
            std::memcpy(&stored, mDepth + at, depthBytes);
            wrong += stored != k.expected || (k.bytes == 4 && mDepth[at + 3] != 0x22); // the stencil byte kept
        }
        EXPECT_EQ(wrong, 0u) << "format " << k.format;
    }
}

// Clears in one list, each a viewport (the scissor off) through a colour
// write mask and perhaps a depth write, leave the buffers as running every
// clear in order does, whichever of them a later one overwrites whole.
struct ClearStep {
    uint32_t x, y, width, height;
    uint32_t colorMask; // RGBA bits
    uint32_t color;
    float depth; // the clear uniform's x; the depth buffer is written where it is below 0
};

struct ClearSequence {
    const char* name;
    std::vector<ClearStep> steps;
};

class ClearSequences : public TransferTest, public ::testing::WithParamInterface<ClearSequence> {};

TEST_P(ClearSequences, LeaveTheBuffersAsEveryClearInOrderDoes)
{
    std::memset(mColor, 0x11, kTargetBytes);
    std::memset(mDepth, 0x22, kTargetBytes);
    std::vector<uint8_t> color(mColor, mColor + kTargetBytes), depth(mDepth, mDepth + kTargetBytes);
    Commands c = DrawState(gpu::kClearEntryAddress);
    Scissor(c, false, 0, 0, 1, 1);
    for (const ClearStep& k : GetParam().steps) {
        const bool depthWritten = k.depth < 0;
        Viewport(c, k.x, k.y, k.width, k.height);
        c.Reg(reg::kDepthColorMask, k.colorMask << 8 | (depthWritten ? 1u << 12 : 0u))
            .Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, k.color)
            .Uniform(gpu::kClearDepthUniform, k.depth, k.depth, k.depth, k.depth)
            .Kick();
        const uint32_t stored = gpu::DepthToStored(-k.depth, 4);
        for (uint32_t y = k.y; y < std::min(k.y + k.height, kTargetHeight); ++y)
            for (uint32_t x = k.x; x < std::min(k.x + k.width, kTargetWidth); ++x) {
                const uint32_t at = TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kStrip, 4);
                for (uint32_t byte = 0; byte < 4; ++byte) {
                    if ((k.colorMask >> byte & 1u) != 0)
                        color[at + byte] = uint8_t(k.color >> (8 * byte));
                    if (depthWritten && byte < 3) // the stencil byte keeps its value
                        depth[at + byte] = uint8_t(stored >> (8 * byte));
                }
            }
    }
    Run(c);
    ASSERT_TRUE(host::Gpu().Issues().empty());
    EXPECT_EQ(std::memcmp(mColor, color.data(), kTargetBytes), 0);
    EXPECT_EQ(std::memcmp(mDepth, depth.data(), kTargetBytes), 0);
}

const ClearSequence kClearSequences[] = {
    {"ALaterSmallerClearLeavesTheEarlierOutsideIt",
     {{16, 112, 240, 400, 7, 0x40302010, -0.5f}, {16, 192, 240, 320, 7, 0x80706050, -0.25f}}},
    {"ALaterClearOfFewerChannelsLeavesTheEarliersOthers",
     {{16, 112, 240, 400, 15, 0x40302010, -0.5f}, {16, 112, 240, 400, 5, 0x80706050, 0.0f}}},
    {"ALaterClearOverEveryByteWins",
     {{16, 192, 240, 320, 7, 0x40302010, -0.5f},
      {16, 112, 240, 400, 7, 0x80706050, -0.25f},
      {16, 112, 240, 400, 15, 0xC0B0A090, -1.0f}}},
    {"ClearsBeyondThoseHeldAtOnceEachLand",
     {{0, 0, 64, 64, 15, 0x01010101, -0.1f},
      {8, 8, 64, 64, 1, 0x02020202, 0.0f},
      {16, 16, 64, 64, 2, 0x03030303, -0.2f},
      {24, 24, 64, 64, 4, 0x04040404, 0.0f},
      {3, 5, 61, 67, 8, 0x05050505, -0.3f},
      {40, 40, 64, 64, 15, 0x06060606, 0.0f},
      {0, 0, 48, 48, 3, 0x07070707, -0.4f}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, ClearSequences, ::testing::ValuesIn(kClearSequences),
                         [](const ::testing::TestParamInfo<ClearSequence>& info) {
                             return std::string(info.param.name);
                         });

// A clear, then a transfer of the target, then a clear over the first in the
// same list: the picture has the first clear's colour, the target the
// second's. A memory fill over part of a cleared strip lands after the clear
// before it and before the clear after it.
TEST_F(TransferTest, AClearReachesTheTransfersAndFillsAfterItInTheSameList)
{
    std::memset(mColor, 0, kTargetBytes);
    uint8_t* display = MakeDisplayBuffer(kDisplayWidth, kDisplayHeight);
    ASSERT_NE(display, nullptr);
    const auto clear = [&](Commands& c, uint32_t mask, uint32_t color) {
        c.Reg(reg::kDepthColorMask, mask << 8).Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, color);
        c.Kick();
    };
    Commands first = DrawState(gpu::kClearEntryAddress);
    Viewport(first, 16, 112, 240, 400);
    clear(first, 15, 0x40302010);
    Commands second;
    clear(second, 1, 0x000000AA); // red only
    MakeList();
    Record(first);
    nngxAddB2LTransferCommand(mColor + 4 * 8 * (kTargetWidth - kDisplayWidth), kTargetWidth, kTargetHeight,
                              NNGX_FORMAT_RGBA8, display, kDisplayWidth, kDisplayHeight, NNGX_FORMAT_RGB8,
                              NNGX_ANTIALIAS_NONE, 0, 8);
    nngxAddMemoryFillCommand(mColor, GLsizei(kStrip), 0x99887766, 32, nullptr, 0, 0, 0);
    Record(second);
    nngxRunCmdlist();
    ASSERT_TRUE(host::Gpu().Issues().empty());

    uint32_t wrongPicture = 0;
    for (uint32_t at = 0; at < kDisplayWidth * kDisplayHeight * 3; at += 3)
        wrongPicture += display[at] != 0x10 || display[at + 1] != 0x20 || display[at + 2] != 0x30;
    EXPECT_EQ(wrongPicture, 0u);
    // Memory row 0 is the filled strip's; memory row 8 is the clears' only.
    const uint8_t filled[4] = {0xAA, 0x77, 0x88, 0x99}, cleared[4] = {0xAA, 0x20, 0x30, 0x40};
    EXPECT_EQ(std::memcmp(TargetPixel(20, 0), filled, 4), 0);
    EXPECT_EQ(std::memcmp(TargetPixel(20, 8), cleared, 4), 0);
    EXPECT_EQ(*TargetPixel(8, 8), 0x00); // left of the viewport: the memory fill only reached strip 0
}

} // namespace

} // namespace TransferTest_cpp

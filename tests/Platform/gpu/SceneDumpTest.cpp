// A fixture scene drawn into the upper screen's corner of the render
// target, transferred to a display buffer and dumped as the player sees it,
// compared with the approved picture within a small tolerance. When they
// differ the dumped picture is kept beside the test output for review.
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "RasterTest.h"

namespace SceneDumpTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kScreenWidth = 240, kScreenLength = 400;
// The viewport fills the target's high corner in x and y. The subtractions are unsigned, so the
// target must measure at least 240 by 400 or they wrap.
constexpr uint32_t kViewportX = GpuTest::kTargetWidth - kScreenWidth;
constexpr uint32_t kViewportY = GpuTest::kTargetHeight - kScreenLength;
// A channel may differ by this much (float rounding across compilers), and
// this many pixels may differ by more.
constexpr int kChannelTolerance = 2;
constexpr uint32_t kPixelTolerance = 40;

// Without the environment variable the path is relative to the working directory.
std::string ApprovedPath()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Platform/gpu/golden/RasterScene.png";
}

// Returns tightly packed RGB rows, three bytes a pixel. On failure the result is empty and width
// and height keep the caller's values.
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set between the two libpng calls: the buffer size is computed from this format, and the
    // second call converts the file's pixels to it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return rgb;
}

// Each drawing method builds its own command list, with the screen rectangle set by Screen, and
// appends the kicked list to the caller's. The draws therefore run in the order of the calls.
class SceneDumpTest : public RasterTest {
protected:
    void Screen(Commands& c)
    {
        Viewport(c, kViewportX, kViewportY, kScreenWidth, kScreenLength);
        // The scissor takes its far corner, not a size; the viewport ends at the target's edge, so
        // both cover the same rectangle.
        Scissor(c, true, kViewportX, kViewportY, kTargetWidth, kTargetHeight);
    }

    // Clear to dark blue, depth to the far end.
    void Clear(Commands& c)
    {
        Commands clear = Base(gpu::kClearEntryAddress, {kMapPosition, kMapColor});
        Screen(clear);
        Stage constant = Sources(kSrcConstant);
        constant.constant = 0xFF402010;
        SetStage(clear, 0, constant);
        // Bit 0, the depth test, is off, so the quad replaces all four colour channels and the
        // depth whatever the target held before.
        clear.Reg(reg::kDepthColorMask, 0xFu << 8 | 1u << 12).Uniform(gpu::kClearDepthUniform, -1, -1, -1, -1);
        Vertices(clear, {kFloat2, kUByte4}, Quad({0, 0, 0, 0}), {0, 1, 2, 3});
        c.Append(clear.Kick());
    }

    // A gradient backdrop over the lower half of the screen.
    void Backdrop(Commands& c)
    {
        Commands d = Base(kEntryHudBackground, {kMapPosition, kMapColor});
        Screen(d);
        // Green falls from 200 at mid-height to 40 at the bottom, while red and blue trade places
        // across x.
        std::vector<HudVertex> quad = {{1, 0, {255, 200, 0, 255}, 0, 0},
                                       {1, -1, {255, 40, 0, 255}, 0, 0},
                                       {-1, 0, {0, 200, 255, 255}, 0, 0},
                                       {-1, -1, {0, 40, 255, 255}, 0, 0}};
        Vertices(d, {kFloat2, kUByte4}, quad, {0, 1, 2, 3});
        c.Append(d.Kick());
    }

    // Two crossing triangles in perspective, depth-tested, in grey fog.
    void Meshes(Commands& c)
    {
        Commands d =
            Base(kEntryMesh, {kMapPosition, kMapQuaternion, kMapColor, kMapTex0, kMapTex1, kMapTex2, kMapView});
        Screen(d);
        d.Reg(reg::kDepthColorMask, 1u | kDepthLessEqual << 4 | 0xFu << 8 | 1u << 12);
        // Registers 1 to 4 project, 5 to 7 move the model back by 3. A vertex at z = 0 lands at
        // -3, giving w = 3 and depth (1.25 * -3 + 1.25) / 3, about -0.83. Depth reaches 0 at
        // distance 1 and -1, the cleared value, at distance 5.
        d.Uniform(0, 5, 0, 0, 0)
            .Uniform(1, 1.5f, 0, 0, 0)
            .Uniform(2, 0, 0.9f, 0, 0)
            .Uniform(3, 0, 0, 1.25f, 1.25f)
            .Uniform(4, 0, 0, -1, 0)
            .Uniform(5, 1, 0, 0, 0)
            .Uniform(6, 0, 1, 0, 0)
            .Uniform(7, 0, 0, 1, -3);
        struct MeshVertex {
            float x, y, z;
            uint8_t color[4];
        };
        // The first triangle lies in the plane z = x and the second in z = -x, so they cross at x
        // = 0 and each is in front on one side. Only the depth test gets both halves right.
        const std::vector<MeshVertex> triangles = {
            {-1.5f, -1, -1.5f, {255, 0, 0, 255}},  {1.5f, -1, 1.5f, {255, 255, 0, 255}},
            {0, 1.5f, 0, {255, 0, 255, 255}},      {-1.5f, -1, 1.5f, {0, 255, 0, 255}},
            {1.5f, -1, -1.5f, {0, 255, 255, 255}}, {0, 1.2f, 0, {0, 0, 255, 255}}};
        Vertices(d, {kFloat3, kUByte4}, triangles, {0, 1, 2, 3, 4, 5}, gpu::kPrimitiveTriangles);
        d.Reg(reg::kFogMode, 5).Reg(reg::kFogColor, 0x00808080).Reg(reg::kFogIndex, 0);
        for (uint32_t i = 0; i < gpu::kFogEntries; ++i) {
            // Flat up to entry 96, then down by 60 an entry: entry 97 holds 1987. The unsigned
            // result would wrap past entry 130. The low 13 bits, the difference to the next entry,
            // stay zero, so the ramp goes in steps.
            const uint32_t value = i < 96 ? 2047 : 2047 - (i - 96) * 60;
            d.Reg(reg::kFogData, value << 13);
        }
        c.Append(d.Kick());
    }

    // A blended checker quad through the HUD text entry.
    void Checker(Commands& c)
    {
        std::vector<Rgba> texels(64);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                texels[y * 8 + x] = (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{255, 255, 255, 64};
        Commands d = Base(kEntryHudText, {kMapPosition, kMapColor, kMapTex0});
        Screen(d);
        std::vector<HudVertex> quad = Quad({255, 230, 120, 255});
        // Shrinks the full-screen quad to x 0.2 to 0.8 and y 0.4 to 0.8, above the backdrop, which
        // ends at y = 0.
        for (HudVertex& v : quad) {
            v.x = v.x * 0.3f + 0.5f;
            v.y = v.y * 0.2f + 0.6f;
        }
        Vertices(d, {kFloat2, kUByte4, kFloat2}, quad, {0, 1, 2, 3});
        Texture(d, 0, TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8);
        Stage modulate = Sources(kSrcPrimary, kSrcTexture0);
        modulate.rgbMode = modulate.alphaMode = kModulate;
        SetStage(d, 0, modulate);
        // Texels with alpha 64 cover about a quarter of what lies beneath, so this draw has to
        // come after the others.
        Blend(d, kSrcAlpha, kOneMinusSrcAlpha);
        c.Append(d.Kick());
    }
};

TEST_F(SceneDumpTest, TheDumpedFrameMatchesTheApprovedPicture)
{
    const std::string dir = Root() + "/frames";
    std::filesystem::create_directories(dir);
    host::Config().dumpFramesDir = dir;
    uint8_t* display = MakeDisplayBuffer(kScreenWidth, kScreenLength);

    Commands scene;
    Clear(scene);
    Backdrop(scene);
    Meshes(scene);
    Checker(scene);
    MakeList(0x10000);
    nngxAdd3DCommand(scene.Data(), scene.Bytes(), 1);
    nngxFlush3DCommand();
    // Tiles are 8 pixels high, so each column skipped takes 8 * 4 bytes: 16 columns are 512 bytes,
    // two whole tiles. The transfer is queued behind the flushed drawing so that it copies the
    // finished scene.
    nngxAddB2LTransferCommand(mColor + 4 * 8 * kViewportX, kTargetWidth, kTargetHeight, NNGX_FORMAT_RGBA8, display,
                              kScreenWidth, kScreenLength, NNGX_FORMAT_RGB8, NNGX_ANTIALIAS_NONE, 0, 8);
    nngxRunCmdlist();
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_TRUE(host::Gpu().Issues().empty());

    uint32_t width = 0, height = 0, approvedWidth = 0, approvedHeight = 0;
    const std::string dumped = dir + "/frame_000000_upper.png";
    const std::vector<uint8_t> actual = ReadPng(dumped, width, height);
    ASSERT_FALSE(actual.empty());
    const std::vector<uint8_t> approved = ReadPng(ApprovedPath(), approvedWidth, approvedHeight);
    ASSERT_FALSE(approved.empty()) << "no approved picture at " << ApprovedPath();
    uint32_t differing = 0;
    // Pictures of different sizes are not compared; the count stays 0 and the size check below
    // fails the test.
    if (approved.size() == actual.size())
        for (size_t i = 0; i < actual.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(actual[i + c]) - int(approved[i + c])) > kChannelTolerance) {
                    // Counts a pixel once, however many of its channels are off: a difference of 2
                    // passes, 3 counts.
                    ++differing;
                    break;
                }
    const bool same = approved.size() == actual.size() && differing <= kPixelTolerance;
    if (!same)
        std::filesystem::copy_file(dumped, "RasterScene.actual.png", std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(same) << differing << " pixels differ from " << ApprovedPath()
                      << "; the dumped frame is kept as RasterScene.actual.png";
}

} // namespace

} // namespace SceneDumpTest_cpp

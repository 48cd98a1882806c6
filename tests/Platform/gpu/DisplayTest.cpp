// Display buffers, swaps, v-syncs and the frame dumper.
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "GpuTest.h"

namespace DisplayTest_cpp {

namespace {

constexpr uint32_t kWidth = 240;
constexpr uint32_t kUpperHeight = 400;
constexpr uint32_t kLowerHeight = 320;

class DisplayTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        sVSyncs = 0;
    }

    static void OnVSync(GLenum display)
    {
        EXPECT_EQ(display, NNGX_DISPLAY_UPPER);
        ++sVSyncs;
    }

    // A buffer of the display, bound and with storage; returns its address.
    static uint8_t* MakeBuffer(GLenum display, GLuint& id, uint32_t height, GLenum area = NNGX_AREA_VRAM_B)
    {
        nngxGenDisplaybuffers(1, &id);
        nngxActiveDisplay(display);
        nngxBindDisplaybuffer(id);
        nngxDisplaybufferStorage(NNGX_FORMAT_RGB8, kWidth, GLsizei(height), area);
        GLint address = 0;
        nngxGetDisplaybufferParameteri(NNGX_DISPLAYBUFFER_ADDRESS, &address);
        return reinterpret_cast<uint8_t*>(uintptr_t(address));
    }

    static inline int sVSyncs = 0;
};

TEST_F(DisplayTest, SwapShowsTheBoundBuffersAndCountsAFrame)
{
    GLuint upper[2] = {}, lower = 0;
    MakeBuffer(NNGX_DISPLAY_UPPER, upper[0], kUpperHeight);
    MakeBuffer(NNGX_DISPLAY_UPPER, upper[1], kUpperHeight);
    const uint8_t* lowerData = MakeBuffer(NNGX_DISPLAY_LOWER, lower, kLowerHeight);
    nngxActiveDisplay(NNGX_DISPLAY_UPPER);
    nngxBindDisplaybuffer(upper[0]);
    EXPECT_EQ(host::Gpu().Shown(NNGX_DISPLAY_UPPER).buffer, 0u);

    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_EQ(host::Gpu().Shown(NNGX_DISPLAY_UPPER).buffer, upper[0]);
    const host::ShownDisplay shownLower = host::Gpu().Shown(NNGX_DISPLAY_LOWER);
    EXPECT_EQ(shownLower.buffer, lower);
    EXPECT_EQ(shownLower.address, GLuint(reinterpret_cast<uintptr_t>(lowerData)));
    EXPECT_EQ(shownLower.height, kLowerHeight);
    EXPECT_EQ(host::PresentedFrames(), 1);

    // Only the display named is swapped.
    nngxBindDisplaybuffer(upper[1]);
    nngxSwapBuffers(NNGX_DISPLAY_LOWER);
    EXPECT_EQ(host::Gpu().Shown(NNGX_DISPLAY_UPPER).buffer, upper[0]);
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_EQ(host::Gpu().Shown(NNGX_DISPLAY_UPPER).buffer, upper[1]);
    EXPECT_EQ(host::Gpu().Swaps(), 3);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// Outside real time the first frame's two v-syncs come with the display
// start, and every swap brings the next two and moves virtual time on to
// the second v-sync after it.
TEST_F(DisplayTest, VSyncsComeTwoPerFrameAndVirtualTimeFollows)
{
    auto clock = std::make_shared<host::VirtualClock>();
    host::SetClock(clock);
    host::Config().clock = host::ClockMode::Virtual;
    nngxSetVSyncCallback(NNGX_DISPLAY_UPPER, &DisplayTest::OnVSync);
    nngxStartLcdDisplay();
    EXPECT_EQ(sVSyncs, 2);
    EXPECT_EQ(host::Gpu().LcdStarts(), 1);

    clock->Advance(5'000'000);
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_EQ(sVSyncs, 4);
    // A v-sync every 1/60 s in whole ticks: 4,468,531.
    EXPECT_EQ(clock->Ticks(), 8'937'062);
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_EQ(clock->Ticks(), 17'874'124);
    EXPECT_EQ(host::Gpu().VSyncs(), 6);
}

// A frame's length is read as a difference of tick counts. Wherever a run's
// frames begin, and with work inside each frame that does not land on a
// whole tick, every frame of two v-syncs reads the same number of ticks:
// a frame time that wandered by a tick with the run's start made each run's
// fixed-step physics take slightly different steps.
TEST_F(DisplayTest, VirtualFramesReadTheSameTicksWhereverTheRunBegins)
{
    constexpr int64_t kWorkNs = 900'000; // the work of a frame, not whole ticks
    constexpr int kFrames = 8;
    const int64_t starts[] = {0, 1, 5'000'000, 7'345'679, 16'666'666, 123'456'789};
    int64_t expected = 0;
    for (const int64_t start : starts) {
        SCOPED_TRACE(start);
        auto clock = std::make_shared<host::VirtualClock>();
        host::SetClock(clock);
        host::Config().clock = host::ClockMode::Virtual;
        clock->Advance(start);
        nngxSwapBuffers(NNGX_DISPLAY_BOTH);
        clock->Advance(kWorkNs);
        int64_t last = clock->Ticks();
        for (int frame = 0; frame < kFrames; ++frame) {
            nngxSwapBuffers(NNGX_DISPLAY_BOTH);
            clock->Advance(kWorkNs);
            const int64_t lap = clock->Ticks() - last;
            last = clock->Ticks();
            if (expected == 0)
                expected = lap;
            EXPECT_EQ(lap, expected) << frame;
        }
    }
    // Two v-syncs of 1/60 s.
    EXPECT_NEAR(double(expected) / double(nn::os::kTickFrequency), 1.0 / 30.0, 1e-6);
}

TEST_F(DisplayTest, UnderTheRealClockAHostThreadDeliversVSyncs)
{
    static std::mutex mutex;
    static std::condition_variable delivered;
    static int count = 0;
    count = 0;
    host::Config().clock = host::ClockMode::Real;
    nngxSetVSyncCallback(NNGX_DISPLAY_UPPER, [](GLenum) {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        delivered.notify_all();
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(delivered.wait_for(lock, std::chrono::seconds(30), [] { return count >= 2; }));
    lock.unlock();
    nngxFinalize();
}

TEST_F(DisplayTest, ADisplayBufferPastTheEndOfItsBankIsReported)
{
    sVramNext[0] = nngxGetVramEndAddr(NNGX_AREA_VRAM_A) - 0x8000;
    GLuint id = 0;
    EXPECT_EQ(MakeBuffer(NNGX_DISPLAY_LOWER, id, kLowerHeight, NNGX_AREA_VRAM_A), nullptr);
    const std::vector<host::GpuIssue> issues = host::Gpu().Issues();
    ASSERT_FALSE(issues.empty());
    EXPECT_NE(issues[0].message.find("VRAM exhausted"), std::string::npos);
}

TEST_F(DisplayTest, DisplayModeAndStereoPermission)
{
    EXPECT_EQ(nngxIsStereoVisionAllowed(), 0);
    host::Config().slider = 0.5f;
    EXPECT_EQ(nngxIsStereoVisionAllowed(), 1);
    nngxSetDisplayMode(NNGX_DISPLAY_MODE_STEREO);
    EXPECT_EQ(host::Gpu().DisplayMode(), NNGX_DISPLAY_MODE_STEREO);
}

// The right eye's picture is dumped only while the upper screen shows the
// eyes apart: in the stereo display mode with the 3D slider up. Otherwise
// both eyes see the left picture, and a right one would only copy it.
TEST_F(DisplayTest, TheRightEyeIsDumpedOnlyWhileTheUpperScreenShowsInStereo)
{
    struct Case {
        GLenum mode;
        float slider;
        bool dumped;
    };
    constexpr Case kCases[] = {{NNGX_DISPLAY_MODE_NORMAL, 1.0f, false},
                               {NNGX_DISPLAY_MODE_STEREO, 0.0f, false},
                               {NNGX_DISPLAY_MODE_STEREO, 0.5f, true}};
    GLuint left = 0, right = 0;
    MakeBuffer(NNGX_DISPLAY_UPPER, left, kUpperHeight);
    MakeBuffer(NNGX_DISPLAY_UPPER_RIGHT, right, kUpperHeight);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        host::Config().dumpFramesDir = Root() + "/frames" + std::to_string(i);
        host::Config().slider = c.slider;
        nngxSetDisplayMode(c.mode);
        nngxSwapBuffers(NNGX_DISPLAY_BOTH);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06u_upper", unsigned(i));
        const std::string stem = host::Config().dumpFramesDir + name;
        EXPECT_TRUE(std::filesystem::exists(stem + ".png")) << i;
        EXPECT_EQ(std::filesystem::exists(stem + "_right.png"), c.dumped) << i;
        EXPECT_EQ(host::Gpu().UpperShownInStereo(), c.dumped) << i;
    }
}

// The dumped picture is the screen as seen: buffer row r is screen column
// r, and a row's last pixel is the top of the screen.
TEST_F(DisplayTest, DumpedFramesAreTurnedToTheScreen)
{
    // A folder that does not exist yet is made by the first dump.
    const std::string dir = Root() + "/frames/new";
    host::Config().dumpFramesDir = dir;
    host::Config().dumpEvery = 2;
    GLuint buffer = 0;
    uint8_t* data = MakeBuffer(NNGX_DISPLAY_UPPER, buffer, kUpperHeight);
    for (uint32_t r = 0; r < kUpperHeight; ++r)
        for (uint32_t c = 0; c < kWidth; ++c) {
            uint8_t* p = data + (r * kWidth + c) * 3;
            p[0] = uint8_t(r);
            p[1] = uint8_t(c);
            p[2] = uint8_t(r >> 8);
        }
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_TRUE(std::filesystem::exists(dir + "/frame_000000_upper.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame_000001_upper.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame_000000_lower.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame_000000_upper_right.png"));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/frame_000002_upper.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, kUpperHeight);
    ASSERT_EQ(image.height, kWidth);
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at = [&](uint32_t x, uint32_t y) { return rgb.data() + (y * kUpperHeight + x) * 3; };
    // Top left of the screen: buffer row 0, last column.
    EXPECT_EQ(at(0, 0)[0], 0);
    EXPECT_EQ(at(0, 0)[1], kWidth - 1);
    // Bottom right: buffer row 399, column 0.
    EXPECT_EQ(at(kUpperHeight - 1, kWidth - 1)[0], uint8_t(kUpperHeight - 1));
    EXPECT_EQ(at(kUpperHeight - 1, kWidth - 1)[1], 0);
    EXPECT_EQ(at(kUpperHeight - 1, kWidth - 1)[2], 1);
}

} // namespace

} // namespace DisplayTest_cpp

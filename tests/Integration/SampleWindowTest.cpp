// The sample street run in the game's window under SDL's offscreen video
// driver, with the 3D slider up: a key and a mouse press sent to the window
// during a frame show in the engine's pad values (A held, the lower screen
// touched where the mouse is) on the next frame and not before, and the
// window ends up showing the last presented frame with the pixels of its
// PNG dump.
#include <SDL.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Input/INInputMgr.h"
#include "PngPicture.h"
#include "SampleRomTraceTest.h"
#include "host/applet.h"
#include "host/host.h"
#include "host/input_script.h"
#include "host/window.h"
#include "nn/hid.h"

namespace SampleWindowTest_cpp {

namespace {

constexpr unsigned int kFrames = 20;
constexpr unsigned int kPressCall = 8; // the logic update during which the player acts
constexpr const char* kLogicCall = "GLLogicMgr::Update";
constexpr int kScale = 2;
constexpr int kUpperWidth = 400, kLowerWidth = 320, kScreenHeight = 240;
constexpr int kTouchX = 25, kTouchY = 37;

// The pad values the engine read for one frame.
struct PadSeen {
    int64_t presented = 0;
    float a = 0.0f, touched = 0.0f, touchX = 0.0f, touchY = 0.0f;
};

class SampleWindowTest : public SampleRomTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    const char* TracedCall() const override { return kLogicCall; }

    void SetUp() override
    {
        SampleRomTraceTest::SetUp();
        // The configuration outlives the run's heap.
        host::SystemAllocationScope system;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        host::Config().slider = 1.0f;
        host::Config().dumpFramesDir = Root() + "/frames";
        std::string error;
        ASSERT_TRUE(host::OpenWindow(kScale, error)) << error;
        // The program's entry starts the input service before the engine.
        nn::hid::Initialize();
    }

    void TearDown() override
    {
        nn::hid::Finalize();
        host::CloseWindow();
        host::SetInputSource(nullptr);
        SampleRomTraceTest::TearDown();
    }

    void OnTracedCall() override
    {
        host::SystemAllocationScope system;
        const float* values = gpInputMgrPtr->GetPadValues();
        if (values == nullptr)
            return;
        mSeen.push_back({host::PresentedFrames(), values[INInputMgrImp::kSlotA], values[INInputMgrImp::kSlotTouched],
                         values[INInputMgrImp::kSlotTouchX], values[INInputMgrImp::kSlotTouchY]});
        if (mSeen.size() == kPressCall)
            Press();
    }

    void Press()
    {
        mPressedAt = host::PresentedFrames();
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = host::WindowId();
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = SDL_SCANCODE_X;
        SDL_PushEvent(&key);
        SDL_Event mouse{};
        mouse.type = SDL_MOUSEBUTTONDOWN;
        mouse.button.windowID = host::WindowId();
        mouse.button.button = SDL_BUTTON_LEFT;
        mouse.button.state = SDL_PRESSED;
        mouse.button.x = ((kUpperWidth - kLowerWidth) / 2 + kTouchX) * kScale;
        mouse.button.y = (kScreenHeight + kTouchY) * kScale;
        SDL_PushEvent(&mouse);
    }

    std::vector<PadSeen> mSeen;
    int64_t mPressedAt = -1;
};

PngPicture WindowPicture()
{
    PngPicture picture;
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(host::WindowId()));
    if (surface == nullptr)
        return picture;
    picture.width = uint32_t(surface->w);
    picture.height = uint32_t(surface->h);
    picture.rgb.resize(size_t(picture.width) * picture.height * PngPicture::kChannels);
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_RGB24, picture.rgb.data(), surface->w * int(PngPicture::kChannels));
    return picture;
}

// The pixels of the window at (x0, y0) that differ from the picture scaled.
uint32_t Differences(const PngPicture& window, const PngPicture& picture, uint32_t x0, uint32_t y0)
{
    uint32_t differing = 0;
    for (uint32_t y = 0; y < picture.height * kScale; ++y)
        for (uint32_t x = 0; x < picture.width * kScale; ++x) {
            const uint8_t* w = &window.rgb[((y0 + y) * window.width + x0 + x) * PngPicture::kChannels];
            const uint8_t* p = &picture.rgb[((y / kScale) * picture.width + x / kScale) * PngPicture::kChannels];
            differing += (w[0] != p[0] || w[1] != p[1] || w[2] != p[2]) ? 1 : 0;
        }
    return differing;
}

TEST_F(SampleWindowTest, WindowInputReachesThePadNextFrameAndTheWindowShowsTheDumpedFrame)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_GT(mPressedAt, 0);
    bool sawNext = false;
    for (const PadSeen& seen : mSeen) {
        SCOPED_TRACE(seen.presented);
        if (seen.presented <= mPressedAt) {
            EXPECT_EQ(seen.a, 0.0f);
            EXPECT_EQ(seen.touched, 0.0f);
            continue;
        }
        sawNext = sawNext || seen.presented == mPressedAt + 1;
        EXPECT_EQ(seen.a, 1.0f);
        EXPECT_EQ(seen.touched, 1.0f);
        EXPECT_EQ(seen.touchX, float(kTouchX));
        EXPECT_EQ(seen.touchY, float(kTouchY));
    }
    EXPECT_TRUE(sawNext);

    const int64_t last = host::PresentedFrames() - 1;
    char name[64];
    const PngPicture window = WindowPicture();
    ASSERT_EQ(window.width, uint32_t(kUpperWidth * kScale));
    ASSERT_EQ(window.height, uint32_t(2 * kScreenHeight * kScale));
    PngPicture upper, lower;
    std::snprintf(name, sizeof name, "/frame_%06lld_upper.png", static_cast<long long>(last));
    ASSERT_TRUE(upper.Read(host::Config().dumpFramesDir + name)) << name;
    std::snprintf(name, sizeof name, "/frame_%06lld_lower.png", static_cast<long long>(last));
    ASSERT_TRUE(lower.Read(host::Config().dumpFramesDir + name)) << name;
    EXPECT_EQ(Differences(window, upper, 0, 0), 0u);
    EXPECT_EQ(Differences(window, lower, (kUpperWidth - kLowerWidth) / 2 * kScale, kScreenHeight * kScale), 0u);
}

} // namespace

} // namespace SampleWindowTest_cpp

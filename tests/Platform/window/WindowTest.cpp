// The game program's window under SDL's offscreen video driver: a swapped
// frame reaches the window's surface with the pixels the frame dumper
// writes, placed and scaled as on the handheld, for each view of the upper
// screen; keys, mouse and closing the window reach the pad, the touch
// screen and the applet services after the next swap.
#include <SDL.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../gpu/GpuTest.h"
#include "host/input_script.h"
#include "host/window.h"
#include "nn/applet.h"

namespace WindowTest_cpp {

namespace {

// Tests drive the window from outside: a test opens it, puts SDL events into the queue, swaps,
// then reads the result from the window's surface, the dumped PNG files, host::CurrentInput or the
// applet state. A swap shows the frame first and takes in the events after it, so input shows up
// after one swap, while a key that changes the picture needs a second. The fixture works on the
// global host configuration, input source and window, and so sets them up and puts them away
// around a test. Its mScale ties screen pixels to window pixels for both the picture comparison
// and the mouse.
constexpr uint32_t kBufferWidth = 240; // display buffers hold the screens turned
constexpr uint32_t kUpperHeight = 400;
constexpr uint32_t kLowerHeight = 320;
constexpr int kUpperWidth = 400;
constexpr int kLowerWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kScale = 2;

// Packed pixels of three bytes each with no padding between rows. An empty picture with width and
// height 0 means that the surface or the PNG could not be read.
struct Rgb {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // Does no range check, so x and y must lie inside the picture. In a picture 400 wide, (2, 1)
    // starts at byte (400 + 2) * 3 = 1206.
    const uint8_t* At(int x, int y) const { return pixels.data() + (size_t(y) * width + x) * 3; }
};

class WindowTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        // SDL reads the driver's name when its video starts, so this has to be set before
        // OpenWindow.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Dumped reads from this same setting, so the writer and the reader of the PNG files agree
        // on the directory.
        host::Config().dumpFramesDir = Root() + "/frames";
    }

    void TearDown() override
    {
        // Closing the window puts back the input source that lay under it, so the source is
        // cleared after the close; the other way round a test's script could stay behind for the
        // next test.
        host::CloseWindow();
        host::SetInputSource(nullptr);
        GpuTest::TearDown();
    }

    void Open(int scale = kScale)
    {
        std::string error;
        ASSERT_TRUE(host::OpenWindow(scale, error)) << error;
        // Kept only once the window is open, because Differences and PushMouse multiply by it and
        // must use the window's real scale.
        mScale = scale;
    }

    // A display buffer bound to the display, filled with a pattern of its
    // own (seed) that differs from pixel to pixel.
    static void MakeBuffer(GLenum display, uint32_t height, uint8_t seed)
    {
        GLuint id = 0;
        nngxGenDisplaybuffers(1, &id);
        nngxActiveDisplay(display);
        nngxBindDisplaybuffer(id);
        // The long side of the screen runs along the rows: 240 pixels in a row, and 400 or 320
        // rows.
        nngxDisplaybufferStorage(NNGX_FORMAT_RGB8, kBufferWidth, GLsizei(height), NNGX_AREA_VRAM_B);
        GLint address = 0;
        nngxGetDisplaybufferParameteri(NNGX_DISPLAYBUFFER_ADDRESS, &address);
        auto* data = reinterpret_cast<uint8_t*>(uintptr_t(address));
        ASSERT_NE(data, nullptr);
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < kBufferWidth; ++c) {
                uint8_t* p = data + (r * kBufferWidth + c) * 3;
                // The first byte repeats after 256 rows, so the third tells the two stretches
                // apart: rows 10 and 266 both give 10 here, but 0 and 64 there (seed 0). In the
                // second byte, steps of 3 modulo 256 do not repeat within 240 columns.
                p[0] = uint8_t(r + seed);
                p[1] = uint8_t(c * 3 + seed);
                p[2] = uint8_t((r >> 8) * 64 + seed);
            }
    }

    static void MakeScreens(bool stereo)
    {
        // The seeds 0, 100 and 50 make the three pictures differ at the same place, so a picture
        // shown for the wrong screen or eye is noticed.
        MakeBuffer(NNGX_DISPLAY_UPPER, kUpperHeight, 0);
        MakeBuffer(NNGX_DISPLAY_LOWER, kLowerHeight, 100);
        if (stereo) {
            MakeBuffer(NNGX_DISPLAY_UPPER_RIGHT, kUpperHeight, 50);
            nngxSetDisplayMode(NNGX_DISPLAY_MODE_STEREO);
        }
    }

    static Rgb Surface()
    {
        Rgb out;
        SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(host::WindowId()));
        // The empty picture fails the size checks of the view test before a pixel is looked up.
        if (surface == nullptr)
            return out;
        out.width = surface->w;
        out.height = surface->h;
        out.pixels.resize(size_t(out.width) * out.height * 3);
        // The window's pixel format and row pitch are SDL's choice. Converting to packed RGB24
        // gives the byte layout that Dumped returns, so the two can be compared byte by byte.
        SDL_ConvertPixels(out.width, out.height, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGB24, out.pixels.data(), out.width * 3);
        return out;
    }

    Rgb Dumped(int64_t frame, const char* screen) const
    {
        Rgb out;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        char name[64];
        // The frame number is padded to six digits: frame 1 of the upper screen is
        // /frame_000001_upper.png.
        std::snprintf(name, sizeof name, "/frame_%06lld_%s.png", static_cast<long long>(frame), screen);
        const std::string path = host::Config().dumpFramesDir + name;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return out;
        // The format is set between the two libpng calls: the first fills in the header, and the
        // second converts to what is asked for here. PNG_IMAGE_SIZE also depends on it, so the
        // buffer is sized afterwards.
        image.format = PNG_FORMAT_RGB;
        out.width = int(image.width);
        out.height = int(image.height);
        out.pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr);
        return out;
    }

    // The pixels of the window in the place (x, y) that differ from the
    // picture scaled by the window's scale.
    int Differences(const Rgb& window, const Rgb& picture, int x0, int y0) const
    {
        int differing = 0;
        // Walks the picture at its scaled size; x0 and y0 are already window pixels. The integer
        // division gives each picture pixel a block of window pixels: at scale 2, window columns 4
        // and 5 both compare with picture column 2. A pixel counts once, however many of its
        // channels differ.
        for (int y = 0; y < picture.height * mScale; ++y)
            for (int x = 0; x < picture.width * mScale; ++x) {
                const uint8_t* w = window.At(x0 + x, y0 + y);
                const uint8_t* p = picture.At(x / mScale, y / mScale);
                differing += (w[0] != p[0] || w[1] != p[1] || w[2] != p[2]) ? 1 : 0;
            }
        return differing;
    }

    // Only queues the event. SDL's own keyboard state does not change with a pushed event, so what
    // the tests see comes from the event itself.
    static void PushKey(SDL_Scancode key, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = host::WindowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
        // negative number on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Takes unscaled screen pixels counted from the window's top left corner: at scale 2, (65,
    // 277) is sent as (130, 554). Motion and button events use different members of SDL's event
    // union, hence the two branches.
    void PushMouse(Uint32 type, int x, int y) const
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = host::WindowId();
            event.motion.x = x * mScale;
            event.motion.y = y * mScale;
        } else {
            event.button.windowID = host::WindowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x * mScale;
            event.button.y = y * mScale;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void Swap() { nngxSwapBuffers(NNGX_DISPLAY_BOTH); }

    // The scale of the window opened last by Open.
    int mScale = kScale;
};

// The upper screen's views while the slider is up: F1 turns to the other
// eye, F2 shows both side by side.
struct ViewCase {
    const char* name;
    // Pressed and released in this order before the first swap.
    std::vector<SDL_Scancode> keys;
    // Whether there is a right eye's buffer and the stereo display mode is set.
    bool stereo;
    float slider;
    int scale;
    int width;                // in screen pixels
    const char* shownAtLeft;  // the dumped picture shown in the upper screen's place
    const char* shownAtRight; // beside it, or null
};

// A fixture of its own, so that the view cases run with the parameterised test and the plain
// WindowTest tests run once.
class WindowViewTest : public WindowTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(WindowViewTest, TheWindowShowsTheDumpedPicturesInTheirPlaces)
{
    const ViewCase& view = GetParam();
    host::Config().slider = view.slider;
    MakeScreens(view.stereo);
    Open(view.scale);
    for (SDL_Scancode key : view.keys) {
        PushKey(key, true);
        PushKey(key, false);
    }
    Swap(); // the keys are taken in after the frame is shown
    Swap();
    const Rgb window = Surface();
    ASSERT_EQ(window.width, view.width * view.scale);
    ASSERT_EQ(window.height, 2 * kScreenHeight * view.scale);
    const Rgb left = Dumped(1, view.shownAtLeft);
    const Rgb lower = Dumped(1, "lower");
    // A dump that could not be read has width 0, and Differences would find nothing to compare in
    // it, so the widths are checked first.
    ASSERT_EQ(left.width, kUpperWidth);
    ASSERT_EQ(lower.width, kLowerWidth);
    EXPECT_EQ(Differences(window, left, 0, 0), 0);
    if (view.shownAtRight != nullptr) {
        EXPECT_EQ(Differences(window, Dumped(1, view.shownAtRight), kUpperWidth * view.scale, 0), 0);
    }
    // The lower screen is centred under what is shown above: (400 - 320) / 2 = 40 for one eye,
    // (800 - 320) / 2 = 240 side by side.
    const int lowerX = (view.width - kLowerWidth) / 2;
    EXPECT_EQ(Differences(window, lower, lowerX * view.scale, kScreenHeight * view.scale), 0);
    // Beside the lower screen the window is black.
    const uint8_t* margin = window.At(lowerX * view.scale - 1, window.height - 1);
    // The pixel just left of the lower screen in the last row, at (79, 959) for one eye at scale
    // 2. The sum is 0 only if all three channels are.
    EXPECT_EQ(margin[0] + margin[1] + margin[2], 0);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Views, WindowViewTest,
    ::testing::Values(ViewCase{"LeftEye", {}, true, 1.0f, 2, kUpperWidth, "upper", nullptr},
                      ViewCase{"RightEye", {SDL_SCANCODE_F1}, true, 1.0f, 2, kUpperWidth, "upper_right", nullptr},
                      ViewCase{"BackToLeft",
                               {SDL_SCANCODE_F1, SDL_SCANCODE_F1},
                               true,
                               1.0f,
                               1,
                               kUpperWidth,
                               "upper",
                               nullptr},
                      ViewCase{"SideBySide", {SDL_SCANCODE_F2}, true, 1.0f, 3, 2 * kUpperWidth, "upper", "upper_right"},
                      // Without stereo both eyes see the one picture.
                      ViewCase{"SideBySideIn2D", {SDL_SCANCODE_F2}, false, 1.0f, 1, 2 * kUpperWidth, "upper", "upper"},
                      ViewCase{"RightEyeIn2D", {SDL_SCANCODE_F1}, false, 1.0f, 2, kUpperWidth, "upper", nullptr},
                      // The stereo mode with the slider down is 2D too.
                      ViewCase{"RightEyeSliderDown", {SDL_SCANCODE_F1}, true, 0.0f, 2, kUpperWidth, "upper", nullptr}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// Arrow keys have padKey 0 because they move only the stick, with up as +1; the other keys leave
// the stick at 0.
struct KeyCase {
    SDL_Scancode key;
    uint32_t padKey;
    float stickX, stickY;
};

TEST_F(WindowTest, KeysArriveAsThePadAfterTheNextSwap)
{
    Open();
    const KeyCase cases[] = {
        {SDL_SCANCODE_X, host::PAD_A, 0, 0},
        {SDL_SCANCODE_Z, host::PAD_B, 0, 0},
        {SDL_SCANCODE_S, host::PAD_X, 0, 0},
        {SDL_SCANCODE_A, host::PAD_Y, 0, 0},
        {SDL_SCANCODE_Q, host::PAD_L, 0, 0},
        {SDL_SCANCODE_W, host::PAD_R, 0, 0},
        {SDL_SCANCODE_RETURN, host::PAD_START, 0, 0},
        {SDL_SCANCODE_BACKSPACE, host::PAD_SELECT, 0, 0},
        {SDL_SCANCODE_I, host::PAD_UP, 0, 0},
        {SDL_SCANCODE_K, host::PAD_DOWN, 0, 0},
        {SDL_SCANCODE_J, host::PAD_LEFT, 0, 0},
        {SDL_SCANCODE_L, host::PAD_RIGHT, 0, 0},
        {SDL_SCANCODE_UP, 0, 0, 1},
        {SDL_SCANCODE_DOWN, 0, 0, -1},
        {SDL_SCANCODE_LEFT, 0, -1, 0},
        {SDL_SCANCODE_RIGHT, 0, 1, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        PushKey(c.key, true);
        // The event is still in the queue here; input must not change in the middle of a game
        // frame.
        EXPECT_EQ(host::CurrentInput().keys, 0u);
        Swap();
        host::InputState held = host::CurrentInput();
        EXPECT_EQ(held.keys, c.padKey);
        EXPECT_FLOAT_EQ(held.stickX, c.stickX);
        EXPECT_FLOAT_EQ(held.stickY, c.stickY);
        // Letting go is checked too, and it leaves nothing held for the next case, whose first
        // check expects no keys.
        PushKey(c.key, false);
        Swap();
        held = host::CurrentInput();
        EXPECT_EQ(held.keys, 0u);
        EXPECT_FLOAT_EQ(held.stickX, 0.0f);
        EXPECT_FLOAT_EQ(held.stickY, 0.0f);
    }
    // Two arrows push the circle pad to its rim, and keys add up.
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_RIGHT, true);
    PushKey(SDL_SCANCODE_X, true);
    PushKey(SDL_SCANCODE_Q, true);
    Swap();
    const host::InputState held = host::CurrentInput();
    EXPECT_EQ(held.keys, host::PAD_A | host::PAD_L);
    // Up and right together would be (1, 1), of length 1.41; brought back to the rim each part is
    // about 0.707, and the squares add up to 1.
    EXPECT_NEAR(held.stickX * held.stickX + held.stickY * held.stickY, 1.0f, 1e-5f);
    EXPECT_GT(held.stickX, 0.0f);
    EXPECT_FLOAT_EQ(held.stickX, held.stickY);
}

TEST_F(WindowTest, TheMouseTouchesTheLowerScreenOnly)
{
    Open();
    const int lowerX = (kUpperWidth - kLowerWidth) / 2;
    // A press on the upper screen is no touch, nor is moving over the lower one.
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    PushMouse(SDL_MOUSEMOTION, lowerX + 10, kScreenHeight + 10);
    Swap();
    EXPECT_FALSE(host::CurrentInput().touched);
    // Ends the press that began on the upper screen, so that the next press starts afresh.
    PushMouse(SDL_MOUSEBUTTONUP, lowerX + 10, kScreenHeight + 10);

    // The lower screen starts at (40, 240), so this press at (65, 277) is touch (25, 37).
    PushMouse(SDL_MOUSEBUTTONDOWN, lowerX + 25, kScreenHeight + 37);
    Swap();
    host::InputState input = host::CurrentInput();
    EXPECT_TRUE(input.touched);
    EXPECT_EQ(input.touchX, 25);
    EXPECT_EQ(input.touchY, 37);

    // Dragged past the screen's corner, the touch stops at its edge.
    PushMouse(SDL_MOUSEMOTION, lowerX + kLowerWidth + 30, 2 * kScreenHeight + 30);
    // The drag ends at (390, 510), which would be touch (350, 270); it is held to (319, 239).
    Swap();
    input = host::CurrentInput();
    EXPECT_TRUE(input.touched);
    EXPECT_EQ(input.touchX, kLowerWidth - 1);
    EXPECT_EQ(input.touchY, kScreenHeight - 1);

    PushMouse(SDL_MOUSEBUTTONUP, lowerX, kScreenHeight);
    Swap();
    EXPECT_FALSE(host::CurrentInput().touched);
}

TEST_F(WindowTest, ThePadOfTheWindowLiesOverTheInputInPlace)
{
    auto script = std::make_shared<host::StubInput>();
    script->SetKeys(host::PAD_B);
    script->SetStick(0.5f, 0.0f);
    script->SetTouch(true, 7, 8);
    host::SetInputSource(script);
    Open();
    // With no key pressed in the window, the script's input passes through unchanged.
    EXPECT_EQ(host::CurrentInput().keys, host::PAD_B);
    PushKey(SDL_SCANCODE_X, true);
    PushKey(SDL_SCANCODE_DOWN, true);
    Swap();
    host::InputState input = host::CurrentInput();
    // Buttons of both sources add up, but the stick is replaced as a whole: while an arrow is held
    // the script's 0.5 to the right is gone. The touch stays the script's, as the mouse is not
    // pressed.
    EXPECT_EQ(input.keys, host::PAD_A | host::PAD_B);
    EXPECT_FLOAT_EQ(input.stickX, 0.0f);
    EXPECT_FLOAT_EQ(input.stickY, -1.0f);
    EXPECT_TRUE(input.touched);
    EXPECT_EQ(input.touchX, 7);

    host::CloseWindow();
    // The same script object is the input source again after the close, not a copy.
    EXPECT_EQ(host::Input(), script);
    EXPECT_FALSE(host::IsWindowOpen());
}

// A controller plugged in while the game runs: its face buttons by
// position and its left stick are the pad's until it is pulled out.
TEST_F(WindowTest, AControllerPluggedInWhileRunningIsThePad)
{
    Open();
    // The offscreen window never has the focus that controller events wait for.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Swap();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each button, and below for each axis: six axes give 0x3F.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The device index can change as devices come and go; the instance ID stays with this
    // controller.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    Swap(); // the window opens it
    // SDL finds only opened joysticks by instance ID, so a null here would mean that the window
    // had not opened the controller.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    // SDL's vertical axis grows downwards, so the negative end is up and arrives as +1 on the pad.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32767);
    EXPECT_EQ(host::CurrentInput().keys, 0u);
    Swap();
    host::InputState input = host::CurrentInput();
    EXPECT_EQ(input.keys, host::PAD_A | host::PAD_L);
    EXPECT_FLOAT_EQ(input.stickX, 0.0f);
    EXPECT_FLOAT_EQ(input.stickY, 1.0f);
    // A stick resting near its centre is let go.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 3000);
    // 3000 of 32767 is about 0.09 of the way, which must read as exactly 0.
    Swap();
    EXPECT_FLOAT_EQ(host::CurrentInput().stickY, 0.0f);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    Swap();
    // The two buttons were never released, so unplugging alone has to let them go.
    EXPECT_EQ(host::CurrentInput().keys, 0u);
}

TEST_F(WindowTest, ClosingTheWindowOrdersTheGameToClose)
{
    Open();
    Swap();
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = host::WindowId();
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    // The close order waits for the swap just as keys do.
    EXPECT_FALSE(nn::applet::detail::GetOrderToCloseState());
    Swap();
    EXPECT_TRUE(nn::applet::detail::GetOrderToCloseState());
}

TEST_F(WindowTest, TheHomeKeyPressesHome)
{
    Open();
    PushKey(SDL_SCANCODE_HOME, true);
    EXPECT_FALSE(nn::applet::IsExpectedToProcessHomeButton());
    Swap();
    EXPECT_TRUE(nn::applet::IsExpectedToProcessHomeButton());
    // HOME is no pad button.
    EXPECT_EQ(host::CurrentInput().keys, 0u);
}

TEST_F(WindowTest, TheKeyHelpNamesEveryPadButton)
{
    const std::string help = host::WindowKeyHelp();
    // The space before and the line break after a single letter make it match as a word at a
    // line's end; a bare A would already be found in START.
    for (const char* what : {"circle pad up", "D-pad left", " A\n", " B\n", " X\n", " Y\n", " L\n", " R\n", "START",
                             "SELECT", "HOME", "both eyes", "touches the lower screen"})
        EXPECT_NE(help.find(what), std::string::npos) << what << "\n" << help;
}

} // namespace

} // namespace WindowTest_cpp

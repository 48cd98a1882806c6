// The window over SDL. It lives on the thread that swaps the displays: each
// swap draws the presented screens into the window's surface (software,
// scaled by whole pixels, no v-sync wait, so a frame is shown at the game's
// own pace and a slow one never blocks it) and then takes the window's
// events in, so that what the player did during a frame is read by the next.
#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/applet.h"
#include "host/gpu.h"
#include "host/host.h"
#include "keymap.h"
#include "layout.h"
#include "nngx.h"
#include "padinput.h"

namespace host {

namespace {

using window::Action;
using window::EyeView;
using window::Layout;
using window::PadInput;

constexpr const char* kTitle = "game";
constexpr float kAxisFullScale = 32767.0f;
constexpr uint32_t kBlack = 0;

class Window {
public:
    bool Open(int scale, std::string& error)
    {
        // The host's own signal handlers order the game to close; SDL's
        // would only queue a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's own framebuffer, written by the CPU: no GPU driver
        // behind it and nothing that waits for a v-sync.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        if (!HasDisplay()) {
            error = "no display";
            QuitVideo();
            return false;
        }
        mControllersOn = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        mScale = scale;
        mView = EyeView::Left;
        mLayout = Layout::For(mView, mScale);
        mpWindow = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mLayout.width,
                                    mLayout.height, SDL_WINDOW_SHOWN);
        if (mpWindow == nullptr) {
            error = SDL_GetError();
            QuitVideo();
            return false;
        }
        mpPad = std::make_shared<PadInput>(Input());
        SetInputSource(mpPad);
        Gpu().SetPresentObserver([this](int64_t) { Present(); });
        Draw();
        return true;
    }

    void Close()
    {
        if (mpWindow == nullptr)
            return;
        Gpu().SetPresentObserver(nullptr);
        SetInputSource(mpPad->Below());
        mpPad.reset();
        for (SDL_GameController* controller : mControllers)
            SDL_GameControllerClose(controller);
        mControllers.clear();
        SDL_DestroyWindow(mpWindow);
        mpWindow = nullptr;
        QuitVideo();
    }

    bool IsOpen() const { return mpWindow != nullptr; }
    uint32_t Id() const { return mpWindow != nullptr ? SDL_GetWindowID(mpWindow) : 0; }

private:
    // Without a display SDL falls back to a driver that shows nothing; that
    // one is a window only when asked for by name (the tests' offscreen one).
    static bool HasDisplay()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        const bool showsNothing =
            driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
        return !showsNothing || (asked != nullptr && std::strcmp(asked, driver) == 0);
    }

    void QuitVideo()
    {
        if (mControllersOn)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        mControllersOn = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    void Present()
    {
        Gpu().ShownPicture(NNGX_DISPLAY_UPPER, mUpper);
        const bool stereo = Gpu().UpperShownInStereo() && Gpu().ShownPicture(NNGX_DISPLAY_UPPER_RIGHT, mUpperRight);
        // Without a right eye both eyes see the left picture, as on the handheld in 2D.
        if (!stereo)
            mUpperRight = mUpper;
        Gpu().ShownPicture(NNGX_DISPLAY_LOWER, mLower);
        Draw();
        PumpEvents();
    }

    // The screens into the window's surface, through a canvas of its size.
    void Draw()
    {
        mCanvas.assign(size_t(mLayout.width) * mLayout.height, kBlack);
        if (mView == EyeView::Right)
            Blit(mUpperRight, mLayout.upper);
        else
            Blit(mUpper, mLayout.upper);
        if (mView == EyeView::Both)
            Blit(mUpperRight, mLayout.upperRight);
        Blit(mLower, mLayout.lower);
        SDL_Surface* surface = SDL_GetWindowSurface(mpWindow);
        SDL_Surface* canvas =
            SDL_CreateRGBSurfaceWithFormatFrom(mCanvas.data(), mLayout.width, mLayout.height, 32,
                                               mLayout.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
        if (surface == nullptr || canvas == nullptr) {
            SDL_FreeSurface(canvas);
            return;
        }
        SDL_BlitSurface(canvas, nullptr, surface, nullptr);
        SDL_FreeSurface(canvas);
        SDL_UpdateWindowSurface(mpWindow);
    }

    // One picture into its place, each pixel a square of scale pixels; a
    // picture larger than its place is cut.
    void Blit(const ScreenPicture& picture, const window::Rect& place)
    {
        const int width = std::min(int(picture.width), place.w / mScale);
        const int height = std::min(int(picture.height), place.h / mScale);
        for (int y = 0; y < height * mScale; ++y) {
            const uint8_t* row = picture.rgb.data() + size_t(y / mScale) * picture.width * ScreenPicture::kChannels;
            uint32_t* out = mCanvas.data() + size_t(place.y + y) * mLayout.width + place.x;
            for (int x = 0; x < width * mScale; ++x) {
                const uint8_t* in = row + size_t(x / mScale) * ScreenPicture::kChannels;
                out[x] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            }
        }
    }

    void SetView(EyeView view)
    {
        mView = view;
        mLayout = Layout::For(mView, mScale);
        SDL_SetWindowSize(mpWindow, mLayout.width, mLayout.height);
        mpPad->SetTouch(false, 0, 0);
        Draw();
    }

    void PumpEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            Handle(event);
    }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            RaiseCloseOrder();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                RaiseCloseOrder();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                mpPad->ReleaseKeyboardAndTouch();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.repeat == 0)
                OnKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                OnMouse(event.button.x, event.button.y, event.type == SDL_MOUSEBUTTONDOWN, true);
            break;
        case SDL_MOUSEMOTION:
            OnMouse(event.motion.x, event.motion.y, false, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            OnControllerAdded(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            OnControllerRemoved(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            OnButton(event.cbutton.which, SDL_GameControllerButton(event.cbutton.button),
                     event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                mpPad->SetControllerAxis(event.caxis.which, event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1,
                                         float(event.caxis.value) / kAxisFullScale);
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            if (event.csensor.sensor == SDL_SENSOR_GYRO)
                mpPad->SetControllerGyro(event.csensor.which, event.csensor.data, event.csensor.timestamp_us);
            break;
        default:
            break;
        }
    }

    void OnKey(SDL_Scancode key, bool down)
    {
        const window::KeyBinding* binding = window::FindKey(key);
        if (binding == nullptr)
            return;
        switch (binding->action) {
        case Action::Pad:
            mpPad->SetKeyboardKey(binding->padKey, down);
            break;
        case Action::StickUp:
        case Action::StickDown:
        case Action::StickLeft:
        case Action::StickRight:
            mpPad->SetKeyboardStick(int(binding->action) - int(Action::StickUp), down);
            break;
        default:
            if (down)
                Act(binding->action);
            break;
        }
    }

    void OnButton(int32_t id, SDL_GameControllerButton button, bool down)
    {
        const window::ButtonBinding* binding = window::FindButton(button);
        if (binding == nullptr)
            return;
        if (binding->action == Action::Pad)
            mpPad->SetControllerKey(id, binding->padKey, down);
        else if (down)
            Act(binding->action);
    }

    // The buttons that are no pad button.
    void Act(Action action)
    {
        if (action == Action::Home) {
            AppletEvent home;
            home.type = AppletEventType::Home;
            Applet().Inject(home);
        } else if (action == Action::ToggleEye) {
            SetView(mView == EyeView::Left ? EyeView::Right : EyeView::Left);
        } else if (action == Action::SideBySide) {
            SetView(mView == EyeView::Both ? EyeView::Left : EyeView::Both);
        }
    }

    // A press on the lower screen touches it; the touch follows the mouse,
    // within the screen, until the button is let go.
    void OnMouse(int x, int y, bool down, bool button)
    {
        if (button && !down) {
            mpPad->SetTouch(false, 0, 0);
            return;
        }
        if ((button && !mLayout.lower.Contains(x, y)) || (!button && !mpPad->Touched()))
            return;
        uint16_t touchX = 0, touchY = 0;
        mLayout.TouchAt(x, y, touchX, touchY);
        mpPad->SetTouch(true, touchX, touchY);
    }

    // Device index on arrival, instance id afterwards.
    void OnControllerAdded(int deviceIndex)
    {
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr)
            return;
        const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (std::any_of(mControllers.begin(), mControllers.end(), [id](SDL_GameController* c) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
            })) {
            SDL_GameControllerClose(controller);
            return;
        }
        const bool gyro = SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
                          SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
        mControllers.push_back(controller);
        mpPad->AddController(id, gyro);
    }

    void OnControllerRemoved(int32_t id)
    {
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(id);
        if (controller != nullptr) {
            std::erase(mControllers, controller);
            SDL_GameControllerClose(controller);
        }
        mpPad->RemoveController(id);
    }

    SDL_Window* mpWindow = nullptr;
    bool mControllersOn = false;
    int mScale = kWindowScaleDefault;
    EyeView mView = EyeView::Left;
    Layout mLayout;
    std::shared_ptr<PadInput> mpPad;
    std::vector<SDL_GameController*> mControllers;
    ScreenPicture mUpper, mUpperRight, mLower;
    std::vector<uint32_t> mCanvas;
};

// Used by the thread that opened it only; never destroyed, as SDL may
// outlive static destruction.
Window& TheWindow()
{
    static Window* window = [] {
        SystemAllocationScope system;
        return new Window;
    }();
    return *window;
}

} // namespace

bool OpenWindow(int scale, std::string& error)
{
    SystemAllocationScope system;
    if (TheWindow().IsOpen()) {
        error = "the window is open already";
        return false;
    }
    return TheWindow().Open(scale, error);
}

void CloseWindow()
{
    SystemAllocationScope system;
    TheWindow().Close();
}

bool IsWindowOpen()
{
    return TheWindow().IsOpen();
}

uint32_t WindowId()
{
    return TheWindow().Id();
}

std::string WindowKeyHelp()
{
    SystemAllocationScope system;
    return window::KeyHelp();
}

} // namespace host

// What each key and controller button of the window does: the one table a
// player reads with --help-keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace host::window {

enum class Action : uint8_t {
    Pad,     // a pad button: padKey
    StickUp, // the circle pad pushed all the way
    StickDown,
    StickLeft,
    StickRight,
    Home,       // the HOME button
    ToggleEye,  // the upper screen shows the other eye
    SideBySide, // the upper screen shows both eyes side by side, or one again
};

struct KeyBinding {
    SDL_Scancode key;
    Action action;
    uint32_t padKey; // host::PadKey bit, for Action::Pad
    const char* what;
};

struct ButtonBinding {
    SDL_GameControllerButton button;
    const char* name; // where the player finds it
    Action action;
    uint32_t padKey;
    const char* what;
};

// The binding of a key or button; null when it has none.
const KeyBinding* FindKey(SDL_Scancode key);
const ButtonBinding* FindButton(SDL_GameControllerButton button);

std::string KeyHelp();

} // namespace host::window

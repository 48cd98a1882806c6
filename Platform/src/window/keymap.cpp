// The keyboard and controller mapping of the window. Keys are matched by
// position (scancode), so the face buttons keep the handheld's diamond on
// any keyboard layout: Y left and X on top (A, S), B below and A on the
// right (Z, X). Controller face buttons also follow their position.
#include "keymap.h"

#include <cstdio>

#include "host/input_script.h"

namespace host::window {

namespace {

// FindKey takes the first row that matches, so a scancode listed twice would act by its first row
// only, while the help would show both. The rows also appear in the help in this order. Rows whose
// action is not Pad carry 0 as padKey.
constexpr KeyBinding kKeys[] = {
    {SDL_SCANCODE_UP, Action::StickUp, 0, "circle pad up"},
    {SDL_SCANCODE_DOWN, Action::StickDown, 0, "circle pad down"},
    {SDL_SCANCODE_LEFT, Action::StickLeft, 0, "circle pad left"},
    {SDL_SCANCODE_RIGHT, Action::StickRight, 0, "circle pad right"},
    {SDL_SCANCODE_I, Action::Pad, PAD_UP, "D-pad up"},
    {SDL_SCANCODE_K, Action::Pad, PAD_DOWN, "D-pad down"},
    {SDL_SCANCODE_J, Action::Pad, PAD_LEFT, "D-pad left"},
    {SDL_SCANCODE_L, Action::Pad, PAD_RIGHT, "D-pad right"},
    {SDL_SCANCODE_X, Action::Pad, PAD_A, "A"},
    {SDL_SCANCODE_Z, Action::Pad, PAD_B, "B"},
    {SDL_SCANCODE_S, Action::Pad, PAD_X, "X"},
    {SDL_SCANCODE_A, Action::Pad, PAD_Y, "Y"},
    {SDL_SCANCODE_Q, Action::Pad, PAD_L, "L"},
    {SDL_SCANCODE_W, Action::Pad, PAD_R, "R"},
    {SDL_SCANCODE_RETURN, Action::Pad, PAD_START, "START"},
    {SDL_SCANCODE_BACKSPACE, Action::Pad, PAD_SELECT, "SELECT"},
    {SDL_SCANCODE_HOME, Action::Home, 0, "HOME"},
    {SDL_SCANCODE_F1, Action::ToggleEye, 0, "upper screen: left or right eye (3D slider up)"},
    {SDL_SCANCODE_F2, Action::SideBySide, 0, "upper screen: both eyes side by side, or one again"},
};

// The letters cross over because the rows go by position: SDL's A is the bottom button and gives
// PAD_B, SDL's B is the right one and gives PAD_A, and X and Y swap likewise.
constexpr ButtonBinding kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, "D-pad up", Action::Pad, PAD_UP, "D-pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "D-pad down", Action::Pad, PAD_DOWN, "D-pad down"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "D-pad left", Action::Pad, PAD_LEFT, "D-pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "D-pad right", Action::Pad, PAD_RIGHT, "D-pad right"},
    {SDL_CONTROLLER_BUTTON_B, "right face button", Action::Pad, PAD_A, "A"},
    {SDL_CONTROLLER_BUTTON_A, "bottom face button", Action::Pad, PAD_B, "B"},
    {SDL_CONTROLLER_BUTTON_Y, "top face button", Action::Pad, PAD_X, "X"},
    {SDL_CONTROLLER_BUTTON_X, "left face button", Action::Pad, PAD_Y, "Y"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "left shoulder", Action::Pad, PAD_L, "L"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "right shoulder", Action::Pad, PAD_R, "R"},
    {SDL_CONTROLLER_BUTTON_START, "Start", Action::Pad, PAD_START, "START"},
    {SDL_CONTROLLER_BUTTON_BACK, "Back", Action::Pad, PAD_SELECT, "SELECT"},
    {SDL_CONTROLLER_BUTTON_GUIDE, "Guide", Action::Home, 0, "HOME"},
};

// Fits the longest button name, "bottom face button", at exactly 18 characters. The width only
// pads: a longer name would not be cut but would push its description out of line.
constexpr int kNameColumn = 18;

} // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// does not free it.
const KeyBinding* FindKey(SDL_Scancode key)
{
    for (const KeyBinding& binding : kKeys) {
        if (binding.key == key)
            return &binding;
    }
    return nullptr;
}

// The Guide row has no pad bit, so a caller must look at the action before it uses padKey.
const ButtonBinding* FindButton(SDL_GameControllerButton button)
{
    for (const ButtonBinding& binding : kButtons) {
        if (binding.button == button)
            return &binding;
    }
    return nullptr;
}

// Keys and buttons come from the tables used for the lookups, so a new row shows up here by
// itself. The stick, gyroscope, mouse and closing lines have no table behind them and must be kept
// in step with the window's event handling by hand.
std::string KeyHelp()
{
    std::string text = "Keyboard:\n";
    // Reused for each line. snprintf would cut a longer one at 127 characters and lose its
    // newline; the longest key row now takes 72.
    char line[128];
    for (const KeyBinding& binding : kKeys) {
        // SDL names the position, not the letter printed on the key: on an AZERTY keyboard the key
        // labelled Q is listed as A.
        std::snprintf(line, sizeof line, "  %-*s %s\n", kNameColumn, SDL_GetScancodeName(binding.key), binding.what);
        text += line;
    }
    text += "Game controller (buttons by position):\n";
    std::snprintf(line, sizeof line, "  %-*s %s\n", kNameColumn, "left stick", "circle pad");
    text += line;
    for (const ButtonBinding& binding : kButtons) {
        std::snprintf(line, sizeof line, "  %-*s %s\n", kNameColumn, binding.name, binding.what);
        text += line;
    }
    std::snprintf(line, sizeof line, "  %-*s %s\n", kNameColumn, "gyroscope", "gyroscope (zero without one)");
    text += line;
    text += "Mouse:\n";
    std::snprintf(line, sizeof line, "  %-*s %s\n", kNameColumn, "left button", "touches the lower screen");
    text += line;
    text += "Closing the window orders the game to close.\n";
    return text;
}

} // namespace host::window

// Input the host feeds to the input readers, and the input script that
// drives it together with the system events.
//
// Script: one line per presented frame number F ("F: items  # comment");
// the input read after F presented frames sees what line F set; state
// persists until changed; a later line for the same frame overrides.
//
//   keys K[+K...] | -          A B X Y L R SELECT START UP DOWN LEFT RIGHT
//   stick X,Y                  circle pad, normalised, clamped to [-1, 1]
//   touch X,Y | -              x 0-319, y 0-239
//   accel X,Y,Z                raw counts
//   gyro [speed X,Y,Z] [angle X,Y,Z] [direction M00,...,M22]
//   debugpad [keys K[+K...] | -] [stick X,Y] [rstick X,Y]
//            keys: UP DOWN LEFT RIGHT A B X Y L R ZL ZR PLUS MINUS HOME
//   events: home [close]   power [resume|close]   sleep [MS]   wake-cancel
//           close   cec FILE   sd remove|insert
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/applet.h"

namespace host {

// Console pad hold bits.
enum PadKey : uint32_t {
    PAD_A = 1u << 0,
    PAD_B = 1u << 1,
    PAD_SELECT = 1u << 2,
    PAD_START = 1u << 3,
    PAD_RIGHT = 1u << 4,
    PAD_LEFT = 1u << 5,
    PAD_UP = 1u << 6,
    PAD_DOWN = 1u << 7,
    PAD_R = 1u << 8,
    PAD_L = 1u << 9,
    PAD_X = 1u << 10,
    PAD_Y = 1u << 11,
};

// Debug pad hold bits.
enum DebugPadKey : uint32_t {
    DEBUG_PAD_UP = 0x1,
    DEBUG_PAD_LEFT = 0x2,
    DEBUG_PAD_ZR = 0x4,
    DEBUG_PAD_X = 0x8,
    DEBUG_PAD_A = 0x10,
    DEBUG_PAD_Y = 0x20,
    DEBUG_PAD_B = 0x40,
    DEBUG_PAD_ZL = 0x80,
    DEBUG_PAD_R = 0x200,
    DEBUG_PAD_PLUS = 0x400,
    DEBUG_PAD_HOME = 0x800,
    DEBUG_PAD_MINUS = 0x1000,
    DEBUG_PAD_L = 0x2000,
    DEBUG_PAD_DOWN = 0x4000,
    DEBUG_PAD_RIGHT = 0x8000,
};

struct InputState {
    uint32_t keys = 0;
    float stickX = 0.0f;
    float stickY = 0.0f;
    bool touched = false;
    uint16_t touchX = 0;
    uint16_t touchY = 0;
    int16_t accel[3] = {0, 0, 0};
    float gyroSpeed[3] = {0.0f, 0.0f, 0.0f};
    float gyroAngle[3] = {0.0f, 0.0f, 0.0f};
    float gyroDirection[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The debug pad gives samples only once something mentioned it.
    bool debugPadPresent = false;
    uint32_t debugPadKeys = 0;
    float debugStickL[2] = {0.0f, 0.0f};
    float debugStickR[2] = {0.0f, 0.0f};
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // The state the input readers see now.
    virtual InputState Current() = 0;
};

// Tests: the state is whatever the test sets.
class StubInput : public InputSource {
public:
    InputState Current() override { return mState; }
    InputState& State() { return mState; }
    void SetKeys(uint32_t keys) { mState.keys = keys; }
    void SetStick(float x, float y);
    void SetTouch(bool touched, uint16_t x, uint16_t y);
    void SetAccel(int16_t x, int16_t y, int16_t z);
    void SetDebugPad(uint32_t keys);

private:
    InputState mState;
};

struct ScriptEvent {
    int64_t frame = 0;
    AppletEvent event;
};

// A parsed script: the state after each line and the events, in frame order.
class InputScript {
public:
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // The state set by the lines up to and including frame.
    InputState StateAt(int64_t frame) const;
    const std::vector<ScriptEvent>& Events() const { return mEvents; }

private:
    struct Snapshot {
        int64_t frame;
        InputState state;
    };
    std::vector<Snapshot> mSnapshots;
    std::vector<ScriptEvent> mEvents;
};

// Reads the script's state at the number of frames presented so far.
class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(InputScript script) : mScript(std::move(script)) {}
    InputState Current() override;

private:
    InputScript mScript;
};

// The source behind the input readers (a neutral stub until one is set).
std::shared_ptr<InputSource> Input();
void SetInputSource(std::shared_ptr<InputSource> source);
// The current source's state.
InputState CurrentInput();

// Loads the script named by --input: its state becomes the input source and
// its events go to the applet thread (those of frame 0 at once). False and
// a message (file and line) on a bad script.
bool LoadInputScript(const std::string& path, std::string& error);

} // namespace host

/*
 * Merges the state of keyboard, mouse and controllers into one pad reading. The setters only
 * record what each device holds, under mMutex; Current lays that over the reading of the source
 * below each time it is asked. Buttons add up, while the stick goes to the keyboard first, then to
 * the first controller that is pushed, and otherwise stays as the source below has it. Setters for
 * an unknown controller id do nothing.
 */
#include "padinput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/host.h"

namespace host::window {

namespace {

// A controller stick resting within this much of its centre is let go.
constexpr float kStickDeadZone = 0.2f;
// Two arrow keys held push the circle pad to its rim, not past it.
constexpr float kDiagonal = std::numbers::sqrt2_v<float> / 2.0f;
constexpr float kRadiansPerTurn = 2.0f * std::numbers::pi_v<float>;
constexpr double kMicrosecondsPerSecond = 1e6;
// A gap between gyroscope readings longer than this is not integrated.
constexpr uint64_t kMaxGyroGapUs = 100'000;

// Indexes mStickKeys, in the order of the Stick actions in keymap.h: the window passes StickLeft -
// StickUp = 2, which is kLeft.
enum StickDirection { kUp, kDown, kLeft, kRight };

} // namespace

InputState PadInput::Current()
{
    // Read before the lock is taken, so the source below never runs under mMutex.
    InputState state = mBelow->Current();
    std::lock_guard lock(mMutex);
    state.keys |= mKeyboardKeys;
    // Opposite keys cancel to 0, and that axis then counts as not pushed.
    const float keyX = float(mStickKeys[kRight]) - float(mStickKeys[kLeft]);
    const float keyY = float(mStickKeys[kUp]) - float(mStickKeys[kDown]);
    if (keyX != 0.0f || keyY != 0.0f) {
        const float rim = keyX != 0.0f && keyY != 0.0f ? kDiagonal : 1.0f;
        state.stickX = keyX * rim;
        state.stickY = keyY * rim;
    }
    bool stickTaken = keyX != 0.0f || keyY != 0.0f;
    bool gyroTaken = false;
    for (const Controller& controller : mControllers) {
        state.keys |= controller.keys;
        // The controller reports down as positive, while up is positive in the state.
        const float x = controller.axis[0], y = -controller.axis[1];
        // Measured on both axes together: 0.15 on each has length 0.21 and counts as pushed. The
        // value is passed on without rescaling.
        if (!stickTaken && std::hypot(x, y) > kStickDeadZone) {
            state.stickX = std::clamp(x, -1.0f, 1.0f);
            state.stickY = std::clamp(y, -1.0f, 1.0f);
            stickTaken = true;
        }
        if (!gyroTaken && controller.hasGyroscope) {
            std::copy(std::begin(controller.speed), std::end(controller.speed), state.gyroSpeed);
            std::copy(std::begin(controller.angle), std::end(controller.angle), state.gyroAngle);
            gyroTaken = true;
        }
    }
    if (mTouched) {
        state.touched = true;
        state.touchX = mTouchX;
        state.touchY = mTouchY;
    }
    return state;
}

void PadInput::SetKeyboardKey(uint32_t padKey, bool down)
{
    std::lock_guard lock(mMutex);
    mKeyboardKeys = down ? mKeyboardKeys | padKey : mKeyboardKeys & ~padKey;
}

void PadInput::SetKeyboardStick(int direction, bool down)
{
    std::lock_guard lock(mMutex);
    // The direction is not checked and must be 0 to 3.
    mStickKeys[direction] = down;
}

void PadInput::SetTouch(bool touched, uint16_t x, uint16_t y)
{
    std::lock_guard lock(mMutex);
    mTouched = touched;
    mTouchX = x;
    mTouchY = y;
}

bool PadInput::Touched() const
{
    std::lock_guard lock(mMutex);
    return mTouched;
}

// Controllers keep what they hold. The touch position may stay behind, since Current reads it only
// while mTouched is set.
void PadInput::ReleaseKeyboardAndTouch()
{
    std::lock_guard lock(mMutex);
    mKeyboardKeys = 0;
    std::fill(std::begin(mStickKeys), std::end(mStickKeys), false);
    mTouched = false;
}

// Call with mMutex held, and use the pointer only under that lock: adding or removing a controller
// can invalidate it.
PadInput::Controller* PadInput::Find(int32_t id)
{
    auto it = std::find_if(mControllers.begin(), mControllers.end(), [id](const Controller& c) { return c.id == id; });
    return it == mControllers.end() ? nullptr : &*it;
}

void PadInput::AddController(int32_t id, bool hasGyroscope)
{
    host::SystemAllocationScope system;
    std::lock_guard lock(mMutex);
    // A repeated id keeps its entry, with the keys and angle gathered so far.
    if (Find(id) != nullptr)
        return;
    Controller controller;
    controller.id = id;
    controller.hasGyroscope = hasGyroscope;
    mControllers.push_back(controller);
}

void PadInput::RemoveController(int32_t id)
{
    std::lock_guard lock(mMutex);
    std::erase_if(mControllers, [id](const Controller& c) { return c.id == id; });
}

void PadInput::SetControllerKey(int32_t id, uint32_t padKey, bool down)
{
    std::lock_guard lock(mMutex);
    if (Controller* controller = Find(id))
        controller->keys = down ? controller->keys | padKey : controller->keys & ~padKey;
}

void PadInput::SetControllerAxis(int32_t id, int axis, float value)
{
    std::lock_guard lock(mMutex);
    if (Controller* controller = Find(id))
        controller->axis[axis] = value;
}

void PadInput::SetControllerGyro(int32_t id, const float radiansPerSecond[3], uint64_t timeUs)
{
    std::lock_guard lock(mMutex);
    Controller* controller = Find(id);
    if (controller == nullptr)
        return;
    // The first reading has no earlier time, so it sets the speed but adds no angle. A time that
    // runs backwards wraps to a huge gap and adds none either.
    const uint64_t gap = controller->lastGyroUs != 0 ? timeUs - controller->lastGyroUs : 0;
    const float seconds = gap <= kMaxGyroGapUs ? float(double(gap) / kMicrosecondsPerSecond) : 0.0f;
    controller->lastGyroUs = timeUs;
    for (int i = 0; i < 3; ++i) {
        controller->speed[i] = radiansPerSecond[i] / kRadiansPerTurn;
        // Half a turn per second over a gap of 10000 microseconds adds 0.5 * 0.01 = 0.005 turns.
        controller->angle[i] += controller->speed[i] * seconds;
    }
}

} // namespace host::window

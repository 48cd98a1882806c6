// The pad as the window's devices hold it (keyboard, game controllers,
// mouse on the lower screen), laid over the input source that was in place
// (the input script, or the neutral stub): the readers see both.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/input_script.h"

namespace host::window {

class PadInput : public InputSource {
public:
    explicit PadInput(std::shared_ptr<InputSource> below) : mBelow(std::move(below)) {}

    // Buttons are held while any device holds them; a stick or the
    // gyroscope of the window replaces the one below while it is moved.
    InputState Current() override;
    const std::shared_ptr<InputSource>& Below() const { return mBelow; }

    void SetKeyboardKey(uint32_t padKey, bool down);
    // Direction 0 up, 1 down, 2 left, 3 right.
    void SetKeyboardStick(int direction, bool down);
    void SetTouch(bool touched, uint16_t x, uint16_t y);
    bool Touched() const;
    // Lets go of every key and the touch screen (the window lost the focus).
    void ReleaseKeyboardAndTouch();

    void AddController(int32_t id, bool hasGyroscope);
    void RemoveController(int32_t id);
    void SetControllerKey(int32_t id, uint32_t padKey, bool down);
    // Left stick axes, -1 to +1, y down positive as the controller reports it.
    void SetControllerAxis(int32_t id, int axis, float value);
    // Angular speed in radians per second; the time of the reading in
    // microseconds, from which the angle grows.
    void SetControllerGyro(int32_t id, const float radiansPerSecond[3], uint64_t timeUs);

private:
    struct Controller {
        int32_t id = 0;
        uint32_t keys = 0;
        float axis[2] = {0.0f, 0.0f};
        bool hasGyroscope = false;
        float speed[3] = {0.0f, 0.0f, 0.0f}; // turns per second, the handheld's unit
        float angle[3] = {0.0f, 0.0f, 0.0f}; // turns
        uint64_t lastGyroUs = 0;
    };

    Controller* Find(int32_t id);

    const std::shared_ptr<InputSource> mBelow;
    // Guards every field below: the window's thread writes them, the
    // input readers read them.
    mutable std::mutex mMutex;
    uint32_t mKeyboardKeys = 0;
    bool mStickKeys[4] = {false, false, false, false};
    bool mTouched = false;
    uint16_t mTouchX = 0, mTouchY = 0;
    std::vector<Controller> mControllers;
};

} // namespace host::window

// Input readers over the host's input source (the input script, or a test's
// stub): every read samples the source's current state.
#include "nn/hid.h"

#include <algorithm>
#include <atomic>

#include "host/input_script.h"

namespace {

// One flag gates all the readers: before Initialize() and after Finalize(), each ReadLatest
// returns false.
std::atomic<bool> gInitialized{false};

float ClampUnit(float value)
{
    return std::clamp(value, -1.0f, 1.0f);
}

} // namespace

namespace nn::hid {
inline namespace CTR {

Result Initialize()
{
    gInitialized.store(true);
    return ResultSuccess();
}

void Finalize()
{
    gInitialized.store(false);
}

// Returns false and leaves status untouched while input is not initialised. The stick is passed on
// as the source gives it; NormalizeStick does the limiting.
bool PadReader::ReadLatest(PadStatus* status)
{
    if (!gInitialized.load())
        return false;
    // One copy serves all the fields, so the keys and the stick come from the same sample.
    const host::InputState input = host::CurrentInput();
    status->hold = input.keys;
    status->stick.x = input.stickX;
    status->stick.y = input.stickY;
    return true;
}

void PadReader::SetStickClamp(int16_t minimum, int16_t maximum)
{
    mClampMin = minimum;
    mClampMax = maximum;
}

void PadReader::SetStickClampMode(StickClampMode mode)
{
    mClampMode = mode;
}

void PadReader::SetNormalizeStickParam(float scale, float threshold)
{
    mNormalizeScale = scale;
    mNormalizeThreshold = threshold;
}

void PadReader::GetStickClamp(int16_t* minimum, int16_t* maximum) const
{
    *minimum = mClampMin;
    *maximum = mClampMax;
}

void PadReader::GetNormalizeStickParam(float* scale, float* threshold) const
{
    *scale = mNormalizeScale;
    *threshold = mNormalizeThreshold;
}

// Limits each axis separately, so (1.5, -0.25) becomes (1, -0.25), and a diagonal may reach (1,
// 1), beyond the unit circle.
void PadReader::NormalizeStick(float* x, float* y, const AnalogStickStatus& stick) const
{
    *x = ClampUnit(stick.x);
    *y = ClampUnit(stick.y);
}

bool AccelerometerReader::ReadLatest(AccelerometerStatus* status)
{
    if (!gInitialized.load())
        return false;
    const host::InputState input = host::CurrentInput();
    status->x = input.accel[0];
    status->y = input.accel[1];
    status->z = input.accel[2];
    return true;
}

// The scripted counts are already calibrated: nothing to reset.
void AccelerometerReader::ResetAxisRotation() {}

void AccelerometerReader::ResetOffset() {}

void GyroscopeReader::Reset() {}

bool GyroscopeReader::ReadLatest(GyroscopeStatus* status)
{
    if (!gInitialized.load())
        return false;
    const host::InputState input = host::CurrentInput();
    for (int axis = 0; axis < 3; ++axis) {
        status->speed[axis] = input.gyroSpeed[axis];
        status->angle[axis] = input.gyroAngle[axis];
        // The source holds the 3 by 3 matrix as one flat array, row by row: axis 1, column 2 is
        // element 1 * 3 + 2 = 5.
        for (int column = 0; column < 3; ++column)
            status->direction[axis][column] = input.gyroDirection[axis * 3 + column];
    }
    return true;
}

bool TouchPanelReader::ReadLatest(TouchPanelStatus* status)
{
    if (!gInitialized.load())
        return false;
    const host::InputState input = host::CurrentInput();
    // Without a touch both coordinates are reported as 0, so callers must check touch to tell this
    // from a real touch at (0, 0).
    status->touch = input.touched ? 1 : 0;
    status->x = input.touched ? input.touchX : 0;
    status->y = input.touched ? input.touchY : 0;
    return true;
}

// Fails when input is not initialised and also when no debug pad is present. Status keeps its old
// contents either way, so callers must check the result before using it.
bool DebugPadReader::ReadLatest(DebugPadStatus* status)
{
    if (!gInitialized.load())
        return false;
    const host::InputState input = host::CurrentInput();
    if (!input.debugPadPresent)
        return false;
    status->hold = input.debugPadKeys;
    // Both sticks are limited to -1..1 during the read, whereas PadReader::ReadLatest leaves that
    // to a separate call.
    status->leftStickX = ClampUnit(input.debugStickL[0]);
    status->leftStickY = ClampUnit(input.debugStickL[1]);
    status->rightStickX = ClampUnit(input.debugStickR[0]);
    status->rightStickY = ClampUnit(input.debugStickR[1]);
    return true;
}

namespace detail {

bool IsInitialized()
{
    return gInitialized.load();
}

} // namespace detail
} // namespace CTR
} // namespace nn::hid

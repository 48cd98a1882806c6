// Input devices: buttons and circle pad, accelerometer, gyroscope, touch
// panel and the development debug pad. Each reader samples the device when
// asked; nothing is read before Initialize or after Finalize.
#pragma once

#include <cstdint>

#include "nn/result.h"

namespace nn::hid {
inline namespace CTR {

Result Initialize();
void Finalize();

// Circle pad position. On this host the value arrives already normalised
// (-1 to +1); NormalizeStick applies the clamp to that range.
struct AnalogStickStatus {
    float x = 0.0f;
    float y = 0.0f;
};

struct PadStatus {
    uint32_t hold = 0; // bits: A 0, B 1, SELECT 2, START 3, right 4, left 5, up 6, down 7, R 8, L 9, X 10, Y 11
    AnalogStickStatus stick;
};

enum StickClampMode : int32_t {
    STICK_CLAMP_MODE_CIRCLE = 0,
    STICK_CLAMP_MODE_CROSS = 1,
    STICK_CLAMP_MODE_MINIMUM = 2,
};

class PadReader {
public:
    // False when the input service is not initialised.
    bool ReadLatest(PadStatus* status);

    void SetStickClamp(int16_t minimum, int16_t maximum);
    void SetStickClampMode(StickClampMode mode);
    void SetNormalizeStickParam(float scale, float threshold);
    void GetStickClamp(int16_t* minimum, int16_t* maximum) const;
    StickClampMode GetStickClampMode() const { return mClampMode; }
    void GetNormalizeStickParam(float* scale, float* threshold) const;

    // The stick as two values in [-1, +1], up positive.
    void NormalizeStick(float* x, float* y, const AnalogStickStatus& stick) const;

private:
    int16_t mClampMin = 0;
    int16_t mClampMax = 0;
    StickClampMode mClampMode = STICK_CLAMP_MODE_CIRCLE;
    float mNormalizeScale = 1.0f;
    float mNormalizeThreshold = 0.0f;
};

// Raw counts.
struct AccelerometerStatus {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

class AccelerometerReader {
public:
    bool ReadLatest(AccelerometerStatus* status);
    void ResetAxisRotation();
    void ResetOffset();
};

// Angular speed, angle and the direction matrix (rows).
struct GyroscopeStatus {
    float speed[3] = {0.0f, 0.0f, 0.0f};
    float angle[3] = {0.0f, 0.0f, 0.0f};
    float direction[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// Works with the accelerometer reader it was created for.
class GyroscopeReader {
public:
    explicit GyroscopeReader(AccelerometerReader* accelerometer) : mpAccelerometer(accelerometer) {}
    void Reset();
    bool ReadLatest(GyroscopeStatus* status);
    AccelerometerReader* GetAccelerometerReader() const { return mpAccelerometer; }

private:
    AccelerometerReader* mpAccelerometer;
};

// Screen pixels (x 0-319, y 0-239); both 0 while the screen is not touched.
struct TouchPanelStatus {
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t touch = 0;
};

class TouchPanelReader {
public:
    bool ReadLatest(TouchPanelStatus* status);
};

struct DebugPadStatus {
    uint32_t hold = 0; // bits: up 0x1, left 0x2, ZR 0x4, X 0x8, A 0x10, Y 0x20, B 0x40, ZL 0x80,
                       // R 0x200, plus 0x400, HOME 0x800, minus 0x1000, L 0x2000, down 0x4000, right 0x8000
    float leftStickX = 0.0f;
    float leftStickY = 0.0f;
    float rightStickX = 0.0f;
    float rightStickY = 0.0f;
};

class DebugPadReader {
public:
    // False while no debug pad is connected.
    bool ReadLatest(DebugPadStatus* status);
};

namespace detail {
// Whether Initialize ran without a Finalize since.
bool IsInitialized();
} // namespace detail

} // namespace CTR
} // namespace nn::hid

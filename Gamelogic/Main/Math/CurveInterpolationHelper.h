#pragma once

#include "Engine/Resources/ResourceHandle.h"

// A timed blend from a start value to an end value, shaped by a curve
// resource over [0, 1]. Idle until started; holds the end value once the
// duration has passed.
class CurveInterpolationHelper {
public:
    CurveInterpolationHelper() = default;

    void SetCurve(ResourceHandle curve) { mhCurve = curve; }
    void StartInterpolation(float duration, float startValue, float endValue);
    // Advances by dt and returns the shaped value; 0 while idle.
    float UpdateInterpolation(float dt);
    bool IsIdle() const { return mfDuration < 0.0f; }
    // Retargets a running blend; its timing is kept.
    void SetEndValue(float endValue) { mfEndValue = endValue; }
    float GetDuration() const { return mfDuration; }
    float GetEndValue() const { return mfEndValue; }

private:
    static constexpr float kfIdle = -1.0f;

    float mfDuration = kfIdle;
    float mfElapsed = 0.0f;
    ResourceHandle mhCurve = 0;
    float mfEndValue = 0.0f;
    float mfStartValue = 0.0f;
};

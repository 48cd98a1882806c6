/*
 * Blends a value over time: starting records the range and clears the clock, and an update maps
 * the elapsed fraction through the curve.
 */
#include "Gamelogic/Main/Math/CurveInterpolationHelper.h"

#include "Engine/GameLogic/GLAPICurve.h"

void CurveInterpolationHelper::StartInterpolation(float duration, float startValue, float endValue)
{
    mfDuration = duration;
    mfStartValue = startValue;
    mfEndValue = endValue;
    mfElapsed = 0.0f;
}

float CurveInterpolationHelper::UpdateInterpolation(float dt)
{
    if (IsIdle())
        return 0.0f;
    mfElapsed += dt;
    if (mfElapsed > mfDuration)
        return mfEndValue;
    // Without the curve API the shape is 0, which holds the start value.
    const float shape = gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(mhCurve, mfElapsed / mfDuration) : 0.0f;
    return mfStartValue + (mfEndValue - mfStartValue) * shape;
}

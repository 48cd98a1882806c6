/*
 * Each update turns the time since the last press into a rate, the rate into a phase and a speed,
 * and moves a clamped target that the progress then chases. The ring of press times serves only
 * the per-second count, which therefore cannot exceed 30.
 */
#include "Gamelogic/BaseGameplay/Helper/ButtonMashingHelper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIInput.h"

ButtonMashingHelper::ButtonMashingHelper()
{
    std::fill(std::begin(mafPressTimes), std::end(mafPressTimes), -FLT_MAX);
}

bool ButtonMashingHelper::ReadPress() const
{
    if (gpAPIInput == nullptr)
        return false;
    const uint32_t mask = gpAPIInput->GetInputMask();
    if (!mbAnyInput)
        return gpAPIInput->IsInputDown(muiInput, mask);
    for (uint32_t input = 0; input < kInputCount; ++input) {
        if (gpAPIInput->IsInputDown(input, mask))
            return true;
    }
    return false;
}

float ButtonMashingHelper::UpdateButtonMashing(float dt)
{
    mfTimeSincePress += dt;
    mfTotalTime += dt;
    const bool pressed = ReadPress();
    if (pressed) {
        BU_ASSERT(muiNextPressSlot < kPressRingSize, "press slot out of the ring");
        mafPressTimes[muiNextPressSlot] = mfTotalTime;
        muiNextPressSlot = (muiNextPressSlot + 1) % kPressRingSize;
    }
    const float rate = 1.0f / mfTimeSincePress;
    float speed = mfSlowSpeed;
    // Below the slow rate the target drifts with time, not presses; a negative slow speed drains
    // it, hence the fabs on the step.
    float change = mfSlowSpeed * dt;
    if (rate <= mfSlowRate) {
        muiPhase = PHASE_SLOW;
    } else {
        if (rate >= mfFastRate) {
            muiPhase = PHASE_FAST;
            speed = mfFastSpeed;
        } else {
            muiPhase = PHASE_MEDIUM;
            // Reached only when the slow rate is below the fast rate, so the divisor is above
            // zero.
            speed = mfMediumSpeed + (rate - mfSlowRate) / (mfFastRate - mfSlowRate) * (mfFastSpeed - mfMediumSpeed);
        }
        // A press pays for the whole gap before it: 0.2 s at speed 25 adds 5.
        change = pressed ? speed * mfTimeSincePress : 0.0f;
    }
    if (pressed)
        mfTimeSincePress = 0.0f;
    // Timers and the press ring keep running while frozen; only target and progress stand still.
    if (mbFrozen)
        return mfProgress;
    mfTarget = std::clamp(mfTarget + change, mfMinimum, mfMaximum);
    const float step = std::fabs(speed * dt);
    if (std::fabs(mfTarget - mfProgress) <= step)
        mfProgress = mfTarget;
    else
        mfProgress += mfTarget > mfProgress ? step : -step;
    return mfProgress;
}

uint32_t ButtonMashingHelper::GetMashingInputBySec() const
{
    const float since = mfTotalTime - kRateWindow;
    uint32_t count = 0;
    for (float time : mafPressTimes)
        count += time >= since ? 1 : 0;
    return count;
}

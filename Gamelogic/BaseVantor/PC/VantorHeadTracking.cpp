/*
 * Keeps the latest look-at target with its two values and marks, through two states, whether that
 * target is current or being let go. The step and enter callbacks are empty, so the states do no
 * work themselves.
 */
#include "Gamelogic/BaseVantor/PC/VantorHeadTracking.h"

VantorHeadTracking::VantorHeadTracking() : VantorBaseModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&VantorHeadTracking::UpdateNothing),
               static_cast<TransitionFn>(&VantorHeadTracking::EnterNothing), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_FADEOUT, static_cast<StepFn>(&VantorHeadTracking::UpdateNothing), nullptr,
               static_cast<TransitionFn>(&VantorHeadTracking::EnterNothing), nullptr, nullptr, nullptr, kNoState);
}

// Every action counts as handled; none changes the module.
uint32_t VantorHeadTracking::HandleAction(const ActionContext*)
{
    return 1;
}

void VantorHeadTracking::SetTarget(const PositionHelper& target, float value1, float value2)
{
    mTarget = target;
    mfValue1 = value1;
    mfValue2 = value2;
    SetNextState(STATE_ACTIVE, 0);
}

// Outside the active state a clear requests nothing. The stored target and values are left as they
// were.
void VantorHeadTracking::ClearTarget()
{
    if (GetCurrentState(0) == STATE_ACTIVE)
        SetNextState(STATE_FADEOUT, 0);
}

void VantorHeadTracking::UpdateNothing(float) {}

void VantorHeadTracking::EnterNothing(uint32_t) {}

/*
 * Keeps the tick rate and its inverse together, so timers convert ticks by multiplying instead of
 * dividing.
 */
#include "BaseUtils/BUTimerBC.h"

namespace {
constexpr float kSystemTickFrequency = 268111856.0f;
}

float BUTimerBC::sfFrequency = kSystemTickFrequency;
float BUTimerBC::sfInvFrequency = 1.0f / kSystemTickFrequency;

void BUTimerBC::SetFrequency(float ticksPerSecond)
{
    sfFrequency = ticksPerSecond;
    sfInvFrequency = 1.0f / ticksPerSecond;
}

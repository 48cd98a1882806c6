/*
 * Builds a foliage object with its default sphere and moves its two sway phases on by the frame
 * time, each at its own rate.
 */
#include "Engine/Graphics/FX/GRFoliageBC.h"

namespace {

constexpr float kSwayBase = 0.5f;
constexpr float kSwayRateA = 1.9f;
constexpr float kSwayRateB = 6.0f;
constexpr float kFullTurn = 6.2831855f;

float Advance(float phase, float step)
{
    phase += step;
    // 6.3 comes back as about 0.0168.
    return phase > kFullTurn ? phase - kFullTurn : phase;
}

} // namespace

GRFoliageBC::GRFoliageBC() : mSphere(BUVector3(0.0f, 0.0f, 0.0f), kDefaultRadius) {}

void GRFoliageBC::Sway(float dt)
{
    const float step = (mfSwaySpeed + kSwayBase) * dt;
    mfSwayPhaseA = Advance(mfSwayPhaseA, step * kSwayRateA);
    mfSwayPhaseB = Advance(mfSwayPhaseB, step * kSwayRateB);
}

/*
 * Keeps a camera's lights in one growable array per kind, each with its own limit. Clear empties
 * them for a refill and Append then adds lights one by one.
 */
#include "Engine/Graphics/Lights/GRCameraLights.h"

namespace {

// The global arrays start small and grow by 4, the visible ones by 16.
constexpr unsigned kSmallStep = 4;
constexpr unsigned kLargeStep = 16;

constexpr unsigned StepOf(unsigned array)
{
    // Depends on the enum order: the kinds before kPoint take the small step.
    return array < GRCameraLights::kPoint ? kSmallStep : kLargeStep;
}

} // namespace

GRCameraLights::GRCameraLights()
    : maArrays{{StepOf(kAmbient), StepOf(kAmbient), false},       {StepOf(kGlobalB), StepOf(kGlobalB), false},
               {StepOf(kDirectional), StepOf(kDirectional), false}, {StepOf(kPoint), StepOf(kPoint), false},
               {StepOf(kSpot), StepOf(kSpot), false},             {StepOf(kBox), StepOf(kBox), false}}
{
}

void GRCameraLights::SetLimits(const uint32_t (&limits)[kArrayCount])
{
    for (unsigned array = 0; array < kArrayCount; ++array)
        mauiLimits[array] = limits[array];
}

void GRCameraLights::Clear()
{
    for (BUArray<GRLight>& array : maArrays)
        array.SetCount(0);
}

bool GRCameraLights::Append(Array array, const GRLight& light)
{
    BUArray<GRLight>& lights = maArrays[array];
    const unsigned count = lights.GetCount();
    if (count >= mauiLimits[array])
        return false;
    lights.SetCount(count + 1);
    // Reads the count back to notice an array that did not grow, so the light is written only to a
    // slot that exists.
    if (lights.GetCount() != count + 1)
        return false;
    lights[count] = light;
    return true;
}

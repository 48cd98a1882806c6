/*
 * Stores a motion-trail type's values, derives a frame capacity between 1 and 1024 from them and
 * passes it to the trail manager when there is one.
 */
#include "Engine/Resources/RZMotionTrailStandIn.h"

#include <algorithm>

#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"

RZMotionTrail::RZMotionTrail(unsigned int nameCRC) : RZResource(CM_RESOURCE_MOTION_TRAIL, nameCRC, true) {}

uint32_t RZMotionTrail::ComputeCapacity(const Values& values)
{
    float frames = values.frameLife * values.sampleFrequency;
    if (values.flags & kFlagDistanceSampling)
        frames = values.sampleFrequency *
                 (values.samplingDistance != 0.0f ? values.samplingDistance : kDefaultSamplingDistance);
    // Refuses negative and NaN products, and keeps the product countable.
    const float bounded = frames > 0.0f ? std::min(frames, float(kMaxCapacity)) : 0.0f;
    // With distance sampling, frequency 2 and a sampling distance of 0, this gives 2 * 100 + 1 =
    // 201 frames without super samples.
    const uint64_t count = (uint64_t(bounded) + 1) * (uint64_t(values.superSamples) + 1);
    return uint32_t(std::min<uint64_t>(count, kMaxCapacity));
}

void RZMotionTrail::SetValues(const Values& values)
{
    mValues = values;
    const uint32_t capacity = ComputeCapacity(values);
    // Taken before muiCapacity is replaced, otherwise no change would ever be reported.
    const bool changed = capacity != muiCapacity;
    muiCapacity = capacity;
    if (gpMotionTrailMgrPtr != nullptr)
        gpMotionTrailMgrPtr->InitMotionTrails(GetHandle(), muiCapacity, changed);
}

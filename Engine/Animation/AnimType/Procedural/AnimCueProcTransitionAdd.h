// The play record of an additive transition: the difference between the
// current pose and a reference cue's pose becomes an additive pose that
// fades out, optionally along a curve.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Resources/ResourceHandle.h"

struct AnimCueProcTransitionAdd : AnimCueProcParams {
    AnimCueProcTransitionAdd() : AnimCueProcParams(ANRecordTag::kProcTransitionAdd, sizeof(AnimCueProcTransitionAdd))
    {
        muiWord = kDefaultWord;
    }

    ResourceHandle muiReference = kNoResourceHandle;
    ResourceHandle muiCurve = kNoResourceHandle;
};
static_assert(sizeof(AnimCueProcTransitionAdd) == 64);

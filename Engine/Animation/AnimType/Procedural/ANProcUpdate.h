// What one evaluation of a procedural is given: when it runs, the time
// step, the cue weight, the pose it works from and where it writes.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct ANAnimBuffer;

struct ANProcUpdate {
    // Phase flags.
    static constexpr uint32_t kAfterPhysics = 0x1;
    static constexpr uint32_t kEvaluated = 0x2;
    static constexpr uint32_t kBeforePhysics = 0x4;
    static constexpr uint32_t kPhaseTree = kEvaluated;
    static constexpr uint32_t kPhasePost = kEvaluated | kAfterPhysics;
    static constexpr uint32_t kPhasePre = kEvaluated | kBeforePhysics;

    uint32_t muiPhase;
    float mfStep;
    float mfWeight;
    ANAnimBuffer* mpInput;
    ANAnimBuffer* mpOutput;
};

// An aim kept between evaluations: the unit direction and where it starts.
struct ANProcTargetSaved {
    BUVector3 mDirection{0.0f, 0.0f, 1.0f};
    BUVector3 mOrigin{0.0f, 0.0f, 0.0f};
};

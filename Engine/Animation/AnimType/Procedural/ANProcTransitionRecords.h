// The play records of the procedural transitions, shared with game code:
// the procedural head (its constraint set unused), then the kind's fields.
// A transition plays a destination animation while it fades out of a pose
// computed once, at the request. Sizes are those of these structs; the
// arrays they point to belong to the caller and are read at the request.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransition.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionAdd.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"

// The object is set on the ground under the anchor bone, and the animation
// of the destination whose first pose is nearest the current one plays.
struct AnimCueProcTransitionAuto : AnimCueProcParams {
    AnimCueProcTransitionAuto() : AnimCueProcParams(ANRecordTag::kProcTransitionAuto, sizeof(AnimCueProcTransitionAuto))
    {
    }

    uint32_t muiAnchorBone = AnimCuePlayParams::kNoBone;
};

static_assert(sizeof(AnimCueProcTransitionAuto) == 60);

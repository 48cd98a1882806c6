// The play record of a transition into a frozen pose: the object's current
// bone transforms, minus the listed bones, held while the destination cue
// resource fades in.
#pragma once

#include <cstdint>

#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Resources/ResourceHandle.h"

struct AnimCueProcTransition : AnimCueProcParams {
    AnimCueProcTransition() : AnimCueProcParams(ANRecordTag::kProcTransition, sizeof(AnimCueProcTransition))
    {
        muiWord = kDefaultWord;
    }

    ResourceHandle muiDestination = kNoResourceHandle;
    float mfDuration = 0.0f;
    uint8_t mucKind = kTransitionBlendEnded;
    uint8_t maucPadding[3] = {};
    // Bone indices left out of the frozen pose.
    const uint32_t* mpBones = nullptr;
    uint32_t muiBoneCount = 0;
};

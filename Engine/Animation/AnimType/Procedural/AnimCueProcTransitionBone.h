// The play record of a bone-placement transition: the object jumps to the
// target transform while its bones stay where they are in the world, except
// the listed bones, which are carried to the world transforms given.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"

struct AnimTransBone;

struct AnimCueProcTransitionBone : AnimCueProcParams {
    // Play flag passed on as the third flag of the object's placement.
    static constexpr uint32_t kFlagPlaceThird = 0x200000;

    AnimCueProcTransitionBone() : AnimCueProcParams(ANRecordTag::kProcTransitionBone, sizeof(AnimCueProcTransitionBone))
    {
        muiWord = kDefaultWord;
    }

    BUMatrix3 mTargetOrientation{};
    BUVector3 mTargetPosition{0.0f, 0.0f, 0.0f};
    uint32_t muiBoneCount = 0;
    const AnimTransBone* mpBones = nullptr;
};

// The play records of the procedural transitions, shared with game code:
// the procedural head (its constraint set unused), then the kind's fields.
// A transition plays a destination animation while it fades out of a pose
// computed once, at the request. Sizes are those of these structs; the
// arrays they point to belong to the caller and are read at the request.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"

// The bones as they stand, less a list of bones, frozen.
struct AnimCueProcTransition : AnimCueProcParams {
    AnimCueProcTransition() : AnimCueProcParams(ANRecordTag::kProcTransition, sizeof(AnimCueProcTransition)) {}

    ResourceHandle muiDestination = kNoResourceHandle;
    // Seconds, above 0.
    float mfTime = 0.0f;
    // 2 or 4; any other kind is written back as 4.
    uint8_t mucKind = AnimCueParams::kTransitionFreezeEnded;
    uint8_t maucPad[3] = {};
    // Bones left out of the frozen pose.
    const uint32_t* mpBones = nullptr;
    uint32_t muiBoneCount = 0;
};

// A bone placed at a world matrix by the bone-placement transition.
struct AnimTransBone {
    uint32_t muiBone;
    BUVector3 mX;
    BUVector3 mY;
    BUVector3 mZ;
    BUVector3 mPosition;
};

// The object jumps to a matrix while every bone keeps its place in the
// world, except the listed bones, which take the given world matrices. The
// destination, the kind and the time are the play fields'.
struct AnimCueProcTransitionBone : AnimCueProcParams {
    // Play flag passed on as the third flag of the object's placement.
    static constexpr uint32_t kFlagPlaceThird = 0x200000;

    AnimCueProcTransitionBone() : AnimCueProcParams(ANRecordTag::kProcTransitionBone, sizeof(AnimCueProcTransitionBone))
    {
        muiWord = AnimCuePlayParams::kDefaultWord;
    }

    BUVector3 mX{0.0f, 0.0f, 0.0f};
    BUVector3 mY{0.0f, 0.0f, 0.0f};
    BUVector3 mZ{0.0f, 0.0f, 0.0f};
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint32_t muiBoneCount = 0;
    const AnimTransBone* mpBones = nullptr;
};

// The object is set on the ground under the anchor bone, and the animation
// of the destination whose first pose is nearest the current one plays.
struct AnimCueProcTransitionAuto : AnimCueProcParams {
    AnimCueProcTransitionAuto() : AnimCueProcParams(ANRecordTag::kProcTransitionAuto, sizeof(AnimCueProcTransitionAuto))
    {
    }

    uint32_t muiAnchorBone = AnimCuePlayParams::kNoBone;
};

// The difference between the current pose and a reference pose is added
// on top of the destination, fading out (through a curve when one is given).
struct AnimCueProcTransitionAdd : AnimCueProcParams {
    AnimCueProcTransitionAdd() : AnimCueProcParams(ANRecordTag::kProcTransitionAdd, sizeof(AnimCueProcTransitionAdd))
    {
    }

    // An animation-cue resource; none: the destination's animation.
    ResourceHandle muiReference = kNoResourceHandle;
    ResourceHandle muiCurve = kNoResourceHandle;
};

static_assert(sizeof(AnimTransBone) == 52);
static_assert(sizeof(AnimCueProcTransitionAuto) == 60);
static_assert(sizeof(AnimCueProcTransitionAdd) == 64);

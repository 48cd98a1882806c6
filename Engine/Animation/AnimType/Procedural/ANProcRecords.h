// The play records of the procedural kinds, shared with game code: the cue
// play fields, the skeleton's constraint set, then the kind's own fields.
// Kinds that take several records (bone track, multi-bone track, IK) get
// them as one array of full records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/ProceduralTarget.h"

// The head every procedural record starts with.
struct AnimCueProcParams : AnimCuePlayParams {
    static constexpr int32_t kNoConstraintSet = -1;

    explicit AnimCueProcParams(uint32_t tag = ANRecordTag::kProcPhoneme, uint32_t size = 56)
    {
        mHeader = {tag, size};
        muiWord = 0;
    }

    // Read from the first record only.
    int32_t miConstraintSet = kNoConstraintSet;
};

struct AnimCueProcBoneTrack : AnimCueProcParams {
    static constexpr unsigned int kMaxRecords = 4;

    AnimCueProcBoneTrack() : AnimCueProcParams(ANRecordTag::kProcBoneTrack, 96) {}

    uint32_t muiTrackBone = AnimCuePlayParams::kNoBone;
    // A child whose direction is aimed when the bone has no constraint;
    // 255 aims the bone's x axis.
    uint32_t muiAimBone = AnimCuePlayParams::kNoBone;
    ProceduralTarget mTarget;
};

struct AnimCueProcMultiBoneTrack : AnimCueProcParams {
    static constexpr uint32_t kMaxChain = 4;

    AnimCueProcMultiBoneTrack() : AnimCueProcParams(ANRecordTag::kProcMultiBoneTrack, 96) {}

    uint32_t muiLastBone = AnimCuePlayParams::kNoBone;
    uint32_t muiChainLength = 1;
    ProceduralTarget mTarget;
};

struct AnimCueProcBanking : AnimCueProcParams {
    // Leans.
    static constexpr uint32_t kLeanBank = 0x1;
    static constexpr uint32_t kLeanPitch = 0x2;

    AnimCueProcBanking() : AnimCueProcParams(ANRecordTag::kProcBanking, 76) {}

    uint32_t muiLeanBone = AnimCuePlayParams::kNoBone;
    uint32_t muiLeans = kLeanBank | kLeanPitch;
    // Radians a second.
    float mfMaxTurnRate = 0.19634955f;
    float mfMaxPitch = 0.7853982f;
    float mfMaxBank = 0.7853982f;
};

// The user kind's record: the head alone, or with the message id.
struct AnimCueProcUser : AnimCueProcParams {
    AnimCueProcUser() : AnimCueProcParams(ANRecordTag::kProcUser, 60) {}

    uint32_t muiMessageId = 0;
};

struct AnimCueProcIK : AnimCueProcParams {
    AnimCueProcIK() : AnimCueProcParams(ANRecordTag::kProcIK, 92) {}

    // Its parent is the middle bone, the parent's parent the upper one.
    uint32_t muiEndBone = AnimCuePlayParams::kNoBone;
    ProceduralTarget mTarget;
};

struct AnimCueProcAutoAdd : AnimCueProcParams {
    static constexpr unsigned int kSlots = 4;
    // Slots.
    static constexpr unsigned int kSlotSidePlusX = 0;
    static constexpr unsigned int kSlotSideMinusX = 1;
    static constexpr unsigned int kSlotUp = 2;
    static constexpr unsigned int kSlotDown = 3;
    // Targeting offset modes.
    static constexpr uint8_t kOffsetNone = 0;
    static constexpr uint8_t kOffsetObject = 1;
    static constexpr uint8_t kOffsetWorld = 2;
    static constexpr uint8_t kOffsetBone = 3;
    // Options.
    static constexpr uint32_t kOptionForwardX = 0x1;
    // The older record ends before the offset mode and the options.
    static constexpr uint32_t kShortSize = 140;

    struct Slot {
        ResourceHandle muiAnimation = kNoResourceHandle;
        // Radians at which the animation plays at full strength.
        float mfFullAngle = 1.5707964f;
    };

    AnimCueProcAutoAdd() : AnimCueProcParams(ANRecordTag::kProcAutoAdd, 144) {}

    Slot maSlots[kSlots];
    float mafTargetingOffset[3] = {};
    uint32_t muiTargetingBone = AnimCuePlayParams::kNoBone;
    ProceduralTarget mTarget;
    uint8_t mucOffsetMode = kOffsetNone;
    uint8_t maucPad[3] = {};
    uint32_t muiOptions = 0;
};

struct AnimCueProcAutoAddInertia : AnimCueProcParams {
    // Options.
    static constexpr uint32_t kOptionReverse = 0x1;
    static constexpr uint32_t kOptionKeepLast = 0x2;

    AnimCueProcAutoAddInertia() : AnimCueProcParams(ANRecordTag::kProcAutoAddInertia, 76) {}

    // Forward, back, +x side, -x side.
    ResourceHandle mauiReactions[AnimCueProcAutoAdd::kSlots] = {kNoResourceHandle, kNoResourceHandle,
                                                                kNoResourceHandle, kNoResourceHandle};
    uint32_t muiOptions = 0;
};

// Field offsets are checked by the tests (the records derive from the cue
// play record, so offsetof does not apply).
static_assert(sizeof(AnimCueProcParams) == 56);
static_assert(sizeof(AnimCueProcBoneTrack) == 96);
static_assert(sizeof(AnimCueProcMultiBoneTrack) == 96);
static_assert(sizeof(AnimCueProcBanking) == 76);
static_assert(sizeof(AnimCueProcUser) == 60);
static_assert(sizeof(AnimCueProcIK) == 92);
static_assert(sizeof(AnimCueProcAutoAdd) == 144);
static_assert(sizeof(AnimCueProcAutoAddInertia) == 76);

// The animation parameter records game code and the engine pass each other:
// every one starts with a tag (0xd4e5 above the record kind) and its size in
// bytes, so one pointer carries any of them and a copy needs only the size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

namespace ANRecordTag {
constexpr uint32_t kFamily = 0xd4e50000u;
constexpr uint32_t kFamilyMask = 0xFFFF0000u;
constexpr uint32_t kCueGet = 0xd4e50000u;
constexpr uint32_t kBlenderFade = 0xd4e50001u;
constexpr uint32_t kBlenderGet = 0xd4e50003u;
constexpr uint32_t kCueParams = 0xd4e50004u;
constexpr uint32_t kCuePlay = 0xd4e50005u;
constexpr uint32_t kCueEnd = 0xd4e50006u;
constexpr uint32_t kStopTransition = 0xd4e50007u;
constexpr uint32_t kCuePlayLike = 0xd4e50008u;
// Procedural plays: the kinds, then the transitions into a computed pose.
constexpr uint32_t kProcBoneTrack = 0xd4e50009u;
constexpr uint32_t kProcIK = 0xd4e5000au;
constexpr uint32_t kProcBanking = 0xd4e5000bu;
// The inertia procedural's play record; a call with it is never recorded.
constexpr uint32_t kProcInertia = 0xd4e5000cu;
constexpr uint32_t kProcAutoAdd = 0xd4e5000du;
constexpr uint32_t kProcAutoAddInertia = 0xd4e5000eu;
// A transition tag no kind answers: its play fails.
constexpr uint32_t kProcTransitionNone = 0xd4e5000fu;
constexpr uint32_t kProcMultiBoneTrack = 0xd4e50010u;
constexpr uint32_t kProcTransition = 0xd4e50011u;
constexpr uint32_t kFade = 0xd4e50012u;
constexpr uint32_t kProcUserMsg = 0xd4e50014u;
constexpr uint32_t kProcUser = 0xd4e50015u;
constexpr uint32_t kProcTransitionBone = 0xd4e50016u;
constexpr uint32_t kSyncPlay = 0xd4e50017u;
constexpr uint32_t kProcPhoneme = 0xd4e50018u;
constexpr uint32_t kProcTransitionAdd = 0xd4e50019u;
constexpr uint32_t kProcTransitionAuto = 0xd4e5001au;
} // namespace ANRecordTag

struct AnimRecordHeader {
    uint32_t muiTag;
    uint32_t muiSize;
};

// Selects a cue (or, with its own tag, a blender) of a tree; tree 0 is the
// object's own.
struct AnimCueGetParams {
    AnimRecordHeader mHeader{ANRecordTag::kCueGet, 16};
    uint32_t muiTree = 0;
    uint32_t muiNameCRC = 0;
};

struct BlenderGetParams {
    AnimRecordHeader mHeader{ANRecordTag::kBlenderGet, 16};
    uint32_t muiTree = 0;
    uint32_t muiNameCRC = 0;
};

// A fade of a blender's weight or of an additive factor.
struct BlenderFadeParams {
    AnimRecordHeader mHeader{ANRecordTag::kBlenderFade, 20};
    // Bits 24 to 28 become the blender's fade flags.
    uint32_t muiFlags = 0;
    float mfTarget = 0.0f;
    float mfTime = 0.0f;
};

struct AnimFade {
    AnimRecordHeader mHeader{ANRecordTag::kFade, 20};
    uint32_t muiFlags = 0;
    float mfTarget = 0.0f;
    float mfTime = 0.0f;
};

// The fields every play record shares.
struct AnimCueParams {
    // Play flags.
    static constexpr uint32_t kLoop = 0x1;
    static constexpr uint32_t kKeepBuffer = 0x2;
    static constexpr uint32_t kHold = 0x8;
    static constexpr uint32_t kNotifyEnd = 0x10;
    static constexpr uint32_t kSameIndex = 0x200;
    static constexpr uint32_t kStopTransitionMsg = 0x1000;
    static constexpr uint32_t kMeasuredTime = 0x2000;
    static constexpr uint32_t kLoopSame = 0x4000;
    static constexpr uint32_t kStartRatio = 0x8000;
    static constexpr uint32_t kCutsceneKeys = 0x10000;
    static constexpr uint32_t kNoWrap = 0x20000;
    // Transition flags.
    static constexpr uint32_t kTransitionRatio = 0x4;
    static constexpr uint32_t kDefaultTransitionFlags = 3;
    // Transition kinds that change when the animation left has already ended.
    static constexpr uint8_t kTransitionBlend = 1;
    static constexpr uint8_t kTransitionBlendEnded = 2;
    static constexpr uint8_t kTransitionFreeze = 3;
    static constexpr uint8_t kTransitionFreezeEnded = 4;

    // The kind a transition takes when the animation it leaves has ended.
    static uint8_t EndedTransition(uint8_t kind)
    {
        if (kind == kTransitionBlend)
            return kTransitionBlendEnded;
        return kind == kTransitionFreeze ? kTransitionFreezeEnded : kind;
    }

    AnimRecordHeader mHeader{ANRecordTag::kCueParams, 44};
    uint32_t muiFlags = 0;
    ResourceHandle muiCue = kNoResourceHandle;
    uint32_t muiReserved = 0;
    float mfStartTime = 0.0f;
    float mfSpeed = 1.0f;
    float mfWeight = 1.0f;
    uint8_t mucTransition = 0;
    uint8_t maucReserved[3] = {};
    float mfTransitionTime = 0.0f;
    uint32_t muiTransitionFlags = kDefaultTransitionFlags;
};

struct AnimCuePlayParams : AnimCueParams {
    static constexpr uint32_t kDefaultWord = 5;
    static constexpr uint32_t kNoBone = 255;

    AnimCuePlayParams() { mHeader = {ANRecordTag::kCuePlay, 52}; }

    uint32_t muiWord = kDefaultWord;
    // Read from the low byte.
    uint32_t muiBone = kNoBone;
};

// Message 0, sent when a cue's animation ends; the receiver may name the
// next cue to play.
struct AnimCueEnd_MsgData : AnimCueParams {
    AnimCueEnd_MsgData() { mHeader = {ANRecordTag::kCueEnd, 64}; }

    uint32_t muiCueName = 0;
    uint32_t muiTreeName = 0;
    uint32_t muiZero = 0;
    ResourceHandle muiNextCue = kNoResourceHandle;
    ResourceHandle muiEndedAnim = kNoResourceHandle;

    // Whether what the receiver played, a cue or a bare animation, is what
    // ended: a cue names itself in muiCue and the animation it played in
    // muiEndedAnim.
    bool Ended(ResourceHandle played) const
    {
        return played != kNoResourceHandle && (muiCue == played || muiEndedAnim == played);
    }
};

// Message 118, sent when a transition into an animation with play flag
// 0x1000 ends.
struct AnimCueStopTransition_MsgData {
    AnimRecordHeader mHeader{ANRecordTag::kStopTransition, 24};
    uint32_t muiCueName = 0;
    uint32_t muiTreeName = 0;
    ResourceHandle muiCue = kNoResourceHandle;
    uint32_t muiFlags = 0;
};

// Play on a cue, starting from the pose of the cue the embedded selector names.
struct AnimCueSyncPlayParams : AnimCuePlayParams {
    AnimCueSyncPlayParams() { mHeader = {ANRecordTag::kSyncPlay, 68}; }

    AnimCueGetParams mSource;
};

static_assert(sizeof(AnimCueGetParams) == 16 && offsetof(AnimCueGetParams, muiNameCRC) == 12);
static_assert(sizeof(BlenderGetParams) == 16 && offsetof(BlenderGetParams, muiNameCRC) == 12);
static_assert(sizeof(BlenderFadeParams) == 20 && offsetof(BlenderFadeParams, mfTime) == 16);
static_assert(sizeof(AnimFade) == 20 && offsetof(AnimFade, mfTime) == 16);
static_assert(sizeof(AnimCueParams) == 44);
static_assert(offsetof(AnimCueParams, muiFlags) == 8 && offsetof(AnimCueParams, muiCue) == 12);
static_assert(offsetof(AnimCueParams, mfStartTime) == 20 && offsetof(AnimCueParams, mfSpeed) == 24);
static_assert(offsetof(AnimCueParams, mfWeight) == 28 && offsetof(AnimCueParams, mucTransition) == 32);
static_assert(offsetof(AnimCueParams, mfTransitionTime) == 36 && offsetof(AnimCueParams, muiTransitionFlags) == 40);
// The derived records add their fields right after the shared 44 bytes.
static_assert(sizeof(AnimCuePlayParams) == 52);
static_assert(sizeof(AnimCueEnd_MsgData) == 64);
static_assert(sizeof(AnimCueSyncPlayParams) == 68);
static_assert(sizeof(AnimCueStopTransition_MsgData) == 24 && offsetof(AnimCueStopTransition_MsgData, muiFlags) == 20);

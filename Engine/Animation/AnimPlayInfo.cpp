/*
 * Turns a play request into the animation, values and transition a cue will start with.
 * ValidateAnimCue frees the old state, picks an animation from the cue resource through
 * ANValidation, takes the values, finds the sync source and last works out the transition, which
 * needs the duration and start time found before it. ValidateCutscene takes a directly named
 * animation instead, and a loop replay chooses again from the cue's current resource. While mbOwns
 * is set, Free and the destructor release both resources; a successful check clears it, so the
 * references still held are not released here.
 */
#include "Engine/Animation/AnimPlayInfo.h"

#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZResource.h"

namespace {

// A transition is cut short of the new animation's end by this much.
constexpr float kTransitionEndMargin = 0.99f;
constexpr uint32_t kBoneByte = 0xFF;

ResourceHandle HandleOf(const RZResource* resource)
{
    return resource != nullptr ? resource->GetHandle() : kNoResourceHandle;
}

// The index in the cue resource of the animation playing, or any.
uint32_t IndexOfPlaying(const RZResource* cueResource, const RZResource* playing)
{
    if (cueResource == nullptr || playing == nullptr)
        return AnimPlayInfo::kAnyAnimation;
    const int index = static_cast<const RZAnimationCue*>(cueResource)->AnimationGetIndex(playing->GetHandle());
    return index < 0 ? AnimPlayInfo::kAnyAnimation : static_cast<uint32_t>(index);
}

bool HasBoneField(const AnimCueParams& params)
{
    // Tag and size are both checked: a shared 44-byte record has no bone, and reading one would
    // run past its end.
    const uint32_t tag = params.mHeader.muiTag;
    const bool playRecord = tag == ANRecordTag::kCuePlay || tag == ANRecordTag::kCuePlayLike ||
                            tag == ANRecordTag::kSyncPlay;
    return playRecord && params.mHeader.muiSize >= sizeof(AnimCuePlayParams);
}

float Clamp01(float x)
{
    if (!std::isfinite(x) || x < 0.0f)
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

} // namespace

AnimPlayInfo::~AnimPlayInfo()
{
    Free();
}

void AnimPlayInfo::Free()
{
    if (mbOwns) {
        if (mpCue != nullptr)
            mpCue->Release();
        if (mpAnimation != nullptr)
            mpAnimation->Release();
    }
    // Cleared in both cases, so a second Free, such as the destructor's, releases nothing twice.
    mpCue = nullptr;
    mpAnimation = nullptr;
    mbOwns = false;
}

bool AnimPlayInfo::CheckAnimProc(const AnimCueParams* params)
{
    const uint32_t tag = params->mHeader.muiTag;
    // By kind number these are 0x09 to 0x11, 0x15, 0x16 and 0x18 to 0x1a; the gaps leave out
    // fades, user messages and synchronised plays.
    return (tag >= ANRecordTag::kProcBoneTrack && tag <= ANRecordTag::kProcTransition) ||
           tag == ANRecordTag::kProcUser || tag == ANRecordTag::kProcTransitionBone ||
           (tag >= ANRecordTag::kProcPhoneme && tag <= ANRecordTag::kProcTransitionAuto);
}

bool AnimPlayInfo::ValidateAnimCue(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams* params)
{
    Free();
    // Set before anything is fetched, so that after a failed return the next Free releases what
    // was taken.
    mbOwns = true;
    // A record shorter than the shared play fields is refused.
    if (params == nullptr || params->mHeader.muiSize < sizeof(AnimCueParams))
        return false;
    // Only the low byte counts: 0x105 gives bone 5. Records without the field leave muiBone as it
    // was.
    if (HasBoneField(*params))
        muiBone = static_cast<const AnimCuePlayParams*>(params)->muiBone & kBoneByte;
    if (mbLoopReplay)
        return ValidateLoopReplay(handler, cue, *params);
    mpCue = ANValidation::ValidateResourceLoaded(handler, params->muiCue);
    if (mpCue == nullptr || mpCue->GetType() != CM_RESOURCE_ANIMATION_CUE)
        return false;
    const ANAnimSlot* slot = cue != nullptr ? cue->mpSlot : nullptr;
    const RZResource* playing = slot != nullptr ? slot->GetResource() : nullptr;
    muiFlags = params->muiFlags;
    muiAnimIndex = kAnyAnimation;
    if ((params->muiFlags & AnimCueParams::kSameIndex) && cue != nullptr)
        muiAnimIndex = IndexOfPlaying(cue->mpCueResource, playing);
    muiPrevious = HandleOf(playing);
    if (!ANValidation::ValidateAnimCueResource(handler, static_cast<RZAnimationCue*>(mpCue), *this))
        return false;
    TakeValues(*params);
    if (!TakeSyncSource(handler, *params))
        return false;
    mbOwns = false;
    // Cleared first, because SetupCueTransition may return without setting a transition; the play
    // then goes ahead with none.
    mucTransition = 0;
    mfTransitionTime = 0.0f;
    const uint8_t kind = params->mucTransition;
    const float time = params->mfTransitionTime;
    // A non-null playing also proves that the cue and its slot are there, which SetupCueTransition
    // relies on.
    if (kind != 0 && playing != nullptr && playing->GetHandle() != kNoResourceHandle && time != 0.0f &&
        std::isfinite(time)) {
        SetupCueTransition(cue, *params);
        return true;
    }
    // Without a transition, switching between additive and normal is refused unless
    // mbAllowAdditiveChange is set or the cue has no slot.
    if (mbAllowAdditiveChange || slot == nullptr || slot->IsAdditive() == mbAdditive)
        return true;
    mbOwns = true;
    return false;
}

bool AnimPlayInfo::ValidateCutscene(ANAnimationHandler& handler, const AnimCueParams& params)
{
    Free();
    mbOwns = true;
    // Here muiCue names the animation itself, and no cue resource is involved.
    mpAnimation = ANValidation::ValidateResourceType(handler, params.muiCue, true, mfDuration, mbAdditive);
    if (mpAnimation == nullptr) {
        mfDuration = 0.0f;
        mbAdditive = false;
        return false;
    }
    mfWeight = ANValidation::ValidateAdditiveFactor(params.mfWeight, 1.0f);
    mfSpeed = ANValidation::ValidateSpeed(params.mfSpeed, 1.0f);
    mfStartTime = ANValidation::ValidateTime(mfDuration, params.mfStartTime, 0.0f);
    muiFlags = ANValidation::ValidateAnimFlags(params.muiFlags);
    mbCutsceneTransition = params.mucTransition != 0;
    // The transition is copied as given, without the cap SetupCueTransition applies.
    mucTransition = params.mucTransition;
    mfTransitionTime = params.mfTransitionTime;
    muiTransitionFlags = params.muiTransitionFlags;
    mbOwns = false;
    return true;
}

// A looping cue chooses again from the cue resource it plays, with the
// values of the animation that ended.
bool AnimPlayInfo::ValidateLoopReplay(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params)
{
    if (cue == nullptr || cue->mpCueResource == nullptr)
        return false;
    // The extra reference balances the release in Free if the choice below fails.
    mpCue = cue->mpCueResource;
    mpCue->Get();
    const RZResource* playing = cue->mpSlot != nullptr ? cue->mpSlot->GetResource() : nullptr;
    muiFlags = params.muiFlags;
    if (params.muiFlags & AnimCueParams::kLoopSame)
        muiAnimIndex = IndexOfPlaying(mpCue, playing);
    muiPrevious = HandleOf(playing);
    if (!ANValidation::ValidateAnimCueResource(handler, static_cast<RZAnimationCue*>(mpCue), *this))
        return false;
    mfWeight = params.mfWeight;
    mfSpeed = params.mfSpeed;
    mfStartTime = params.mfStartTime;
    mucTransition = 0;
    mfTransitionTime = 0.0f;
    // The cue keeps its own reference on the cue resource.
    mpCue->Release();
    mbOwns = false;
    return true;
}

// A synchronised play names the cue it starts from; a record too short to
// hold the selector is refused.
bool AnimPlayInfo::TakeSyncSource(ANAnimationHandler& handler, const AnimCueParams& params)
{
    // Cleared so that an earlier play's source cannot stay for a record of another kind.
    mpSyncSource = nullptr;
    if (params.mHeader.muiTag != ANRecordTag::kSyncPlay)
        return true;
    if (params.mHeader.muiSize < sizeof(AnimCueSyncPlayParams))
        return false;
    ANOperationFastAccess access;
    mpSyncSource = handler.ValidateAnimCue(static_cast<const AnimCueSyncPlayParams&>(params).mSource, access, false,
                                           false);
    return true;
}

void AnimPlayInfo::TakeValues(const AnimCueParams& params)
{
    mfWeight = ANValidation::ValidateAdditiveFactor(params.mfWeight, 1.0f);
    mfSpeed = ANValidation::ValidateSpeed(params.mfSpeed, 1.0f);
    muiFlags = ANValidation::ValidateAnimFlags(params.muiFlags);
    // mfDuration must already be known: a ratio of 0.25 on a 4 s animation starts it at 1 s.
    if (muiFlags & AnimCueParams::kStartRatio)
        mfStartTime = Clamp01(params.mfStartTime) * mfDuration;
    else
        mfStartTime = ANValidation::ValidateTime(mfDuration, params.mfStartTime, 0.0f);
}

void AnimPlayInfo::SetupCueTransition(ANAnimCue* cue, const AnimCueParams& params)
{
    // A running transition is left from its destination.
    const ANAnimCue* inner = cue->GetInnerCue();
    const ANAnimSlot* leave = inner != nullptr ? inner->mpSlot : cue->mpSlot;
    if (leave != nullptr && leave->IsAdditive() != mbAdditive)
        return;
    muiTransitionFlags = params.muiTransitionFlags;
    mucTransition = params.mucTransition;
    // Only a non-looping animation can end; one that has turns kind 1 into 2 and 3 into 4.
    const bool ended = leave != nullptr && (leave->muiFlags & AnimCueParams::kLoop) == 0 &&
                       leave->mfTime >= leave->GetDuration();
    if (ended)
        mucTransition = AnimCueParams::EndedTransition(mucTransition);
    float time = params.mfTransitionTime;
    // The ratio is of what remains after the start: 0.5 with a duration of 4 and a start of 1
    // gives 1.5.
    if (muiTransitionFlags & AnimCueParams::kTransitionRatio)
        time *= mfDuration - mfStartTime;
    const bool open = (muiFlags & AnimCueParams::kLoop) || mucTransition == AnimCueParams::kTransitionFreeze ||
                      mucTransition == AnimCueParams::kTransitionFreezeEnded;
    // Looping plays and the freeze kinds are not capped. Otherwise, at speed 1, a 2 s animation
    // started at 0.5 allows at most 1.485 s. A tree of zero duration is exempt, as its limit would
    // not be above 0.
    if (!open && (mfDuration != 0.0f || mpAnimation->GetType() != CM_RESOURCE_ANIM_TREE)) {
        const float limit = (mfDuration * mfSpeed - mfStartTime) * kTransitionEndMargin;
        time = time < limit ? time : limit;
    }
    mfTransitionTime = time;
}

// Moves the play into to and leaves this object describing the transition: kind, time and flags
// stay here, while to gets the same resources with references of its own.
void AnimPlayInfo::SetupTransition(AnimPlayInfo& to)
{
    to.Free();
    to.mpCue = mpCue;
    to.mpAnimation = mpAnimation;
    if (mpCue != nullptr)
        mpCue->Get();
    if (mpAnimation != nullptr)
        mpAnimation->Get();
    to.mbOwns = true;
    to.mfWeight = mfWeight;
    to.mfSpeed = mfSpeed;
    to.mfStartTime = mfStartTime;
    to.mfDuration = mfDuration;
    to.mbAdditive = mbAdditive;
    to.muiFlags = muiFlags;
    to.mpSyncSource = mpSyncSource;
    to.muiBone = muiBone;
    to.mucTransition = 0;
    to.mfTransitionTime = 0.0f;
    to.muiTransitionFlags = 0;
    // Neutral values, so that weight, speed and start time apply once, in to, and not to the
    // transition as well.
    mfWeight = 1.0f;
    mfSpeed = 1.0f;
    mfStartTime = 0.0f;
    mbAdditive = false;
    muiFlags = 0;
    mpSyncSource = nullptr;
    mbOwns = false;
}

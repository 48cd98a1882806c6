/*
 * Keeps the playback state common to the slot types and turns requests into time steps. A jump in
 * time is not made at once: Play and SetTime leave it in mfPendingTime, and SetTimeApply adds it
 * to mfTime later, when a handler is at hand for a keyframe slot to move its read position. The
 * resource pointer carries one reference, which SetResource takes itself and AdoptResource
 * receives from its caller.
 */
#include "Engine/Animation/AnimType/ANAnimSlot.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/AnimType/ANAnimationTrans.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Resources/RZResource.h"

ANAnimSlot::~ANAnimSlot()
{
    SetResource(nullptr);
}

void ANAnimSlot::Play(ANAnimationHandler&, AnimPlayInfo& info)
{
    mfTime = 0.0f;
    mfPendingTime = info.mfStartTime;
    mfSpeed = info.mfSpeed;
    mfWeight = info.mfWeight;
    muiFlags = info.muiFlags;
    muiBone = info.muiBone;
    mucState = kStatePlaying;
}

void ANAnimSlot::GetParams(AnimCueParams& params) const
{
    params.mfStartTime = mfTime;
    params.mfSpeed = mfSpeed;
    params.mfWeight = mfWeight;
    params.muiFlags = muiFlags;
    if (mucType != ANIMTYPE_TRANSITION)
        return;
    const auto* transition = static_cast<const ANAnimationTrans*>(this);
    params.mfTransitionTime = transition->GetDuration();
    params.mucTransition = transition->GetTransitionType();
    const ANTree* tree = transition->GetTree();
    const ANAnimCue* destination = tree != nullptr ? tree->AnimCueGet(ANAnimationTrans::kDestinationCue) : nullptr;
    // The destination cue fills the same record last, so what it writes replaces the transition's
    // own values.
    if (destination != nullptr)
        destination->GetParams(params);
}

void ANAnimSlot::Stop(ANAnimationHandler&)
{
    mucState = kStateStopped;
}

ANAnimBuffer* ANAnimSlot::GetLentBuffer(ANAnimationHandler&)
{
    return nullptr;
}

int ANAnimSlot::GetTreeHandle() const
{
    return -1;
}

int ANAnimSlot::UpdateBSphere(ANAnimationHandler&, BUSphere&)
{
    return 0;
}

void ANAnimSlot::SetResource(RZResource* resource)
{
    // The new reference is taken before the old one is dropped, so setting the resource already
    // held cannot free it in between.
    if (resource != nullptr)
        resource->Get();
    if (mpResource != nullptr)
        mpResource->Release();
    mpResource = resource;
}

void ANAnimSlot::AdoptResource(RZResource* resource)
{
    if (mpResource != nullptr)
        mpResource->Release();
    mpResource = resource;
}

bool ANAnimSlot::IsTransition() const
{
    return mucType == ANIMTYPE_TRANSITION || mucType == ANIMTYPE_PROC_TRANSITION;
}

float ANAnimSlot::GetDeltaT(float dt, bool useEngineTime, float& inverseSpeed) const
{
    inverseSpeed = 1.0f;
    if (!IsTransition() && mucState == kStateHeld && (muiFlags & kFlagAdvanceHeld) == 0)
        return 0.0f;
    if (useEngineTime && (muiFlags & kFlagMeasuredTime) != 0 && gpEngineMgrPtr != nullptr)
        dt = gpEngineMgrPtr->GetRawFrameTime();
    if (mfSpeed <= 0.0f)
        return 0.0f;
    // With dt 0.02 and speed 2 the step is 0.04 and inverseSpeed 0.5; the early returns leave
    // inverseSpeed at 1.
    inverseSpeed = 1.0f / mfSpeed;
    return dt * mfSpeed;
}

void ANAnimSlot::SetTime(float t)
{
    if (t == mfTime || IsTransition()) {
        mfPendingTime = 0.0f;
        return;
    }
    const float duration = GetDuration();
    const float validated = ANValidation::ValidateTime(duration, t, mfTime);
    float pending = validated - mfTime;
    if (pending < -mfTime)
        pending = -mfTime;
    // Together with the lower bound this keeps mfTime + pending between 0 and the duration: at
    // time 2 of 5, a pending of 4 becomes 3.
    if (pending > duration - mfTime)
        pending = duration - mfTime;
    mfPendingTime = pending;
    // The sub-tree gets the new time at once, while the slot's own change waits for SetTimeApply.
    if (mucType == ANIMTYPE_TREE)
        static_cast<ANAnimationTree*>(this)->SetTreeTime(validated);
}

float ANAnimSlot::SetTimeApply(ANAnimationHandler& handler, ANAnimBuffer* buffer)
{
    if (mfPendingTime == 0.0f)
        return mfTime;
    const float old = mfTime;
    mfTime += mfPendingTime;
    mfPendingTime = 0.0f;
    // Both times are passed because a keyframe slot has to tell a step back from a step forward.
    if (mucType == ANIMTYPE_KF || mucType == ANIMTYPE_KF_ADD)
        static_cast<ANAnimationKF*>(this)->SetKFTime(handler, buffer, mfTime, old);
    return mfTime;
}

bool ANAnimSlot::IsAdditive() const
{
    if (mucType == ANIMTYPE_STATIC)
        return static_cast<const ANAnimStatic*>(this)->IsBufferAdditive();
    return mucType == ANIMTYPE_KF_ADD || mucType == ANIMTYPE_PROC_AUTO_ADD;
}

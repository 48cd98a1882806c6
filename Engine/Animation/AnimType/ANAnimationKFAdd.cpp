/*
 * Fades the weight of an additive keyframe slot towards a target. SetAddFade sets the target and
 * the length, and Update first moves the weight with UdateFade, then runs the base keyframe
 * update, so a slot that has faded out stops without producing another pose. The slot keeps the
 * weight between updates and copies it into the node's buffer.
 */
#include "Engine/Animation/AnimType/ANAnimationKFAdd.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"

BUPool<ANAnimationKFAdd, 16> ANAnimationKFAdd::sPool;

void ANAnimationKFAdd::SetAddFade(const AnimFade* fade, ANAnimCue*)
{
    mfFadeTarget = fade->mfTarget;
    mfFadeElapsed = 0.0f;
    mfFadeTime = 0.0f;
    // With kFadePerUnit the given time is for a whole unit of weight: from 0.25 to 1 with a time
    // of 2 the fade lasts 1.5.
    if (fade->mfTime > 0.0f && mfWeight != mfFadeTarget)
        mfFadeTime = (fade->muiFlags & kFadePerUnit) ? fade->mfTime * std::fabs(mfWeight - mfFadeTarget) : fade->mfTime;
    muiFadeFlags = fade->muiFlags;
}

// Each update closes the smoothstep fraction of the distance still left, so
// the approach compounds; the end snaps to the target. The factor carried
// from the last update is the slot's weight (work buffers are shared).
int ANAnimationKFAdd::UdateFade(ANAnimationHandler&, ANAnimBuffer* buffer, float dt)
{
    if (mfFadeTime <= 0.0f)
        return 0;
    buffer->mfWeight = mfWeight;
    mfFadeElapsed += dt;
    if (mfFadeElapsed < mfFadeTime) {
        const float p = 1.0f - (mfFadeTime - mfFadeElapsed) / mfFadeTime;
        buffer->mfWeight += (3.0f - 2.0f * p) * p * p * (mfFadeTarget - buffer->mfWeight);
    } else {
        buffer->mfWeight = std::clamp(mfFadeTarget, 0.0f, 1.0f);
        mfFadeTarget = buffer->mfWeight;
        mfFadeTime = 0.0f;
        mfFadeElapsed = 0.0f;
    }
    mfWeight = ANValidation::ValidateAdditiveFactor(buffer->mfWeight, mfWeight);
    return buffer->mfWeight == 0.0f && (muiFadeFlags & kFadeStopAtZero) && mfFadeTime <= 0.0f ? 1 : 0;
}

int ANAnimationKFAdd::Update(ANAnimationHandler& handler, ANUpdateNode& node)
{
    if (UdateFade(handler, node.mpBuffer, node.mfTimeStep) != 0) {
        Stop(handler);
        return 0;
    }
    if (ANAnimationKF::Update(handler, node) == 0)
        return 0;
    // UdateFade leaves the buffer alone when no fade runs, so the weight is written here for that
    // case too.
    node.mpBuffer->mfWeight = mfWeight;
    return 1;
}

float ANAnimationKFAdd::GetDuration() const
{
    const float duration = ANAnimationKF::GetDuration();
    // A fade that will stop the slot no later than its keyframes end sets the duration.
    if (mfFadeTime > 0.0f && (muiFadeFlags & kFadeStopAtZero) && mfFadeTarget == 0.0f && mfFadeTime <= duration)
        return mfFadeTime;
    return duration;
}

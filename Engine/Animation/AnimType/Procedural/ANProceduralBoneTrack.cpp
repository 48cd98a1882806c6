/*
 * Play copies the records and readies one constraint per bone. Each update then takes the slots in
 * order, finds the slot's target in world space, eases toward it and rotates the bone into the
 * output pose. The eased point, the last raw point and the started flag are shared by the slots,
 * so each slot goes on from what the one before it left.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralBoneTrack.h"

#include <algorithm>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"

void ANProceduralBoneTrack::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    ANProcedural::PlayProc(handler, params, count);
    PlayBoneTrack(handler, static_cast<const AnimCueProcBoneTrack*>(params), count);
}

void ANProceduralBoneTrack::PlayBoneTrack(ANAnimationHandler& handler, const AnimCueProcBoneTrack* records,
                                          unsigned int count)
{
    // Records past kMaxBones are dropped, which keeps the later loops inside the fixed arrays.
    muiCount = std::min(count, kMaxBones);
    ANAnimBuffer* pose = handler.GetTopTree().GetBuffer(handler);
    for (unsigned int i = 0; i < muiCount; ++i) {
        maRecords[i] = records[i];
        maConstraints[i] = ANConstraint();
        maConstraints[i].Init(handler, records[i].muiTrackBone, records[0].miConstraintSet, false);
        if (pose == nullptr)
            continue;
        ANProcTargetInfo info(records[i].muiTrackBone, pose);
        const BUMatrix& world = info.GetBoneMatWS(handler);
        maSaved[i].mDirection = world.GetRow(2);
        maSaved[i].mOrigin = world.GetRow(3);
    }
    // The next timed update takes its target as it is instead of easing from a point left by an
    // earlier play.
    mbStarted = false;
}

int ANProceduralBoneTrack::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    bool written = false;
    for (unsigned int i = 0; i < muiCount; ++i)
        written |= BoneUpdate(handler, update, i);
    return written ? 1 : 0;
}

bool ANProceduralBoneTrack::BoneUpdate(ANAnimationHandler& handler, ANProcUpdate& update, unsigned int slot)
{
    const AnimCueProcBoneTrack& record = maRecords[slot];
    ANProcTargetInfo info(record.muiTrackBone, update.mpInput, record.muiAimBone);
    // With no time passed the last raw point serves again; before a first one there is nothing to
    // aim at.
    if (update.mfStep <= 0.0f) {
        if (!mbStarted)
            return false;
        info.SetTarget(mLastRaw);
    } else {
        if (!info.ComputeTargetWorld(handler, record.mTarget))
            return false;
        mLastRaw = info.mTarget;
        if (mbStarted) {
            // The share of the gap closed is speed times step: a speed of 6 and a step of 0.05
            // move the point 0.3 of the way.
            mSmoothed += (mLastRaw - mSmoothed) * (record.mTarget.mfReactionSpeed * update.mfStep);
            info.SetTarget(mSmoothed);
        } else {
            mSmoothed = mLastRaw;
            mbStarted = true;
        }
    }
    return AimBone(handler, update, slot, info);
}

bool ANProceduralBoneTrack::AimBone(ANAnimationHandler& handler, ANProcUpdate& update, unsigned int slot,
                                    ANProcTargetInfo& info)
{
    const uint32_t bone = maRecords[slot].muiTrackBone;
    CMTransforms transforms = StartTransform(handler, update, bone);
    if (!info.RotateAt(handler, maConstraints[slot], transforms))
        return false;
    WriteBone(*update.mpOutput, bone, transforms);
    return true;
}

void ANProceduralBoneTrack::UpdateTarget(ANAnimationHandler&, const AnimCueParams* params, unsigned int count)
{
    if (params == nullptr || params->mHeader.muiSize < sizeof(AnimCueProcBoneTrack))
        return;
    const auto* records = static_cast<const AnimCueProcBoneTrack*>(params);
    const unsigned int n = std::min(count, muiCount);
    for (unsigned int i = 0; i < n; ++i) {
        // A bad target ends the call: slots before it keep their new targets, the rest their old
        // ones.
        if (!ANProcTargetInfo::ValidateTarget(records[i].mTarget))
            return;
        maRecords[i].mTarget = records[i].mTarget;
    }
}

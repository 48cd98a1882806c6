/*
 * Turns a chain of bones toward one target, the bones above the last taking a share of the turn.
 * PlayProc climbs from the last bone through its parents, sums their cones and hands the chain to
 * PlayBoneTrack; UpdateProc then walks the resulting records and aims the bones from the top down.
 * UpdateTarget swaps the target without rebuilding the chain. A refused play leaves muiCount at 0,
 * which makes UpdateProc return 0 at once.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralMultiBoneTrack.h"

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcMath.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Resources/RZHierarchy.h"

void ANProceduralMultiBoneTrack::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    const auto& record = *static_cast<const AnimCueProcMultiBoneTrack*>(params);
    mTarget = record.mTarget;
    ANProcedural::PlayProc(handler, params, count);
    muiCount = 0;
    mbStarted = false;
    const uint32_t length = record.muiChainLength;
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (length == 0 || length > AnimCueProcMultiBoneTrack::kMaxChain || hierarchy == nullptr)
        return;
    AnimCueProcBoneTrack chain[AnimCueProcMultiBoneTrack::kMaxChain];
    ANConstraintCone sum;
    // The chain is found from its end but stored top down: with length 3, last bone 7, its parent
    // 5 and that bone's parent 2, slots 2, 1 and 0 get 7, 5 and 2.
    unsigned int bone = record.muiLastBone;
    // A bone without a cone, cones of different axes or a chain longer than
    // the skeleton leave the chain empty.
    for (uint32_t slot = length; slot-- > 0;) {
        ANConstraint constraint;
        // The range test runs on every pass because the parent index read below becomes the next
        // bone.
        if (bone >= hierarchy->GetNodeCount() || !constraint.Init(handler, bone, record.miConstraintSet, true) ||
            !constraint.HasCone() || !sum.Add(constraint.mCone))
            return;
        chain[slot].muiTrackBone = bone;
        bone = hierarchy->GetNodes()[bone].muiParent;
    }
    mChainConstraint.Init(sum);
    PlayBoneTrack(handler, chain, length);
}

int ANProceduralMultiBoneTrack::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    if (muiCount == 0)
        return 0;
    const unsigned int last = muiCount - 1;
    ANProcTargetInfo lastInfo(maRecords[last].muiTrackBone, update.mpOutput);
    if (!lastInfo.ComputeTargetWorld(handler, mTarget))
        return 0;
    const BUVector3 target = lastInfo.mTarget;
    ANConstraintUpdate cone;
    mChainConstraint.ComputeRotation(handler, lastInfo, cone, true);
    const float limit = mChainConstraint.mCone.mfTwist;
    // With a limit of 0.8 and a twist of 0.4 the share is 0.5 + 0.1 = 0.6; at the full 0.8 it is
    // 1.1, and the whole turn is taken. Without a positive limit there is no ratio to form, so the
    // share is 1.
    const float share = limit > 0.0f ? cone.mfTwistAngle / limit + kShareBias : 1.0f;
    const BUQuaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
    bool written = false;
    for (unsigned int slot = 0; slot < last; ++slot) {
        ANProcTargetInfo info(maRecords[slot].muiTrackBone, update.mpOutput);
        const BUMatrix& world = info.GetBoneMatWS(handler);
        BUVector3 z = world.GetRow(2);
        BUVector3 d = target - world.GetRow(3);
        // A target lying on the bone gives no direction to turn to, so that bone is passed over
        // for this update.
        if (!ANProcMath::Normalise(z) || !ANProcMath::Normalise(d))
            continue;
        BUQuaternion q = BUQuaternion::ShortestArcQuat(z, d);
        // q is both the result and the end of the slerp, hence the copy.
        if (share < 1.0f)
            identity.Slerp(q, BUQuaternion(q), share);
        BUVector3 turned;
        q.Rotate(turned, z);
        // The bone aims at a point one unit away along the partly turned axis, not at the real
        // target.
        info.SetTarget(world.GetRow(3) + turned);
        written |= AimBone(handler, update, slot, info);
    }
    ANProcTargetInfo info(maRecords[last].muiTrackBone, update.mpOutput);
    info.SetTarget(target);
    written |= AimBone(handler, update, last, info);
    return written ? 1 : 0;
}

void ANProceduralMultiBoneTrack::UpdateTarget(ANAnimationHandler&, const AnimCueParams* params, unsigned int count)
{
    if (params == nullptr || count == 0 || params->mHeader.muiSize < sizeof(AnimCueProcMultiBoneTrack))
        return;
    const ProceduralTarget& target = static_cast<const AnimCueProcMultiBoneTrack*>(params)->mTarget;
    // A target that fails validation leaves the previous one in force.
    if (ANProcTargetInfo::ValidateTarget(target))
        mTarget = target;
}

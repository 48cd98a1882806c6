/*
 * Runs animation jobs on the spot: each push marks the node or fills a job record as needed and
 * calls the keyframe, blend or handler code directly. Results are therefore ready when a push
 * returns, and callers may rely on that order. The root motion push also carries state from one
 * update to the next through the slot's record.
 */
#include "Engine/Animation/Jobs/ANJobsMgrBC.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Resources/RZHAnim.h"

namespace {

// Keeps the job's kind and replaces its other bits with the run state.
void MarkRun(ANUpdateNode& node)
{
    node.muiJob = (node.muiJob & ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobStateRun;
}

} // namespace

void ANJobsMgrBC::PushJobBlend(ANUpdateNode& node, ANJobBlendBuffers& job)
{
    MarkRun(node);
    // The result is already in place; the node still counts as run because it was marked first.
    if (job.mpB == nullptr && job.mpDst == job.mpA)
        return;
    ANJobsBlend::JobBlend(job);
}

void ANJobsMgrBC::PushJobFinalizeUpdate(ANJobFinalizeUpdate& record)
{
    record.mpHandler->JobFinalize(record);
}

int ANJobsMgrBC::PushJobReadKF(ANUpdateNode& node, const ANJobReadKF_IN* in, ANJobReadKF_OUT& out)
{
    MarkRun(node);
    ANJobsKF::JobReadKF(in, out);
    return out.mpSlot->JobReadKFTerminate(out, ANAnimationKF::kReadRunning);
}

void ANJobsMgrBC::PushJobSendMsg(ANAnimationHandler& handler, const ANUpdateNode& node, const ANAnimationKF& slot)
{
    const RZHAnim* animation = slot.GetAnim();
    if ((node.muiUpdateFlags & ANUpdateNode::kUpdateEvents) == 0 || animation == nullptr ||
        animation->GetEventCount() == 0 || node.mfTimeStep == 0.0f)
        return;
    // Skipping cutscenes come with the cutscene player.
    const ANJobReadKF_SendMsg job{node.mfOldTime, node.mfNewTime, false, &handler, animation};
    ANJobsKF::JobSendMsg(job);
}

void ANJobsMgrBC::PushJobMoveByAnim(ANAnimationHandler& handler, const ANUpdateNode& node, ANAnimationKF& slot,
                                    const ANAnimBuffer* buffer)
{
    ANRootMotion* record = slot.GetRootMotion();
    // With no time passed, the record keeps its previous pose, so the next real step measures from
    // there.
    if (record == nullptr || record->muiBone == ANRootMotion::kNoBone || node.mfNewTime == node.mfOldTime)
        return;
    const RZHAnim* animation = slot.GetAnim();
    ANJobMoveByAnim job{};
    job.mfOldTime = node.mfOldTime;
    job.mfNewTime = node.mfNewTime;
    job.mfWeight = node.mfMoveWeight;
    job.mbRotation = animation != nullptr && (animation->GetHeaderFlags() & ANAnimationKF::kAnimRootRotation);
    // The job works on a copy, which is written back at the end; without that, the next update
    // would measure the same motion again.
    job.mRecord = *record;
    ANJobsKF::JobMoveByAnim(job, buffer);
    handler.MoveByAnimAddDisplacement(job.mDisplacement, job.mDeltaRotation);
    *record = job.mRecord;
}

/*
 * Ranks a cue's animations by how near their first pose comes to the bones' present places. Init
 * must run first, and once per object: it appends candidates without resetting the count, and one
 * call takes at most as many handles as the array holds. FindClosestAnim then only reads the
 * stored poses. The destructor gives the poses back through the handler passed to Init, which must
 * therefore outlive this object.
 */
#include "Engine/Animation/AnimType/Procedural/ANAnimPossibilitiesInfo.h"

#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAnimationCue.h"

namespace {

// Bones nearer than this (squared) count as on their place.
constexpr float kSamePlaceSq = 1e-5f;

} // namespace

ANAnimPossibilitiesInfo::~ANAnimPossibilitiesInfo()
{
    // Poses go back in the reverse order they were taken.
    for (unsigned int i = muiCandidateCount; i-- > 0;) {
        if (maCandidates[i].mpPose != nullptr)
            mpHandler->BufferReleaseTemp(maCandidates[i].mpPose);
        maCandidates[i].mpAnimation->Release();
    }
}

bool ANAnimPossibilitiesInfo::Init(ANAnimationHandler& handler, const RZAnimationCue* cue)
{
    mpHandler = &handler;
    muiBoneCount = handler.GetBoneCount();
    ResourceHandle handles[kMaxCandidates];
    const unsigned int count = cue != nullptr ? cue->AnimationGetHandles(kMaxCandidates, handles) : 0;
    const ANAnimBuffer* current = handler.GetTopTree().GetBuffer(handler);
    for (unsigned int i = 0; i < count; ++i) {
        float duration = 0.0f;
        bool additive = false;
        RZResource* animation = ANValidation::ValidateResourceType(handler, handles[i], false, duration, additive);
        if (animation == nullptr)
            continue;
        if (animation->GetType() != CM_RESOURCE_HANIM) {
            animation->Release();
            continue;
        }
        // The entry is counted before its pose is known, so the destructor releases the animation
        // even when no buffer was left; FindClosestAnim skips such an entry.
        Candidate& candidate = maCandidates[muiCandidateCount++];
        candidate.mpAnimation = animation;
        candidate.mpPose = handler.BufferGetTemp();
        if (candidate.mpPose == nullptr)
            continue;
        // The order matters: the current pose, if there is one, is laid down first and the
        // animation's pose is written over it.
        ANJobsBlend::ResetUpdate(*candidate.mpPose);
        if (current != nullptr)
            Buffer::Copy(handler, *candidate.mpPose, *current);
        ANUtils::FillBufferWithAnim(handler, *candidate.mpPose, animation->GetHandle(), 0.0f);
    }
    return count != 0;
}

unsigned int ANAnimPossibilitiesInfo::FindClosestAnim(ANAnimationHandler& handler, const BUMatrix& ground,
                                                      const BUMatrix* worlds) const
{
    unsigned int best = kNone;
    float bestScore = 0.0f;
    for (unsigned int i = 0; i < muiCandidateCount; ++i) {
        const ANAnimBuffer* pose = maCandidates[i].mpPose;
        if (pose == nullptr)
            continue;
        float score = 0.0f;
        for (unsigned int bone = 0; bone < muiBoneCount; ++bone) {
            BUMatrix objectSpace;
            ANUtils::ComputeObjSpaceMatrix(handler, *pose, bone, &objectSpace);
            BUMatrix placed;
            objectSpace.Multiply(placed, ground);
            const float distanceSq = (placed.GetRow(3) - worlds[bone].GetRow(3)).LengthSq();
            // A score is minus the summed distances: bones off by 1 and 2 give -3, which loses to
            // -2.5.
            if (distanceSq >= kSamePlaceSq)
                score -= std::sqrt(distanceSq);
        }
        // The kNone test admits the first pose whatever its score, as no score exceeds the initial
        // 0.
        if (best == kNone || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

/*
 * Starts a transition whose destination is picked by pose. InitTransition copies the current pose
 * into the procedural buffer, derives the bones' world matrices from it and the ground frame from
 * those, then lets both decide which animation goes into request. The pose is rewritten under the
 * ground frame only once that choice has succeeded. The object isn't moved here: Finish stores the
 * frame, and the inherited UpdateProc applies it at the first evaluation.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionAuto.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/Procedural/ANAnimPossibilitiesInfo.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANWorkMatrices.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAnimationCue.h"

namespace {

constexpr uint32_t kAllFilters = 0xFFFFFFFFu;

} // namespace

bool ANProceduralTransitionAuto::InitTransition(ANAnimationHandler& handler, ANAnimCue* cue,
                                                const AnimCueParams& params, AnimPlayInfo& request)
{
    const auto& record = static_cast<const AnimCueProcTransitionAuto&>(params);
    // An anchor index has to be below the bone count, which also refuses an empty skeleton: with 0
    // bones even anchor 0 fails. That is why worlds[0] can be used further down without a check of
    // its own.
    const unsigned int bones = handler.GetBoneCount();
    // The candidates' table holds at most this many bones.
    if (cue == nullptr || bones > ANAnimPossibilitiesInfo::kMaxBones || record.muiAnchorBone >= bones ||
        !ANProceduralTransition::Accepts(params, ANRecordTag::kProcTransitionAuto,
                                         sizeof(AnimCueProcTransitionAuto), params.mfTransitionTime))
        return false;
    ANAnimBuffer* pose = GetBufferProc(handler);
    ANWorkMatrices worlds(bones);
    if (pose == nullptr || handler.GetHierarchy() == nullptr || worlds.Get() == nullptr)
        return false;
    ANJobsBlend::ResetUpdate(*pose);
    cue->CopyCurrentBuffer(handler, pose);
    // Reads the procedural buffer, so the current pose has to be in it by now.
    CurrentWorlds(handler, worlds.Get());
    const BUMatrix ground = GroundFrame(handler, worlds.Get(), record.muiAnchorBone);
    // The choice compares against the bones as they stand, so it comes before bone 0 is
    // overwritten. A refusal here leaves mPlacement and the pending flag untouched.
    if (!ChooseDestination(handler, cue, params, ground, worlds.Get(), request))
        return false;
    // With bone 0 and the placement being the same matrix, bone 0's local comes out as identity
    // and the object carries the whole ground frame. The children are then expressed against the
    // ground and keep their world places.
    worlds.Get()[0] = ground;
    ReexpressUnder(handler, ground, worlds.Get());
    mbPlaceThird = false;
    Finish(handler, params, ground);
    return true;
}

BUMatrix ANProceduralTransitionAuto::GroundFrame(ANAnimationHandler& handler, const BUMatrix* worlds,
                                                 unsigned int anchor)
{
    GO3dObjBC* object = handler.GetObject();
    PSRayIntersectIn ray;
    // With the anchor at height 1.0 the ray starts at 1.3 and ends at 0.0, so ground is found down
    // to 1.0 below the anchor. Starting above it still catches ground slightly higher than the
    // bone.
    ray.start = worlds[anchor].GetRow(3) + BUVector3(0.0f, kRayAbove, 0.0f);
    ray.rayVector = BUVector3(0.0f, -kRayLength, 0.0f);
    ray.ignoredObject = object != nullptr ? object->GetHandle() : kNoGameObjHandle;
    ray.objectMask = kAllFilters;
    ray.environmentMask = kAllFilters;
    ray.flags = kRayFlags;
    PSRayIntersectOut hit;
    // Without an object or a raycast manager no ray is cast, and the result is the same as for a
    // miss.
    const bool grounded = object != nullptr && gpRaycastMgrPtr != nullptr &&
                          gpRaycastMgrPtr->TestRayIntersection(ray, hit, nullptr) != RAY_NO_HIT;
    if (!grounded)
        return worlds[0];
    // Only the translation row is replaced, so the object keeps its facing and doesn't tilt to the
    // slope it hit.
    BUMatrix ground = object->worldMatrix;
    ground.SetRow(3, hit.point);
    return ground;
}

bool ANProceduralTransitionAuto::ChooseDestination(ANAnimationHandler& handler, ANAnimCue* cue,
                                                   const AnimCueParams& params, const BUMatrix& ground,
                                                   const BUMatrix* worlds, AnimPlayInfo& request)
{
    RZResource* destination = ANValidation::ValidateResourceLoaded(handler, params.muiCue);
    if (destination == nullptr)
        return false;
    const bool isCue = destination->GetType() == CM_RESOURCE_ANIMATION_CUE;
    const auto* cueResource = static_cast<const RZAnimationCue*>(destination);
    // Kept as a handle, not a pointer, so it outlives the candidate table. It stays unset when the
    // resource is no cue, the table can't be filled or no candidate is found, and all three end as
    // index -1 and a refusal.
    ResourceHandle winner = kNoResourceHandle;
    {
        ANAnimPossibilitiesInfo candidates;
        if (isCue && candidates.Init(handler, cueResource)) {
            const unsigned int best = candidates.FindClosestAnim(handler, ground, worlds);
            if (best != ANAnimPossibilitiesInfo::kNone)
                winner = candidates.GetCandidate(best).mpAnimation->GetHandle();
        }
    }
    const int index = winner != kNoResourceHandle ? cueResource->AnimationGetIndex(winner) : -1;
    destination->Release();
    if (index < 0)
        return false;
    // The flags are added to a copy because the caller's record is const.
    AnimCueParams chosen = params;
    chosen.muiFlags |= kChosenFlags;
    const uint8_t kind = ANProceduralTransition::NormalisedKind(params.mucTransition);
    if (!ANProceduralTransition::ValidateDestination(handler, cue, chosen, kind, params.mfTransitionTime, request))
        return false;
    // ValidateDestination makes its own draw from the cue resource, which may already be the
    // winner; then no second request is needed.
    if (request.mpAnimation != nullptr && request.mpAnimation->GetHandle() == winner)
        return true;
    // The cue resource drew another: the winner is asked for by its index.
    request.muiAnimIndex = static_cast<uint32_t>(index);
    return ANValidation::ValidateAnimCueResource(handler, static_cast<RZAnimationCue*>(request.mpCue), request);
}

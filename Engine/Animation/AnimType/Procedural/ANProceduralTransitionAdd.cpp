/*
 * Fades out the offset between the cue's present pose and a reference pose, laid additively over
 * the destination. InitTransition runs once per request: it simulates the cue, samples the
 * reference animation and stores their difference per bone in a static slot. The constructor,
 * called after that succeeded, takes the optional curve. Update then sets the weight of the stored
 * difference from the blender's fade before the base class updates the tree.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionAdd.h"

#include <cmath>
#include <new>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZCurve.h"
#include "Engine/Resources/RZResourceMgrBC.h"

namespace {

// A rotation this close to the identity, per component, is none.
constexpr float kIdentityTolerance = 1e-4f;
// A reference scale below this divides nothing: its ratio is 1.
constexpr float kNoScale = 1e-6f;

// The reference animation: the reference cue's choice (held by reference
// until it goes), else the destination's. Null when the reference is refused.
RZResource* ChooseReference(ANAnimationHandler& handler, ResourceHandle referenceCue, AnimPlayInfo& reference,
                            const AnimPlayInfo& destination)
{
    // With no reference cue the difference is taken against the animation the destination is about
    // to play, so destination has to be validated before this call.
    if (referenceCue == kNoResourceHandle)
        return destination.mpAnimation;
    AnimCueParams plain;
    plain.muiCue = referenceCue;
    if (!reference.ValidateAnimCue(handler, nullptr, &plain))
        return nullptr;
    // Its references go with the request.
    reference.mbOwns = true;
    return reference.mpAnimation != nullptr && reference.mpAnimation->GetType() == CM_RESOURCE_HANIM
               ? reference.mpAnimation
               : nullptr;
}

// current as an additive pose over reference, per bone both hold; bones
// where the two agree are left out.
bool WriteDifference(const ANAnimBuffer& current, const ANAnimBuffer& reference, ANAnimBuffer& out)
{
    ANJobsBlend::ResetUpdate(out);
    bool any = false;
    // Together with the loop's own test this stops at the smallest of the three bone counts.
    const uint32_t bones = out.muiBoneCount < current.muiBoneCount ? out.muiBoneCount : current.muiBoneCount;
    for (uint32_t bone = 0; bone < bones && bone < reference.muiBoneCount; ++bone) {
        if (!current.IsPresent(bone) || !reference.IsPresent(bone))
            continue;
        const CMTransforms& c = current.mpTransforms[bone];
        const CMTransforms& r = reference.mpTransforms[bone];
        // For a unit quaternion the conjugate is the inverse, so the product is the turn from
        // reference to current: 90 degrees against 120 about the same axis leaves 30.
        const BUQuaternion conjugate(-r.mafRotation[0], -r.mafRotation[1], -r.mafRotation[2], r.mafRotation[3]);
        const BUQuaternion rotation =
            conjugate * BUQuaternion(c.mafRotation[0], c.mafRotation[1], c.mafRotation[2], c.mafRotation[3]);
        CMTransforms d;
        // Rotation is compared with a tolerance because the product carries rounding; translation
        // and scale below have to agree exactly.
        bool identity = std::fabs(rotation.x) <= kIdentityTolerance && std::fabs(rotation.y) <= kIdentityTolerance &&
                        std::fabs(rotation.z) <= kIdentityTolerance &&
                        std::fabs(rotation.w - 1.0f) <= kIdentityTolerance;
        for (int i = 0; i < 3; ++i) {
            // Translation is a difference and scale a ratio: 5 over a reference of 2 gives an
            // offset of 3, and a scale of 3 over 2 gives 1.5.
            d.mafTranslation[i] = c.mafTranslation[i] - r.mafTranslation[i];
            d.mafScale[i] = std::fabs(r.mafScale[i]) < kNoScale ? 1.0f : c.mafScale[i] / r.mafScale[i];
            identity = identity && d.mafTranslation[i] == 0.0f && d.mafScale[i] == 1.0f;
        }
        if (identity)
            continue;
        d.mafRotation[0] = rotation.x;
        d.mafRotation[1] = rotation.y;
        d.mafRotation[2] = rotation.z;
        d.mafRotation[3] = rotation.w;
        ANProcedural::WriteBone(out, bone, d);
        any = true;
    }
    // Set even when no bone differs, so an empty difference still counts as a written additive
    // pose. InitTransition goes on in that case too.
    out.muiState |= ANAnimBuffer::kStateAdditive | ANAnimBuffer::kStateWritten;
    return any;
}

} // namespace

ANProceduralTransitionAdd::ANProceduralTransitionAdd(ANAnimationHandler& handler, const AnimCueParams& params)
    : ANAnimationTrans(handler, ANIMTYPE_PROC_TRANSITION)
{
    // The cast relies on InitTransition having accepted the tag and size, which MakeTransition
    // ensures by making this object only after a source came back.
    const auto& record = static_cast<const AnimCueProcTransitionAdd&>(params);
    RZResource* curve = RZResourceMgrBC::GetRes(record.muiCurve, false);
    if (curve != nullptr && curve->GetType() == CM_RESOURCE_CURVE)
        mpCurve = static_cast<RZCurve*>(curve);
    else if (curve != nullptr)
        curve->Release();
}

ANProceduralTransitionAdd::~ANProceduralTransitionAdd()
{
    if (mpCurve != nullptr)
        mpCurve->Release();
}

ANAnimStatic* ANProceduralTransitionAdd::InitTransition(ANAnimationHandler& handler, ANAnimCue* cue,
                                                        const AnimCueParams& params, AnimPlayInfo& request)
{
    const auto& record = static_cast<const AnimCueProcTransitionAdd&>(params);
    const GO3dObjBC* object = handler.GetObject();
    // The cue is needed for the simulation below, and an object without a physics body is refused.
    // These tests and the reference choice come before a buffer is taken, so the early returns
    // have nothing to release.
    if (cue == nullptr || object == nullptr || object->physicBody == nullptr ||
        !ANProceduralTransition::Accepts(params, ANRecordTag::kProcTransitionAdd, sizeof(AnimCueProcTransitionAdd),
                                         params.mfTransitionTime))
        return nullptr;
    // Declared at this level so that the reference animation stays held until it has been sampled
    // below.
    AnimPlayInfo reference;
    if (!ANProceduralTransition::ValidateDestination(handler, cue, params, ANProceduralTransition::kKindBlend,
                                                     params.mfTransitionTime, request))
        return nullptr;
    RZResource* animation = ChooseReference(handler, record.muiReference, reference, request);
    if (animation == nullptr)
        return nullptr;
    ANAnimBuffer* current = handler.BufferGetTemp();
    // The second temporary buffer is asked for only when the first was granted; a null pose
    // therefore covers both failures.
    ANAnimBuffer* pose = current != nullptr ? handler.BufferGetTemp() : nullptr;
    ANAnimStatic* difference = nullptr;
    if (pose != nullptr) {
        ANJobsBlend::ResetUpdate(*current);
        // The pose comes from running this cue alone, not from the bones as they stand.
        cue->SimulateUpdate(handler, current);
        ANJobsBlend::ResetUpdate(*pose);
        // The difference outlives this call inside the slot, so it gets a buffer from memory,
        // while the two poses it is made from use temporary ones.
        ANAnimBuffer* delta = ANUtils::FillBufferWithAnim(handler, *pose, animation->GetHandle(), 0.0f) != 0
                                  ? Buffer::GetBufferFromMemory(handler, true)
                                  : nullptr;
        difference = delta != nullptr ? new (std::nothrow) ANAnimStatic : nullptr;
        if (difference == nullptr) {
            // No slot took the buffer over, so it is released here; in the other branch it passes
            // to the slot.
            Buffer::ReleaseBuffer(delta);
        } else {
            WriteDifference(*current, *pose, *delta);
            difference->InitFromBuffer(handler, delta,
                                       gpAnimationMgrPtr != nullptr
                                           ? gpAnimationMgrPtr->GetAnimProcRes(ANIMTYPE_PROC_TRANSITION)
                                           : nullptr);
        }
    }
    // Reached on success and failure alike once buffers were asked for, and given back in the
    // reverse order of taking.
    handler.BufferReleaseTemp(pose);
    handler.BufferReleaseTemp(current);
    return difference;
}

int ANProceduralTransitionAdd::Update(ANAnimationHandler& handler, ANUpdateNode& node)
{
    const ANBlender* blender = mpTree != nullptr ? mpTree->GetRootBlender() : nullptr;
    ANAnimCue* source = mpTree != nullptr ? mpTree->AnimCueGet(kSourceCue) : nullptr;
    // The type is checked before the cast because the source cue may hold another kind of slot or
    // none. The base update runs in either case.
    if (blender != nullptr && source != nullptr && source->mpSlot != nullptr &&
        source->mpSlot->GetType() == ANIMTYPE_STATIC) {
        const float fade = blender->GetCurrentWeight();
        ANAnimBuffer* difference = static_cast<ANAnimStatic*>(source->mpSlot)->GetBuffer();
        // Without a curve a fade of 0.25 gives a weight of 0.25; with one, the weight is the
        // curve's value at 0.25.
        if (difference != nullptr)
            difference->mfWeight = mpCurve != nullptr ? mpCurve->GetYPercentFromXPercent(fade) : fade;
    }
    // Comes last so that the tree is updated with this frame's weight, not the previous one.
    return ANAnimationTrans::Update(handler, node);
}

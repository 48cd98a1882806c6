/*
 * Builds the slot that fades from a pose fixed at the request to a newly chosen destination.
 * CreateTransition has MakeTransition pick the source and the transition by the record's tag,
 * while the source's InitTransition also validates the destination into the shared play request.
 * The source then goes onto the transition's source cue, and the request is played last. Until the
 * source is on its cue it has to be discarded separately from the transition; afterwards
 * discarding the transition is enough.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"

#include <new>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/AnimType/ANAnimationTrans.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionAdd.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionAuto.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionBone.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"

namespace {

// The shared resource a frozen pose holds.
constexpr AnimationType_e kFrozenPoseResource = static_cast<AnimationType_e>(13);

// Leaves the listed bones out of the pose; a first bone left out hands
// its place to the next bone still present.
void LeaveOut(ANAnimationHandler& handler, ANAnimBuffer& pose, const uint32_t* bones, uint32_t count)
{
    // The smaller of the two counts bounds the bit writes, so a listed bone beyond the skeleton or
    // the buffer is ignored.
    const unsigned int boneCount = handler.GetBoneCount() < pose.muiBoneCount ? handler.GetBoneCount()
                                                                               : pose.muiBoneCount;
    for (uint32_t i = 0; bones != nullptr && i < count; ++i) {
        // One bit per bone: bone 13 is bit 5 of byte 1.
        if (bones[i] < boneCount)
            pose.mpChanged[bones[i] >> 3] &= static_cast<uint8_t>(~(1u << (bones[i] & 7)));
    }
    // When no bone is left, muiFirstChanged ends one past muiLastChanged, which reads as an empty
    // range.
    while (pose.muiFirstChanged <= pose.muiLastChanged && !pose.IsChanged(pose.muiFirstChanged))
        ++pose.muiFirstChanged;
}

// The source slot and the transition that fades out of it, by tag.
struct Made {
    ANAnimSlot* mpSource = nullptr;
    ANAnimationTrans* mpTransition = nullptr;
};

// The placing source filled from the record; null (and gone) when refused.
ANAnimSlot* Filled(ANProceduralTransitionBone* source, ANAnimationHandler& handler, ANAnimCue& cue,
                   const AnimCueParams& params, AnimPlayInfo& request)
{
    // Takes over the source: a refused one is deleted here, and a null one from a failed
    // allocation passes straight through.
    if (source != nullptr && !source->InitTransition(handler, &cue, params, request)) {
        delete source;
        return nullptr;
    }
    return source;
}

// A transition is made only once its source exists, so a refused record yields two nulls. If the
// source exists but the transition cannot be allocated, the source is still returned, and
// CreateTransition has to discard it.
Made MakeTransition(ANAnimationHandler& handler, ANAnimCue& cue, const AnimCueParams& params, AnimPlayInfo& request)
{
    Made made;
    switch (params.mHeader.muiTag) {
    case ANRecordTag::kProcTransition:
        made.mpSource = ANProceduralTransition::InitTransition(handler, params, request);
        break;
    case ANRecordTag::kProcTransitionBone:
        made.mpSource = Filled(new (std::nothrow) ANProceduralTransitionBone, handler, cue, params, request);
        break;
    case ANRecordTag::kProcTransitionAuto:
        made.mpSource = Filled(new (std::nothrow) ANProceduralTransitionAuto, handler, cue, params, request);
        break;
    case ANRecordTag::kProcTransitionAdd:
        made.mpSource = ANProceduralTransitionAdd::InitTransition(handler, &cue, params, request);
        if (made.mpSource != nullptr)
            made.mpTransition = new ANProceduralTransitionAdd(handler, params);
        // Returns early because this tag has its own transition class; going on would replace it
        // with the plain one made below.
        return made;
    // kProcTransitionNone ends up here too: IsTransitionTag accepts it, but nothing is made and
    // CreateTransition returns null.
    default:
        return made;
    }
    if (made.mpSource != nullptr)
        made.mpTransition = new ANAnimationTrans(handler, ANIMTYPE_TRANSITION);
    return made;
}

void Discard(ANAnimationHandler& handler, ANAnimSlot* slot)
{
    if (slot == nullptr)
        return;
    // The slot is stopped while it is still whole, as stopping needs the handler and the
    // destructor gets none.
    slot->Stop(handler);
    delete slot;
}

} // namespace

bool ANProceduralTransition::IsTransitionTag(uint32_t tag)
{
    return tag == ANRecordTag::kProcTransitionNone || tag == ANRecordTag::kProcTransition ||
           tag == ANRecordTag::kProcTransitionBone || tag == ANRecordTag::kProcTransitionAdd ||
           tag == ANRecordTag::kProcTransitionAuto;
}

uint8_t ANProceduralTransition::NormalisedKind(uint8_t kind)
{
    return kind == kKindBlend ? kKindBlend : kKindHeld;
}

bool ANProceduralTransition::Accepts(const AnimCueParams& params, uint32_t tag, uint32_t size, float time)
{
    // The size has to match exactly; a longer record is refused as well. The comparison also turns
    // down a time that is not a number.
    return params.mHeader.muiTag == tag && params.mHeader.muiSize == size && time > 0.0f;
}

bool ANProceduralTransition::ValidateDestination(ANAnimationHandler& handler, ANAnimCue* cue,
                                                 const AnimCueParams& params, uint8_t kind, float time,
                                                 AnimPlayInfo& request)
{
    // A plain play of the destination, on a copy: the caller's record is
    // left as it was given.
    AnimCueParams plain = params;
    // The copied header still carries the transition record's tag and size, so it is rewritten to
    // describe the plain record it now heads.
    plain.mHeader = {ANRecordTag::kCueParams, sizeof(AnimCueParams)};
    plain.mucTransition = 0;
    plain.mfTransitionTime = 0.0f;
    if (!request.ValidateAnimCue(handler, cue, &plain))
        return false;
    // Written only after validation succeeded. The destination was validated with no transition,
    // so the kind and time have to be put in here for the fade to happen.
    request.mucTransition = kind;
    request.mfTransitionTime = time;
    request.muiTransitionFlags = params.muiTransitionFlags & kKeptTransitionFlags;
    return true;
}

ANAnimStatic* ANProceduralTransition::InitTransition(ANAnimationHandler& handler, const AnimCueParams& params,
                                                     AnimPlayInfo& request)
{
    const auto& record = static_cast<const AnimCueProcTransition&>(params);
    if (!Accepts(params, ANRecordTag::kProcTransition, sizeof(AnimCueProcTransition), record.mfDuration))
        return nullptr;
    // The destination is another cue than the one the record names in its base part, so it plays
    // from its start at normal speed and full weight whatever the base fields say.
    AnimCueParams destination = params;
    destination.muiCue = record.muiDestination;
    destination.mfStartTime = 0.0f;
    destination.mfSpeed = 1.0f;
    destination.mfWeight = 1.0f;
    if (!ValidateDestination(handler, nullptr, destination, NormalisedKind(record.mucKind), record.mfDuration, request))
        return nullptr;
    ANAnimBuffer* pose = Buffer::GetBufferFromMemory(handler, true);
    auto* frozen = pose != nullptr ? new (std::nothrow) ANAnimStatic : nullptr;
    // Covers both a missing buffer and a missing slot; in the second case the buffer has no owner
    // yet and is released here.
    if (frozen == nullptr) {
        Buffer::ReleaseBuffer(pose);
        return nullptr;
    }
    ANUtils::FillBufferWithCurrentBonePos(handler, *pose);
    // Has to follow the fill, since it clears bits of the pose that the fill has set. The bones
    // left out are then absent from the source pose.
    LeaveOut(handler, *pose, record.mpBones, record.muiBoneCount);
    // From here on the slot holds the pose, and this method no longer releases it.
    frozen->InitFromBuffer(handler, pose,
                           gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetAnimProcRes(kFrozenPoseResource)
                                                        : nullptr);
    return frozen;
}

ANAnimSlot* ANProceduralTransition::CreateTransition(ANAnimationHandler& handler, ANTree*, ANAnimCue& cue,
                                                     const AnimCueParams* params)
{
    if (params == nullptr)
        return nullptr;
    AnimPlayInfo request;
    // request is filled as a side effect of making the source, so it can be used only when a
    // transition came back.
    Made made = MakeTransition(handler, cue, *params, request);
    // The request's references go with it; the destination takes its own.
    request.mbOwns = true;
    ANAnimationTrans* transition = made.mpTransition;
    // The source is not on a cue yet, so both slots are discarded one by one.
    if (transition == nullptr || !transition->IsUsable()) {
        Discard(handler, made.mpSource);
        Discard(handler, transition);
        return nullptr;
    }
    transition->GetTree()->AnimCueGet(ANAnimationTrans::kSourceCue)->PlayProceduralTransition(handler, made.mpSource);
    // Zero means the destination did not start. The source already sits in the transition's tree,
    // so discarding it here as well would free it twice.
    if (transition->PlayProceduralTransition(handler, request) == 0) {
        Discard(handler, transition);
        return nullptr;
    }
    return transition;
}

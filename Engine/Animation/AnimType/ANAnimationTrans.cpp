#include "Engine/Animation/AnimType/ANAnimationTrans.h"

#include <new>

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimStatic.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTransitionInfo.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Resources/RZAnimTree.h"

BUPool<ANAnimationTrans, 16> ANAnimationTrans::sPool;

namespace {

// A destination that would end within the transition ends it this much earlier.
constexpr float kEndMargin = 0.0001f;
constexpr unsigned int kBothChildren = 0x3;
constexpr uint32_t kMoveChildrenBits = 0x3;
constexpr uint8_t kRootBoneBit = 0x1;

} // namespace

ANAnimationTrans::ANAnimationTrans(ANAnimationHandler& handler, AnimationType_e type)
    : ANAnimationTree(handler, type)
{
    RZAnimTree* builtIn = gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetDefaultTree(0) : nullptr;
    if (builtIn == nullptr)
        return;
    SetResource(builtIn);
    mpTree = new ANTreeUtil;
    if (mpTree == nullptr)
        return;
    ANAnimationMgr::TreeRegister(mpTree);
    mpTree->InitializeFromResource(handler, builtIn);
}

bool ANAnimationTrans::IsUsable() const
{
    return mpTree != nullptr && mpTree->AnimCueGet(kSourceCue) != nullptr && mpTree->GetRootBlender() != nullptr;
}

void ANAnimationTrans::HoldSource(ANAnimationHandler& handler, const ANAnimBuffer& pose)
{
    ANAnimCue* source = mpTree->AnimCueGet(kSourceCue);
    ANAnimSlot* current = source->mpSlot;
    ANAnimStatic* held = current != nullptr && current->GetType() == ANIMTYPE_STATIC
                             ? static_cast<ANAnimStatic*>(current)
                             : new (std::nothrow) ANAnimStatic;
    if (held == nullptr)
        return;
    held->Init(handler, pose, GetResource());
    source->PlayStaticAnim(handler, held);
}

void ANAnimationTrans::PlayTransition(ANAnimationHandler& handler, AnimPlayInfo& request, ANAnimCue& cue,
                                      ANAnimBuffer* pose)
{
    AnimPlayInfo destination;
    request.SetupTransition(destination);
    ANAnimCue* destinationCue = mpTree->AnimCueGet(kDestinationCue);
    ANAnimCue* sourceCue = mpTree->AnimCueGet(kSourceCue);
    ANAnimBuffer* buffer = mpTree->GetBuffer(handler);
    const bool anchored = cue.mpSlot != nullptr && cue.mpSlot->muiBone != ANAnimSlot::kNoBone;
    if (mucTransitionType != 0) {
        // Interrupted: the blend as it stands becomes the source.
        if (buffer != nullptr)
            HoldSource(handler, *buffer);
    } else {
        if (!anchored && !request.mbCutsceneTransition) {
            ANTransitionInfo info;
            cue.DetachTransitionInfo(handler, info);
            sourceCue->AttachTransitionInfo(handler, info);
        } else if (buffer != nullptr) {
            ANJobsBlend::ResetUpdate(*buffer);
            cue.CopyCurrentBuffer_HACK(handler, buffer);
            buffer->mpChanged[0] &= static_cast<uint8_t>(~kRootBoneBit);
            HoldSource(handler, *buffer);
        }
        if (pose != nullptr && buffer != nullptr && pose != buffer) {
            Buffer::Copy(handler, *buffer, *pose);
            ANAnimBuffer* sourceBuffer = sourceCue->GetBuffer().GetBuffer();
            if (sourceBuffer != nullptr && sourceBuffer != pose)
                Buffer::Copy(handler, *sourceBuffer, *pose);
        }
    }
    destinationCue->PlayValidated(handler, destination);
    // An anchored source is held.
    if (anchored)
        request.mucTransition = AnimCueParams::EndedTransition(request.mucTransition);
    PrepareTree(handler, request);
    ANAnimSlot::Play(handler, request);
}

float ANAnimationTrans::ShortenedTime(const ANAnimSlot* destination, float time, uint8_t type)
{
    if (type == kDestinationHeld || type == kBothHeld || destination == nullptr)
        return time;
    const bool waived = destination->IsTransition();
    const bool still = destination->mucState == kStateHeld || destination->mucState == kStateStopped;
    if ((destination->muiFlags & (AnimCueParams::kLoop | AnimCueParams::kHold)) != 0 || (still && !waived))
        return time;
    // The overshoot is in the destination's time: in real time it is that
    // over the speed.
    const float duration = destination->GetDuration();
    const float end = destination->mfTime + destination->mfSpeed * (time + kEndMargin);
    return end >= duration ? time - (end - duration) / destination->mfSpeed - kEndMargin : time;
}

void ANAnimationTrans::PrepareTree(ANAnimationHandler& handler, AnimPlayInfo& request)
{
    ANAnimCue* destination = mpTree->AnimCueGet(kDestinationCue);
    ANAnimCue* source = mpTree->AnimCueGet(kSourceCue);
    ANBlender* blender = mpTree->GetRootBlender();
    const uint8_t type = request.mucTransition;
    request.mfTransitionTime = ShortenedTime(destination->mpSlot, request.mfTransitionTime, type);
    mfDuration = request.mfTransitionTime;
    mucTransitionType = type;
    destination->muiCueFlags |= ANAnimCue::kFlagNotify;
    source->muiCueFlags &= ~ANAnimCue::kFlagNotify;
    if (type >= kBothPlay && type <= kBothHeld) {
        const bool destinationHeld = type == kDestinationHeld || type == kBothHeld;
        const bool sourceHeld = type == kSourceHeld || type == kBothHeld;
        if (destination->mpSlot != nullptr)
            destination->mpSlot->mucState = destinationHeld ? kStateHeld : kStatePlaying;
        if (source->mpSlot != nullptr)
            source->mpSlot->mucState = sourceHeld ? kStateHeld : kStatePlaying;
    }
    blender->muiMode = (blender->muiMode & ~ANBlender::kMoveMask) |
                       ((request.muiTransitionFlags & kMoveChildrenBits) << ANBlender::kMoveShift);
    blender->ApplyMoveChildren();
    blender->SetUpdateChildren(handler, kBothChildren, false);
    // The fade starts on the source alone (weight 1) and ends on the destination.
    blender->SetFadeParameters(1.0f, 1.0f, 0.0f, 0.0f, 0);
    BlenderFadeParams fade;
    fade.mfTarget = 0.0f;
    fade.mfTime = request.mfTransitionTime;
    blender->SetFade(handler, &fade);
}

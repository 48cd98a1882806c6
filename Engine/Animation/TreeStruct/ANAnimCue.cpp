#include "Engine/Animation/TreeStruct/ANAnimCue.h"

#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/AnimType/ANAnimationKFAdd.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Animation/Utils/ANBuffersInfo.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ANAnimCue, 16> ANAnimCue::sPool;

namespace {

constexpr uint32_t kEndActions = ANUpdateNode::kUpdateLoop | ANUpdateNode::kUpdateNotifyEnd |
                                 ANUpdateNode::kUpdateTransitionEnd;

uint32_t HandleOf(const RZResource* resource)
{
    return resource != nullptr ? resource->GetHandle() : kNoResourceHandle;
}

} // namespace

ANAnimCue::~ANAnimCue()
{
    delete mpSlot;
    ReleaseCueResource();
}

void ANAnimCue::ReleaseCueResource()
{
    if (mpCueResource == nullptr)
        return;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpCueResource, false);
    mpCueResource->Release();
    mpCueResource = nullptr;
}

// During the update the slot lives on until the update is over: the walk
// may still reach it.
void ANAnimCue::DeleteSlot(ANAnimationHandler& handler)
{
    if (mpSlot == nullptr)
        return;
    ANAnimSlot* slot = mpSlot;
    mpSlot = nullptr;
    if (gpAnimationMgrPtr != nullptr) {
        gpAnimationMgrPtr->StopAnim(handler, slot);
        return;
    }
    slot->Stop(handler);
    delete slot;
}

// Procedural animations, transitions and synchronised plays come with
// their slot classes; until then such requests play nothing, and a
// transition asked of a playing cue is made a plain play.
int ANAnimCue::Play(ANAnimationHandler& handler, ANTree*, const AnimCueParams* params, unsigned int,
                    bool allowAdditiveChange)
{
    AnimPlayInfo info;
    info.mbAllowAdditiveChange = allowAdditiveChange;
    if (params == nullptr || AnimPlayInfo::CheckAnimProc(params))
        return 0;
    if (!info.ValidateAnimCue(handler, this, params))
        return 0;
    info.mucTransition = 0;
    info.mfTransitionTime = 0.0f;
    if (PlayValidated(handler, info) != 0)
        return 1;
    if (info.mpAnimation != nullptr)
        info.mpAnimation->Release();
    info.mpAnimation = nullptr;
    return 0;
}

int ANAnimCue::PlayValidated(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    Stop(handler, true);
    ReleaseCueResource();
    mpCueResource = info.mpCue;
    if (info.mbOwns && mpCueResource != nullptr)
        mpCueResource->Get();
    if (mpCueResource != nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(mpCueResource, RZ_DISCARDABLE_PRIORITY_LOW, false);
    return PlayNewAnim(handler, info);
}

int ANAnimCue::PlayNewAnim(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    RZResource* resource = info.mpAnimation;
    if (resource == nullptr)
        return 0;
    if (resource->GetType() != CM_RESOURCE_HANIM) {
        DeleteSlot(handler);
        return 0;
    }
    const auto* animation = static_cast<const RZHAnim*>(resource);
    // A single frame cannot loop: it is held.
    if ((info.muiFlags & AnimCueParams::kLoop) && animation->GetDuration() == animation->GetFramePeriod())
        info.muiFlags = (info.muiFlags & ~AnimCueParams::kLoop) | AnimCueParams::kNoWrap | AnimCueParams::kHold;
    const bool additive = (animation->GetHeaderFlags() & ANAnimationKF::kAnimAdditive) != 0;
    const AnimationType_e type = additive ? ANIMTYPE_KF_ADD : ANIMTYPE_KF;
    if (mpSlot == nullptr || mpSlot->GetType() != type) {
        DeleteSlot(handler);
        if (additive)
            mpSlot = new ANAnimationKFAdd;
        else
            mpSlot = new ANAnimationKF;
        if (mpSlot == nullptr)
            return 0;
    }
    mpSlot->Play(handler, info);
    return 1;
}

void ANAnimCue::LeaveSource()
{
    ANAnimCue* source = mpSyncSource;
    if (source != nullptr) {
        ANAnimCue** link = &source->mpNextFollower;
        while (*link != nullptr && *link != this)
            link = &(*link)->mpNextFollower;
        if (*link == this)
            *link = mpNextFollower;
        if (source->mpNextFollower == nullptr)
            source->muiCueFlags &= ~kFlagSyncSource;
        mpSyncSource = nullptr;
        mpNextFollower = nullptr;
    }
    muiCueFlags &= ~kFlagFollower;
}

void ANAnimCue::ReleaseFollowers()
{
    ANAnimCue* follower = mpNextFollower;
    while (follower != nullptr) {
        ANAnimCue* next = follower->mpNextFollower;
        follower->mpSyncSource = nullptr;
        follower->mpNextFollower = nullptr;
        follower->muiCueFlags &= ~kFlagFollower;
        follower = next;
    }
    mpNextFollower = nullptr;
    muiCueFlags &= ~kFlagSyncSource;
}

void ANAnimCue::Stop(ANAnimationHandler& handler, bool releaseFollowers)
{
    LeaveSource();
    if (releaseFollowers && (muiCueFlags & kFlagSyncSource))
        ReleaseFollowers();
    muiFlags = (muiFlags & ~kUnused) | kOn;
    if (mpSlot == nullptr)
        return;
    mpSlot->mucState = ANAnimSlot::kStateStopped;
    ReleaseCueResource();
    DeleteSlot(handler);
}

bool ANAnimCue::IsActive(bool recompute, bool requireOn)
{
    if (!recompute)
        return (muiFlags & kActive) != 0;
    muiFlags &= ~kActive;
    const RZResource* playing = mpSlot != nullptr ? mpSlot->GetResource() : nullptr;
    const bool shows = (playing != nullptr && playing->GetHandle() != kNoResourceHandle &&
                        (mpSlot->mucState != ANAnimSlot::kStateStopped || mpSlot->IsTransition())) ||
                       mpSyncSource != nullptr;
    if (!shows || !requireOn || (muiFlags & kOn) == 0)
        return false;
    muiFlags |= kActive;
    return true;
}

void ANAnimCue::Update(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                       bool recompute)
{
    if (!IsActive(recompute, true)) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return;
    }
    node.mpBuffer->muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateCueUpdate);
    ANAnimSlot* slot = mpSlot;
    if (slot == nullptr || slot->GetResource() == nullptr || (slot->mucState == ANAnimSlot::kStateStopped &&
                                                              !slot->IsTransition())) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return;
    }
    float ratio = 1.0f;
    float dt = slot->GetDeltaT(node.mfTimeStep, (node.muiUpdateFlags & ANUpdateNode::kUpdateMeasuredTime) != 0, ratio);
    const float old = slot->SetTimeApply(handler, node.mpBuffer);
    float now = old + dt;
    const float duration = slot->GetDuration();
    float overflow = 0.0f;
    if (muiCueFlags & kFlagSyncSource)
        node.mucState = ANUpdateNode::kStateNeeded;
    uint32_t actions = 0;
    if (now >= duration) {
        if ((slot->muiFlags & AnimCueParams::kNoWrap) == 0) {
            const float rest = duration > 0.0f ? now - duration * std::trunc(now / duration) : 0.0f;
            overflow = std::fmin(rest * ratio, dt);
            now = duration;
            dt = std::fmin(dt, duration - old);
            if (slot->muiFlags & AnimCueParams::kLoop)
                actions |= ANUpdateNode::kUpdateLoop;
        }
        if ((slot->muiFlags & AnimCueParams::kNotifyEnd) && (node.muiUpdateFlags & ANUpdateNode::kUpdateEvents))
            actions |= ANUpdateNode::kUpdateNotifyEnd;
        else if (slot->IsTransition())
            actions |= ANUpdateNode::kUpdateTransitionEnd;
        if (actions != 0)
            node.mucState = ANUpdateNode::kStateNeeded;
    }
    node.muiUpdateFlags = (node.muiUpdateFlags & ~kEndActions) | actions;
    node.mfTimeStep = dt;
    node.mfOldTime = old;
    node.mfNewTime = now;
    node.mfDuration = duration;
    node.mfOverflow = overflow;
    slot->mfTime = now;
    if (slot->GetType() == ANIMTYPE_KF || slot->GetType() == ANIMTYPE_KF_ADD)
        ANJobsBlend::ResetUpdate(*node.mpBuffer);
    if (slot->Update(handler, node) == 0) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return;
    }
    if (slot->IsAdditive())
        node.muiUpdateFlags |= ANUpdateNode::kUpdateAdditive;
    if (now < duration)
        return;
    if (UpdateEnd(handler, node, dt, overflow))
        UpdateRemainder(handler, update, node, state, overflow);
}

bool ANAnimCue::UpdateEnd(ANAnimationHandler& handler, ANUpdateNode& node, float dt, float overflow)
{
    const uint32_t actions = node.muiUpdateFlags;
    if (actions & ANUpdateNode::kUpdateLoop) {
        if ((actions & ANUpdateNode::kUpdateNotifyEnd) && UpdateNotifyEnd(handler, node.mpCueTree) != 0)
            return dt > 0.0f;
        return UpdateLoop(handler) != 0 && overflow > 0.0f;
    }
    if (actions & ANUpdateNode::kUpdateNotifyEnd)
        return UpdateNotifyEnd(handler, node.mpCueTree) != 0 && overflow > 0.0f;
    // Transitions end through their own slot class, which is not built yet.
    if (actions & ANUpdateNode::kUpdateTransitionEnd)
        return false;
    ANAnimSlot* slot = mpSlot;
    if (slot->muiFlags & AnimCueParams::kHold)
        slot->mucState = ANAnimSlot::kStateHeld;
    else if (slot->mucState != ANAnimSlot::kStateHeld || slot->IsTransition())
        Stop(handler, false);
    return false;
}

void ANAnimCue::UpdateRemainder(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                                float overflow)
{
    const bool measured = (node.muiUpdateFlags & ANUpdateNode::kUpdateMeasuredTime) != 0;
    node.mfTimeStep = overflow;
    node.mucState = state;
    node.muiUpdateFlags &= ~ANUpdateNode::kUpdateMeasuredTime;
    Update(handler, update, node, state, true);
    if (node.mucState == ANUpdateNode::kStateIgnored) {
        node.mucState = ANUpdateNode::kStateNeeded;
    } else {
        node.muiJob = (node.muiJob & ~ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobCue;
        node.muiResultCount = 0;
    }
    if (measured)
        node.muiUpdateFlags |= ANUpdateNode::kUpdateMeasuredTime;
}

int ANAnimCue::UpdateLoop(ANAnimationHandler& handler)
{
    AnimCuePlayParams params;
    params.muiCue = HandleOf(mpCueResource);
    mpSlot->GetParams(params);
    params.mfStartTime = 0.0f;
    params.mucTransition = 0;
    params.mfTransitionTime = 0.0f;
    params.muiFlags &= ~AnimCueParams::kSameIndex;
    AnimPlayInfo info(true);
    if (!info.ValidateAnimCue(handler, this, &params))
        return 0;
    return PlayNewAnim(handler, info);
}

int ANAnimCue::UpdateNotifyEnd(ANAnimationHandler& handler, ANTree* tree)
{
    AnimCueEnd_MsgData message;
    message.muiCue = HandleOf(mpCueResource);
    mpSlot->GetParams(message);
    message.mfStartTime = 0.0f;
    message.muiCueName = muiName;
    const RZAnimTree* treeResource = tree != nullptr ? tree->GetResource() : nullptr;
    message.muiTreeName = treeResource != nullptr ? treeResource->GetNameCRC() : 0;
    message.muiEndedAnim = GetPlayingAnim();
    mpSlot->muiFlags &= ~AnimCueParams::kNotifyEnd;
    handler.SendMessage(kMsgCueEnd, &message);
    if (message.muiNextCue == kNoResourceHandle)
        return 0;
    message.mucTransition = AnimCueParams::EndedTransition(message.mucTransition);
    message.muiCue = message.muiNextCue;
    return Play(handler, tree, &message, 1, false);
}

int ANAnimCue::GetParams(AnimCueParams& params) const
{
    params.muiCue = HandleOf(mpCueResource);
    if (mpSlot != nullptr) {
        mpSlot->GetParams(params);
        return 1;
    }
    params.mfWeight = 1.0f;
    params.mfTransitionTime = 0.0f;
    params.mucTransition = 0;
    params.muiFlags = 0;
    return 1;
}

RZResource* ANAnimCue::GetPlayingAnimRes() const
{
    return mpSlot != nullptr ? mpSlot->GetResource() : nullptr;
}

uint32_t ANAnimCue::GetPlayingAnim() const
{
    return HandleOf(GetPlayingAnimRes());
}

uint32_t ANAnimCue::GetPlayingCue() const
{
    if (mpCueResource != nullptr)
        return mpCueResource->GetHandle();
    return mpSlot != nullptr && !mpSlot->IsTransition() ? HandleOf(mpSlot->GetResource()) : kNoResourceHandle;
}

bool ANAnimCue::IsLeftBranchNeeded() const
{
    if (mpSlot == nullptr)
        return false;
    switch (mpSlot->GetType()) {
    case ANIMTYPE_KF:
    case ANIMTYPE_KF_ADD:
    case ANIMTYPE_TREE:
    case ANIMTYPE_TRANSITION:
    case ANIMTYPE_STATIC:
    case ANIMTYPE_PROC_TRANSITION:
        return false;
    default:
        return true;
    }
}

void ANAnimCue::SimulateUpdate(ANAnimationHandler& handler, ANAnimBuffer* buffer)
{
    ANBuffersInfo info;
    info.Init(handler);
    {
        ANTreeUpdate stack(0.0f, &info);
        ANUpdateNode* node = stack.PushUpdateNode(this);
        if (node != nullptr) {
            node->mucState = ANUpdateNode::kStateNeeded;
            node->mfWeight = 1.0f;
            node->mfMoveWeight = 1.0f;
            node->mpBuffer = buffer;
            node->mpCue = this;
            Update(handler, stack, *node, ANUpdateNode::kStateNeeded, true);
        }
    }
    info.Terminate(handler);
}

int ANAnimCue::TreeGetHandle() const
{
    return mpSlot != nullptr ? mpSlot->GetTreeHandle() : -1;
}
